#include "documents/treasury/TFrSepa19.h"

#include "core/TConstantes.h"
#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilMensajes.h"
#include "core/UUtilSepa.h"
#include "data/TDM.h"
#include "documents/treasury/TEmisorSepa19.h"
#include "forms/framework/TFRCustomDatos.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/Field.h"
#include "platform/ui/DialogService.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
QLineEdit *linea(QWidget *p, QFormLayout *f, const char *nombre, const QString &texto, bool soloLectura = true)
{
    auto *e = new QLineEdit(p);
    e->setObjectName(QLatin1String(nombre));
    e->setReadOnly(soloLectura);
    // A named caption: the dictionary translates named components only.
    auto *l = new QLabel(texto, p);
    l->setObjectName(QStringLiteral("L") + QLatin1String(nombre));
    f->addRow(l, e);
    return e;
}
QButtonGroup *radios(QGroupBox *g, const QStringList &textos, const QList<int> &ids)
{
    auto *grupo = new QButtonGroup(g);
    auto *l = new QHBoxLayout(g);
    for (int i = 0; i < textos.size(); ++i) {
        auto *r = new QRadioButton(textos[i], g);
        grupo->addButton(r, ids[i]);
        l->addWidget(r);
    }
    return grupo;
}
} // namespace

TFrSepa19::TFrSepa19(QWidget *owner) : QDialog(owner), m_dm(DmRegistro())
{
    setObjectName(QStringLiteral("TFrSepa19"));
    setWindowTitle(QStringLiteral("Cuaderno SEPA XML ISO 20022"));
    listacliente = &m_dm.TCliente;
    auto *v = new QVBoxLayout(this);
    auto *titulo = new QGroupBox(QStringLiteral("Cuaderno SEPA XML Básico (CORE) ISO 20022"), this);
    titulo->setObjectName(QStringLiteral("PTitulo"));
    v->addWidget(titulo);

    auto *gAcreedor = new QGroupBox(QStringLiteral("Datos del acreedor"), this);
    auto *fA = new QFormLayout(gAcreedor);
    EEmpresa = linea(gAcreedor, fA, "EEmpresa", QStringLiteral("Nombre o razón social"));
    EAT02 = linea(gAcreedor, fA, "EAT02", QStringLiteral("Identificador del Acreedor (AT-02)"));
    EPais = linea(gAcreedor, fA, "EPais", QStringLiteral("País"));
    auto *gTipo = new QGroupBox(QStringLiteral("Tipo"), gAcreedor);
    RGTipo = radios(gTipo, {QStringLiteral("Persona Física"), QStringLiteral("Persona Jurídica")}, {0, 1});
    fA->addRow(gTipo);
    v->addWidget(gAcreedor);

    auto *gFichero = new QGroupBox(QStringLiteral("Datos del fichero"), this);
    auto *fF = new QFormLayout(gFichero);
    EFichero = linea(gFichero, fF, "EFichero", QStringLiteral("Nombre del fichero a emitir."), false);
    BBuscarFichero = new QPushButton(QStringLiteral("..."), gFichero);
    BBuscarFichero->setObjectName(QStringLiteral("BBuscarFichero"));
    fF->addRow(BBuscarFichero);
    CBVerificarIBAN = new QCheckBox(QStringLiteral("Verificar IBAN"), gFichero);
    CBVerificarIBAN->setObjectName(QStringLiteral("CBVerificarIBAN"));
    CBVerificarIBAN->setChecked(true);
    fF->addRow(CBVerificarIBAN);
    v->addWidget(gFichero);

    auto *gOficina = new QGroupBox(QStringLiteral("Datos de la oficina receptora"), this);
    auto *fO = new QFormLayout(gOficina);
    // The bank's account as its record holds it: read again when the file is made.
    EIBAN = linea(gOficina, fO, "EIBAN", QStringLiteral("IBAN"));
    EBIC = linea(gOficina, fO, "EBIC", QStringLiteral("BIC"));
    v->addWidget(gOficina);

    auto *gDatos = new QGroupBox(QStringLiteral("Datos del Fichero"), this);
    auto *fD = new QFormLayout(gDatos);
    EFechaEmision = linea(gDatos, fD, "EFechaEmision", QStringLiteral("Fecha/Hora Emisión"));
    EIdFichero = linea(gDatos, fD, "EIdFichero", QStringLiteral("Identificador del fichero"));
    auto *gCuaderno = new QGroupBox(QStringLiteral("Tipo (N19/N58)"), gDatos);
    RGCuaderno = radios(gCuaderno, {QStringLiteral("Adeudo Directo Básico CORE/COR1"), QStringLiteral("Adeudo Directo Financiada FSDD")},
                        {19, 58});
    RGCuaderno->button(19)->setChecked(true);
    fD->addRow(gCuaderno);
    v->addWidget(gDatos);

    auto *botones = new QHBoxLayout;
    BAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BAceptar->setObjectName(QStringLiteral("BAceptar"));
    BCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BCancelar->setObjectName(QStringLiteral("BCancelar"));
    botones->addStretch();
    botones->addWidget(BAceptar);
    botones->addWidget(BCancelar);
    v->addLayout(botones);
    connect(BAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBuscarFichero, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getSaveFileName(this, QString(), EFichero->text(), QStringLiteral("*.xml"));
        if (!f.isEmpty())
            EFichero->setText(f);
    });
    connect(RGCuaderno, &QButtonGroup::idClicked, this, [this](int) {
        if (!m_activando)
            runGuarded([this] { CambiarCuaderno(); });
    });
    TIdioma::instancia().DiccionarioFormlario(this);
}

