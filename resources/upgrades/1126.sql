/* EXPORTACION CONTABLE */
SET AUTODDL ON;

CREATE EXCEPTION EEXPORTACONTABLE 'No se puede exportar a contabilidad';
COMMIT WORK;

SET TERM ^ ;

/* A party's sub-account: the root with its trailing zeros replaced by the code. A code that does
   not fit in the zeros (or a negative one) stops the export naming who it belongs to; no code gives
   the root itself. */
CREATE OR ALTER FUNCTION F_SUBCUENTACONTABLE (RAIZ VARCHAR(20), CODIGO INTEGER, QUIEN VARCHAR(60))
RETURNS VARCHAR(20)
AS
DECLARE VARIABLE R VARCHAR(20);
DECLARE VARIABLE C VARCHAR(20);
DECLARE VARIABLE CEROS INTEGER;
BEGIN
  R = TRIM(COALESCE(RAIZ, ''));
  IF (CODIGO IS NULL) THEN
    RETURN R;
  C = CAST(CODIGO AS VARCHAR(20));
  CEROS = 0;
  WHILE (CEROS < CHAR_LENGTH(R) AND SUBSTRING(R FROM CHAR_LENGTH(R) - CEROS FOR 1) = '0') DO
    CEROS = CEROS + 1;
  IF (CODIGO < 0 OR CHAR_LENGTH(C) > CEROS) THEN
    EXCEPTION EEXPORTACONTABLE 'El código de ' || QUIEN || ' no cabe en la subcuenta ' || R;
  RETURN SUBSTRING(R FROM 1 FOR CHAR_LENGTH(R) - CHAR_LENGTH(C)) || C;
END^

/* Per-rate breakdown of a document for the journals: KIND 1 a customer invoice (lines of its
   delivery notes), 2 a supplier invoice (lines of its purchase notes), 3 a ticket (its lines, prices
   with VAT). BASE and the two amounts are rounded to cents; the caller evens the last rate out
   against the document's own totals. The notes are read through the invoice's index and their lines
   through the note's ("+ 0" keeps the engine from walking every line of the year per document). */
CREATE OR ALTER PROCEDURE PDESGLOSEEXPORTACION (TIPO SMALLINT, DOCUMENTO INTEGER)
RETURNS (IVA DOUBLE PRECISION, RECARGO DOUBLE PRECISION, BASE DOUBLE PRECISION, CUOTAIVA DOUBLE PRECISION,
         CUOTARECARGO DOUBLE PRECISION, NIVELIVA INTEGER, NIVELRECARGO INTEGER)
AS
DECLARE VARIABLE BRUTO DOUBLE PRECISION;
BEGIN
  IF (TIPO = 1) THEN
    FOR SELECT COALESCE(L.IVA, 0), COALESCE(L.RECARGO, 0), SUM(L.SUBTOTAL), MAX(I.IVANIVEL5), MAX(I.RECARGONIVEL5)
        FROM TALBARAN A JOIN TDETALLEALBARAN L ON L.C_ALBARAN = A.CODIGO + 0
        LEFT JOIN TIVA I ON I.CODIGO = L.C_IVA
        WHERE A.C_FACTURA = :DOCUMENTO
        GROUP BY 1, 2 ORDER BY 1, 2
        INTO :IVA, :RECARGO, :BASE, :NIVELIVA, :NIVELRECARGO
    DO BEGIN
      BASE = F_REDONDEAR(BASE, 2);
      CUOTAIVA = F_REDONDEAR(BASE * IVA / 100, 2);
      CUOTARECARGO = F_REDONDEAR(BASE * RECARGO / 100, 2);
      SUSPEND;
    END
  ELSE IF (TIPO = 2) THEN
    FOR SELECT COALESCE(L.IVA, 0), COALESCE(L.RECARGO, 0), SUM(L.SUBTOTAL), MAX(I.IVANIVEL5), MAX(I.RECARGONIVEL5)
        FROM TPEDIDO A JOIN TDETALLEPEDIDO L ON L.C_PEDIDO = A.CODIGO + 0
        LEFT JOIN TIVA I ON I.CODIGO = L.C_IVA
        WHERE A.C_FACTURAPAGO = :DOCUMENTO
        GROUP BY 1, 2 ORDER BY 1, 2
        INTO :IVA, :RECARGO, :BASE, :NIVELIVA, :NIVELRECARGO
    DO BEGIN
      BASE = F_REDONDEAR(BASE, 2);
      CUOTAIVA = F_REDONDEAR(BASE * IVA / 100, 2);
      CUOTARECARGO = F_REDONDEAR(BASE * RECARGO / 100, 2);
      SUSPEND;
    END
  ELSE
    FOR SELECT COALESCE(I.IVA, 0), SUM(L.SUBTOTAL), MAX(I.IVANIVEL5)
        FROM TDETALLETICKET L
        LEFT JOIN TARTICULO AR ON AR.CODIGO = L.C_ARTICULO
        LEFT JOIN TIVA I ON I.CODIGO = AR.C_IVA
        WHERE L.C_TICKET = :DOCUMENTO
        GROUP BY 1 ORDER BY 1
        INTO :IVA, :BRUTO, :NIVELIVA
    DO BEGIN
      RECARGO = 0;
      CUOTARECARGO = 0;
      NIVELRECARGO = NULL;
      BRUTO = F_REDONDEAR(BRUTO, 2);
      BASE = F_REDONDEAR(BRUTO / (1 + IVA / 100), 2);
      CUOTAIVA = F_REDONDEAR(BRUTO - BASE, 2);
      SUSPEND;
    END
