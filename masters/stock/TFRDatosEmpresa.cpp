#include "masters/stock/TFRDatosEmpresa.h"

#include "core/TIdioma.h"
#include "data/TDM.h"
#include "data/TDMEmp.h"
#include "masters/common/TConstructorCampos.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBImage.h"
#include "platform/ui/DBRadioGroup.h"
#include "platform/ui/DialogService.h"

#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QVBoxLayout>

std::function<QString(QWidget *)> &TFRDatosEmpresa::PedirImagen()
{
    static std::function<QString(QWidget *)> f = [](QWidget *o) {
        return QFileDialog::getOpenFileName(o, TIdioma::instancia().traduce(QStringLiteral("Selección de imagen")), QString(),
                                            QStringLiteral("Bitmaps (*.bmp);;Enhanced Metafiles (*.emf);;Metafiles (*.wmf);;"
                                                           "Todos los archivos (*.*)"));
    };
    return f;
}

TFRDatosEmpresa::TFRDatosEmpresa(QWidget *owner, TDMEmp *emp, TDM *dm) : TFRCustomDatos(owner)
{
    TDMEmp *e = emp ? emp : TDMEmp::Global();
    if (!e)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_EMPRESAS")));
    TDM *d = dm ? dm : TDM::Global();
    setObjectName(QStringLiteral("TFRDatosEmpresa"));
    setWindowTitle(QStringLiteral("Datos de la Empresa"));
    TablaDatos = &e->TEmpresa;
    DBECodigo->bind(TablaDatos, QStringLiteral("CODIGO"));
    PDatos = new QWidget(Panel3);
    PDatos->setObjectName(QStringLiteral("PDatos"));
    qobject_cast<QVBoxLayout *>(Panel3->layout())->addWidget(PDatos);
    auto *cols = new QHBoxLayout(PDatos);
    auto *izq = new QWidget(PDatos);
    cols->addWidget(izq);
    TConstructorCampos c(izq, TablaDatos);
    c.edit(QStringLiteral("DBENombre"), QStringLiteral("Nombre"), QStringLiteral("NOMBRE"));
    c.edit(QStringLiteral("DBERazonSocial"), QStringLiteral("Razón Social"), QStringLiteral("RAZONSOCIAL"));
    c.edit(QStringLiteral("DBENif"), QStringLiteral("NIF"), QStringLiteral("NIF"));
    c.edit(QStringLiteral("DBEDomicilio"), QStringLiteral("Domicilio"), QStringLiteral("DOMICILIO"));
    c.edit(QStringLiteral("DBEPoblacion"), QStringLiteral("Población"), QStringLiteral("POBLACION"));
    c.edit(QStringLiteral("DBEProvincia"), QStringLiteral("Provincia"), QStringLiteral("PROVINCIA"));
    c.edit(QStringLiteral("DBECPostal"), QStringLiteral("C. Postal"), QStringLiteral("CPOSTAL"));
    c.edit(QStringLiteral("DBETelefono"), QStringLiteral("Teléfono"), QStringLiteral("TELEFONO"));
    c.edit(QStringLiteral("DBETelefono2"), QStringLiteral("Teléfono 2"), QStringLiteral("TELEFONO2"));
    c.edit(QStringLiteral("DBEMovil"), QStringLiteral("Móvil"), QStringLiteral("MOVIL"));
    c.edit(QStringLiteral("DBEFax"), QStringLiteral("Fax"), QStringLiteral("FAX"));
    c.edit(QStringLiteral("DBEEmail"), QStringLiteral("E-mail"), QStringLiteral("EMAIL"));
    c.edit(QStringLiteral("DBERepresentante"), QStringLiteral("Representante"), QStringLiteral("REPRESENTANTE"));
    c.edit(QStringLiteral("DBENifRepresentante"), QStringLiteral("NIF Representante"), QStringLiteral("NIFREPRESENTANTE"));
    c.memo(QStringLiteral("DBMObservaciones"), QStringLiteral("Observaciones"), QStringLiteral("OBSERVACIONES"));

    auto *der = new QWidget(PDatos);
    auto *dl = new QVBoxLayout(der);
    cols->addWidget(der);
    DBILogotipo = new DBImage(der);
    DBILogotipo->setObjectName(QStringLiteral("DBILogotipo"));
    DBILogotipo->bind(TablaDatos, QStringLiteral("LOGOTIPO"));
    DBILogotipo->setMinimumSize(160, 120);
    DBILogotipo->installEventFilter(this);
    dl->addWidget(DBILogotipo);
    BLogotipo = new QPushButton(QStringLiteral("Logotipo"), der);
    BLogotipo->setObjectName(QStringLiteral("BLogotipo"));
    connect(BLogotipo, &QPushButton::clicked, this, [this] { runGuarded([this] { BLogotipoClick(); }); });
    dl->addWidget(BLogotipo);

    GBDatosContables = new QGroupBox(QStringLiteral("Datos Contables"), der);
    GBDatosContables->setObjectName(QStringLiteral("GBDatosContables"));
    TConstructorCampos cc(GBDatosContables, TablaDatos);
    cc.edit(QStringLiteral("DBEDirContabilidad"), QStringLiteral("Directorio de exportación a contabilidad"), QStringLiteral("DIRCONTABILIDAD"));
    BDirContabilidad = cc.boton(QStringLiteral("BDirContabilidad"), QStringLiteral("..."));
    connect(BDirContabilidad, &QPushButton::clicked, this, [this] {
        if (Consultando)
            return;
        const QString dir = QFileDialog::getExistingDirectory(this, QString(), TablaDatos->fieldValue(QStringLiteral("DIRCONTABILIDAD")).toString());
        if (dir.isEmpty())
            return;
        if (!TablaDatos->isEditing())
            TablaDatos->edit();
        TablaDatos->setFieldValue(QStringLiteral("DIRCONTABILIDAD"), dir);
    });
    cc.edit(QStringLiteral("DBEDigitosN3"), QStringLiteral("Dígitos nivel 3"), QStringLiteral("DIGITOSN3"));
    cc.edit(QStringLiteral("DBEDigitosN4"), QStringLiteral("Dígitos nivel 4"), QStringLiteral("DIGITOSN4"));
    cc.edit(QStringLiteral("DBEDigitosN5"), QStringLiteral("Dígitos nivel 5"), QStringLiteral("DIGITOSN5"));
    dl->addWidget(GBDatosContables);

    GBPersonaFisica = new QGroupBox(QStringLiteral("Persona Física"), der);
    GBPersonaFisica->setObjectName(QStringLiteral("GBPersonaFisica"));
    // The person fields live in the open year's settings row, when a year is open.
    if (d && !d->TEmpresaEjercicio.active() && d->connection().connected()) {
        try {
            d->TEmpresaEjercicio.open();
        } catch (const std::exception &) {
            // a year whose row cannot be read: the group stays hidden
        }
    }
    if (d && d->TEmpresaEjercicio.active() && !d->TEmpresaEjercicio.isEmpty()) {
        m_ejercicio = &d->TEmpresaEjercicio;
        RGTipoEmpresa = new DBRadioGroup(QStringLiteral("Tipo de Empresa"), der);
        RGTipoEmpresa->setObjectName(QStringLiteral("RGTipoEmpresa"));
        RGTipoEmpresa->setItems({QStringLiteral("Persona Física"), QStringLiteral("Persona Jurídica")},
                                {QStringLiteral("0"), QStringLiteral("1")});
        RGTipoEmpresa->bind(&d->TEmpresaEjercicio, QStringLiteral("TIPOEMPRESA"));
        dl->addWidget(RGTipoEmpresa);
        TConstructorCampos cp(GBPersonaFisica, &d->TEmpresaEjercicio);
        cp.edit(QStringLiteral("DBEPFNombre"), QStringLiteral("Nombre"), QStringLiteral("PERSONAFISICA_NOMBRE"));
        cp.edit(QStringLiteral("DBEPFApellido1"), QStringLiteral("Primer apellido"), QStringLiteral("PERSONAFISICA_APELLIDO1"));
        cp.edit(QStringLiteral("DBEPFApellido2"), QStringLiteral("Segundo apellido"), QStringLiteral("PERSONAFISICA_APELLIDO2"));
        cp.edit(QStringLiteral("DBEEpigrafeIAE"), QStringLiteral("Epígrafe IAE"), QStringLiteral("EPIGRAFEIAE"));
    } else {
        GBPersonaFisica->setVisible(false);
    }
    dl->addWidget(GBPersonaFisica);
    FormCreate();
    repetible = false;
}

