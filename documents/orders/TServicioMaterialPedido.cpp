#include "documents/orders/TServicioMaterialPedido.h"

#include "core/TIdioma.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <algorithm>
#include <memory>

namespace {

const QString kTallas = QStringLiteral("ABCDEFGHIJK");

} // namespace

QString TServicioMaterialPedido::ColumnasTallas(const QString &formato)
{
    QStringList r;
    for (QChar x : kTallas)
        r << formato.arg(x);
    return r.join(QStringLiteral(", "));
}

const TServicioMaterialPedido::Lado TServicioMaterialPedido::Venta{"TDETALLEPEDIDOVENTA", "C_PEDIDOVENTA", "PENTREGAMATERIAL"};
const TServicioMaterialPedido::Lado TServicioMaterialPedido::Compra{"TDETALLEPEDIDOCOMPRA", "C_PEDIDOCOMPRA", "PRECEPCIONMATERIAL"};

TServicioMaterialPedido::TServicioMaterialPedido(Connection &db, const Lado &lado)
    : m_db(db), m_lado(lado)
{
}

void TServicioMaterialPedido::LineaCompleta(int lineaPedido)
{
    Completa(m_db, QString::fromLatin1(m_lado.lineas), QStringLiteral("CODIGO"), lineaPedido);
}

void TServicioMaterialPedido::PedidoCompleto(int pedido)
{
    Completa(m_db, QString::fromLatin1(m_lado.lineas), QString::fromLatin1(m_lado.enlace), pedido);
}

void TServicioMaterialPedido::Completa(Connection &db, const QString &tablaLineas, const QString &campo, int valor)
{
    // Read first, then written as the values the user will see: each line's update says it can be
    // run again (a held order window lets its rows go while the person looks), and run again it
    // writes those values or refuses when another workstation changed them meanwhile.
    struct Linea {
        int codigo;
        QVariantList ahora, nuevas;
    };
    QList<Linea> lineas;
    {
        Statement st(db);
        st.prepare(QStringLiteral("SELECT CODIGO, %1, %2, %3 FROM %4 WHERE %5 = ? ORDER BY CODIGO")
                       .arg(ColumnasTallas(QStringLiteral("T%1")), ColumnasTallas(QStringLiteral("T%1S")), ColumnasTallas(QStringLiteral("T%1R")),
                            tablaLineas, campo));
        st.declare(Writes::Nothing);
        st.setParam(0, valor);
        st.execute();
        Row r;
        const int n = int(kTallas.size());
        while (st.fetch(r)) {
            Linea l{r[0].toInt(), {}, {}};
            for (int i = 0; i < n; ++i) {
                // What is still to come of a size: ordered less received, never below 0 (a size
                // received in full, or beyond, is not received again).
                l.nuevas << std::max(0.0, r[1 + i].toDouble() - r[1 + n + i].toDouble());
                l.ahora << r[1 + 2 * n + i];
            }
            lineas << l;
        }
        st.close();
    }
    // Each line as a dataset's post writes it by key (Connection::updateChecked's shape): its sizes
    // set only while they still hold what was read. One statement prepared for every line.
    QStringList sets, comprueba;
    for (QChar x : kTallas) {
        sets << QStringLiteral("T%1R = ?").arg(x);
        comprueba << QStringLiteral("T%1R IS NOT DISTINCT FROM ?").arg(x);
    }
    std::unique_ptr<Statement> escribe;
    for (const Linea &l : std::as_const(lineas)) {
        bool igual = true;
        for (int i = 0; i < l.nuevas.size() && igual; ++i)
            igual = !l.ahora[i].isNull() && l.ahora[i].toDouble() == l.nuevas[i].toDouble();
        if (igual)
            continue;
        if (!escribe) {
            escribe = std::make_unique<Statement>(db);
            escribe->prepare(QStringLiteral("UPDATE %1 SET %2 WHERE CODIGO = ? AND %3")
                                 .arg(tablaLineas, sets.join(QStringLiteral(", ")), comprueba.join(QStringLiteral(" AND "))));
            escribe->declare(Writes::Repeatable);
            escribe->declareTable(tablaLineas);
        }
        int p = 0;
        for (const QVariant &v : l.nuevas)
            escribe->setParam(p++, v);
        escribe->setParam(p++, l.codigo);
        for (const QVariant &v : l.ahora)
            escribe->setParam(p++, v);
        escribe->execute();
    }
}

int TServicioMaterialPedido::Convierte(int pedido, const QString &serie, const QDate &fecha, const QVariantList &textos)
{
    if (serie.trimmed().isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_PED_SIN_SERIE")));
    QStringList marcas;
    for (qsizetype i = 0; i < 3 + textos.size(); ++i)
        marcas << QStringLiteral("?");
    int nota = 0;
    ConflictRetry::Ejecutar(m_db.defaultTransaction(), [&] {
        Statement st(m_db);
        st.prepare(QStringLiteral("EXECUTE PROCEDURE %1 %2").arg(QString::fromLatin1(m_lado.procedimiento), marcas.join(QStringLiteral(", "))));
        st.setParam(0, pedido);
        st.setParam(1, serie);
        st.setParam(2, QDateTime(fecha, QTime()));
        for (qsizetype i = 0; i < textos.size(); ++i)
            st.setParam(int(3 + i), textos[i]);
        st.execute();
        nota = st.outputRow().value(0).toInt();
    }, ConflictRetry::UnaVez());
    return nota;
}