END^

/* The journal: one balanced entry per document in the dates (the end date's whole day included)
   and series: customer invoices (party debit, sales, VAT and surcharge per rate, retention),
   supplier invoices (the mirror), paid receipts (bank against customer), paid payment documents
   (supplier against bank) and, with PAR_TPV = 1, the tickets of the desk PAR_CAJA (negative or
   none: every desk) as a sale to the counter's customer collected in cash. Amounts in cents; a
   corrective document keeps its negative amounts on the same sides. */
CREATE OR ALTER PROCEDURE PEXPORTACONTAPRO (
  ventas SMALLINT, compras SMALLINT, bancos SMALLINT, pagos SMALLINT, par_tpv SMALLINT, par_caja INTEGER,
  serieVentas VARCHAR(20), serieCompras VARCHAR(20), serieBancos VARCHAR(20),
  fechaIni TIMESTAMP, fechaFin TIMESTAMP, PAR_DIARIO VARCHAR(20),
  subVentas VARCHAR(20), subClientes VARCHAR(20), subIvaRepercutido VARCHAR(20), subRecargoRepercutido VARCHAR(20),
  subRetencionVentas VARCHAR(20), subCompras VARCHAR(20), subProveedores VARCHAR(20), subIvaSoportado VARCHAR(20),
  subRecargoSoportado VARCHAR(20), subRetencionCompras VARCHAR(20), divisa VARCHAR(4),
  subVentasTpv VARCHAR(20), subClienteTPV VARCHAR(20), subCajaTPV VARCHAR(20))
RETURNS (ASIENTO INTEGER, FECHA TIMESTAMP, CUENTA VARCHAR(14), CONTRAPARTIDA VARCHAR(14), D_H VARCHAR(1),
         IMPORTE DOUBLE PRECISION, CONCEPTO VARCHAR(35), NFACTURA INTEGER, IVA DOUBLE PRECISION,
         RECARGO DOUBLE PRECISION, BASEIMPONIBLE DOUBLE PRECISION, DIARIO VARCHAR(2), OFICIAL SMALLINT, MARCA VARCHAR(2))
