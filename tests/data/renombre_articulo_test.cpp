// Renaming an article moves its stock rows and its document lines to the new code; the stock stays
// what it was. Each kind of line that moves stock is one case, run on a new database and on one
// upgraded from the schema before the rename moved the lines itself. An article on an emitted
// TicketBAI ticket or invoice keeps its reference, and the user is told why.
#include "DosPuestos.h"
#include "TemplateDb.h"
#include "data/SchemaBuilder.h"
#include "data/UUtil2.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/ScriptRunner.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Actualizado is 0 and Nuevo is 1; each value indexes `rutas` and names its database copy, so
// "0.FDB" is the upgraded one.
enum class Esquema { Actualizado, Nuevo };

const char *nombre(Esquema e) { return e == Esquema::Nuevo ? "nuevo" : "actualizado"; }

// The line triggers and the rename trigger as the scripts before this change left them.
struct Anterior {
    // Code of an upgrade as listed by SchemaBuilder::upgradeList; `definicion` looks for the
    // trigger only in the first script with this code.
    const char *version;
    const char *trigger;
};
// Concatenated in this order into one script for the upgraded database. If any trigger is not
// found, preparaBases throws, and every test then fails in SetUp with "sin <trigger>".
const Anterior kAnteriores[] = {
    {"V 1.1.11", "TRAFTERDETALLETICKET"},
    {"V 1.0.35", "TRAFTERUPDATEDETALLEALBARAN"},
    {"V 1.0.39", "TRAFTERUPDATEDETALLEPADIDO"},
    {"V 1.0.43", "TRAFTERUPDATEREGULARIZACION"},
    {"V 1.36.01", "TRARTICULOLINEASTICKET"},
};

// Every case's article starts with 100 units of size A in warehouse 1, colour 7; %1 is the article,
// %2 a code of its own for the documents.
struct Caso {
    const char *nombre;
    // SQL templates run in this order, with each %1 and %2 replaced as text. The header must come
    // before its line, and the ticket's numbering after the line.
    QStringList documentos;
    double stock;   // the article's stock once its documents are in, and after the rename
    int lineas;     // document lines that name it
};

// The line uses %2 both as its own code and as C_TICKET, so it belongs to the header inserted just
// before it with the same code.
const QString kTicket = QStringLiteral(
    "INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, C_ALMACEN, C_COLOR, TA, PRECIO) VALUES (%2, %2, '%1', 1, 7, 2, 10)");

// Built once, on the first call. Case i gets article REF<i> and documents numbered 9100+i, so no
// two cases share a row. Two tests reach "todas a la vez" as size()-1, so it must stay last. Its
// stock is 100 - 2 (ticket) - 3 (sales note) + 5 (purchase) - 4 (regularisation) = 96, over 4
// lines.
const QList<Caso> &casos()
{
    static const QList<Caso> c = {
        {"ticket cobrado",
         {QStringLiteral("INSERT INTO TTICKET (CODIGO, C_SERIE, NUMEROTICKET) VALUES (%2, 'A', 0)"), kTicket,
          QStringLiteral("UPDATE TTICKET SET NUMEROTICKET = %2 WHERE CODIGO = %2")},
         98, 1},
        {"ticket en curso, sin número",
         {QStringLiteral("INSERT INTO TTICKET (CODIGO, C_SERIE, NUMEROTICKET) VALUES (%2, 'A', 0)"), kTicket}, 100, 1},
        {"albarán de venta",
         {QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE) VALUES (%2, 'A')"),
          QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_ALMACEN, C_COLOR, TA, PRECIO) "
                         "VALUES (%2, %2, '%1', 1, 7, 3, 10)")},
         97, 1},
        {"albarán de venta de una serie que no cuenta stock",
         {QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE) VALUES (%2, 'S')"),
          QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_ALMACEN, C_COLOR, TA, PRECIO) "
                         "VALUES (%2, %2, '%1', 1, 7, 3, 10)")},
         100, 1},
        {"albarán de compra",
         {QStringLiteral("INSERT INTO TPEDIDO (CODIGO, C_SERIE) VALUES (%2, 'A')"),
          QStringLiteral("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_ALMACEN, C_COLOR, TA, PRECIO) "
                         "VALUES (%2, %2, '%1', 1, 7, 5, 10)")},
         105, 1},
        {"regularización",
         {QStringLiteral("INSERT INTO TREGULARIZACION (CODIGO, C_ARTICULO, C_ALMACEN, C_COLOR, TA) VALUES (%2, '%1', 1, 7, -4)")},
         96, 1},
        {"pedido de venta servido en parte (no mueve stock)",
         {QStringLiteral("INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE) VALUES (%2, 'A')"),
          QStringLiteral("INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, C_ALMACEN, C_COLOR, TA, TAS, PRECIO) "
                         "VALUES (%2, %2, '%1', 1, 7, 6, 2, 10)")},
         100, 1},
        {"todas a la vez",
         {QStringLiteral("INSERT INTO TTICKET (CODIGO, C_SERIE, NUMEROTICKET) VALUES (%2, 'A', 0)"), kTicket,
          QStringLiteral("UPDATE TTICKET SET NUMEROTICKET = %2 WHERE CODIGO = %2"),
          QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE) VALUES (%2, 'A')"),
          QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_ALMACEN, C_COLOR, TA, PRECIO) "
                         "VALUES (%2, %2, '%1', 1, 7, 3, 10)"),
          QStringLiteral("INSERT INTO TPEDIDO (CODIGO, C_SERIE) VALUES (%2, 'A')"),
          QStringLiteral("INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_ALMACEN, C_COLOR, TA, PRECIO) "
                         "VALUES (%2, %2, '%1', 1, 7, 5, 10)"),
          QStringLiteral("INSERT INTO TREGULARIZACION (CODIGO, C_ARTICULO, C_ALMACEN, C_COLOR, TA) VALUES (%2, '%1', 1, 7, -4)")},
         96, 4},
    };
    return c;
}

