#pragma once

// The updater's window and its flow. One button, "ACTUALIZAR": close the running program by its
// caption, compare the version built into the program file beside the updater with the one
// published in "version.xml" on the vendor's FTP server, download and install a newer program,
// ask once whether this workstation is the database master, and start the program again ("/ACT_DB"
// on the master after an update).
//
// The mode comes from what lies beside the updater: the main program file selects mode 2 whatever
// the arguments; otherwise any argument selects mode 1 (the sibling program), none mode 0 (the
// older edition). A program file is installed only when its SHA-256 equals the one the server
// publishes beside it ("<name>.sha256"); it arrives in a temporary file renamed over the old one
// (kept once as ".old") only when complete and checked, and never while the program still runs.
//
// Accounts: CONFIG/ServidorDescargas (host), CONFIG/UsuarioActualizacion of the mode's settings
// file and ClaveActualizacion in the secrets file beside it, each defaulting to the mode's
// built-in value.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class ILauncher;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class TFrActQv40 : public QDialog
{
    Q_OBJECT
public:
    enum Modo { ModoGestion = 0, ModoTransp = 1, ModoZev = 2 };

    // Program file names (the remote names too); build constants.
    static constexpr const char *kProgramaZev = "Qv40ZevTPV";
    static constexpr const char *kProgramaGestion = "QV40";
    static constexpr const char *kProgramaTransp = "BrezalTransp";
    static constexpr const char *kServidorPorDefecto = "ftp.qv40zev.es";

    struct Entorno {
        QString carpetaPrograma;   // the updater's folder (empty: the executable's)
        QString raizConfiguracion; // the user's configuration root (empty: XDG's)
        QString raizDatos;         // the user's data root (empty: XDG's)
        ILauncher *launcher = nullptr;   // empty: a QProcessLauncher
        int esperaCierreMs = 30000;      // how long a closing program is waited for
    };

    explicit TFrActQv40(const QStringList &argumentos, QWidget *parent = nullptr);
    TFrActQv40(const QStringList &argumentos, Entorno entorno, QWidget *parent = nullptr);
    ~TFrActQv40() override;

    static Modo ModoPara(const QString &carpetaPrograma, const QStringList &argumentos);
    Modo modo() const { return m_modo; }

    // The button: runs the mode's flow; a normal end calls Terminar (default: this process ends
    // with exit code 0); an error is shown and the window stays.
    void SBActualizarClick();
    std::function<void()> Terminar;

    void ActualizarGestion();
    void ActualizarTransp();
    bool HayNuevaVersion();
    // Fetches `rutaLocal`'s file name from `carpeta` into `rutaLocal`, the previous copy kept as
    // ".old"; with `sha256` the file must match it.
    void DescargarFTP(const QString &host, const QString &carpeta, const QString &rutaLocal, const QString &clave,
                      const QString &usuario, const QString &sha256 = QString());
    // The mode's program file, checked against its published SHA-256; true when installed.
    bool DescargarPrograma();
    // Asks the program with that caption to close and waits for it; throws when it stays.
    void CerrarAplicacion(const QString &titulo);
    bool PreguntaSiNo(const QString &texto, int botonDefecto);

    // "a.b.c.d" (an optional leading "V") as a x 10000 + b x 1000 + c x 100 + d, d below 10 counting
    // as d x 10. Throws std::invalid_argument with a Spanish text for anything else.
    static int VersionANumero(const QString &texto);
    // The version built into a program file (the "QVFILEVERSION=" mark); false when it has none.
    static bool VersionFichero(const QString &fichero, int &mayor, int &menor, int &revision, int &compilacion);

    // Paths of the mode.
    QString CarpetaIniActualizador() const;   // settings folder ("/" at the end); empty in mode 1
    QString FicheroIniActualizador() const;   // the mode's ini; empty in mode 1
    QString RutaProgramaPrincipal() const;
    QString RutaTransp() const;
    QString RutaVersionXML() const;

    QPlainTextEdit *MEstado = nullptr;
    QLabel *LEstado = nullptr;
    QPushButton *SBActualizar = nullptr;
    QProgressBar *Barra = nullptr;

private:
    struct Cuenta {
        QString host, carpeta, usuario, clave;
    };
    Cuenta cuenta() const;
    QString ficheroAjustes() const;   // where the account settings live
    QString ficheroSecretos() const;
    QString programaDelModo() const;
    void log(const QString &linea);
    void arranca(const QString &programa, const QStringList &argumentos);

    Modo m_modo;
    Entorno m_entorno;
    std::unique_ptr<ILauncher> m_launcherPropio;
};