AS
DECLARE VARIABLE DOC INTEGER;
DECLARE VARIABLE SERIE VARCHAR(1);
DECLARE VARIABLE PARTE INTEGER;
DECLARE VARIABLE NOMBRE VARCHAR(80);
DECLARE VARIABLE CPARTE VARCHAR(20);
DECLARE VARIABLE CBANCO VARCHAR(20);
DECLARE VARIABLE BASE DOUBLE PRECISION;
DECLARE VARIABLE TIVA DOUBLE PRECISION;
DECLARE VARIABLE TREC DOUBLE PRECISION;
DECLARE VARIABLE TRET DOUBLE PRECISION;
DECLARE VARIABLE TOTAL DOUBLE PRECISION;
DECLARE VARIABLE SUMIVA DOUBLE PRECISION;
DECLARE VARIABLE SUMREC DOUBLE PRECISION;
DECLARE VARIABLE N INTEGER;
DECLARE VARIABLE K INTEGER;
DECLARE VARIABLE R_IVA DOUBLE PRECISION;
DECLARE VARIABLE R_REC DOUBLE PRECISION;
DECLARE VARIABLE R_BASE DOUBLE PRECISION;
DECLARE VARIABLE R_CIVA DOUBLE PRECISION;
DECLARE VARIABLE R_CREC DOUBLE PRECISION;
DECLARE VARIABLE R_NIVA INTEGER;
DECLARE VARIABLE R_NREC INTEGER;
DECLARE VARIABLE LADO VARCHAR(1);
DECLARE VARIABLE CONTRA VARCHAR(1);
DECLARE VARIABLE RAIZIVA VARCHAR(20);
DECLARE VARIABLE RAIZREC VARCHAR(20);
DECLARE VARIABLE TIPO SMALLINT;
DECLARE VARIABLE FASE SMALLINT;
DECLARE VARIABLE EXI SMALLINT;
DECLARE VARIABLE EXR SMALLINT;
BEGIN
  ASIENTO = 0;
  DIARIO = SUBSTRING(COALESCE(PAR_DIARIO, '') FROM 1 FOR 2);
  OFICIAL = 1;
  MARCA = '';
  /* FASE 1 customer invoices, 2 supplier invoices: the same entry with the sides swapped. */
  FASE = 1;
  WHILE (FASE <= 2) DO
  BEGIN
    IF ((FASE = 1 AND ventas = 1) OR (FASE = 2 AND compras = 1)) THEN
    BEGIN
      IF (FASE = 1) THEN
      BEGIN
        LADO = 'D'; CONTRA = 'H'; TIPO = 1; RAIZIVA = subIvaRepercutido; RAIZREC = subRecargoRepercutido;
      END ELSE
      BEGIN
        LADO = 'H'; CONTRA = 'D'; TIPO = 2; RAIZIVA = subIvaSoportado; RAIZREC = subRecargoSoportado;
      END
      FOR SELECT F.CODIGO, F.FECHAFACTURA, F.C_SERIE, F.NUMEROFACTURA, F.C_CLIENTE, C.RAZONSOCIAL,
                 F_REDONDEAR(F.BASEIMPONIBLE, 2),
                 IIF(F.EXENTOIMPUESTOS = 1, 0, F_REDONDEAR(F.TOTALIVA, 2)),
                 IIF(F.EXENTOIMPUESTOS = 1 OR F.EXENTORECARGO = 1, 0, F_REDONDEAR(F.TOTALRECARGO, 2)),
                 F_REDONDEAR(F.TOTALRETENCION, 2), COALESCE(F.EXENTOIMPUESTOS, 0),
                 IIF(F.EXENTOIMPUESTOS = 1, 1, COALESCE(F.EXENTORECARGO, 0))
          FROM TFACTURA F LEFT JOIN TCLIENTE C ON C.CODIGO = F.C_CLIENTE
          WHERE :FASE = 1 AND F.FECHAFACTURA >= :fechaIni AND F.FECHAFACTURA < :fechaFin + 1
            AND (COALESCE(:serieVentas, '') = '' OR F.C_SERIE = :serieVentas)
        UNION ALL
        SELECT F.CODIGO, F.FECHAFACTURA, F.C_SERIE, F.NUMEROFACTURAPAGO, F.C_PROVEEDOR, P.RAZONSOCIAL,
                 F_REDONDEAR(F.BASEIMPONIBLE, 2),
                 IIF(F.EXENTOIMPUESTOS = 1, 0, F_REDONDEAR(F.TOTALIVA, 2)),
                 IIF(F.EXENTOIMPUESTOS = 1 OR F.EXENTORECARGO = 1, 0, F_REDONDEAR(F.TOTALRECARGO, 2)),
                 F_REDONDEAR(F.TOTALRETENCION, 2), COALESCE(F.EXENTOIMPUESTOS, 0),
                 IIF(F.EXENTOIMPUESTOS = 1, 1, COALESCE(F.EXENTORECARGO, 0))
          FROM TFACTURAPAGO F LEFT JOIN TPROVEEDOR P ON P.CODIGO = F.C_PROVEEDOR
          WHERE :FASE = 2 AND F.FECHAFACTURA >= :fechaIni AND F.FECHAFACTURA < :fechaFin + 1
            AND (COALESCE(:serieCompras, '') = '' OR F.C_SERIE = :serieCompras)
        ORDER BY 2, 3, 4
        INTO :DOC, :FECHA, :SERIE, :NFACTURA, :PARTE, :NOMBRE, :BASE, :TIVA, :TREC, :TRET, :EXI, :EXR
      DO BEGIN
        TOTAL = F_REDONDEAR(BASE + TIVA + TREC - TRET, 2);
        IF (BASE <> 0 OR TOTAL <> 0) THEN
        BEGIN
          ASIENTO = ASIENTO + 1;
          IF (FASE = 1) THEN
            CPARTE = F_SUBCUENTACONTABLE(subClientes, PARTE, 'el cliente ' || PARTE);
          ELSE
            CPARTE = F_SUBCUENTACONTABLE(subProveedores, PARTE, 'el proveedor ' || PARTE);
          CONCEPTO = SUBSTRING(IIF(FASE = 1, 'N/FRA. ', 'S/FRA. ') || SERIE || '/' || NFACTURA || ' '
                               || COALESCE(NOMBRE, '') FROM 1 FOR 35);
          IVA = 0; RECARGO = 0; BASEIMPONIBLE = 0;
          /* the party */
          CUENTA = CPARTE; CONTRAPARTIDA = IIF(FASE = 1, subVentas, subCompras); D_H = LADO; IMPORTE = TOTAL;
          SUSPEND;
          /* sales or purchases */
          CUENTA = IIF(FASE = 1, subVentas, subCompras); CONTRAPARTIDA = CPARTE; D_H = CONTRA; IMPORTE = BASE;
          IF (IMPORTE <> 0) THEN SUSPEND;
          /* VAT and surcharge per rate; the last rate takes what rounding left over */
          SELECT COUNT(*) FROM PDESGLOSEEXPORTACION(:TIPO, :DOC) INTO :N;
          K = 0; SUMIVA = 0; SUMREC = 0;
          IF (N = 0 AND (TIVA <> 0 OR TREC <> 0)) THEN
          BEGIN
            CUENTA = RAIZIVA; D_H = CONTRA; IMPORTE = TIVA; BASEIMPONIBLE = BASE;
            IF (IMPORTE <> 0) THEN SUSPEND;
            CUENTA = RAIZREC; IMPORTE = TREC;
            IF (IMPORTE <> 0) THEN SUSPEND;
          END
          FOR SELECT IVA, RECARGO, BASE, CUOTAIVA, CUOTARECARGO, NIVELIVA, NIVELRECARGO
              FROM PDESGLOSEEXPORTACION(:TIPO, :DOC)
              INTO :R_IVA, :R_REC, :R_BASE, :R_CIVA, :R_CREC, :R_NIVA, :R_NREC
          DO BEGIN
            K = K + 1;
            /* an exempt invoice keeps its breakdown for the base only */
            IF (EXI = 1) THEN R_CIVA = 0;
            IF (EXR = 1) THEN R_CREC = 0;
            IF (K = N) THEN
            BEGIN
              R_CIVA = F_REDONDEAR(TIVA - SUMIVA, 2);
              R_CREC = F_REDONDEAR(TREC - SUMREC, 2);
            END
            SUMIVA = SUMIVA + R_CIVA;
            SUMREC = SUMREC + R_CREC;
            IVA = R_IVA; RECARGO = R_REC; BASEIMPONIBLE = R_BASE; D_H = CONTRA;
            CUENTA = F_SUBCUENTACONTABLE(RAIZIVA, R_NIVA, 'el IVA del ' || R_IVA || ' %');
            IMPORTE = R_CIVA;
            IF (IMPORTE <> 0) THEN SUSPEND;
            CUENTA = F_SUBCUENTACONTABLE(RAIZREC, R_NREC, 'el recargo del ' || R_REC || ' %');
            IMPORTE = R_CREC;
            IF (IMPORTE <> 0) THEN SUSPEND;
          END
          /* retention */
          IVA = 0; RECARGO = 0; BASEIMPONIBLE = 0;
          CUENTA = IIF(FASE = 1, subRetencionVentas, subRetencionCompras); CONTRAPARTIDA = CPARTE; D_H = LADO; IMPORTE = TRET;
          IF (IMPORTE <> 0) THEN SUSPEND;
        END
      END
    END
    FASE = FASE + 1;
  END

  /* Paid receipts (FASE 1) and payment documents (FASE 2): bank against the party, dated by the
     remittance when the document is in one, else by its due date. */
  IVA = 0; RECARGO = 0; BASEIMPONIBLE = 0;
  FASE = 1;
  WHILE (FASE <= 2) DO
  BEGIN
    IF ((FASE = 1 AND bancos = 1) OR (FASE = 2 AND pagos = 1)) THEN
      FOR SELECT R.CODIGO, COALESCE(CB.FECHAEMISION, R.FECHAVENCIMIENTO), R.C_CLIENTE, C.RAZONSOCIAL,
                 F_REDONDEAR(R.IMPORTE, 2), COALESCE(BC.CUENTACONTABLE, BR.CUENTACONTABLE), F.NUMEROFACTURA
          FROM TRECIBO R
          LEFT JOIN TFACTURA F ON F.CODIGO = R.C_FACTURA
          LEFT JOIN TCOBRO CB ON CB.CODIGO = R.C_COBRO
          LEFT JOIN TBANCO BC ON BC.CODIGO = CB.C_BANCO
          LEFT JOIN TBANCO BR ON BR.CODIGO = R.C_BANCO
          LEFT JOIN TCLIENTE C ON C.CODIGO = R.C_CLIENTE
          WHERE :FASE = 1 AND (R.PAGADO = 1 OR CB.COBRADO = 1)
            AND COALESCE(CB.FECHAEMISION, R.FECHAVENCIMIENTO) >= :fechaIni
            AND COALESCE(CB.FECHAEMISION, R.FECHAVENCIMIENTO) < :fechaFin + 1
            AND (COALESCE(:serieBancos, '') = '' OR F.C_SERIE = :serieBancos)
        UNION ALL
        SELECT R.CODIGO, COALESCE(PG.FECHAEMISION, R.FECHAVENCIMIENTO), R.C_PROVEEDOR, P.RAZONSOCIAL,
                 F_REDONDEAR(R.IMPORTE, 2), COALESCE(BC.CUENTACONTABLE, BR.CUENTACONTABLE), F.NUMEROFACTURAPAGO
          FROM TDOCPAGO R
          LEFT JOIN TFACTURAPAGO F ON F.CODIGO = R.C_FACTURAPAGO
          LEFT JOIN TPAGO PG ON PG.CODIGO = R.C_PAGO
          LEFT JOIN TBANCO BC ON BC.CODIGO = PG.C_BANCO
          LEFT JOIN TBANCO BR ON BR.CODIGO = R.C_BANCO
          LEFT JOIN TPROVEEDOR P ON P.CODIGO = R.C_PROVEEDOR
          WHERE :FASE = 2 AND (R.PAGADO = 1 OR PG.COBRADO = 1)
            AND COALESCE(PG.FECHAEMISION, R.FECHAVENCIMIENTO) >= :fechaIni
            AND COALESCE(PG.FECHAEMISION, R.FECHAVENCIMIENTO) < :fechaFin + 1
            AND (COALESCE(:serieBancos, '') = '' OR F.C_SERIE = :serieBancos)
        ORDER BY 2, 1
        INTO :DOC, :FECHA, :PARTE, :NOMBRE, :TOTAL, :CBANCO, :NFACTURA
      DO BEGIN
        IF (TOTAL <> 0) THEN
        BEGIN
          IF (TRIM(COALESCE(CBANCO, '')) = '') THEN
            EXCEPTION EEXPORTACONTABLE IIF(FASE = 1, 'El recibo ', 'El documento de pago ') || DOC
                                       || ' no tiene un banco con cuenta contable';
          ASIENTO = ASIENTO + 1;
          IF (FASE = 1) THEN
            CPARTE = F_SUBCUENTACONTABLE(subClientes, PARTE, 'el cliente ' || PARTE);
          ELSE
            CPARTE = F_SUBCUENTACONTABLE(subProveedores, PARTE, 'el proveedor ' || PARTE);
          CONCEPTO = SUBSTRING(IIF(FASE = 1, 'COBRO RECIBO ', 'PAGO DOCUMENTO ') || DOC || ' ' || COALESCE(NOMBRE, '')
                               FROM 1 FOR 35);
          IMPORTE = TOTAL;
          CUENTA = TRIM(CBANCO); CONTRAPARTIDA = CPARTE; D_H = IIF(FASE = 1, 'D', 'H');
          SUSPEND;
          CUENTA = CPARTE; CONTRAPARTIDA = TRIM(CBANCO); D_H = IIF(FASE = 1, 'H', 'D');
          SUSPEND;
        END
      END
    FASE = FASE + 1;
  END

  /* Tickets of closed or open desks (a parked ticket has no closing): sale to the counter's
     customer and its collection in cash, in one entry. */
  IF (par_tpv = 1) THEN
    FOR SELECT T.CODIGO, T.FECHAHORA, T.C_SERIE, T.NUMEROTICKET, F_REDONDEAR(T.SUBTOTAL, 2)
        FROM TTICKET T JOIN TCIERRE CI ON CI.CODIGO = T.C_CIERRE
        WHERE T.FECHAHORA >= :fechaIni AND T.FECHAHORA < :fechaFin + 1
          AND (:par_caja IS NULL OR :par_caja < 0 OR CI.C_CAJA = :par_caja)
        ORDER BY T.FECHAHORA, T.CODIGO
        INTO :DOC, :FECHA, :SERIE, :NFACTURA, :TOTAL
    DO BEGIN
      IF (TOTAL <> 0) THEN
      BEGIN
        ASIENTO = ASIENTO + 1;
        CONCEPTO = 'TICKET ' || COALESCE(SERIE, '') || '/' || COALESCE(NFACTURA, DOC);
        IVA = 0; RECARGO = 0; BASEIMPONIBLE = 0;
        CUENTA = subClienteTPV; CONTRAPARTIDA = subVentasTpv; D_H = 'D'; IMPORTE = TOTAL;
        SUSPEND;
        /* VAT per rate first, so the sales line is what the total leaves */
        SELECT COUNT(*) FROM PDESGLOSEEXPORTACION(3, :DOC) INTO :N;
        SUMIVA = 0;
        FOR SELECT IVA, BASE, CUOTAIVA FROM PDESGLOSEEXPORTACION(3, :DOC) INTO :R_IVA, :R_BASE, :R_CIVA
        DO SUMIVA = SUMIVA + R_CIVA;
        BASE = F_REDONDEAR(TOTAL - SUMIVA, 2);
        CUENTA = subVentasTpv; CONTRAPARTIDA = subClienteTPV; D_H = 'H'; IMPORTE = BASE;
        IF (IMPORTE <> 0) THEN SUSPEND;
        FOR SELECT IVA, BASE, CUOTAIVA, NIVELIVA FROM PDESGLOSEEXPORTACION(3, :DOC)
            INTO :R_IVA, :R_BASE, :R_CIVA, :R_NIVA
        DO BEGIN
          IVA = R_IVA; BASEIMPONIBLE = R_BASE; D_H = 'H';
          CUENTA = F_SUBCUENTACONTABLE(subIvaRepercutido, R_NIVA, 'el IVA del ' || R_IVA || ' %');
          CONTRAPARTIDA = subClienteTPV;
          IMPORTE = R_CIVA;
          IF (IMPORTE <> 0) THEN SUSPEND;
        END
        IVA = 0; BASEIMPONIBLE = 0;
        CUENTA = subCajaTPV; CONTRAPARTIDA = subClienteTPV; D_H = 'D'; IMPORTE = TOTAL;
        SUSPEND;
        CUENTA = subClienteTPV; CONTRAPARTIDA = subCajaTPV; D_H = 'H'; IMPORTE = TOTAL;
        SUSPEND;
      END
    END
