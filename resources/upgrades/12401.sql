/* FILAS DE STOCK VACIAS TRAS EL BLOQUEO DEL ARTICULO */
SET AUTODDL ON;

SET TERM ^ ;
/* Makes the empty stock row of an article, warehouse and colour when it is still missing (CREADA 1),
   as PINCREMENTARSTOCK makes one: the article row is locked first, so a till or a note creating the
   same row at once meets a conflict its retry settles instead of a unique violation. The row is
   looked for again once the lock is held, since the holder that kept the caller waiting may have
   made it. A violation that still happens comes from a writer that did not lock and is raised as
   it is. */
CREATE OR ALTER PROCEDURE PCREARFILASTOCK (PARC_ARTICULO VARCHAR(20), PARC_ALMACEN INTEGER, PARC_COLOR INTEGER,
  PARC_TEMPORADA INTEGER, PARC_TEMPORADABASE INTEGER)
RETURNS (CREADA INTEGER)
AS
DECLARE VARIABLE BLOQUEO INTEGER;
BEGIN
  CREADA = 0;
  IF (EXISTS(SELECT 1 FROM TARTICULOALMACEN
             WHERE C_ARTICULO = :PARC_ARTICULO AND C_ALMACEN = :PARC_ALMACEN AND C_COLOR = :PARC_COLOR)) THEN
    EXIT;
  SELECT 1 FROM TARTICULO WHERE CODIGO = :PARC_ARTICULO WITH LOCK INTO :BLOQUEO;
  IF (EXISTS(SELECT 1 FROM TARTICULOALMACEN
             WHERE C_ARTICULO = :PARC_ARTICULO AND C_ALMACEN = :PARC_ALMACEN AND C_COLOR = :PARC_COLOR)) THEN
    EXIT;
  INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, C_TEMPORADA, C_TEMPORADABASE)
    VALUES (:PARC_ARTICULO, :PARC_ALMACEN, :PARC_COLOR, :PARC_TEMPORADA, :PARC_TEMPORADABASE);
  CREADA = 1;
END^
SET TERM ; ^
COMMIT WORK;

insert into tversiones (codigo, descripcion, fechaAPLICACION) values ('V 1.24.01','FILAS DE STOCK VACIAS TRAS EL BLOQUEO DEL ARTICULO', '12/14/26');
COMMIT WORK;
