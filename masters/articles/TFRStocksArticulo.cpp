#include "masters/articles/TFRStocksArticulo.h"
#include "masters/articles/TFRConsultaEtiquetas.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/DocumentoRetenido.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "forms/framework/GestionBrowses.h"
#include "masters/articles/TFrAnadirColores.h"
#include "masters/articles/TServicioFichaArticulo.h"
#include "masters/articles/TServicioStocksArticulo.h"
#include "platform/db/Field.h"
#include "platform/db/SilentAbort.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QPushButton>
#include <QVBoxLayout>

TFRStocksArticulo::TFRStocksArticulo(QWidget *owner) : TFRDatos(owner), TDtAlmacenesArticulo(TDM::Global()->connection())
{
    setObjectName(QStringLiteral("TFRStocksArticulo"));
    setWindowTitle(QStringLiteral("Stocks del artículo"));
    TDM *dm = TDM::Global();
    TDtAlmacenesArticulo.setObjectName(QStringLiteral("TDtAlmacenesArticulo"));
    TDtAlmacenesArticulo.setTableName(QStringLiteral("TARTICULOALMACEN"));
    TDtAlmacenesArticulo.setIndexFieldNames(QStringLiteral("C_ARTICULO;C_ALMACEN;C_COLOR"));
    TDtAlmacenesArticulo.setMasterSource(&dm->TArticulo);
    TDtAlmacenesArticulo.setMasterFields(QStringLiteral("CODIGO"));
    TDtAlmacenesArticulo.setDetailFields(QStringLiteral("C_ARTICULO"));
    TDtAlmacenesArticulo.addLookupField(QStringLiteral("Color"), FieldType::String, 120, QStringLiteral("C_COLOR"), &dm->TColor,
                                        QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
    TDtAlmacenesArticulo.addCalculatedField(QStringLiteral("Temporada"), FieldType::String, 120);
    TDtAlmacenesArticulo.addCalculatedField(QStringLiteral("TemporadaBase"), FieldType::String, 120);
    TDtAlmacenesArticulo.onCalcFields = [this](DataSet &d) { TDtAlmacenesArticuloCalcFields(d); };
    connect(&TDtAlmacenesArticulo, &DataSet::dataChanged, this, [this] {
        m_temporadas.clear();
        m_pendiente.clear();
    });

    auto *botones = new QHBoxLayout;
    auto boton = [&](QPushButton *&b, const char *nombre, const QString &texto, auto fn) {
        b = new QPushButton(texto, PDatos);
        b->setObjectName(QString::fromLatin1(nombre));
        connect(b, &QPushButton::clicked, this, [fn] { runGuarded(fn); });
        botones->addWidget(b);
    };
    boton(BitBtn1, "BitBtn1", QStringLiteral("Borrar"), [this] { BitBtn1Click(); });
    boton(BitBtn2, "BitBtn2", QStringLiteral("+ Colores"), [this] { BitBtn2Click(); });
    boton(addcolor, "addcolor", QStringLiteral("+ Todos Colores"), [this] { addcolorClick(); });
    boton(BtCambiarTemporada, "BtCambiarTemporada", QStringLiteral("Asignar Temp"), [this] { BtCambiarTemporadaClick(0); });
    boton(BtCambiarTemporadaBase, "BtCambiarTemporadaBase", QStringLiteral("Asig. T.Base"), [this] { BtCambiarTemporadaClick(1); });
    boton(BtRegenerarStock, "BtRegenerarStock", QStringLiteral("Regenerar Stock"), [this] { BtRegenerarStockClick(); });
    boton(BBTEtiquetas, "BBTEtiquetas", QStringLiteral("Etiquetas"), [this] { BBTEtiquetasClick(); });
    if (!PDatos->layout())
        new QVBoxLayout(PDatos);
    static_cast<QBoxLayout *>(PDatos->layout())->addLayout(botones);
    connect(RxDBGrid1, &QAbstractItemView::doubleClicked, this, [this] { RxDBGrid1DblClick(); });
    FormCreate();
    TIdioma::instancia().DiccionarioFormlario(this);
}

TFRStocksArticulo::~TFRStocksArticulo()
{
    TDtAlmacenesArticulo.close();
}

QString TFRStocksArticulo::articulo() const
{
    return TDM::Global()->TArticulo.fieldValue(QStringLiteral("CODIGO")).toString().trimmed();
}

void TFRStocksArticulo::FormCreate()
{
    doubleclick = false;
    c_colorSelec = 0;
    ReadOnly = false;
    Tabladatos = &TDM::Global()->TArticulo;
    TablaDatosDetalle = &TDtAlmacenesArticulo;
    TFRDatos::FormCreate();
    AutoRefrescarOnDtChange = false;
    AutoRefrescarDTOnCodigoChange = false;
    PermitirCambiarElCodigo = false;
    TDtAlmacenesArticulo.open();
    for (int i = 0; i < 11; ++i) {
        Field *f = TDtAlmacenesArticulo.findField(QStringLiteral("T%1").arg(QLatin1Char(char('A' + i))));
        if (!f)
            continue;
        f->onGetText = [this, i](Field &campo, QString &texto, bool mostrar) {
            const double mas = mostrar ? pendiente(*campo.dataSet(), i) : 0;
            texto = campo.formatValue(mas == 0 ? campo.value() : QVariant(campo.asFloat() + mas), mostrar);
        };
    }
    QStringList columnas{QStringLiteral("C_ALMACEN"), QStringLiteral("C_COLOR"), QStringLiteral("Color")};
    for (char c = 'A'; c <= 'K'; ++c)
        columnas << QStringLiteral("T%1").arg(QLatin1Char(c)) << QStringLiteral("T%1R").arg(QLatin1Char(c));
    columnas << QStringLiteral("Temporada") << QStringLiteral("TemporadaBase");
    RxDBGrid1->dataModel()->setColumns(columnas);
    RxDBGrid1->dataModel()->setHeaderData(1, Qt::Horizontal, QStringLiteral("C. Color"));
}

void TFRStocksArticulo::showEvent(QShowEvent *e)
{
    TFRDatos::showEvent(e);
    FormShow();
}

void TFRStocksArticulo::FormShow()
{
    const QStringList nombres = TTallas::NombresTallas(TDM::Global()->Tallas.NombreTallas(articulo()));
    const QString recomendado = TIdioma::instancia().traduce(QStringLiteral("Rec."));
    for (int i = 0; i < 11; ++i) {
        const QString n = i < nombres.size() ? nombres.at(i).trimmed() : QString();
        const bool sinNombre = n.isEmpty() || n == QStringLiteral("--");
        if (!sinNombre) {
            RxDBGrid1->dataModel()->setHeaderData(3 + 2 * i, Qt::Horizontal, n);
            RxDBGrid1->dataModel()->setHeaderData(4 + 2 * i, Qt::Horizontal, n + QLatin1Char(' ') + recomendado);
        }
        // A size the size set does not name is left out, unless some row holds stock in it.
        const bool oculta = sinNombre && !tallaConValores(QChar(QLatin1Char(char('A' + i))));
        RxDBGrid1->setColumnHidden(3 + 2 * i, oculta);
        RxDBGrid1->setColumnHidden(4 + 2 * i, oculta);
    }
    for (QPushButton *b : {BitBtn1, BitBtn2, addcolor})
        b->setVisible(!ReadOnly);
    ajustarTamano();
}

Transaction &TFRStocksArticulo::transaccion()
{
    Transaction *tx = TDtAlmacenesArticulo.transaction();
    return tx ? *tx : TDM::Global()->connection().defaultTransaction();
}

double TFRStocksArticulo::pendiente(DataSet &d, int talla)
{
    const int almacen = d.fieldValue(QStringLiteral("C_ALMACEN")).toInt(), color = d.fieldValue(QStringLiteral("C_COLOR")).toInt();
    const QPair<int, int> fila{almacen, color};
    auto it = m_pendiente.constFind(fila);
    if (it == m_pendiente.cend())
        it = m_pendiente.insert(fila, DocumentoRetenido::Pendiente(transaccion(), articulo(), color, almacen));
    return it->value(talla);
}

bool TFRStocksArticulo::tallaConValores(QChar talla)
{
    // The article's own rows only (warehouses by colours): a small set, read from the open lines.
    const QString t = QStringLiteral("T") + talla;
    DataSet &d = TDtAlmacenesArticulo;
    if (!d.active())
        return false;
    const QVariant marca = d.isEmpty() ? QVariant() : d.fieldValue(QStringLiteral("C_COLOR"));
    const QVariant almacen = d.isEmpty() ? QVariant() : d.fieldValue(QStringLiteral("C_ALMACEN"));
    bool hay = false;
    d.disableControls();
    for (d.first(); !d.eof() && !hay; d.next())
        hay = d.fieldValue(t).toDouble() + pendiente(d, talla.toLatin1() - 'A') != 0 || d.fieldValue(t + QLatin1Char('R')).toDouble() != 0;
    if (!marca.isNull())
        d.locate(QStringLiteral("C_ALMACEN;C_COLOR"), QVariantList{almacen, marca});
    d.enableControls();
    return hay;
}

void TFRStocksArticulo::ajustarTamano()
{
    // Wide and tall enough for every shown column and several rows; the screen-fitting of windows
    // takes over when that is more than the screen holds.
    RxDBGrid1->resizeColumnsToContents();
    // Never narrower than the grid keeps its columns (title and a whole value), or the window
    // would be measured on widths the grid then widens.
    for (int c = 0; c < RxDBGrid1->model()->columnCount(); ++c)
        RxDBGrid1->setColumnWidth(c, qMax(RxDBGrid1->columnWidth(c), RxDBGrid1->minimumColumnWidth(c)));
    int ancho = RxDBGrid1->verticalHeader()->isVisible() ? RxDBGrid1->verticalHeader()->width() : 0;
    for (int c = 0; c < RxDBGrid1->model()->columnCount(); ++c)
        if (!RxDBGrid1->isColumnHidden(c))
            ancho += RxDBGrid1->columnWidth(c);
    ancho += 2 * RxDBGrid1->frameWidth() + RxDBGrid1->verticalScrollBar()->sizeHint().width();
    const int filas = 10;
    const int alto = RxDBGrid1->horizontalHeader()->sizeHint().height() + filas * RxDBGrid1->verticalHeader()->defaultSectionSize()
                     + 2 * RxDBGrid1->frameWidth() + RxDBGrid1->horizontalScrollBar()->sizeHint().height();
    const QSize extra = size() - RxDBGrid1->size();
    QSize quiere(ancho + extra.width(), alto + extra.height());
    if (const QScreen *s = screen()) {
        const QRect r = s->availableGeometry();
        quiere = quiere.boundedTo(QSize(r.width() - 40, r.height() - 60));
    }
    resize(quiere.expandedTo(size()));
}

void TFRStocksArticulo::RxDBGrid1DblClick()
{
    if (!doubleclick || TDtAlmacenesArticulo.isEmpty())
        return;
    c_colorSelec = TDtAlmacenesArticulo.fieldValue(QStringLiteral("C_COLOR")).toInt();
    accept();
}

void TFRStocksArticulo::TDtAlmacenesArticuloCalcFields(DataSet &d)
{
    TDM *dm = TDM::Global();
    const struct { const char *codigo, *campo; } pares[] = {{"C_TEMPORADA", "Temporada"}, {"C_TEMPORADABASE", "TemporadaBase"}};
    for (const auto &p : pares) {
        Field *f = d.findField(QString::fromLatin1(p.codigo));
        if (!f || f->isNull())
            continue;
        const int codigo = f->asInteger();
        auto it = m_temporadas.constFind(codigo);
        if (it == m_temporadas.constEnd()) {
            const QVariant desc = dm->connection().selectValue(
                QStringLiteral("SELECT DESCRIPCION FROM TACABADO WHERE CODIGO = ?"), {codigo});
            it = m_temporadas.insert(codigo, desc.isNull() ? QStringLiteral("----") : desc.toString());
        }
        d.setFieldValue(QString::fromLatin1(p.campo), *it);
    }
}

bool TFRStocksArticulo::PideAlmacen(int &almacen)
{
    QString texto = QStringLiteral("1");
    if (!DialogService::pideTexto(TIdioma::instancia().traduce(QStringLiteral("Almacén")),
                                             TIdioma::instancia().traduce(QStringLiteral("Indique el almacén")), texto))
        return false;
    almacen = TServicioFichaArticulo::AlmacenTecleado(texto);
    return true;
}

void TFRStocksArticulo::refrescar()
{
    TDtAlmacenesArticulo.refresh();
}

void TFRStocksArticulo::addcolorClick()
{
    if (!TUtilMensajes::Pregunta(QStringLiteral("MSG_AÑADE_COLOR")))
        return;
    int almacen = 1;
    if (!PideAlmacen(almacen))
        return;
    TDtAlmacenesArticulo.checkBrowseMode();
    TServicioStocksArticulo(TDM::Global()->connection()).AnadirTodosColores(articulo(), almacen);
    refrescar();
}

void TFRStocksArticulo::BitBtn2Click()
{
    int almacen = 1;
    if (!PideAlmacen(almacen))
        return;
    TDtAlmacenesArticulo.checkBrowseMode();
    TFrAnadirColores f(this, articulo(), almacen);
    DialogService::instance().execDialog(f);
    refrescar();
}

void TFRStocksArticulo::BitBtn1Click()
{
    if (TDtAlmacenesArticulo.isEmpty())
        return;
    if (!TUtilMensajes::Pregunta(QStringLiteral("MSG_BORRAR_REGISTRO")))
        return;
    TDtAlmacenesArticulo.deleteRecord();
}

void TFRStocksArticulo::BtCambiarTemporadaClick(int tag)
{
    if (TDtAlmacenesArticulo.isEmpty())
        return;
    TDtAlmacenesArticulo.checkBrowseMode();
    const QVariant t = GestionTemporadas(this, true);
    if (t.isNull())
        throw SilentAbort();
    TDtAlmacenesArticulo.edit();
    TDtAlmacenesArticulo.setFieldValue(tag == 0 ? QStringLiteral("C_TEMPORADA") : QStringLiteral("C_TEMPORADABASE"), t);
}

void TFRStocksArticulo::BtRegenerarStockClick()
{
    TUtilMensajes::Aviso(QStringLiteral("WRN_STOCK_FORMULA"));
    if (!TUtilMensajes::Pregunta(QStringLiteral("MSG_PROCESO_LARGO")))
        return;
    TDtAlmacenesArticulo.checkBrowseMode();
    // The rebuild counts every document's lines as the transaction sees them, a new one's left
    // alone too: its stock is moved first, or OK would move it a second time.
    DocumentoRetenido::Completa(transaccion());
    TServicioStocksArticulo s(TDM::Global()->connection());
    s.RegenerarStock(articulo(), s.Filas(articulo()));
    refrescar();
}

void TFRStocksArticulo::BBTEtiquetasClick()
{
    TFRConsultaEtiquetas::RellenaTablaEtiquetas(0, articulo());
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRGestionTempEtiquetas"), this);
    DialogService::instance().execDialog(*w);
}
