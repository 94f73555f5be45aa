#pragma once

// The main data module: every table, query and procedure of the fiscal-year database that the
// forms work on, the record handlers that give new rows their codes and defaults, the login, and
// the document and point-of-sale services. One instance lives for the whole run (Global()).
//
//   TDM dm(dmdb);  TDM::SetGlobal(&dm);
//   dm.inicializarDB();                  // after the fiscal year is connected: login, open tables
//   dm.TCliente.insert();                // code, defaults and first payment method
//   dm.NuevoArticuloTicket(dm.TDtTicket);
//
// The module's concerns live in separate files of the same class: TDM.cpp (tables, start-up,
// login), TDMDocumentos.cpp (document utilities), TDMEventos.cpp (record events), TDMBorrado.cpp (delete guards),
// TDMDefectos.cpp (new-line and new-party defaults, stock warning), TDMTPV.cpp (point of sale),
// TDMConexion.cpp (a lost server connection).
// Everything runs in the current transaction of the DBFArvelo stack (auto-commit when none).

#include "data/TAuditLog.h"
#include "data/TCanalSQL.h"
#include "data/TDMPadre.h"
#include "data/TPermisos.h"
#include "data/TTallas.h"
#include "platform/db/Transaction.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <functional>

class ProgressWindow;
class TLocalConfig;

class TDM : public TDMPadre
{
public:
    // `config`: the workstation settings (null: the program's global ones at each use).
    explicit TDM(TDMDB &dmdb, const TLocalConfig *config = nullptr);
    ~TDM() override;

    static TDM *Global();
    static void SetGlobal(TDM *dm);

    // ---- state ----
    QString usuario;            // the logged-in user's name
    QString password;           // typed at login; kept in memory only
    bool EditarImpresos = false;
    bool AccesoPropiedades = false;
    QStringList ConsultaArticulos;   // article query's lines after creation (filter dialog restores it)
    QStringList Starifas;
    double importeVale = 0;
    DataSet *tablaMaster = nullptr;  // header / lines the last delete guard read
    DataSet *tablaDt = nullptr;
    QPointer<ProgressWindow> Fsplash;
    // The permission questions of the logged-in user (follows usuario/password).
    TPermisos Permisos{connection(), usuario, password};

    // The super-user test; by default the permissions module's.
    std::function<bool(const QString &usuario, const QString &password)> PruebaSuperUsuario;
    // The number dialog (label, decimals, warning limit, value in and out); false = cancelled.
    // Unset: an input box of the dialog service.
    std::function<bool(const QString &etiqueta, int decimales, double limite, double &valor)> PedirNumero;
    // What PedirNumero starts as in every module made afterwards (the forms library's number dialog).
    static void setPedirNumeroDefecto(std::function<bool(const QString &, int, double, double &)> f);
    // Prints the cash-movement template once; unset: nothing is printed.
    std::function<void()> ImprimirMovCaja;
    // The per-user settings file of the remembered names (empty: the user's configuration folder).
    QString FicheroRegistro;

    // ---- collaborators ----
    TCanalSQL Canal;
    TAuditLog Log;
    TTallas Tallas;

    // ---- datasets (those of the base module are inherited) ----
    Table TAlmacen{connection()};
    Table TArticuloBuscar{connection()};
    Table TFamilia{connection()};
    Table TAgente{connection()};
    Table TZona{connection()};
    Table TTipoMovimiento{connection()};
    Table TTransformaciones{connection()};
    Table TDtMovimiento{connection()};
    Table TImpreso{connection()};
    Table TDocPago{connection()};
    Table TPago{connection()};
    Table TMovAlmacen{connection()};
    Table TColor{connection()};
    Table TTalla{connection()};
    Table TTemporada{connection()};
    Table TPedidoVenta{connection()};
    Table TPedidoCompra{connection()};
    Table TDtPedidoVenta{connection()};
    Table TDtPedidoCompra{connection()};
    Table TEmpresaEjercicio{connection()};
    Table TPresupuesto{connection()};
    Table TDtPresupuesto{connection()};
    Table TDtPartida{connection()};
    Table TAgenteCompra{connection()};
    Table TSeccion{connection()};
    Table TProceso{connection()};
    Table TDtProceso{connection()};
    Table TRegularizacion{connection()};
    Table TArticuloAlmacen{connection()};
    Table TArticuloAlmacenTodos{connection()};
    Table TPermiso{connection()};
    Table TFormulario{connection()};
    Table TPermisoReport{connection()};
    Table TAgenteCliente{connection()};
    Table TArticuloCliente{connection()};
    Table TPromocionPuntos{connection()};
    Table TRiesgo{connection()};
    Table TBIC{connection()};
    Table TTempEtiqueta{connection()};
    Table TPatron{connection()};
    Table TArticuloPatron{connection()};
    Table TRestoPatron{connection()};
    Table TTemporadaFiltro{connection()};
    Table TImg{connection()};
    Table TDelegacion{connection()};
    Table TCodigoBarras{connection()};
    Table TTipoFormaPagoTicket{connection()};
    Table TUsuario{connection()};
    Table TTicket{connection()};
    Table TDtTicket{connection()};
    Table TCaja{connection()};
    Table TCierre{connection()};
    Table TMovimientosCaja{connection()};