// For example, i = 7 gives REF7, which the rename test turns into REF7N.
QString articulo(int i) { return QStringLiteral("REF%1").arg(i); }
// For example, the last case (i = 7) uses 9107 for its ticket, note, order and regularisation
// alike; the codes of different tables may coincide.
int codigoDocumentos(int i) { return 9100 + i; }

// Lines of every table that names an article in a document, for `articulo`.
const QString kLineas = QStringLiteral(
    "SELECT (SELECT COUNT(*) FROM TDETALLETICKET WHERE C_ARTICULO = ?) + (SELECT COUNT(*) FROM TDETALLEALBARAN WHERE C_ARTICULO = ?) "
    "+ (SELECT COUNT(*) FROM TDETALLEPEDIDO WHERE C_ARTICULO = ?) + (SELECT COUNT(*) FROM TREGULARIZACION WHERE C_ARTICULO = ?) "
    "+ (SELECT COUNT(*) FROM TDETALLEPEDIDOVENTA WHERE C_ARTICULO = ?) FROM RDB$DATABASE");

class RenombreArticulo : public ::testing::Test
{
protected:
    // An exception while preparing is kept in `fallo` rather than escaping, so each test's SetUp
    // fails with its text.
    static void SetUpTestSuite()
    {
        tmp = new QTemporaryDir;
        try {
            preparaBases();
        } catch (const std::exception &e) {
            fallo = QString::fromUtf8(e.what());
        }
    }
    static void TearDownTestSuite()
    {
        delete tmp;
        tmp = nullptr;
    }
    // The statement of `trigger` in the script of `version`, as the engine takes it.
    static QString definicion(const QString &version, const QString &trigger)
    {
        for (const SchemaBuilder::Upgrade &u : SchemaBuilder::upgradeList())
            if (u.code == version) {
                // \b stops a trigger whose name only begins with `trigger` from matching. The lazy
                // .*? stops at the first "\nEND^", so one trigger is taken.
                // DotMatchesEverythingOption lets the body span lines.
                const QRegularExpression re(QStringLiteral("CREATE OR ALTER TRIGGER %1\\b.*?\\nEND\\^").arg(trigger),
                                            QRegularExpression::DotMatchesEverythingOption);
                // The capture is empty when nothing matches; preparaBases treats that as a missing
                // trigger.
                const QString s = re.match(u.script).captured(0);
                return s;
            }
        // Also empty when no upgrade has this code.
        return {};
    }
    static void preparaBases()
    {
        const QString plantilla = qvtest::fiscalTemplate();
        for (const Esquema e : {Esquema::Actualizado, Esquema::Nuevo}) {
            // Here `rutas` holds the copy's file path itself, opened with kDbUser and an empty
            // password.
            rutas[int(e)] = qvtest::copyTemplate(plantilla, tmp->filePath(QStringLiteral("%1.FDB").arg(int(e))));
            Connection c(rutas[int(e)], qvtest::kDbUser, QString());
            c.connect();
            if (e == Esquema::Actualizado) {
                // The terminator is switched to ^ because the trigger bodies contain semicolons;
                // each captured statement already ends in "END^".
                QString guion = QStringLiteral("SET TERM ^ ;\n");
                for (const Anterior &a : kAnteriores) {
                    const QString s = definicion(QString::fromLatin1(a.version), QString::fromLatin1(a.trigger));
                    if (s.isEmpty())
                        throw std::runtime_error(std::string("sin ") + a.trigger);
                    guion += s + QLatin1Char('\n');
                }
                // After the old triggers are committed, the exception is dropped and the five
                // version rows are deleted, so applyPendingUpgrades runs those scripts again.
                guion += QStringLiteral("SET TERM ; ^\nCOMMIT WORK;\nDROP EXCEPTION EREFERENCIAEMITIDA;\n"
                                        "DELETE FROM TVERSIONES WHERE CODIGO IN ('V 1.43.01', 'V 1.51.01', 'V 1.52.01', 'V 1.67.01', 'V 1.75.01');\nCOMMIT WORK;\n");
                ScriptRunner(c).run(guion);
                SchemaBuilder b;
                // Both results are checked only by TheUpgradeAndANewDatabaseGiveTheSameTriggers.
                aplicadas = b.applyPendingUpgrades(c);
                informe = b.failureReport();
            }
            // Colour 7 is the colour of every stock row and line. Series S, with CONTABILIZARSTOCK
            // 0, serves the case whose note must leave the stock at 100.
            c.executeSql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (7, 'AZUL')"));
            c.executeSql(QStringLiteral("INSERT INTO TSERIE (CODIGO, DESCRIPCION, CONTABILIZARSTOCK) VALUES ('S', 'SIN STOCK', 0)"));
            for (int i = 0; i < casos().size(); ++i) {
                c.executeSql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION) VALUES (?, 'CAMISA')"), {articulo(i)});
                c.executeSql(QStringLiteral("EXECUTE PROCEDURE PINCREMENTARSTOCK ?, 1, 7, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0"),
                             {articulo(i)});
                // The copy is needed because replace changes the string in place. Each %1 is
                // replaced before any %2, and an article code such as REF3 holds no %2.
                for (const QString &d : casos()[i].documentos)
                    c.executeSql(QString(d).replace(QStringLiteral("%1"), articulo(i)).replace(QStringLiteral("%2"), QString::number(codigoDocumentos(i))));
            }
            c.disconnect();
        }
    }
    void SetUp() override { ASSERT_TRUE(fallo.isEmpty()) << qPrintable(fallo); }

    static std::unique_ptr<Connection> conecta(Esquema e)
    {
        auto c = std::make_unique<Connection>(rutas[int(e)], qvtest::kDbUser, QString());
        c->connect();
        return c;
    }
    // Parameters are bound by position, in list order. The result is the first column of the first
    // row, or a null QVariant when there is no row.
    static QVariant valor(Connection &c, Transaction &tx, const QString &sql, const QVariantList &params)
    {
        Statement st(c, &tx);
        st.prepare(sql);
        for (int i = 0; i < params.size(); ++i)
            st.setParam(i, params[i]);
        st.execute();
        Row fila;
        const QVariant v = st.fetch(fila) ? fila.value(0) : QVariant();
        st.close();
        return v;
    }
    // Stock rows of `art` (size A summed), its STOCKTOTAL and its document lines, as "filas/total/lineas".
    static std::string estado(Connection &c, Transaction &tx, const QString &art)
    {
        // An article with no rows gives "0/0/0": COALESCE turns an empty SUM or MAX into 0. Whole
        // doubles print without decimals, as in "96/96/4".
        return QStringLiteral("%1/%2/%3")
            .arg(valor(c, tx, QStringLiteral("SELECT COALESCE(SUM(TA), 0) FROM TARTICULOALMACEN WHERE C_ARTICULO = ?"), {art}).toDouble())
            .arg(valor(c, tx, QStringLiteral("SELECT COALESCE(MAX(STOCKTOTAL), 0) FROM TARTICULO WHERE CODIGO = ?"), {art}).toDouble())
            .arg(valor(c, tx, kLineas, {art, art, art, art, art}).toInt())
            .toStdString();
    }

    static QTemporaryDir *tmp;
    static QString rutas[2];
    static QStringList aplicadas;
    static QString informe;
    static QString fallo;
};

