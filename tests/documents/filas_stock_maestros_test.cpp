// Two workstations on one database server make the same missing stock row at once: one through a
// master-data writer (colours of an article, an article transfer, the EAN catalogue import, the
// central-office link), the other through the stock procedure a till or a note runs. Whoever comes
// second meets the first on the article's lock and its retry settles it: neither sees an error,
// the row is there once, and it holds exactly what the committed work put in it.
#include "DosPuestos.h"
#include "TemplateDb.h"
#include "documents/exchange/TServicioEnlaceCentral.h"
#include "masters/articles/TServicioStocksArticulo.h"
#include "masters/articles/TServicioTraspasoArticulo.h"
#include "masters/stock/TServicioImportacionEAN.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Statement.h"
#include "data/DocumentoRetenido.h"
#include "platform/db/Transaction.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace {

// The transaction the writer's window gives it.
enum class Marco {
    Propia,    // none open: the step commits on its own
    Abierta,   // a plain transaction the window ends (a list's, the catalogue import's)
    Retenida,  // a document form's held transaction
};

struct Datos {
    QString articulo, origen;
    int color = 0;
    QString descripcionColor;
    QString fichero;   // the catalogue file of the import
    Connection *central = nullptr;   // the central office's database, with note `albaran` of the article
    int albaran = 0;
};

struct Escritor {
    const char *nombre;
    Marco marco;
    int traspasa;   // what the writer itself moves into the row (the transfer's origin stock)
    std::function<QString(Connection &, const Datos &)> escribe;   // returns the log's errors
};


QString incremento(const Datos &d, int cantidad)
{
    return QStringLiteral("EXECUTE PROCEDURE PINCREMENTARSTOCK '%1', 1, %2, %3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0")
        .arg(d.articulo)
        .arg(d.color)
        .arg(cantidad);
}

QString anadeColor(Connection &c, const Datos &d)
{
    TServicioStocksArticulo(c).AnadirColor(d.articulo, d.color, 1);
    return QString();
}

const Escritor kEscritores[] = {
    {"un color de la ficha", Marco::Propia, 0, anadeColor},
    {"todos los colores", Marco::Propia, 0,
     [](Connection &c, const Datos &d) {
         TServicioStocksArticulo(c).AnadirTodosColores(d.articulo, 1);
         return QString();
     }},
    {"un color desde un documento abierto", Marco::Retenida, 0, anadeColor},
    {"traspaso de articulo", Marco::Propia, 5,
     [](Connection &c, const Datos &d) {
         TServicioTraspasoArticulo(c).Traspasar(d.origen, d.articulo);
         return QString();
     }},
    {"importacion EAN", Marco::Abierta, 0,
     [](Connection &c, const Datos &d) {
         TServicioImportacionEAN s(c);
         s.p = {1, 0, 0, QStringLiteral("V26"), false, false};
         QStringList errores;
         s.Log = [&](const QString &l) {
             if (l.startsWith(QStringLiteral("Error")))
                 errores << l;
         };
         MemDataSet cds;
         s.Importar(d.fichero, cds);
         return errores.join(u'\n');
     }},
    {"enlace con la central", Marco::Abierta, 0,
     [](Connection &c, const Datos &d) {
         TServicioEnlaceCentral s(c, *d.central);
         s.TraspasaArticulos(d.albaran);
         return QString();
     }},
};

