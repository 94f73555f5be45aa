#include "documents/treasury/TFRDatosDocumento.h"

#include "core/TUtilMensajes.h"
#include "core/TIdioma.h"
#include "data/TDM.h"
#include "masters/common/TConstructorCampos.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/db/Statement.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DialogService.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

const LadoDocumento &LadoDocumento::Cobro()
{
    static const LadoDocumento lado{true,
                                    "TFRDatosDocumentoCobro",
                                    "Datos del documento de cobro",
                                    "C_CLIENTE",
                                    "TCLIENTE",
                                    "ENTIDAD;AGENCIA;CUENTACORRIENTE;DIGITOCONTROL;IBAN;BIC",
                                    "RSE_REM_CLIENTE_NO_ENCONTRADO",
                                    "C_COBRO",
                                    "TCOBRO",
                                    "PRETRASACONTADORRecibo"};
    return lado;
}

const LadoDocumento &LadoDocumento::Pago()
{
    static const LadoDocumento lado{false,
                                    "TFRDatosDocumentoPago",
                                    "Datos del documento de Pago",
                                    "C_PROVEEDOR",
                                    "TPROVEEDOR",
                                    "ENTIDAD;AGENCIA;CUENTACORRIENTE;NOMBREBANCO;DIRECCIONBANCO;POBLACIONBANCO;CPOSTALBANCO;"
                                    "TELEFONOBANCO;FAXBANCO",
                                    "RSE_REM_PROVEEDOR_NO_ENCONTRADO",
                                    "C_PAGO",
                                    "TPAGO",
                                    "PRETRASACONTADORDocPago"};
    return lado;
}

TFRDatosDocumento::TFRDatosDocumento(const LadoDocumento &lado, QWidget *owner)
    : TFRCustomDatos(owner), m_dm(DmRegistro()), m_lado(lado)
{
    setObjectName(QLatin1String(m_lado.nombre));
    setWindowTitle(QString::fromUtf8(m_lado.titulo));
    TablaDatos = TablaRegistro(owner, m_lado.cobro ? static_cast<DataSet &>(m_dm.TRecibo) : m_dm.TDocPago);
    C_CobroPago = TablaDatos->fieldByName(QLatin1String(m_lado.enlace));
    NombreCampoCliente = m_lado.cobro ? QStringLiteral("C_Cliente") : QStringLiteral("C_Proveedor");
    CrearControles();
}

