#include "forms/framework/TPresentacionCodigos.h"

#include "core/TIdioma.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <memory>

namespace {

// A table with more rows than this is no small table: its codes stay as they are.
constexpr int kFilasMaximas = 2000;

// What one database declares about its codes and yes/no columns.
struct Esquema {
    QSet<QString> siNo;                  // "TABLE.COLUMN" of the yes/no domains
    QHash<QString, QString> pequenas;    // small table -> the column that names a row
    QHash<QString, QString> claves;      // "TABLE.COLUMN" -> the small table its foreign key points at
    QHash<QString, QString> listadas;    // column named in a small table's CODIGOS -> that table
};

QString clave(const QString &tabla, const QString &columna)
{
    return tabla.trimmed().toUpper() + QLatin1Char('.') + columna.trimmed().toUpper();
}

// A small table's comment: "NOMBRE <column>[; CODIGOS <column> ...]". False when it is none.
bool leeMarca(const QString &comentario, QString &nombre, QStringList &codigos)
{
    static const QRegularExpression identificador(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    nombre.clear();
    codigos.clear();
    for (const QString &parte : comentario.split(QLatin1Char(';'))) {
        QStringList palabras = parte.simplified().toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (palabras.isEmpty())
            continue;
        const QString que = palabras.takeFirst();
        // Only identifiers reach the SQL that reads the names.
        for (const QString &p : palabras)
            if (!identificador.match(p).hasMatch())
                return false;
        if (que == QLatin1String("NOMBRE") && palabras.size() == 1)
            nombre = palabras.first();
        else if (que == QLatin1String("CODIGOS"))
            codigos += palabras;
        else
            return false;
    }
    return !nombre.isEmpty();
}

Esquema leeEsquema(Connection &db)
{
    Esquema e;
    Query q(db);
    q.setSqlText(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME), TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                "WHERE RDB$FIELD_SOURCE IN ('DBOLFALSE', 'DBOLTRUE')"));
    q.open();
    for (q.first(); !q.eof(); q.next())
        e.siNo.insert(clave(q.field(0)->asString(), q.field(1)->asString()));
    q.close();

    q.setSqlText(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME), CAST(RDB$DESCRIPTION AS VARCHAR(1000)) FROM RDB$RELATIONS "
                                "WHERE RDB$DESCRIPTION IS NOT NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        QString nombre;
        QStringList codigos;
        if (!leeMarca(q.field(1)->asString(), nombre, codigos))
            continue;
        const QString tabla = q.field(0)->asString().trimmed().toUpper();
        e.pequenas.insert(tabla, nombre);
        for (const QString &c : codigos)
            e.listadas.insert(c, tabla);
    }
    q.close();

    q.setSqlText(QStringLiteral(
        "SELECT TRIM(RC.RDB$RELATION_NAME), TRIM(S.RDB$FIELD_NAME), TRIM(RP.RDB$RELATION_NAME) "
        "FROM RDB$RELATION_CONSTRAINTS RC "
        "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
        "JOIN RDB$REF_CONSTRAINTS F ON F.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME "
        "JOIN RDB$RELATION_CONSTRAINTS RP ON RP.RDB$CONSTRAINT_NAME = F.RDB$CONST_NAME_UQ "
        "WHERE RC.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'"));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const QString destino = q.field(2)->asString().trimmed().toUpper();
        if (e.pequenas.contains(destino))
            e.claves.insert(clave(q.field(0)->asString(), q.field(1)->asString()), destino);
    }
    q.close();
    return e;
}

// The declarations of a database, read once from its catalogue.
std::shared_ptr<const Esquema> esquemaDe(Connection &db)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const Esquema>> porBase;
    const QMutexLocker lock(&mutex);
    const auto it = porBase.constFind(db.database());
    if (it != porBase.constEnd())
        return *it;
    try {
        auto e = std::make_shared<const Esquema>(leeEsquema(db));
        porBase.insert(db.database(), e);
        return e;
    } catch (const std::exception &) {
        // Unread: no column shows a name or yes/no, and it is tried again next time.
        return std::make_shared<const Esquema>();
    }
}

