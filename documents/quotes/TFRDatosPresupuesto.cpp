#include "documents/quotes/TFRDatosPresupuesto.h"

#include "core/TIdioma.h"
#include "data/TTallas.h"
#include "documents/quotes/RiesgoPresupuesto.h"
#include "forms/framework/GestionBrowses.h"
#include "forms/framework/TFRMemoDB.h"
#include "masters/articles/TFRArticulosAlmacen.h"
#include "masters/common/TConstructorCampos.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/Query.h"
#include "platform/db/SilentAbort.h"
#include "platform/db/Statement.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBRadioGroup.h"
#include "platform/ui/DialogService.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

TFRDatosPresupuesto::TFRDatosPresupuesto(QWidget *owner)
    : TFRCDMDAlbaranPadre(owner)
{
    setObjectName(QStringLiteral("TFRDatosPresupuesto"));
    setWindowTitle(QStringLiteral("Presupuesto"));
    // The document is a quote, not a delivery note.
    if (auto *t = findChild<QLabel *>(QStringLiteral("LDatosAlbaran")))
        t->setText(QStringLiteral("Datos del Presupuesto"));
    TDM &d = DmRegistro();
    TablaDatos = TablaRegistro(owner, d.TPresupuesto);
    TDetail = &d.TDtPresupuesto;
    TAsociado = &d.TCliente;
    CampoAsociacion = QStringLiteral("C_CLIENTE");
    DetailIndexName = QStringLiteral("C_PRESUPUESTO;NUMEROPARTIDA;ORDEN;CODIGO");
    DetailMasterField = QStringLiteral("CODIGO");
    if (TDetail->masterSource() != TablaDatos) {
        PonerEnMasterDetail(*TDetail, TablaDatos, QStringLiteral("C_PRESUPUESTO"), DetailMasterField);
        TDetail->setDetailFields(QStringLiteral("C_PRESUPUESTO"));
    }
    TDetail->setIndexFieldNames(DetailIndexName);
    if (!TDetail->active())
        TDetail->open();
    for (DataSet *t : {static_cast<DataSet *>(&d.TCliente), static_cast<DataSet *>(&d.TDivisa),
                       static_cast<DataSet *>(&d.TFormaPago)})
        if (!t->active())
            t->open();

    TConstructorCampos cab(PDatosAlbaran, TablaDatos);
    DBEReferencia = cab.edit(QStringLiteral("DBEReferencia"), QStringLiteral("Referencia"), QStringLiteral("REFERENCIA"));
    cab.lookup(QStringLiteral("DBLDivisa"), QStringLiteral("Divisa"), QStringLiteral("C_DIVISA"), &d.TDivisa,
               QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
    cab.edit(QStringLiteral("DBEResponsable"), QStringLiteral("Responsable del presupuesto"), QStringLiteral("RESPONSABLE"));
    LLUltimaRef = new QLabel(QStringLiteral("Última Ref.:"), PDatosAlbaran);
    LLUltimaRef->setObjectName(QStringLiteral("LLUltimaRef"));
    LUltimaRef = new QLabel(PDatosAlbaran);
    LUltimaRef->setObjectName(QStringLiteral("LUltimaRef"));
    LDatosAlbaran->addRow(LLUltimaRef, LUltimaRef);
    LLUltimaRef->setVisible(false);
    LUltimaRef->setVisible(false);

    TConstructorCampos par(PDatosCliente, TablaDatos);
    par.edit(QStringLiteral("DBENombreCliente"), QStringLiteral("Cliente potencial"), QStringLiteral("NOMBRECLIENTE"));
    par.fecha(QStringLiteral("DBEFechaServir"), QStringLiteral("Servir para"), QStringLiteral("FECHASERVIR"));
    par.edit(QStringLiteral("DBEContacto"), QStringLiteral("Contacto"), QStringLiteral("CONTACTO"));
    par.edit(QStringLiteral("DBETelefono"), QStringLiteral("Teléfono"), QStringLiteral("TELEFONOCONTACTO"));
    par.edit(QStringLiteral("DBEFax"), QStringLiteral("Fax"), QStringLiteral("FAX"));
    TConstructorCampos riesgo(PDatosCliente, &d.TCliente);
    DBERiesgo = riesgo.edit(QStringLiteral("DBERiesgo"), QStringLiteral("Riesgo"), QStringLiteral("RIESGO"));
    DBERiesgo->setReadOnly(true);
    // One row by key: a customer added since the customer table was read shows its risk too.
    QRiesgo = new Query(d.connection(), this);
    QRiesgo->setSqlText(QStringLiteral("SELECT CODIGO, RIESGO FROM TCLIENTE WHERE CODIGO = :C"));

    DBRGAceptado = new DBRadioGroup(PPie);
    DBRGAceptado->setObjectName(QStringLiteral("DBRGAceptado"));
    DBRGAceptado->setTitle(QStringLiteral("&Presupuesto..."));
    // Its three states side by side: the footer, total included, fits the screen under the lines.
    delete DBRGAceptado->layout();
    new QHBoxLayout(DBRGAceptado);
    DBRGAceptado->setItems({QStringLiteral("Pendiente"), QStringLiteral("Aceptado"), QStringLiteral("Rechazado")},
                           {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    DBRGAceptado->bind(TablaDatos, QStringLiteral("ACEPTADO"));
    LPie->addRow(DBRGAceptado);
    TConstructorCampos pie(PPie2, TablaDatos);
    pie.memo(QStringLiteral("DBMObservaciones"), QStringLiteral("Observaciones"), QStringLiteral("OBSERVACIONES"))->setMaximumHeight(60);

    auto accion = [this](const char *nombre, const QString &texto, QKeySequence tecla, void (TFRDatosPresupuesto::*fn)()) {
        auto *a = new QAction(texto, this);
        a->setObjectName(QLatin1String(nombre));
        a->setShortcut(tecla);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, fn] { runGuarded([this, fn] { (this->*fn)(); }); });
        return a;
    };
    AcAmpliar = accion("AcAmpliar", QStringLiteral("Ampliar (F3)"), QKeySequence(Qt::Key_F3), &TFRDatosPresupuesto::AcAmpliarExecute);
    AcStocks = accion("AcStocks", QStringLiteral("AcStocks"), QKeySequence(Qt::Key_F5), &TFRDatosPresupuesto::AcStocksExecute);
    // The long description is a line's: F3 waits for one.
    auto conLinea = [this] { AcAmpliar->setEnabled(TDetail->active() && (!TDetail->isEmpty() || TDetail->isEditing())); };
    for (auto senal : {&DataSet::currentChanged, &DataSet::stateChanged, &DataSet::dataChanged})
        connect(TDetail, senal, this, conLinea);
    conLinea();

    DSVerificarCampos << QStringLiteral("C_CLIENTE");
    connect(TablaDatos, &DataSet::recordChanged, this, [this](Field *f) {
        if (!f || m_cambiandoCliente || !TablaDatos->isEditing())
            return;
        if (f->fieldName().compare(QStringLiteral("C_CLIENTE"), Qt::CaseInsensitive) != 0 || f->isNull())
            return;
        m_cambiandoCliente = true;
        runGuarded([&] { DmRegistro().DoPresupuestoNewCliente(f->value().toInt()); });
        m_cambiandoCliente = false;
        enlazaRiesgo();
    });
    connect(TDetail, &DataSet::recordChanged, this, [this](Field *f) {
        if (!f || m_cambiandoLinea || !TDetail->isEditing())
            return;
        if (f->fieldName().compare(QStringLiteral("C_ARTICULO"), Qt::CaseInsensitive) != 0)
            return;
        const QString articulo = f->value().toString();
        if (articulo.trimmed().isEmpty())
            return;
        m_cambiandoLinea = true;
        runGuarded([&] {
            DmRegistro().DoDtPresupuestoNewArticulo(articulo, TablaDatos->fieldValue(QStringLiteral("C_DIVISA")).toString(),
                                                    TablaDatos->fieldValue(QStringLiteral("C_CLIENTE")).toInt(), *TDetail);
        });
        m_cambiandoLinea = false;
    });

    ColumnasDetalle = {{QStringLiteral("C_ARTICULO"), QStringLiteral("Artículo")},
                       {QStringLiteral("C_COLOR"), QStringLiteral("C.Color")},
                       {QStringLiteral("color"), QStringLiteral("Color")},
                       {QStringLiteral("DESCRIPCION"), QStringLiteral("Descripción")},
                       {ColumnasLineas::Tallas, {}},
                       {QStringLiteral("CANTIDAD"), QStringLiteral("Cantidad")},
                       {QStringLiteral("PRECIO"), QStringLiteral("Precio")},
                       {QStringLiteral("DESCUENTO"), QStringLiteral("Dto.")},
                       {QStringLiteral("SUBTOTAL"), QStringLiteral("Subtotal")}};
    // One quote per window; its number stays used when it is cancelled.
    Construir(QStringLiteral("FECHAPRESUPUESTO"), QStringLiteral("Fecha"), false);
    // A quote is known by its reference: neither its number nor its series is shown.
    DBECodigo->hide();
    if (QWidget *l = LDatosAlbaran->labelForField(DBECodigo))
        l->hide();
    repetible = false;
    OnCancelaCodigo = nullptr;
    // The database recalculates the lines it keeps.
    if (TDetail->active() && !TDetail->isEmpty() && !Consultando) {
        runGuarded([this] {
            TDetail->edit();
            TDetail->post();
        });
    }
    enlazaRiesgo();
}

void TFRDatosPresupuesto::enlazaRiesgo()
{
    TDM &d = DmRegistro();
    const QVariant cliente = TablaDatos->fieldValue(QStringLiteral("C_CLIENTE"));
    const bool conocido = EstadoOriginal != DataSetState::Insert || !cliente.isNull();
    DBERiesgo->bind(nullptr, QString());
    DBERiesgo->clear();
    QRiesgo->close();
    if (cliente.isNull() || !conocido)
        return;
    QRiesgo->setParam(QStringLiteral("C"), cliente);
    QRiesgo->open();
    if (QRiesgo->isEmpty())
        return;
    d.TCliente.locate(QStringLiteral("CODIGO"), cliente);
    DBERiesgo->bind(QRiesgo, QStringLiteral("RIESGO"));
}

void TFRDatosPresupuesto::CabeceraPorDefecto()
{
    Statement st(DmRegistro().connection());
    st.prepare(QStringLiteral("select referencia, codigo, fechapresupuesto from tpresupuesto where fechapresupuesto in "
                              "(select max (fechapresupuesto) from Tpresupuesto ) order by codigo desc"));
    st.execute();
    Row r;
    if (st.fetch(r)) {
        LUltimaRef->setText(r.value(0).toString());
        LUltimaRef->setVisible(true);
        LLUltimaRef->setVisible(true);
    }
    st.close();
    TFRCDMDAlbaranPadre::CabeceraPorDefecto();
}

void TFRDatosPresupuesto::NuevoRegistro()
{
    TFRCDMDAlbaranPadre::NuevoRegistro();
    if (DBEReferencia->isEnabled() && DBEReferencia->isVisible())
        DBEReferencia->setFocus();
}

void TFRDatosPresupuesto::ComprobarDocumento()
{
    // A quote is made for a customer or for a prospect named by hand, who has no code.
    const QVariant cliente = TablaDatos->fieldValue(QStringLiteral("C_CLIENTE"));
    if (cliente.isNull() && !TablaDatos->fieldValue(QStringLiteral("NOMBRECLIENTE")).toString().trimmed().isEmpty()) {
        if (EstadoOriginal == DataSetState::Insert)
            ConfirmaSinLineas(DBGDetail->dataSet());
        return;
    }
    TFRCDMDAlbaranPadre::ComprobarDocumento();
}

void TFRDatosPresupuesto::ComprobarCabecera()
{
    TDM &d = DmRegistro();
    const QVariant divisa = TablaDatos->fieldValue(QStringLiteral("C_DIVISA"));
    const QVariant cambio = divisa.isNull() ? QVariant() : d.TDivisa.lookup(QStringLiteral("CODIGO"), divisa, QStringLiteral("CAMBIO"));
    const bool registrada = !divisa.isNull() && !d.TDivisa.lookup(QStringLiteral("CODIGO"), divisa, QStringLiteral("CODIGO")).isNull();
    if (!registrada)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ALB_DIVISA_INCORRECTA")));
    const QVariant cliente = TablaDatos->fieldValue(QStringLiteral("C_CLIENTE"));
    if (cliente.isNull())
        return;
    // The limit as stored now, by key: the customer may be newer than the open customer table.
    const QVariant riesgo = d.connection().selectValue(QStringLiteral("SELECT RIESGO FROM TCLIENTE WHERE CODIGO = ?"), {cliente});
    if (!RiesgoPresupuesto::Comprobar(cliente, riesgo))
        return;
    const double importe = RiesgoPresupuesto::ImporteEuros(TablaDatos->fieldValue(QStringLiteral("SUBTOTAL")).toDouble(),
                                                           divisa.toString(), registrada, cambio);
    const double deuda = RiesgoPresupuesto::Deuda(d.connection(), cliente);
    if (!RiesgoPresupuesto::Superado(riesgo.toDouble(), deuda, importe))
        return;
    const int r = DialogService::instance().messageBox(TIdioma::instancia().traduce(QStringLiteral("Riesgo Superado")), RiesgoPresupuesto::Mensaje(deuda),
                                                       MsgBox::OkCancel | MsgBox::IconWarning);
    if (r != MsgBox::IdOk)
        throw SilentAbort();
}

void TFRDatosPresupuesto::DBGDetailEditButtonClick()
{
    if (Consultando)
        return;
    if (!TDetail->isEditing()) {
        if (TDetail->isEmpty())
            TDetail->append();
        else
            TDetail->edit();
    }
    const QVariant a = GestionArticulos(this, true, -1, -1);
    if (a.isNull())
        return;
    TDetail->setFieldValue(QStringLiteral("C_ARTICULO"), a);
    focusNextChild();
}

void TFRDatosPresupuesto::AcAmpliarExecute()
{
    if (TDetail->isEmpty() && !TDetail->isEditing())
        return;
    auto grabaYEdita = [this] {
        if (Consultando)
            return;
        if (TDetail->isEditing())
            TDetail->post();
        TDetail->edit();
    };
    grabaYEdita();
    TFRMemoDB::Select(TDetail->findField(QStringLiteral("DESCRIPCIONLARGA")), TDetail, Consultando);
    grabaYEdita();
}

void TFRDatosPresupuesto::AcStocksExecute()
{
    if (TDetail->isEmpty())
        return;
    Table &art = DmRegistro().TArticulo;
    if (!art.active())
        art.open();
    if (!art.locate(QStringLiteral("CODIGO"), TDetail->fieldValue(QStringLiteral("C_ARTICULO"))))
        return;
    TFRArticulosAlmacen::SelectFromTArticulo(true);
}
