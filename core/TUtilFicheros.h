#pragma once

#include "core/TUtilCadena.h"
#include "platform/net/CurlTransfer.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class ILauncher;
class IUrlOpener;

// Identity of the workstation.
struct TDatosPC
{
    QString Nombre;   // computer name
    QString IP;       // first IPv4 address of the host name, dotted; empty when it does not resolve
    QString Usuario;  // user name of the process
};

// File system, workstation identity, the program log, and the download and start of the outside
// programs, on top of the string toolbox. Every operation is class-level: no instance is needed.
//
// Folder texts end with "/" unless an operation says otherwise. Writable files (log, temporary and
// downloaded files) live in the user's data folder, since the program folder may be read-only.
class TUtilFicheros : public TUtilCadena
{
public:
    // --- folders and files ---
    static QString AppDir();
    static QString RutaApp();
    // Special folder by its shell number (0/16 desktop, 5 documents, 26/28 application data,
    // 13 music, 14 videos, 39 pictures, 32 cache); no trailing "/", not created; empty when unknown.
    static QString GetSpecialFolder(int CSIDL);
    static QString GetEscritorio();
    static QString GetEscritorioQV40();       // no trailing "/"; created when missing
    static QString GetMisDocumentos();
    static QString GetMisDocumentosQV40();    // created when missing
    static QString RoamingDir();              // the program's data folder (TConstantes::DirDatosUsuario)
    static QString GetQV40TempDir();          // RoamingDir() + "temp/"; created when missing
    static QString GetUserTempDir();
    static QString CreateUserTempDir();       // new folder with "PRIV" and "NET" in it
    static QString GenerateTempFilename();    // new empty file "sbb…" in the temporary folder
    static QString GetWindowsDir();           // kept for callers; the system's base folder here
    static QString SystemDirectory();
    static QString GetSysDir();
    static bool EsWow64();                    // always false: no 32-on-64 layer here
    static bool BorraDirectorio(const QString &DirName);
    static void FindFiles(const QString &StartDir, const QString &FileMask, bool recursively,
                          QStringList &FilesList);
    static qint64 GetFileSize(const QString &p_sFilePath);
    static bool verificaPDF(const QString &rutaPDF);

    // --- program and workstation ---
    // Version numbers of the running program (QCoreApplication::applicationVersion, "a.b.c.d").
    static void BuildInfo(quint16 &V1, quint16 &V2, quint16 &V3, quint16 &V4);
    static QString version();
    // The running program's version text; this build's own when the program sets none.
    static QString versionPrograma();
    // "a.b.c.d" of a file's version information; the running program's own version, and empty for
    // any other file (executables here carry no version block).
    static QString GetBuildInfo(const QString &sArchivo);
    static TDatosPC ObtenerDatosPC();

    // --- program log ---
    // Appends one line to the program log; never throws.
    static void log(const QString &Mensaje);
    // The program log: RoamingDir() + program name + ".log"; the previous generation adds ".1".
    static QString RutaLog();
    // The same on a given file and moment (the log routine itself; tests call it directly).
    static void EscribeLog(const QString &fichero, const QString &Mensaje, const QDateTime &momento);
    // "[lun 05 jul, 09:03] " + Mensaje.
    static QString LineaLog(const QDateTime &momento, const QString &Mensaje);
    static constexpr qint64 TamanoMaximoLog = 1048576;

    // --- shell ---
    // An executable file is started with Params split as a command line; anything else is opened
    // with the desktop's application for it. False when nothing could be started or opened.
    static bool ShellOpen(const QString &Url, const QString &Params = QString());
    static bool EnlaceWeb();
    static bool EnlaceWebSoporte();

    // --- downloads and outside programs ---
    // Every file comes from a folder that holds the vendor's signed digest list (ListaFirmada): it
    // replaces the local one only when the list verifies with ClavePublicaDescargas and the file's
    // SHA-256 is the listed one; a failed, cut or refused transfer leaves the local file as it was.
    //
    // Fetches the file named as the last part of sArchivo from the vendor's download folder into
    // sArchivo. Throws NetError.
    static void DescargarFicheroFTP(const QString &sArchivo, const CurlTransfer::Progress &progreso = {});
    // Same with a given account and remote name; the previous local copy becomes the file with the
    // extension ".old" once the new one has arrived.
    static void DescargarFicheroFTPUserPass(const QString &shost, const QString &carpeta, const QString &usuario,
                                            const QString &clave, const QString &sArchivoLocal,
                                            const QString &sArchivoInternet,
                                            const CurlTransfer::Progress &progreso = {});
    // A program from the vendor's download folder, checked as above, then made executable.
    static void DescargarProgramaFTP(const QString &sArchivo, const CurlTransfer::Progress &progreso = {});
    // A file of the given account's folder, checked as above. Throws NetError.
    static void DescargarVerificado(const CurlTransfer::Account &cuenta, const QString &remoto, const QString &destino,
                                    const CurlTransfer::Options &opciones = {});
    // Logs in and changes to the folder; shows "Test correcto". Throws NetError.
    static void testFTP(const QString &servidor, const QString &nodo, const QString &usuario, const QString &pass);
    static void AppRubricon(bool forzarActulizar);
    static void ImprimirPrensalia(const QString &pRutaDB, const QString &pNombreFormulario, bool forzarActulizar);
    static void EjecutaRemoto();
    static void EjecutaSoporte();
    // Where a downloaded outside program lives (the user's data folder, not the program folder).
    static QString RutaProgramaDescargado(const QString &nombre);

    // --- settings and collaborators ---
    // The vendor's download account: the one set by the program, else the built-in one with the
    // workstation's CONFIG keys ServidorDescargas, CarpetaDescargas, UsuarioDescargas, the secret
    // ClaveDescargas, ExigirTLSDescargas ("S": no transfer without TLS) and CertificadosDescargas
    // (trusted certificates, PEM) taken over it.
    static CurlTransfer::Account CuentaDescargas();
    static void setCuentaDescargas(const CurlTransfer::Account &cuenta);
    static void restableceCuentaDescargas();  // back to the settings (key included)
    static CurlTransfer::Account CuentaDescargasPorDefecto();
    // The vendor's public key that signs the download lists: the one set by tests, else the key
    // built in or the administrator's replacement (ClaveDescargas; never the user's ini). Throws
    // NetError for a replacement that cannot be trusted.
    static QString ClavePublicaDescargas();
    static void setClavePublicaDescargas(const QString &clave);
    // The account's TLS and certificate settings of an ini file's CONFIG section (shared with the
    // updater, which reads its own settings file).
    static void LeeSeguridadDescargas(const QString &ficheroIni, CurlTransfer::Account &cuenta);
    static QString SitioWeb();                 // ends with "/"
    static void setSitioWeb(const QString &url);
    // Not owned; nullptr puts back the real one.
    static void setLauncher(ILauncher *launcher);
    static void setUrlOpener(IUrlOpener *opener);
};
