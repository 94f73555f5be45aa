#include "pos/TFrAparcados.h"

#include "core/TIdioma.h"
#include "data/DMEnUso.h"
#include "data/TDM.h"
#include "platform/db/DataSetError.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/KeyFilter.h"
#include "pos/BotonAccion.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

TFrAparcados::TFrAparcados(QWidget *owner, TDM *dm) : QDialog(owner), QAparcados(DMEnUso(dm).connection())
{
    setObjectName(QStringLiteral("TFrAparcados"));
    setWindowTitle(QStringLiteral("Aparcados"));
    setModal(true);
    auto *raiz = new QVBoxLayout(this);
    DBGAparcados = new DBGrid(this);
    DBGAparcados->setObjectName(QStringLiteral("DBGAparcados"));
    DBGAparcados->setReadOnly(true);
    raiz->addWidget(DBGAparcados, 1);
    auto *pie = new QHBoxLayout;
    pie->addStretch(1);
    raiz->addLayout(pie);
    AcOK = BotonAccion(this, pie, "AcOK", "F7 - OK", Qt::Key_F7);
    AcCancelar = BotonAccion(this, pie, "AcCancelar", "ESC - Cancelar", Qt::Key_Escape);
    connect(AcOK, &QAction::triggered, this, [this] { accept(); });
    connect(AcCancelar, &QAction::triggered, this, [this] { reject(); });
    connect(DBGAparcados, &QAbstractItemView::doubleClicked, this, [this] { accept(); });
    DBGAparcados->installEventFilter(this);
    KeyFilter::install(this);

    // The moment each ticket was parked (one parked before it was kept: its own moment), newest first.
    QAparcados.setSqlText(QStringLiteral("select C_AGENTE, C_CIERRE, C_CLIENTE, C_FORMAPAGO, CODIGO, FECHAHORA, "
                                         "COALESCE(FECHAHORAAPARCADO, FECHAHORA) AS FECHAHORAAPARCADO, NUMEROTICKET, "
                                         "RAZONPENDIENTE, SUBTOTAL from tticket where c_cierre is null "
                                         "order by COALESCE(FECHAHORAAPARCADO, FECHAHORA) desc, CODIGO desc"));
    QAparcados.open();
    DBGAparcados->setDataSet(&QAparcados);
    DBGAparcados->dataModel()->setColumns({QStringLiteral("NUMEROTICKET"), QStringLiteral("FECHAHORAAPARCADO"), QStringLiteral("SUBTOTAL"),
                                           QStringLiteral("RAZONPENDIENTE"), QStringLiteral("C_AGENTE")});
    resize(640, 400);
}

TFrAparcados::~TFrAparcados() = default;

int TFrAparcados::CodigoElegido() const
{
    if (!QAparcados.active() || QAparcados.isEmpty())
        return 0;
    return QAparcados.fieldValue(QStringLiteral("CODIGO")).toInt();
}

void TFrAparcados::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    TIdioma::instancia().DiccionarioFormlario(this);
    DBGAparcados->setFocus();
}

bool TFrAparcados::eventFilter(QObject *obj, QEvent *event)
{
    if (obj == DBGAparcados && event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(obj, event);
}
