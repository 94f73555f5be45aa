/*
 * Builds the sales-order record form on the common order form. The party is the customer; the form
 * adds a supplier with its search, the customer reference, the delivery window and centres,
 * read-only links to the purchase and confirmation orders, the customer's risk and several marks.
 * Footer totals are kept by a PieLineas over the lines with four sums. ParteDeLinea gives one
 * line's four terms, the query callback reads the stored sums in the same order, and
 * MuestraTotales writes the labels and refreshes which tools are enabled. A season typed in the
 * header makes the line service recalculate. The modificando flag keeps the service's own changes
 * from re-entering that handler.
 */
#include "documents/orders/TFRDatosPedidoVenta.h"

#include "documents/notes/PieLineas.h"
#include "documents/notes/PrecioReposicion.h"

#include "core/TUtilMensajes.h"
#include "documents/orders/TFREntregaMatVenta.h"
#include "documents/orders/TFrAlbaranesDelPedido.h"
#include "documents/orders/TServicioLineasPedido.h"
#include "forms/framework/Busquedas.h"
#include "forms/framework/TFRConsulta.h"
#include "forms/framework/TFRMemoDB.h"
#include "masters/articles/TFRStocksArticulo.h"
#include "masters/common/TConstructorCampos.h"
#include "masters/common/TablaRegistro.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/SilentAbort.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNombreCodigo.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QToolButton>
#include <QLocale>
#include <QPushButton>

namespace {

// A line's part of the footer, as the footer's query sums it: its quantity, served quantity,
// original quantity (each size's original, or the size where it has none) and that at its price.
// A null makes the line's term null, which the sum leaves out.
QList<double> ParteDeLinea(DataSet &l, bool anteriores)
{
    // A field the line lacks reads as null; with `anteriores` the value before the edit is read
    // instead of the current one.
    auto valor = [&](const QString &campo) {
        const Field *f = l.findField(campo);
        return f ? (anteriores ? f->oldValue() : f->value()) : QVariant();
    };
    auto numero = [](const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); };
    double original = 0;
    bool conOriginal = true;
    // Eleven sizes, TA to TK; each uses its ...ORI value, or the size itself when that is null.
    for (char t = 'A'; t <= 'K'; ++t) {
        const QString talla = QStringLiteral("T") + QLatin1Char(t);
        QVariant v = valor(talla + QStringLiteral("ORI"));
        if (v.isNull())
            v = valor(talla);
        // One size null in both makes the whole original zero, as the query's coalesce sum becomes
        // null and is left out. Example: TA=2 with TAORI null, TBORI=3, the rest 0, PRECIO 10
        // gives original 5 and amount 50.
        if (v.isNull())
            conOriginal = false;
        original += numero(v);
    }
    const QVariant precio = valor(QStringLiteral("PRECIO"));
    // A null price gives an amount term of 0, matching the null `(original)*precio` the query
    // leaves out of its sum.
    return {numero(valor(QStringLiteral("CANTIDAD"))), numero(valor(QStringLiteral("CANTIDADSERVIDA"))), conOriginal ? original : 0.0,
            conOriginal && !precio.isNull() ? original * precio.toDouble() : 0.0};
}

} // namespace

