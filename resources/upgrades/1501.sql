/* EXPORTACION CONTABLE COMPROBADA */
/* Every value the journals move into a column of fixed width is checked first: one that does not
   fit stops the export with EEXPORTACONTABLE, whose text is a dictionary key followed by its
   arguments separated by "|" (the program shows it in the user's language):
     RSE_EXP_PSQL_NO_CABE|document|field|value|width
     RSE_EXP_PSQL_CODIGO|document|root
     RSE_EXP_PSQL_IMPORTE|document|field
     RSE_EXP_PSQL_BANCO|document
   A document is "kind:reference": FV customer invoice, FC supplier invoice, RE receipt, DP payment
   document, TK ticket, CL customer, PR supplier, BA bank, IV a VAT rate, RC a surcharge rate. */
SET AUTODDL ON;

SET TERM ^ ;

/* The value itself when it fits the width; otherwise the export stops naming it. */
CREATE OR ALTER FUNCTION F_CABEEXPORTACION (VALOR VARCHAR(200), ANCHO INTEGER, DOCUMENTO VARCHAR(60), CAMPO VARCHAR(31))
RETURNS VARCHAR(200)
AS
BEGIN
  IF (CHAR_LENGTH(COALESCE(VALOR, '')) > ANCHO) THEN
    EXCEPTION EEXPORTACONTABLE 'RSE_EXP_PSQL_NO_CABE|' || COALESCE(DOCUMENTO, '') || '|' || CAMPO || '|'
                               || SUBSTRING(VALOR FROM 1 FOR 60) || '|' || ANCHO;
  RETURN VALOR;
END^

/* 1 when the value is a finite number (or null). NaN may compare as equal to everything or to
   nothing, depending on the engine; both are caught. */
CREATE OR ALTER FUNCTION F_ESFINITO (VALOR DOUBLE PRECISION)
RETURNS SMALLINT
AS
BEGIN
  IF (VALOR IS NULL) THEN
    RETURN 1;
  IF (NOT (VALOR BETWEEN -1e300 AND 1e300)) THEN
    RETURN 0;
  IF (VALOR = 0 AND VALOR = 1) THEN
    RETURN 0;
  RETURN 1;
END^

/* An amount of the journals, rounded to cents; one that is no finite number stops the export
   naming it (never written as 0, never an engine overflow). */
CREATE OR ALTER FUNCTION F_NUMEROEXPORTACION (VALOR DOUBLE PRECISION, DOCUMENTO VARCHAR(60), CAMPO VARCHAR(31))
RETURNS DOUBLE PRECISION
AS
BEGIN
  IF (F_ESFINITO(VALOR) = 0) THEN
    EXCEPTION EEXPORTACONTABLE 'RSE_EXP_PSQL_IMPORTE|' || COALESCE(DOCUMENTO, '') || '|' || CAMPO;
  RETURN F_REDONDEAR(VALOR, 2);
END^

/* An amount written as text with "." and two decimals in at most ANCHO characters (up to 11):
   a value that does not fit, or that is no finite number, stops the export naming it. The range
   is checked before any conversion, so no engine overflow can reach the user. */
CREATE OR ALTER FUNCTION F_IMPORTEEXPORTACION (VALOR DOUBLE PRECISION, ANCHO INTEGER, DOCUMENTO VARCHAR(60),
  CAMPO VARCHAR(31))
RETURNS VARCHAR(20)
AS
DECLARE VARIABLE MAXIMO DOUBLE PRECISION;
DECLARE VARIABLE MINIMO DOUBLE PRECISION;
BEGIN
  IF (VALOR IS NULL) THEN
    RETURN '';
  MAXIMO = POWER(10, ANCHO - 3) - 0.005;
  MINIMO = -(POWER(10, ANCHO - 4) - 0.005);
  IF (F_ESFINITO(VALOR) = 0) THEN
    EXCEPTION EEXPORTACONTABLE 'RSE_EXP_PSQL_IMPORTE|' || COALESCE(DOCUMENTO, '') || '|' || CAMPO;
  IF (VALOR >= MAXIMO OR VALOR <= MINIMO) THEN
    EXCEPTION EEXPORTACONTABLE 'RSE_EXP_PSQL_NO_CABE|' || COALESCE(DOCUMENTO, '') || '|' || CAMPO || '|'
                               || F_REDONDEAR(VALOR, 2) || '|' || ANCHO;
  RETURN CAST(CAST(F_REDONDEAR(VALOR, 2) AS NUMERIC(9, 2)) AS VARCHAR(20));
END^

/* A rate as its shortest text: 21, 5.2, 10.5. */
CREATE OR ALTER FUNCTION F_TEXTOTIPO (VALOR DOUBLE PRECISION)
RETURNS VARCHAR(20)
AS
DECLARE VARIABLE T VARCHAR(20);
BEGIN
  IF (VALOR IS NULL) THEN
    RETURN '0';
  IF (NOT (VALOR BETWEEN -1000 AND 1000)) THEN
    RETURN '?';
  T = CAST(CAST(F_REDONDEAR(VALOR, 2) AS NUMERIC(9, 2)) AS VARCHAR(20));
  T = TRIM(TRAILING '0' FROM T);
  T = TRIM(TRAILING '.' FROM T);
  IF (T = '' OR T = '-') THEN
    T = '0';
  RETURN T;
END^

/* A party's sub-account: the root with its trailing zeros replaced by the code. A code that does
   not fit in the zeros (or a negative one) stops the export naming whom it belongs to (QUIEN, a
   document as above); no code gives the root itself. */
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
    EXCEPTION EEXPORTACONTABLE 'RSE_EXP_PSQL_CODIGO|' || COALESCE(QUIEN, '') || '|' || R;
  RETURN SUBSTRING(R FROM 1 FOR CHAR_LENGTH(R) - CHAR_LENGTH(C)) || C;
