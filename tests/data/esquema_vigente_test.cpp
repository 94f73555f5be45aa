// The current definition of every trigger, procedure and function (resources/vigente) against a
// database built from nothing, and the history of the bodies the upgrades restate.
#include "TemplateDb.h"
#include "data/DefinicionesEsquema.h"
#include "platform/db/Connection.h"
#include "support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The lines of `a` and `b` that differ, "-" for a's and "+" for b's, in order (longest common
// subsequence; bodies are a few hundred lines at most).
QString diferencias(const QString &a, const QString &b)
{
    const QStringList x = a.split(QLatin1Char('\n')), y = b.split(QLatin1Char('\n'));
    const int n = x.size(), m = y.size();
    std::vector<std::vector<int>> l(n + 1, std::vector<int>(m + 1, 0));
    for (int i = n - 1; i >= 0; --i)
        for (int j = m - 1; j >= 0; --j)
            l[i][j] = x[i] == y[j] ? l[i + 1][j + 1] + 1 : std::max(l[i + 1][j], l[i][j + 1]);
    QString r;
    int i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && x[i] == y[j]) {
            ++i, ++j;
        } else if (i < n && (j == m || l[i + 1][j] >= l[i][j + 1])) {
            r += QStringLiteral("- %1\n").arg(x[i++]);
        } else {
            r += QStringLiteral("+ %1\n").arg(y[j++]);
        }
    }
    return r;
}

