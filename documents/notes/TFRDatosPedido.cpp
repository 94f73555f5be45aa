/*
 * Turns the inherited delivery-note form into a purchase note. ConstruirPedido points it at the
 * purchase header and line tables, links the lines to the header and opens the lookup tables. It
 * also hooks field changes so that a new supplier fills in its defaults and a new article fills in
 * the line's defaults. The other methods use the tables that ConstruirPedido sets, so it must run
 * before them. ErrorCabecera is a pure check that takes an existence callback. ComprobarCabecera
 * feeds it the header's values and table lookups, and turns its first refusal into an exception.
 */
#include "documents/notes/TFRDatosPedido.h"

#include "core/TIdioma.h"
#include "data/TTallas.h"
#include "platform/ui/DialogService.h"
#include "forms/framework/GestionBrowses.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/DataSetError.h"
#include "platform/ui/DBGrid.h"

#include <QLabel>

TFRDatosPedido::TFRDatosPedido(QWidget *owner)
    : TFRCDMDAlbaran(owner)
{
    setObjectName(QStringLiteral("TFRDatosPedido"));
    // A purchase note's party is its supplier.
    if (auto *t = findChild<QLabel *>(QStringLiteral("LDatosCliente")))
        t->setText(QStringLiteral("Datos del Proveedor"));
}

void TFRDatosPedido::ConstruirPedido()
{
    TDM &d = DmRegistro();
    // Everything the inherited form works on is chosen here: the header table, its lines, the
    // table of the associated party, and the names of the link, date, index and master fields.
    TablaDatos = TablaRegistro(parentWidget(), d.TPedido);
    TDetail = &d.TDtPedido;
    TAsociado = &d.TProveedores;
    CampoAsociacion = QStringLiteral("C_PROVEEDOR");
    CampoFechaAlbaran = QStringLiteral("FECHAPEDIDO");
    DetailIndexName = QStringLiteral("C_PEDIDO;ORDEN;CODIGO");
    DetailMasterField = QStringLiteral("CODIGO");
    // FormCreate keeps the link it finds and puts it back on close.
    if (TDetail->masterSource() != TablaDatos) {
        PonerEnMasterDetail(*TDetail, TablaDatos, DetailIndexName, DetailMasterField);
        TDetail->setDetailFields(QStringLiteral("C_PEDIDO"));
    }
    // The lines are opened after the link is set, so only the current header's lines are read.
    if (!TDetail->active())
        TDetail->open();
    // These lookup tables feed the header combos and the supplier and line defaults; each is
    // opened only if it is closed.
    for (DataSet *t : {static_cast<DataSet *>(&d.TProveedores), static_cast<DataSet *>(&d.TFormaPago),
                       static_cast<DataSet *>(&d.TDivisa), static_cast<DataSet *>(&d.TSerie)})
        if (!t->active())
            t->open();
    // The header is stored before the supplier's defaults are applied to it.
    DSVerificarCampos << QStringLiteral("C_PROVEEDOR");
    // When the supplier changes on a header being edited, its defaults are applied. The flag stops
    // the writes made by DoPedidoNewProveedor from starting this handler again. Changes while
    // browsing and a supplier set to null are ignored.
    connect(TablaDatos, &DataSet::recordChanged, this, [this](Field *f) {
        if (!f || m_cambiandoProveedor || !TablaDatos->isEditing())
            return;
        if (f->fieldName().compare(QStringLiteral("C_PROVEEDOR"), Qt::CaseInsensitive) != 0 || f->isNull())
            return;
        m_cambiandoProveedor = true;
        runGuarded([&] { DmRegistro().DoPedidoNewProveedor(f->value().toInt()); });
        m_cambiandoProveedor = false;
        // Runs after the flag is cleared, so the shown name follows the supplier that was just
        // applied.
        ActualizaRazonSocial();
    });
    // Same pattern for the lines: only a change of C_ARTICULO on a line being edited fills the
    // line defaults, and m_cambiandoLinea keeps the handler from re-entering.
    connect(TDetail, &DataSet::recordChanged, this, [this](Field *f) {
        if (!f || m_cambiandoLinea || !TDetail->isEditing())
            return;
        if (f->fieldName().compare(QStringLiteral("C_ARTICULO"), Qt::CaseInsensitive) != 0)
            return;
        m_cambiandoLinea = true;
        runGuarded([&] { ArticuloCambiado(); });
        m_cambiandoLinea = false;
    });
}

