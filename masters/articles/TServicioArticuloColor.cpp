/*
 * Fills a size-by-colour grid from an article's visible stock rows, then turns the quantities
 * typed into it into new rows of a destination dataset. Cargar moves TDM.TArticulo to the
 * article's row, and Articulo, AsignaPrecios and Escribir read that current row, so Cargar must
 * run before them. Tipo picks the destination kind from the fields the destination has. Escribir
 * writes inside a TLoteLineas batch, so either every row stays or none does. While Escribir runs,
 * m_rebajasLote holds one sale-period decision that AsignaPrecios reuses for every row.
 */
#include "core/TIdioma.h"
#include "masters/articles/TServicioArticuloColor.h"

#include "data/TDM.h"
#include "masters/articles/TFrArticuloColor.h"
#include "masters/articles/TServicioArticulos.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <array>

namespace {
// Eleven size letters: position i gives the field T plus that letter, so 0 is TA and 10 is TK.
const QString kTallasArticuloColor = QStringLiteral("ABCDEFGHIJK");
QString campoTalla(int i) { return QStringLiteral("T") + kTallasArticuloColor.at(i); }
} // namespace

TServicioArticuloColor::TServicioArticuloColor(TDM &dm)
    : m_dm(dm)
{
}

DataSet &TServicioArticuloColor::Articulo() const { return m_dm.TArticulo; }

void TServicioArticuloColor::DefinirGrid(MemDataSet &grid)
{
    grid.close();
    grid.clearFieldDefs();
    grid.addFieldDef(QStringLiteral("C_COLOR"), FieldType::Integer);
    grid.addFieldDef(QStringLiteral("COLOR"), FieldType::String, 120);
    // TK first: the column order of the grid dataset; the grid shows TA..TK.
    grid.addFieldDef(QStringLiteral("TK"), FieldType::Float);
    // These are the ten fields TA..TJ. With TK added above, the grid holds the eleven size columns
    // that Cargar and Escribir walk with i from 0 to 10.
    for (int i = 0; i < 10; ++i)
        grid.addFieldDef(campoTalla(i), FieldType::Float);
    grid.addFieldDef(QStringLiteral("C_TEMPORADA"), FieldType::Integer);
    grid.addFieldDef(QStringLiteral("C_TEMPORADABASE"), FieldType::Integer);
    grid.addFieldDef(QStringLiteral("TEMPORADA"), FieldType::String, 120);
    grid.addFieldDef(QStringLiteral("TEMPORADABASE"), FieldType::String, 120);
    grid.createDataSet();
    grid[QStringLiteral("C_COLOR")].setDisplayLabel(QStringLiteral("C.Color"));
    grid[QStringLiteral("COLOR")].setDisplayLabel(QStringLiteral("Color"));
    grid[QStringLiteral("TEMPORADA")].setDisplayLabel(QStringLiteral("Temporada"));
    grid[QStringLiteral("TEMPORADABASE")].setDisplayLabel(QStringLiteral("Temporada Base"));
}

void TServicioArticuloColor::Cargar(const QString &c_articulo, MemDataSet &grid)
{
    Table &art = m_dm.TArticulo;
    if (!art.active())
        art.open();
    // Besides checking the code, locate leaves TArticulo on the article's row, which Articulo()
    // and Escribir read later.
    if (!art.locate(QStringLiteral("CODIGO"), c_articulo))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ART_NO_ENCONTRADO")));

    // The fields are defined only once; later loads reuse them and only empty the rows.
    if (!grid.active() || grid.fieldCount() == 0)
        DefinirGrid(grid);
    grid.emptyDataSet();
    // Colour columns are the user's to read only; the load itself writes them.
    grid[QStringLiteral("C_COLOR")].setReadOnly(false);
    grid[QStringLiteral("COLOR")].setReadOnly(false);

    // A season code that names no season shows "----"; no season shows nothing.
    Query q(m_dm.connection());
    q.setSqlText(QStringLiteral(
        "SELECT A.C_COLOR, B.DESCRIPCION, A.C_TEMPORADA, A.C_TEMPORADABASE, "
        "CASE WHEN A.C_TEMPORADA IS NULL THEN NULL ELSE COALESCE(T.DESCRIPCION, '----') END, "
        "CASE WHEN A.C_TEMPORADABASE IS NULL THEN NULL ELSE COALESCE(TB.DESCRIPCION, '----') END "
        "FROM TARTICULOALMACEN A LEFT OUTER JOIN TCOLOR B ON A.C_COLOR = B.CODIGO "
        "LEFT OUTER JOIN TACABADO T ON T.CODIGO = A.C_TEMPORADA "
        "LEFT OUTER JOIN TACABADO TB ON TB.CODIGO = A.C_TEMPORADABASE "
        "WHERE A.VISIBLE = 1 AND A.C_ARTICULO = :C_ARTICULO ORDER BY B.DESCRIPCION"));
    q.setParam(QStringLiteral("C_ARTICULO"), c_articulo);
    q.open();
    // Controls are off during the fill, so the grid view is not redrawn for each appended row.
    grid.disableControls();
    for (q.first(); !q.eof(); q.next()) {
        grid.append();
        grid[QStringLiteral("C_COLOR")].setValue(q.field(0)->value());
        grid[QStringLiteral("COLOR")].setValue(q.field(1)->value());
        // Every size starts at zero, so Escribir skips a colour unless the user typed something
        // for it.
        for (int i = 0; i < 11; ++i)
            grid[campoTalla(i)].setAsFloat(0);
        grid[QStringLiteral("C_TEMPORADA")].setValue(q.field(2)->value());
        grid[QStringLiteral("C_TEMPORADABASE")].setValue(q.field(3)->value());
        grid[QStringLiteral("TEMPORADA")].setValue(q.field(4)->value());
        grid[QStringLiteral("TEMPORADABASE")].setValue(q.field(5)->value());
        grid.post();
    }
    grid[QStringLiteral("C_COLOR")].setReadOnly(true);
    grid[QStringLiteral("COLOR")].setReadOnly(true);
    grid.first();
    grid.enableControls();
}