TEST(EsquemaVigente, TheFilesHoldWhatAFreshDatabaseEndsWith)
{
    const QString plantilla = qvtest::fiscalTemplate();
    ASSERT_FALSE(plantilla.isEmpty());
    // A copy: the embedded engine lets one process at a time open a file, and other test programs
    // read the template itself at the same moment.
    QTemporaryDir tmp;
    Connection db(qvtest::copyTemplate(plantilla, tmp.filePath(QStringLiteral("EJ.FDB"))), qvtest::kDbUser, QString());
    db.connect();
    QMap<QString, QString> esperados = DefinicionesEsquema::ficheros(
        DefinicionesEsquema::vigentes(db), DefinicionesEsquema::historia(SchemaBuilder::Kind::FiscalYear));
    esperados.insert(QString::fromLatin1(DefinicionesEsquema::kFicheroHuellas), DefinicionesEsquema::huellas(db));
    db.disconnect();
    ASSERT_GT(esperados.size(), 300);

    const QDir carpeta(qvtest::sourceDir() + QStringLiteral("/resources/vigente"));
    QSet<QString> hay;
    QDirIterator it(carpeta.path(), {QStringLiteral("*.psql"), QStringLiteral("*.md")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        hay.insert(carpeta.relativeFilePath(it.next()));

    const char *orden = "\nRun scripts/esquema-vigente.sh and commit the files it writes.";
    for (auto e = esperados.cbegin(); e != esperados.cend(); ++e) {
        QFile f(carpeta.filePath(e.key()));
        if (!f.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "resources/vigente/" << qPrintable(e.key()) << " is missing." << orden;
            continue;
        }
        const QString escrito = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(escrito == e.value()) << "resources/vigente/" << qPrintable(e.key())
                                          << " differs from a fresh database (- file, + database):\n"
                                          << qPrintable(diferencias(escrito, e.value())) << orden;
        hay.remove(e.key());
    }
    for (const QString &sobra : hay)
        ADD_FAILURE() << "resources/vigente/" << qPrintable(sobra) << " names no object of a fresh database." << orden;
}

// A restatement is written from the body it replaces: it never takes back what the one before it
// changed. A body that drops lines its predecessor added while bringing back lines its predecessor
// removed was written from an older copy. The statements listed here are such a fault already
// shipped and the statement that mends it.
TEST(EsquemaVigente, NoRestatedBodyUndoesThePreviousOne)
{
    const QSet<QString> aProposito = {
        // restated from V 1.0.39's body, losing V 1.46.01's running total; V 1.54.01 mends it
        QStringLiteral("TRIGGER TRAFTERDELETEDETALLEPEDIDO V 1.52.01"),
        QStringLiteral("TRIGGER TRAFTERDELETEDETALLEPEDIDO V 1.54.01"),
    };
    static const QRegularExpression comentario(QStringLiteral("--.*$"));
    auto lineas = [](const QString &texto) {
        QSet<QString> r;
        for (QString l : texto.split(QLatin1Char('\n'))) {
            l = l.remove(comentario).simplified();
            if (!l.isEmpty() && !QStringList{"BEGIN", "END", "ELSE", "AS", "EXIT;"}.contains(l.toUpper()))
                r.insert(l);
        }
        return r;
    };
    QHash<QString, QList<DefinicionesEsquema::Enunciado>> porObjeto;
    for (const auto &e : DefinicionesEsquema::historia(SchemaBuilder::Kind::FiscalYear))
        porObjeto[e.tipo + QLatin1Char(' ') + e.nombre].append(e);
    ASSERT_TRUE(porObjeto.contains(QStringLiteral("TRIGGER TRAFTERDELETEDETALLEPEDIDO")));

    QStringList vistos;
    for (auto o = porObjeto.cbegin(); o != porObjeto.cend(); ++o) {
        const auto &v = o.value();
        for (int k = 2; k < v.size(); ++k) {
            // A DROP starts the object again; a script that states an object twice empties it first.
            if (v[k - 2].texto.isEmpty() || v[k - 1].texto.isEmpty() || v[k].texto.isEmpty()
                || v[k - 1].origen == v[k].origen)
                continue;
            const QSet<QString> a = lineas(v[k - 2].texto), b = lineas(v[k - 1].texto), c = lineas(v[k].texto);
            const QSet<QString> perdidas = (b - a) - c;
            const QSet<QString> devueltas = (a - b) & c;
            const QString clave = o.key() + QLatin1Char(' ') + v[k].origen;
            if (aProposito.contains(clave)) {
                vistos << clave;
                continue;
            }
            EXPECT_TRUE(perdidas.isEmpty() || devueltas.isEmpty())
                << qPrintable(clave) << " restates the body of " << qPrintable(v[k - 2].origen) << ", not that of "
                << qPrintable(v[k - 1].origen) << ". Lines it loses:\n  "
                << qPrintable(QStringList(perdidas.begin(), perdidas.end()).join(QStringLiteral("\n  ")))
                << "\nLines it brings back:\n  "
                << qPrintable(QStringList(devueltas.begin(), devueltas.end()).join(QStringLiteral("\n  ")));
        }
    }
    // Every exception listed is still met: a stale entry would hide the next fault of its object.
    EXPECT_EQ(QSet<QString>(vistos.begin(), vistos.end()), aProposito);
}

// A note's total follows its lines one by one: a deleted line takes its own amount off, and the
// rest of the note is not summed again (a total set aside from its lines shows it).
class TotalDeNota : public qvtest::FiscalDbTest
{
};

TEST_F(TotalDeNota, ADeletedLineTakesItsAmountOff)
{
    struct Caso {
        const char *nota;
        const char *cabecera;
        const char *linea;
    } casos[] = {
        {"TPEDIDO", "INSERT INTO TPEDIDO (CODIGO, C_SERIE, FECHAPEDIDO, C_DIVISA) VALUES (1, 'A', '2026-03-02', 'EURO')",
         "INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, CANTIDAD, PRECIO) VALUES (?, 1, 1, ?)"},
        {"TALBARAN", "INSERT INTO TALBARAN (CODIGO, C_SERIE, FECHAALBARAN, C_DIVISA) VALUES (1, 'A', '2026-03-02', 'EURO')",
         "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, CANTIDAD, PRECIO) VALUES (?, 1, 1, ?)"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nota);
        const QString nota = QString::fromLatin1(c.nota);
        const QString detalle = nota == QLatin1String("TPEDIDO") ? QStringLiteral("TDETALLEPEDIDO") : QStringLiteral("TDETALLEALBARAN");
        const QString total = QStringLiteral("SELECT SUBTOTAL FROM %1 WHERE CODIGO = 1").arg(nota);
        db.executeSql(QString::fromLatin1(c.cabecera));
        const double precios[] = {10.25, 20.50, 30.75};
        for (int i = 0; i < 3; ++i)
            db.executeSql(QString::fromLatin1(c.linea), {i + 1, precios[i]});
        EXPECT_NEAR(db.selectValue(total).toDouble(), 61.50, 1e-9);

        db.executeSql(QStringLiteral("DELETE FROM %1 WHERE CODIGO = 2").arg(detalle));
        EXPECT_NEAR(db.selectValue(total).toDouble(), 41.00, 1e-9);

        db.executeSql(QStringLiteral("UPDATE %1 SET SUBTOTAL = 100 WHERE CODIGO = 1").arg(nota));
        db.executeSql(QStringLiteral("DELETE FROM %1 WHERE CODIGO = 3").arg(detalle));
        EXPECT_NEAR(db.selectValue(total).toDouble(), 100 - 30.75, 1e-9);
        db.executeSql(QStringLiteral("DELETE FROM %1 WHERE CODIGO = 1").arg(detalle));
        db.executeSql(QStringLiteral("DELETE FROM %1 WHERE CODIGO = 1").arg(nota));
    }
}

} // namespace
