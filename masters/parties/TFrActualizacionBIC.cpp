#include "masters/parties/TFrActualizacionBIC.h"

#include "core/EUtilError.h"
#include "core/TIdioma.h"
#include "core/TUtilFicheros.h"
#include "core/TUtilMensajes.h"
#include "core/UUtilSepa.h"
#include "data/DMEnUso.h"
#include "data/TDM.h"
#include "masters/parties/TServicioBIC.h"
#include "platform/ini/AtomicFile.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ProgressWindow.h"

#include <QAction>
#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TFrActualizacionBIC::TFrActualizacionBIC(QWidget *owner, TDM *dm) : QDialog(owner), m_dm(DMEnUso(dm))
{
    setObjectName(QStringLiteral("TFrActualizacionBIC"));
    setWindowTitle(QStringLiteral("Actualizacion BIC"));
    setModal(true);
    auto *raiz = new QVBoxLayout(this);
    auto *barra = new QHBoxLayout;
    raiz->addLayout(barra);
    auto accion = [&](QAction *&a, const char *nombre, const char *texto, auto fn) {
        a = new QAction(QString::fromUtf8(texto), this);
        a->setObjectName(QString::fromLatin1(nombre));
        connect(a, &QAction::triggered, this, [fn] { runGuarded(fn); });
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("TB") + QString::fromLatin1(nombre));
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        barra->addWidget(b);
    };
    accion(AcImportarBIC, "AcImportarBIC", "Importar", [this] { AcImportarBICExecute(); });
    accion(AcCopiaLocal, "AcCopiaLocal", "Copia Local", [this] { AcCopiaLocalExecute(); });
    accion(AcActualizaBICClientes, "AcActualizaBICClientes", "Act. Clientes", [this] { AcActualizaBICClientesExecute(); });
    barra->addStretch(1);
    DBGBIC = new DBGrid(this);
    DBGBIC->setObjectName(QStringLiteral("DBGBIC"));
    DBGBIC->setReadOnly(true);
    raiz->addWidget(DBGBIC, 1);
    auto *pie = new QHBoxLayout;
    raiz->addLayout(pie);
    pie->addStretch(1);
    BBTAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BBTAceptar->setObjectName(QStringLiteral("BBTAceptar"));
    BBTCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BBTCancelar->setObjectName(QStringLiteral("BBTCancelar"));
    pie->addWidget(BBTAceptar);
    pie->addWidget(BBTCancelar);
    connect(BBTAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BBTCancelar, &QPushButton::clicked, this, &QDialog::reject);
    refrescaTabla();
    resize(640, 480);
    TIdioma::instancia().DiccionarioFormlario(this);
}

void TFrActualizacionBIC::refrescaTabla()
{
    Table &t = m_dm.TBIC;
    if (t.active())
        t.refresh();
    else
        t.open();
    const std::tuple<const char *, const char *, const char *> rotulos[] = {
        {"CODIGO", "Entidad", "0000"}, {"BANCO", "Nombre Banco", ""}, {"BIC", "BIC", ""}};
    for (const auto &[campo, rotulo, formato] : rotulos) {
        Field *f = t.fieldByName(QString::fromLatin1(campo));
        f->setDisplayLabel(TIdioma::instancia().traduce(QString::fromUtf8(rotulo)));
        if (*formato)
            f->setDisplayFormat(QString::fromLatin1(formato));
    }
    if (DBGBIC->dataSet() != &t)
        DBGBIC->setDataSet(&t);
    DBGBIC->dataModel()->setColumns({QStringLiteral("CODIGO"), QStringLiteral("BANCO"), QStringLiteral("BIC")});
}

QString TFrActualizacionBIC::RutaDescarga()
{
    return QDir(TUtilFicheros::GetQV40TempDir()).filePath(QStringLiteral("bic.xml"));
}

QString TFrActualizacionBIC::RutaCopiaLocal()
{
    // The program folder may be read-only: the copy goes to the user's data folder.
    return QDir(TUtilFicheros::RoamingDir()).filePath(QStringLiteral("bic.xml"));
}

QString TFrActualizacionBIC::FicheroIncidencias()
{
    return QDir(TUtilFicheros::GetQV40TempDir()).filePath(QStringLiteral("IncidenciasIBAN.txt"));
}

std::function<void(const QString &)> &TFrActualizacionBIC::Descargar()
{
    static std::function<void(const QString &)> f = [](const QString &ruta) { UUtilSepa::DescargarFicheroBIC(ruta); };
    return f;
}

std::function<void(const QString &)> &TFrActualizacionBIC::AbrirFichero()
{
    static std::function<void(const QString &)> f = [](const QString &fichero) { TUtilFicheros::ShellOpen(fichero); };
    return f;
}

QString TFrActualizacionBIC::BICDeEntidad(int entidad) const
{
    return TServicioBIC(m_dm.connection()).BICDeEntidad(entidad);
}

void TFrActualizacionBIC::AcImportarBICExecute()
{
    const QString ruta = RutaDescarga();
    Descargar()(ruta);
    m_dm.TBIC.checkBrowseMode();
    TServicioBIC(m_dm.connection()).Importar(ruta);
    refrescaTabla();
}

void TFrActualizacionBIC::AcCopiaLocalExecute()
{
    m_dm.TBIC.checkBrowseMode();
    TServicioBIC(m_dm.connection()).CopiaLocal(RutaCopiaLocal());
}

void TFrActualizacionBIC::AcActualizaBICClientesExecute()
{
    if (!TUtilMensajes::Pregunta(QStringLiteral("MSG_PROCESO_LARGO")))
        return;
    TServicioBIC s(m_dm.connection());
    QString error;
    {
        ProgressWindow progreso(TIdioma::instancia().traduce(QStringLiteral("Act. Clientes")), this);
        s.Progreso = [&](int hechos, int total) {
            progreso.setRange(0, total);
            progreso.setValue(hechos);
        };
        progreso.show();
        try {
            s.ActualizarClientes();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
    }
    // The incident file is written and shown also after an error: its last line says what stopped.
    QByteArray texto;
    for (const QString &l : s.Incidencias())
        texto += l.toUtf8() + "\r\n";
    const QString fichero = FicheroIncidencias();
    QString fallo;
    if (!AtomicFile::write(fichero, texto, &fallo))
        throw EUtilError(fallo);
    if (m_dm.TCliente.active())
        m_dm.TCliente.refresh();
    AbrirFichero()(fichero);
    if (!error.isEmpty())
        throw EUtilError(error);
}