END^

/* Per-rate breakdown of a document for the journals, as before; a base that is no finite number
   is passed on unrounded, so the journals stop naming its document instead of the engine failing
   in the rounding. */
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
      IF (F_ESFINITO(BASE) = 1) THEN
      BEGIN
        BASE = F_REDONDEAR(BASE, 2);
        CUOTAIVA = F_REDONDEAR(BASE * IVA / 100, 2);
        CUOTARECARGO = F_REDONDEAR(BASE * RECARGO / 100, 2);
      END ELSE
      BEGIN
        CUOTAIVA = BASE;
        CUOTARECARGO = BASE;
      END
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
      IF (F_ESFINITO(BASE) = 1) THEN
      BEGIN
        BASE = F_REDONDEAR(BASE, 2);
        CUOTAIVA = F_REDONDEAR(BASE * IVA / 100, 2);
        CUOTARECARGO = F_REDONDEAR(BASE * RECARGO / 100, 2);
      END ELSE
      BEGIN
        CUOTAIVA = BASE;
        CUOTARECARGO = BASE;
      END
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
      IF (F_ESFINITO(BRUTO) = 1) THEN
      BEGIN
        BRUTO = F_REDONDEAR(BRUTO, 2);
        BASE = F_REDONDEAR(BRUTO / (1 + IVA / 100), 2);
        CUOTAIVA = F_REDONDEAR(BRUTO - BASE, 2);
      END ELSE
      BEGIN
        BASE = BRUTO;
        CUOTAIVA = BRUTO;
      END
      SUSPEND;
    END
END^

/* The journal: one balanced entry per document in the dates (the end date's whole day included)
   and series: customer invoices (party debit, sales, VAT and surcharge per rate, retention),
   supplier invoices (the mirror), paid receipts (bank against customer), paid payment documents
   (supplier against bank) and, with PAR_TPV = 1, the tickets of the desk PAR_CAJA (negative or
   none: every desk) as a sale to the counter's customer collected in cash. Amounts in cents; a
   corrective document keeps its negative amounts on the same sides. */

/* Emptied first: the journal below changes its columns and this one selects from it. */
CREATE OR ALTER PROCEDURE PEXPORTACONTAPLUS (
  ventas SMALLINT, compras SMALLINT, bancos SMALLINT, pagos SMALLINT, par_tpv SMALLINT, par_caja INTEGER,
  serieVentas VARCHAR(20), serieCompras VARCHAR(20), serieBancos VARCHAR(20),
  fechaIni TIMESTAMP, fechaFin TIMESTAMP, PAR_DIARIO VARCHAR(20),
  subVentas VARCHAR(20), subClientes VARCHAR(20), subIvaRepercutido VARCHAR(20), subRecargoRepercutido VARCHAR(20),
  subRetencionVentas VARCHAR(20), subCompras VARCHAR(20), subProveedores VARCHAR(20), subIvaSoportado VARCHAR(20),
  subRecargoSoportado VARCHAR(20), subRetencionCompras VARCHAR(20), divisa VARCHAR(4),
  subVentasTpv VARCHAR(20), subClienteTPV VARCHAR(20), subCajaTPV VARCHAR(20))
RETURNS (ASIENTO INTEGER)
AS
BEGIN
  EXIT;
END^

CREATE OR ALTER PROCEDURE PAUXILIARCONTAPRO (
  ventas SMALLINT, compras SMALLINT, bancos SMALLINT, pagos SMALLINT, tpv SMALLINT,
  serieVentas VARCHAR(20), serieCompras VARCHAR(20), serieBancos VARCHAR(20),
  fechaIni TIMESTAMP, fechaFin TIMESTAMP, PAR_DIARIO VARCHAR(20),
  subVentas VARCHAR(20), subClientes VARCHAR(20), subIvaRepercutido VARCHAR(20), subRecargoRepercutido VARCHAR(20),
  subRetencionVentas VARCHAR(20), subCompras VARCHAR(20), subProveedores VARCHAR(20), subIvaSoportado VARCHAR(20),
  subRecargoSoportado VARCHAR(20), subRetencionCompras VARCHAR(20), divisa VARCHAR(4),
  subVentasTpv VARCHAR(20), subClienteTPV VARCHAR(20), subCajaTPV VARCHAR(20))
RETURNS (CUENTA VARCHAR(14))
AS
BEGIN
  EXIT;
END^

/* The journal: one balanced entry per document in the dates (the end date's whole day included)
   and series: customer invoices (party debit, sales, VAT and surcharge per rate, retention),
   supplier invoices (the mirror), paid receipts (bank against customer), paid payment documents
   (supplier against bank) and, with PAR_TPV = 1, the tickets of the desk PAR_CAJA (negative or
   none: every desk) as a sale to the counter's customer collected in cash. A corrective document
   keeps its negative amounts on the same sides. A tax-exempt invoice totals its base alone, with
   no withholding, as the invoice itself does. Each rate's VAT and surcharge is rounded once on the
   sum of its bases; the last rate takes what the invoice's stored totals leave, so an entry
   balances on the invoice's own figures.
   Besides the columns of the accounting files, each row names its document (DOCUMENTO) and what
   its account is (TIPOCUENTA 1 customer, 2 supplier, 3 bank, 4 any other; CODIGOCUENTA; and
   TITULOCUENTA for the fourth kind), so the sub-account list is the journal's own accounts. */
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
         RECARGO DOUBLE PRECISION, BASEIMPONIBLE DOUBLE PRECISION, DIARIO VARCHAR(2), OFICIAL SMALLINT, MARCA VARCHAR(2),
         DOCUMENTO VARCHAR(40), TIPOCUENTA SMALLINT, CODIGOCUENTA INTEGER, TITULOCUENTA VARCHAR(80))
