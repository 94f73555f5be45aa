#pragma once

// The program's start-up and shutdown, in their fixed order.
//
//   TArranque arranque({QCoreApplication::arguments().mid(1)});
//   if (!arranque.Iniciar())          // shared objects, settings, dictionary, command line,
//       return 1;                     // data modules; false: a message was shown, nothing runs
//   arranque.Ventana()->show();       // the first showing asks for the company and fiscal year
//   return app.exec();                // ~TArranque tears everything down in reverse order
//
// Start-up: shared helper objects, TConstantes (configuration folder "QV40Zev/", first-run copy
// of configuration files), TLocalConfig, TIdioma (language from CONFIG/Idioma), the last
// command-line argument ("/INI_LOCAL", "/ACT_DB"), the main window, the engine's first attachment to
// a local companies' database in a thread of its own (PrecargaMotor, handed to TDMEmp), the data
// modules (TDMDB, TDM, TDMEmp, TDMTiendas) and the current cash desk when its library registered one.

#include <QString>
#include <QStringList>
#include <functional>
#include <QLocale>
#include <memory>
#include <optional>

class QLockFile;
class TAjusteVentanas;
class TConstantes;
class TDM;
class TDMDB;
class TDMEmp;
class TDMTiendas;
class TFRPral25TPV;
class TIdioma;
class TLocalConfig;
class TTraductorQt;
class TUtilCadena;
class TUtilFechas;

class TArranque
{
public:
    struct Opciones {
        QStringList argumentos;        // the command line without the program name
        QString dirPrograma;           // empty: the executable's folder
        QString raizConfiguracion;     // empty: the user's configuration folder (XDG)
        QString raizDatos;             // empty: the user's data folder (XDG)
    };

    static constexpr const char *kTitulo = "QV 4.0";
    static constexpr const char *kFicheroAyuda = "QVArvelo.hlp";
    static constexpr const char *kFormatoFechaCorta = "dd/MM/yyyy";
    static constexpr const char *kCarpetaConfiguracion = "QV40Zev/";

    // Process-wide settings made before any window exists: title, help file and the short date
    // format (kept as application properties "ficheroAyuda" and "formatoFechaCorta").
    static void AjustesProceso();
    // The last argument, upper-cased; empty when there is none.
    static QString UltimoArgumento(const QStringList &argumentos);
    static bool EsIniLocal(const QStringList &argumentos);
    static bool EsActDB(const QStringList &argumentos);

    // Creates the current cash desk after the data modules (filled by the point-of-sale library;
    // unset: there is none yet). What it returns lives until shutdown.
    static std::function<std::shared_ptr<void>()> &CrearCajaActual();
    // Creates the document-actions module right after the main data module, before the shop
    // databases (filled by the documents library; unset: none). It lives until shutdown.
    static std::function<std::shared_ptr<void>()> &CrearAcciones();
    // Runs the schema upgrade window for "/ACT_DB" (default: TFrActualizar with act_db, modal).
    std::function<void()> ActualizarEsquema;
    // Shows a start-up failure (default: the dialog service's box under "Atención").
    std::function<void(const QString &)> MostrarError;

    explicit TArranque(Opciones opciones = {});
    ~TArranque();
    TArranque(const TArranque &) = delete;
    TArranque &operator=(const TArranque &) = delete;

    // The whole start-up up to the main window, created but not shown. False when the program
    // must not go on (the reason was shown): no multi-company database in a local data folder,
    // or that folder already in use by another running copy of the program.
    bool Iniciar();
    // Iniciar, show the main window and run the message loop; the exit code. SIGTERM or SIGHUP at
    // any point of it ends as "Salir" does, with 0 (before the loop: shut down, the loop not entered).
    int Ejecutar();

    TConstantes *Constantes() const { return m_constantes.get(); }
    TLocalConfig *Config() const { return m_config.get(); }
    TFRPral25TPV *Ventana() const { return m_ventana.get(); }
    TDMDB *DMDB() const { return m_dmdb.get(); }
    TDM *DM() const { return m_dm.get(); }
    TDMEmp *DMEmp() const { return m_dmemp.get(); }
    TDMTiendas *DMTiendas() const { return m_dmtiendas.get(); }

    // The data folder is on this machine (no server): opened by the embedded engine.
    static bool CarpetaLocal(const QString &dataDir, QString *carpeta = nullptr);
    // Whether a local data folder can be used: its multi-company database exists and no other
    // running copy of the program holds it. Sets `error` to the Spanish reason otherwise.
    bool CompruebaCarpetaDatos(QString &error);

    // The configuration and data folders of this user can be written; otherwise `mensaje` says which
    // one, in Spanish.
    bool CompruebaCarpetasUsuario(QString &mensaje) const;

private:
    void error(const QString &texto) const;
    void apagar();

    Opciones m_opciones;
    bool m_iniciado = false;
    // Creation order; destroyed in reverse by apagar().
    std::unique_ptr<TUtilCadena> m_utilCadena;
    std::unique_ptr<TUtilFechas> m_utilFechas;
    std::unique_ptr<TConstantes> m_constantes;
    std::unique_ptr<TLocalConfig> m_config;
    std::unique_ptr<TIdioma> m_idiomaPrevio;
    std::optional<QLocale> m_localePrevio;
    bool m_idiomaInstalado = false;
    std::unique_ptr<TTraductorQt> m_traductorQt;
    std::unique_ptr<TAjusteVentanas> m_ajusteVentanas;
    std::unique_ptr<TFRPral25TPV> m_ventana;
    std::unique_ptr<QLockFile> m_bloqueo;
    std::unique_ptr<TDMDB> m_dmdb;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TDMEmp> m_dmemp;
    std::unique_ptr<TDMTiendas> m_dmtiendas;
    std::shared_ptr<void> m_cajaActual;
    std::shared_ptr<void> m_acciones;
};
