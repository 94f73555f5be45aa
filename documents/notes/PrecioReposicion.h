#pragma once

// The replenishment price rule: on a document of the replenishment series (workstation setting
// serieReposicion, "P" by default) a new line takes the price and discount that the same party
// was given for the same article on its latest document dated before this one. A document of the
// same day or later never counts: entering last week's note today must not copy tomorrow's price.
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

class Connection;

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

    // The latest earlier document's line of this party and article; none when the date, party or
    // article is missing or there is no such line. Ties on the date go to the higher document and
    // line code (the one entered last).
    static std::optional<Precio> Buscar(Connection &db, Documento tipo, const QVariant &fecha, const QVariant &parte,
                                        const QString &articulo);

    // The query Buscar runs (parameters FECHA, PARTE, ARTICULO).
    static QString Sql(Documento tipo);
};