int TServicioArticuloColor::Tipo(const DataSet &d)
{
    // The order matters: a destination with both C_TICKET and CBARRAS counts as point of sale, and
    // CBARRAS is checked only when no document key field is present.
    if (d.findField(QStringLiteral("C_TICKET")))
        return TFrArticuloColor::esTpv;
    if (d.findField(QStringLiteral("C_PEDIDO")) || d.findField(QStringLiteral("C_PEDIDOCOMPRA")))
        return TFrArticuloColor::esCompras;
    if (d.findField(QStringLiteral("CBARRAS")))
        return TFrArticuloColor::esEtiquetas;
    return TFrArticuloColor::esVentas;
}

void TServicioArticuloColor::AsignaPrecios(DataSet &d, int tipo) const
{
    const DataSet &a = Articulo();
    // Inside Escribir the decision made once for the batch is used; otherwise the clock is read on
    // each call.
    const bool rebajas = m_rebajasLote ? *m_rebajasLote : TServicioArticulos::EnRebajas(a, TServicioArticulos::Ahora());
    // Sales and purchase kinds get nothing here; their form prices the line.
    if (tipo == TFrArticuloColor::esTpv) {
        d[QStringLiteral("PRECIO")].setValue(a.fieldValue(QStringLiteral("PVP")));
        if (rebajas)
            d[QStringLiteral("DESCUENTO")].setValue(a.fieldValue(QStringLiteral("DESCUENTOREBAJAS")));
    } else if (tipo == TFrArticuloColor::esEtiquetas) {
        const double pvp = a[QStringLiteral("PVP")].asFloat();
        const double dto = rebajas ? a[QStringLiteral("DESCUENTOREBAJAS")].asFloat() : 0.0;
        d[QStringLiteral("PVP")].setAsFloat(pvp);
        d[QStringLiteral("DESCUENTOREBAJAS")].setAsFloat(dto);
        // The price after the sale discount percentage. For example, PVP 50 with 20 off gives 50 ×
        // 0.8 = 40; outside the sale period the discount is 0 and the price stays 50.
        d[QStringLiteral("PRECIODESC")].setAsFloat(pvp * (1 - dto / 100));
    }
}

