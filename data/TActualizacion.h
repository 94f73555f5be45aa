#pragma once

// The link between this program and its updater (Kalvex):
//  - "Actualización" fetches the updater from the vendor's download server, starts it and ends this
//    program so the updater can replace its files;
//  - the version file "version.xml" describes the running program (its version and file date).
//
//   TActualizacion::Avance avance{[&](int kb) { barra->setMaximum(kb); }, [&](int kb) { barra->setValue(kb); }};
//   TActualizacion::ActualizarYTerminar(TActualizacion::RutaActualizador(), avance);  // ends on success
//   TActualizacion::EscribeVersionXML();                                             // the running program's
//
// The updater is run only when the downloaded file is complete and its SHA-256 is the one the
// download folder's signed digest list gives (ListaFirmada); until then the old copy stays. It is
// told which program it updates ("/PROGRAMA=" + this program's path), since it may not lie beside it.
// The server and its account are the workstation's download settings (TUtilFicheros::CuentaDescargas);
// the updater's path is the CONFIG key RutaActualizador, by default "kalvex.exe" in the program
// folder (the user's data folder when the program folder cannot be written).

#include "platform/net/CurlTransfer.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <array>
#include <functional>

class ILauncher;

class TActualizacion
{
public:
    static constexpr const char *kPrograma = "kalvex.exe";
    static constexpr const char *kFicheroVersion = "version.xml";
    static constexpr const char *kIdVersion = "QV40Castelar";
    static constexpr const char *kClaveRutaActualizador = "RutaActualizador";   // CONFIG key

    // Folder, ending with "/", where the updater and the version file are written.
    static QString CarpetaDestino();
    static QString RutaActualizador();
    static QString RutaVersion();
    // This program's file (the one the updater replaces).
    static QString RutaPrograma();

    // Progress of a download in whole kilobytes (a file below 1024 bytes gives a maximum of 0).
    struct Avance
    {
        std::function<void(int kb)> maximo;
        std::function<void(int kb)> posicion;
    };

    // Fetches the file named like `destino` from the download folder into `destino`, through a
    // temporary one renamed only when complete, synced and matching the signed list. Throws NetError
    // with a Spanish text; a failure leaves `destino` as it was.
    static void Descargar(const QString &destino, const Avance &avance = {});

    // Descargar, then starts the updater with "/PROGRAMA=" + RutaPrograma() and ends this program
    // through the hook. Returns only by an exception (download or start failed: this program goes on).
    static void ActualizarYTerminar(const QString &destino, const Avance &avance = {});

    // Collaborators. Null launcher: a QProcessLauncher of its own. Unset ending: the process ends at
    // once with exit code 0 (no window closes, nothing is committed).
    static void setLauncher(ILauncher *launcher);
    static void setTerminarPrograma(std::function<void()> terminar);

    // ---- version file ----
    struct DatosVersion
    {
        QString id;
        QString appVersion;   // as written, e.g. "V4.0.1.12"
        QString appFecha;     // "dd/MM/yyyy"; may be empty
        std::array<int, 4> numeros{};   // the four numbers of appVersion
    };

    // The document: declaration (1.0, UTF-8, standalone "no"), Versiones/version[@id] with the
    // children appVersion and appFecha, each only when its trimmed text is not empty; no indentation.
    static QByteArray GeneraVersionXML(const QString &appVersion, const QString &appFecha);
    // Writes it to `ruta` (a temporary file renamed over any previous one). Throws EUtilError.
    static void EscribeVersionXML(const QString &ruta, const QString &appVersion, const QDate &fecha);
    // The running program's: version "V%d.%d.%d.%d" and the program file's date; returns the path.
    static QString EscribeVersionXML();
    // Reads a version file: appVersion under the first child element of the document element.
    // Throws EUtilError with a Spanish text when it is not one.
    static DatosVersion LeeVersionXML(const QByteArray &xml);
    // "V1.2.3.4" or "1.2.3.4" (each number 0..65535); false otherwise.
    static bool VersionANumeros(const QString &texto, std::array<int, 4> &numeros);
};
