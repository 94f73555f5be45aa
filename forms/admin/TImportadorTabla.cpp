#include "forms/admin/TImportadorTabla.h"
#include "data/TextosMotor.h"

#include "forms/admin/TLectorImportacion.h"
#include "forms/admin/TUtilAdministracion.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {
[[noreturn]] void malValor(const QString &texto, const char *clave)
{
    throw TUtilAdministracion::Error(clave, {texto});
}

QDate fecha(const QString &t)
{
    static const QRegularExpression dmy(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{4})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    auto m = dmy.match(t);
    if (m.hasMatch())
        return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    m = iso.match(t);
    if (m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return {};
}

// A spreadsheet date cell holds days since 1899-12-30.
bool serialExcel(const QString &t, QDateTime &dt)
{
    static const QRegularExpression num(QStringLiteral("^\\d{1,6}(\\.\\d+)?$"));
    if (!num.match(t).hasMatch())
        return false;
    const double v = t.toDouble();
    const qint64 dias = qint64(std::floor(v));
    const qint64 ms = qint64(std::llround((v - double(dias)) * 86400000.0));
    dt = QDateTime(QDate(1899, 12, 30).addDays(dias), QTime(0, 0)).addMSecs(ms);
    return true;
}

// The number in C form, or an empty text when the grouping or decimal marks do not fit the chosen
// convention ("12,5" with a decimal point is refused, never read as 125).
QString numeroNormal(QString t, bool comaDecimal)
{
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x20AC));   // currency sign of the settings
    static const QRegularExpression coma(QStringLiteral("^[+-]?(\\d+|\\d{1,3}(\\.\\d{3})+)(,\\d+)?$"));
    static const QRegularExpression punto(QStringLiteral("^[+-]?(\\d+|\\d{1,3}(,\\d{3})+)(\\.\\d+)?$"));
    if (!(comaDecimal ? coma : punto).match(t).hasMatch())
        return QString();
    t.remove(comaDecimal ? QLatin1Char('.') : QLatin1Char(','));
    if (comaDecimal)
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t;
}

// The common shapes of a number, read without the general path's regular expression and text
// copies: plain ASCII digits with an optional sign, the grouping and decimal marks of the chosen
// convention, blanks and the currency sign. Gives the same value the general path gives, or
// false to leave the text to it (another shape, a refusal, or more digits than are read exactly
// here).
struct NumeroLeido {
    bool negativo = false;
    char cifras[24];   // integer part then fraction, marks left out
    int enteras = 0, decimales = 0;
};

bool leeNumero(QStringView t, bool comaDecimal, NumeroLeido &n)
{
    const char16_t grupo = comaDecimal ? u'.' : u',', decimal = comaDecimal ? u',' : u'.';
    int total = 0, enGrupo = 0, grupos = 0;
    bool signo = false, enDecimales = false;
    for (const QChar q : t) {
        const char16_t c = q.unicode();
        if (c == u' ' || c == 0x20AC)
            continue;
        if (c >= u'0' && c <= u'9') {
            if (total == int(sizeof n.cifras))
                return false;
            n.cifras[total++] = char(c);
            ++(enDecimales ? n.decimales : n.enteras);
            ++enGrupo;
        } else if ((c == u'+' || c == u'-') && !signo && total == 0) {
            signo = true;
            n.negativo = c == u'-';
        } else if (c == grupo && !enDecimales && total > 0 && (grupos ? enGrupo == 3 : enGrupo <= 3)) {
            ++grupos;
            enGrupo = 0;
        } else if (c == decimal && !enDecimales && n.enteras > 0 && (!grupos || enGrupo == 3)) {
            enDecimales = true;
        } else {
            return false;
        }
        // The sign comes first: nothing but blanks before it.
        if (c != u'+' && c != u'-')
            signo = true;
    }
    if (n.enteras == 0 || (grupos && !enDecimales && enGrupo != 3) || (enDecimales && n.decimales == 0))
        return false;
    return true;
}

// A whole number without fraction, up to 18 digits.
bool enteroRapido(QStringView t, bool comaDecimal, qint64 &v)
{
    NumeroLeido n;
    if (!leeNumero(t, comaDecimal, n) || n.decimales > 0 || n.enteras > 18)
        return false;
    v = 0;
    for (int i = 0; i < n.enteras; ++i)
        v = v * 10 + (n.cifras[i] - '0');
    if (n.negativo)
        v = -v;
    return true;
}

