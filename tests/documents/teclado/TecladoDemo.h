#pragma once
// The document windows typed by keyboard on the demo: each walk opens a form by its list's action,
// types its lines key by key into the focused widget and checks, after each line, what the window
// shows; after OK, what is stored.
#include "SemanaDemo.h"
#include "LineasTecleadas.h"

#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

namespace qvtest {

class TecladoDemo : public SemanaDemo
{
protected:
    // The grid named `nombre` of `d`, shown and focused as a click on it focuses it.
    static DBGrid &rejilla(QDialog &d, const QString &nombre)
    {
        auto *g = d.findChild<DBGrid *>(nombre);
        EXPECT_NE(g, nullptr) << nombre.toStdString();
        if (!d.isVisible())
            d.show();
        d.activateWindow();
        QApplication::processEvents();
        g->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        return *g;
    }
    // The text a label or edit named `nombre` of `d` shows.
    static QString muestra(QWidget &d, const QString &nombre)
    {
        QWidget *w = d.findChild<QWidget *>(nombre);
        EXPECT_NE(w, nullptr) << nombre.toStdString();
        if (auto *l = qobject_cast<QLabel *>(w))
            return l->text();
        if (auto *e = qobject_cast<QLineEdit *>(w))
            return e->text();
        return QString();
    }
    // The committed rows of `sql` (article, colour, quantity; `codigo` bound), as
    // "article/colour/quantity" each.
    QStringList lineasDe(const QString &sql, const QVariant &codigo)
    {
        QStringList r;
        Connection c(db().database(), QStringLiteral("SYSDBA"), QString());
        c.connect();
        {
            Statement st(c);
            st.prepare(sql);
            st.setParam(0, codigo);
            st.execute();
            Row f;
            while (st.fetch(f))
                r << QStringLiteral("%1/%2/%3").arg(f.value(0).toString().trimmed()).arg(f.value(1).toInt()).arg(f.value(2).toDouble());
        }
        c.disconnect();
        return r;
    }
    // The stored lines of `tabla` whose `enlace` is `codigo`, as "article/colour/quantity" each,
    // in the document's order.
    QStringList guardadas(const QString &tabla, const QString &enlace, const QVariant &codigo)
    {
        QStringList r;
        for (const Linea &l : lineas(tabla, enlace, codigo, false))
            r << QStringLiteral("%1/%2/%3").arg(l.articulo).arg(l.color).arg(l.cantidad);
        return r;
    }
};

} // namespace qvtest