QString tablaDe(const Esquema &e, const QString &tabla, const QString &columna)
{
    const QString c = columna.trimmed().toUpper();
    if (!tabla.isEmpty()) {
        const auto it = e.claves.constFind(clave(tabla, c));
        if (it != e.claves.constEnd())
            return *it;
    }
    if (const auto it = e.listadas.constFind(c); it != e.listadas.constEnd())
        return *it;
    // Named after the table: the longest name wins (C_FORMAPAGOPARCIAL is no C_FORMA...).
    QString r;
    for (auto it = e.pequenas.constBegin(); it != e.pequenas.constEnd(); ++it) {
        const QString prefijo = QStringLiteral("C_") + it.key().mid(1);
        if (c.startsWith(prefijo) && it.key().size() > r.size())
            r = it.key();
    }
    return r;
}

using Nombres = QHash<QString, QString>;

// Code -> "code - name" of one small table; null when it is too large or cannot be read.
std::shared_ptr<const Nombres> leeNombres(Connection &db, const QString &tabla, const QString &nombre)
{
    auto r = std::make_shared<Nombres>();
    try {
        Query q(db);
        q.setSqlText(QStringLiteral("SELECT FIRST %1 CODIGO, %2 FROM %3").arg(kFilasMaximas + 1).arg(nombre, tabla));
        q.open();
        // A name that is a figure is a rate (a VAT type is known by its rate).
        const bool tasa = fieldtype::isFloat(q.field(1)->dataType());
        for (q.first(); !q.eof(); q.next()) {
            const QString codigo = q.field(0)->asString().trimmed();
            const QString texto = tasa ? QLocale().toString(q.field(1)->asFloat(), 'g', 4) + QStringLiteral(" %")
                                       : q.field(1)->asString().trimmed();
            r->insert(codigo, texto.isEmpty() ? codigo : codigo + QStringLiteral(" - ") + texto);
        }
        const bool grande = q.recordCount() > kFilasMaximas;
        q.close();
        if (grande)
            return nullptr;
    } catch (const std::exception &) {
        return nullptr;   // a table or column this database lacks: the codes show as they are
    }
    return r;
}

const char *const kMarca = "qvPresentacionCodigos";

} // namespace

QString TPresentacionCodigos::TablaDeCodigo(Connection &db, const QString &tabla, const QString &columna)
{
    return tablaDe(*esquemaDe(db), tabla, columna);
}

bool TPresentacionCodigos::EsSiNo(Connection &db, const QString &tabla, const QString &columna)
{
    return esquemaDe(db)->siNo.contains(clave(tabla, columna));
}

void TPresentacionCodigos::Aplicar(DataSet &ds, Connection &db)
{
    const std::shared_ptr<const Esquema> esquema = esquemaDe(db);
    const QStringList nuestros = ds.property(kMarca).toStringList();
    QStringList marcados;
    QHash<QString, std::shared_ptr<const Nombres>> tablas;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        Field *f = ds.field(i);
        const QString nombre = f->fieldName();
        if ((f->onGetText && !nuestros.contains(nombre)) || f->isLookup() || f->isCalculated())
            continue;
        const QString columna = f->def().originColumn.isEmpty() ? nombre : f->def().originColumn;
        const QString origen = f->def().originTable;
        const QString pequena = tablaDe(*esquema, origen, columna);
        if (!pequena.isEmpty() && (fieldtype::isInteger(f->dataType()) || fieldtype::isText(f->dataType()))) {
            if (!tablas.contains(pequena))
                tablas.insert(pequena, leeNombres(db, pequena, esquema->pequenas.value(pequena)));
            const std::shared_ptr<const Nombres> nombres = tablas.value(pequena);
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
        if (fieldtype::isInteger(f->dataType()) && !origen.isEmpty() && esquema->siNo.contains(clave(origen, columna))) {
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
