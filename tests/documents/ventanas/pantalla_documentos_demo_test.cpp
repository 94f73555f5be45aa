// Every document window as a person sees it on the shops' 1366x768 screen, opened from its list on
// the demo: the window and its title bar inside the screen, every button it shows and the figures
// that close the document (totals, VAT breakdown, exemptions) whole in sight without scrolling, and
// the quantity grids of the receipt, the delivery and the remittances at least ten rows tall.
#include "DocumentosDemo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableView>

namespace {

using qvtest::Visto;
using qvtest::pulsaEn;

// A title bar the offscreen platform does not draw, over the window's client area.
constexpr int kTitulo = 30;
constexpr int kFilas = 10;

struct Caso {
    const char *menu;      // the main window's action of the list
    const char *accion;    // the list's action
    const char *ventana;   // the window it opens...
    QVariant codigo;       // ...on this row (none: a new document)
    const char *boton;     // a button of that window that opens...
    const char *medida;    // ...the window measured (null: the first one is)
    QStringList enVista;   // what must be whole in sight
    const char *rejilla;   // a grid that shows kFilas rows (null: none)
};

const QList<Caso> &casos()
{
    static const QList<Caso> c{
        {"AcPedidosCompra", "AcAlta", "TFRDatosPedidoCompra", {}, nullptr, nullptr, {"DBEImporte", "DBGDetail"}, nullptr},
        {"AcPedidosCompra", "AcModificacion", "TFRDatosPedidoCompra", 900, "BRecepcion", "TFRRecepcionMatCompra",
         {"DBGLineas", "DBGRecibidas", "LDescripcion"}, "DBGLineas"},
        {"AcPedidosVenta", "AcAlta", "TFRDatosPedidoVenta", {}, nullptr, nullptr, {"DBEImporte", "DBGDetail"}, nullptr},
        {"AcPedidosVenta", "AcModificacion", "TFRDatosPedidoVenta", 900, "BEntrega", "TFREntregaMatVenta",
         {"DBGLineas", "PCPaginas", "LDescripcion"}, "DBGLineas"},
        {"AcGestionPedidosAbiertos", "AcAlta", "TFRDatosPedidoAbierto", {}, nullptr, nullptr, {"DBESubtotal", "DBGDetail"}, nullptr},
        {"AcGestionPedidosAbiertos", "AcModificacion", "TFRDatosPedidoAbierto", 900, nullptr, nullptr, {"DBESubtotal", "DBGDetail"},
         nullptr},
        {"AcAlbaranes", "AcAlta", "TFrDatosAlbaranVenta", {}, nullptr, nullptr, {"DBEImporte", "RxDBGrid1"}, nullptr},
        {"AcAlbaranes", "AcModificacion", "TFrDatosAlbaranVenta", 900, nullptr, nullptr, {"DBEImporte", "RxDBGrid1"}, nullptr},
        {"AcPresupuestos", "AcAlta", "TFRDatosPresupuesto", {}, nullptr, nullptr, {"DBESubtotal", "DBRGAceptado", "DBGDetail"},
         nullptr},
        {"AcPresupuestos", "AcModificacion", "TFRDatosPresupuesto", 900, nullptr, nullptr,
         {"DBESubtotal", "DBRGAceptado", "DBGDetail"}, nullptr},
        {"AcFacturas", "AcAlta", "TFRDatosFacturaCliente", {}, nullptr, nullptr,
         {"DBETotal", "DBEFormaPago", "DBCExentaImpuestos", "DBCExentaRecargo", "GBDesglose", "DBGDetalles"}, nullptr},
        {"AcFacturasAgricultor", "AcAlta", "TFRDatosFacturaAgricultores", {}, nullptr, nullptr,
         {"DBETotal", "DBEFormaPago", "DBCExentaImpuestos", "DBCExentaRecargo", "GBDesglose", "DBGDetalles"}, nullptr},
        {"AcCobros", "AcModificacion", "TFRDatosCobro", 900, nullptr, nullptr, {"LTotal", "DBGRecibos"}, "DBGRecibos"},
        {"AcPagos", "AcModificacion", "TFRDatosPago", 900, nullptr, nullptr, {"LTotal", "DBGRecibos"}, "DBGRecibos"},
    };
    return c;
}

// `w` on the screen, in global coordinates.
QRect global(const QWidget *w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// What a person sees of `w`: its rectangle cut by every widget it lies in up to its window (a
// scroll area's view among them) and by the screen; empty when it is hidden.
QRect aLaVista(const QWidget *w)
{
    if (!w->isVisible())
        return {};
    QRect r = global(w);
    for (const QWidget *p = w; !p->isWindow(); p = p->parentWidget())
        r &= global(p->parentWidget());
    const QScreen *s = w->screen();
    return s ? r & s->geometry() : QRect();
}

// Why the window is not as a person needs it; empty when it is.
QStringList revisa(QDialog &d, const Caso &c)
{
    QStringList r;
    const QRect pantalla = d.screen()->availableGeometry();
    const QRect ventana = d.frameGeometry();
    // A title bar the platform's frame does not hold.
    const int titulo = std::max(0, kTitulo - (d.geometry().top() - ventana.top()));
    if (!pantalla.contains(ventana.adjusted(0, -titulo, 0, 0)))
        r << QStringLiteral("la ventana (%1,%2 %3x%4) con su barra de título no cabe en la pantalla")
                 .arg(ventana.x()).arg(ventana.y()).arg(ventana.width()).arg(ventana.height());
    const auto entera = [&](const QWidget *w, const QString &quien) {
        const QRect visto = aLaVista(w);
        if (visto != global(w))
            r << QStringLiteral("%1 no se ve entero: %2 de %3x%4").arg(quien).arg(visto.isEmpty() ? QStringLiteral("nada")
                     : QStringLiteral("%1x%2").arg(visto.width()).arg(visto.height())).arg(w->width()).arg(w->height());
    };
    for (const QString &n : c.enVista) {
        if (auto *w = d.findChild<QWidget *>(n))
            entera(w, n);
        else
            r << QStringLiteral("no hay %1").arg(n);
    }
    for (QAbstractButton *b : d.findChildren<QAbstractButton *>()) {
        // The toolkit's own parts (a grid's corner, a tab bar's arrows) and hidden pages are not
        // buttons a person looks for.
        if (!b->isVisible() || b->objectName().startsWith(QLatin1String("qt_")) || qobject_cast<QTableView *>(b->parentWidget())
            || b->parentWidget()->inherits("QTabBar") || c.enVista.contains(b->objectName()))
            continue;
        entera(b, b->objectName().isEmpty() ? b->text() : b->objectName());
    }
    if (c.rejilla) {
        auto *g = d.findChild<QTableView *>(QLatin1String(c.rejilla));
        const int alto = g ? aLaVista(g->viewport()).height() : 0;
        const int filas = g ? alto / g->verticalHeader()->defaultSectionSize() : 0;
        if (filas < kFilas)
            r << QStringLiteral("%1 muestra %2 filas").arg(QLatin1String(c.rejilla)).arg(filas);
    }
    return r;
}

class PantallaDocumentos : public qvtest::DocumentosDemo
{
protected:
    void SetUp() override
    {
        DocumentosDemo::SetUp();
        if (HasFatalFailure())
            return;
        // One document of each kind with a line, and a collection and a payment remittance.
        documentosDePrueba();
        for (const char *s : {"INSERT INTO TCOBRO (CODIGO, FECHAEMISION, C_SERIE, C_DIVISA) VALUES (900, '12/01/2026', 'A', 'EURO')",
                              "INSERT INTO TPAGO (CODIGO, FECHAEMISION, C_SERIE, C_DIVISA) VALUES (900, '12/01/2026', 'A', 'EURO')"})
            ejecuta(QString::fromLatin1(s));
    }
};

TEST_F(PantallaDocumentos, EveryDocumentWindowShowsItsButtonsTotalsAndTenRowsOnTheScreen)
{
    QStringList fallos;
    for (const Caso &c : casos()) {
        const QString quien = QStringLiteral("%1 > %2 > %3").arg(QLatin1String(c.menu), QLatin1String(c.accion), QLatin1String(c.ventana))
                              + (c.medida ? QStringLiteral(" > ") + QLatin1String(c.medida) : QString());
        bool medida = false;
        const auto mide = [&](QDialog &d) {
            medida = true;
            // What the window's own show left queued (the second fitting, the grids' columns).
            QApplication::processEvents();
            for (const QString &x : revisa(d, c))
                fallos << quien + QStringLiteral(": ") + x;
            return int(QDialog::Rejected);
        };
        if (c.medida)
            usuario().alAbrir(QLatin1String(c.medida), [&](QDialog &d) {
                d.show();
                QApplication::processEvents();
                return mide(d);
            });
        abre(QLatin1String(c.menu), QLatin1String(c.accion), QLatin1String(c.ventana), [&](QDialog &d) {
            if (!c.medida)
                return mide(d);
            pulsaEn(d, QLatin1String(c.boton));
            return int(QDialog::Rejected);
        }, c.codigo);
        if (c.medida)
            usuario().quitar(QLatin1String(c.medida));
        if (!medida)
            fallos << quien + QStringLiteral(": no se abre");
    }
    EXPECT_TRUE(fallos.isEmpty()) << qPrintable(fallos.join(u'\n'));
}

} // namespace