TFRDatosPedidoVenta::TFRDatosPedidoVenta(QWidget *owner)
    : TFRDatosPedidoCV(owner), QTotales(DmRegistro().connection()), QUltimosPrecios(DmRegistro().connection())
{
    setObjectName(QStringLiteral("TFRDatosPedidoVenta"));
    setWindowTitle(QStringLiteral("Datos Pedido Venta"));
    TDM &d = DmRegistro();
    // The delivery date here is captioned as the start of a delivery window; its end is added in
    // the second column below.
    Construir(TablaRegistro(owner, d.TPedidoVenta), &d.TDtPedidoVenta, QStringLiteral("C_CLIENTE"),
              QStringLiteral("C. Cliente"), QStringLiteral("FECHAPEDIDOVENTA"), QStringLiteral("FECHAENTREGAPEDIDOVENTA"),
              QStringLiteral("PRETRASACONTADORPEDIDOVENTA"), QStringLiteral("Fecha Ini. Entrega"));
    // A supplier field with its search and the supplier's RAZONSOCIAL beside it; its button passes
    // tag 1, which BBuscarClick uses to choose the supplier search.
    BBuscarProveedor = EditConBusqueda(Columna(0), QStringLiteral("DBEProveedor"), QStringLiteral("Proveedor"),
                                       QStringLiteral("C_PROVEEDORPEDIDOVENTA"), QStringLiteral("BBuscarProveedor"),
                                       QStringLiteral("LProveedor"), &d.TProveedores, QStringLiteral("RAZONSOCIAL"));
    connect(BBuscarProveedor, &QPushButton::clicked, this, [this] { runGuarded([this] { BBuscarClick(1); }); });
    {
        TConstructorCampos c0(Columna(0), TablaDatos);
        c0.edit(QStringLiteral("DBERefPedidoCliente"), QStringLiteral("Ref.Ped.Cliente"), QStringLiteral("REFPEDIDOCLIENTE"));
        TConstructorCampos c1(Columna(1), TablaDatos);
        c1.fecha(QStringLiteral("DBEFechaFinEntrega"), QStringLiteral("Fecha Fin Entrega"), QStringLiteral("FECHAENTREGAPEDIDOVENTAFIN"));
        c1.edit(QStringLiteral("DBECentro"), QStringLiteral("Centro Destino"), QStringLiteral("CENTRO"));
        c1.edit(QStringLiteral("DBECentroEntrega"), QStringLiteral("Centro Entrega"), QStringLiteral("CENTROENTREGA"));
        TConstructorCampos c2(Columna(2), TablaDatos);
        c2.edit(QStringLiteral("DBEPedidoCompra"), QStringLiteral("Pedido"), QStringLiteral("C_PEDIDOCOMPRA"))->setReadOnly(true);
        c2.edit(QStringLiteral("DBEPedidoConfirmacion"), QStringLiteral("Ped. Confirmación"), QStringLiteral("C_PEDIDOCONFIRMACION"))
            ->setReadOnly(true);
        // The customer's granted risk, read by key from the customer of the order.
        auto *riesgo = new DBNombreCodigo(Columna(2));
        riesgo->setObjectName(QStringLiteral("DBERiesgo"));
        // Re-read on each customer value: a null customer or a null RIESGO shows empty, and other
        // values show as a formatted amount.
        riesgo->bind(TablaDatos, QStringLiteral("C_CLIENTE"), [](const QVariant &cliente) {
            if (cliente.isNull())
                return QString();
            const QVariant r = DmRegistro().connection().selectValue(QStringLiteral("SELECT RIESGO FROM TCLIENTE WHERE CODIGO = ?"), {cliente});
            return r.isNull() ? QString() : DisplayFormat::formatAmount(r.toDouble());
        });
        c2.layout()->addRow(c2.etiqueta(QStringLiteral("LDBERiesgo"), QStringLiteral("Riesgo (Euros)")), riesgo);
        // Two marks side by side in one row of the third column.
        FilaMarcas({{QStringLiteral("DBCPedidoGenerado"), QStringLiteral("Pedido a proveedor generado"), QStringLiteral("PEDIDOGENERADO")},
                    {QStringLiteral("DBCSeleccion"), QStringLiteral("Selección"), QStringLiteral("SELECCION")}});
    }
    BEntrega = Boton(QStringLiteral("BEntrega"), QStringLiteral("Traspaso a Albarán/M. Alm."));
    connect(BEntrega, &QPushButton::clicked, this, [this] { runGuarded([this] { EntregaClick(); }); });
    AcAmpliar = Accion(QStringLiteral("AcAmpliar"), QStringLiteral("Ampliar"), Qt::Key_F3, [this] { AcAmpliarExecute(); });
    AcUltimosPrecios = Accion(QStringLiteral("AcUltimosPrecios"), QStringLiteral("Últimos Precios"), Qt::Key_F8, [this] { AcUltimosPreciosExecute(); });
    AcVerStock = Accion(QStringLiteral("AcVerStock"), QStringLiteral("Stock (F5)"), Qt::Key_F5, [this] { AcVerStockExecute(); });
    AcVerAlbGenerados = Accion(QStringLiteral("AcVerAlbGenerados"), QStringLiteral("Ver Alb. Gen."), {}, [this] { AcVerAlbGeneradosExecute(); });
    // Its button is moved beside the ACUMULADO box below.
    AcMarcaAcumulado = Accion(QStringLiteral("AcMarcaAcumulado"), QStringLiteral("..."), {}, [this] { AcMarcaAcumuladoExecute(); });
    {
        // The mark is switched by its "..." only, beside the box that shows it.
        auto *fila = new QWidget(Columna(2));
        auto *h = new QHBoxLayout(fila);
        h->setContentsMargins(0, 0, 0, 0);
        auto *acumulado = new DBCheckBox(fila);
        acumulado->setObjectName(QStringLiteral("DBCAcumulado"));
        acumulado->setText(QStringLiteral("ACUMULADO"));
        acumulado->bind(TablaDatos, QStringLiteral("ACUMULADO"));
        // The box only shows ACUMULADO; the mark is changed through AcMarcaAcumuladoExecute, which
        // asks first when goods were served.
        acumulado->setDataReadOnly(true);
        h->addWidget(acumulado);
        // When the tools row has no button of that name, the box stands alone in its row.
        if (auto *b = PHerramientas->findChild<QToolButton *>(QStringLiteral("BMarcaAcumulado")))
            h->addWidget(b);
        h->addStretch(1);
        // The cast relies on the third column being a form layout.
        qobject_cast<QFormLayout *>(Columna(2)->layout())->addRow(fila);
    }
    AcAsigPack = Accion(QStringLiteral("AcAsigPack"), QStringLiteral("Asig.Pack"), {}, [this] { AcAsigPackExecute(); });
    AcClearPack = Accion(QStringLiteral("AcClearPack"), QStringLiteral("ClearPack"), {}, [this] { AcClearPackExecute(); });
    auto *ultimos = new QLabel(QStringLiteral("(Últimos Precios artículo - Cliente F8)"), PTotales);
    ultimos->setObjectName(QStringLiteral("LUltimosPrecios"));
    PTotales->layout()->addWidget(ultimos);
    auto etiqueta = [this](QLabel *&l, const char *nombre, const char *texto) {
        auto *r = new QLabel(QString::fromUtf8(texto), PTotales);
        r->setObjectName(QStringLiteral("LL") + QString::fromLatin1(nombre).mid(1));
        PTotales->layout()->addWidget(r);
        l = new QLabel(PTotales);
        l->setObjectName(QString::fromLatin1(nombre));
        PTotales->layout()->addWidget(l);
    };
    etiqueta(LLineas, "LLineas", "Líneas");
    etiqueta(LCantTotal, "LCantTotal", "Cant. Total");
    etiqueta(LServida, "LServida", "Servida");
    etiqueta(LCantOriginal, "LCantOriginal", "Cant. Original");
    etiqueta(LImpOriginal, "LImpOriginal", "Imp. Original");
    // The eleven sizes' original quantity, each size's original or else the size, as ParteDeLinea
    // computes it; a size null in both makes the line's term null.
    const QString original = QStringLiteral(
        "coalesce(TAORI, tA)+ coalesce(TBORI, tB)+coalesce(TCORI, tc)+coalesce(tdori, td)+coalesce(TEORI, TE)+coalesce(TFORI, TF)"
        "+coalesce(TGORI, TG)+coalesce(THORI, TH)+coalesce(TIORI, TI)+coalesce(TJORI, TJ)+coalesce(TKORI, TK)");
    // The expression goes into both %1 places; the aliases are read back in upper case by the
    // footer's callback.
    QTotales.sql() << QStringLiteral("select count(*) lineas, sum(cantidad) cantidadtotoal, sum(%1) CANTIDADORIGINAL, "
                                     "sum((%1)*precio) SUMAORIGINAL, sum(CANTIDADSERVIDA) Servida").arg(original)
                   << QStringLiteral("FROM TDETALLEPEDIDOVENTA") << QStringLiteral("where c_pedidoventa = :codigo");
    // The orders the replenishment price is taken from, newest first.
    QUltimosPrecios.setSqlText(PrecioReposicion::SqlUltimosPrecios(PrecioReposicion::PedidoVenta));
    ColumnasLineasPedido({{QStringLiteral("C_ARTICULO"), QStringLiteral("Artículo")},
                          {QStringLiteral("C_ALMACEN"), QStringLiteral("Almacén")},
                          {QStringLiteral("color"), QStringLiteral("Color")},
                          {QStringLiteral("DESCRIPCION"), QStringLiteral("Descripción")},
                          {ColumnasLineas::Tallas, {}},
                          {QStringLiteral("CANTIDAD"), QStringLiteral("Cantidad")},
                          {QStringLiteral("PRECIO"), QStringLiteral("Precio")},
                          {QStringLiteral("IVA"), QStringLiteral("IVA")},
                          {QStringLiteral("DESCUENTO"), QStringLiteral("Dto.")},
                          {QStringLiteral("SUBTOTAL"), QStringLiteral("Subtotal")},
                          {QStringLiteral("C_PATRON"), QStringLiteral("Pack")},
                          {QStringLiteral("CANTIDADPATRON"), QStringLiteral("Cant. Pack")}});
    // The line's colour is typed in its column, by code or by name, as the rest of the line.
    DBGDetail->dataModel()->setLookupEditable(QStringLiteral("color"), [this](Field &, const QString &t) { ColorTecleado(t); });
    SoloVer({BBuscarProveedor, AcMarcaAcumulado, AcAsigPack, AcClearPack});
    connect(TablaDatos, &DataSet::recordChanged, this, [this] { ActualizaEstado(); });
    connect(TDetail, &DataSet::currentChanged, this, [this] { ActualizaEstado(); });
    // Four sums, in the order ParteDeLinea returns them. The callback re-runs QTotales for the
    // current header code and fills the count and the sums, with nulls read as 0.
    m_pie = std::make_unique<PieLineas>(*TDetail, 4, &ParteDeLinea,
        [this](int &lineas, QList<double> &sumas) {
            QTotales.close();
            QTotales.setParam(QStringLiteral("codigo"), TablaDatos->fieldValue(QStringLiteral("CODIGO")));
            QTotales.open();
            auto suma = [this](const char *campo) {
                const Field &f = QTotales[QString::fromLatin1(campo)];
                return f.isNull() ? 0.0 : f.asFloat();
            };
            lineas = int(suma("LINEAS"));
            sumas = {suma("CANTIDADTOTOAL"), suma("SERVIDA"), suma("CANTIDADORIGINAL"), suma("SUMAORIGINAL")};
        },
        [this] { MuestraTotales(); });
    RefrescaTotales();
}

