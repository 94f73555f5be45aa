#pragma once

// The base data module of the fiscal-year database: the tables every document and master form
// works on first, the next-code and new-record-defaults procedures, the shared field handlers and
// the current company record. The main data module derives from it and replaces a handler by
// overriding the virtual function of the same name: every dataset hook calls the virtual at the
// time of the event.
//
//   TDM : public TDMPadre { void TClienteAfterInsert(DataSet &d) override; ... };
//   dm.TCliente.insert();               // TClienteAfterInsert puts the next code into CODIGO
//   dm.DevuelveCodigo("PRETRASACONTADORCLIENTE", code);   // a cancelled new record
//
// Datasets work on the DBFArvelo stack of TDMDB: auto-commit unless a transaction is started.
// TFactura's beforePost, afterPost and onPostError hooks also carry the invoice-numbering
// transaction: a derived module overrides the virtual handlers and leaves those hooks as bound.

#include "data/TDatosEmpresa.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Table.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <unordered_map>

class DbError;
class TDMDB;
class Transaction;

class TDMPadre
{
    // First members: the datasets below are built on them.
    TDMDB &m_dmdb;
    Connection &m_conn;

public:
    explicit TDMPadre(TDMDB &dmdb);
    virtual ~TDMPadre();
    TDMPadre(const TDMPadre &) = delete;
    TDMPadre &operator=(const TDMPadre &) = delete;

    TDMDB &dmdb() const { return m_dmdb; }
    Connection &connection() const { return m_conn; }

    // ---- state ----
    bool Complete = true;          // engine errors translated (true) or raw
    TDatosEmpresa DatosEmpresa;
    bool Cambiando = false;        // guard of the currency-change handler
    bool CambiandoFecha = false;   // guard of the date clean-up handler
    // Progress of inicializarDB/OpenTables (the splash window): a new task, then one step each.
    std::function<void(const QString &tarea, int pasos)> Tarea;
    std::function<void()> Paso;
    // The engine-error translator: raises the program's message; returning drops the error.
    // Unset: the data layer's translator (TraduceErrorBD).
    std::function<void(const DbError &)> TraductorErrores;

    // ---- datasets ----
    Table TCliente{m_conn};
    Table TArticulo{m_conn};
    Table TFormaPago{m_conn};
    Table TBanco{m_conn};
    Table TAlbaran{m_conn};
    Table TDtAlbaran{m_conn};
    Table TFactura{m_conn};
    Table TIva{m_conn};
    Table TSerie{m_conn};
    Query QDetallesFactura{m_conn};
    Table TDivisa{m_conn};
    Table TRecibo{m_conn};
    Table TDiaNoNatural{m_conn};
    Table TDtFormaPago{m_conn};
    Table TListado{m_conn};
    Table TProveedores{m_conn};
    Table TPedido{m_conn};
    Table TFacturaProveedor{m_conn};
    Query QDtFacturaProveedor{m_conn};
    Table TDtPedido{m_conn};
    Table TCobro{m_conn};

    StoredProc SPNuevoArticuloDtAlbaran{m_conn};
    StoredProc SPNuevoArticuloDtPedido{m_conn};
    StoredProc SPNuevoClienteAlbaran{m_conn};
    StoredProc SPNuevoProveedorPedido{m_conn};
    StoredProc SPNuevoClienteFactura{m_conn};
    StoredProc SPNuevoProveedorFactura{m_conn};

    // ---- opening ----
    virtual void OpenTables(const QList<DataSet *> &T);
    virtual void inicializarDB();
    // Opens and moves to the first row; a table without rights stays closed with property
    // "Tag" = 1 and no message; other engine errors go to the translator.
    void AbreTablaPermisos(DataSet &D);

    // ---- new-record defaults of documents ----
    virtual void DoDtAlbaranNewArticulo(const QString &C_Articulo, const QString &C_Divisa, int C_Cliente,
                                        DataSet &table, int &TALLA, int &defaulttalla, int &c_color);
    virtual void DoDtPedidoNewArticulo(const QString &C_Articulo, const QString &C_Divisa, int C_Proveedor,
                                       DataSet &table, int &TALLA, int &defaulttalla, int &c_color);
    virtual void DoAlbaranNewCliente(int C_Cliente);
    virtual void DoPedidoNewProveedor(int C_Proveedor);
    void DoFacturaNewCliente(int C_Cliente);
    void DoFacturaNewProveedor(int C_Proveedor);