AS
DECLARE VARIABLE DOC INTEGER;
DECLARE VARIABLE SERIE VARCHAR(1);
DECLARE VARIABLE PARTE INTEGER;
DECLARE VARIABLE NOMBRE VARCHAR(80);
DECLARE VARIABLE CPARTE VARCHAR(20);
DECLARE VARIABLE CCONTRA VARCHAR(20);
DECLARE VARIABLE CBANCO VARCHAR(20);
DECLARE VARIABLE BANCO INTEGER;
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
DECLARE VARIABLE RAMO VARCHAR(20);
DECLARE VARIABLE TITULOIVA VARCHAR(30);
DECLARE VARIABLE TITULOREC VARCHAR(30);
DECLARE VARIABLE PREFIJO VARCHAR(20);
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
        CCONTRA = subVentas; RAMO = 'VENTAS'; TITULOIVA = 'IVA REPERCUTIDO'; TITULOREC = 'RECARGO REPERCUTIDO';
      END ELSE
      BEGIN
        LADO = 'H'; CONTRA = 'D'; TIPO = 2; RAIZIVA = subIvaSoportado; RAIZREC = subRecargoSoportado;
        CCONTRA = subCompras; RAMO = 'COMPRAS'; TITULOIVA = 'IVA SOPORTADO'; TITULOREC = 'RECARGO SOPORTADO';
      END
      FOR SELECT F.CODIGO, F.FECHAFACTURA, F.C_SERIE, F.NUMEROFACTURA, F.C_CLIENTE, C.RAZONSOCIAL,
                 F.BASEIMPONIBLE,
                 IIF(F.EXENTOIMPUESTOS = 1, 0, F.TOTALIVA),
                 IIF(F.EXENTOIMPUESTOS = 1 OR F.EXENTORECARGO = 1, 0, F.TOTALRECARGO),
                 IIF(F.EXENTOIMPUESTOS = 1, 0, F.TOTALRETENCION), COALESCE(F.EXENTOIMPUESTOS, 0),
                 IIF(F.EXENTOIMPUESTOS = 1, 1, COALESCE(F.EXENTORECARGO, 0))
          FROM TFACTURA F LEFT JOIN TCLIENTE C ON C.CODIGO = F.C_CLIENTE
          WHERE :FASE = 1 AND F.FECHAFACTURA >= :fechaIni AND F.FECHAFACTURA < :fechaFin + 1
            AND (COALESCE(:serieVentas, '') = '' OR F.C_SERIE = :serieVentas)
        UNION ALL
        SELECT F.CODIGO, F.FECHAFACTURA, F.C_SERIE, F.NUMEROFACTURAPAGO, F.C_PROVEEDOR, P.RAZONSOCIAL,
                 F.BASEIMPONIBLE,
                 IIF(F.EXENTOIMPUESTOS = 1, 0, F.TOTALIVA),
                 IIF(F.EXENTOIMPUESTOS = 1 OR F.EXENTORECARGO = 1, 0, F.TOTALRECARGO),
                 IIF(F.EXENTOIMPUESTOS = 1, 0, F.TOTALRETENCION), COALESCE(F.EXENTOIMPUESTOS, 0),
                 IIF(F.EXENTOIMPUESTOS = 1, 1, COALESCE(F.EXENTORECARGO, 0))
          FROM TFACTURAPAGO F LEFT JOIN TPROVEEDOR P ON P.CODIGO = F.C_PROVEEDOR
          WHERE :FASE = 2 AND F.FECHAFACTURA >= :fechaIni AND F.FECHAFACTURA < :fechaFin + 1
            AND (COALESCE(:serieCompras, '') = '' OR F.C_SERIE = :serieCompras)
        ORDER BY 2, 3, 4
        INTO :DOC, :FECHA, :SERIE, :NFACTURA, :PARTE, :NOMBRE, :BASE, :TIVA, :TREC, :TRET, :EXI, :EXR
      DO BEGIN
        DOCUMENTO = IIF(FASE = 1, 'FV:', 'FC:') || COALESCE(SERIE, '') || '/' || COALESCE(NFACTURA, DOC);
        BASE = F_NUMEROEXPORTACION(BASE, DOCUMENTO, 'BASEIMPONIBLE');
        TIVA = F_NUMEROEXPORTACION(COALESCE(TIVA, 0), DOCUMENTO, 'IMPORTE');
        TREC = F_NUMEROEXPORTACION(COALESCE(TREC, 0), DOCUMENTO, 'IMPORTE');
        TRET = F_NUMEROEXPORTACION(COALESCE(TRET, 0), DOCUMENTO, 'IMPORTE');
        TOTAL = F_REDONDEAR(BASE + TIVA + TREC - TRET, 2);
        IF (BASE <> 0 OR TOTAL <> 0) THEN
        BEGIN
          ASIENTO = ASIENTO + 1;
          IF (FASE = 1) THEN
            CPARTE = F_SUBCUENTACONTABLE(subClientes, PARTE, 'CL:' || PARTE);
          ELSE
            CPARTE = F_SUBCUENTACONTABLE(subProveedores, PARTE, 'PR:' || PARTE);
          CPARTE = F_CABEEXPORTACION(CPARTE, 14, DOCUMENTO, 'CUENTA');
          CCONTRA = F_CABEEXPORTACION(CCONTRA, 14, DOCUMENTO, 'CONTRAPARTIDA');
          CONCEPTO = SUBSTRING(IIF(FASE = 1, 'N/FRA. ', 'S/FRA. ') || SERIE || '/' || NFACTURA || ' '
                               || COALESCE(NOMBRE, '') FROM 1 FOR 35);
          IVA = 0; RECARGO = 0; BASEIMPONIBLE = 0;
          /* the party */
          CUENTA = CPARTE; CONTRAPARTIDA = IIF(BASE <> 0, CCONTRA, ''); D_H = LADO; IMPORTE = TOTAL;
          TIPOCUENTA = FASE; CODIGOCUENTA = PARTE; TITULOCUENTA = NOMBRE;
          SUSPEND;
          /* sales or purchases */
          CUENTA = CCONTRA; CONTRAPARTIDA = CPARTE; D_H = CONTRA; IMPORTE = BASE;
          TIPOCUENTA = 4; CODIGOCUENTA = NULL; TITULOCUENTA = RAMO;
          IF (IMPORTE <> 0) THEN SUSPEND;
          /* VAT and surcharge per rate; the last rate takes what rounding left over */
          SELECT COUNT(*) FROM PDESGLOSEEXPORTACION(:TIPO, :DOC) INTO :N;
          K = 0; SUMIVA = 0; SUMREC = 0;
          IF (N = 0 AND (TIVA <> 0 OR TREC <> 0)) THEN
          BEGIN
            CUENTA = F_CABEEXPORTACION(RAIZIVA, 14, DOCUMENTO, 'CUENTA'); D_H = CONTRA; IMPORTE = TIVA; BASEIMPONIBLE = BASE;
            TITULOCUENTA = TITULOIVA;
            IF (IMPORTE <> 0) THEN SUSPEND;
            CUENTA = F_CABEEXPORTACION(RAIZREC, 14, DOCUMENTO, 'CUENTA'); IMPORTE = TREC;
            TITULOCUENTA = TITULOREC;
            IF (IMPORTE <> 0) THEN SUSPEND;
          END
          FOR SELECT IVA, RECARGO, BASE, CUOTAIVA, CUOTARECARGO, NIVELIVA, NIVELRECARGO
              FROM PDESGLOSEEXPORTACION(:TIPO, :DOC)
              INTO :R_IVA, :R_REC, :R_BASE, :R_CIVA, :R_CREC, :R_NIVA, :R_NREC
          DO BEGIN
            K = K + 1;
            R_BASE = F_NUMEROEXPORTACION(R_BASE, DOCUMENTO, 'BASEIMPONIBLE');
            R_CIVA = F_NUMEROEXPORTACION(R_CIVA, DOCUMENTO, 'IMPORTE');
            R_CREC = F_NUMEROEXPORTACION(R_CREC, DOCUMENTO, 'IMPORTE');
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
            CUENTA = F_CABEEXPORTACION(F_SUBCUENTACONTABLE(RAIZIVA, R_NIVA, 'IV:' || F_TEXTOTIPO(R_IVA)), 14, DOCUMENTO, 'CUENTA');
            TITULOCUENTA = TITULOIVA || ' ' || F_TEXTOTIPO(R_IVA) || ' %';
            IMPORTE = R_CIVA;
            IF (IMPORTE <> 0) THEN SUSPEND;
            CUENTA = F_CABEEXPORTACION(F_SUBCUENTACONTABLE(RAIZREC, R_NREC, 'RC:' || F_TEXTOTIPO(R_REC)), 14, DOCUMENTO, 'CUENTA');
            TITULOCUENTA = TITULOREC || ' ' || F_TEXTOTIPO(R_REC) || ' %';
            IMPORTE = R_CREC;
            IF (IMPORTE <> 0) THEN SUSPEND;
          END
          /* retention */
          IVA = 0; RECARGO = 0; BASEIMPONIBLE = 0;
          CUENTA = F_CABEEXPORTACION(IIF(FASE = 1, subRetencionVentas, subRetencionCompras), 14, DOCUMENTO, 'CUENTA');
          CONTRAPARTIDA = CPARTE; D_H = LADO; IMPORTE = TRET;
          TITULOCUENTA = 'RETENCIONES';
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
                 R.IMPORTE, COALESCE(BC.CUENTACONTABLE, BR.CUENTACONTABLE),
                 COALESCE(BC.CODIGO, BR.CODIGO), F.NUMEROFACTURA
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
                 R.IMPORTE, COALESCE(BC.CUENTACONTABLE, BR.CUENTACONTABLE),
                 COALESCE(BC.CODIGO, BR.CODIGO), F.NUMEROFACTURAPAGO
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
        INTO :DOC, :FECHA, :PARTE, :NOMBRE, :TOTAL, :CBANCO, :BANCO, :NFACTURA
      DO BEGIN
        DOCUMENTO = IIF(FASE = 1, 'RE:', 'DP:') || DOC;
        TOTAL = F_NUMEROEXPORTACION(COALESCE(TOTAL, 0), DOCUMENTO, 'IMPORTE');
        IF (TOTAL <> 0) THEN
        BEGIN
          IF (TRIM(COALESCE(CBANCO, '')) = '') THEN
            EXCEPTION EEXPORTACONTABLE 'RSE_EXP_PSQL_BANCO|' || DOCUMENTO;
          ASIENTO = ASIENTO + 1;
          IF (FASE = 1) THEN
            CPARTE = F_SUBCUENTACONTABLE(subClientes, PARTE, 'CL:' || PARTE);
          ELSE
            CPARTE = F_SUBCUENTACONTABLE(subProveedores, PARTE, 'PR:' || PARTE);
          CPARTE = F_CABEEXPORTACION(CPARTE, 14, DOCUMENTO, 'CUENTA');
          CBANCO = F_CABEEXPORTACION(TRIM(CBANCO), 14, DOCUMENTO, 'CUENTA');
          /* literals of two lengths in one IIF would come padded to the longer one */
          IF (FASE = 1) THEN PREFIJO = 'COBRO RECIBO '; ELSE PREFIJO = 'PAGO DOCUMENTO ';
          CONCEPTO = SUBSTRING(PREFIJO || DOC || ' ' || COALESCE(NOMBRE, '') FROM 1 FOR 35);
          IMPORTE = TOTAL;
          CUENTA = CBANCO; CONTRAPARTIDA = CPARTE; D_H = IIF(FASE = 1, 'D', 'H');
          TIPOCUENTA = 3; CODIGOCUENTA = BANCO; TITULOCUENTA = NULL;
          SUSPEND;
          CUENTA = CPARTE; CONTRAPARTIDA = CBANCO; D_H = IIF(FASE = 1, 'H', 'D');
          TIPOCUENTA = FASE; CODIGOCUENTA = PARTE; TITULOCUENTA = NOMBRE;
          SUSPEND;
        END
      END
    FASE = FASE + 1;
  END

  /* Tickets of closed or open desks (a parked ticket has no closing): sale to the counter's
     customer and its collection in cash, in one entry. */
  IF (par_tpv = 1) THEN
    FOR SELECT T.CODIGO, T.FECHAHORA, T.C_SERIE, T.NUMEROTICKET, T.SUBTOTAL
        FROM TTICKET T JOIN TCIERRE CI ON CI.CODIGO = T.C_CIERRE
        WHERE T.FECHAHORA >= :fechaIni AND T.FECHAHORA < :fechaFin + 1
          AND (:par_caja IS NULL OR :par_caja < 0 OR CI.C_CAJA = :par_caja)
        ORDER BY T.FECHAHORA, T.CODIGO
        INTO :DOC, :FECHA, :SERIE, :NFACTURA, :TOTAL
    DO BEGIN
      DOCUMENTO = 'TK:' || COALESCE(SERIE, '') || '/' || COALESCE(NFACTURA, DOC);
      TOTAL = F_NUMEROEXPORTACION(COALESCE(TOTAL, 0), DOCUMENTO, 'IMPORTE');
      IF (TOTAL <> 0) THEN
      BEGIN
        ASIENTO = ASIENTO + 1;
        CONCEPTO = 'TICKET ' || COALESCE(SERIE, '') || '/' || COALESCE(NFACTURA, DOC);
        IVA = 0; RECARGO = 0; BASEIMPONIBLE = 0;
        CPARTE = F_CABEEXPORTACION(subClienteTPV, 14, DOCUMENTO, 'CUENTA');
        CCONTRA = F_CABEEXPORTACION(subVentasTpv, 14, DOCUMENTO, 'CUENTA');
        CBANCO = F_CABEEXPORTACION(subCajaTPV, 14, DOCUMENTO, 'CUENTA');
        CUENTA = CPARTE; CONTRAPARTIDA = CCONTRA; D_H = 'D'; IMPORTE = TOTAL;
        TIPOCUENTA = 4; CODIGOCUENTA = NULL; TITULOCUENTA = 'CLIENTES TPV';
        SUSPEND;
        /* VAT per rate first, so the sales line is what the total leaves */
        SUMIVA = 0;
        FOR SELECT IVA, BASE, CUOTAIVA FROM PDESGLOSEEXPORTACION(3, :DOC) INTO :R_IVA, :R_BASE, :R_CIVA
        DO SUMIVA = SUMIVA + F_NUMEROEXPORTACION(R_CIVA, DOCUMENTO, 'IMPORTE');
        BASE = F_REDONDEAR(TOTAL - SUMIVA, 2);
        CUENTA = CCONTRA; CONTRAPARTIDA = CPARTE; D_H = 'H'; IMPORTE = BASE; TITULOCUENTA = 'VENTAS TPV';
        IF (IMPORTE <> 0) THEN SUSPEND;
        FOR SELECT IVA, BASE, CUOTAIVA, NIVELIVA FROM PDESGLOSEEXPORTACION(3, :DOC)
            INTO :R_IVA, :R_BASE, :R_CIVA, :R_NIVA
        DO BEGIN
          IVA = R_IVA; BASEIMPONIBLE = R_BASE; D_H = 'H';
          CUENTA = F_CABEEXPORTACION(F_SUBCUENTACONTABLE(subIvaRepercutido, R_NIVA, 'IV:' || F_TEXTOTIPO(R_IVA)), 14,
                                     DOCUMENTO, 'CUENTA');
          CONTRAPARTIDA = CPARTE;
          TITULOCUENTA = 'IVA REPERCUTIDO ' || F_TEXTOTIPO(R_IVA) || ' %';
          IMPORTE = R_CIVA;
          IF (IMPORTE <> 0) THEN SUSPEND;
        END
        IVA = 0; BASEIMPONIBLE = 0;
        CUENTA = CBANCO; CONTRAPARTIDA = CPARTE; D_H = 'D'; IMPORTE = TOTAL; TITULOCUENTA = 'CAJA';
        SUSPEND;
        CUENTA = CPARTE; CONTRAPARTIDA = CBANCO; D_H = 'H'; IMPORTE = TOTAL; TITULOCUENTA = 'CLIENTES TPV';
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
         RECARGO DOUBLE PRECISION, BASEIMPONIBLE DOUBLE PRECISION, DIARIO VARCHAR(2), OFICIAL SMALLINT, MARCA VARCHAR(2),
         DOCUMENTO VARCHAR(40))
