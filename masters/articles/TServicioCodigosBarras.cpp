#include "masters/articles/TServicioCodigosBarras.h"

#include "core/TIdioma.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/db/Statement.h"

#include <QVariant>
#include <algorithm>
#include <stdexcept>

void TServicioCodigosBarras::Cargar(const QString &articulo)
{
    m_articulo = articulo;
    m_filas.clear();
    m_borrados.clear();
    Statement st(m_db);
    st.prepare(QStringLiteral("SELECT CODIGOBARRAS, C_COLOR, C_TALLA, DESCRIPCIONTALLA, REFERENCIAPROVEEDOR, ANULADO "
                              "FROM TCODIGOBARRAS WHERE C_ARTICULO = ?"));
    st.setParam(0, articulo);
    st.execute();
    Row r;
    while (st.fetch(r)) {
        Fila f;
        f.codigo = f.original = r[0].toString().trimmed();
        f.color = r[1].toInt();
        f.talla = r[2].toString().trimmed();
        f.descripcionTalla = r[3].toString().trimmed();
        f.referenciaProveedor = r[4].toString().trimmed();
        f.anulado = r[5].toInt();
        m_filas.append(f);
    }
    Ordenar();
}

TServicioCodigosBarras::Fila &TServicioCodigosBarras::Nueva(int color, const QString &talla, const QString &descripcion)
{
    ++i;
    Fila f;
    f.codigo = QString::number(-i);
    f.color = color;
    f.talla = talla;
    f.descripcionTalla = descripcion;
    f.modificada = true;
    m_filas.append(f);
    return m_filas.last();
}

void TServicioCodigosBarras::Borrar(int fila)
{
    if (fila < 0 || fila >= m_filas.size())
        return;
    if (!m_filas[fila].original.isEmpty())
        m_borrados << m_filas[fila].original;
    m_filas.removeAt(fila);
}

void TServicioCodigosBarras::CambiarCodigo(int fila, const QString &codigo)
{
    QString c = codigo;
    while (!c.isEmpty() && c.back().isSpace())
        c.chop(1);
    m_filas[fila].codigo = c.toUpper();
    m_filas[fila].modificada = true;
}

bool TServicioCodigosBarras::NecesitaCodigo(const QString &codigo)
{
    bool ok = false;
    const qlonglong n = codigo.trimmed().toLongLong(&ok);
    return !ok || n < 0;
}

int TServicioCodigosBarras::Completar(const QStringList &captions)
{
    QList<int> colores;
    {
        Statement st(m_db);
        st.prepare(QStringLiteral("select c_color from tarticuloalmacen where c_articulo = ? and c_almacen = 1 order by c_color"));
        st.setParam(0, m_articulo);
        st.execute();
        Row r;
        while (st.fetch(r))
            colores << r[0].toInt();
    }
    int n = 0;
    for (int color : colores)
        for (int t = 0; t < 11 && t < captions.size(); ++t) {
            const QString letra = QString(QChar(u'A' + t));
            if (captions.at(t).trimmed().isEmpty())
                continue;
            const bool existe = std::any_of(m_filas.cbegin(), m_filas.cend(), [&](const Fila &f) {
                return f.color == color && f.talla == letra;
            });
            if (!existe) {
                Nueva(color, letra, captions.at(t).trimmed());
                ++n;
            }
        }
    Ordenar();
    return n;
}

int TServicioCodigosBarras::AutoGenerar(const std::function<QString()> &nuevo)
{
    int n = 0;
    for (Fila &f : m_filas)
        if (NecesitaCodigo(f.codigo)) {
            f.codigo = nuevo();
            f.modificada = true;
            ++n;
        }
    return n;
}

void TServicioCodigosBarras::Aplicar()
{
    // Memory follows only once every write went through, so a failed apply can be retried.
    QList<int> escritas;
    // Codes deleted, inserted or changed by their code, with codes taken before: run again in a
    // held card's transaction it writes the same (a code another workstation took meanwhile is
    // refused there), so the card keeps no bar-code row locked while the window waits.
    ConflictRetry::Ejecutar(m_db.defaultTransaction(), [&] {
        escritas.clear();
        for (const QString &c : std::as_const(m_borrados))
            m_db.executeSql(QStringLiteral("DELETE FROM TCODIGOBARRAS WHERE CODIGOBARRAS = ?"), {c});
        // Prepared once: a full "Auto-Generar" stores a hundred rows or more.
        Statement insertar(m_db), modificar(m_db), existe(m_db);
        for (int k = 0; k < m_filas.size(); ++k) {
            const Fila &f = m_filas.at(k);
            if (!f.modificada)
                continue;
            // Provisional codes never reach the database.
            if (f.codigo.startsWith(QLatin1Char('-')) || f.codigo.trimmed().isEmpty())
                continue;
            const QVariantList valores{f.codigo, m_articulo, f.talla, f.color, f.descripcionTalla,
                                       f.referenciaProveedor.isEmpty() ? QVariant() : QVariant(f.referenciaProveedor),
                                       f.anulado};
            if (f.codigo != f.original) {
                if (!existe.isPrepared())
                    existe.prepare(QStringLiteral("SELECT C_ARTICULO FROM TCODIGOBARRAS WHERE CODIGOBARRAS = ?"));
                existe.setParam(0, f.codigo);
                existe.execute();
                Row r;
                const bool hay = existe.fetch(r);
                existe.close();
                const QVariant otro = hay ? r.value(0) : QVariant();
                if (hay) {
                    const TIdioma &i = TIdioma::instancia();
                    throw std::runtime_error(TIdioma::Formatea(i.traduce(QStringLiteral("El código de barras %s ya es del artículo %s")),
                                                               {f.codigo, otro.toString().trimmed()}).toStdString());
                }
            }
            Statement &st = f.original.isEmpty() ? insertar : modificar;
            if (!st.isPrepared())
                st.prepare(f.original.isEmpty()
                               ? QStringLiteral("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, "
                                                "DESCRIPCIONTALLA, REFERENCIAPROVEEDOR, ANULADO) VALUES (?, ?, ?, ?, ?, ?, ?)")
                               : QStringLiteral("UPDATE TCODIGOBARRAS SET CODIGOBARRAS = ?, C_ARTICULO = ?, C_TALLA = ?, "
                                                "C_COLOR = ?, DESCRIPCIONTALLA = ?, REFERENCIAPROVEEDOR = ?, ANULADO = ? "
                                                "WHERE CODIGOBARRAS = ?"));
            const QVariantList p = f.original.isEmpty() ? valores : valores + QVariantList{f.original};
            for (int i = 0; i < p.size(); ++i)
                st.setParam(i, p.at(i));
            st.execute();
            escritas << k;
        }
    }, ConflictRetry::Repetible());
    m_borrados.clear();
    for (int k : std::as_const(escritas)) {
        m_filas[k].original = m_filas[k].codigo;
        m_filas[k].modificada = false;
    }
}

void TServicioCodigosBarras::Ordenar()
{
    std::stable_sort(m_filas.begin(), m_filas.end(), [](const Fila &a, const Fila &b) {
        return a.color != b.color ? a.color < b.color : a.talla < b.talla;
    });
}

bool TServicioCodigosBarras::HayCambios() const
{
    if (!m_borrados.isEmpty())
        return true;
    return std::any_of(m_filas.cbegin(), m_filas.cend(), [](const Fila &f) {
        return f.modificada && !f.codigo.startsWith(QLatin1Char('-'));
    });
}
