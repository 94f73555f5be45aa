#include "DocumentosDemo.h"

#include "core/TIdioma.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"
#include "platform/db/Field.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "support/RotulosVentana.h"

#include <QRegularExpression>
#include <QTest>

#include "forms/framework/TTFRBrowse.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPushButton>
#include <QAction>
#include <QApplication>
#include <QTableView>

namespace qvtest {

void DocumentosDemo::ejecuta(const QString &sql, const QVariantList &params)
{
    Connection otra(db().database(), QStringLiteral("SYSDBA"), QString());
    otra.connect();
    // The test is the only thread: a row the open window holds would make a waiting transaction
    // wait for ever, so a conflict fails at once.
    otra.defaultTransaction().setIsolation(Transaction::Isolation::ReadCommittedNoWait);
    {
        TransactionGuard g(otra.defaultTransaction());
        otra.executeSql(sql, params);
        g.commit();
    }
    otra.disconnect();
}

void DocumentosDemo::documentosDePrueba()
{
    for (const char *s : {
             "INSERT INTO TPEDIDOCOMPRA (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA, C_FORMAPAGO, FECHAPEDIDOCOMPRA, C_TEMPORADA) "
             "VALUES (900, 'A', 1, 'EURO', 1, '01/12/2026', 1)",
             "INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, PRECIO, C_IVA, DESCRIPCION) "
             "VALUES (900, 900, 'CAM001', 1, 1, 4, 4, 5.5, 1, 'CAMISETA BASICA ALGODON')",
             "INSERT INTO TPEDIDOVENTA (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA, C_FORMAPAGO, FECHAPEDIDOVENTA, C_TEMPORADA) "
             "VALUES (900, 'A', 2, 'EURO', 1, '01/12/2026', 1)",
             "INSERT INTO TDETALLEPEDIDOVENTA (CODIGO, C_PEDIDOVENTA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, PRECIO, C_IVA, DESCRIPCION) "
             "VALUES (900, 900, 'CAM001', 1, 1, 2, 2, 11.57, 1, 'CAMISETA BASICA ALGODON')",
             "INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO, C_DIVISA, FECHAALBARAN, C_TEMPORADA, C_PEDIDOVENTA) "
             "VALUES (900, 'A', 2, 1, 'EURO', '02/12/2026', 1, 900)",
             "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA, DESCRIPCION, "
             "C_DETALLEPEDIDOVENTA) VALUES (900, 900, 'CAM001', 1, 1, 1, 11.57, 1, 'CAMISETA BASICA ALGODON', 900)",
             "INSERT INTO TPEDIDO (CODIGO, C_SERIE, C_PROVEEDOR, C_FORMAPAGO, C_DIVISA, FECHAPEDIDO) "
             "VALUES (900, 'A', 1, 1, 'EURO', '01/20/2026')",
             "INSERT INTO TDETALLEPEDIDO (CODIGO, C_PEDIDO, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA, DESCRIPCION) "
             "VALUES (900, 900, 'SUD001', 5, 1, 3, 14, 1, 'SUDADERA CAPUCHA')",
             "INSERT INTO TPRESUPUESTO (CODIGO, REFERENCIA, C_CLIENTE, C_DIVISA, C_FORMAPAGO, FECHAPRESUPUESTO) "
             "VALUES (900, 'P-900', 2, 'EURO', 1, '01/10/2026')",
         })
        ejecuta(QString::fromLatin1(s));
}

Visto DocumentosDemo::abre(const QString &accionMenu, const QString &accionLista, const QString &ventana, UsuarioDemo::Manejador m,
                           const QVariant &codigo)
{
    const Visto v = desdeLista(accionMenu, accionLista, ventana, std::move(m), codigo.isValid() ? QStringLiteral("CODIGO") : QString(),
                               codigo);
    EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
    return v;
}

void DocumentosDemo::eligeEnBusqueda(const QVariant &valor, const QString &campo)
{
    const auto elige = [this, valor, campo](QDialog &d) {
        usuario().quitar(QStringLiteral("TTFRBrowseQuery"));
        usuario().quitar(QStringLiteral("TTFRBrowseTable"));
        d.show();
        QApplication::processEvents();
        auto *b = qobject_cast<TTFRBrowse *>(&d);
        EXPECT_NE(b, nullptr);
        if (!b || !valor.isValid())
            return int(QDialog::Rejected);
        EXPECT_TRUE(b->DatasetDatos() && b->DatasetDatos()->locate(campo, valor)) << qPrintable(valor.toString());
        b->BBTOk->click();
        return d.result();
    };
    usuario().alAbrir(QStringLiteral("TTFRBrowseQuery"), elige);
    usuario().alAbrir(QStringLiteral("TTFRBrowseTable"), elige);
}

void DocumentosDemo::eligeEnCombo(QWidget &w, const QString &nombre, const QString &texto)
{
    qvtest::escribe(w, nombre, texto);
}

QVariant DocumentosDemo::enPrograma(const QString &sql, const QVariantList &params)
{
    return db().selectValue(sql, params);
}

QStringList DocumentosDemo::faltan(QWidget &w, const QStringList &nombres)
{
    QStringList r;
    for (const QString &n : nombres)
        if (!w.findChild<QWidget *>(n) && !w.findChild<QAction *>(n))
            r << n;
    return r;
}

QStringList DocumentosDemo::noCabe(QWidget &w)
{
    // The screen less the window's title bar and a task bar.
    const QSize pantalla(1366, 768 - 60);
    QStringList r;
    const QSize minimo = w.minimumSizeHint().expandedTo(w.minimumSize());
    if (minimo.width() > pantalla.width() || minimo.height() > pantalla.height())
        r << QStringLiteral("tamaño mínimo %1x%2").arg(minimo.width()).arg(minimo.height());
    const QSize antes = w.size();
    w.resize(w.sizeHint().boundedTo(pantalla).expandedTo(minimo));
    QApplication::processEvents();
    for (QAbstractButton *b : w.findChildren<QAbstractButton *>()) {
        if (!b->isVisibleTo(&w) || b->width() <= 1 || b->height() <= 1 || b->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // Buttons of a grid's cell or of a hidden page are not the window's own.
        if (qobject_cast<QTableView *>(b->parentWidget() ? b->parentWidget()->parentWidget() : nullptr))
            continue;
        const QRect g(b->mapTo(&w, QPoint(0, 0)), b->size());
        if (!QRect(QPoint(0, 0), pantalla).contains(g))
            r << QStringLiteral("%1 fuera (%2,%3 %4x%5)").arg(b->objectName().isEmpty() ? b->text() : b->objectName())
                     .arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
    }
    w.resize(antes);
    return r;
}

QStringList DocumentosDemo::rotulos(QWidget &w, const QSet<QString> &datos)
{
    // The grids' titles apart: a size column is titled with the article's own size names (data).
    static const QRegularExpression talla(QStringLiteral("^T[A-K][RS]?$|^(PEDIDO|SERVIDO)_[A-K]$"),
                                          QRegularExpression::CaseInsensitiveOption);
    QSet<QString> d = datos;
    d << QStringLiteral("<titulo>");
    for (DBGrid *g : w.findChildren<DBGrid *>())
        d << g->objectName();
    QStringList r = RotulosVentana(w, d);
    for (DBGrid *g : w.findChildren<DBGrid *>()) {
        if (datos.contains(g->objectName()))
            continue;
        for (int c = 0; c < g->dataModel()->columnCount(); ++c) {
            Field *f = g->dataModel()->fieldAt(c);
            const QString t = g->dataModel()->headerData(c, Qt::Horizontal).toString().trimmed();
            if (f && !g->isColumnHidden(c) && !talla.match(f->fieldName()).hasMatch() && !t.isEmpty()
                && std::any_of(t.begin(), t.end(), [](QChar ch) { return ch.isLetter(); }) && !r.contains(t))
                r << t;
        }
    }
    return r;
}

QStringList DocumentosDemo::sinEtiqueta(QWidget &w, const QSet<QString> &datos)
{
    const TIdioma eus(QStringLiteral("EUS"));
    QStringList r = rotulos(w, datos);
    r.removeIf([&](const QString &s) { return eus.TieneEtiqueta(s); });
    return r;
}

QStringList DocumentosDemo::titulos(QWidget &w, const QString &rejilla)
{
    QStringList r;
    auto *g = w.findChild<QTableView *>(rejilla);
    if (!g || !g->model())
        return r;
    for (int c = 0; c < g->model()->columnCount(); ++c)
        if (!g->isColumnHidden(c))
            r << g->model()->headerData(c, Qt::Horizontal).toString().trimmed();
    return r;
}

} // namespace qvtest