END^

/* The desktop program's journal is the same as the other one's. */
CREATE OR ALTER PROCEDURE PEXPORTACONTAPLUS (
  ventas SMALLINT, compras SMALLINT, bancos SMALLINT, pagos SMALLINT, par_tpv SMALLINT, par_caja INTEGER,
  serieVentas VARCHAR(20), serieCompras VARCHAR(20), serieBancos VARCHAR(20),
  fechaIni TIMESTAMP, fechaFin TIMESTAMP, PAR_DIARIO VARCHAR(20),
  subVentas VARCHAR(20), subClientes VARCHAR(20), subIvaRepercutido VARCHAR(20), subRecargoRepercutido VARCHAR(20),
  subRetencionVentas VARCHAR(20), subCompras VARCHAR(20), subProveedores VARCHAR(20), subIvaSoportado VARCHAR(20),
  subRecargoSoportado VARCHAR(20), subRetencionCompras VARCHAR(20), divisa VARCHAR(4),
  subVentasTpv VARCHAR(20), subClienteTPV VARCHAR(20), subCajaTPV VARCHAR(20))
RETURNS (ASIENTO INTEGER, FECHA TIMESTAMP, CUENTA VARCHAR(14), CONTRAPARTIDA VARCHAR(14), D_H VARCHAR(1),
         IMPORTE DOUBLE PRECISION, CONCEPTO VARCHAR(35), NFACTURA INTEGER, IVA DOUBLE PRECISION,
         RECARGO DOUBLE PRECISION, BASEIMPONIBLE DOUBLE PRECISION, DIARIO VARCHAR(2), OFICIAL SMALLINT, MARCA VARCHAR(2))
