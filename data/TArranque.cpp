#include "data/TArranque.h"
#include "data/TextosMotor.h"

#include "core/TAjusteVentanas.h"
#include "core/TConstantes.h"
#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TRxCalculator.h"
#include "core/TTraductorQt.h"
#include "core/TUtilCadena.h"
#include "core/TUtilFechas.h"
#include "core/TUtilFicheros.h"
#include "data/PrecargaMotor.h"
#include "data/TDM.h"
#include "data/TDMDB.h"
#include "data/TDMEmp.h"
#include "data/TDMTiendas.h"
#include "data/TFRPral25TPV.h"
#include "data/TFRCredencialesServidor.h"
#include "data/TFRMDSelEmpresas.h"
#include "data/TFrActualizar.h"
#include "platform/load/CargaDiferida.h"
#include "platform/ui/CloseRequest.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/FinPorSenal.h"
#include "platform/ui/FuentesAdelantadas.h"
#include "platform/ui/MedidaArranque.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryFile>



namespace {
const QString kFicheroBloqueo = QStringLiteral("Qv40ZevTPV.lock");
}

void TArranque::AjustesProceso()
{
    QApplication::setApplicationDisplayName(QString::fromLatin1(kTitulo));
    if (qApp) {
        qApp->setProperty("ficheroAyuda", QString::fromLatin1(kFicheroAyuda));
        qApp->setProperty("formatoFechaCorta", QString::fromLatin1(kFormatoFechaCorta));
    }
}

QString TArranque::UltimoArgumento(const QStringList &argumentos)
{
    return argumentos.isEmpty() ? QString() : argumentos.last().toUpper();
}

bool TArranque::EsIniLocal(const QStringList &argumentos)
{
    return UltimoArgumento(argumentos) == QLatin1String("/INI_LOCAL");
}

bool TArranque::EsActDB(const QStringList &argumentos)
{
    return UltimoArgumento(argumentos) == QLatin1String("/ACT_DB");
}

std::function<std::shared_ptr<void>()> &TArranque::CrearCajaActual()
{
    static std::function<std::shared_ptr<void>()> crear;
    return crear;
}

std::function<std::shared_ptr<void>()> &TArranque::CrearAcciones()
{
    static std::function<std::shared_ptr<void>()> crear;
    return crear;
}

TArranque::TArranque(Opciones opciones)
    : m_opciones(std::move(opciones))
{
    ActualizarEsquema = [] {
        TFrActualizar w(nullptr);
        w.act_db = true;
        DialogService::instance().execDialog(w);
    };
    MostrarError = [](const QString &texto) {
        DialogService::instance().messageBox(TIdioma::instancia().traduce(QStringLiteral("Atención")), texto, MsgBox::Ok | MsgBox::IconError);
    };
}

TArranque::~TArranque()
{
    apagar();
}

void TArranque::error(const QString &texto) const
{
    TUtilFicheros::log(texto);
    if (MostrarError)
        MostrarError(texto);
}

bool TArranque::CarpetaLocal(const QString &dataDir, QString *carpeta)
{
    const auto p = TDMDB::Parametros(dataDir, 0);
    if (!p.Server.isEmpty())
        return false;
    if (carpeta)
        *carpeta = p.Database;
    return true;
}