QTemporaryDir *RenombreArticulo::tmp = nullptr;
QString RenombreArticulo::rutas[2];
QStringList RenombreArticulo::aplicadas;
QString RenombreArticulo::informe;
QString RenombreArticulo::fallo;

TEST_F(RenombreArticulo, TheUpgradeAndANewDatabaseGiveTheSameTriggers)
{
    // V 1.51.01, V 1.52.01, V 1.67.01 and V 1.75.01 state the notes' line triggers again after it.
    EXPECT_EQ(aplicadas, (QStringList{QStringLiteral("V 1.43.01"), QStringLiteral("V 1.51.01"), QStringLiteral("V 1.52.01"),
                                      QStringLiteral("V 1.67.01"), QStringLiteral("V 1.75.01")}));
    EXPECT_TRUE(informe.isEmpty()) << qPrintable(informe);
    auto actualizada = conecta(Esquema::Actualizado);
    auto nueva = conecta(Esquema::Nuevo);
    for (const Anterior &a : kAnteriores) {
        SCOPED_TRACE(a.trigger);
        // The stored source is compared as text. The new database's triggers must mention
        // QV_RENOMBREARTICULO, and the upgraded one's must equal them character for character.
        const QString sql = QStringLiteral("SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?");
        const QString fuente = nueva->selectValue(sql, {QString::fromLatin1(a.trigger)}).toString();
        EXPECT_TRUE(fuente.contains(QStringLiteral("QV_RENOMBREARTICULO")));
        EXPECT_EQ(actualizada->selectValue(sql, {QString::fromLatin1(a.trigger)}).toString(), fuente);
    }
}