class FilasStockMaestros : public qvtest::EjercicioEnServidor
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EjercicioEnServidor::SetUp());
        if (IsSkipped())
            return;
        esta = conecta();
        otra = conecta();
        central = std::make_unique<Connection>(otraBase(QStringLiteral("CENTRAL.FDB")), servidor.user(), servidor.password());
        central->connect();
        central->executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (10, 'ESTA TIENDA')"));
        central->executeSql(QStringLiteral("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL, C_IVA, C_FORMAPAGO, MARGENTIENDAS) "
                                           "VALUES (5, 'FABRICA', 1, 2, 1.5)"));
    }

    // A new article (and a transfer's origin holding 5 in the row's first size) with a new colour.
    Datos prepara(int n)
    {
        Datos d;
        d.articulo = QStringLiteral("FILA%1").arg(n);
        d.origen = QStringLiteral("ORIG%1").arg(n);
        d.color = 100 + n;
        d.descripcionColor = QStringLiteral("COLOR %1").arg(n);
        esta->executeSql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (?, ?)"), {d.color, d.descripcionColor});
        for (const QString &a : {d.articulo, d.origen})
            esta->executeSql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_ACABADO, SELECCION) VALUES (?, ?, 0, 1)"),
                             {a, QStringLiteral("DESCRIPCION ") + a});
        esta->executeSql(QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA) VALUES (?, 1, ?, 5)"),
                         {d.origen, d.color});
        // The central office's note of the article, which holds the colour in warehouse 1.
        d.central = central.get();
        d.albaran = 500 + n;
        central->executeSql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (?, ?)"), {d.color, d.descripcionColor});
        central->executeSql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_ACABADO, C_PROVEEDOR1, C_IVA, TARIFA1, PVP) "
                                           "VALUES (?, ?, 0, 5, 1, 4, 9)"),
                            {d.articulo, QStringLiteral("DESCRIPCION ") + d.articulo});
        central->executeSql(QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA) VALUES (?, 1, ?, 9)"),
                            {d.articulo, d.color});
        central->executeSql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_PROVEEDORALBARAN, FECHAALBARAN, "
                                           "C_FORMAPAGO, C_DIVISA) VALUES (?, 'A', 10, 5, '2026-12-01', 1, 'EURO')"),
                            {d.albaran});
        central->executeSql(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, PRECIO, "
                                           "C_IVA, TA) VALUES (?, ?, ?, ?, 1, 4, 1, 1)"),
                            {d.albaran, d.albaran, d.articulo, d.color});
        d.fichero = tmp.filePath(QStringLiteral("catalogo%1.csv").arg(n));
        QFile f(d.fichero);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("CAMISA;DESCRIPCION %1;%2;M;8400000000017;1;2;3;REF;;;\r\n").arg(d.articulo, d.descripcionColor).toUtf8());
        return d;
    }

    double valor(const QString &sql, const QVariantList &p) { return esta->selectValue(sql, p).toDouble(); }

    // The row is there once and holds `esperado` in its first size, its total and its article's.
    void compruebaFila(const Datos &d, double esperado)
    {
        const QVariantList fila{d.articulo, d.color};
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TARTICULOALMACEN WHERE C_ARTICULO = ? AND C_ALMACEN = 1 AND C_COLOR = ?"),
                        fila),
                  1);
        EXPECT_EQ(valor(QStringLiteral("SELECT TA FROM TARTICULOALMACEN WHERE C_ARTICULO = ? AND C_ALMACEN = 1 AND C_COLOR = ?"), fila),
                  esperado);
        EXPECT_EQ(valor(QStringLiteral("SELECT STOCKACTUAL FROM TARTICULOALMACEN WHERE C_ARTICULO = ? AND C_ALMACEN = 1 AND C_COLOR = ?"),
                        fila),
                  esperado);
        EXPECT_EQ(valor(QStringLiteral("SELECT STOCKTOTAL FROM TARTICULO WHERE CODIGO = ?"), {d.articulo}), esperado);
    }

    std::unique_ptr<Connection> esta, otra, central;
};

