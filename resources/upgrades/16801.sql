/* HORA DE APARCADO Y HORA DE RESPUESTA TICKETBAI */
SET AUTODDL ON;

/* The moment a ticket was parked: charging it later gives FECHAHORA the moment of the sale. */
ALTER TABLE TTICKET ADD FECHAHORAAPARCADO TIMESTAMP;
/* The moment of the TicketBAI service's last answer, or of the failed send, kept with it. */
ALTER TABLE TTICKET ADD FECHARESPUESTATBAI TIMESTAMP;
ALTER TABLE TFACTURA ADD FECHARESPUESTATBAI TIMESTAMP;
COMMIT WORK;

insert into tversiones (codigo, descripcion, fechaAPLICACION) values ('V 1.68.01','HORA DE APARCADO Y HORA DE RESPUESTA TICKETBAI', '12/16/26');
COMMIT WORK;