TEST_F(RenombreArticulo, TheStockStaysWhatItWasAndMovesToTheNewCodeWithTheLines)
{
    for (const Esquema e : {Esquema::Actualizado, Esquema::Nuevo}) {
        auto c = conecta(e);
        for (int i = 0; i < casos().size(); ++i) {
            const Caso &k = casos()[i];
            SCOPED_TRACE(QStringLiteral("%1: %2").arg(QLatin1String(nombre(e)), QString::fromUtf8(k.nombre)).toStdString());
            // The stock appears twice because the summed stock rows and STOCKTOTAL must agree; a
            // charged ticket, for example, gives "98/98/1".
            const std::string antes = QStringLiteral("%1/%1/%2").arg(k.stock).arg(k.lineas).toStdString();
            const QString nuevo = articulo(i) + QStringLiteral("N");
            Transaction tx(*c);
            // Each case is rolled back, so the prepared data stays the same for the next case and
            // for the later tests.
            tx.start();
            EXPECT_EQ(estado(*c, tx, articulo(i)), antes);
            // The code is passed as a parameter, and errorDe keeps the error text instead of
            // letting it end the test.
            const QString error = qvtest::errorDe([&] {
                Statement st(*c, &tx);
                st.prepare(QStringLiteral("UPDATE TARTICULO SET CODIGO = ? WHERE CODIGO = ?"));
                st.setParam(0, nuevo);
                st.setParam(1, articulo(i));
                st.execute();
            });
            EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
            EXPECT_EQ(estado(*c, tx, nuevo), antes);
            // Nothing may stay under the old code: no stock row, no total, no line.
            EXPECT_EQ(estado(*c, tx, articulo(i)), "0/0/0");
            // Served quantities of an order stay as they were.
            EXPECT_EQ(valor(*c, tx, QStringLiteral("SELECT COALESCE(SUM(TAS), 0) FROM TDETALLEPEDIDOVENTA WHERE C_ARTICULO = ?"), {nuevo})
                          .toInt(),
                      QString::fromUtf8(k.nombre).startsWith(QStringLiteral("pedido")) ? 2 : 0);
            // Within this transaction the article still has its new code; the rollback restores
            // REF<i>.
            tx.rollback();
        }
    }
}

