/* REFERENCIAS DE TICKETS SIN ESPERA ENTRE CAJAS */
SET AUTODDL ON;

/* Every sale updates its series row (the next ticket number) and the articles' rows (the stock
   total) until it commits. A declared foreign key makes the insert of a child wait for an open
   transaction that has updated its parent row more than once (the number locked then written; the
   total moved by each stock step), even with the key unchanged, so every till's header and every
   scanned line waited for the till that was charging. These two references are checked
   by the triggers below instead; every other key stays declared.
   What the triggers leave open that the keys closed: a series or an article deleted and committed
   while a transaction that added a ticket or a line to it is still open (neither sees the other's
   uncommitted work; the key made the delete wait for that transaction, then refused it). It takes
   deleting a series or an article at the very moment a till is selling it, and leaves that ticket
   or line naming a code that no longer exists (creating the code again mends it); no check that
   closes it can avoid waiting for the rows every sale writes. */
CREATE OR ALTER EXCEPTION ECLAVEAJENA 'Referencia no válida';
COMMIT WORK;

SET TERM ^ ;
EXECUTE BLOCK
AS
BEGIN
  IF (EXISTS(SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'INTEG_178')) THEN
    EXECUTE STATEMENT 'ALTER TABLE TTICKET DROP CONSTRAINT INTEG_178';
  IF (EXISTS(SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'INTEG_138')) THEN
    EXECUTE STATEMENT 'ALTER TABLE TDETALLETICKET DROP CONSTRAINT INTEG_138';
END^
SET TERM ; ^
COMMIT WORK;

SET TERM ^ ;
/* The refusals carry the words of the keys they replace, so the error translator tells the user
   what it told before. They run after the other triggers, where the keys were checked. */
CREATE OR ALTER TRIGGER TRSERIETICKETEXISTE FOR TTICKET
ACTIVE BEFORE INSERT OR UPDATE POSITION 32000
AS
BEGIN
  IF (NEW.C_SERIE IS NOT NULL AND (INSERTING OR NEW.C_SERIE IS DISTINCT FROM OLD.C_SERIE)) THEN
    IF (NOT EXISTS(SELECT 1 FROM TSERIE WHERE CODIGO = NEW.C_SERIE)) THEN
      EXCEPTION ECLAVEAJENA 'violation of FOREIGN KEY constraint "INTEG_178" on table "TTICKET"' || ASCII_CHAR(10)
        || '-Foreign key reference target does not exist' || ASCII_CHAR(10)
        || '-Problematic key value is ("C_SERIE" = ''' || REPLACE(NEW.C_SERIE, '''', '''''') || ''')';
END^

CREATE OR ALTER TRIGGER TRARTICULOLINEATICKETEXISTE FOR TDETALLETICKET
ACTIVE BEFORE INSERT OR UPDATE POSITION 32000
AS
BEGIN
  IF (NEW.C_ARTICULO IS NOT NULL AND (INSERTING OR NEW.C_ARTICULO IS DISTINCT FROM OLD.C_ARTICULO)) THEN
    IF (NOT EXISTS(SELECT 1 FROM TARTICULO WHERE CODIGO = NEW.C_ARTICULO)) THEN
      EXCEPTION ECLAVEAJENA 'violation of FOREIGN KEY constraint "INTEG_138" on table "TDETALLETICKET"' || ASCII_CHAR(10)
        || '-Foreign key reference target does not exist' || ASCII_CHAR(10)
        || '-Problematic key value is ("C_ARTICULO" = ''' || REPLACE(NEW.C_ARTICULO, '''', '''''') || ''')';
END^

/* A series renamed moves its tickets; one that still has tickets is not deleted. */
CREATE OR ALTER TRIGGER TRSERIETICKETS FOR TSERIE
ACTIVE AFTER UPDATE OR DELETE POSITION 0
AS
BEGIN
  IF (DELETING) THEN
  BEGIN
    IF (EXISTS(SELECT 1 FROM TTICKET WHERE C_SERIE = OLD.CODIGO)) THEN
      EXCEPTION ECLAVEAJENA 'violation of FOREIGN KEY constraint "INTEG_178" on table "TTICKET"' || ASCII_CHAR(10)
        || '-Foreign key references are present for the record' || ASCII_CHAR(10)
        || '-Problematic key value is ("CODIGO" = ''' || REPLACE(OLD.CODIGO, '''', '''''') || ''')';
  END
  ELSE IF (NEW.CODIGO IS DISTINCT FROM OLD.CODIGO) THEN
    UPDATE TTICKET SET C_SERIE = NEW.CODIGO WHERE C_SERIE = OLD.CODIGO;
END^

/* An article renamed moves its ticket lines; one that still has ticket lines is not deleted. */
CREATE OR ALTER TRIGGER TRARTICULOLINEASTICKET FOR TARTICULO
ACTIVE AFTER UPDATE OR DELETE POSITION 0
AS
BEGIN
  IF (DELETING) THEN
  BEGIN
    IF (EXISTS(SELECT 1 FROM TDETALLETICKET WHERE C_ARTICULO = OLD.CODIGO)) THEN
      EXCEPTION ECLAVEAJENA 'violation of FOREIGN KEY constraint "INTEG_138" on table "TDETALLETICKET"' || ASCII_CHAR(10)
        || '-Foreign key references are present for the record' || ASCII_CHAR(10)
        || '-Problematic key value is ("CODIGO" = ''' || REPLACE(OLD.CODIGO, '''', '''''') || ''')';
  END
  ELSE IF (NEW.CODIGO IS DISTINCT FROM OLD.CODIGO) THEN
    UPDATE TDETALLETICKET SET C_ARTICULO = NEW.CODIGO WHERE C_ARTICULO = OLD.CODIGO;
END^
SET TERM ; ^
COMMIT WORK;

insert into tversiones (codigo, descripcion, fechaAPLICACION) values ('V 1.36.01','REFERENCIAS DE TICKETS SIN ESPERA ENTRE CAJAS', '12/14/26');
COMMIT WORK;
