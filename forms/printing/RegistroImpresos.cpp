#include "forms/printing/RegistroImpresos.h"

#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "forms/printing/TFRImpresosDeForm.h"
#include "forms/printing/TFRListadosEstadisticos.h"
#include "forms/printing/TFRParametrosListado.h"
#include "forms/printing/TOpcionesImpresosForm.h"
#include "core/TIdioma.h"
#include "platform/db/Table.h"
#include "platform/report/ReportEngine.h"
#include "platform/ui/ProgressWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <memory>

namespace {

// While a report's data are read: nothing for a quick report, a window with the rows read and a
// cancel button once the reading takes a moment.
class LecturaInforme : public report::Engine::ReadWatcher
{
public:
    explicit LecturaInforme(const QString &informe) : m_informe(informe) { m_reloj.start(); }
    bool keepGoing(const QString &, qint64 filas) override
    {
        if (!m_ventana && m_reloj.elapsed() > 700) {
            m_ventana = std::make_unique<ProgressWindow>(m_informe, QApplication::activeWindow(), true);
            TIdioma::instancia().DiccionarioFormlario(m_ventana.get());
            m_ventana->setRange(0, 0);
        }
        if (!m_ventana)
            return true;
        m_ventana->setText(TraduceMensajeFmt(QStringLiteral("RSE_INF_LEYENDO"), {m_informe, QString::number(filas)}));
        m_ventana->step();
        return !m_ventana->cancelled();
    }

private:
    QString m_informe;
    QElapsedTimer m_reloj;
    std::unique_ptr<ProgressWindow> m_ventana;
};

} // namespace

void RegistrarImpresos()
{
    report::Engine::setReadWatcherFactory([](const QString &informe) { return std::make_unique<LecturaInforme>(informe); });
    // The catalogue asks under the form name its window keeps its layouts and reports with.
    TRegistroVentanas::RegistrarAccion(QStringLiteral("TFRListadosEstadisticos"),
                                       {TRegistroVentanas::Lee(QStringLiteral("FRListadosEstadisticos"))},
                                       [](QWidget *, const QVariantMap &p) {
                                           TFRListadosEstadisticos::Select(p.value(QStringLiteral("ModoExperto")).toBool());
                                       });
    // The parameter dialog on the REPORTS row of that CODIGO (or the current one).
    TRegistroVentanas::RegistrarAccion(QStringLiteral("TFRParametrosListado"), TRegistroVentanas::Propio(), [](QWidget *owner, const QVariantMap &p) {
        if (TDM *d = TDM::Global(); d && p.contains(QStringLiteral("CODIGO"))) {
            if (!d->TImpreso.active())
                d->TImpreso.open();
            d->TImpreso.locate(QStringLiteral("CODIGO"), p.value(QStringLiteral("CODIGO")));
        }
        TFRParametrosListado::execute(owner);
    });
    // Printing a window's data: "dataset" (QObject*), "formulario", "codigo" (CODIGO field name),
    // "desdeFormDatos", "directa".
    TRegistroVentanas::RegistrarAccion(QStringLiteral("TFRImpresosDeForm"), TRegistroVentanas::Propio(), [](QWidget *owner, const QVariantMap &p) {
        auto *ds = qobject_cast<DataSet *>(p.value(QStringLiteral("dataset")).value<QObject *>());
        TOpcionesImpresosForm opciones(nullptr, ds);
        opciones.UsarEsteNombreDeFormulario = p.value(QStringLiteral("formulario")).toString();
        if (ds && p.contains(QStringLiteral("codigo")))
            opciones.CampoCodigo = ds->findField(p.value(QStringLiteral("codigo")).toString());
        opciones.ImpresionDirecta = p.value(QStringLiteral("directa")).toBool();
        TFRImpresosDeForm::Ver(owner, &opciones, p.value(QStringLiteral("desdeFormDatos")).toBool());
    });
    // The print button of every list: "dataset", "opciones" (the list's print options by name),
    // "desdeFicha", "tablaReal" (the table a query list edits), and for a query list the line of its master-detail condition ("lineaMD",
    // "prefijoMD", "valorMasterMD") so the printed query holds the master's current value.
    TRegistroVentanas::RegistrarAccion(QStringLiteral("TFRImpresosDeForm.Ver"), TRegistroVentanas::Propio(), [](QWidget *owner, const QVariantMap &p) {
        auto *ds = qobject_cast<DataSet *>(p.value(QStringLiteral("dataset")).value<QObject *>());
        const QVariantMap o = p.value(QStringLiteral("opciones")).toMap();
        TOpcionesImpresosForm opciones(nullptr, ds);
        opciones.UsarEsteNombreDeFormulario = o.value(QStringLiteral("UsarEsteNombreDeFormulario")).toString();
        opciones.ParametroCampoCodigoFicha = o.value(QStringLiteral("ParametroCampoCodigoFicha")).toString();
        opciones.QueryImpreso = o.value(QStringLiteral("QueryImpreso")).toString();
        opciones.TablaImpreso = o.value(QStringLiteral("TablaImpreso")).toString();
        opciones.NOImprimir = o.value(QStringLiteral("NOImprimir")).toBool();
        if (ds)
            opciones.CampoCodigo = ds->findField(o.value(QStringLiteral("CampoCodigo"), QStringLiteral("CODIGO")).toString());
        // A query list's documents are edited (marked emitted, mailed) in the table behind it.
        auto *documentos = qobject_cast<DataSet *>(p.value(QStringLiteral("tablaReal")).value<QObject *>());
        opciones.CargarDocumento(o, documentos ? documentos : ds);
        const int linea = p.value(QStringLiteral("lineaMD")).toInt();
        if (linea > 0) {
            TOpcionesImpresosForm::FiltroMaestro f;
            f.linea = linea;
            f.texto = p.value(QStringLiteral("prefijoMD")).toString();
            f.valor = p.value(QStringLiteral("valorMasterMD"));
            opciones.FiltroMaestroDetalle = [f] { return f; };
        }
        TFRImpresosDeForm::Ver(owner, &opciones, p.value(QStringLiteral("desdeFicha")).toBool());
    });
}
