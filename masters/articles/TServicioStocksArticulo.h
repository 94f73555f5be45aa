#pragma once
// The stock rows of an article (one per warehouse and colour): colours added or removed, seasons
// assigned and stock regenerated, apart from the windows. Every step is whole or not at all, in the
// caller's transaction from a savepoint when one is open.
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class Connection;

class TServicioStocksArticulo
{
public:
    explicit TServicioStocksArticulo(Connection &db) : m_db(db) {}

    // Adds every colour the article lacks in that warehouse; returns how many.
    int AnadirTodosColores(const QString &articulo, int almacen);
    void AnadirColor(const QString &articulo, int color, int almacen);
    // Removes the colour from every warehouse of the article; returns the rows removed.
    int QuitarColor(const QString &articulo, int color);
    void BorrarLinea(const QString &articulo, int almacen, int color);
    // C_TEMPORADA (base false) or C_TEMPORADABASE (base true) of one row.
    void AsignarTemporada(const QString &articulo, int almacen, int color, bool base, int temporada);
    // PREGENERARSTOCKARTICULO for every (warehouse, colour), all or none.
    void RegenerarStock(const QString &articulo, const QList<QPair<int, int>> &filas);
    QList<QPair<int, int>> Filas(const QString &articulo);

    // The empty stock row of an article, warehouse and colour, made when still missing behind the
    // article's lock (PCREARFILASTOCK) in the connection's current transaction; true when this call
    // made it. Run it inside ConflictRetry: a till making the same row at once meets a conflict there.
    static bool CrearFila(Connection &db, const QString &articulo, int almacen, int color,
                          const QVariant &temporada = {}, const QVariant &temporadaBase = {});

private:
    Connection &m_db;
};
