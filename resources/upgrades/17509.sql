/* CLAVES DE USUARIO CIFRADAS */
SET AUTODDL ON;

/* Users' passwords are kept as salted hashes (90 characters). A year whose users table still has
   the 20-character column of clear passwords gets the current width; the upgrade hashes each
   clear password once, right after its scripts (a hash is never hashed again). */
ALTER TABLE TUSUARIO ALTER CLAVE TYPE VARCHAR(120);
COMMIT WORK;

insert into tversiones (codigo, descripcion, fechaAPLICACION) values ('V 1.75.09','CLAVES DE USUARIO CIFRADAS', '12/16/26');
COMMIT WORK;
