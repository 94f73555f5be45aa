/* ABONO DE TICKET RETENIDO ENTRE PAUSAS */
SET AUTODDL ON;

SET TERM ^ ;
/* A return ticket made in a held window writes nothing outside its own rows until its charge
   numbers it: its lines move stock only once it has a number, and they recompute only its own
   total. So its engine transaction holds no row a till or another workstation needs and is kept
   across the cashier's pauses. These markers only tell the window which ticket is its own: while
   the engine transaction is marked QV_DIFERIBLE, the first ticket inserted there without a number
   is named in QV_DIFERIDOTICKET; any other write of tickets or their lines (another ticket, a
   line moved to another, the ticket numbered) sets QV_COMPARTIDO, and the window lets go at the
   pause as any held document does. Without QV_DIFERIBLE nothing changes. */
CREATE OR ALTER TRIGGER TRDIFERIDOTICKET FOR TTICKET
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 30
AS
DECLARE VARIABLE X INTEGER;
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'QV_DIFERIBLE') IS NULL) THEN
    EXIT;
  IF (INSERTING AND RDB$GET_CONTEXT('USER_TRANSACTION', 'QV_DIFERIDOTICKET') IS NULL
      AND COALESCE(NEW.NUMEROTICKET, 0) = 0) THEN
  BEGIN
    X = RDB$SET_CONTEXT('USER_TRANSACTION', 'QV_DIFERIDOTICKET', CAST(NEW.CODIGO AS VARCHAR(12)));
    EXIT;
  END
  IF (DELETING) THEN
  BEGIN
    IF (F_DOCUMENTODIFERIDO('QV_DIFERIDOTICKET', OLD.CODIGO) = 0) THEN
      X = RDB$SET_CONTEXT('USER_TRANSACTION', 'QV_COMPARTIDO', '1');
    EXIT;
  END
  IF (F_DOCUMENTODIFERIDO('QV_DIFERIDOTICKET', NEW.CODIGO) = 0 OR COALESCE(NEW.NUMEROTICKET, 0) <> 0
      OR (UPDATING AND NEW.CODIGO IS DISTINCT FROM OLD.CODIGO)) THEN
    X = RDB$SET_CONTEXT('USER_TRANSACTION', 'QV_COMPARTIDO', '1');
END^

CREATE OR ALTER TRIGGER TRDIFERIDODETALLETICKET FOR TDETALLETICKET
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 30
AS
DECLARE VARIABLE X INTEGER;
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'QV_DIFERIBLE') IS NULL) THEN
    EXIT;
  IF (NOT INSERTING) THEN
    IF (F_DOCUMENTODIFERIDO('QV_DIFERIDOTICKET', OLD.C_TICKET) = 0) THEN
      X = RDB$SET_CONTEXT('USER_TRANSACTION', 'QV_COMPARTIDO', '1');
  IF (NOT DELETING) THEN
    IF (F_DOCUMENTODIFERIDO('QV_DIFERIDOTICKET', NEW.C_TICKET) = 0) THEN
      X = RDB$SET_CONTEXT('USER_TRANSACTION', 'QV_COMPARTIDO', '1');
END^

SET TERM ; ^
COMMIT WORK;

insert into tversiones (codigo, descripcion, fechaAPLICACION) values ('V 1.71.01','ABONO DE TICKET RETENIDO ENTRE PAUSAS', '12/16/26');
COMMIT WORK;
