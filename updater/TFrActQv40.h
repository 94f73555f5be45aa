#pragma once

// The updater's window and its flow. One button, "ACTUALIZAR": close the running program by its
// caption, compare the version built into the program file beside the updater with the one
// published in "version.xml" on the vendor's FTP server, download and install a newer program,
// ask once whether this workstation is the database master, and start the program again ("/ACT_DB"
// on the master after an update).
//
// The mode comes first from what the main program tells it: "/PROGRAMA=<its path>" selects mode 2
// for that program file wherever the updater lies (it may have been saved in the user's data
// folder). Otherwise from what lies beside the updater: the main program file selects mode 2
// whatever the arguments; any argument selects mode 1 (the sibling program), none mode 0 (the
// older edition).
//
// Nothing is installed unless the mode's FTP folder carries the vendor's signed digest list
// (ListaFirmada) and both version.xml and the program file match it. The program arrives in a
// temporary file, synced, checked, and renamed over the old one (kept once as ".old"), never while
// the program still runs and never into a folder this user cannot write. Answers are bounded while
// read and a server that stops sending is given up.
//
// Settings of the mode's settings file, CONFIG section: ServidorDescargas (host), UsuarioActualizacion,
// ExigirTLSDescargas ("S": no transfer without TLS), CertificadosDescargas (trusted certificates);
// ClaveActualizacion in the secrets file beside it. Each defaults to the mode's built-in value. The
// vendor's key is not a setting of the user's: it is built in, or the administrator's (ClaveDescargas).

#include "platform/net/ListaFirmada.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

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
    // A version file is a few hundred bytes: anything far larger is refused while it arrives.
    static constexpr qint64 kMaxVersionXml = 64 * 1024;

    struct Entorno {
        QString carpetaPrograma;   // the updater's folder (empty: the executable's)
        QString raizConfiguracion; // the user's configuration root (empty: XDG's)
        QString raizDatos;         // the user's data root (empty: XDG's)
        ILauncher *launcher = nullptr;   // empty: a QProcessLauncher
        int esperaCierreMs = 30000;      // how long a closing program is waited for
        long segundosSinAvance = 30;     // a transfer slower than 1 KB/s for this long is given up
    };

    explicit TFrActQv40(const QStringList &argumentos, QWidget *parent = nullptr);
    TFrActQv40(const QStringList &argumentos, Entorno entorno, QWidget *parent = nullptr);
    ~TFrActQv40() override;

    static Modo ModoPara(const QString &carpetaPrograma, const QStringList &argumentos);
    // The program file named by "/PROGRAMA=" among the arguments (absolute); empty when none.
    static QString ProgramaIndicado(const QStringList &argumentos);
    Modo modo() const { return m_modo; }

    // The button: runs the mode's flow; a normal end calls Terminar (default: this process ends
    // with exit code 0); an error is shown and the window stays.
    void SBActualizarClick();
    std::function<void()> Terminar;

    void ActualizarGestion();
    void ActualizarTransp();
    bool HayNuevaVersion();
    // Fetches `rutaLocal`'s file name from `carpeta` into `rutaLocal`, the previous copy kept as
    // ".old"; with `sha256` the file must match it; with `maxBytes` a larger answer is refused.
    void DescargarFTP(const QString &host, const QString &carpeta, const QString &rutaLocal, const QString &clave,
                      const QString &usuario, const QString &sha256 = QString(), qint64 maxBytes = 0);
    // The mode's program file, checked against the folder's signed list; true when installed.
    bool DescargarPrograma();
    // Asks the program with that caption to close and waits for it; throws when it stays.
    void CerrarAplicacion(const QString &titulo);
    bool PreguntaSiNo(const QString &texto, int botonDefecto);

    // "a.b.c.d" (an optional leading "V") as a x 10000 + b x 1000 + c x 100 + d, d below 10 counting
    // as d x 10, in 64 bits so no field of 32 bits overflows it. Throws std::invalid_argument with a
    // Spanish text for anything else.
    static qint64 VersionANumero(const QString &texto);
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
    CurlTransfer::Account cuenta() const;
    QString clavePublica() const;
    // The mode's folder's signed list (fetched once per flow); `para` names the file wanted.
    const ListaFirmada &lista(const QString &para);
    QString ficheroAjustes() const;   // where the account settings live
    QString ficheroSecretos() const;
    QString programaDelModo() const;
    void log(const QString &linea);
    void arranca(const QString &programa, const QStringList &argumentos);

    Modo m_modo;
    Entorno m_entorno;
    QString m_programa;   // told by the main program; empty: the mode's file beside the updater
    std::optional<ListaFirmada> m_lista;
    std::unique_ptr<ILauncher> m_launcherPropio;
};
