#include "forms/admin/TFilaImportacion.h"

#include "forms/admin/TUtilAdministracion.h"

#include <algorithm>

TFilaImportacion::TFilaImportacion(const QStringList &celdas)
{
    m_celdas.reserve(celdas.size());
    for (int i = 0; i < celdas.size(); ++i)
        m_celdas.append({i, celdas.at(i)});
    m_tamano = int(celdas.size());
}

QString TFilaImportacion::value(int columna) const
{
    if (columna < 0 || columna >= m_tamano)
        return {};
    // Text rows are dense: the cell is usually at its own index.
    if (columna < m_celdas.size() && m_celdas.at(columna).first == columna)
        return m_celdas.at(columna).second;
    const auto it = std::lower_bound(m_celdas.cbegin(), m_celdas.cend(), columna,
                                     [](const QPair<int, QString> &c, int col) { return c.first < col; });
    return it != m_celdas.cend() && it->first == columna ? it->second : QString();
}

void TFilaImportacion::anade(int columna, const QString &texto)
{
    if (columna < m_tamano)
        throw TUtilAdministracion::Error("RSE_IMP_COLUMNA_DESORDENADA", {QString::number(columna + 1)});
    m_celdas.append({columna, texto});
    m_tamano = columna + 1;
}

void TFilaImportacion::clear()
{
    m_celdas.clear();
    m_tamano = 0;
}

void TFilaImportacion::quitaVaciasAlFinal()
{
    while (!m_celdas.isEmpty() && m_celdas.last().second.isEmpty())
        m_celdas.removeLast();
    m_tamano = m_celdas.isEmpty() ? 0 : m_celdas.last().first + 1;
}

QStringList TFilaImportacion::toList() const
{
    QStringList r;
    r.reserve(m_tamano);
    for (const auto &[col, texto] : m_celdas) {
        while (r.size() < col)
            r << QString();
        r << texto;
    }
    return r;
}
