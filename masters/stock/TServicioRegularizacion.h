#pragma once
// The stock count of one warehouse, supplier and season, and its adjustments.
//
//   TServicioRegularizacion s(dm);
//   TServicioRegularizacion::DefinirGrid(cds);          // fields, sums and aggregates of the grid
//   s.Cargar(cds, almacen, proveedor, temporada);        // the theoretical stock, bound values
//   ... scans add to TAR..TKR and mark INVENTARIAR ...
//   Transaction tx(dm.connection(), Transaction::Isolation::ReadCommittedNoWait);
//   DocumentoRetenido retenido(tx, ventana);             // nothing locked while the person answers
//   auto r = s.Regularizar(cds, tx, almacen, fecha);     // counted minus the stock read now
//   pregunta ? tx.commit() : tx.rollback();
//
// The adjustments are written in the caller's own transaction, never in the connection's default
// one, so the count commits no foreign work. Each row's stock is read in that transaction just
// before its adjustment is written: sales made after the grid was loaded are not lost.
// An adjustment is a difference the database adds to the stock row: its writes are declared
// repeatable, so a held transaction lets the rows go while the person decides, and a sale made
// meanwhile is kept on top of the count (the stock is the count minus what was sold since).
#include <QDateTime>
#include <functional>
#include <QString>
#include <QStringList>

class DataSet;
class MemDataSet;
class TDM;
class Transaction;

class TServicioRegularizacion
{
public:
    explicit TServicioRegularizacion(TDM &dm);

    static const QString &Letras();   // "ABCDEFGHIJK"
    static QString ConsultaOrigen();

    // Definitions of the count grid: stored fields, SUMAACTUAL/SUMAREAL/SUMAPOSITIVO and the three
    // aggregates AcumuladoActual, AcumuladoReal, AcumuladoPositivo. Leaves the dataset closed.
    static void DefinirGrid(MemDataSet &cds);
    // Replaces the grid's rows with the selection, ordered by article; returns the row count. A
    // selection of more than kMaxFilas rows raises and leaves the grid as it was.
    int Cargar(MemDataSet &cds, int almacen, int proveedor, int temporada);

    // The grid's filter. Texts match anywhere, case-insensitively, taken literally.
    // Stock choices: 0 no filter, 1 equal to zero, 2 below zero, 3 above zero.
    // Estado: 0 all, 1 not counted, 2 counted, 3 from another season.
    struct Filtro {
        QString articulo, descripcion, color;
        int teorico = 0, real = 0, positivo = 0, estado = 0;
    };
    static void AplicarFiltro(DataSet &cds, const Filtro &f);
    static void QuitarFiltro(DataSet &cds);

    struct Resultado {
        int escritas = 0;
        QStringList errores;   // articles whose adjustment could not be written
    };
    // One adjustment per row with INVENTARIAR > 0 (every visible row: filter the grid first):
    // T<x> := T<x>R - the stock of size x read in `tx`. Starts `tx` when it is not active and
    // leaves it open; `alError` hears each failed article (the loop goes on).
    Resultado Regularizar(DataSet &cds, Transaction &tx, int almacen, const QDateTime &fecha,
                          const std::function<void(const QString &articulo)> &alError = {});

    // A count is held in memory as a grid: no selection, work file or saved count holds more rows
    // than this (a supplier's season in one warehouse has far fewer), so a count always fits in
    // memory and every saved count loads again.
    static constexpr int kMaxFilas = 25000;
    // The bound in force: kMaxFilas, or a smaller one a test sets (0 returns to kMaxFilas).
    static int MaxFilas();
    static void setMaxFilasPrueba(int n);
    // A work file larger than this is refused before it is read (the largest count, as saved, is
    // a small part of it).
    static constexpr qint64 kMaxFichero = 64LL * 1024 * 1024;

    // The work file: the grid as an XML data packet, written whole or not at all. A grid of more
    // than kMaxFilas rows (grown by scanning) is refused: it could not be loaded again.
    static void GuardarTrabajo(MemDataSet &cds, const QString &fichero);
    // Replaces the grid's rows with the file's, read as it goes; a file of another layout, over
    // kMaxFichero or kMaxFilas raises (naming the limit) and leaves the grid as it was.
    static void CargarTrabajo(MemDataSet &cds, const QString &fichero);

private:
    TDM &m_dm;
};