AS
BEGIN
  FOR SELECT ASIENTO, FECHA, CUENTA, CONTRAPARTIDA, D_H, IMPORTE, CONCEPTO, NFACTURA, IVA, RECARGO, BASEIMPONIBLE,
             DIARIO, OFICIAL, MARCA
      FROM PEXPORTACONTAPRO(:ventas, :compras, :bancos, :pagos, :par_tpv, :par_caja, :serieVentas, :serieCompras,
             :serieBancos, :fechaIni, :fechaFin, :PAR_DIARIO, :subVentas, :subClientes, :subIvaRepercutido,
             :subRecargoRepercutido, :subRetencionVentas, :subCompras, :subProveedores, :subIvaSoportado,
             :subRecargoSoportado, :subRetencionCompras, :divisa, :subVentasTpv, :subClienteTPV, :subCajaTPV)
      INTO :ASIENTO, :FECHA, :CUENTA, :CONTRAPARTIDA, :D_H, :IMPORTE, :CONCEPTO, :NFACTURA, :IVA, :RECARGO,
           :BASEIMPONIBLE, :DIARIO, :OFICIAL, :MARCA
  DO SUSPEND;
END^

/* The sub-accounts of the parties the journal names (customers of sales and collections,
   suppliers of purchases and payments), and the counter's customer when tickets go too. */