int TServicioArticuloColor::Escribir(MemDataSet &grid, DataSet &destino, int tipo,
                                     const std::function<void(DataSet &)> &precios)
{
    // Posts the cell being edited, so its quantity is read below.
    if (grid.isEditing())
        grid.post();
    // Checked before any row is posted: a bad setting must not leave half the lines.
    const int almacen = tipo == TFrArticuloColor::esEtiquetas ? 0 : TServicioArticulos::AlmacenDefecto();
    if (destino.isEditing())
        destino.post();

    const DataSet &art = Articulo();
    const QVariant codigo = art.fieldValue(QStringLiteral("CODIGO"));
    const QVariant descripcion = art.fieldValue(QStringLiteral("DESCRIPCION"));

    // Bar codes of the article for the label queue, read once (first row per colour and size).
    QHash<QString, std::pair<QVariant, QVariant>> barras;
    if (tipo == TFrArticuloColor::esEtiquetas) {
        Query q(m_dm.connection());
        q.setSqlText(QStringLiteral("SELECT C_COLOR, C_TALLA, DESCRIPCIONTALLA, CODIGOBARRAS FROM TCODIGOBARRAS "
                                    "WHERE C_ARTICULO = :C_ARTICULO"));
        q.setParam(QStringLiteral("C_ARTICULO"), codigo);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            // The key is the colour code, a slash and the trimmed size code. The first row met for
            // a key wins, and later duplicates are ignored.
            const QString k = q.field(0)->asString() + QLatin1Char('/') + q.field(1)->asString().trimmed();
            if (!barras.contains(k))
                barras.insert(k, {q.field(2)->value(), q.field(3)->value()});
        }
    }

    // Decided once here, so every row of the batch gets the same prices. FinLote clears it on any
    // exit, normal or thrown, so later AsignaPrecios calls read the clock again.
    m_rebajasLote = TServicioArticulos::EnRebajas(art, TServicioArticulos::Ahora());
    struct FinLote {
        std::optional<bool> &r;
        ~FinLote() { r.reset(); }
    } finLote{m_rebajasLote};

    int escritas = 0;
    const Bookmark marcaGrid = grid.bookmark();
    // Its destructor undoes the rows written unless Confirmar ran, which is what leaves nothing
    // behind when a row raises.
    TLoteLineas lote(destino);
    // A document line prices itself: its form's line lookup runs on the article code, set first,
    // as for a typed code (price of the party, VAT type, discount), so the form must hear of it.
    const bool avisaDestino = tipo == TFrArticuloColor::esVentas || tipo == TFrArticuloColor::esCompras;
    // Label and point-of-sale destinations stay silent while rows go in; document destinations
    // keep their controls on so their line lookups fire.
    if (!avisaDestino)
        destino.disableControls();
    grid.disableControls();
    try {
        for (grid.first(); !grid.eof(); grid.next()) {
            std::array<double, 11> c{};
            bool alguna = false;
            for (int i = 0; i < 11; ++i) {
                c[size_t(i)] = grid[campoTalla(i)].asFloat();
                alguna = alguna || c[size_t(i)] != 0;
            }
            if (!alguna)
                continue;
            // Labels get one destination row per non-zero size, with the quantity in CANTIDAD;
            // other kinds get one row per colour carrying all eleven sizes. For example, a colour
            // with TA 2 and TC 1 gives two label rows or one document row.
            if (tipo == TFrArticuloColor::esEtiquetas) {
                for (int i = 0; i < 11; ++i) {
                    if (c[size_t(i)] == 0)
                        continue;
                    destino.append();
                    destino[QStringLiteral("C_ARTICULO")].setValue(codigo);
                    destino[QStringLiteral("DESCRIPCION")].setValue(descripcion);
                    precios(destino);
                    destino[QStringLiteral("CANTIDAD")].setAsFloat(c[size_t(i)]);
                    destino[QStringLiteral("COLOR")].setValue(grid.fieldValue(QStringLiteral("COLOR")));
                    const auto b = barras.value(grid[QStringLiteral("C_COLOR")].asString() + QLatin1Char('/') +
                                                TServicioArticulos::LetraTalla(i + 1));
                    destino[QStringLiteral("DA")].setValue(b.first);
                    // A size with no bar code row gets null DA and CBARRAS, because the hash
                    // returns an empty pair for a missing key.
                    destino[QStringLiteral("CBARRAS")].setValue(b.second);
                    destino.post();
                    lote.Escrito();
                    ++escritas;
                }
            } else {
                destino.append();
                destino[QStringLiteral("C_ARTICULO")].setValue(codigo);
                destino[QStringLiteral("DESCRIPCION")].setValue(descripcion);
                precios(destino);
                destino[QStringLiteral("C_ALMACEN")].setAsInteger(almacen);
                destino[QStringLiteral("C_COLOR")].setValue(grid.fieldValue(QStringLiteral("C_COLOR")));
                for (int i = 0; i < 11; ++i)
                    destino[campoTalla(i)].setAsFloat(c[size_t(i)]);
                destino.post();
                lote.Escrito();
                ++escritas;
            }
        }
        lote.Confirmar();
        // Refreshes a database table so it shows the committed rows.
        if (auto *t = qobject_cast<Table *>(&destino))
            t->refresh();
    } catch (...) {
        grid.enableControls();
        if (!avisaDestino)
            destino.enableControls();
        throw;
    }
    // Returns to the grid row the user was on, if it still exists.
    if (grid.bookmarkValid(marcaGrid))
        grid.gotoBookmark(marcaGrid);
    grid.enableControls();
    if (!avisaDestino)
        destino.enableControls();
    return escritas;
}