// The other workstation made the row first and holds it: the writer waits on the article, then
// finds the row (the other committed) or makes it (the other rolled back).
TEST_F(FilasStockMaestros, WriterMeetingATillsNewRowRetriesWithoutAnError)
{
    int n = 0;
    for (const Escritor &w : kEscritores)
        for (const bool otraConfirma : {true, false}) {
            SCOPED_TRACE(QStringLiteral("%1, la otra %2").arg(QLatin1String(w.nombre), otraConfirma ? QStringLiteral("confirma")
                                                                                                    : QStringLiteral("deshace"))
                             .toStdString());
            const Datos d = prepara(++n);
            qvtest::OtroPuestoRetiene laOtra(*otra, incremento(d, 2), otraConfirma, qvtest::adjuntoDe(*esta));
            QString e, log;
            Transaction &tx = esta->defaultTransaction();
            {
                std::optional<DocumentoRetenido> retenida;
                if (w.marco == Marco::Retenida)
                    retenida.emplace(tx);
                e = qvtest::errorDe([&] {
                    if (w.marco != Marco::Propia)
                        tx.start();
                    log = w.escribe(*esta, d);
                    if (tx.inTransaction())
                        tx.commit();
                });
            }
            laOtra.termina();
            if (tx.inTransaction())
                tx.rollback();
            EXPECT_TRUE(e.isEmpty()) << qPrintable(e);
            EXPECT_TRUE(log.isEmpty()) << qPrintable(log);

            const double esperado = (otraConfirma ? 2 : 0) + w.traspasa;
            compruebaFila(d, esperado);
        }
}

// The writer made the row first and holds it (a plain transaction, or a held one that the form
// lets go while the user types): the till's step waits at most until the writer ends, or not at all
// when it is let go, and then adds to the row or makes it; nothing is shown on either side.
TEST_F(FilasStockMaestros, TillMeetingAWritersNewRowRetriesWithoutAnError)
{
    int n = 0;
    for (const Escritor &w : kEscritores)
        for (const bool estaConfirma : {true, false}) {
            SCOPED_TRACE(QStringLiteral("%1, el escritor %2")
                             .arg(QLatin1String(w.nombre), estaConfirma ? QStringLiteral("confirma") : QStringLiteral("deshace"))
                             .toStdString());
            const Datos d = prepara(++n);
            Transaction &tx = esta->defaultTransaction();
            QString e, eOtra, log;
            {
                std::optional<DocumentoRetenido> retenida;
                if (w.marco == Marco::Retenida)
                    retenida.emplace(tx);
                tx.start();
                e = qvtest::errorDe([&] { log = w.escribe(*esta, d); });
                // What the held form made may be made again when it takes its engine again: it lets it go while the user types.
                if (w.marco == Marco::Retenida) {
                    EXPECT_TRUE(retenida->suelta());
                }
                const qint64 adjuntoCaja = qvtest::adjuntoDe(*otra);
                const qint64 vistos = qvtest::MiraMotor(*esta).encuentros(adjuntoCaja);
                std::atomic<bool> vendido{false};
                std::thread till([&] {
                    Transaction t(*otra);
                    eOtra = qvtest::errorDe([&] { ConflictRetry::Ejecutar(t, [&] { qvtest::ejecutaEn(*otra, t, incremento(d, 3)); }); });
                    vendido = true;
                });
                // The writer ends once the till has met its row, or has sold without meeting it.
                qvtest::MiraMotor(*esta).esperaEncuentros(adjuntoCaja, vistos, [&] { return vendido.load(); });
                const QString fin = qvtest::errorDe([&] {
                    if (estaConfirma)
                        tx.commit();
                    else
                        tx.rollback();
                });
                till.join();
                EXPECT_TRUE(fin.isEmpty()) << qPrintable(fin);
            }
            EXPECT_TRUE(e.isEmpty()) << qPrintable(e);
            EXPECT_TRUE(eOtra.isEmpty()) << qPrintable(eOtra);
            EXPECT_TRUE(log.isEmpty()) << qPrintable(log);

            const double esperado = 3 + (estaConfirma ? w.traspasa : 0);
            compruebaFila(d, esperado);
            // The transfer's origin gave its stock only when the transfer stayed.
            if (w.traspasa) {
                EXPECT_EQ(valor(QStringLiteral("SELECT TA FROM TARTICULOALMACEN WHERE C_ARTICULO = ? AND C_ALMACEN = 1 AND C_COLOR = ?"),
                                {d.origen, d.color}),
                          estaConfirma ? 0 : w.traspasa);
            }
        }
}

} // namespace