// A number of at most 15 digits and 22 decimals: its digits as a whole number and a power of ten
// are both exact doubles, so their quotient is the correctly rounded value, as the general path's.
bool realRapido(QStringView t, bool comaDecimal, double &v)
{
    static constexpr double kPotencias[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    NumeroLeido n;
    if (!leeNumero(t, comaDecimal, n) || n.enteras + n.decimales > 15 || n.decimales > 22)
        return false;
    qint64 m = 0;
    for (int i = 0; i < n.enteras + n.decimales; ++i)
        m = m * 10 + (n.cifras[i] - '0');
    v = double(m) / kPotencias[n.decimales];
    if (n.negativo)
        v = -v;
    return true;
}

// A date written d/m/yyyy (also with '.' or '-'), the common shape, without the general path's
// regular expression; false to leave the text to it.
bool fechaRapida(QStringView t, QDate &d)
{
    int campos[3] = {}, cifras[3] = {}, k = 0;
    for (const QChar q : t) {
        const char16_t c = q.unicode();
        if (c >= u'0' && c <= u'9') {
            if (++cifras[k] > 4)
                return false;
            campos[k] = campos[k] * 10 + (c - u'0');
        } else if ((c == u'/' || c == u'.' || c == u'-') && k < 2) {
            ++k;
        } else {
            return false;
        }
    }
    if (k != 2 || cifras[0] < 1 || cifras[0] > 2 || cifras[1] < 1 || cifras[1] > 2 || cifras[2] != 4)
        return false;
    d = QDate(campos[2], campos[1], campos[0]);
    return d.isValid();
}
} // namespace

TImportadorTabla::TImportadorTabla(Connection &db, Transaction &tr, const QString &tabla)
    : m_db(db), m_tr(tr), m_tabla(TCatalogoTablas::Describe(db, tabla, &tr))
{
}

void TImportadorTabla::setMapeo(const QHash<QString, int> &mapeo)
{
    QHash<QString, int> m;
    for (auto it = mapeo.cbegin(); it != mapeo.cend(); ++it) {
        const int i = m_tabla.indice(it.key());
        if (i < 0)
            throw TUtilAdministracion::Error("RSE_IMP_TABLA_SIN_COLUMNA", {m_tabla.nombre, it.key()});
        if (m_tabla.columnas.at(i).calculada)
            throw TUtilAdministracion::Error("RSE_IMP_COLUMNA_CALCULADA", {it.key()});
        if (it.value() < 0)
            throw TUtilAdministracion::Error("RSE_IMP_ORIGEN_NO_VALIDO", {it.key()});
        m.insert(m_tabla.columnas.at(i).nombre, it.value());
    }
    m_mapeo = m;
}

void TImportadorTabla::MapeoPorTitulos(const QStringList &titulos)
{
    QHash<QString, int> m;
    for (int i = 0; i < titulos.size(); ++i) {
        const int c = m_tabla.indice(titulos.at(i).trimmed());
        if (c >= 0 && !m_tabla.columnas.at(c).calculada && !m.contains(m_tabla.columnas.at(c).nombre))
            m.insert(m_tabla.columnas.at(c).nombre, i);
    }
    m_mapeo = m;
}

