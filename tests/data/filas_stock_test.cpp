// Two workstations on one database server move stock of an article, colour and warehouse that has
// no stock row yet, so both create the row at once. The other workstation holds its new row while
// this one posts in each way the program writes: a step retried from a savepoint of a transaction
// that waits for rows, a step in a transaction of its own that does not wait, and a document
// window's held transaction. Neither sees an error, and the row counts both movements (only this
// one's when the other rolls back).
#include "DosPuestos.h"
#include "TemplateDb.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "data/DocumentoRetenido.h"
#include "platform/db/Transaction.h"

#include <gtest/gtest.h>

namespace {

struct Movimiento {
    const char *sql;   // %1 the colour, %2 the quantity of the first size
    int signo;         // what the quantity does to the stock
};

const Movimiento kMovimientos[] = {
    {"EXECUTE PROCEDURE PINCREMENTARSTOCK 'FILA', 1, %1, %2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0", 1},
    {"EXECUTE PROCEDURE PDECREMENTARSTOCK 'FILA', 1, %1, %2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0", -1},
    {"EXECUTE PROCEDURE PSTOCKLINEATICKET 'FILA', 1, %1, -1, %2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0", -1},
};

enum class Modo {
    PasoConEspera,       // a posting step from a savepoint of the caller's transaction, waiting for rows
    PasoPropioSinEspera, // a step in a transaction of its own that never waits (the no-wait stack)
    VentanaRetenida,     // a document window's held transaction, written at OK
};

const char *nombre(Modo m)
{
    switch (m) {
    case Modo::PasoConEspera:
        return "paso con espera";
    case Modo::PasoPropioSinEspera:
        return "paso propio sin espera";
    case Modo::VentanaRetenida:
        return "ventana retenida";
    }
    return "";
}

class FilasStockDosPuestos : public qvtest::EjercicioEnServidor
{
};

TEST_F(FilasStockDosPuestos, BothWorkstationsCreatingOneStockRowCountWithoutAnError)
{
    const auto puestoEsta = conecta();
    const auto puestoOtra = conecta();
    Connection &esta = *puestoEsta;
    Connection &otra = *puestoOtra;
    esta.executeSql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_ACABADO, SELECCION) VALUES ('FILA', 'FILA', 0, 1)"));
    const qint64 adjuntoEsta = qvtest::adjuntoDe(esta);

    int color = 100;
    for (const Movimiento &m : kMovimientos)
        for (const Modo modo : {Modo::PasoConEspera, Modo::PasoPropioSinEspera, Modo::VentanaRetenida})
            for (const bool otraConfirma : {true, false}) {
                ++color;
                SCOPED_TRACE(QStringLiteral("%1, %2, la otra %3")
                                 .arg(QString::fromLatin1(m.sql).section(QLatin1Char(' '), 2, 2), QLatin1String(nombre(modo)),
                                      otraConfirma ? QStringLiteral("confirma") : QStringLiteral("deshace"))
                                 .toStdString());
                const auto llamada = [&](int cantidad) { return QString::fromLatin1(m.sql).arg(color).arg(cantidad); };
                esta.executeSql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (?, 'FILA')"), {color});
                const double totalAntes =
                    esta.selectValue(QStringLiteral("SELECT STOCKTOTAL FROM TARTICULO WHERE CODIGO = 'FILA'")).toDouble();

                // The other workstation has made the row and holds it until this one has met it.
                qvtest::OtroPuestoRetiene laOtra(otra, llamada(2), otraConfirma, adjuntoEsta);

                QString e;
                switch (modo) {
                case Modo::PasoConEspera: {
                    Transaction tx(esta, Transaction::Isolation::ReadCommitted);
                    tx.start();
                    e = qvtest::errorDe([&] { ConflictRetry::Ejecutar(tx, [&] { qvtest::ejecutaEn(esta, tx, llamada(3)); }); });
                    if (tx.inTransaction())
                        tx.commit();
                    break;
                }
                case Modo::PasoPropioSinEspera: {
                    Transaction tx(esta, Transaction::Isolation::ReadCommittedNoWait);
                    e = qvtest::errorDe([&] { ConflictRetry::Ejecutar(tx, [&] { qvtest::ejecutaEn(esta, tx, llamada(3)); }); });
                    EXPECT_FALSE(tx.inTransaction());
                    break;
                }
                case Modo::VentanaRetenida: {
                    Transaction tx(esta);
                    DocumentoRetenido retenida(tx);
                    tx.start();
                    e = qvtest::errorDe([&] {
                        // The window's own statement, by the quantities it was given. The procedure
                        // returns nothing a repeat could compare, so it is declared to run once: it
                        // keeps the engine transaction, and still gives way to the other's row.
                        qvtest::ejecutaEn(esta, tx, llamada(3), Writes::Once);
                        tx.commit();
                    });
                    break;
                }
                }
                laOtra.termina();
                EXPECT_TRUE(e.isEmpty()) << qPrintable(e);

                const double esperado = m.signo * (otraConfirma ? 5 : 3);
                const QVariantList fila = {color};
                EXPECT_EQ(esta.selectValue(QStringLiteral("SELECT TA FROM TARTICULOALMACEN WHERE C_ARTICULO = 'FILA' AND "
                                                          "C_ALMACEN = 1 AND C_COLOR = ?"),
                                           fila)
                              .toDouble(),
                          esperado);
                EXPECT_EQ(esta.selectValue(QStringLiteral("SELECT STOCKACTUAL FROM TARTICULOALMACEN WHERE C_ARTICULO = 'FILA' "
                                                          "AND C_ALMACEN = 1 AND C_COLOR = ?"),
                                           fila)
                              .toDouble(),
                          esperado);
                EXPECT_EQ(esta.selectValue(QStringLiteral("SELECT STOCKTOTAL FROM TARTICULO WHERE CODIGO = 'FILA'")).toDouble(),
                          totalAntes + esperado);
            }
}

} // namespace