    // The invoice list splices the workstation's filter text (SQL from the settings): it reads in
    // read-only auto-commit transactions of its own.
    Transaction m_soloLecturaFacturas{connection(), Transaction::Isolation::ReadOnly};
    Query QFacturas{connection()};
    Query QPedidos{connection()};
    Query QPedidosCompra{connection()};
    Query QArticulos{connection()};
    Query QProvincia{connection()};
    Query QCierre{connection()};
    Query QTickets{connection()};
    Query QTemporada{connection()};
    Query QDtFormaPagoCierre{connection()};
    Query QConsulta{connection()};
    // The customer's ticket lines of "Historial" (parameter C_CLIENTE), the VAT breakdown of a
    // ticket (c_ticket) and the sales by family of a closing (codigo) of the printer templates.
    Query QVerTickets{connection()};
    Query QDesgloseIvaTicket{connection()};
    Query QVentasPorFamiliaCierre{connection()};

    StoredProc SPGeneral{connection()};

    // ---- start-up and login ----
    // Work a later library does each time a fiscal year opens, after the login and the tables
    // (TicketBAI: the record files left unwritten, the count of records not accepted); one per
    // name, a second registration replacing the first. Its failures are logged, never stop the
    // opening.
    static void AlAbrirEjercicio(const QString &nombre, std::function<void(TDM &)> trabajo);
    void inicializarDB() override;
    void OpenTables(const QList<DataSet *> &T) override;
    // The login: true when accepted; raises "Error de usuario. Los datos de acceso no son válidos"
    // (and disconnects the fiscal year) after three refused attempts or a cancel.
    bool CompruebaUsuario();
    // Whether name and password are those of a user row (the cursor of TUsuario left on it).
    bool UsuarioValido(const QString &nombre, const QString &clave);
    // Prepares the invoice query with the workstation's base filter once the year is open. A filter
    // that does not prepare is taken out again (the design text stays) and a warning names the
    // setting; false then.
    bool PreparaFiltroFacturas();
    // The 63 tables opened at each connection, in their order.
    QList<DataSet *> TablasPrincipales();

    // ---- document utilities (TDMDocumentos.cpp) ----
    static int LineaOrderBy(const QStringList &strings);
    // Inserts `linea` before the last ORDER BY line (nothing when there is none or it is the first).
    static void InsertaAntesOrderBy(QStringList &sql, const QString &linea);
    void IniciarTarifas();
    QString LeerNombreTarifa(int numero) const;
    void GuardarNombreTarifa(int, const QString &) {}
    QString ProvinciaCorrespondiente(const QString &CPostal, Field *CampoProvincia);
    quint16 CPostalCorrespondiente(const QString &NombreProvincia);
    double UnidadesPorCaja(const QString &c_articulo);
    QString LeerResponsablePresupuesto() const;
    void GuardarResponsablePresupuesto(const QString &valor) const;
    QString LeerResponsableTransformacion() const;
    void GuardarResponsableTransformacion(const QString &valor) const;
    static QColor colorSegunSerie(const QString &c_serie);
    static bool CanOrderBy(const Field &f);
    void cambiarSigno(DataSet &d);
    // Every line of a pack article without a pattern takes the first pattern of its article whose
    // sizes give the line's sizes times one common whole factor (pattern and factor stored).
    void AsignaPacks(DataSet &ds);
    // That factor for one line and one pattern (11 sizes each); 0 when the pattern does not fit.
    static int FactorPack(const QList<double> &linea, const QList<double> &patron);
    int CopiarPresupuesto();
    int CrearAlbaranIncompleto(int C_albaran, bool Completar, const QString &NuevaSerie);
    int TransformacionPlantilla(int CodigoProceso, double factor);
    void ConfeccionAuto();
    void CalculoRiesgo(int c_cliente);
    void PasarPresupuestoAlbaran();

