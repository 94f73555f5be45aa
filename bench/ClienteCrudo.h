#pragma once

// The floor of the benchmarks' database pairs: the Firebird client's own API with nothing of the
// program in between (no Statement, Row, QVariant, statement cache or dataset). A statement is
// prepared once; its parameters are written into the engine's message buffer by position as plain
// values and its rows read out of the output buffer the same way, as a hand-written loop would.
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/FbApi.h"
#include "platform/db/Transaction.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace crudo {

// An engine error as an exception that says what the engine said.
template <typename F>
decltype(auto) api(F &&f)
{
    try {
        return f();
    } catch (const Firebird::FbException &e) {
        throw std::runtime_error(FbApi::toDbError(e).what());
    }
}

// An engine transaction of its own; rolled back when let go uncommitted.
class Transaccion
{
public:
    explicit Transaccion(Connection &c, Transaction::Isolation i = Transaction::Isolation::ReadCommitted)
        : m_c(c), m_t(api([&] { return Transaction::startEngineTransaction(c, i); }))
    {
    }
    ~Transaccion()
    {
        if (m_t) {
            try {
                FbStatus st;
                m_t->rollback(&st);
            } catch (...) {
            }
        }
    }
    Transaccion(const Transaccion &) = delete;
    Transaccion &operator=(const Transaccion &) = delete;
    void commit()
    {
        api([&] {
            FbStatus st;
            m_t->commit(&st);
        });
        m_t = nullptr;
    }
    void rollback()
    {
        api([&] {
            FbStatus st;
            m_t->rollback(&st);
        });
        m_t = nullptr;
    }
    // One statement run once, no parameters.
    void ejecuta(const char *sql)
    {
        api([&] {
            FbStatus st;
            m_c.attachment()->execute(&st, m_t, 0, sql, FbApi::kDialect, nullptr, nullptr, nullptr, nullptr);
        });
    }
    Connection &conexion() const { return m_c; }
    Firebird::ITransaction *get() const { return m_t; }

private:
    Connection &m_c;
    Firebird::ITransaction *m_t;
};