QVariant TImportadorTabla::Convierte(const QString &texto, const TCatalogoTablas::Columna &c, bool comaDecimal)
{
    const QString t = fieldtype::isText(c.tipo) ? texto : texto.trimmed();
    if (t.isEmpty() && !fieldtype::isText(c.tipo))
        return QVariant();
    switch (c.tipo) {
    case FieldType::String:
    case FieldType::FixedChar:
        if (c.tamano > 0 && t.size() > c.tamano)
            throw TUtilAdministracion::Error("RSE_IMP_TEXTO_LARGO",
                                             {t.left(40), QString::number(t.size()), QString::number(c.tamano)});
        return t;
    case FieldType::Memo:
        return t;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt: {
        qint64 v = 0;
        if (!enteroRapido(t, comaDecimal, v)) {
            bool ok = false;
            const QString n = numeroNormal(t, comaDecimal);
            v = n.toLongLong(&ok);
            if (!ok) {
                // "12.0" from a spreadsheet is still a whole number.
                const double d = n.toDouble(&ok);
                if (!ok || d != std::floor(d) || std::fabs(d) > 9.0e15)
                    malValor(texto, "RSE_IMP_NO_ENTERO");
                v = qint64(d);
            }
        }
        const qint64 lim = c.tipo == FieldType::SmallInt ? 32767 : c.tipo == FieldType::Integer ? 2147483647ll
                                                                                                : 0x7fffffffffffffffll;
        if (v > lim || v < -lim - 1)
            malValor(texto, "RSE_IMP_FUERA_RANGO");
        return c.tipo == FieldType::LargeInt ? QVariant(v) : QVariant(int(v));
    }
    case FieldType::Float:
    case FieldType::Numeric: {
        double v = 0;
        if (realRapido(t, comaDecimal, v))
            return v;
        bool ok = false;
        v = numeroNormal(t, comaDecimal).toDouble(&ok);
        if (!ok || !std::isfinite(v))
            malValor(texto, "RSE_IMP_NO_NUMERO");
        return v;
    }
    case FieldType::Boolean: {
        const QString u = t.toUpper();
        if (u == u"TRUE" || u == u"1" || u == u"S")
            return true;
        if (u == u"FALSE" || u == u"0" || u == u"N")
            return false;
        malValor(texto, "RSE_IMP_NO_LOGICO");
    }
    case FieldType::Date:
    case FieldType::DateTime: {
        QDate dia;
        if (fechaRapida(t, dia))
            return c.tipo == FieldType::Date ? QVariant(dia) : QVariant(QDateTime(dia, QTime(0, 0)));
        const QStringList partes = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QDate d = fecha(partes.value(0));
        QTime h(0, 0);
        if (partes.size() > 2)
            malValor(texto, "RSE_IMP_NO_FECHA");
        if (partes.size() == 2) {
            h = QTime::fromString(partes.at(1), QStringLiteral("H:mm:ss"));
            if (!h.isValid())
                h = QTime::fromString(partes.at(1), QStringLiteral("H:mm"));
        }
        if (!d.isValid() || !h.isValid()) {
            QDateTime dt;
            if (partes.size() == 1 && serialExcel(t, dt))
                return c.tipo == FieldType::Date ? QVariant(dt.date()) : QVariant(dt);
            malValor(texto, "RSE_IMP_NO_FECHA");
        }
        return c.tipo == FieldType::Date ? QVariant(d) : QVariant(QDateTime(d, h));
    }
    case FieldType::Time: {
        QTime h = QTime::fromString(t, QStringLiteral("H:mm:ss"));
        if (!h.isValid())
            h = QTime::fromString(t, QStringLiteral("H:mm"));
        if (!h.isValid())
            malValor(texto, "RSE_IMP_NO_HORA");
        return h;
    }
    case FieldType::Blob:
        throw TUtilAdministracion::Error("RSE_IMP_COLUMNA_BINARIA", {c.nombre});
    }
    return t;
}

TImportadorTabla::Resultado TImportadorTabla::Importar(const QList<QStringList> &filas, int primeraLinea, Modo modo,
                                                       const Progreso &progreso)
{
    qsizetype i = 0;
    return importa(
        [&](TFilaImportacion &fila) {
            if (i >= filas.size())
                return false;
            fila = TFilaImportacion(filas.at(i++));
            return true;
        },
        primeraLinea, modo, progreso, filas.size());
}

TImportadorTabla::Resultado TImportadorTabla::Importar(TLectorImportacion &lector, int primeraLinea, Modo modo,
                                                       const Progreso &progreso, qint64 total)
{
    if (!m_tr.inTransaction())
        m_tr.start();
    // A savepoint of our own: a fault of the file found after some rows undoes them, and only them.
    auto sql = [&](const QString &texto) {
        Statement st(m_db, &m_tr);
        st.prepare(texto, false);
        st.execute();
    };
    sql(QStringLiteral("SAVEPOINT QV_IMPORTACION"));
    try {
        auto r = importa([&](TFilaImportacion &fila) { return lector.Siguiente(fila); }, primeraLinea, modo, progreso,
                         total);
        sql(QStringLiteral("RELEASE SAVEPOINT QV_IMPORTACION"));
        return r;
    } catch (...) {
        try {
            sql(QStringLiteral("ROLLBACK TO SAVEPOINT QV_IMPORTACION"));
            sql(QStringLiteral("RELEASE SAVEPOINT QV_IMPORTACION"));
        } catch (...) {
            // The connection itself failed: the first error is the one to show.
        }
        throw;
    }
}