    // ---- codes of this module (TDMDocumentos.cpp) ----
    // Next negative code of a hidden sales delivery note / purchase note, as text.
    QString GeneradorNegativoAlbaran();
    QString GeneradorNegativoPedido();
    int Sig_codPartida();
    // Swaps the CODIGO of two rows (the second parks on its negative code meanwhile), all three
    // steps in one transaction: the caller's when open, else one committed here. `T` is refreshed.
    void IntercambiaCodigo(Table &T, int Codigo1, int Codigo2);
    // The same by table name (checked against the database's tables), without refreshing.
    void IntercambiaCodigoString(const QString &T, int Codigo1, int Codigo2);

    // ---- permissions, delegated ----
    bool ubberusuario() const { return Permisos.ubberusuario(); }
    int validausuario(const QString &Formulario) const { return Permisos.validausuario(Formulario); }
    bool RaisePermisosAccTotal(const QString &Formname) const { return Permisos.RaisePermisosAccTotal(Formname); }
    int validausuariocodigo(int codigo) const { return Permisos.validausuariocodigo(codigo); }
    bool PermisoImpreso(int codigo) const { return Permisos.PermisoImpreso(codigo); }

    // ---- shared services, delegated ----
    QString AbreConsultaDirecta(const QString &sql, bool aplicar, const QVariantList &p = {})
    {
        return Canal.AbreConsultaDirecta(sql, aplicar, p);
    }
    int AbreConsultaDirectaToInteger(const QString &sql, const QString &error, bool raise, bool aplicar,
                                     const QVariantList &p = {})
    {
        return Canal.AbreConsultaDirectaToInteger(sql, error, raise, aplicar, p);
    }
    void EjecutaComandoDirecto(const QString &sql, bool aplicar, const QVariantList &p = {})
    {
        Canal.EjecutaComandoDirecto(sql, aplicar, p);
    }
    MemDataSet &CDSQuery() { return Canal.CDSQuery(); }
    bool InsertaLog(const QString &Documento, const QString &c_documento, int c_cteprov, int c_temporada,
                    int c_agente, const QDateTime &FechaDocumento, const QString &c_articulo,
                    const QString &descripcion, int c_color, double cantidad, double precio, double dto)
    {
        return Log.InsertaLog(Documento, c_documento, c_cteprov, c_temporada, c_agente, FechaDocumento, c_articulo,
                              descripcion, c_color, cantidad, precio, dto);
    }

    // ---- record events (TDMEventos.cpp) ----
    void TClienteAfterInsert(DataSet &d) override;
    void TAlbaranAfterInsert(DataSet &d) override;
    void TPedidoAfterInsert(DataSet &d) override;
    void TArticuloNewRecord(DataSet &d) override;
    void TFacturaNewRecord(DataSet &d) override;
    void TProveedoresNewRecord(DataSet &d) override;
    void TFormaPagoNewRecord(DataSet &d) override;
    void NIFValidate(Field &Sender) override;
    void TClienteNewRecord(DataSet &d);
    void TClienteNIFSetText(Field &Sender, const QString &Text);
    void CODIGOPOSTALSetText(Field &Sender, const QString &Text);
    void TTemporadaNewRecord(DataSet &d);
    void TAcabadoTallaColorBeforePost(DataSet &d);
    void TTallaBeforePost(DataSet &d);
    void TSerieNewRecord(DataSet &d);
    void TDelegacionNewRecord(DataSet &d);
    void TImpresoAfterInsert(DataSet &d);
    void TFormularioBeforePost(DataSet &d);
    void TPresupuestoAfterInsert(DataSet &d);
    void TPresupuestoBeforePost(DataSet &d);
    void TPresupuestoACEPTADOGetText(Field &Sender, QString &Text, bool DisplayText);
    void TPresupuestoACEPTADOSetText(Field &Sender, const QString &Text);
    void TAlbaranNewRecord(DataSet &d);
    void TDtAlbaranCalcFields(DataSet &d);
    void TDtPedidoCompraCalcFields(DataSet &d);
    void CAJASChange(Field &Sender);
    void TPedidoNewRecord(DataSet &d);
    void TPedidoSUBTOTALGetText(Field &Sender, QString &Text, bool DisplayText);
    void TDtPedidoAfterPost(DataSet &d);
    void TPedidoVentaAfterInsert(DataSet &d);
    void TPedidoCompraAfterInsert(DataSet &d);
    void TFacturaProveedorNewRecord(DataSet &d);
    void TPagoNewRecord(DataSet &d);
    void TDocPagoC_PAGOGetText(Field &Sender, QString &Text, bool DisplayText);
    void TTransformacionesNewRecord(DataSet &d);
    void TTransformacionesAfterPost(DataSet &d);
    void TDtLineaSinArticuloBeforePost(DataSet &d);
    void DSDtLineaDataChange(DataSet &linea, Field *Field);