void TFRDatosDocumento::CrearControles()
{
    const bool cobro = m_lado.cobro;
    for (DataSet *t : {static_cast<DataSet *>(&m_dm.TBanco), static_cast<DataSet *>(&m_dm.TDivisa),
                       static_cast<DataSet *>(cobro ? static_cast<DataSet *>(&m_dm.TCliente) : &m_dm.TProveedores)})
        if (!t->active())
            t->open();
    // The banks' list is short and may have grown at another workstation since it was read.
    m_dm.TBanco.refresh();
    m_pagina = new QWidget(Panel3);
    qobject_cast<QVBoxLayout *>(Panel3->layout())->addWidget(m_pagina);
    TConstructorCampos c(m_pagina, TablaDatos);
    c.edit(QStringLiteral("DBEImporte"), QStringLiteral("Importe"), QStringLiteral("IMPORTE"));
    c.fecha(QStringLiteral("DBEExpedido"), QStringLiteral("Expedido"), QStringLiteral("FECHAEXPEDICION"));
    c.fecha(QStringLiteral("DBEVencimiento"), QStringLiteral("Vencimiento"), QStringLiteral("FECHAVENCIMIENTO"));
    // The invoice as the user knows it: its series and number (and, for a supplier's, its own
    // number), never the internal code.
    auto soloLectura = [this](const char *nombre) {
        auto *e = new QLineEdit(m_pagina);
        e->setObjectName(QLatin1String(nombre));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        return e;
    };
    auto fila = [&](const char *etiqueta, const QString &texto, std::initializer_list<QWidget *> ws) {
        auto *h = new QHBoxLayout;
        for (QWidget *w : ws)
            h->addWidget(w);
        c.layout()->addRow(c.etiqueta(QString::fromLatin1(etiqueta), texto), h);
    };
    EFactura = soloLectura("EFactura");
    ESerieFactura = soloLectura("ESerieFactura");
    ESerieFactura->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("WWWW")));
    fila("LEFactura", cobro ? QStringLiteral("Factura") : QStringLiteral("Factura Compra"), {ESerieFactura, EFactura});
    if (!cobro) {
        ENumeroProveedor = soloLectura("ENumeroProveedor");
        fila("LENumeroProveedor", QStringLiteral("S/N Factura"), {ENumeroProveedor});
    }
    DBECliente = new DBEdit(m_pagina);
    DBECliente->setObjectName(QStringLiteral("DBECliente"));
    DBECliente->bind(TablaDatos, QLatin1String(m_lado.campoParte));
    DBECliente->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
    ENombreCliente = soloLectura("ENombreCliente");
    BBuscarCliente = new QPushButton(QStringLiteral("..."), m_pagina);
    BBuscarCliente->setObjectName(QStringLiteral("BBuscarCliente"));
    fila("LDBECliente", cobro ? QStringLiteral("Cliente") : QStringLiteral("Proveedor"), {DBECliente, ENombreCliente, BBuscarCliente});
    connect(BBuscarCliente, &QPushButton::clicked, this, [this] { runGuarded([this] { BuscarCliente(); }); });
    if (cobro) {
        EFechaMandato = soloLectura("EFechaMandato");
        fila("LEFechaMandato", QStringLiteral("F. Firma Mandato"), {EFechaMandato});
    }
    DBEBanco = new DBEdit(m_pagina);
    DBEBanco->setObjectName(QStringLiteral("DBEBanco"));
    DBEBanco->bind(TablaDatos, QStringLiteral("C_BANCO"));
    DBEBanco->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000000")));
    DBLBanco = new DBLookupCombo(m_pagina);
    DBLBanco->setObjectName(QStringLiteral("DBLBanco"));
    DBLBanco->bind(TablaDatos, QStringLiteral("C_BANCO"));
    DBLBanco->setListSource(&m_dm.TBanco, QStringLiteral("CODIGO"), QStringLiteral("NOMBRE"));
    fila("LDBEBanco", QStringLiteral("Banco  Negociador"), {DBEBanco, DBLBanco});
    DBENumeroCobro = c.edit(QStringLiteral("DBENumeroCobro"), cobro ? QStringLiteral("Nº Cobro") : QStringLiteral("Nº Pago"),
                            QLatin1String(m_lado.enlace));
    DBENumeroCobro->setReadOnly(true);
    c.edit(QStringLiteral("DBEConcepto"), QStringLiteral("Concepto"), QStringLiteral("CONCEPTO"));
    DBLDivisa = c.lookup(QStringLiteral("DBLDivisa"), QStringLiteral("Divisa"), QStringLiteral("C_DIVISA"), &m_dm.TDivisa,
                         QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
    c.check(QStringLiteral("DBCBPagado"), QStringLiteral("Pagado"), QStringLiteral("PAGADO"));
    c.check(QStringLiteral("DBCBDevuelto"), QStringLiteral("Devuelto"), QStringLiteral("DEVUELTO"));
    DBECodigo->bind(TablaDatos, QStringLiteral("CODIGO"));
    // The row's own code, under its caption, among the document's data.
    if (QLayout *arriba = DBECodigo->parentWidget() ? DBECodigo->parentWidget()->layout() : nullptr)
        arriba->removeWidget(DBECodigo);
    fila("LDBECodigo", cobro ? QStringLiteral("Doc. Cobro") : QStringLiteral("Doc. Pago"), {DBECodigo});

    auto *grupo = new QGroupBox(QStringLiteral("Datos Banco"), m_pagina);
    grupo->setObjectName(QStringLiteral("GBDatosBanco"));
    c.layout()->addRow(grupo);
    m_banco = grupo;
    TConstructorCampos b(grupo, TablaDatos);
    b.edit(QStringLiteral("DBENombreBanco"), QStringLiteral("Nombre"), QStringLiteral("NOMBREBANCO"));
    b.edit(QStringLiteral("DBEDireccionBanco"), QStringLiteral("Dirección"), QStringLiteral("DIRECCIONBANCO"));
    b.edit(QStringLiteral("DBEPoblacionBanco"), QStringLiteral("Población"), QStringLiteral("POBLACIONBANCO"));
    b.edit(QStringLiteral("DBECPostalBanco"), QStringLiteral("C.P."), QStringLiteral("CPOSTALBANCO"));
    b.edit(QStringLiteral("DBETelefonoBanco"), QStringLiteral("Teléfono"), QStringLiteral("TELEFONOBANCO"));
    b.edit(QStringLiteral("DBEFaxBanco"), QStringLiteral("Fax"), QStringLiteral("FAXBANCO"));
    b.edit(QStringLiteral("DBEEntidad"), QStringLiteral("Entidad"), QStringLiteral("ENTIDAD"));
    b.edit(QStringLiteral("DBEAgencia"), QStringLiteral("Oficina"), QStringLiteral("AGENCIA"));
    b.edit(QStringLiteral("DBEDigitoControl"), QStringLiteral("D.C."), QStringLiteral("DIGITOCONTROL"))->setReadOnly(true);
    b.edit(QStringLiteral("DBECuenta"), QStringLiteral("Cuenta"), QStringLiteral("CUENTACORRIENTE"));

    // The party's bank data follow a change of party, also when the same code is typed again.
    connect(TablaDatos, &DataSet::recordChanged, this, [this](Field *f) {
        if (f && f->fieldName().compare(NombreCampoCliente, Qt::CaseInsensitive) == 0)
            runGuarded([this] { MostrarReferencias(); });
        if (!f || !Acabado || f->fieldName().compare(NombreCampoCliente, Qt::CaseInsensitive) != 0)
            return;
        if (!TablaDatos->isEditing())
            return;
        Acabado = false;
        try {
            CopiarDatosBanco();
        } catch (...) {
            Acabado = true;
            throw;
        }
        Acabado = true;
    });
}

