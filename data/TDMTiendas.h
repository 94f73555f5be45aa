#pragma once

// Two further shop databases named in config.xml (sections Tienda1 and Tienda2, keys Database and
// Server; a missing key is added with its default). Read once at creation; Connect(t) connects
// one of them on demand and reports, without raising, whether it worked.

#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <QString>
#include <functional>
#include <memory>

class TDMTiendas
{
public:
    static constexpr int kTimeout = 15;

    // `configXml`: the settings file (default: config.xml in the program folder).
    // `claveAdministrador`: the administrator password setting (default: the built-in one).
    explicit TDMTiendas(const QString &configXml = QString(), const QString &claveAdministrador = QString());
    ~TDMTiendas();
    TDMTiendas(const TDMTiendas &) = delete;
    TDMTiendas &operator=(const TDMTiendas &) = delete;

    QString dbtienda1, iptienda1, dbtienda2, iptienda2;

    Connection &FDTienda1() { return *m_tienda1; }
    Connection &FdTienda2() { return *m_tienda2; }
    Transaction &FDTTienda1() { return *m_tx1; }
    Transaction &FDTTienda2() { return *m_tx2; }

    // 1 or 2: (re)connects that shop; other values do nothing. True when connected.
    bool Connect(int t);
    // "Base de datos conectada: <db>" or "Sin acceso a datos: <db>" after the last Connect.
    QString Estado() const { return m_estado; }

    static QString DatabaseDefecto();

private:
    static QString ruta(const QString &server, const QString &database);

    QString m_clave;
    std::unique_ptr<Connection> m_tienda1, m_tienda2;
    std::unique_ptr<Transaction> m_tx1, m_tx2;
    QString m_estado;
};