int TFrSepa19::Emitir(int codigo, QWidget *owner)
{
    TDM &d = DmRegistro();
    if (!d.TCobro.active())
        d.TCobro.open();
    if (d.TCobro.fieldValue(QStringLiteral("CODIGO")).toInt() != codigo
        && !d.TCobro.locate(QStringLiteral("CODIGO"), codigo))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SEPA_SIN_REMESA")));
    TFrSepa19 f(owner);
    // Activation: the window opens with what it could fill and shows what is missing; it cannot
    // write a file until it is opened again with every check passed.
    runGuarded([&f] { f.FormActivate(); });
    return DialogService::instance().execDialog(f);
}

int TFrSepa19::Cuaderno() const
{
    return RGCuaderno->checkedId() == 58 ? 58 : 19;
}

void TFrSepa19::SeleccionarCuaderno(int cuaderno)
{
    if (auto *b = RGCuaderno->button(cuaderno == 58 ? 58 : 19))
        b->setChecked(true);
}

void TFrSepa19::FormActivate()
{
    m_activando = true;
    AperturaCorrecta = false;
    BAceptar->setEnabled(false);
    struct Fin {
        bool &b;
        ~Fin() { b = false; }
    } fin{m_activando};
    DataSet &cobro = m_dm.TCobro;
    const AcreedorSepa a = TEmisorSepa19::LeerAcreedor(m_dm.connection(), TFRCustomDatos::TransaccionDe(cobro),
                                                       cobro.fieldValue(QStringLiteral("C_BANCO")));
    QString carpeta = a.carpeta;
    if (carpeta.isEmpty() && TConstantes::Global())
        carpeta = TConstantes::Global()->DirDatosUsuario();
    EFichero->setText(QDir(carpeta).filePath(cobro.fieldByName(QStringLiteral("FECHAEMISION"))->asDate().toString(QStringLiteral("yyyyMMdd"))
                                             + QStringLiteral(".xml")));
    MostrarAcreedor(a);
    EPais->setText(QStringLiteral("ES"));
    if (auto *b = RGTipo->button(a.juridica ? 1 : 0))
        b->setChecked(true);

    if (!QFileInfo(QFileInfo(EFichero->text()).absolutePath()).isDir())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SEPA_RUTA")));
    if (EEmpresa->text().isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SEPA_EMPRESA_VACIA")));
    if (EAT02->text().isEmpty() || EIBAN->text().isEmpty() || EBIC->text().isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SEPA_ACREEDOR_VACIO")));

    const int codigo = cobro.fieldValue(QStringLiteral("CODIGO")).toInt();
    QDateTime ahora = QDateTime::currentDateTime();
    ahora.setTime(QTime(ahora.time().hour(), ahora.time().minute(), ahora.time().second()));
    UUtilSepa::AsignarSiVacio(cobro, QStringLiteral("FECHAEMISIONSEPA"), ahora);
    fechaemision = cobro.fieldByName(QStringLiteral("FECHAEMISIONSEPA"))->asDateTime();
    EFechaEmision->setText(fechaemision.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")));
    idcobro = UUtilSepa::GenerarIdMensajeSepa(QString::number(codigo), Cuaderno(), fechaemision.date());
    EIdFichero->setText(UUtilSepa::AsignarSiVacio(cobro, QStringLiteral("IDFICHEROSEPA"), idcobro).toString());
    SeleccionarCuaderno(EIdFichero->text().startsWith(QLatin1String("FSDD")) ? 58 : 19);
    AperturaCorrecta = true;
    BAceptar->setEnabled(true);
}

void TFrSepa19::CambiarCuaderno()
{
    DataSet &cobro = m_dm.TCobro;
    idcobro = UUtilSepa::GenerarIdMensajeSepa(cobro.fieldValue(QStringLiteral("CODIGO")).toString(), Cuaderno(),
                                              fechaemision.date());
    EIdFichero->setText(idcobro);
    if (cobro.isEditing())
        cobro.post();
    cobro.edit();
    cobro.fieldByName(QStringLiteral("IDFICHEROSEPA"))->setValue(idcobro);
    cobro.post();
}

void TFrSepa19::MostrarAcreedor(const AcreedorSepa &a)
{
    EEmpresa->setText(TEmisorSepa19::TextoEPC(a.nombre, 70));
    EAT02->setText(a.at02);
    EIBAN->setText(a.iban);
    EBIC->setText(a.bic);
}

void TFrSepa19::GenerarFichero()
{
    if (!AperturaCorrecta)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SEPA_APERTURA")));
    DataSet &cobro = m_dm.TCobro;
    Transaction *tx = TFRCustomDatos::TransaccionDe(cobro);
    // Creditor and bank as they stand now: another workstation may have changed them meanwhile.
    AcreedorSepa a = TEmisorSepa19::LeerAcreedor(m_dm.connection(), tx, cobro.fieldValue(QStringLiteral("C_BANCO")));
    MostrarAcreedor(a);
    a.nombre = EEmpresa->text();
    a.juridica = RGTipo->checkedId() != 0;
    OpcionesSepa o;
    o.cobro = cobro.fieldValue(QStringLiteral("CODIGO")).toInt();
    o.idMensaje = EIdFichero->text();
    o.emision = fechaemision;
    o.verificarIBAN = CBVerificarIBAN->isChecked();
    o.todosRecurrentes = TLocalConfig::Global() && TLocalConfig::Global()->AvisarStockSiSuma();
    // The file carries the remittance's issue moment, kept from its first issue: a file issued
    // again is the same message (same identifier, same creation time) for the bank.
    o.creacion = fechaemision;
    const QString ruta = QFileInfo(EFichero->text()).absoluteFilePath();
    qint64 centimos = 0;
    const int recibos = TEmisorSepa19::Emitir(m_dm.connection(), tx, a, o, ruta, &centimos);
    if (listacliente && listacliente->active())
        listacliente->refresh();
    // Where the file went, so that it can be sent to the bank.
    TUtilMensajes::AvisoFmt(QStringLiteral("WRN_SEPA_ESCRITO"),
                            {QDir::toNativeSeparators(ruta), recibos,
                             DisplayFormat::formatAmount(double(centimos) / 100)},
                            TUtilMensajes::IconoInfo);
}

void TFrSepa19::done(int r)
{
    if (r == QDialog::Accepted && !BAceptar->isEnabled())
        return;
    if (r == QDialog::Accepted) {
        if (!runGuarded([this] { GenerarFichero(); }))
            return;
    }
    QDialog::done(r);
}

void TFrSepa19::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        QWidget *f = focusWidget();
        if (f && !qobject_cast<QAbstractButton *>(f)) {
            focusNextChild();
            e->accept();
            return;
        }
    }
    QDialog::keyPressEvent(e);
}
