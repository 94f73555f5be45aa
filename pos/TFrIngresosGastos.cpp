#include "pos/TFrIngresosGastos.h"

#include "core/TIdioma.h"
#include "core/TUtilDatos.h"
#include "data/DMEnUso.h"
#include "data/TDM.h"
#include "platform/db/DataSetError.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyFilter.h"
#include "pos/TServicioCaja.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

TFrIngresosGastos::TFrIngresosGastos(QWidget *owner) : QDialog(owner), m_dm(DMEnUso())
{
    setObjectName(QStringLiteral("TFrIngresosGastos"));
    setWindowTitle(QStringLiteral("Ingresos/Gastos"));
    resize(760, 520);
    auto *v = new QVBoxLayout(this);
    TBAcciones = new QToolBar(this);
    TBAcciones->setObjectName(QStringLiteral("TBAcciones"));
    TBAcciones->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto accion = [this](QAction *&a, const char *nombre, const char *texto) {
        a = TBAcciones->addAction(QString::fromUtf8(texto));
        a->setObjectName(QString::fromLatin1(nombre));
    };
    // Each button shows its key: the window is worked from the keyboard, its list takes no Tab.
    accion(AcIngreso, "AcIngreso", "F2-Ingreso");
    AcIngreso->setShortcut(Qt::Key_F2);
    accion(AcGasto, "AcGasto", "F3-Gasto");
    AcGasto->setShortcut(Qt::Key_F3);
    AcGasto->setData(1);
    accion(AcSalir, "AcSalir", "ESC-Salir");
    AcSalir->setShortcut(Qt::Key_Escape);
    v->addWidget(TBAcciones);

    DBGDatos = new DBGrid(this);
    DBGDatos->setObjectName(QStringLiteral("DBGDatos"));
    DBGDatos->setReadOnly(true);
    DBGDatos->setTabKeyNavigation(false);
    DBGDatos->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGDatos->setDataSet(&m_dm.TMovimientosCaja);
    DBGDatos->dataModel()->setColumns({QStringLiteral("CODIGO"), QStringLiteral("C_CIERRE"), QStringLiteral("TOTAL"),
                                       QStringLiteral("DESCRIPCION"), QStringLiteral("FECHAHORA"), QStringLiteral("C_AGENTE")});
    v->addWidget(DBGDatos, 1);

    connect(AcIngreso, &QAction::triggered, this, [this] { runGuarded([&] { AcIngresoExecute(); }); });
    connect(AcGasto, &QAction::triggered, this, [this] { runGuarded([&] { AcGastoExecute(); }); });
    connect(AcSalir, &QAction::triggered, this, &QDialog::reject);
    KeyFilter::install(this);
    ActualizarAcciones();
}

void TFrIngresosGastos::showEvent(QShowEvent *e)
{
    runGuarded([&] {
        DataSet &m = m_dm.TMovimientosCaja;
        if (!m.active())
            m.open();
        TUtilDatos::RefrescaQuery(m);
    });
    ActualizarAcciones();
    TIdioma::instancia().DiccionarioFormlario(this);
    QDialog::showEvent(e);
}

void TFrIngresosGastos::ActualizarAcciones()
{
    // Opened on the movements of one closing, the window only shows them.
    const bool filtrada = m_dm.TMovimientosCaja.filtered();
    AcIngreso->setEnabled(!filtrada);
    AcGasto->setEnabled(!filtrada);
}

void TFrIngresosGastos::AcIngresoExecute() { movimiento(false); }
void TFrIngresosGastos::AcGastoExecute() { movimiento(true); }

void TFrIngresosGastos::movimiento(bool gasto)
{
    if (m_dm.TMovimientosCaja.filtered())
        return;
    TServicioCaja(m_dm).IngresoGasto(gasto);
}