// DoDtPedidoNewArticulo fills the line from the article, the header currency and the supplier. It
// passes back size, default size and colour through the three ints. The colour is written only
// when it is not negative and the line has a C_COLOR field. A positive default size puts a
// quantity of 1 in that size's column and moves the grid to it.
void TFRDatosPedido::ArticuloCambiado()
{
    const QString articulo = TDetail->fieldValue(QStringLiteral("C_ARTICULO")).toString();
    // A blank or whitespace-only article leaves the line as it is.
    if (articulo.trimmed().isEmpty())
        return;
    int talla = 0, defecto = 0, color = 0;
    DmRegistro().DoDtPedidoNewArticulo(articulo, TablaDatos->fieldValue(QStringLiteral("C_DIVISA")).toString(),
                                       TablaDatos->fieldValue(QStringLiteral("C_PROVEEDOR")).toInt(), *TDetail, talla,
                                       defecto, color);
    if (color >= 0 && TDetail->findField(QStringLiteral("C_COLOR")))
        TDetail->setFieldValue(QStringLiteral("C_COLOR"), color);
    if (defecto > 0) {
        const QString campo = TTallas::NombreCampoTalla(defecto, false);
        TDetail->setFieldValue(campo, 1);
        SeleccionaColumna(campo);
    }
}

// vacio counts null, invalid and whitespace-only values as missing. The checks stop at the first
// failure, and a missing value is refused before existe is asked. The series is only checked for
// presence. For example, series "A" with an empty supplier returns the supplier message and never
// calls existe.
QString TFRDatosPedido::ErrorCabecera(const QVariant &serie, const QVariant &proveedor, const QVariant &formaPago,
                                      const QVariant &divisa,
                                      const std::function<bool(const QString &, const QVariant &)> &existe)
{
    auto vacio = [](const QVariant &v) { return v.isNull() || !v.isValid() || v.toString().trimmed().isEmpty(); };
    if (vacio(serie))
        return TraduceMensaje(QStringLiteral("RSE_ALB_SERIE_INCORRECTA"));
    if (vacio(proveedor) || !existe(QStringLiteral("TPROVEEDOR"), proveedor))
        return TraduceMensaje(QStringLiteral("RSE_ALB_PROVEEDOR_INCORRECTO"));
    if (vacio(formaPago) || !existe(QStringLiteral("TFORMAPAGO"), formaPago))
        return TraduceMensaje(QStringLiteral("RSE_ALB_FORMAPAGO_INCORRECTA"));
    if (vacio(divisa) || !existe(QStringLiteral("TDIVISA"), divisa))
        return TraduceMensaje(QStringLiteral("RSE_ALB_DIVISA_INCORRECTA"));
    return {};
}

// The callback maps "TPROVEEDOR" and "TFORMAPAGO" to their tables and any other name to TDivisa.
// It opens the table if needed, and a non-null lookup of CODIGO means the code exists.
void TFRDatosPedido::ComprobarCabecera()
{
    TDM &d = DmRegistro();
    const QString error = ErrorCabecera(
        TablaDatos->fieldValue(QStringLiteral("C_SERIE")), TablaDatos->fieldValue(QStringLiteral("C_PROVEEDOR")),
        TablaDatos->fieldValue(QStringLiteral("C_FORMAPAGO")), TablaDatos->fieldValue(QStringLiteral("C_DIVISA")),
        [&d](const QString &tabla, const QVariant &valor) {
            DataSet &t = tabla == QLatin1String("TPROVEEDOR") ? static_cast<DataSet &>(d.TProveedores)
                         : tabla == QLatin1String("TFORMAPAGO") ? static_cast<DataSet &>(d.TFormaPago)
                                                                 : static_cast<DataSet &>(d.TDivisa);
            if (!t.active())
                t.open();
            return !t.lookup(QStringLiteral("CODIGO"), valor, QStringLiteral("CODIGO")).isNull();
        });
    // The first refusal is raised as a DataSetError; when the header passes, the method returns
    // without doing anything.
    if (!error.isEmpty())
        throw DataSetError(error);
}

void TFRDatosPedido::DevolverCodigo(const QVariant &codigo)
{
    // Steps the generator back only while it still stands at this code.
    TFRCustomDatos::DevolverCodigo(*TablaDatos, QStringLiteral("PRETRASACONTADORPEDIDO"), codigo);
}

// The inherited defaults are applied first, then the series the user last typed, when there is
// one, replaces the default series.
void TFRDatosPedido::CabeceraPorDefecto()
{
    TFRCDMDAlbaran::CabeceraPorDefecto();
    if (!UltimaSerieTecleada.isEmpty())
        TablaDatos->setFieldValue(QStringLiteral("C_SERIE"), UltimaSerieTecleada);
}

// Does nothing on a view. A browsing header is put in edit so the chosen supplier can be written;
// a null result from the supplier browse leaves C_PROVEEDOR unchanged.
void TFRDatosPedido::BBrowseClientesClick()
{
    if (Consultando)
        return;
    if (TablaDatos->state() == DataSetState::Browse)
        TablaDatos->edit();
    const QVariant c = GestionProveedores(this, true);
    if (!c.isNull())
        TablaDatos->setFieldValue(QStringLiteral("C_PROVEEDOR"), c);
}

// Only the edit button of the article column does something: it starts the article-and-colour
// creation action. The button on any other column, or on a view, does nothing.
void TFRDatosPedido::DBGDetailEditButtonClick()
{
    if (Consultando)
        return;
    Field *f = DBGDetail->selectedField();
    if (f && f->fieldName().compare(QStringLiteral("C_ARTICULO"), Qt::CaseInsensitive) == 0)
        AcAltaArticuloColor->trigger();
}
