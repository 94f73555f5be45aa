#pragma once
// A shop with one ticket ready to print: articles with a size set, families and VAT rates, a
// customer, a ticket of three lines and the template folder of the workstation.
#include "data/tdm_fixture.h"

#include <QDir>
#include <QFile>

class TpvFixture : public TdmTest
{
protected:
    void SetUp() override
    {
        TdmTest::SetUp();
        if (HasFatalFailure())
            return;
        dirIni = tmp.filePath(QStringLiteral("cfg/"));
        dirDatos = tmp.filePath(QStringLiteral("datos/"));
        QDir().mkpath(dirIni);
        QDir().mkpath(dirDatos);
        sql(QStringLiteral("INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB) VALUES ('T1', 'ROPA', 'S', 'M')"));
        sql(QStringLiteral("INSERT INTO TFAMILIA (CODIGO, DESCRIPCION) VALUES (1, 'CAMISAS')"));
        sql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (12, 'AZUL')"));
        sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (1, 'CLIENTE UNO')"));
        sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (2, 'DOS')"));
        sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, PVP, CODIGOINTERNO, C_IVA, C_TALLA, C_FAMILIA) "
                           "VALUES ('ART', 'CAMISA', 19.9, 1, 1, 'T1', 1)"));
        sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, PVP, CODIGOINTERNO, C_IVA, C_TALLA) "
                           "VALUES ('LARGO', 'X', 0, 2, 2, 'T1')"));
        sql(QStringLiteral("INSERT INTO TTICKET (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO, NUMEROTICKET) VALUES (1, 'A', 1, 1, 7)"));
        linea(1, "ART", "CAMISA", 12, "TA", 1, 19.9, 0);
        linea(2, "LARGO", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHI", QVariant(), "TB", 2, 0, 0);
        linea(3, "ART", "CAMISA", 12, "TA", 1, 12345.67, 10);
        config->setConceptoTicketDescripcion(true);
        situa(1);
    }
    void linea(int codigo, const char *articulo, const char *descripcion, const QVariant &color, const char *talla,
               double cantidad, double precio, double dto, int ticket = 1)
    {
        sql(QStringLiteral("INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, DESCRIPCION, C_ALMACEN, C_COLOR, %1, "
                           "PRECIO, DESCUENTO) VALUES (?, ?, ?, ?, 1, ?, ?, ?, ?)").arg(QLatin1String(talla)),
            {codigo, ticket, QString::fromLatin1(articulo), QString::fromLatin1(descripcion), color, cantidad, precio, dto});
    }
    // The data module standing on a ticket, with its lines.
    void situa(int ticket)
    {
        for (DataSet *d : {static_cast<DataSet *>(&dm->TTicket), static_cast<DataSet *>(&dm->TCliente),
                           static_cast<DataSet *>(&dm->TFormaPago), static_cast<DataSet *>(&dm->TCierre)}) {
            if (d->active())
                d->refresh();
            else
                d->open();
        }
        ASSERT_TRUE(dm->TTicket.locate(QStringLiteral("CODIGO"), ticket));
        if (!dm->TDtTicket.active())
            dm->TDtTicket.open();
        dm->TDtTicket.refresh();
    }
    void escribe(const QString &nombre, const QByteArray &bytes)
    {
        QFile f(dirIni + nombre);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString dirIni, dirDatos;
};