void TFRDatosEmpresa::PonerSoloLectura(bool soloLectura)
{
    TFRCustomDatos::PonerSoloLectura(soloLectura);
    PDatos->setEnabled(!soloLectura);
}

bool TFRDatosEmpresa::FormCloseQuery(int resultado)
{
    DataSet *e = m_ejercicio;
    if (resultado != QDialog::Accepted || Consultando) {
        if (e && e->isEditing())
            runGuarded([e] { e->cancel(); });
        return TFRCustomDatos::FormCloseQuery(resultado);
    }
    if (!TFRCustomDatos::FormCloseQuery(resultado))
        return false;
    if (!e || !e->isEditing())
        return true;
    // Another database than the company's: its own short transaction, never one held while the
    // person types (a sale writes this row).
    // A sale moves the chain head of this same row: meeting one is retried, never the user's error.
    return runGuarded([e] {
        Transaction *t = TransaccionDe(*e);
        if (!t) {
            e->post();
            return;
        }
        ConflictRetry::Ejecutar(*t, [e] { e->post(); }, ConflictRetry::Repetible());
    });
}

void TFRDatosEmpresa::CargarLogotipo(const QString &fichero)
{
    QFile f(fichero);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    if (bytes.isEmpty() || QImage::fromData(bytes).isNull())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_GRAFICO_NO_VALIDO")));
    if (!TablaDatos->isEditing())
        TablaDatos->edit();
    TablaDatos->setFieldValue(QStringLiteral("LOGOTIPO"), bytes);
}

void TFRDatosEmpresa::BLogotipoClick()
{
    if (Consultando)
        return;
    const QString f = PedirImagen()(this);
    if (!f.isEmpty())
        CargarLogotipo(f);
}

bool TFRDatosEmpresa::eventFilter(QObject *o, QEvent *e)
{
    if (o == DBILogotipo && e->type() == QEvent::MouseButtonDblClick) {
        runGuarded([this] { BLogotipoClick(); });
        return true;
    }
    return TFRCustomDatos::eventFilter(o, e);
}