CREATE OR ALTER PROCEDURE PAUXILIARCONTAPRO (
  ventas SMALLINT, compras SMALLINT, bancos SMALLINT, pagos SMALLINT, tpv SMALLINT,
  serieVentas VARCHAR(20), serieCompras VARCHAR(20), serieBancos VARCHAR(20),
  fechaIni TIMESTAMP, fechaFin TIMESTAMP, PAR_DIARIO VARCHAR(20),
  subVentas VARCHAR(20), subClientes VARCHAR(20), subIvaRepercutido VARCHAR(20), subRecargoRepercutido VARCHAR(20),
  subRetencionVentas VARCHAR(20), subCompras VARCHAR(20), subProveedores VARCHAR(20), subIvaSoportado VARCHAR(20),
  subRecargoSoportado VARCHAR(20), subRetencionCompras VARCHAR(20), divisa VARCHAR(4),
  subVentasTpv VARCHAR(20), subClienteTPV VARCHAR(20), subCajaTPV VARCHAR(20))
RETURNS (CUENTA VARCHAR(14), TITULO VARCHAR(80), NIF VARCHAR(14), DOMICILIO VARCHAR(120), POBLACION VARCHAR(50),
         PROVINCIA VARCHAR(50), CP VARCHAR(8), TELEFONO VARCHAR(18), FAX VARCHAR(18))
AS
DECLARE VARIABLE CODIGO INTEGER;
DECLARE VARIABLE CPOSTAL INTEGER;
DECLARE VARIABLE FASE SMALLINT;
BEGIN
  FOR SELECT 1, C.CODIGO, C.RAZONSOCIAL, C.NIF, C.DOMICILIO, C.POBLACION, C.PROVINCIA, C.CPOSTAL, C.TELEFONO, C.FAX
      FROM TCLIENTE C
      WHERE (:ventas = 1 AND EXISTS(SELECT 1 FROM TFACTURA F WHERE F.C_CLIENTE = C.CODIGO
               AND F.FECHAFACTURA >= :fechaIni AND F.FECHAFACTURA < :fechaFin + 1
               AND (COALESCE(:serieVentas, '') = '' OR F.C_SERIE = :serieVentas)))
         OR (:bancos = 1 AND EXISTS(SELECT 1 FROM TRECIBO R LEFT JOIN TFACTURA F ON F.CODIGO = R.C_FACTURA
               WHERE R.C_CLIENTE = C.CODIGO AND R.FECHAVENCIMIENTO < :fechaFin + 1
               AND (COALESCE(:serieBancos, '') = '' OR F.C_SERIE = :serieBancos)))
      UNION ALL
      SELECT 2, P.CODIGO, P.RAZONSOCIAL, P.NIF, P.DOMICILIO, P.POBLACION, P.PROVINCIA, P.CPOSTAL, P.TELEFONO, P.FAX
      FROM TPROVEEDOR P
      WHERE (:compras = 1 AND EXISTS(SELECT 1 FROM TFACTURAPAGO F WHERE F.C_PROVEEDOR = P.CODIGO
               AND F.FECHAFACTURA >= :fechaIni AND F.FECHAFACTURA < :fechaFin + 1
               AND (COALESCE(:serieCompras, '') = '' OR F.C_SERIE = :serieCompras)))
         OR (:pagos = 1 AND EXISTS(SELECT 1 FROM TDOCPAGO R LEFT JOIN TFACTURAPAGO F ON F.CODIGO = R.C_FACTURAPAGO
               WHERE R.C_PROVEEDOR = P.CODIGO AND R.FECHAVENCIMIENTO < :fechaFin + 1
               AND (COALESCE(:serieBancos, '') = '' OR F.C_SERIE = :serieBancos)))
      ORDER BY 1, 2
      INTO :FASE, :CODIGO, :TITULO, :NIF, :DOMICILIO, :POBLACION, :PROVINCIA, :CPOSTAL, :TELEFONO, :FAX
  DO BEGIN
    IF (FASE = 1) THEN
      CUENTA = F_SUBCUENTACONTABLE(subClientes, CODIGO, 'el cliente ' || CODIGO);
    ELSE
      CUENTA = F_SUBCUENTACONTABLE(subProveedores, CODIGO, 'el proveedor ' || CODIGO);
    /* postal codes are kept as numbers: the leading zero comes back */
    CP = IIF(CPOSTAL IS NULL, '', LPAD(CAST(CPOSTAL AS VARCHAR(8)), 5, '0'));
    SUSPEND;
  END
  IF (tpv = 1) THEN
  BEGIN
    CUENTA = subClienteTPV; TITULO = 'CLIENTES TPV'; NIF = ''; DOMICILIO = ''; POBLACION = ''; PROVINCIA = '';
    CP = ''; TELEFONO = ''; FAX = '';
    SUSPEND;
  END
END^

/* The single-file journal: per invoice a head (AS), its lines (AP: debit positive, credit
   negative: party, sales or purchases, retention) and one VAT record per rate (IR sales, IE
   purchases); the VAT amounts live in the VAT records. Amounts as text with "." and two decimals,
   rates without decimals when whole. */
