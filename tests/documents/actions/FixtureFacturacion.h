#pragma once
// The invoicing fixture: series A (TicketBAI) and B, payment methods 1 (cash) and 9 (bank
// receipt), customers 10 and 11 invoiced by grouping (10 with 15 % withholding) and 12 invoiced
// per note, and six delivery notes:
//   1, 2: customer 10, A, cash        -> one invoice
//   3:    customer 10, A, bank        -> a second invoice, with a receipt
//   4, 5: customer 12, A, cash        -> one invoice each, consecutive numbers
//   6:    customer 11, B, cash        -> an invoice of series B
// Every line is 1 x 10,00 at 21 % VAT, except notes 1 and 2: 1 x 10,50 each (VAT 2,205 -> 2,21
// per line, 4,42 for both; 4,41 on their sum) so that totals per line and per invoice tell apart.
#include "platform/db/Connection.h"

#include <QString>

namespace fixture {

inline void crearFacturacion(Connection &db)
{
    for (const char *s : {
             "UPDATE TSERIE SET SUJETATBAI = 1, CONTABILIZARSTOCK = 0 WHERE CODIGO = 'A'",
             "INSERT INTO TSERIE (CODIGO, DESCRIPCION, SNUMEROFACTURA, SNUMEROFACTURAPAGO, SNUMEROTICKET, CONTABILIZARSTOCK, SUJETATBAI) "
             "VALUES ('B', 'SERIE B', 0, 0, 0, 0, 0)",
             "INSERT INTO TBANCO (CODIGO, NOMBRE) VALUES (3, 'BANCO DE LA CASA')",
             "INSERT INTO TFORMAPAGO (CODIGO, DESCRIPCION, C_BANCO, REQUIERERECIBO) VALUES (9, 'RECIBO', 3, 1)",
             "INSERT INTO TDETALLEFORMAPAGO (CODIGO, C_FORMAPAGO, CUOTA, DIASDIFERIDO, NUMEROPLAZO) VALUES (91, 9, 100, 0, 1)",
             "INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, FACTURAPORALBARAN, RETENCION, USADIAPAGO, C_FORMAPAGO) "
             "VALUES (10, 'ALDAI', 0, 15, 0, 1)",
             "INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, FACTURAPORALBARAN, USADIAPAGO, C_FORMAPAGO) VALUES (11, 'BIDEA', 0, 0, 1)",
             "INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, FACTURAPORALBARAN, USADIAPAGO, C_FORMAPAGO) VALUES (12, 'ZUBIA', 1, 0, 1)",
             "INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'AZUL')",
             "INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB) VALUES ('SM', 'ROPA', 'S', 'M')",
             "INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA) VALUES ('CAM', 'CAMISA', 'SM', 1)",
         })
        db.executeSql(QString::fromLatin1(s));
    struct Nota {
        int codigo, cliente;
        const char *serie;
        int formaPago;
        double cantidad, precio;
    } notas[] = {{1, 10, "A", 1, 1, 10.5}, {2, 10, "A", 1, 1, 10.5}, {3, 10, "A", 9, 1, 10},
                 {4, 12, "A", 1, 1, 10}, {5, 12, "A", 1, 1, 10}, {6, 11, "B", 1, 1, 10}};
    for (const Nota &n : notas) {
        db.executeSql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO, C_DIVISA, FECHAALBARAN, SELECCION) "
                                     "VALUES (?, ?, ?, ?, 'EURO', '2026-12-01', 0)"),
                      {n.codigo, QString::fromLatin1(n.serie), n.cliente, n.formaPago});
        db.executeSql(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, CANTIDAD, PRECIO, C_IVA) "
                                     "VALUES (?, ?, 'CAM', 1, 1, ?, ?, 1)"),
                      {n.codigo * 10, n.codigo, n.cantidad, n.precio});
    }
}

} // namespace fixture
