#pragma once
// The stock rows of an article (one per warehouse and colour): colours added or removed and stock
// regenerated, apart from the windows (a single row deleted or given a season is a post of the
// stock window's lines). Every step is whole or not at all, in the caller's transaction from a
// savepoint when one is open.
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>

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
    // PREGENERARSTOCKARTICULO for every (warehouse, colour), all or none.
    void RegenerarStock(const QString &articulo, const QList<QPair<int, int>> &filas);
    QList<QPair<int, int>> Filas(const QString &articulo);

    // The empty stock rows of an article in a warehouse for `colores`, each made when still missing
    // behind the article's lock (PCREARFILASTOCK), in the connection's current transaction within
    // the conflict retry (a till making one at once is a conflict retried, never shown); returns
    // how many this call made. Making a row only when missing may be run again as it stands, so a
    // held document keeps letting its transaction go after it and holds the article no longer than a step.
    static int CrearFilas(Connection &db, const QString &articulo, int almacen, const QList<int> &colores,
                          const QVariant &temporada = {}, const QVariant &temporadaBase = {});
    // The same for the rows of many articles (no season) in one step: a conflict takes the whole
    // step again, each row still made only when missing. For each row, whether this call made it.
    struct FilaStock {
        QString articulo;
        int almacen = 1;
        int color = 0;
    };
    static QList<bool> CrearFilas(Connection &db, const QList<FilaStock> &filas);

    // "Regenerar Stock" of a document window over the connection's current transaction:
    // PREGENERARSTOCKARTICULO for each row, from every document's lines, as one step taken once.
    // A held window lets its engine transaction go first and the rebuild runs in a short
    // transaction of its own, so the window holds no rebuilt row while it waits (a till selling one
    // of those articles would wait) and its own lines move the stock at OK as any line's do. A
    // window that already holds its rows rebuilds inside its transaction, with its lines moved now,
    // or OK would add them a second time.
    static void RegenerarParaDocumento(Connection &db, const QList<FilaStock> &filas);

    // Runs `paso` in the connection's current transaction within the conflict retry, as a step
    // that may be run again as it stands (a value set by key, rows deleted or moved by key, a row
    // made when missing, a stock recomputed from the documents): a held card or document
    // transaction keeps being let go after it, so the rows it writes stay free for the tills while the
    // person looks at the window. A step that takes a code or moves a counter is no such step.
    static void PasoRepetible(Connection &db, const std::function<void()> &paso);

private:
    Connection &m_db;
};