// Defaulted here, where PieLineas is a complete type, as destroying m_pie's unique_ptr requires.
TFRDatosPedidoVenta::~TFRDatosPedidoVenta() = default;

void TFRDatosPedidoVenta::RefrescaTotales()
{
    m_pie->leer();
}

void TFRDatosPedidoVenta::MuestraTotales()
{
    // Counts and quantities show no decimals; only the original amount is formatted as money.
    auto texto = [](double v) { return QLocale().toString(v, 'f', 0); };
    LLineas->setText(texto(m_pie->lineas()));
    LCantTotal->setText(texto(m_pie->suma(0)));
    LServida->setText(texto(m_pie->suma(1)));
    LCantOriginal->setText(texto(m_pie->suma(2)));
    LImpOriginal->setText(DisplayFormat::formatAmount(m_pie->suma(3)));
    ActualizaEstado();
}

void TFRDatosPedidoVenta::ActualizaEstado()
{
    const bool conLineas = TDetail->active() && !TDetail->isEmpty();
    const bool conArticulo = conLineas && !TDetail->fieldValue(QStringLiteral("C_ARTICULO")).toString().isEmpty();
    BEntrega->setEnabled(conLineas && !Consultando);
    AcUltimosPrecios->setEnabled(conArticulo);
    AcVerStock->setEnabled(conArticulo);
    // Adding by article and colour needs a customer on the header and an editable form.
    AcArticuloColor->setEnabled(!TablaDatos->fieldValue(QStringLiteral("C_CLIENTE")).isNull() && !Consultando);
}