    // ---- delete guards (TDMBorrado.cpp) ----
    void TAlbaranBeforeDelete(DataSet &d);
    void TDtAlbaranBeforeDelete(DataSet &d);
    void TPedidoBeforeDelete(DataSet &d);
    void TDtPedidoBeforeDelete(DataSet &d);
    void TPedidoVentaBeforeDelete(DataSet &d);
    void TDtPedidoVentaBeforeDelete(DataSet &d);
    void TPedidoCompraBeforeDelete(DataSet &d);
    void TDtPedidoCompraBeforeDelete(DataSet &d);
    void TFacturaBeforeDelete(DataSet &d);
    // Refuses, in the user's words, deleting an invoice that is issued (TicketBAI record, paid or
    // remitted receipts or payment documents, a credit invoice referring to it, a later number in
    // its series). `compra`: a supplier invoice.
    void CompruebaBorradoFactura(bool compra, DataSet &d);
    void TFacturaProveedorBeforeDelete(DataSet &d);
    void TClienteBeforeDelete(DataSet &d);
    void TProveedoresBeforeDelete(DataSet &d);

    // ---- new-line and new-party defaults, stock warning (TDMDefectos.cpp) ----
    void DoDtAlbaranNewArticulo(const QString &C_Articulo, const QString &C_Divisa, int C_Cliente, DataSet &table,
                                int &TALLA, int &defaulttalla, int &c_color) override;
    void DoDtPedidoNewArticulo(const QString &C_Articulo, const QString &C_Divisa, int C_Proveedor, DataSet &table,
                               int &TALLA, int &defaulttalla, int &c_color) override;
    void DoAlbaranNewCliente(int C_Cliente) override;
    void DoPedidoNewProveedor(int C_Proveedor) override;
    void DoPresupuestoNewCliente(int C_Cliente);
    void DoDtPresupuestoNewArticulo(const QString &C_Articulo, const QString &C_Divisa, int C_Cliente, DataSet &table);
    void TControlStocksAfterPost(DataSet &d) override;

    // ---- point of sale (TDMTPV.cpp) ----
    void TTicketNewRecord(DataSet &d);
    void TDtTicketNewRecord(DataSet &d);
    // What TDtTicketNewRecord sets, for a line written without an edit buffer: the ticket's link
    // and the fields' defaults, a new line code and warehouse 1.
    Row ValoresNuevaLineaTicket();
    // Its two fields, found by name once per generation of the lines' fields.
    struct CamposNuevaLinea {
        quint64 generacion = 0;
        Field *codigo = nullptr, *almacen = nullptr;
    } m_camposNuevaLinea;
    void TDtTicketAfterPost(DataSet &d);
    // Re-reads the totals the line triggers keep on the ticket in hand (subtotal, units).
    void ReleerTotalesTicket();
    void TCajaNewRecord(DataSet &d);
    void TCierreNewRecord(DataSet &d);
    void TCierreCalcFields(DataSet &d);
    void DSCierreDataChange(Field *Field);
    void TMovimientosCajaNewRecord(DataSet &d);
    bool NuevoArticuloTicket(DataSet &Dataset);
    int PonerNTicket();
    int CierreActualTPV(int caja);
    void RecalcularCierre(int Codigo);
    // Whether the closing's cash has been counted: closed, or a final figure entered.
    static bool CierreArqueado(const DataSet &cierre);
    // Files a cash movement in the open closing of this workstation's desk, or in `cierre` when
    // given (the closing form files in the closing on screen).
    void altaIngresosGastos(double d, const QString &concepto, int tipo, int cierre = 0);
    int TicketAAlbaran(int c_ticket);
    // The series of a desk; raises "No se encuentra la Caja %s" when it does not exist.
    QString SerieCaja(int caja);

