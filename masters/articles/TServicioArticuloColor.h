#pragma once
// What the size-by-colour grid does apart from its window: one grid row per visible stock row
// of the article, and on OK the typed quantities as new rows of the destination.
#include <QString>
#include <functional>
#include <optional>

class DataSet;
class MemDataSet;
class TDM;

class TServicioArticuloColor
{
public:
    explicit TServicioArticuloColor(TDM &dm);

    // Field definitions of the grid dataset (C_COLOR, COLOR, TK, TA..TJ, seasons).
    static void DefinirGrid(MemDataSet &grid);
    // Locates the article in TDM.TArticulo (raises "No se encuentra el artículo") and fills the
    // grid with its visible stock rows, quantities 0.
    void Cargar(const QString &c_articulo, MemDataSet &grid);
    // The destination kind of TFrArticuloColor::TTipoTabla.
    static int Tipo(const DataSet &destino);
    // Price fields of the destination's new row for destination kind `tipo`.
    void AsignaPrecios(DataSet &destino, int tipo) const;
    // Writes the grid's non-zero rows into the destination in one batch (nothing stays on error).
    // `precios` sets the prices of each new row. Returns the rows appended.
    int Escribir(MemDataSet &grid, DataSet &destino, int tipo, const std::function<void(DataSet &)> &precios);

    DataSet &Articulo() const;

private:
    TDM &m_dm;
    // While Escribir runs: whether the article is in its sale period, decided once by one clock
    // reading, so every row of one OK gets the same prices (and the clock is not read per row).
    std::optional<bool> m_rebajasLote;
};
