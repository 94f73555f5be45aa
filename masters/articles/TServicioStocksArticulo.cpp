#include "masters/articles/TServicioStocksArticulo.h"

#include "data/DocumentoRetenido.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QVariant>

#include <memory>

void TServicioStocksArticulo::PasoRepetible(Connection &db, const std::function<void()> &paso)
{
    ConflictRetry::Ejecutar(db.defaultTransaction(), paso, ConflictRetry::Repetible());
}

int TServicioStocksArticulo::CrearFilas(Connection &db, const QString &articulo, int almacen, const QList<int> &colores,
                                        const QVariant &temporada, const QVariant &temporadaBase)
{
    int creadas = 0;
    PasoRepetible(db, [&] {
        creadas = 0;
        Statement st(db);
        st.prepare(QStringLiteral("EXECUTE PROCEDURE PCREARFILASTOCK (?, ?, ?, ?, ?)"));
        for (const int color : colores) {
            const QVariantList p{articulo, almacen, color, temporada, temporadaBase};
            for (int i = 0; i < p.size(); ++i)
                st.setParam(i, p.at(i));
            st.execute();
            creadas += st.outputRow().value(0).toInt() == 1 ? 1 : 0;
        }
    });
    return creadas;
}

QList<bool> TServicioStocksArticulo::CrearFilas(Connection &db, const QList<FilaStock> &filas)
{
    QList<bool> hechas;
    if (filas.isEmpty())
        return hechas;
    PasoRepetible(db, [&] {
        hechas.clear();
        hechas.reserve(filas.size());
        Statement st(db);
        st.prepare(QStringLiteral("EXECUTE PROCEDURE PCREARFILASTOCK (?, ?, ?, ?, ?)"));
        st.setParam(3, QVariant());
        st.setParam(4, QVariant());
        for (const FilaStock &f : filas) {
            st.setParam(0, f.articulo);
            st.setParam(1, f.almacen);
            st.setParam(2, f.color);
            st.execute();
            hechas.append(st.outputRow().value(0).toInt() == 1);
        }
    });
    return hechas;
}

int TServicioStocksArticulo::AnadirTodosColores(const QString &articulo, int almacen)
{
    QList<int> colores;
    Statement st(m_db);
    st.prepare(QStringLiteral("SELECT CODIGO FROM TCOLOR WHERE CODIGO NOT IN "
                              "(SELECT C_COLOR FROM TARTICULOALMACEN WHERE C_ARTICULO = ? AND C_ALMACEN = ?) "
                              "ORDER BY CODIGO"));
    st.setParam(0, articulo);
    st.setParam(1, almacen);
    st.execute();
    Row r;
    while (st.fetch(r))
        colores << r[0].toInt();
    st.close();
    return CrearFilas(m_db, articulo, almacen, colores);
}

void TServicioStocksArticulo::AnadirColor(const QString &articulo, int color, int almacen)
{
    CrearFilas(m_db, articulo, almacen, {color});
}

int TServicioStocksArticulo::QuitarColor(const QString &articulo, int color)
{
    // Rows deleted by key: deleting them again at the next step gives the same rows gone.
    int n = 0;
    PasoRepetible(m_db, [&] {
        n = m_db.executeSql(QStringLiteral("DELETE FROM TARTICULOALMACEN WHERE C_COLOR = ? AND C_ARTICULO = ?"),
                            {color, articulo});
    });
    return n;
}

void TServicioStocksArticulo::RegenerarStock(const QString &articulo, const QList<QPair<int, int>> &filas)
{
    PasoRepetible(m_db, [&] {
        for (const auto &[almacen, color] : filas)
            m_db.executeSql(QStringLiteral("EXECUTE PROCEDURE PREGENERARSTOCKARTICULO (?, ?, ?)"), {almacen, articulo, color});
    });
}

void TServicioStocksArticulo::RegenerarParaDocumento(Connection &db, const QList<FilaStock> &filas)
{
    Transaction &ventana = db.defaultTransaction();
    const bool aparte = DocumentoRetenido::Retenida(ventana) && DocumentoRetenido::Suelta(ventana);
    std::unique_ptr<Transaction> propia;
    if (aparte)
        propia = std::make_unique<Transaction>(db);
    else
        DocumentoRetenido::Completa(ventana);
    Transaction &tx = aparte ? *propia : ventana;
    ConflictRetry::Ejecutar(tx, [&] {
        Statement st(db, &tx);
        st.prepare(QStringLiteral("EXECUTE PROCEDURE PREGENERARSTOCKARTICULO (?, ?, ?)"));
        for (const FilaStock &f : filas) {
            st.setParam(0, f.almacen);
            st.setParam(1, f.articulo);
            st.setParam(2, f.color);
            st.execute();
        }
    }, ConflictRetry::UnaVez());
}

QList<QPair<int, int>> TServicioStocksArticulo::Filas(const QString &articulo)
{
    Statement st(m_db);
    st.prepare(QStringLiteral("SELECT C_ALMACEN, C_COLOR FROM TARTICULOALMACEN WHERE C_ARTICULO = ? ORDER BY C_ALMACEN, C_COLOR"));
    st.setParam(0, articulo);
    st.execute();
    QList<QPair<int, int>> out;
    Row r;
    while (st.fetch(r))
        out.append({r[0].toInt(), r[1].toInt()});
    return out;
}
