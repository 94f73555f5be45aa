#include "forms/framework/RegistroBrowses.h"
#include "core/TIdioma.h"

#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "forms/framework/GestionBrowses.h"
#include "forms/framework/TFExportarExcel.h"
#include "forms/framework/TFRConsulta.h"
#include "forms/framework/TFRGestionTallas.h"
#include "forms/framework/TFrEstablecerFiltro.h"
#include "forms/framework/TTFRBrowseTable.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Query.h"

namespace {

bool busqueda(const QVariantMap &p)
{
    return p.value(QStringLiteral("modo")).toString() == QLatin1String("busqueda");
}

int entero(const QVariantMap &p, const char *clave)
{
    bool ok = false;
    const int v = p.value(QString::fromLatin1(clave)).toString().toInt(&ok);
    return ok ? v : -1;
}

// Each launcher routine asks read access to its own name; the list it opens asks its own form.
void registra(const char *nombre, std::function<void(QWidget *, bool)> f)
{
    TRegistroVentanas::RegistrarAccion(QString::fromLatin1(nombre), TRegistroVentanas::Propio(),
                                       [f](QWidget *o, const QVariantMap &p) { f(o, busqueda(p)); });
}

} // namespace

void RegistrarBrowses()
{
    registra("GestionClientes", [](QWidget *o, bool b) { GestionClientes(o, b); });
    registra("GestionProveedores", [](QWidget *o, bool b) { GestionProveedores(o, b); });
    registra("GestionAgentes", [](QWidget *o, bool b) { GestionAgentes(o, b); });
    registra("GestionMovAlmacen", [](QWidget *o, bool b) { GestionMovAlmacen(o, b); });
    registra("GestionRegularizaciones", [](QWidget *o, bool b) { GestionRegularizaciones(o, b); });
    registra("GestionCierres", [](QWidget *o, bool b) { GestionCierres(o, b); });
    registra("GestionTemporadas", [](QWidget *o, bool b) { GestionTemporadas(o, b); });
    TRegistroVentanas::RegistrarVentana<TFRGestionTallas>(QStringLiteral("TFRGestionTallas"), TRegistroVentanas::Propio());
    registra("GestionTallas", [](QWidget *o, bool b) { GestionTallas(o, b); });
    TRegistroVentanas::RegistrarAccion(QStringLiteral("GestionArticulos"), TRegistroVentanas::Propio(), [](QWidget *o, const QVariantMap &p) {
        GestionArticulos(o, busqueda(p), entero(p, "temporada"), entero(p, "proveedor"));
    });
    registra("GestionColores", [](QWidget *o, bool b) { GestionColores(o, b); });
    registra("GestionPedidosVenta", [](QWidget *o, bool) { GestionPedidosVenta(o); });
    registra("GestionPedidosCompra", [](QWidget *o, bool) { GestionPedidosCompra(o); });
    registra("GestionPresupuestos", [](QWidget *o, bool) { GestionPresupuestos(o); });
    registra("GestionAlbaranes", [](QWidget *o, bool b) { GestionAlbaranes(o, b); });
    registra("GestionAlbaranesCompra", [](QWidget *o, bool b) { GestionAlbaranesCompra(o, b); });
    registra("GestionFacturas", [](QWidget *o, bool b) { GestionFacturas(o, b); });
    registra("GestionFacturasCompra", [](QWidget *o, bool b) { GestionFacturasCompra(o, b); });
    registra("GestionRecibos", [](QWidget *o, bool b) { GestionRecibos(o, b); });
    registra("GestionDocumentosPago", [](QWidget *o, bool b) { GestionDocumentosPago(o, b); });
    registra("GestionCobros", [](QWidget *o, bool b) { GestionCobros(o, b); });
    registra("GestionPagos", [](QWidget *o, bool b) { GestionPagos(o, b); });
    registra("GestionTickets", [](QWidget *o, bool b) { GestionTickets(o, b); });
    // Companies and fiscal years live in the company database and are set up also before anybody
    // logs in to a fiscal year.
    TRegistroVentanas::RegistrarAccion(QStringLiteral("GestionEmpresas"), TRegistroVentanas::DeEmpresa({TRegistroVentanas::Lee({})}),
                                       [](QWidget *o, const QVariantMap &p) { GestionEmpresas(o, busqueda(p)); });
    TRegistroVentanas::RegistrarAccion(QStringLiteral("GestionEjercicios"), TRegistroVentanas::DeEmpresa({TRegistroVentanas::Lee({})}),
                                       [](QWidget *o, const QVariantMap &p) { GestionEjercicios(o, busqueda(p)); });
    registra("GestionDelegaciones", [](QWidget *o, bool b) { GestionDelegaciones(o, b); });

    // The main window's plain table lists (zones, banks, warehouses, users...).
    TRegistroVentanas::RegistrarAccion(QStringLiteral("TTFRBrowseTable"), TRegistroVentanas::Propio(), [](QWidget *o, const QVariantMap &p) {
        auto *tabla = qobject_cast<DataSet *>(p.value(QStringLiteral("tabla")).value<QObject *>());
        if (!tabla)
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_LISTA_SIN_TABLA_INDICADA")));
        TTFRBrowseTable b(o, tabla);
        b.TformDeDatos = p.value(QStringLiteral("formDeDatos")).toString();
        b.UsarEsteNombreDeFormulario = p.value(QStringLiteral("UsarEsteNombreDeFormulario")).toString();
        b.OpcionesImpresos.insert(QStringLiteral("TablaImpreso"), p.value(QStringLiteral("TablaImpreso")));
        b.OpcionesImpresos.insert(QStringLiteral("NOImprimir"), !p.value(QStringLiteral("imprimir"), true).toBool());
        const QString titulo = p.value(QStringLiteral("titulo")).toString();
        if (!titulo.isEmpty())
            b.setTitulo(titulo);
        TTFRBrowse::Mostrar(b);
    });
    // The result windows export what they show through the same grid export.
    TFRConsulta::setExportarExcel([](QWidget *, DataSet &ds) { TFExportarExcel::Select(&ds); });
    TRegistroVentanas::RegistrarAccion(QStringLiteral("TFExportarExcel"), TRegistroVentanas::Propio(), [](QWidget *, const QVariantMap &p) {
        auto *d = qobject_cast<DataSet *>(p.value(QStringLiteral("dataset")).value<QObject *>());
        if (!d)
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_LISTA_SIN_DATOS_EXPORTAR")));
        TFExportarExcel::Select(d);
    });
    TRegistroVentanas::RegistrarAccion(QStringLiteral("TFrEstablecerFiltro"), TRegistroVentanas::Propio(), [](QWidget *o, const QVariantMap &p) {
        auto *q = qobject_cast<Query *>(p.value(QStringLiteral("consulta")).value<QObject *>());
        if (!q && TDM::Global())
            q = &TDM::Global()->QArticulos;
        TFrEstablecerFiltro::Ejecutar(o, q);
    });
}
