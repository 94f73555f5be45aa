#pragma once

#include "core/TConfigLocalString.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <stdexcept>

class QObject;
class TConstantes;

// A stored setting that is not a number where the program needs one (an integer-text setting such
// as "CajaDefecto" holding "x1"). Nothing is written when it is raised.
class EConversionConfig : public std::runtime_error
{
public:
    explicit EConversionConfig(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The workstation configuration: the CONFIG section (settings of this workstation) and the ACCESO
// section (data folder, database server and log-on, master flag) of the workstation ini file.
//
// Nothing is cached: every read opens the file, every write reaches it at once, so a change made
// anywhere is seen by the next read everywhere. Reads write defaults back as each form requires:
//  - integer text ("1"): a key present but empty gets the default; a value that is no integer
//    raises EConversionConfig;
//  - S/N flag: true only for exactly "S"; an empty key gets the default;
//  - 1/0 flag: a missing or empty key gets "1"/"0"; "S"/"N" in any case read true/false, otherwise
//    a non-zero number is true and a text that is no number gives the default;
//  - lenient integer: a missing or empty key gets the default digits; no number gives the default;
//  - text: a key present but empty gets the default (when there is one).
// Secret settings (EsClaveSecreta) never stay in the ini: they live in the per-user secrets file
// (mode 0600) and one found in the ini is moved there on its first read.
// A file that cannot be written raises EIniFileError; settings written before stay written.
class TLocalConfig
{
public:
    static constexpr const char *kSeccionConfig = "CONFIG";
    static constexpr const char *kSeccionAcceso = "ACCESO";
    // Keys of the ACCESO section.
    static constexpr const char *kAccesoDataDir = "DataDir";
    static constexpr const char *kAccesoIPServidor = "IPServidor";
    static constexpr const char *kAccesoPreguntaUser = "PreguntaUser"; // database user, default "sysdba"
    static constexpr const char *kAccesoNiPreguntes = "NiPreguntes";   // database password (secret)
    static constexpr const char *kAccesoMaster = "MASTER";             // "S": this station upgrades the schema
    static constexpr const char *kUsuarioAdministradorDefecto = "sysdba";
    static constexpr const char *kClaveAdministradorDefecto = "vorpalqux";

    // The files are taken now: later changes of TConstantes::ini_local do not move this object.
    explicit TLocalConfig(const TConstantes &constantes);
    TLocalConfig(const QString &ficheroIni, const QString &ficheroSecretos);
    ~TLocalConfig();
    TLocalConfig(const TLocalConfig &) = delete;
    TLocalConfig &operator=(const TLocalConfig &) = delete;

    // The one instance of the running program (set by the main window; null until then).
    static TLocalConfig *Global();
    static void SetGlobal(TLocalConfig *c);

    QString FicheroIni() const { return fIni; }
    QString FicheroSecretos() const { return fSecretos; }

    // Key of section grupo, or ValorPorDefecto when missing; a key present but empty with a
    // non-empty default returns the default and writes it into the key.
    QString LeerRegistro(const QString &Key, const QString &ValorPorDefecto, const QString &grupo) const;
    void EscribirRegistro(const QString &Key, const QString &Valor, const QString &grupo) const;
    bool LeerRegistroBool(const QString &Key, bool ValorPorDefecto, const QString &grupo) const;
    void EscribirRegistroBool(const QString &Key, bool Valor, const QString &grupo) const;
    int LeerRegistroInteger(const QString &Key, int ValorPorDefecto, const QString &grupo) const;
    void EscribirRegistroInteger(const QString &Key, int Valor, const QString &grupo) const;
    // LeerRegistro on CONFIG.
    QString LeerCadena(const QString &Key, const QString &ValorPorDefecto) const;

    // Loads (TipoAcceso false) or saves (true) each control from or into its CONFIG key: a check
    // box by its "checked" property as a 1/0 flag, a TFnpNumericEdit by its value as a lenient
    // integer (truncated), a line edit by its "text". Other controls are skipped. The three lists
    // must have the same length (EConversionConfig otherwise, nothing touched).
    void LeerEscribirConfig(const QList<QObject *> &controles, const QStringList &Claves,
                            const QVariantList &Defecto, bool TipoAcceso) const;

    // Whether the key of that section is a secret (mail, certificate, login and database passwords).
    static bool EsClaveSecreta(const QString &grupo, const QString &Key);
    // Raw value of a key, std::nullopt when missing; routes secrets to the secrets file and moves a
    // secret still found in the ini there. Shared by the setting objects and TConstantes.
    static std::optional<QString> LeerTexto(const QString &ficheroIni, const QString &ficheroSecretos,
                                            const QString &grupo, const QString &Key);
    static void EscribirTexto(const QString &ficheroIni, const QString &ficheroSecretos,
                              const QString &grupo, const QString &Key, const QString &Valor);
    // LeerRegistro on any pair of files, for readers that hold no TLocalConfig.
    static QString LeerRegistroEn(const QString &ficheroIni, const QString &ficheroSecretos, const QString &Key,
                                  const QString &ValorPorDefecto, const QString &grupo);
    // Strict integer conversion of a stored text; EConversionConfig naming the key when it is none.
    static int EnteroEstricto(const QString &texto, const QString &Key);

    // Setting objects, in the order the settings window and the point of sale know them.
    TConfigLocalString TPVTactil{QStringLiteral("TPVTactil"), QVariant(false), TConfigLocalString::Booleano};
    TConfigLocalString HabilitarTBAI{QStringLiteral("HabilitarTBAI"), QVariant(false), TConfigLocalString::Booleano};
    TConfigLocalString CertificadoTBAI{QStringLiteral("CertificadoTBAI"), QVariant(QString()), TConfigLocalString::Texto};
    TConfigLocalString PassCertTBAI{QStringLiteral("PassCertTBAI"), QVariant(QString()), TConfigLocalString::Texto};
    TConfigLocalString DispositivoTBAI{QStringLiteral("DispositivoTBAI"), QVariant(QString()), TConfigLocalString::Texto};
    TConfigLocalString NumeroSerieDispositivoTBAI{QStringLiteral("NumeroSerieDispositivoTBAI"), QVariant(QString()), TConfigLocalString::Texto};
    TConfigLocalString DebugModeTBAI{QStringLiteral("DebugModeTBAI"), QVariant(false), TConfigLocalString::Booleano};
    TConfigLocalString VerificarDatosCliente{QStringLiteral("VerificarDatosCliente"), QVariant(false), TConfigLocalString::Booleano};
    TConfigLocalString ModoSincronoTicketBAI{QStringLiteral("ModoSincronoTicketBAI"), QVariant(true), TConfigLocalString::Booleano};
    TConfigLocalString EnlaceCashLogy{QStringLiteral("EnlaceCashLogy"), QVariant(false), TConfigLocalString::Booleano};
    TConfigLocalString PuertoCashLogy{QStringLiteral("PuertoCashlogy"), QVariant(8092), TConfigLocalString::Entero};
    TConfigLocalString TiempoTimeOutCashlogy{QStringLiteral("TimeOutCashlogy"), QVariant(50000), TConfigLocalString::Entero};
    TConfigLocalString MandatoRCUR{QStringLiteral("MandatoRCUR"), QVariant(true), TConfigLocalString::Booleano};
    TConfigLocalString N34InstrPrty{QStringLiteral("N34InstrPrty"), QVariant(QStringLiteral("NORM")), TConfigLocalString::Texto};
    TConfigLocalString N34CtgyPurp{QStringLiteral("N34CtgyPurp"), QVariant(QStringLiteral("SCVE")), TConfigLocalString::Texto};
    TConfigLocalString N34LclInstrm{QStringLiteral("N34LclInstrm"), QVariant(QString()), TConfigLocalString::Texto};
    TConfigLocalString Idioma{QStringLiteral("Idioma"), QVariant(QStringLiteral("ESP")), TConfigLocalString::Texto};
    TConfigLocalString cpostalTPV{QStringLiteral("cpostalTPV"), QVariant(false), TConfigLocalString::Booleano};
    TConfigLocalString ImprimirTicketCobroDirectoTPV{QStringLiteral("ImprimirTicketCobroDirectoTPV"), QVariant(true), TConfigLocalString::Booleano};
    TConfigLocalString MostrarBotonSinImprimir{QStringLiteral("MostrarBotonSinImprimir"), QVariant(true), TConfigLocalString::Booleano};
    TConfigLocalString SmtpUserEmailTPV{QStringLiteral("SmtpUserEmailTPV"), QVariant(QString()), TConfigLocalString::Texto};
    TConfigLocalString CierreTPVNoDetallado{QStringLiteral("CierreTPVNoDetallado"), QVariant(false), TConfigLocalString::Booleano};
    TConfigLocalString PrintPuerto{QStringLiteral("PrintPuerto"), QVariant(false), TConfigLocalString::Booleano};

    // Point of sale and ticket printing.
    int DefaultCaja() const;
    void setDefaultCaja(int v) const;
    QString PrinterPort() const;
    void setPrinterPort(const QString &v) const;
    QString CajonPort() const;
    void setCajonPort(const QString &v) const;
    QString VisorLCDPort() const;
    void setVisorLCDPort(const QString &v) const;
    QString MascaraImpresoraTickets() const;
    void setMascaraImpresoraTickets(const QString &v) const;
    QString MascaraPreciosTickets() const;
    void setMascaraPreciosTickets(const QString &v) const;
    int ColumnasTickets() const;
    void setColumnasTickets(int v) const;
    int ColumnasDescripcion() const;
    void setColumnasDescripcion(int v) const;
    int ColumnasCantidad() const;
    void setColumnasCantidad(int v) const;
    int ColumnasPrecio() const;
    void setColumnasPrecio(int v) const;
    int ColumnasSubtotal() const;
    void setColumnasSubtotal(int v) const;
    bool conceptoTicketDescripcion() const;
    void setConceptoTicketDescripcion(bool v) const;
    bool AccesoDirectoTPV() const;
    void setAccesoDirectoTPV(bool v) const;
    bool AgrupaLineasArticulo() const;
    void setAgrupaLineasArticulo(bool v) const;
    QString ArticuloBalanza() const;
    void setArticuloBalanza(const QString &v) const;

    // Documents, stock and lists.
    int AlmacenDefecto() const;
    void setAlmacenDefecto(int v) const;
    int CantidadDefectoAlbaran() const;
    void setCantidadDefectoAlbaran(int v) const;
    int CantidadDefectoPedido() const;
    void setCantidadDefectoPedido(int v) const;
    int FormaPagoCliente() const;
    void setFormaPagoCliente(int v) const;
    bool UltimosPreciosDefectoVenta() const;
    void setUltimosPreciosDefectoVenta(bool v) const;
    bool UltimosPreciosDefectoCompra() const;
    void setUltimosPreciosDefectoCompra(bool v) const;
    bool editarAlbaranFacturado() const;
    void setEditarAlbaranFacturado(bool v) const;
    bool GeneradorCodigoArticulo() const;
    void setGeneradorCodigoArticulo(bool v) const;
    bool AvisarStockNegativo() const;
    void setAvisarStockNegativo(bool v) const;
    QString serieReposicion() const;
    void setSerieReposicion(const QString &v) const;
    bool avisoAnulado() const;
    void setAvisoAnulado(bool v) const;
    bool tarvo() const;
    void setTarvo(bool v) const;
    QString ResponsablePresupuesto() const;
    void setResponsablePresupuesto(const QString &v) const;
    QString ProgramaContabilidad() const;
    void setProgramaContabilidad(const QString &v) const;
    int temporadaActiva1() const;
    void setTemporadaActiva1(int v) const;
    int temporadaActiva2() const;
    void setTemporadaActiva2(int v) const;
    int temporadaDefecto() const;
    void setTemporadaDefecto(int v) const;
    bool filtroTemporada() const;
    void setFiltroTemporada(bool v) const;
    bool filtroBase() const;
    void setFiltroBase(bool v) const;
    QString FiltroBaseFactura() const;
    void setFiltroBaseFactura(const QString &v) const;
    bool ConfigurarForms() const;
    void setConfigurarForms(bool v) const;
    bool UsarNuevosForms() const;
    void setUsarNuevosForms(bool v) const;
    bool PreguntaListado() const;
    void setPreguntaListado(bool v) const;
    int numerodecimalescalculadora() const;
    void setNumerodecimalescalculadora(int v) const;
    int DefaultNCopias() const;
    void setDefaultNCopias(int v) const;
    bool sepaCORE() const;
    void setSepaCORE(bool v) const;
    bool AvisarStockSiSuma() const;
    void setAvisarStockSiSuma(bool v) const;
    QString MiUsuarioLocal() const;
    void setMiUsuarioLocal(const QString &v) const;
    QString MiPasswordLocal() const;
    void setMiPasswordLocal(const QString &v) const;
    bool Brezal() const;
    void setBrezal(bool v) const;
    QString RutaCopias() const;
    void setRutaCopias(const QString &v) const;
    QString RutaExcel() const;
    void setRutaExcel(const QString &v) const;
    QString RutaImg() const;
    void setRutaImg(const QString &v) const;
    QString RutaImgWeb() const;
    void setRutaImgWeb(const QString &v) const;
    QString AppStockTiendas() const;
    void setAppStockTiendas(const QString &v) const;
    QString FileCuerpoMsgAlbaran() const;
    void setFileCuerpoMsgAlbaran(const QString &v) const;

    // Mail.
    int MetodoEnvioMail() const;
    void setMetodoEnvioMail(int v) const;
    QString SmtpServerName() const;
    void setSmtpServerName(const QString &v) const;
    int SmtpServerPort() const;
    void setSmtpServerPort(int v) const;
    QString SmtpUserName() const;
    void setSmtpUserName(const QString &v) const;
    QString SmtpUserPassword() const;
    void setSmtpUserPassword(const QString &v) const;
    int SmtpAuthType() const;
    void setSmtpAuthType(int v) const;
    QString SmtpUserEmail() const;
    void setSmtpUserEmail(const QString &v) const;
    bool cuerpoHTML() const;
    void setCuerpoHTML(bool v) const;
    bool confirmacionLectura() const;
    void setConfirmacionLectura(bool v) const;

private:
    static QString cfg() { return QString::fromLatin1(kSeccionConfig); }
    int leerEnteroTexto(const QString &Key, const QString &ValorPorDefecto) const;
    bool leerSN(const QString &Key, const QString &ValorPorDefecto) const;

    QString fIni;
    QString fSecretos;
};