void TFRDatosPedidoVenta::DSPedidoCVDataChange(Field *campo)
{
    TFRDatosPedidoCV::DSPedidoCVDataChange(campo);
    // The base handler runs for every change. Only a C_TEMPORADA change made while the header is
    // in edit, and not made by the form itself, goes on to the service.
    if (!campo || modificando || !TablaDatos->isEditing() || campo->fieldName() != QLatin1String("C_TEMPORADA"))
        return;
    modificando = true;
    // The flag is cleared before rethrowing, so a failed recalculation does not leave later season
    // changes ignored.
    try {
        Servicio->NuevaTemporada();
    } catch (...) {
        modificando = false;
        throw;
    }
    modificando = false;
}

void TFRDatosPedidoVenta::BBuscarClick(int tag)
{
    // Only tag 1, the supplier button, is handled here; other tags go to the base's customer
    // search.
    if (tag != 1) {
        TFRDatosPedidoCV::BBuscarClick(tag);
        return;
    }
    // Searches into the header's supplier field, not C_PROVEEDOR; focus then moves on.
    BuscaProveedor(this, Consultando, TablaDatos->fieldByName(QStringLiteral("C_PROVEEDORPEDIDOVENTA")));
    focusNextChild();
}

void TFRDatosPedidoVenta::EntregaClick()
{
    // Stores the order before the delivery window and re-reads it after, as RecepcionClick does on
    // purchases.
    ConPedidoGrabado([this] {
        TFREntregaMatVenta w(this);
        return DialogService::instance().execDialog(w) == QDialog::Accepted;
    });
    RefrescaTotales();
}

