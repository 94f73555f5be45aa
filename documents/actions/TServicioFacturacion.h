#pragma once

// The invoicing runs without windows: a scope of the simple window, or the notes chosen in the
// advanced window, marked and invoiced in one transaction of the main database (the marks, the
// run and its invoices are committed together; a failure leaves none of them). A second
// workstation running the same notes meanwhile waits, then is retried by ConflictRetry and finds
// them invoiced: each note is invoiced once.
//
//   TServicioFacturacion s(db, TServicioFacturacion::Venta);
//   TResultadoFacturacion r = s.FacturarSeleccion({1, 2, 3}, QDate::currentDate());
//   TUtilMensajes::AvisoFmt("WRN_AVISOFACTURACION", TServicioFacturacion::ArgumentosResumen(r));
//
// Values reach SQL bound; a series or party that does not exist is refused before anything runs.

#include "platform/db/FieldDef.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

class Connection;

struct TResultadoFacturacion {
    int facturas = 0;
    int albaranes = 0;
    int clientes = 0;
    double importe = 0;
    // An invoice the run made is in a series subject to TicketBAI and has no record yet.
    bool pendienteTBAI = false;
};

class TServicioFacturacion
{
public:
    enum Tipo { Venta, Compra };
    TServicioFacturacion(Connection &db, Tipo tipo) : m_db(db), m_tipo(tipo) {}

    TResultadoFacturacion FacturarListadoSerie(const QString &serie, int listado, const QDate &fecha);
    TResultadoFacturacion FacturarSerie(const QString &serie, const QDate &fecha);
    // The customer (sales) or supplier (purchases) of the series.
    TResultadoFacturacion FacturarTerceroSerie(int tercero, const QString &serie, const QDate &fecha);
    // One sales note (purchase note for purchases); a note already invoiced is refused naming its
    // invoice. Every scope refuses a date before the last invoice of a series it would number.
    TResultadoFacturacion FacturarAlbaran(int albaran, const QDate &fecha);
    TResultadoFacturacion FacturarTodo(const QDate &fecha);
    // The advanced window: the notes given are marked (those still uninvoiced) and invoiced.
    TResultadoFacturacion FacturarSeleccion(const QList<QVariant> &albaranes, const QDate &fecha);

    // The customers whose chosen notes add up (base, SUBTOTAL) to less than `minimo`, customers
    // invoiced per note left out: rows CODIGO, RAZONSOCIAL, SUMA_BASEIMPONIBLE, NUM_ALBARANES.
    // Nothing is written. `minimo` in cents, so 99,99 and 100,00 never meet as binary values.
    QList<Row> ClientesBajoMinimo(const QList<QVariant> &albaranes, qint64 minimoCentimos, QList<FieldDef> *defs = nullptr);

    // Whether the series is a row of TSERIE; the party a row of its table.
    bool ExisteSerie(const QString &serie);
    bool ExisteTercero(int codigo);

    // The arguments of WRN_AVISOFACTURACION: counts separated by line breaks, the invoices' total
    // with two decimals (",#0.00").
    static QVariantList ArgumentosResumen(const TResultadoFacturacion &r);
    // The summary of a run as its window shows it: customers invoiced, or suppliers for purchases.
    static void MostrarResumen(Tipo tipo, const TResultadoFacturacion &r);

private:
    TResultadoFacturacion ejecutar(const QString &llamada, const QVariantList &params, const QList<QVariant> &marcar = {});
    void comprobarSerie(const QString &serie);
    // The series of the notes a run would invoice (`albaranes`, or every pending note when empty).
    QList<QVariant> seriesPendientes(const QList<QVariant> &albaranes);
    void comprobarFechas(const QList<QVariant> &series, const QDate &fecha);
    Connection &m_db;
    Tipo m_tipo;
};