bool TArranque::CompruebaCarpetaDatos(QString &mensaje)
{
    QString carpeta;
    if (!m_constantes || !CarpetaLocal(m_constantes->DataDir(), &carpeta))
        return true;   // a server checks its own files; several workstations share them
    const QString ini = m_constantes->CIniFile();
    if (carpeta.isEmpty() || !QFileInfo::exists(QDir(carpeta).filePath(QString::fromLatin1(TDMEmp::kFicheroMultiEmpresa)))) {
        mensaje = QStringLiteral("No se encuentra la base de datos de empresas \"%1\" en la carpeta de datos \"%2\".\n"
                                 "Cree la carpeta de datos con QvCrearDatos o corrija la clave DataDir de la sección "
                                 "[ACCESO] del fichero %3.")
                      .arg(QString::fromLatin1(TDMEmp::kFicheroMultiEmpresa), carpeta, ini);
        return false;
    }
    // The embedded engine opens a database in one process only: a second copy of the program on
    // the same folder would fail later, half-started. It is refused here instead.
    auto bloqueo = std::make_unique<QLockFile>(QDir(carpeta).filePath(kFicheroBloqueo));
    bloqueo->setStaleLockTime(0);
    if (!bloqueo->tryLock(0)) {
        qint64 pid = 0;
        QString host, app;
        bloqueo->getLockInfo(&pid, &host, &app);
        if (bloqueo->error() == QLockFile::LockFailedError)
            mensaje = TraduceMensajeFmt(QStringLiteral("RSE_PROGRAMA_YA_ABIERTO"), {carpeta, pid});
        else
            mensaje = TraduceMensajeFmt(QStringLiteral("RSE_CARPETA_DATOS_SIN_ESCRITURA"), {carpeta});
        return false;
    }
    m_bloqueo = std::move(bloqueo);
    return true;
}

namespace {
// The folder exists (created when missing) and a file can be made in it.
bool escribible(const QString &carpeta)
{
    if (!QDir().mkpath(carpeta))
        return false;
    QTemporaryFile prueba(QDir(carpeta).filePath(QStringLiteral(".escritura-XXXXXX")));
    return prueba.open();
}
} // namespace

bool TArranque::CompruebaCarpetasUsuario(QString &mensaje) const
{
    const struct {
        QString carpeta;
        const char *para;
    } carpetas[] = {
        {m_constantes->DirIni(), "la configuración del puesto"},
        {m_constantes->DirDatosUsuario(), "el registro del programa, las sesiones y las descargas"},
    };
    for (const auto &c : carpetas) {
        if (escribible(c.carpeta))
            continue;
        mensaje = QStringLiteral("No se puede escribir en la carpeta \"%1\", donde el programa guarda %2.\n"
                                 "Revise que la carpeta (o la que la contiene) exista y que su usuario pueda "
                                 "escribir en ella.")
                      .arg(QDir::toNativeSeparators(c.carpeta), QString::fromUtf8(c.para));
        return false;
    }
    return true;
}