// A prepared statement. Parameters are laid out once as the engine's simplest type for their kind:
// whole numbers as 64-bit integers, other numbers as doubles, texts as VARCHAR in their own
// character set, dates and times as they are.
class Sentencia
{
public:
    Sentencia(Transaccion &t, const char *sql) : m_t(&t) { api([&] { prepara(sql); }); }
    void prepara(const char *sql)
    {
        using namespace Firebird;
        FbStatus st;
        m_stmt = m_t->conexion().attachment()->prepare(&st, m_t->get(), 0, sql, FbApi::kDialect, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata *in = m_stmt->getInputMetadata(&st);
        const unsigned n = in->getCount(&st);
        if (n) {
            IMetadataBuilder *b = in->getBuilder(&st);
            for (unsigned i = 0; i < n; ++i) {
                const unsigned tipo = in->getType(&st, i) & ~1u;
                if (tipo == SQL_SHORT || tipo == SQL_LONG || tipo == SQL_INT64) {
                    b->setType(&st, i, (in->getScale(&st, i) == 0 ? SQL_INT64 : SQL_DOUBLE) | 1);
                    b->setLength(&st, i, 8);
                    b->setScale(&st, i, 0);
                } else if (tipo == SQL_FLOAT || tipo == SQL_D_FLOAT || tipo == SQL_DOUBLE) {
                    b->setType(&st, i, SQL_DOUBLE | 1);
                    b->setLength(&st, i, 8);
                    b->setScale(&st, i, 0);
                } else if (tipo == SQL_TEXT) {
                    b->setType(&st, i, SQL_VARYING | 1);
                } else {
                    b->setType(&st, i, tipo | 1);
                }
            }
            m_in = b->getMetadata(&st);
            b->release();
            m_inBuf.assign(m_in->getMessageLength(&st), 0);
            for (unsigned i = 0; i < n; ++i)
                m_pars.push_back({m_in->getType(&st, i) & ~1u, m_in->getOffset(&st, i), m_in->getNullOffset(&st, i),
                                  m_in->getLength(&st, i), 0});
        }
        in->release();
        m_out = m_stmt->getOutputMetadata(&st);
        m_outBuf.assign(m_out->getMessageLength(&st), 0);
        for (unsigned i = 0, c = m_out->getCount(&st); i < c; ++i)
            m_cols.push_back({m_out->getType(&st, i) & ~1u, m_out->getOffset(&st, i), m_out->getNullOffset(&st, i),
                              m_out->getLength(&st, i), m_out->getScale(&st, i)});
    }
    ~Sentencia()
    {
        try {
            FbStatus st;
            if (m_rs)
                m_rs->close(&st);
            m_stmt->free(&st);
        } catch (...) {
        }
        if (m_in)
            m_in->release();
        m_out->release();
    }
    Sentencia(const Sentencia &) = delete;
    Sentencia &operator=(const Sentencia &) = delete;

    // Runs in another transaction from now on (a prepared statement outlives the one it was
    // prepared in).
    void en(Transaccion &t) { m_t = &t; }

    void entero(unsigned i, long long v)
    {
        const Campo &p = valor(i);
        if (p.tipo == SQL_DOUBLE)
            pon(p, double(v));
        else
            pon(p, v);
    }
    // A whole-number parameter takes the value rounded, as the engine converts it.
    void real(unsigned i, double v)
    {
        const Campo &p = valor(i);
        if (p.tipo == SQL_INT64)
            pon(p, static_cast<long long>(std::llround(v)));
        else
            pon(p, v);
    }
    void texto(unsigned i, std::string_view v)
    {
        const Campo &p = valor(i);
        const unsigned short n = static_cast<unsigned short>(std::min<size_t>(v.size(), p.longitud));
        std::memcpy(&m_inBuf[p.offset], &n, 2);
        std::memcpy(&m_inBuf[p.offset + 2], v.data(), n);
    }
    void fecha(unsigned i, unsigned anio, unsigned mes, unsigned dia)
    {
        const Campo &p = valor(i);
        const ISC_DATE d = FbApi::util()->encodeDate(anio, mes, dia);
        if (p.tipo == SQL_TIMESTAMP)
            pon(p, ISC_TIMESTAMP{d, 0});
        else
            pon(p, d);
    }
    // A date and time to the second, as the engine keeps a timestamp.
    void momento(unsigned i, const QDateTime &v)
    {
        const Campo &p = valor(i);
        const QDate d = v.date();
        const QTime h = v.time();
        const ISC_DATE dia = FbApi::util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
        if (p.tipo == SQL_TYPE_DATE)
            pon(p, dia);
        else
            pon(p, ISC_TIMESTAMP{dia, FbApi::util()->encodeTime(unsigned(h.hour()), unsigned(h.minute()), unsigned(h.second()), 0)});
    }
    // A blob parameter: the bytes written into a new blob of the statement's transaction, as the
    // engine requires, and its id bound.
    void blob(unsigned i, std::string_view v)
    {
        const Campo &p = valor(i);
        api([&] {
            FbStatus st;
            ISC_QUAD id{};
            Firebird::IBlob *b = m_t->conexion().attachment()->createBlob(&st, m_t->get(), &id, 0, nullptr);
            for (size_t pos = 0; pos < v.size(); pos += 32768) {
                const size_t n = std::min<size_t>(32768, v.size() - pos);
                b->putSegment(&st, unsigned(n), v.data() + pos);
            }
            b->close(&st);
            pon(p, id);
        });
    }
    void nulo(unsigned i) { *reinterpret_cast<short *>(&m_inBuf[m_pars.at(i).nulo]) = -1; }
    // Parameter i takes column c of another statement's current row.
    void comoColumna(unsigned i, const Sentencia &o, unsigned c)
    {
        if (o.esNulo(c))
            return nulo(i);
        switch (o.m_cols.at(c).tipo) {
        case SQL_VARYING:
        case SQL_TEXT: return texto(i, o.texto(c));
        case SQL_DOUBLE:
        case SQL_FLOAT: return real(i, o.real(c));
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE: {
            const Campo &p = valor(i);
            const Campo &k = o.m_cols[c];
            if (p.tipo == k.tipo)
                std::memcpy(&m_inBuf[p.offset], &o.m_outBuf[k.offset], k.longitud);
            else if (p.tipo == SQL_TIMESTAMP)
                pon(p, ISC_TIMESTAMP{o.dia(c), 0});
            else
                pon(p, ISC_DATE(o.dia(c)));
            return;
        }
        default: return o.m_cols[c].escala < 0 ? real(i, o.real(c)) : entero(i, o.entero(c));
        }
    }

    // Runs a statement that returns no cursor (an EXECUTE PROCEDURE's outputs land in the row);
    // the rows it touched.
    // Runs the statement. How many rows it touched is asked of the engine only by filasTocadas(),
    // as the program's statements do: it is one more call into the engine per execution.
    void ejecuta()
    {
        api([&] {
            FbStatus st;
            m_stmt->execute(&st, m_t->get(), m_in, m_in ? m_inBuf.data() : nullptr, m_cols.empty() ? nullptr : m_out,
                            m_cols.empty() ? nullptr : m_outBuf.data());
        });
    }
    // The rows the last execution touched.
    unsigned long long filasTocadas()
    {
        return api([&] {
            FbStatus st;
            return m_stmt->getAffectedRecords(&st);
        });
    }
    // Closes an open cursor before its end (a lookup by key reads its one row and stops).
    void cierra()
    {
        api([&] {
            FbStatus st;
            if (m_rs)
                m_rs->close(&st);
            m_rs = nullptr;
        });
    }
    // Opens the cursor (closing one left open); siguiente() then reads its rows one by one.
    void abre()
    {
        cierra();
        api([&] {
            FbStatus st;
            m_rs = m_stmt->openCursor(&st, m_t->get(), m_in, m_in ? m_inBuf.data() : nullptr, m_out, 0);
        });
    }
    bool siguiente()
    {
        return api([&] {
            FbStatus st;
            if (m_rs->fetchNext(&st, m_outBuf.data()) == Firebird::IStatus::RESULT_OK)
                return true;
            m_rs->close(&st);
            m_rs = nullptr;
            return false;
        });
    }
    // Opens the cursor and reads every row, each column into a plain value; the rows read.
    int leeTodo()
    {
        abre();
        int n = 0;
        long long suma = 0;
        while (siguiente()) {
            for (unsigned c = 0; c < m_cols.size(); ++c)
                suma += lee(c);
            ++n;
        }
        m_suma += suma;
        return n;
    }
    // Every column of the row in the output buffer (a fetched row, or what an EXECUTE or a
    // RETURNING gave back) read into a plain value.
    void leeFila()
    {
        long long suma = 0;
        for (unsigned c = 0; c < m_cols.size(); ++c)
            suma += lee(c);
        m_suma += suma;
    }

    bool esNulo(unsigned c) const { return *reinterpret_cast<const short *>(&m_outBuf[m_cols.at(c).nulo]) != 0; }
    long long entero(unsigned c) const
    {
        const Campo &k = m_cols.at(c);
        switch (k.tipo) {
        case SQL_SHORT: return saca<short>(k);
        case SQL_LONG: return saca<int>(k);
        case SQL_INT64: return saca<long long>(k);
        default: return static_cast<long long>(real(c));
        }
    }
    double real(unsigned c) const
    {
        const Campo &k = m_cols.at(c);
        switch (k.tipo) {
        case SQL_DOUBLE: return saca<double>(k);
        case SQL_FLOAT: return saca<float>(k);
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            double v = double(entero(c));
            for (int s = k.escala; s < 0; ++s)
                v /= 10;
            return v;
        }
        default: return 0;
        }
    }
    std::string_view texto(unsigned c) const
    {
        const Campo &k = m_cols.at(c);
        const char *p = reinterpret_cast<const char *>(&m_outBuf[k.offset]);
        if (k.tipo == SQL_VARYING)
            return {p + 2, *reinterpret_cast<const unsigned short *>(p)};
        return k.tipo == SQL_TEXT ? std::string_view(p, k.longitud) : std::string_view();
    }
    // A date as the engine keeps it (days); a timestamp's date part.
    int dia(unsigned c) const
    {
        const Campo &k = m_cols.at(c);
        return k.tipo == SQL_TIMESTAMP ? saca<ISC_TIMESTAMP>(k).timestamp_date : saca<ISC_DATE>(k);
    }
    // A timestamp as one number that orders as the moments do (days, then ten-thousandths of a
    // second); a date at its midnight.
    // A blob column's bytes, read from the row's blob in the statement's transaction; empty when null.
    std::string blobLeido(unsigned c) const
    {
        std::string v;
        if (esNulo(c))
            return v;
        ISC_QUAD id = saca<ISC_QUAD>(m_cols.at(c));
        api([&] {
            FbStatus st;
            Firebird::IBlob *b = m_t->conexion().attachment()->openBlob(&st, m_t->get(), &id, 0, nullptr);
            char trozo[32768];
            unsigned leidos = 0;
            for (;;) {
                const int r = b->getSegment(&st, sizeof trozo, trozo, &leidos);
                if (r != Firebird::IStatus::RESULT_OK && r != Firebird::IStatus::RESULT_SEGMENT)
                    break;
                v.append(trozo, leidos);
            }
            b->close(&st);
        });
        return v;
    }
    long long instante(unsigned c) const
    {
        const Campo &k = m_cols.at(c);
        if (k.tipo != SQL_TIMESTAMP)
            return dia(c) * 864000000LL;
        const ISC_TIMESTAMP ts = saca<ISC_TIMESTAMP>(k);
        return ts.timestamp_date * 864000000LL + ts.timestamp_time;
    }
    unsigned columnas() const { return unsigned(m_cols.size()); }
    // Whether column c holds a number with a fraction (a double, or a scaled integer).
    bool fraccionaria(unsigned c) const
    {
        const Campo &k = m_cols.at(c);
        return k.tipo == SQL_DOUBLE || k.tipo == SQL_FLOAT || (k.escala < 0 && (k.tipo == SQL_SHORT || k.tipo == SQL_LONG || k.tipo == SQL_INT64));
    }
    // Whether parameter i takes whole numbers only.
    bool parametroEntero(unsigned i) const { return m_pars.at(i).tipo == SQL_INT64; }
    // The cursor's first row as its numbers joined by blanks (a null as 0), for comparing what two
    // sides left in the database.
    std::string primeraFilaComoTexto()
    {
        abre();
        siguiente();
        std::string r;
        for (unsigned c = 0; c < columnas(); ++c)
            r += (c ? " " : "") + QString::number(esNulo(c) ? 0.0 : real(c)).toStdString();
        cierra();
        return r;
    }
    // What leeTodo read, so that the reads are not optimised away.
    long long suma() const { return m_suma; }

private:
    struct Campo {
        unsigned tipo, offset, nulo, longitud;
        int escala;
    };
    const Campo &valor(unsigned i)
    {
        const Campo &p = m_pars.at(i);
        *reinterpret_cast<short *>(&m_inBuf[p.nulo]) = 0;
        return p;
    }
    template <typename T>
    void pon(const Campo &p, const T &v)
    {
        std::memcpy(&m_inBuf[p.offset], &v, sizeof v);
    }
    template <typename T>
    T saca(const Campo &k) const
    {
        T v;
        std::memcpy(&v, &m_outBuf[k.offset], sizeof v);
        return v;
    }
    // One column as a hand loop reads it.
    long long lee(unsigned c) const
    {
        if (esNulo(c))
            return 0;
        switch (m_cols[c].tipo) {
        case SQL_VARYING:
        case SQL_TEXT: {
            const std::string_view t = texto(c);
            return t.empty() ? 0 : t.size() + t.front();
        }
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE: return dia(c);
        case SQL_TYPE_TIME: return saca<ISC_TIME>(m_cols[c]);
        case SQL_DOUBLE:
        case SQL_FLOAT: return static_cast<long long>(real(c));
        default: return entero(c);
        }
    }

    Transaccion *m_t;
    Firebird::IStatement *m_stmt = nullptr;
    Firebird::IMessageMetadata *m_in = nullptr, *m_out = nullptr;
    Firebird::IResultSet *m_rs = nullptr;
    std::vector<unsigned char> m_inBuf, m_outBuf;
    std::vector<Campo> m_pars, m_cols;
    long long m_suma = 0;
};

} // namespace crudo