AS
BEGIN
  FOR SELECT ASIENTO, FECHA, CUENTA, CONTRAPARTIDA, D_H, IMPORTE, CONCEPTO, NFACTURA, IVA, RECARGO, BASEIMPONIBLE,
             DIARIO, OFICIAL, MARCA, DOCUMENTO
      FROM PEXPORTACONTAPRO(:ventas, :compras, :bancos, :pagos, :par_tpv, :par_caja, :serieVentas, :serieCompras,
             :serieBancos, :fechaIni, :fechaFin, :PAR_DIARIO, :subVentas, :subClientes, :subIvaRepercutido,
             :subRecargoRepercutido, :subRetencionVentas, :subCompras, :subProveedores, :subIvaSoportado,
             :subRecargoSoportado, :subRetencionCompras, :divisa, :subVentasTpv, :subClienteTPV, :subCajaTPV)
      INTO :ASIENTO, :FECHA, :CUENTA, :CONTRAPARTIDA, :D_H, :IMPORTE, :CONCEPTO, :NFACTURA, :IVA, :RECARGO,
           :BASEIMPONIBLE, :DIARIO, :OFICIAL, :MARCA, :DOCUMENTO
  DO SUSPEND;
END^

/* The sub-accounts: every account the journal of the same parameters uses, once, with the
   party's or the bank's data, or the title the journal gives it. Built from the journal itself, so
   both files always agree (a receipt is dated by its remittance in both). Tickets are taken from
   every desk. A text that its column cannot hold whole is cut, a NIF that does not fit stops the
   export naming the party. */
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
DECLARE VARIABLE TIPOCUENTA SMALLINT;
DECLARE VARIABLE CODIGO INTEGER;
DECLARE VARIABLE TITULOCUENTA VARCHAR(80);
DECLARE VARIABLE PNIF VARCHAR(20);
DECLARE VARIABLE CPOSTAL INTEGER;
DECLARE VARIABLE QUIEN VARCHAR(40);
BEGIN
  FOR SELECT CUENTA, MIN(TIPOCUENTA), MIN(CODIGOCUENTA), MIN(TITULOCUENTA)
      FROM PEXPORTACONTAPRO(:ventas, :compras, :bancos, :pagos, :tpv, -1, :serieVentas, :serieCompras,
             :serieBancos, :fechaIni, :fechaFin, :PAR_DIARIO, :subVentas, :subClientes, :subIvaRepercutido,
             :subRecargoRepercutido, :subRetencionVentas, :subCompras, :subProveedores, :subIvaSoportado,
             :subRecargoSoportado, :subRetencionCompras, :divisa, :subVentasTpv, :subClienteTPV, :subCajaTPV)
      WHERE CUENTA <> ''
      GROUP BY CUENTA
      ORDER BY CUENTA
      INTO :CUENTA, :TIPOCUENTA, :CODIGO, :TITULOCUENTA
  DO BEGIN
    TITULO = TITULOCUENTA; PNIF = ''; DOMICILIO = ''; POBLACION = ''; PROVINCIA = ''; CPOSTAL = NULL;
    TELEFONO = ''; FAX = ''; QUIEN = '';
    IF (TIPOCUENTA = 1) THEN
    BEGIN
      QUIEN = 'CL:' || CODIGO;
      SELECT RAZONSOCIAL, NIF, DOMICILIO, POBLACION, PROVINCIA, CPOSTAL, TELEFONO, FAX FROM TCLIENTE WHERE CODIGO = :CODIGO
        INTO :TITULO, :PNIF, :DOMICILIO, :POBLACION, :PROVINCIA, :CPOSTAL, :TELEFONO, :FAX;
    END
    ELSE IF (TIPOCUENTA = 2) THEN
    BEGIN
      QUIEN = 'PR:' || CODIGO;
      SELECT RAZONSOCIAL, NIF, DOMICILIO, POBLACION, PROVINCIA, CPOSTAL, TELEFONO, FAX FROM TPROVEEDOR WHERE CODIGO = :CODIGO
        INTO :TITULO, :PNIF, :DOMICILIO, :POBLACION, :PROVINCIA, :CPOSTAL, :TELEFONO, :FAX;
    END
    ELSE IF (TIPOCUENTA = 3) THEN
    BEGIN
      QUIEN = 'BA:' || CODIGO;
      SELECT NOMBRE, DIRECCION, CPOSTAL, TELEFONO, FAX FROM TBANCO WHERE CODIGO = :CODIGO
        INTO :TITULO, :DOMICILIO, :CPOSTAL, :TELEFONO, :FAX;
    END
    NIF = F_CABEEXPORTACION(TRIM(COALESCE(PNIF, '')), 14, QUIEN, 'NIF');
    TITULO = COALESCE(TITULO, '');
    /* postal codes are kept as numbers: the leading zero comes back */
    CP = IIF(CPOSTAL IS NULL, '', F_CABEEXPORTACION(LPAD(CAST(CPOSTAL AS VARCHAR(8)), 5, '0'), 8, QUIEN, 'CP'));
    SUSPEND;
  END