bool TArranque::Iniciar()
{
    if (m_iniciado)
        return true;
    AjustesProceso();
    TRxCalculator::registraTeclaF4();

    // Shared helper objects, program paths and the workstation configuration.
    m_utilCadena = std::make_unique<TUtilCadena>();
    m_utilFechas = std::make_unique<TUtilFechas>();
    m_constantes = std::make_unique<TConstantes>(QString::fromLatin1(kCarpetaConfiguracion));
    if (!m_opciones.dirPrograma.isEmpty())
        m_constantes->setDirPrograma(m_opciones.dirPrograma);
    if (!m_opciones.raizConfiguracion.isEmpty())
        m_constantes->setRaizConfiguracion(m_opciones.raizConfiguracion);
    if (!m_opciones.raizDatos.isEmpty())
        m_constantes->setRaizDatos(m_opciones.raizDatos);
    TConstantes::SetGlobal(m_constantes.get());
    // Settings, log and session folders must be writable; say so once, in Spanish, before anything
    // tries and fails with the system's own text.
    QString noEscribible;
    if (!CompruebaCarpetasUsuario(noEscribible)) {
        error(noEscribible);
        apagar();
        return false;
    }
    // A missing label program comes from the vendor's folder, installed only when its checksum matches.
    m_constantes->setDescargador([](const QString &destino) { TUtilFicheros::DescargarProgramaFTP(destino); });
    runGuarded([this] { m_constantes->InicializarFicherosConfiguracion(); });
    m_config = std::make_unique<TLocalConfig>(*m_constantes);
    TLocalConfig::SetGlobal(m_config.get());
    m_constantes->setLocalConfig(m_config.get());

    QString idioma = QStringLiteral("ESP");
    runGuarded([&] { idioma = m_config->Idioma.AsString(); });
    m_idiomaPrevio = TIdioma::instalar(std::make_unique<TIdioma>(idioma, m_constantes->DirPrograma()));
    m_idiomaInstalado = true;
    for (const QString &i : TIdioma::instancia().incidencias())
        TUtilFicheros::log(i);
    // No English toolkit text, and no window too narrow for its title, from here on.
    // Dates, amounts and date pickers as a shop in Spain writes them ("1/12/2026", "74,00"),
    // whatever the machine's own locale is.
    m_localePrevio = QLocale();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    // Engine errors reach the user in his language, without the engine's frame.
    TextosMotor::Instalar();
    m_traductorQt = std::make_unique<TTraductorQt>();
    QCoreApplication::installTranslator(m_traductorQt.get());
    m_ajusteVentanas = std::make_unique<TAjusteVentanas>();
    qApp->installEventFilter(m_ajusteVentanas.get());

    m_constantes->CashLogyConected = false;
    m_constantes->setLangQRD(m_constantes->DirPrograma() + QStringLiteral("QRDLANG.SPA"));

    // Only the last argument counts, so the two switches never both apply.
    m_constantes->setIni_local(EsIniLocal(m_opciones.argumentos));

    // A local data folder that cannot be used ends the start-up before anything opens on it.
    QString motivo;
    if (!CompruebaCarpetaDatos(motivo)) {
        error(motivo);
        return false;
    }
    // The first window with text follows: the fonts' configuration read ahead is waited for.
    FuentesAdelantadas::espera();
    if (EsActDB(m_opciones.argumentos) && ActualizarEsquema)
        runGuarded(ActualizarEsquema);

    // The engine's first attachment to the companies' database is the longest step of the start:
    // made now in a thread of its own, it runs while the main window, the data modules and the
    // company selection are built, and the selection takes it over. After the upgrade window,
    // which reads that database on attachments of its own. The engine first loads itself and opens
    // the file (some 20 ms), then searches for its character-set libraries (some 470 library opens
    // in a row, which slow any other running thread of the program): the interface thread builds
    // its windows during the first part and waits during the second.
    std::unique_ptr<PrecargaMotor> precarga;
    QString carpeta;
    if (CarpetaLocal(m_constantes->DataDir(), &carpeta) && !carpeta.isEmpty())
        precarga = std::make_unique<PrecargaMotor>(QDir(carpeta).filePath(QString::fromLatin1(TDMEmp::kFicheroMultiEmpresa)),
                                                   &TDMEmp::PreparaApertura);

    m_ventana = std::make_unique<TFRPral25TPV>();
    m_ventana->setWindowIcon(QApplication::windowIcon());

    // The data modules. The connections come first because the others are built on them.
    m_dmdb = std::make_unique<TDMDB>(m_constantes.get(), m_config.get());
    TDMDB::SetGlobal(m_dmdb.get());
    // A server reached with no stored password asks the person.
    m_dmdb->PedirCredenciales = [](QString &usuario, QString &clave) { return TFRCredencialesServidor::Pedir(usuario, clave); };
    m_dm = std::make_unique<TDM>(*m_dmdb, m_config.get());
    TDM::SetGlobal(m_dm.get());
    m_dm->VigilarConexion();
    m_dmemp = std::make_unique<TDMEmp>(*m_dmdb, &m_dm->DatosEmpresa, m_constantes.get());
    TDMEmp::SetGlobal(m_dmemp.get());
    m_dmemp->AdelantaApertura(std::move(precarga));
    TDM *dm = m_dm.get();
    m_dmemp->AbrirModuloPrincipal = [dm] { dm->inicializarDB(); };
    m_dmemp->ReabrirModuloPrincipal = [dm] { dm->OpenTables(dm->TablasPrincipales()); };
    m_dmemp->TablaEmpresaEjercicio = [dm]() -> DataSet * { return &dm->TEmpresaEjercicio; };
    if (CrearAcciones())
        runGuarded([this] { m_acciones = CrearAcciones()(); });
    runGuarded([this] {
        m_dmtiendas = std::make_unique<TDMTiendas>(m_constantes->DirIni() + QStringLiteral("config.xml"),
                                                   m_dmdb->ClaveAdministrador());
    });
    if (CrearCajaActual())
        runGuarded([this] { m_cajaActual = CrearCajaActual()(); });

    m_ventana->SeleccionEmpresa = [](QWidget *owner) { return TFRMDSelEmpresas::Seleccionar(owner); };
    m_ventana->AcDBConnectedUpdate();
    m_iniciado = true;
    return true;
}

