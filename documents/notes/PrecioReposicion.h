#pragma once

// The replenishment price rule: on a document of the replenishment series (workstation setting
// serieReposicion, "P" by default) a new line takes the price and discount that the same party
// was given for the same article on its newest document of another date, earlier or later. A
// document of the same day never counts (the document itself among them); dates are compared by
// day, so a document stamped with the time of day is of its day. The last-prices list (F8) shows
// the same documents in the same order, so its first row is the price the rule takes.
//
//   if (PrecioReposicion::Aplica(serie, config.serieReposicion()))
//       if (auto p = PrecioReposicion::Buscar(db, PrecioReposicion::AlbaranCompra, fecha, proveedor, articulo))
//           linea["PRECIO"].setValue(p->precio), linea["DESCUENTO"].setValue(p->descuento);
//
// Runs in the connection's default transaction (the form's), so a note posted in it counts.

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

class Connection;
class Query;

class PrecioReposicion
{
public:
    // The document families whose lines carry price and discount.
    enum Documento { AlbaranCompra, AlbaranVenta, PedidoCompra, PedidoVenta };

    struct Precio {
        int documento = 0;   // code of the document it came from
        QDateTime fecha;
        double precio = 0, descuento = 0;
    };

    // Whether a document of `serie` takes replenishment prices (both trimmed; an empty setting
    // never matches).
    static bool Aplica(const QString &serie, const QString &serieReposicion);

    // The newest line of this party and article on a document of another day; none when the date,
    // party or article is missing or there is no such line. Ties on the date go to the higher
    // document and line code (the one entered last).
    static std::optional<Precio> Buscar(Connection &db, Documento tipo, const QVariant &fecha, const QVariant &parte,
                                        const QString &articulo);

    // The query Buscar runs (parameters DESDE, HASTA, PARTE, ARTICULO).
    static QString Sql(Documento tipo);
    // The last-prices list of F8: the same lines, all of them, with the document's date and code,
    // quantity, price, discount and description (parameters as Sql).
    static QString SqlUltimosPrecios(Documento tipo);
    // The day of `fecha` as the bounds DESDE (its start) and HASTA (the next day's start); null
    // bounds for a missing date.
    static std::pair<QVariant, QVariant> Dia(const QVariant &fecha);
    // Binds the list's parameters for the document of `fecha` and `parte` and the line's article.
    static void Parametros(Query &q, const QVariant &fecha, const QVariant &parte, const QString &articulo);
};