END^

/* The single-file journal: per invoice a head (AS), its lines (AP: debit positive, credit
   negative: party, sales or purchases, retention) and one VAT record per rate (IR sales, IE
   purchases); the VAT amounts live in the VAT records. Amounts as text with "." and two decimals
   in at most 10 characters (an invoice of ten million or more stops the export naming it), rates
   without decimals when whole. A tax-exempt invoice totals its base alone, without withholding.
   DOCUMENTO names the invoice for the program's messages. */
CREATE OR ALTER PROCEDURE PEXPORTASCPLUS (
  ventas SMALLINT, compras SMALLINT, serieVentas VARCHAR(20), serieCompras VARCHAR(20),
  fechaIni TIMESTAMP, fechaFin TIMESTAMP,
  subVentas VARCHAR(20), subClientes VARCHAR(20), subRetencionRepercutida VARCHAR(20),
  subCompras VARCHAR(20), subProveedores VARCHAR(20), subRetencionSoportada VARCHAR(20), divisa VARCHAR(4))
RETURNS (LINEAAPUNTE VARCHAR(2), FECHA TIMESTAMP, CUENTA VARCHAR(12), DESCRIPCIONCUENTA VARCHAR(35), NIF VARCHAR(12),
         IMPORTE VARCHAR(10), CONCEPTO VARCHAR(35), NFACTURA VARCHAR(10), TIPOIVA VARCHAR(5), TIPORECARGO VARCHAR(5),
         IMPIVA VARCHAR(10), IMPRECARGO VARCHAR(10), IMPRETENCION VARCHAR(10), CUENTACONTRA VARCHAR(12),
         DOCUMENTO VARCHAR(40))