    // ---- next codes ----
    // SIGCOD of a PC_<T>SIGUIENTE procedure, in the current transaction of the module's stack.
    int SiguienteCodigo(const QString &procedimiento);
    // Stores SIGCOD in the dataset's field "codigo" and returns it.
    int NuevoCodigo(DataSet &Dataset, const QString &NombreProcedure);
    // Assigns DbSuggest; when the assignment is refused tries the following values, at most 11
    // more times, then raises the last refusal.
    void SugiereCodigo(DataSet &Dataset, Field &campo, const QVariant &DbSuggest);
    // Gives a proposed code back through its PRETRASACONTADOR<T> procedure. The procedure steps
    // the generator back only while it still stands at that code, so a code another workstation
    // took meanwhile is never handed out again. Runs inside an open transaction of the stack, or
    // in its own committed one.
    void DevuelveCodigo(const QString &procedimiento, int codigo);
    // The same in the transaction `t` (a record form's, its opener's or its own).
    static void DevuelveCodigo(Transaction &t, const QString &procedimiento, int codigo);

    // ---- invoice numbering ----
    // PARNUMEROFACTURA of PNUMEROFACTURAVALIDO: the next valid number of the series, `noContar`
    // (the invoice's own number) not counted as taken.
    QVariant NumeroFacturaValido(const QVariant &serie, const QVariant &noContar);
    void RequestNUMEROFACTURA(DataSet &ds);
    void AumentarNumeroFactura(DataSet &dataset);
    void TSerieLocalizar(const QVariant &C_Serie);
    // Takes the invoice's number inside the posting transaction with its series row locked:
    // a number proposed by RequestNUMEROFACTURA (or none) becomes the next free one of the series,
    // and the series counter advances in the same transaction. A typed number is kept. A lock
    // held by another workstation is waited out and retried (ConflictRetry).
    void NumeraFacturaAlGrabar(DataSet &factura);
    // Set while an invoice record form is open: a new invoice or supplier invoice is posted
    // without a number and without touching its series row, so an open form never holds the
    // counter; the form fixes the number on accepting (TServicioFactura::FijarNumeroFactura).
    bool NumeracionAlAceptar = false;

    // ---- supplier-invoice and lot numbering (same rules as customer invoices) ----
    QVariant NumeroFacturaPagoValido(const QVariant &serie, const QVariant &noContar);
    void RequestNumeroFacturaPagoValido(DataSet &dataset);
    void AumentarNumeroFacturaPago(DataSet &dataset);
    void NumeraFacturaPagoAlGrabar(DataSet &factura);
    // NUMEROLOTE := the next lot number of the row's series. The procedure advances the series
    // counter itself, so the number is taken in the current transaction (or one of its own,
    // committed at once) and never handed out twice.
    void RequestNumeroLoteValido(DataSet &dataset);
    // Lot numbers advance only through RequestNumeroLoteValido.
    void AumentarNumeroLote(DataSet &) {}

    // ---- record handlers ----
    virtual void TClienteAfterInsert(DataSet &d);
    virtual void TProveedoresAfterInsert(DataSet &d);
    virtual void TBancoAfterInsert(DataSet &d);
    virtual void TAlbaranAfterInsert(DataSet &d);
    virtual void TPedidoAfterInsert(DataSet &d);
    virtual void TDtAlbaranNewRecord(DataSet &d);
    virtual void TDtPedidoNewRecord(DataSet &d);
    virtual void TReciboNewRecord(DataSet &d);
    virtual void TDiaNoNaturalNewRecord(DataSet &d);
    virtual void TIvaNewRecord(DataSet &d);
    virtual void TFormaPagoNewRecord(DataSet &d);
    virtual void TDtFormaPagoNewRecord(DataSet &d);
    virtual void TListadoBeforePost(DataSet &d);
    virtual void TIvaBeforePost(DataSet &d);
    virtual void TFacturaBeforePost(DataSet &d);
    virtual void TFacturaProveedorBeforePost(DataSet &d);
    virtual void TArticuloNewRecord(DataSet &d);
    virtual void TProveedoresNewRecord(DataSet &d);
    virtual void TFacturaNewRecord(DataSet &d);
    virtual void TDivisaBeforeDelete(DataSet &d);
    virtual void TControlStocksAfterPost(DataSet &d);
    virtual void TArticuloStockAfterPost(DataSet &d);