CREATE OR ALTER PROCEDURE PEXPORTASCPLUS (
  ventas SMALLINT, compras SMALLINT, serieVentas VARCHAR(20), serieCompras VARCHAR(20),
  fechaIni TIMESTAMP, fechaFin TIMESTAMP,
  subVentas VARCHAR(20), subClientes VARCHAR(20), subRetencionRepercutida VARCHAR(20),
  subCompras VARCHAR(20), subProveedores VARCHAR(20), subRetencionSoportada VARCHAR(20), divisa VARCHAR(4))
RETURNS (LINEAAPUNTE VARCHAR(2), FECHA TIMESTAMP, CUENTA VARCHAR(12), DESCRIPCIONCUENTA VARCHAR(35), NIF VARCHAR(12),
         IMPORTE VARCHAR(10), CONCEPTO VARCHAR(35), NFACTURA VARCHAR(10), TIPOIVA VARCHAR(5), TIPORECARGO VARCHAR(5),
         IMPIVA VARCHAR(10), IMPRECARGO VARCHAR(10), IMPRETENCION VARCHAR(10), CUENTACONTRA VARCHAR(12))
AS
DECLARE VARIABLE DOC INTEGER;
DECLARE VARIABLE SERIE VARCHAR(1);
DECLARE VARIABLE NUMERO INTEGER;
DECLARE VARIABLE PARTE INTEGER;
DECLARE VARIABLE NOMBRE VARCHAR(80);
DECLARE VARIABLE PNIF VARCHAR(20);
DECLARE VARIABLE CPARTE VARCHAR(20);
DECLARE VARIABLE CCONTRA VARCHAR(20);
DECLARE VARIABLE BASE DOUBLE PRECISION;
DECLARE VARIABLE TIVA DOUBLE PRECISION;
DECLARE VARIABLE TREC DOUBLE PRECISION;
DECLARE VARIABLE TRET DOUBLE PRECISION;
DECLARE VARIABLE SIGNO DOUBLE PRECISION;
DECLARE VARIABLE SUMIVA DOUBLE PRECISION;
DECLARE VARIABLE SUMREC DOUBLE PRECISION;
DECLARE VARIABLE N INTEGER;
DECLARE VARIABLE K INTEGER;
DECLARE VARIABLE R_IVA DOUBLE PRECISION;
DECLARE VARIABLE R_REC DOUBLE PRECISION;
DECLARE VARIABLE R_BASE DOUBLE PRECISION;
DECLARE VARIABLE R_CIVA DOUBLE PRECISION;
DECLARE VARIABLE R_CREC DOUBLE PRECISION;
DECLARE VARIABLE FASE SMALLINT;
DECLARE VARIABLE EXI SMALLINT;
DECLARE VARIABLE EXR SMALLINT;
BEGIN
  FASE = 1;
  WHILE (FASE <= 2) DO
  BEGIN
    IF ((FASE = 1 AND ventas = 1) OR (FASE = 2 AND compras = 1)) THEN
      FOR SELECT F.CODIGO, F.FECHAFACTURA, F.C_SERIE, F.NUMEROFACTURA, F.C_CLIENTE, C.RAZONSOCIAL, C.NIF,
                 F_REDONDEAR(F.BASEIMPONIBLE, 2),
                 IIF(F.EXENTOIMPUESTOS = 1, 0, F_REDONDEAR(F.TOTALIVA, 2)),
                 IIF(F.EXENTOIMPUESTOS = 1 OR F.EXENTORECARGO = 1, 0, F_REDONDEAR(F.TOTALRECARGO, 2)),
                 F_REDONDEAR(F.TOTALRETENCION, 2), COALESCE(F.EXENTOIMPUESTOS, 0),
                 IIF(F.EXENTOIMPUESTOS = 1, 1, COALESCE(F.EXENTORECARGO, 0))
          FROM TFACTURA F LEFT JOIN TCLIENTE C ON C.CODIGO = F.C_CLIENTE
          WHERE :FASE = 1 AND F.FECHAFACTURA >= :fechaIni AND F.FECHAFACTURA < :fechaFin + 1
            AND (COALESCE(:serieVentas, '') = '' OR F.C_SERIE = :serieVentas)
        UNION ALL
        SELECT F.CODIGO, F.FECHAFACTURA, F.C_SERIE, F.NUMEROFACTURAPAGO, F.C_PROVEEDOR, P.RAZONSOCIAL, P.NIF,
                 F_REDONDEAR(F.BASEIMPONIBLE, 2),
                 IIF(F.EXENTOIMPUESTOS = 1, 0, F_REDONDEAR(F.TOTALIVA, 2)),
                 IIF(F.EXENTOIMPUESTOS = 1 OR F.EXENTORECARGO = 1, 0, F_REDONDEAR(F.TOTALRECARGO, 2)),
                 F_REDONDEAR(F.TOTALRETENCION, 2), COALESCE(F.EXENTOIMPUESTOS, 0),
                 IIF(F.EXENTOIMPUESTOS = 1, 1, COALESCE(F.EXENTORECARGO, 0))
          FROM TFACTURAPAGO F LEFT JOIN TPROVEEDOR P ON P.CODIGO = F.C_PROVEEDOR
          WHERE :FASE = 2 AND F.FECHAFACTURA >= :fechaIni AND F.FECHAFACTURA < :fechaFin + 1
            AND (COALESCE(:serieCompras, '') = '' OR F.C_SERIE = :serieCompras)
        ORDER BY 2, 3, 4
        INTO :DOC, :FECHA, :SERIE, :NUMERO, :PARTE, :NOMBRE, :PNIF, :BASE, :TIVA, :TREC, :TRET, :EXI, :EXR
      DO BEGIN
        IF (FASE = 1) THEN
        BEGIN
          SIGNO = 1;
          CPARTE = F_SUBCUENTACONTABLE(subClientes, PARTE, 'el cliente ' || PARTE);
          CCONTRA = subVentas;
        END ELSE
        BEGIN
          SIGNO = -1;
          CPARTE = F_SUBCUENTACONTABLE(subProveedores, PARTE, 'el proveedor ' || PARTE);
          CCONTRA = subCompras;
        END
        NFACTURA = SUBSTRING(SERIE || '/' || NUMERO FROM 1 FOR 10);
        CONCEPTO = SUBSTRING(IIF(FASE = 1, 'N/FRA. ', 'S/FRA. ') || SERIE || '/' || NUMERO || ' '
                             || COALESCE(NOMBRE, '') FROM 1 FOR 35);
        DESCRIPCIONCUENTA = SUBSTRING(COALESCE(NOMBRE, '') FROM 1 FOR 35);
        NIF = SUBSTRING(COALESCE(PNIF, '') FROM 1 FOR 12);
        TIPOIVA = ''; TIPORECARGO = ''; IMPIVA = ''; IMPRECARGO = ''; IMPRETENCION = ''; CUENTACONTRA = '';
        LINEAAPUNTE = 'AS'; CUENTA = ''; IMPORTE = '';
        SUSPEND;
        LINEAAPUNTE = 'AP';
        CUENTA = CPARTE;
        IMPORTE = CAST(CAST(SIGNO * (BASE + TIVA + TREC - TRET) AS NUMERIC(9, 2)) AS VARCHAR(12));
        SUSPEND;
        CUENTA = CCONTRA; DESCRIPCIONCUENTA = IIF(FASE = 1, 'VENTAS', 'COMPRAS');
        IMPORTE = CAST(CAST(-SIGNO * BASE AS NUMERIC(9, 2)) AS VARCHAR(12));
        SUSPEND;
        IF (TRET <> 0) THEN
        BEGIN
          CUENTA = IIF(FASE = 1, subRetencionRepercutida, subRetencionSoportada); DESCRIPCIONCUENTA = 'RETENCIONES';
          IMPORTE = CAST(CAST(SIGNO * TRET AS NUMERIC(9, 2)) AS VARCHAR(12));
          SUSPEND;
        END
        /* VAT records */
        LINEAAPUNTE = IIF(FASE = 1, 'IR', 'IE');
        CUENTA = CPARTE; DESCRIPCIONCUENTA = SUBSTRING(COALESCE(NOMBRE, '') FROM 1 FOR 35); CUENTACONTRA = CCONTRA;
        SELECT COUNT(*) FROM PDESGLOSEEXPORTACION(:FASE, :DOC) INTO :N;
        K = 0; SUMIVA = 0; SUMREC = 0;
        IMPRETENCION = CAST(CAST(TRET AS NUMERIC(9, 2)) AS VARCHAR(12));
        IF (N = 0 AND (TIVA <> 0 OR TREC <> 0)) THEN
        BEGIN
          IMPORTE = CAST(CAST(BASE AS NUMERIC(9, 2)) AS VARCHAR(12));
          TIPOIVA = '0'; TIPORECARGO = '0';
          IMPIVA = CAST(CAST(TIVA AS NUMERIC(9, 2)) AS VARCHAR(12));
          IMPRECARGO = CAST(CAST(TREC AS NUMERIC(9, 2)) AS VARCHAR(12));
          SUSPEND;
        END
        FOR SELECT IVA, RECARGO, BASE, CUOTAIVA, CUOTARECARGO FROM PDESGLOSEEXPORTACION(:FASE, :DOC)
            INTO :R_IVA, :R_REC, :R_BASE, :R_CIVA, :R_CREC
        DO BEGIN
          K = K + 1;
          IF (EXI = 1) THEN R_CIVA = 0;
          IF (EXR = 1) THEN R_CREC = 0;
          IF (K = N) THEN
          BEGIN
            R_CIVA = F_REDONDEAR(TIVA - SUMIVA, 2);
            R_CREC = F_REDONDEAR(TREC - SUMREC, 2);
          END
          SUMIVA = SUMIVA + R_CIVA;
          SUMREC = SUMREC + R_CREC;
          IMPORTE = CAST(CAST(R_BASE AS NUMERIC(9, 2)) AS VARCHAR(12));
          TIPOIVA = IIF(R_IVA = FLOOR(R_IVA), CAST(CAST(R_IVA AS INTEGER) AS VARCHAR(5)),
                        CAST(CAST(R_IVA AS NUMERIC(4, 2)) AS VARCHAR(5)));
          TIPORECARGO = IIF(R_REC = FLOOR(R_REC), CAST(CAST(R_REC AS INTEGER) AS VARCHAR(5)),
                            CAST(CAST(R_REC AS NUMERIC(4, 2)) AS VARCHAR(5)));
          IMPIVA = CAST(CAST(R_CIVA AS NUMERIC(9, 2)) AS VARCHAR(12));
          IMPRECARGO = CAST(CAST(R_CREC AS NUMERIC(9, 2)) AS VARCHAR(12));
          SUSPEND;
          IMPRETENCION = '0.00';
        END
      END
    FASE = FASE + 1;
  END
END^

SET TERM ; ^
COMMIT WORK;

insert into tversiones (codigo, descripcion, fechaAPLICACION) values ("V 1.1.26","EXPORTACION CONTABLE", "12/13/26");
COMMIT WORK;