void TFRDatosPedidoVenta::AcAmpliarExecute()
{
    // Nothing to enlarge without lines.
    if (TDetail->isEmpty())
        return;
    // Posting and re-editing a line in edit lets the memo window work on the stored line; the
    // second call stores what it wrote. In a consult or with the line not in edit, nothing is
    // posted.
    auto grabaYEdita = [this] {
        if (!Consultando && TDetail->isEditing()) {
            TDetail->post();
            TDetail->edit();
        }
    };
    grabaYEdita();
    // Consultando is passed, so in a consult the long description is shown without being written.
    TFRMemoDB::Select(TDetail->fieldByName(QStringLiteral("DESCRIPCIONLARGA")), TDetail, Consultando);
    grabaYEdita();
}

void TFRDatosPedidoVenta::AcUltimosPreciosExecute()
{
    MuestraUltimosPrecios(QUltimosPrecios);
}

void TFRDatosPedidoVenta::AcVerStockExecute()
{
    const QString articulo = TDetail->fieldValue(QStringLiteral("C_ARTICULO")).toString();
    Table &a = DmRegistro().TArticulo;
    if (!a.active())
        a.open();
    // The articles table, opened when closed, must be positioned on the line's article; an empty
    // article or one not found opens no window.
    if (articulo.isEmpty() || !a.locate(QStringLiteral("CODIGO"), articulo))
        return;
    TFRStocksArticulo w(this);
    // The stock window is opened as a read-only view.
    w.ReadOnly = true;
    DialogService::instance().execDialog(w);
}

void TFRDatosPedidoVenta::AcVerAlbGeneradosExecute()
{
    TFrAlbaranesDelPedido w(this, TablaDatos->fieldValue(QStringLiteral("CODIGO")).toInt());
    DialogService::instance().execDialog(w);
}

void TFRDatosPedidoVenta::AcMarcaAcumuladoExecute()
{
    if (Consultando)
        return;
    // With quantities already served, the change needs the user's confirmation.
    if (Servicio->Servida() > 0 && !TUtilMensajes::Pregunta(QStringLiteral("MSG_CANT_SERVIDAS")))
        return;
    Servicio->CambiaAcumulado();
}

void TFRDatosPedidoVenta::AcAsigPackExecute()
{
    AsignaPacksLineas();
}

void TFRDatosPedidoVenta::AcClearPackExecute()
{
    QuitaPatronLinea();
}