TImportadorTabla::Resultado TImportadorTabla::importa(const std::function<bool(TFilaImportacion &)> &siguiente,
                                                      int primeraLinea, Modo modo, const Progreso &progreso,
                                                      qint64 total)
{
    if (m_mapeo.isEmpty())
        throw TUtilAdministracion::Error("RSE_SIN_ASIGNAR");
    if (modo == Modo::AnadirOActualizar) {
        if (m_tabla.clave.isEmpty())
            throw TUtilAdministracion::Error("RSE_SIN_CLAVE_PRIMARIA", {m_tabla.nombre});
        QStringList faltan;
        for (const QString &k : m_tabla.clave)
            if (!m_mapeo.contains(k))
                faltan << k;
        if (!faltan.isEmpty())
            throw TUtilAdministracion::Error("RSE_CLAVE_ACTUALIZAR", {faltan.join(u", ")});
    }
    // Columns in table order, so the statement text does not depend on hash order.
    QList<int> destino, origenes;
    QStringList nombres, marcas;
    for (int i = 0; i < m_tabla.columnas.size(); ++i)
        if (m_mapeo.contains(m_tabla.columnas.at(i).nombre)) {
            destino << i;
            origenes << m_mapeo.value(m_tabla.columnas.at(i).nombre);
            nombres << TCatalogoTablas::Cita(m_tabla.columnas.at(i).nombre);
            marcas << QStringLiteral("?");
        }
    QString sql = (modo == Modo::Anadir ? QStringLiteral("INSERT INTO ") : QStringLiteral("UPDATE OR INSERT INTO "))
                  + TCatalogoTablas::Cita(m_tabla.nombre) + QStringLiteral(" (") + nombres.join(u", ")
                  + QStringLiteral(") VALUES (") + marcas.join(u", ") + u')';
    if (modo == Modo::AnadirOActualizar) {
        QStringList k;
        for (const QString &c : m_tabla.clave)
            k << TCatalogoTablas::Cita(c);
        sql += QStringLiteral(" MATCHING (") + k.join(u", ") + u')';
    }
    if (!m_tr.inTransaction())
        m_tr.start();
    Statement st(m_db, &m_tr);
    st.prepare(sql, false);

    Resultado r;
    TFilaImportacion fila;
    for (qint64 f = 0; siguiente(fila); ++f) {
        const qint64 linea = primeraLinea + f;
        try {
            if (m_esperadas > 0 && !m_completar && fila.size() != m_esperadas)
                throw TUtilAdministracion::Error("RSE_IMP_COLUMNAS", {QString::number(fila.size()), QString::number(m_esperadas)});
            for (int p = 0; p < destino.size(); ++p) {
                const auto &col = m_tabla.columnas.at(destino.at(p));
                const int origen = origenes.at(p);
                if (origen >= fila.size() && !m_completar)
                    throw TUtilAdministracion::Error("RSE_IMP_FALTA_COLUMNA", {QString::number(origen + 1)});
                try {
                    st.setParam(p, Convierte(fila.value(origen), col, m_comaDecimal));
                } catch (const DataSetError &e) {
                    throw TUtilAdministracion::Error("RSE_IMP_COLUMNA_ERROR", {col.nombre, e.message()});
                }
            }
            st.execute();
            ++r.anadidos;
        } catch (const DataSetError &e) {
            if (++r.rechazados <= kMaxErrores)
                r.errores << TUtilAdministracion::Error("RSE_IMP_LINEA", {QString::number(linea), e.message()}).message();
        } catch (const DbError &e) {
            if (e.connectionLost())
                throw;
            if (++r.rechazados <= kMaxErrores)
                r.errores << TUtilAdministracion::Error("RSE_IMP_LINEA", {QString::number(linea), TextosMotor::TextoError(e)}).message();
        }
        if (progreso && (f % 500 == 0 || f + 1 == total) && !progreso(int(f + 1), int(std::max(total, f + 1))))
            break;
    }
    if (r.rechazados > kMaxErrores)
        r.errores << TUtilAdministracion::Error("RSE_IMP_MAS_ERRORES", {QString::number(r.rechazados - kMaxErrores),
                                                                         QString::number(kMaxErrores)}).message();
    return r;
}