    // ---- a lost server connection (TDMConexion.cpp) ----
    // The next action after the server or the network went away: attaches the fiscal year again
    // and lets each registered owner put its work back (the sale in hand). False when nothing was
    // lost. Raises TErrorConexion ("RSE_CONEXION_SIN_SERVIDOR") while the server is still away.
    // Open datasets keep their rows and prepare their statements again when next used.
    bool RecuperarConexion();
    // `f` runs after each reconnection, before the action that caused it goes on.
    void AlRecuperarConexion(const void *dueno, std::function<void()> f);
    void QuitaAlRecuperarConexion(const void *dueno);
    // Whether `error` is (or follows from) a lost server connection.
    bool EsConexionPerdida(std::exception_ptr error) const;
    // What the default error handler shows of `error`: a lost connection once as
    // "WRN_CONEXION_PERDIDA" and not again until it is back, except after a failed attempt to
    // reconnect; false = nothing to show.
    bool FiltraError(std::exception_ptr error, QString &texto);
    // Installs FiltraError in the error handler and RecuperarConexion before each user action
    // (the program's windows); undone by the destructor.
    void VigilarConexion();
    // A window that shows the connection's state on a line of its own (the counter's) while it
    // lives: meanwhile a lost connection is told once ("WRN_CONEXION_PERDIDA_LINEA") and then only
    // on that line, failed reconnections included, until it is back.
    void LineaEstadoConexion(bool alta);
    // Whether the fiscal year's connection is lost now (waiting for RecuperarConexion).
    bool ConexionPerdida() const;

    // The workstation settings this module reads.
    const TLocalConfig &config() const;

private:
    static QMap<QString, std::function<void(TDM &)>> &trabajosAlAbrir();
    void preparaTablas();
    void preparaConsultas();
    void preparaEventos();
    void preparaBorrado();
    void preparaTPV();
    void enlazaCamposTDM(DataSet &d);
    // Adds `extra` after the current afterOpen hook of `d` (the base module's field bindings stay).
    void trasAbrir(DataSet &d, std::function<void(DataSet &)> extra);
    StoredProc &procedimiento(const QString &nombre);
    // The warehouse setting as text: empty, or a whole number (anything else raises).
    QVariant almacenDefecto() const;
    // The shop's first warehouse, for a sale whose article and workstation name none; raises when
    // the shop has no warehouse.
    int primerAlmacen();
    // The article code of a new line: as typed, or decoded from the internal bar code.
    QString codigoArticuloLinea(const QString &C_Articulo, int &TALLA, int &defaulttalla, int &c_color,
                                bool &decodificado);
    void codigoTrasInsertar(DataSet &d, const char *proc);
    void auditaBorrado(const char *evento, DataSet &cabecera, DataSet *lineas, const char *campoTercero,
                       const char *campoAgente, const char *campoFecha, const char *campoReferencia,
                       bool subtotalEnCantidad, const char *campoImporte, bool conTemporada);

    const TLocalConfig *m_config;
    bool m_enCambioLinea = false;
    // Lost connection: told the user already; a reconnection attempt failed since; hooks installed.
    bool m_avisadaPerdida = false;
    bool m_reintentoFallido = false;
    bool m_vigilando = false;
    int m_lineasConexion = 0;
    QList<QPair<const void *, std::function<void()>>> m_alRecuperar;
    QString m_filtroFacturas;   // the base filter line spliced into QFacturas, empty when none
    // Colour names of the purchase order whose lines are shown, read once per order (and once per
    // colour typed that the order did not have yet), never once per line.
    struct ColoresPedido {
        bool leido = false;
        QVariant pedido;
        QHash<int, QString> nombres;
    } m_coloresPedido;
};
