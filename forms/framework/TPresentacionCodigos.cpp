#include "forms/framework/TPresentacionCodigos.h"

#include "core/TIdioma.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QSet>
#include <memory>

namespace {

// The lists' small tables: the column that holds a code, the table and the name it shows.
struct Busqueda {
    const char *columna, *tabla, *nombre;
};
const Busqueda kBusquedas[] = {
    {"C_FORMAPAGO", "TFORMAPAGO", "DESCRIPCION"},   {"C_FORMAPAGODEFECTO", "TFORMAPAGO", "DESCRIPCION"},
    {"C_FORMAPAGOPARCIAL", "TFORMAPAGO", "DESCRIPCION"}, {"C_IVA", "TIVA", "IVA"},
    {"C_AGENTE", "TAGENTE", "NOMBRE"},              {"C_AGENTE2", "TAGENTE", "NOMBRE"},
    {"C_AGENTEDEFECTO", "TAGENTE", "NOMBRE"},       {"C_ACABADO", "TACABADO", "DESCRIPCION"},
    {"C_TEMPORADA", "TACABADO", "DESCRIPCION"},     {"C_TEMPORADABASE", "TACABADO", "DESCRIPCION"},
    {"C_FAMILIA", "TFAMILIA", "DESCRIPCION"},       {"C_SECCION", "TSECCION", "DESCRIPCION"},
    {"C_ZONA", "TZONA", "DESCRIPCION"},             {"C_BANCO", "TBANCO", "NOMBRE"},
    {"C_ALMACEN", "TALMACEN", "DESCRIPCION"},       {"C_ALMACENDEFECTO", "TALMACEN", "DESCRIPCION"},
    {"C_ALMACENORIGEN", "TALMACEN", "DESCRIPCION"}, {"C_ALMACENDESTINO", "TALMACEN", "DESCRIPCION"},
    {"C_TALLA", "TTALLA", "DESCRIPCION"},           {"C_LISTADO", "TLISTADO", "DESCRIPCION"},
    {"C_TIPOMOVIMIENTO", "TTIPOMOVIMIENTO", "DESCRIPCION"}, {"C_CENTROPESAJE", "TCENTROPESAJE", "DESCRIPCION"},
};

// A table with more rows than this is no small table: its codes stay as they are.
constexpr int kFilasMaximas = 2000;

const Busqueda *busqueda(const QString &columna)
{
    for (const Busqueda &b : kBusquedas)
        if (columna.compare(QLatin1String(b.columna), Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

using Nombres = QHash<QString, QString>;

// Code -> "code - name" of one small table; null when it is too large or cannot be read.
std::shared_ptr<const Nombres> leeNombres(Connection &db, const Busqueda &b)
{
    auto r = std::make_shared<Nombres>();
    try {
        Query q(db);
        q.setSqlText(QStringLiteral("SELECT FIRST %1 CODIGO, %2 FROM %3").arg(kFilasMaximas + 1).arg(
            QLatin1String(b.nombre), QLatin1String(b.tabla)));
        q.open();
        const bool iva = qstrcmp(b.nombre, "IVA") == 0;
        for (q.first(); !q.eof(); q.next()) {
            const QString codigo = q.field(0)->asString().trimmed();
            // A VAT type is known by its rate.
            const QString nombre = iva ? QLocale().toString(q.field(1)->asFloat(), 'g', 4) + QStringLiteral(" %")
                                       : q.field(1)->asString().trimmed();
            r->insert(codigo, nombre.isEmpty() ? codigo : codigo + QStringLiteral(" - ") + nombre);
        }
        const bool grande = q.recordCount() > kFilasMaximas;
        q.close();
        if (grande)
            return nullptr;
    } catch (const std::exception &) {
        return nullptr;   // a table this database lacks: the codes show as they are
    }
    return r;
}

// The yes/no columns of a database, "TABLE.COLUMN", read once from its catalogue.
const QSet<QString> &siNoDe(Connection &db)
{
    static QMutex mutex;
    static QHash<QString, QSet<QString>> porBase;
    const QMutexLocker lock(&mutex);
    const auto it = porBase.constFind(db.database());
    if (it != porBase.constEnd())
        return *it;
    QSet<QString> columnas;
    try {
        Query q(db);
        q.setSqlText(QStringLiteral(
            "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), "
            "CAST(COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE) AS VARCHAR(40)) "
            "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
            "WHERE F.RDB$FIELD_TYPE = 7 AND COALESCE(RF.RDB$SYSTEM_FLAG, 0) = 0"));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const QString columna = q.field(1)->asString();
            const QString defecto = q.field(2)->asString().simplified().toUpper();
            // Codes, a tariff's number and a fiscal year's state (1 open, any other closed) are no
            // yes/no, whatever their default.
            if (columna.startsWith(QLatin1String("C_")) || columna == QLatin1String("CODIGO") || columna == QLatin1String("NTARIFA")
                || columna == QLatin1String("ESTADO"))
                continue;
            if (defecto == QLatin1String("DEFAULT 0") || defecto == QLatin1String("DEFAULT 1"))
                columnas.insert(q.field(0)->asString() + QLatin1Char('.') + columna);
        }
        q.close();
    } catch (const std::exception &) {
        static const QSet<QString> ninguna;
        return ninguna;   // unread: no column shows as yes/no, and it is tried again next time
    }
    return *porBase.insert(db.database(), columnas);
}

const char *const kMarca = "qvPresentacionCodigos";

} // namespace

QString TPresentacionCodigos::TablaDeCodigo(const QString &columna)
{
    const Busqueda *b = busqueda(columna);
    return b ? QString::fromLatin1(b->tabla) : QString();
}

bool TPresentacionCodigos::EsSiNo(Connection &db, const QString &tabla, const QString &columna)
{
    return siNoDe(db).contains(tabla.trimmed().toUpper() + QLatin1Char('.') + columna.trimmed().toUpper());
}

void TPresentacionCodigos::Aplicar(DataSet &ds, Connection &db)
{
    const QStringList nuestros = ds.property(kMarca).toStringList();
    QStringList marcados;
    QHash<QString, std::shared_ptr<const Nombres>> tablas;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        Field *f = ds.field(i);
        const QString nombre = f->fieldName();
        if ((f->onGetText && !nuestros.contains(nombre)) || f->isLookup() || f->isCalculated())
            continue;
        const QString columna = f->def().originColumn.isEmpty() ? nombre : f->def().originColumn;
        if (const Busqueda *b = busqueda(columna); b && (fieldtype::isInteger(f->dataType()) || fieldtype::isText(f->dataType()))) {
            const QString tabla = QString::fromLatin1(b->tabla);
            if (!tablas.contains(tabla))
                tablas.insert(tabla, leeNombres(db, *b));
            const std::shared_ptr<const Nombres> nombres = tablas.value(tabla);
            if (!nombres) {
                f->onGetText = nullptr;
                continue;
            }
            int ancho = 0;
            for (const QString &t : *nombres)
                ancho = std::max(ancho, int(t.size()));
            // Names are read whole: capitals are wider than the average letter.
            f->setDisplayWidth(std::max(f->displayWidth(), std::min(ancho * 4 / 3 + 1, 40)));
            f->onGetText = [nombres](Field &campo, QString &texto, bool mostrar) {
                if (mostrar && !campo.isNull())
                    texto = nombres->value(campo.asString().trimmed(), texto);
            };
            marcados << nombre;
            continue;
        }
        const QString tabla = f->def().originTable;
        if (fieldtype::isInteger(f->dataType()) && !tabla.isEmpty() && EsSiNo(db, tabla, columna)) {
            f->onGetText = [](Field &campo, QString &texto, bool mostrar) {
                if (mostrar && !campo.isNull())
                    texto = TIdioma::instancia().traduce(campo.asInteger() != 0 ? QStringLiteral("Sí") : QStringLiteral("No"));
            };
            f->setAlignment(Qt::AlignCenter);
            marcados << nombre;
            continue;
        }
        if (nuestros.contains(nombre))
            f->onGetText = nullptr;
    }
    ds.setProperty(kMarca, marcados);
}