// Once the rename has ended, well or not, a line moved by hand to another article moves its stock
// as it always did: the mark of the rename does not outlive it.
TEST_F(RenombreArticulo, AfterARenameALineMovedByHandMovesItsStock)
{
    for (const Esquema e : {Esquema::Actualizado, Esquema::Nuevo}) {
        SCOPED_TRACE(nombre(e));
        auto c = conecta(e);
        // A regularisation that refuses to go to FALLA makes a rename to FALLA fail once it has
        // begun moving the lines.
        ScriptRunner(*c).run(QStringLiteral("SET TERM ^ ;\nCREATE OR ALTER TRIGGER TRPRUEBAFALLA FOR TREGULARIZACION "
                                            "ACTIVE BEFORE UPDATE POSITION 0 AS BEGIN IF (NEW.C_ARTICULO = 'FALLA') THEN "
                                            "EXCEPTION ECLAVEAJENA 'FALLA'; END^\nSET TERM ; ^\nCOMMIT WORK;\n"));
        // The last case has lines in all four moving tables, so a rename fails only after some
        // lines have already moved.
        const int todas = int(casos().size()) - 1;
        const QString art = articulo(todas);
        // The successful rename runs first. Its rollback brings the article back to `art` before
        // the failing round starts.
        for (const bool falla : {false, true}) {
            SCOPED_TRACE(falla ? "renombre fallido" : "renombre hecho");
            const QString destino = falla ? QStringLiteral("FALLA") : art + QStringLiteral("N");
            Transaction tx(*c);
            tx.start();
            const QString error = qvtest::errorDe([&] {
                qvtest::ejecutaEn(*c, tx, QStringLiteral("UPDATE TARTICULO SET CODIGO = '%1' WHERE CODIGO = '%2'").arg(destino, art));
            });
            EXPECT_EQ(error.isEmpty(), !falla) << qPrintable(error);
            // A failed rename leaves everything under `art`, since the failing update's changes
            // are undone.
            const QString origen = falla ? art : destino;
            EXPECT_EQ(estado(*c, tx, origen), "96/96/4");
            // The purchase note's 5 units go with its line to another article (FALLA itself once
            // the rename to it has failed).
            const QString otra = falla ? destino : QStringLiteral("OTRA");
            // In the failing round this creates FALLA, the code the rename could not take.
            qvtest::ejecutaEn(*c, tx, QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION) VALUES ('%1', 'OTRA')").arg(otra));
            qvtest::ejecutaEn(*c, tx, QStringLiteral("UPDATE TDETALLEPEDIDO SET C_ARTICULO = '%1' WHERE C_ARTICULO = '%2'").arg(otra, origen));
            // The purchase line moves, for example, 5 units to the other article: 96 - 5 = 91
            // remain, on 3 lines.
            EXPECT_EQ(estado(*c, tx, otra), "5/5/1");
            EXPECT_EQ(estado(*c, tx, origen), "91/91/3");
            tx.rollback();
        }
        ScriptRunner(*c).run(QStringLiteral("DROP TRIGGER TRPRUEBAFALLA;\nCOMMIT WORK;\n"));
    }
}

// A line of an emitted ticket or invoice keeps the reference it was issued with: the rename is
// refused with the reason, and nothing moves.
TEST_F(RenombreArticulo, AnArticleOnAnEmittedTicketOrInvoiceKeepsItsReference)
{
    // Statements run inside the test's transaction, with %1 filled in by QString::arg, which
    // replaces every %1.
    struct Emitido {
        const char *nombre;
        QStringList documentos;
    };
    const Emitido emitidos[] = {
        {"ticket emitido", {QStringLiteral("UPDATE TTICKET SET IDTBAI = 'TBAI-1' WHERE CODIGO = %1")}},
        {"factura emitida",
         {QStringLiteral("INSERT INTO TFACTURA (CODIGO, C_SERIE) VALUES (%1, 'A')"),
          QStringLiteral("UPDATE TALBARAN SET C_FACTURA = %1 WHERE CODIGO = %1"),
          QStringLiteral("UPDATE TFACTURA SET IDTBAI = 'TBAI-2' WHERE CODIGO = %1")}},
    };
    // The last case has both a ticket and a sales note numbered 9107, so the ticket can be marked
    // emitted and the note can be attached to an emitted invoice.
    const int todas = int(casos().size()) - 1;
    const QString art = articulo(todas);
    for (const Esquema e : {Esquema::Actualizado, Esquema::Nuevo}) {
        auto c = conecta(e);
        for (const Emitido &m : emitidos) {
            SCOPED_TRACE(QStringLiteral("%1: %2").arg(QLatin1String(nombre(e)), QString::fromUtf8(m.nombre)).toStdString());
            Transaction tx(*c);
            tx.start();
            for (const QString &d : m.documentos)
                qvtest::ejecutaEn(*c, tx, d.arg(codigoDocumentos(todas)));
            // Taken after the document is marked emitted, so the comparison below checks only what
            // the refused rename did.
            const std::string antes = estado(*c, tx, art);
            const QString texto = qvtest::textoDe([&] {
                qvtest::ejecutaEn(*c, tx, QStringLiteral("UPDATE TARTICULO SET CODIGO = 'NUEVA' WHERE CODIGO = '%1'").arg(art));
            });
            // Only the start of the message is fixed; the reason may be followed by more text.
            EXPECT_TRUE(texto.startsWith(QStringLiteral("Este artículo figura en tickets o facturas ya emitidos con TicketBAI")))
                << qPrintable(texto);
            EXPECT_EQ(estado(*c, tx, art), antes);
            // The refused rename must leave nothing under NUEVA.
            EXPECT_EQ(estado(*c, tx, QStringLiteral("NUEVA")), "0/0/0");
            tx.rollback();
        }
    }
}

} // namespace