AS
DECLARE VARIABLE DOC INTEGER;
DECLARE VARIABLE SERIE VARCHAR(1);
DECLARE VARIABLE NUMERO INTEGER;
DECLARE VARIABLE PARTE INTEGER;
DECLARE VARIABLE NOMBRE VARCHAR(80);
DECLARE VARIABLE PNIF VARCHAR(20);
DECLARE VARIABLE CPARTE VARCHAR(20);
DECLARE VARIABLE CCONTRA VARCHAR(20);
DECLARE VARIABLE CRETEN VARCHAR(20);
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
                 F.BASEIMPONIBLE,
                 IIF(F.EXENTOIMPUESTOS = 1, 0, F.TOTALIVA),
                 IIF(F.EXENTOIMPUESTOS = 1 OR F.EXENTORECARGO = 1, 0, F.TOTALRECARGO),
                 IIF(F.EXENTOIMPUESTOS = 1, 0, F.TOTALRETENCION), COALESCE(F.EXENTOIMPUESTOS, 0),
                 IIF(F.EXENTOIMPUESTOS = 1, 1, COALESCE(F.EXENTORECARGO, 0))
          FROM TFACTURA F LEFT JOIN TCLIENTE C ON C.CODIGO = F.C_CLIENTE
          WHERE :FASE = 1 AND F.FECHAFACTURA >= :fechaIni AND F.FECHAFACTURA < :fechaFin + 1
            AND (COALESCE(:serieVentas, '') = '' OR F.C_SERIE = :serieVentas)
        UNION ALL
        SELECT F.CODIGO, F.FECHAFACTURA, F.C_SERIE, F.NUMEROFACTURAPAGO, F.C_PROVEEDOR, P.RAZONSOCIAL, P.NIF,
                 F.BASEIMPONIBLE,
                 IIF(F.EXENTOIMPUESTOS = 1, 0, F.TOTALIVA),
                 IIF(F.EXENTOIMPUESTOS = 1 OR F.EXENTORECARGO = 1, 0, F.TOTALRECARGO),
                 IIF(F.EXENTOIMPUESTOS = 1, 0, F.TOTALRETENCION), COALESCE(F.EXENTOIMPUESTOS, 0),
                 IIF(F.EXENTOIMPUESTOS = 1, 1, COALESCE(F.EXENTORECARGO, 0))
          FROM TFACTURAPAGO F LEFT JOIN TPROVEEDOR P ON P.CODIGO = F.C_PROVEEDOR
          WHERE :FASE = 2 AND F.FECHAFACTURA >= :fechaIni AND F.FECHAFACTURA < :fechaFin + 1
            AND (COALESCE(:serieCompras, '') = '' OR F.C_SERIE = :serieCompras)
        ORDER BY 2, 3, 4
        INTO :DOC, :FECHA, :SERIE, :NUMERO, :PARTE, :NOMBRE, :PNIF, :BASE, :TIVA, :TREC, :TRET, :EXI, :EXR
      DO BEGIN
        DOCUMENTO = IIF(FASE = 1, 'FV:', 'FC:') || COALESCE(SERIE, '') || '/' || COALESCE(NUMERO, DOC);
        BASE = F_NUMEROEXPORTACION(BASE, DOCUMENTO, 'IMPORTE');
        TIVA = F_NUMEROEXPORTACION(COALESCE(TIVA, 0), DOCUMENTO, 'IMPORTE');
        TREC = F_NUMEROEXPORTACION(COALESCE(TREC, 0), DOCUMENTO, 'IMPORTE');
        TRET = F_NUMEROEXPORTACION(COALESCE(TRET, 0), DOCUMENTO, 'IMPORTE');
        IF (FASE = 1) THEN
        BEGIN
          SIGNO = 1;
          CPARTE = F_SUBCUENTACONTABLE(subClientes, PARTE, 'CL:' || PARTE);
          CCONTRA = subVentas;
          CRETEN = subRetencionRepercutida;
        END ELSE
        BEGIN
          SIGNO = -1;
          CPARTE = F_SUBCUENTACONTABLE(subProveedores, PARTE, 'PR:' || PARTE);
          CCONTRA = subCompras;
          CRETEN = subRetencionSoportada;
        END
        CPARTE = F_CABEEXPORTACION(CPARTE, 12, DOCUMENTO, 'CUENTA');
        CCONTRA = F_CABEEXPORTACION(CCONTRA, 12, DOCUMENTO, 'CUENTACONTRA');
        NFACTURA = F_CABEEXPORTACION(SERIE || '/' || NUMERO, 10, DOCUMENTO, 'NFACTURA');
        CONCEPTO = SUBSTRING(IIF(FASE = 1, 'N/FRA. ', 'S/FRA. ') || SERIE || '/' || NUMERO || ' '
                             || COALESCE(NOMBRE, '') FROM 1 FOR 35);
        DESCRIPCIONCUENTA = SUBSTRING(COALESCE(NOMBRE, '') FROM 1 FOR 35);
        NIF = F_CABEEXPORTACION(TRIM(COALESCE(PNIF, '')), 12, DOCUMENTO, 'NIF');
        TIPOIVA = ''; TIPORECARGO = ''; IMPIVA = ''; IMPRECARGO = ''; IMPRETENCION = ''; CUENTACONTRA = '';
        LINEAAPUNTE = 'AS'; CUENTA = ''; IMPORTE = '';
        SUSPEND;
        LINEAAPUNTE = 'AP';
        CUENTA = CPARTE;
        IMPORTE = F_IMPORTEEXPORTACION(SIGNO * (BASE + TIVA + TREC - TRET), 10, DOCUMENTO, 'IMPORTE');
        SUSPEND;
        CUENTA = CCONTRA; DESCRIPCIONCUENTA = IIF(FASE = 1, 'VENTAS', 'COMPRAS');
        IMPORTE = F_IMPORTEEXPORTACION(-SIGNO * BASE, 10, DOCUMENTO, 'IMPORTE');
        SUSPEND;
        IF (TRET <> 0) THEN
        BEGIN
          CUENTA = F_CABEEXPORTACION(CRETEN, 12, DOCUMENTO, 'CUENTA'); DESCRIPCIONCUENTA = 'RETENCIONES';
          IMPORTE = F_IMPORTEEXPORTACION(SIGNO * TRET, 10, DOCUMENTO, 'IMPORTE');
          SUSPEND;
        END
        /* VAT records */
        LINEAAPUNTE = IIF(FASE = 1, 'IR', 'IE');
        CUENTA = CPARTE; DESCRIPCIONCUENTA = SUBSTRING(COALESCE(NOMBRE, '') FROM 1 FOR 35); CUENTACONTRA = CCONTRA;
        SELECT COUNT(*) FROM PDESGLOSEEXPORTACION(:FASE, :DOC) INTO :N;
        K = 0; SUMIVA = 0; SUMREC = 0;
        IMPRETENCION = F_IMPORTEEXPORTACION(TRET, 10, DOCUMENTO, 'IMPRETENCION');
        IF (N = 0 AND (TIVA <> 0 OR TREC <> 0)) THEN
        BEGIN
          IMPORTE = F_IMPORTEEXPORTACION(BASE, 10, DOCUMENTO, 'IMPORTE');
          TIPOIVA = '0'; TIPORECARGO = '0';
          IMPIVA = F_IMPORTEEXPORTACION(TIVA, 10, DOCUMENTO, 'IMPIVA');
          IMPRECARGO = F_IMPORTEEXPORTACION(TREC, 10, DOCUMENTO, 'IMPRECARGO');
          SUSPEND;
        END
        FOR SELECT IVA, RECARGO, BASE, CUOTAIVA, CUOTARECARGO FROM PDESGLOSEEXPORTACION(:FASE, :DOC)
            INTO :R_IVA, :R_REC, :R_BASE, :R_CIVA, :R_CREC
        DO BEGIN
          K = K + 1;
          R_BASE = F_NUMEROEXPORTACION(R_BASE, DOCUMENTO, 'IMPORTE');
          R_CIVA = F_NUMEROEXPORTACION(R_CIVA, DOCUMENTO, 'IMPIVA');
          R_CREC = F_NUMEROEXPORTACION(R_CREC, DOCUMENTO, 'IMPRECARGO');
          IF (EXI = 1) THEN R_CIVA = 0;
          IF (EXR = 1) THEN R_CREC = 0;
          IF (K = N) THEN
          BEGIN
            R_CIVA = F_REDONDEAR(TIVA - SUMIVA, 2);
            R_CREC = F_REDONDEAR(TREC - SUMREC, 2);
          END
          SUMIVA = SUMIVA + R_CIVA;
          SUMREC = SUMREC + R_CREC;
          IMPORTE = F_IMPORTEEXPORTACION(R_BASE, 10, DOCUMENTO, 'IMPORTE');
          TIPOIVA = F_CABEEXPORTACION(F_TEXTOTIPO(R_IVA), 5, DOCUMENTO, 'TIPOIVA');
          TIPORECARGO = F_CABEEXPORTACION(F_TEXTOTIPO(R_REC), 5, DOCUMENTO, 'TIPORECARGO');
          IMPIVA = F_IMPORTEEXPORTACION(R_CIVA, 10, DOCUMENTO, 'IMPIVA');
          IMPRECARGO = F_IMPORTEEXPORTACION(R_CREC, 10, DOCUMENTO, 'IMPRECARGO');
          SUSPEND;
          IMPRETENCION = '0.00';
        END
      END
    FASE = FASE + 1;
  END
END^

SET TERM ; ^
COMMIT WORK;

insert into tversiones (codigo, descripcion, fechaAPLICACION) values ("V 1.5.01","EXPORTACION CONTABLE COMPROBADA", "12/14/26");
COMMIT WORK;
