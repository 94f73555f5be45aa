#include "pos/TFrDatosCierre.h"
#include "pos/AnchoCamposCaja.h"
#include "data/NombresCampo.h"

#include "data/DMEnUso.h"
#include "data/TDM.h"
#include "forms/framework/TFrConsultaCDS.h"
#include "forms/framework/TTFRBrowse.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Query.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DialogService.h"
#include "pos/TFrIngresosGastos.h"
#include "pos/TServicioCaja.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>

namespace {

using nombrescampo::kCodigo;

} // namespace

TFrDatosCierre::TFrDatosCierre(QWidget *owner) : TFRDatos(owner), m_dm(DMEnUso())
{
    setObjectName(QStringLiteral("TFrDatosCierre"));
    setWindowTitle(QStringLiteral("Datos Cierre"));
    resize(900, 640);
    // From the closings list the form edits the list's table; from elsewhere the module's closing.
    auto *lista = qobject_cast<TTFRBrowse *>(owner);
    Tabladatos = lista && lista->DatasetEdicion() ? lista->DatasetEdicion() : &m_dm.TCierre;
    m_dm.QDtFormaPagoCierre.close();
    m_dm.QDtFormaPagoCierre.setSql(TServicioCaja::SQLFormaPagoCierre());
    TablaDatosDetalle = &m_dm.QDtFormaPagoCierre;

    TBAcciones = new QToolBar(this);
    TBAcciones->setObjectName(QStringLiteral("TBAcciones"));
    TBAcciones->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto accion = [this](QAction *&a, const char *nombre, const char *texto) {
        a = TBAcciones->addAction(QString::fromUtf8(texto));
        a->setObjectName(QString::fromLatin1(nombre));
    };
    // The keys of the till's own buttons for the same things: tickets F6, movements F8, printing F12.
    accion(AcHistTickets, "AcHistTickets", "F6-Hist. Tickets");
    AcHistTickets->setShortcut(Qt::Key_F6);
    accion(AcHistMov, "AcHistMov", "F8-Hist. Mov.");
    AcHistMov->setShortcut(Qt::Key_F8);
    accion(AcRecalcular, "AcRecalcular", "F5-Recalcular");
    AcRecalcular->setShortcut(Qt::Key_F5);
    accion(AcImprimir, "AcImprimir", "F12-Imprimir");
    AcImprimir->setShortcut(Qt::Key_F12);
    accion(AcMail, "AcMail", "Mail");
    AcMail->setVisible(false);
    static_cast<QBoxLayout *>(layout())->insertWidget(0, TBAcciones);
    BBTCancelar->setShortcut(Qt::Key_Escape);

    auto *fila = new QHBoxLayout;
    auto grupo = [&](const char *nombre, const char *titulo) {
        auto *g = new QGroupBox(QString::fromUtf8(titulo), PDatos);
        g->setObjectName(QString::fromLatin1(nombre));
        new QGridLayout(g);
        fila->addWidget(g);
        return g;
    };
    QGroupBox *gCierre = grupo("GBCierre", "Cierre");
    QGroupBox *gSumas = grupo("GBSumas", "SUMAS");
    QGroupBox *gArqueo = grupo("GBArqueo", "ARQUEO");
    PDatos->layout()->addItem(fila);

    auto pon = [](QGroupBox *g, QWidget *control, const char *nombre, const char *etiqueta, const char *nota) {
        auto *gl = static_cast<QGridLayout *>(g->layout());
        const int f = gl->rowCount();
        if (etiqueta) {
            auto *l = new QLabel(QString::fromUtf8(etiqueta), g);
            l->setObjectName(QStringLiteral("L") + QString::fromLatin1(nombre));
            gl->addWidget(l, f, 0);
        }
        gl->addWidget(control, f, 1);
        if (nota) {
            auto *n = new QLabel(QString::fromUtf8(nota), g);
            n->setObjectName(QStringLiteral("LNota") + QString::fromLatin1(nombre));
            gl->addWidget(n, f, 2);
        }
    };
    auto edit = [&](DBEdit *&e, QGroupBox *g, const char *nombre, const char *etiqueta, bool soloLectura,
                    const char *nota = nullptr) {
        e = new DBEdit(g);
        e->setObjectName(QStringLiteral("DBE") + QString::fromLatin1(nombre));
        e->bind(Tabladatos, QString::fromLatin1(nombre));
        if (soloLectura)
            e->setDataReadOnly(true);
        pon(g, e, nombre, etiqueta, nota);
    };

    DBECodigo = new DBEdit(gCierre);
    DBECodigo->setObjectName(QStringLiteral("DBECodigo"));
    DBECodigo->bind(Tabladatos, kCodigo);
    DBECodigo->setDataReadOnly(true);
    pon(gCierre, DBECodigo, "CODIGO", "Código", nullptr);
    edit(DBEFECHAHORAAPERTURA, gCierre, "FECHAHORAAPERTURA", "F. Apertura", false);
    edit(DBEFECHAHORACIERRE, gCierre, "FECHAHORACIERRE", "F Cierre", false);
    DBLCC_CAJA = new DBLookupCombo(gCierre);
    DBLCC_CAJA->setObjectName(QStringLiteral("DBLCC_CAJA"));
    if (!m_dm.TCaja.active())
        m_dm.TCaja.open();
    DBLCC_CAJA->setListSource(&m_dm.TCaja, kCodigo, QStringLiteral("DESCRIPCION"));
    DBLCC_CAJA->bind(Tabladatos, QStringLiteral("C_CAJA"));
    DBLCC_CAJA->setDataReadOnly(true);
    DBLCC_CAJA->setEnabled(false);
    pon(gCierre, DBLCC_CAJA, "C_CAJA", "C. Caja", nullptr);
    edit(DBEC_SERIE, gCierre, "C_SERIE", "Serie", true);
    auto check = [&](DBCheckBox *&c, const char *nombre, const char *texto) {
        c = new DBCheckBox(gCierre);
        c->setObjectName(QStringLiteral("DBCB") + QString::fromLatin1(nombre));
        c->setText(QString::fromUtf8(texto));
        c->bind(Tabladatos, QString::fromLatin1(nombre));
        c->setValues(1, 0);
        pon(gCierre, c, nombre, nullptr, nullptr);
    };
    check(DBCBABIERTO, "ABIERTO", "Caja Abierta");
    check(DBCBCONTABILIZADO, "CONTABILIZADO", "Contabilizado");

    // The sums are the procedure's: any change would be overwritten by the next recomputation.
    edit(DBETOTALVENTAS, gSumas, "TOTALVENTAS", "Total Ventas", true);
    edit(DBETOTALCONTADO, gSumas, "TOTALCONTADO", "Total Contado", true);
    edit(DBETOTALTARJETA, gSumas, "TOTALTARJETA", "Total Tarjeta", true);
    edit(DBETOTALBIZUM, gSumas, "TOTALBIZUM", "Total Bizun", true);
    edit(DBETOTALVALE, gSumas, "TOTALVALE", "Total Vale/Bono", true);
    edit(DBETOTALMOVIMIENTOSCAJA, gSumas, "TOTALMOVIMIENTOSCAJA", "Mov. Caja", true);

    edit(DBEIngresosContadoCalc, gArqueo, "IngresosContadoCalc", "Ingresos Contado", true, "(TK Cont. + Mov. Caja)");
    edit(DBESaldoTeoricoCalc, gArqueo, "SaldoTeoricoCalc", "Saldo Teórico", true, "(Inicial + Contado + Cambios)");
    edit(DBETOTALINICIALCAJA, gArqueo, "TOTALINICIALCAJA", "Saldo Inicial", false, "(saldo de caja en la apertura)");
    edit(DBETOTALFINALCAJA, gArqueo, "TOTALFINALCAJA", "Saldo Final", false, "(saldo real al cierre de caja)");
    edit(DBEDescuadreCalc, gArqueo, "DescuadreCalc", "Descuadre", true, "(Final Caja - Saldo Teórico)");
    edit(DBETOTALRETIRADO, gArqueo, "TOTALRETIRADO", "Total Retirado", false);

    auto *lForma = new QLabel(QStringLiteral("Forma pago"), this);
    lForma->setObjectName(QStringLiteral("LFormaPago"));
    PDatos->layout()->addWidget(lForma);

    auto guardado = [this](QAction *a, void (TFrDatosCierre::*f)()) {
        connect(a, &QAction::triggered, this, [this, f] { runGuarded([&] { (this->*f)(); }); });
    };
    guardado(AcHistTickets, &TFrDatosCierre::AcHistTicketsExecute);
    guardado(AcHistMov, &TFrDatosCierre::AcHistMovExecute);
    guardado(AcRecalcular, &TFrDatosCierre::AcRecalcularExecute);
    guardado(AcImprimir, &TFrDatosCierre::AcImprimirExecute);

    FormCreate();
    AnchoCamposCaja(*this);
    RxDBGrid1->setReadOnly(true);
    RxDBGrid1->setTabKeyNavigation(false);
    // The lines follow the closing through AbrirDetalle, not by a master link of the base.
    AutoRefrescarDTOnCodigoChange = false;
}

