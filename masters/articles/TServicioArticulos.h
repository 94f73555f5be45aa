#pragma once
// Helpers shared by the article windows that write into a caller's dataset: the clock of the
// sale period and the batch that makes one call's rows all-or-nothing.
#include "platform/db/DataSet.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

class Connection;
class DataSet;
class Transaction;
class TransactionGuard;

class TServicioArticulos
{
public:
    // The clock of the sale period; tests fix it.
    static std::function<QDateTime()> &Reloj();
    static QDateTime Ahora() { return Reloj()(); }
    // Inside the article's sale period: strictly after FECHAINIREBAJAS and strictly before
    // FECHAFINREBAJAS (a missing date means no period).
    static bool EnRebajas(const DataSet &articulo, const QDateTime &ahora);
    static bool EnRebajas(const QVariant &inicio, const QVariant &fin, const QDateTime &ahora);
    // The workstation's default warehouse; raises a Spanish message when the setting is empty, zero
    // or not a number, before anything is written.
    static int AlmacenDefecto();
    // Size letter of position 1..11 ("A".."K").
    static QString LetraTalla(int posicion) { return QString(QChar(u'A' + posicion - 1)); }
    // Writes `valores` into the article's `columnas` (the program's own names, never typed ones)
    // in `t`: a write by key, repeated as it ran where the caller's transaction is held.
    static void ActualizaColumnas(Connection &db, Transaction *t, const QVariant &codigo, const QStringList &columnas,
                                  const QVariantList &valores);
};

// The rows one call writes into a destination, all or nothing. A database table writes inside
// its transaction: the caller's when it is open (from a savepoint), else one of its own committed
// by Confirmar(). Without Confirmar() everything written is undone and the table re-read; in-memory
// destinations lose the rows appended through this batch. A caller that writes one statement in
// the caller's open transaction passes puntoDeGuardado = false: the engine undoes a failed
// statement by itself.
class TLoteLineas
{
public:
    explicit TLoteLineas(DataSet &destino, bool puntoDeGuardado = true);
    ~TLoteLineas();
    TLoteLineas(const TLoteLineas &) = delete;
    TLoteLineas &operator=(const TLoteLineas &) = delete;

    // Call after posting a new row of the destination.
    void Escrito();
    void Confirmar();

private:
    void Deshacer();

    DataSet &m_destino;
    Transaction *m_tx = nullptr;
    std::unique_ptr<TransactionGuard> m_guard;
    bool m_savepoint = false;
    bool m_hecho = false;
    QList<Bookmark> m_nuevas;
};