int TArranque::Ejecutar()
{
    // The desktop logging out or shutting down ends the program as "Salir" does, also while it
    // starts (an error box, the company selection, the login): its boxes cancelled, nothing more
    // started, no loop entered, the databases closed. Before the main loop there is no loop to end,
    // so the start looks at FinPorSenal::Pedido() after each step instead.
    bool enBucle = false;
    FinPorSenal fin([&enBucle] {
        FinPorSenal::CancelarVentanas();
        if (enBucle)
            QCoreApplication::exit(0);
    });
    auto terminada = [this] {
        apagar();
        return 0;
    };
    bool iniciado = false;
    try {
        iniciado = Iniciar();
    } catch (...) {
        // Whatever could not be created ends the start-up cleanly instead of leaving it half done.
        DialogService::showException(std::current_exception());
        apagar();
    }
    if (FinPorSenal::Pedido())
        return terminada();
    if (!iniciado)
        return 1;
    // The updater closes the running program by its caption before it replaces the program file.
    CloseRequestServer cierre(QString::fromLatin1(kTitulo), [] { QApplication::closeAllWindows(); });
    MedidaArranque medida(QStringLiteral("TFRMDSelEmpresas"));
    m_ventana->show();
    if (FinPorSenal::Pedido())
        return terminada();
    if (medida.vista())
        return 0;   // a measured start ends at the company selection
    // The libraries left to their first use are opened now that the start is over: one missing is
    // said here, not at its first call in the middle of a sale, which would end the program.
    for (const CargaDiferida::Fallo &fallo : CargaDiferida::abreTodas())
        error(TraduceMensajeFmt(QStringLiteral("RSE_FALTA_BIBLIOTECA"),
                                {QString::fromStdString(fallo.biblioteca), QString::fromLocal8Bit(fallo.motivo.c_str())}));
    enBucle = true;
    return QApplication::exec();
}

void TArranque::apagar()
{
    // Reverse order of creation.
    m_cajaActual.reset();
    m_dmtiendas.reset();
    m_acciones.reset();
    if (m_dmemp) {
        TDMEmp::SetGlobal(nullptr);
        m_dmemp.reset();
    }
    if (m_dm) {
        TDM::SetGlobal(nullptr);
        m_dm.reset();
    }
    if (m_dmdb) {
        m_dmdb->DesconectarEjercicio();
        TDMDB::SetGlobal(nullptr);
        m_dmdb.reset();
    }
    m_ventana.reset();
    m_bloqueo.reset();
    if (m_ajusteVentanas) {
        qApp->removeEventFilter(m_ajusteVentanas.get());
        m_ajusteVentanas.reset();
    }
    if (m_traductorQt) {
        DialogService::setExceptionTranslator(nullptr);
        QCoreApplication::removeTranslator(m_traductorQt.get());
        m_traductorQt.reset();
    }
    if (m_localePrevio) {
        QLocale::setDefault(*m_localePrevio);
        m_localePrevio.reset();
    }
    if (m_idiomaInstalado) {
        TIdioma::instalar(std::move(m_idiomaPrevio));
        m_idiomaInstalado = false;
    }
    if (m_constantes)
        m_constantes->setLocalConfig(nullptr);
    if (m_config) {
        TLocalConfig::SetGlobal(nullptr);
        m_config.reset();
    }
    if (m_constantes) {
        TConstantes::SetGlobal(nullptr);
        m_constantes.reset();
    }
    m_utilCadena.reset();
    m_utilFechas.reset();
    m_iniciado = false;
}