void TFRDatosDocumento::MostrarReferencias()
{
    const bool cobro = m_lado.cobro;
    const QVariant factura = TablaDatos->fieldValue(cobro ? QStringLiteral("C_FACTURA") : QStringLiteral("C_FACTURAPAGO"));
    const QVariant parte = TablaDatos->fieldValue(QLatin1String(m_lado.campoParte));
    // One read by key in the form's transaction: the invoice and the party as they stand now.
    Statement st(m_dm.connection(), TransaccionDe(*TablaDatos));
    st.prepare(cobro ? QStringLiteral("SELECT F.C_SERIE, F.NUMEROFACTURA, CAST(NULL AS VARCHAR(10)), C.RAZONSOCIAL, "
                                      "C.FECHAFIRMAMANDATO FROM RDB$DATABASE LEFT JOIN TFACTURA F ON F.CODIGO = ? "
                                      "LEFT JOIN TCLIENTE C ON C.CODIGO = ?")
                     : QStringLiteral("SELECT F.C_SERIE, F.NUMEROFACTURAPAGO, F.FACTURAPROVEEDOR, P.RAZONSOCIAL, "
                                      "CAST(NULL AS TIMESTAMP) FROM RDB$DATABASE LEFT JOIN TFACTURAPAGO F ON F.CODIGO = ? "
                                      "LEFT JOIN TPROVEEDOR P ON P.CODIGO = ?"));
    st.setParam(0, factura);
    st.setParam(1, parte);
    st.execute();
    QList<Row> r;
    st.fetchRows(r, 1);
    st.close();
    const Row vacia{QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
    const Row &x = r.isEmpty() ? vacia : r[0];
    ESerieFactura->setText(x.value(0).toString().trimmed());
    EFactura->setText(x.value(1).toString());
    if (ENumeroProveedor)
        ENumeroProveedor->setText(x.value(2).toString().trimmed());
    ENombreCliente->setText(x.value(3).toString().trimmed());
    if (EFechaMandato)
        EFechaMandato->setText(x.value(4).isNull() ? QString() : x.value(4).toDate().toString(QStringLiteral("dd/MM/yyyy")));
}

void TFRDatosDocumento::FormCreate()
{
    Acabado = true;
    if (TablaDatos->state() == DataSetState::Edit)
        ComprobarBloqueo(C_CobroPago && !C_CobroPago->isNull());
    TFRCustomDatos::FormCreate();
    repetible = false;
    OnCancelaCodigo = [this](const QVariant &codigo) { CancelaCodigo(codigo); };
    if (TablaDatos->state() == DataSetState::Insert) {
        const QVariant defecto = m_dm.connection().selectValue(
            QStringLiteral("SELECT FIRST 1 CODIGO FROM TDIVISA WHERE PORDEFECTO = 1 ORDER BY CODIGO"));
        if (!defecto.isNull())
            TablaDatos->fieldByName(QStringLiteral("C_DIVISA"))->setValue(defecto);
    }
    MostrarReferencias();
    // A document changed here is marked: its invoice's receipts are no longer rebuilt without
    // asking when the invoice's total changes.
    auto previo = BeforeAceptarCambios;
    BeforeAceptarCambios = [this, previo] {
        if (previo)
            previo();
        MarcarEditadoAMano();
    };
}

void TFRDatosDocumento::MarcarEditadoAMano()
{
    if (TablaDatos->state() != DataSetState::Edit)
        return;
    Field *marca = TablaDatos->findField(QStringLiteral("EDITADOAMANO"));
    if (!marca)
        return;
    static const char *const aMano[] = {"IMPORTE", "FECHAEXPEDICION", "FECHAVENCIMIENTO", "C_DIVISA", "C_BANCO", "C_CLIENTE",
                                        "C_PROVEEDOR", "NOMBREBANCO", "DIRECCIONBANCO", "POBLACIONBANCO", "CPOSTALBANCO",
                                        "TELEFONOBANCO", "FAXBANCO", "ENTIDAD", "AGENCIA", "CUENTACORRIENTE", "IBAN", "BIC",
                                        "CONCEPTO"};
    for (const char *n : aMano)
        if (Field *f = TablaDatos->findField(QString::fromLatin1(n)))
            // An editor that wrote back an empty text has not changed an empty value.
            if (f->value().toString().trimmed() != f->oldValue().toString().trimmed()) {
                marca->setValue(1);
                return;
            }
}

void TFRDatosDocumento::ComprobarBloqueo(bool enRemesa)
{
    DBLDivisa->setEnabled(false);
    if (enRemesa) {
        DBEBanco->setEnabled(false);
        DBLBanco->setEnabled(false);
    }
    if (!enRemesa || !CobroPagoCerrado())
        return;
    if (!TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_REM_DOCUMENTO_CERRADO"), {C_CobroPago->asString()})) {
        TablaDatos->cancel();
        Consultando = true;
        PonerSoloLectura(true);
    }
}

void TFRDatosDocumento::PonerSoloLectura(bool soloLectura)
{
    TFRCustomDatos::PonerSoloLectura(soloLectura);
    if (BBuscarCliente)
        BBuscarCliente->setEnabled(!soloLectura);
}

bool TFRDatosDocumento::CobroPagoCerrado()
{
    const QVariant codigo = C_CobroPago ? C_CobroPago->value() : QVariant();
    if (codigo.isNull())
        return false;
    DataSet &remesas = m_lado.cobro ? static_cast<DataSet &>(m_dm.TCobro) : m_dm.TPago;
    if (remesas.active() && !remesas.isEmpty() && remesas.fieldValue(QStringLiteral("CODIGO")) == codigo)
        return remesas.fieldValue(QStringLiteral("EMITIDO")).toInt() == 1
               || remesas.fieldValue(QStringLiteral("CONTABILIZADO")).toInt() == 1;
    Statement st(m_dm.connection(), TransaccionDe(*TablaDatos));
    st.prepare(QStringLiteral("SELECT EMITIDO, CONTABILIZADO FROM %1 WHERE CODIGO = ?").arg(QLatin1String(m_lado.tablaRemesa)));
    st.setParam(0, codigo);
    st.execute();
    QList<Row> r;
    st.fetchRows(r, 1);
    st.close();
    return !r.isEmpty() && (r[0].value(0).toInt() == 1 || r[0].value(1).toInt() == 1);
}

void TFRDatosDocumento::CopiarDatosBanco()
{
    const QString campoParte = QLatin1String(m_lado.campoParte);
    const QStringList campos = QString::fromLatin1(m_lado.camposBanco).split(QLatin1Char(';'));
    const QVariant codigo = TablaDatos->fieldValue(campoParte);
    QList<Row> r;
    if (!codigo.isNull()) {
        // Column and table names are the side's own, never typed; the code is bound.
        Statement st(m_dm.connection(), TransaccionDe(*TablaDatos));
        st.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE CODIGO = ?").arg(campos.join(QStringLiteral(", ")), QLatin1String(m_lado.tablaParte)));
        st.setParam(0, codigo);
        st.execute();
        st.fetchRows(r, 1);
        st.close();
    }
    if (r.isEmpty())
        throw DataSetError(TraduceMensaje(QLatin1String(m_lado.msgSinParte)));
    if (!TablaDatos->isEditing())
        TablaDatos->edit();
    for (int i = 0; i < campos.size(); ++i)
        TablaDatos->fieldByName(campos[i])->setValue(r[0].value(i));
}

void TFRDatosDocumento::CancelaCodigo(const QVariant &codigo)
{
    DevolverCodigo(*TablaDatos, QLatin1String(m_lado.retrasarContador), codigo);
}
