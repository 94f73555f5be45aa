/* User exceptions whose numbers the error translator reads (1..6).
   They must be the first exceptions created in the database, in this order. */
SET SQL DIALECT 1;
SET AUTODDL ON;

CREATE EXCEPTION EARTICULONOVALIDO 'El artículo no es válido';
CREATE EXCEPTION EALBARANFACTURADO 'El albarán ya está contenido en una factura y no se puede modificar';
CREATE EXCEPTION EPEDIDOFACTURADO 'El pedido ya está contenido en una factura y no se puede modificar';
CREATE EXCEPTION EDOCCOBROENCOBRO 'Al modificar la factura ha intentado borrar un Documento de cobro que ya se encuentra en un cobro. Modifique el cobro para poder realizar los cambios';
CREATE EXCEPTION ECLIENTENOEXISTE 'El Cliente no existe';
CREATE EXCEPTION EPROVEEDORNOEXISTE 'El Proveedor no existe';

COMMIT WORK;