    // ---- error handlers (the data layer's shared ones) ----
    virtual void TGeneralPostError(DataSet &d, const std::exception &e, DataAction &action);
    virtual void TGeneralDeleteError(DataSet &d, const std::exception &e, DataAction &action);
    virtual void TGeneralEditError(DataSet &d, const std::exception &e, DataAction &action);
    virtual void TFacturaPostError(DataSet &d, const std::exception &e, DataAction &action);

    // ---- shared field handlers ----
    virtual void MayusculasSetText(Field &Sender, const QString &Text);
    virtual void SiNoGetText(Field &Sender, QString &Text, bool DisplayText);
    virtual void SiNoSetText(Field &Sender, const QString &Text);
    virtual void DateTimeToFechaGetText(Field &Sender, QString &Text, bool DisplayText);
    virtual void FechaToDateTimeSetText(Field &Sender, const QString &Text);
    virtual void FechaSinHoraChange(Field &Sender);
    virtual void FacturaGetText(Field &Sender, QString &Text, bool DisplayText);
    virtual void TReciboC_COBROGetText(Field &Sender, QString &Text, bool DisplayText);
    virtual void TAlbaranNullGetText(Field &Sender, QString &Text, bool DisplayText);
    virtual void TAlbaranNullSetText(Field &Sender, const QString &Text);
    virtual void NIFSetText(Field &Sender, const QString &Text);
    virtual void NIFValidate(Field &Sender);
    virtual void CuentaCorrienteValidate(Field &Sender);
    virtual void TBancoAGENCIAValidate(Field &Sender);
    virtual void TAlbaranC_DIVISAChange(Field &Sender);
    virtual void TArticuloC_DIVISAChange(Field &Sender);

    // The rules behind the handlers, for other modules and tests.
    static QString Mayusculas(const QString &texto);
    static void AsignaMayusculas(Field &f, const QString &texto);
    static QString LimpiaNIF(const QString &texto);
    // Bank-account check digits as a number text ("5" for 05); a non-digit raises.
    static QString DigitosControlCCC(const QString &entidad, const QString &oficina, const QString &cuenta);
    // The refusal of a bank-account part longer than 10 characters.
    static void CompruebaLongitudCC(const Field &f);
    // Bank data of a dataset that has them: entity, office, control digits and account shown and
    // typed as digit strings with their leading zeros (4, 4, 2 and 10 digits); IBAN and BIC typed
    // as the bank writes them and taken only when the IBAN checks and the BIC has its ISO form.
    static void EnlazaDatosBancarios(DataSet &d);

private:
    void preparaDatasets();
    void enlazaCampos(DataSet &d);
    void cambioDivisa(Field &f);
    void traduce(const DbError &e);
    Transaction &transaccion() const;

    // One kind of series number: its field, its TSERIE counter and its validating procedure.
    struct Numeracion {
        const char *campo;
        const char *contador;
        const char *procedimiento;
    };
    static const Numeracion kFactura;
    static const Numeracion kFacturaPago;
    QVariant numeroValido(const Numeracion &n, const QVariant &serie, const QVariant &noContar);
    void numeraAlGrabar(DataSet &doc, const Numeracion &n, const QVariant &propuesto);
    void aumentaContador(DataSet &doc, const Numeracion &n);
    // Binds the hooks that number a new document of `t` in its posting transaction.
    void enlazaNumeracion(Table &t, const Numeracion &n, QVariant &propuesto, bool &txPropia,
                          const std::function<void(DataSet &)> &antesDeGrabar,
                          const std::function<void(DataSet &, const std::exception &, DataAction &)> &errorGrabar);

    // The number RequestNUMEROFACTURA proposed for the invoice being inserted.
    QVariant m_numeroPropuesto;
    // NumeraFacturaAlGrabar started the transaction itself: committed after the post.
    bool m_facturaTxPropia = false;
    QVariant m_numeroPagoPropuesto;
    bool m_facturaPagoTxPropia = false;
    // The next-code procedures run so far, each prepared once: a counter asks for a line's code at
    // every scan.
    std::unordered_map<QString, std::unique_ptr<Statement>> m_siguientes;
};