void TFrDatosCierre::showEvent(QShowEvent *e)
{
    runGuarded([&] { AbrirDetalle(); });
    TFRDatos::showEvent(e);
}

int TFrDatosCierre::codigo() const { return (*Tabladatos)[kCodigo].asInteger(); }

void TFrDatosCierre::AbrirDetalle()
{
    Query &q = m_dm.QDtFormaPagoCierre;
    q.close();
    q.setParam(QStringLiteral("codigo"), codigo());
    q.open();
}

void TFrDatosCierre::AcRecalcularExecute()
{
    DataSet &c = *Tabladatos;
    if (c.isEditing())
        TServicioCaja(m_dm).RefrescarCierre(c, false);
    else
        m_dm.RecalcularCierre(codigo());
    if (!c.isEditing() && c.active())
        c.locate(kCodigo, codigo());
    AbrirDetalle();
}

void TFrDatosCierre::AcImprimirExecute()
{
    AcRecalcularExecute();
    TServicioCaja::ImprimirCierre();
}

void TFrDatosCierre::AcHistTicketsExecute()
{
    TFrConsultaCDS::CreateFromQuery(QStringLiteral("Tickets del cierre"),
                                    QStringLiteral("select * from tticket a where c_cierre = :CIERRE and 1=1 order by codigo desc"),
                                    kCodigo, {{QStringLiteral("CIERRE"), codigo()}});
}

void TFrDatosCierre::AcHistMovExecute()
{
    TServicioCaja(m_dm).MovimientosDelCierre(codigo(), [this] {
        TFrIngresosGastos f(this);
        DialogService::instance().execDialog(f);
    });
}
