/*
 * Drives a grid from the keyboard for tests. Each key goes to whichever widget holds the focus,
 * and the event queue is drained after it, so the next step sees the grid's reaction. hastaColumna
 * and tecleaLinea build on tecla and teclasTexto to reach a field's cell and close a line. celda,
 * titulosTallas and lineasVisibles read back what the grid shows through its model and headers.
 */
#include "LineasTecleadas.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

namespace qvtest {

namespace {
QWidget *enfocado()
{
    QWidget *w = QApplication::focusWidget();
    // EXPECT_NE records a failure without stopping the test, so callers get null and skip the key.
    EXPECT_NE(w, nullptr) << "nothing has the focus";
    return w;
}
} // namespace

void tecla(Qt::Key k, Qt::KeyboardModifiers m)
{
    if (QWidget *w = enfocado())
        QTest::keyClick(w, k, m);
    QApplication::processEvents();
}

void teclasTexto(const QString &texto)
{
    for (const QChar c : texto) {
        QWidget *w = enfocado();
        if (!w)
            return;
        // The character as a keyboard sends it (a key code where it has one, its text always).
        const Qt::Key k = c.isDigit() || c.isLetter() ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QKeyEvent p(QEvent::KeyPress, k, Qt::NoModifier, QString(c));
        QKeyEvent s(QEvent::KeyRelease, k, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &p);
        QApplication::sendEvent(w, &s);
        QApplication::processEvents();
    }
}

QString columnaActual(const DBGrid &g)
{
    const QModelIndex i = g.currentIndex();
    const Field *f = i.isValid() ? g.dataModel()->fieldAt(i.column()) : nullptr;
    return f ? f->fieldName().toUpper() : QString();
}

bool hastaColumna(DBGrid &g, const QString &campo, Qt::Key conTecla)
{
    const int fila = g.currentIndex().row();
    // At most columnCount()+1 checks, enough to pass every column once: with 5 columns, 6 checks.
    // A row change means Enter left the line.
    for (int n = 0; n <= g.model()->columnCount(); ++n) {
        if (columnaActual(g) == campo.toUpper())
            return true;
        tecla(conTecla);
        if (g.currentIndex().row() != fila)
            return false;
    }
    return columnaActual(g) == campo.toUpper();
}

void tecleaLinea(DBGrid &g, const QList<QPair<QString, QString>> &celdas, FinLinea fin)
{
    for (const auto &[campo, texto] : celdas) {
        ASSERT_TRUE(hastaColumna(g, campo)) << "no se llega a " << campo.toStdString() << " (en " << columnaActual(g).toStdString()
                                            << ")";
        teclasTexto(texto);
    }
    const int fila = g.currentIndex().row();
    switch (fin) {
    case FinLinea::Intro:
    case FinLinea::Tab:
        // Presses until the current row changes, capped like hastaColumna so a grid that never
        // leaves the row cannot loop forever.
        for (int n = 0; n <= g.model()->columnCount() && g.currentIndex().row() == fila; ++n)
            tecla(fin == FinLinea::Intro ? Qt::Key_Return : Qt::Key_Tab);
        break;
    case FinLinea::Abajo:
        tecla(Qt::Key_Down);
        break;
    case FinLinea::Nada:
        break;
    }
}

QString celda(const DBGrid &g, const QString &campo, int fila)
{
    const int c = g.dataModel()->columnOf(campo);
    if (c < 0)
        return QStringLiteral("<sin columna %1>").arg(campo);
    const int r = fila >= 0 ? fila : g.currentIndex().row();
    return g.model()->index(r, c).data(Qt::DisplayRole).toString();
}

QStringList titulosTallas(const DBGrid &g)
{
    QStringList r;
    for (const char *t : {"TA", "TB", "TC", "TD", "TE", "TF", "TG", "TH", "TI", "TJ", "TK"}) {
        const int c = g.dataModel()->columnOf(QString::fromLatin1(t));
        // A size column the grid lacks still gets an empty entry, so the list always holds 11
        // titles by position.
        r << (c < 0 ? QString() : g.model()->headerData(c, Qt::Horizontal).toString().trimmed());
    }
    return r;
}

int lineasVisibles(const DBGrid &g)
{
    const int alto = g.verticalHeader()->defaultSectionSize();
    // A viewport 300 high with 25-pixel rows gives 12; a partial line is dropped, and a zero row
    // height gives 0 instead of dividing by zero.
    return alto > 0 ? g.viewport()->height() / alto : 0;
}

} // namespace qvtest
