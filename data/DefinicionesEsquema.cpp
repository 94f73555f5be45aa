#include "data/DefinicionesEsquema.h"

#include "core/TIdioma.h"
#include "platform/db/Connection.h"
#include "platform/db/ScriptRunner.h"
#include "platform/db/Statement.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

// The statement without the comments and blank space that open it.
QString sinComentarioInicial(QString s)
{
    for (;;) {
        int i = 0;
        while (i < s.size() && s.at(i).isSpace())
            ++i;
        s = s.mid(i);
        if (s.startsWith(QLatin1String("--"))) {
            const int fin = s.indexOf(QLatin1Char('\n'));
            s = fin < 0 ? QString() : s.mid(fin + 1);
        } else if (s.startsWith(QLatin1String("/*"))) {
            const int fin = s.indexOf(QLatin1String("*/"));
            s = fin < 0 ? QString() : s.mid(fin + 2);
        } else {
            return s;
        }
    }
}

void anade(QList<DefinicionesEsquema::Enunciado> &lista, const QString &origen, const QString &script)
{
    static const QRegularExpression crea(QStringLiteral(
        "^(?:CREATE\\s+OR\\s+ALTER|RECREATE|CREATE|ALTER)\\s+(TRIGGER|PROCEDURE|FUNCTION)\\s+\"?([A-Z0-9_$]+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression borra(QStringLiteral("^DROP\\s+(TRIGGER|PROCEDURE|FUNCTION)\\s+\"?([A-Z0-9_$]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (const ScriptRunner::Item &item : ScriptRunner::split(script)) {
        const QString texto = sinComentarioInicial(item.text);
        if (const auto m = crea.match(texto); m.hasMatch())
            lista.append({m.captured(1).toUpper(), m.captured(2).toUpper(), origen, texto});
        else if (const auto d = borra.match(texto); d.hasMatch())
            lista.append({d.captured(1).toUpper(), d.captured(2).toUpper(), origen, QString()});
    }
}

QList<Row> filas(Connection &db, const QString &sql)
{
    return Statement::allRows(db, nullptr, sql);
}

// Columns 0..6 of `r` from `desde`: domain, type, subtype, length, scale, precision, character length.
QString tipo(const Row &r, int desde)
{
    const QString dominio = r.value(desde).toString().trimmed();
    if (!dominio.isEmpty() && !dominio.startsWith(QLatin1String("RDB$")))
        return dominio;
    const int t = r.value(desde + 1).toInt();
    const int sub = r.value(desde + 2).toInt();
    const int escala = -r.value(desde + 4).toInt();
    const int precision = r.value(desde + 5).toInt();
    const QVariant car = r.value(desde + 6);
    const int longitud = car.isNull() ? r.value(desde + 3).toInt() : car.toInt();
    auto numerico = [&](const char *entero) {
        if (escala > 0 || sub > 0)
            return QStringLiteral("%1(%2,%3)").arg(sub == 2 ? QStringLiteral("DECIMAL") : QStringLiteral("NUMERIC"))
                .arg(precision).arg(escala);
        return QString::fromLatin1(entero);
    };
    switch (t) {
    case 7: return numerico("SMALLINT");
    case 8: return numerico("INTEGER");
    case 16: return numerico("BIGINT");
    case 10: return QStringLiteral("FLOAT");
    case 27: return escala > 0 ? QStringLiteral("NUMERIC(%1,%2)").arg(precision ? precision : 15).arg(escala)
                               : QStringLiteral("DOUBLE PRECISION");
    case 12: return QStringLiteral("DATE");
    case 13: return QStringLiteral("TIME");
    case 35: return QStringLiteral("TIMESTAMP");
    case 23: return QStringLiteral("BOOLEAN");
    case 14: return QStringLiteral("CHAR(%1)").arg(longitud);
    case 37: return QStringLiteral("VARCHAR(%1)").arg(longitud);
    case 261: return QStringLiteral("BLOB SUB_TYPE %1").arg(sub);
    default: return QStringLiteral("TYPE %1").arg(t);
    }
}

// The kind of a trigger as its header says it ("AFTER INSERT OR UPDATE").
QString momento(int tipo)
{
    static const char *const eventos[] = {"", "INSERT", "UPDATE", "DELETE"};
    if (tipo >= 8192 && tipo <= 8196) {
        static const char *const bd[] = {"ON CONNECT", "ON DISCONNECT", "ON TRANSACTION START",
                                         "ON TRANSACTION COMMIT", "ON TRANSACTION ROLLBACK"};
        return QString::fromLatin1(bd[tipo - 8192]);
    }
    QString s = (tipo - 1) & 1 ? QStringLiteral("AFTER") : QStringLiteral("BEFORE");
    int v = (tipo + 1) >> 1;
    for (int i = 0; v != 0; ++i, v >>= 2) {
        const int e = v & 3;
        if (e)
            s += (i ? QStringLiteral(" OR ") : QStringLiteral(" ")) + QLatin1String(eventos[e]);
    }
    return s;
}

// A stored body with its "AS" (the catalogue keeps it for triggers, not always for the others),
// LF line ends and no trailing blanks.
QString cuerpo(const QString &fuente)
{
    QString f = fuente;
    f.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lineas = f.split(QLatin1Char('\n'));
    for (QString &l : lineas) {
        while (!l.isEmpty() && l.back().isSpace())
            l.chop(1);
    }
    while (!lineas.isEmpty() && lineas.first().isEmpty())
        lineas.removeFirst();
    while (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    f = lineas.join(QLatin1Char('\n'));
    static const QRegularExpression conAs(QStringLiteral("^AS\\b"), QRegularExpression::CaseInsensitiveOption);
    if (!conAs.match(f).hasMatch())
        f = QStringLiteral("AS\n") + f;
    return f + QStringLiteral("^\n");
}

// "(A INTEGER, B VARCHAR(10))" over the rows (name, domain...) of one direction; empty when none.
QString parametros(const QList<Row> &lista)
{
    if (lista.isEmpty())
        return QString();
    QStringList p;
    for (const Row &r : lista)
        p << QStringLiteral("  %1 %2").arg(r.value(0).toString().trimmed(), tipo(r, 1));
    return QStringLiteral(" (\n") + p.join(QStringLiteral(",\n")) + QStringLiteral(")");
}

const char *const kCamposTipo = "TRIM(F.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_LENGTH, "
                                "F.RDB$FIELD_SCALE, F.RDB$FIELD_PRECISION, F.RDB$CHARACTER_LENGTH";

} // namespace

QList<DefinicionesEsquema::Enunciado> DefinicionesEsquema::historia(SchemaBuilder::Kind kind)
{
    QList<Enunciado> lista;
    for (const QString &base : SchemaBuilder::baseFiles(kind))
        anade(lista, QFileInfo(base).fileName(), SchemaBuilder::resourceText(base));
    if (kind == SchemaBuilder::Kind::FiscalYear) {
        for (const SchemaBuilder::Upgrade &u : SchemaBuilder::upgradeList())
            anade(lista, u.code, u.script);
    }
    return lista;
}

QList<DefinicionesEsquema::Objeto> DefinicionesEsquema::vigentes(Connection &db)
{
    QList<Objeto> r;
    const QList<Row> disparadores = filas(db, QStringLiteral(
        "SELECT TRIM(T.RDB$TRIGGER_NAME), TRIM(T.RDB$RELATION_NAME), T.RDB$TRIGGER_TYPE, T.RDB$TRIGGER_SEQUENCE, "
        "T.RDB$TRIGGER_INACTIVE, T.RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS T "
        "WHERE COALESCE(T.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS (SELECT 1 FROM RDB$CHECK_CONSTRAINTS C "
        "WHERE C.RDB$TRIGGER_NAME = T.RDB$TRIGGER_NAME) ORDER BY 1"));
    for (const Row &t : disparadores) {
        const QString tabla = t.value(1).toString();
        QString cabecera = QStringLiteral("CREATE OR ALTER TRIGGER %1").arg(t.value(0).toString());
        if (!tabla.isEmpty())
            cabecera += QStringLiteral(" FOR %1").arg(tabla);
        cabecera += QStringLiteral("\n%1 %2 POSITION %3\n")
                        .arg(t.value(4).toInt() ? QStringLiteral("INACTIVE") : QStringLiteral("ACTIVE"),
                             momento(t.value(2).toInt()))
                        .arg(t.value(3).toInt());
        r.append({QStringLiteral("TRIGGER"), t.value(0).toString(), tabla, cabecera + cuerpo(t.value(5).toString())});
    }

    // Parameters of every procedure at once, grouped by procedure and direction (0 in, 1 out).
    QHash<QString, QList<Row>> entradas, salidas;
    for (const Row &p : filas(db, QStringLiteral(
             "SELECT TRIM(P.RDB$PROCEDURE_NAME), TRIM(P.RDB$PARAMETER_NAME), %1, P.RDB$PARAMETER_TYPE "
             "FROM RDB$PROCEDURE_PARAMETERS P JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
             "WHERE P.RDB$PACKAGE_NAME IS NULL ORDER BY 1, P.RDB$PARAMETER_TYPE, P.RDB$PARAMETER_NUMBER")
                                       .arg(QLatin1String(kCamposTipo)))) {
        (p.value(9).toInt() ? salidas : entradas)[p.value(0).toString()].append(p.mid(1, 8));
    }
    for (const Row &p : filas(db, QStringLiteral(
             "SELECT TRIM(RDB$PROCEDURE_NAME), RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES "
             "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL ORDER BY 1"))) {
        const QString nombre = p.value(0).toString();
        QString texto = QStringLiteral("CREATE OR ALTER PROCEDURE %1").arg(nombre) + parametros(entradas.value(nombre));
        const QString devuelve = parametros(salidas.value(nombre));
        if (!devuelve.isEmpty())
            texto += QStringLiteral("\nRETURNS") + devuelve;
        r.append({QStringLiteral("PROCEDURE"), nombre, QString(), texto + QLatin1Char('\n') + cuerpo(p.value(1).toString())});
    }

    QHash<QString, QList<Row>> argumentos;
    QHash<QString, QString> devuelven;
    for (const Row &a : filas(db, QStringLiteral(
             "SELECT TRIM(A.RDB$FUNCTION_NAME), TRIM(A.RDB$ARGUMENT_NAME), %1, "
             "CASE WHEN A.RDB$ARGUMENT_POSITION = FN.RDB$RETURN_ARGUMENT THEN 1 ELSE 0 END "
             "FROM RDB$FUNCTION_ARGUMENTS A JOIN RDB$FUNCTIONS FN ON FN.RDB$FUNCTION_NAME = A.RDB$FUNCTION_NAME "
             "AND FN.RDB$PACKAGE_NAME IS NOT DISTINCT FROM A.RDB$PACKAGE_NAME "
             "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = A.RDB$FIELD_SOURCE "
             "WHERE A.RDB$PACKAGE_NAME IS NULL ORDER BY 1, A.RDB$ARGUMENT_POSITION")
                                       .arg(QLatin1String(kCamposTipo)))) {
        if (a.value(9).toInt())
            devuelven.insert(a.value(0).toString(), tipo(a, 2));
        else
            argumentos[a.value(0).toString()].append(a.mid(1, 8));
    }
    for (const Row &f : filas(db, QStringLiteral(
             "SELECT TRIM(RDB$FUNCTION_NAME), RDB$FUNCTION_SOURCE FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
             "AND RDB$PACKAGE_NAME IS NULL AND RDB$FUNCTION_SOURCE IS NOT NULL ORDER BY 1"))) {
        const QString nombre = f.value(0).toString();
        const QString texto = QStringLiteral("CREATE OR ALTER FUNCTION %1").arg(nombre) + parametros(argumentos.value(nombre))
                              + QStringLiteral("\nRETURNS %1\n").arg(devuelven.value(nombre));
        r.append({QStringLiteral("FUNCTION"), nombre, QString(), texto + cuerpo(f.value(1).toString())});
    }
    return r;
}

QString DefinicionesEsquema::fichero(const Objeto &o)
{
    const QString carpeta = o.tipo == QLatin1String("TRIGGER")     ? QStringLiteral("disparadores")
                            : o.tipo == QLatin1String("PROCEDURE") ? QStringLiteral("procedimientos")
                                                                  : QStringLiteral("funciones");
    return carpeta + QLatin1Char('/') + o.nombre + QStringLiteral(".psql");
}

QMap<QString, QString> DefinicionesEsquema::ficheros(const QList<Objeto> &objetos, const QList<Enunciado> &historia)
{
    QHash<QString, QString> ultimo;   // "TYPE NAME" -> origin of its last statement
    for (const Enunciado &e : historia) {
        if (!e.texto.isEmpty())
            ultimo.insert(e.tipo + QLatin1Char(' ') + e.nombre, e.origen);
    }
    static const QRegularExpression vacio(QStringLiteral("BEGIN\\s*(--[^\\n]*\\s*)*(EXIT;\\s*)?END\\^\\s*$"));
    QMap<QString, QString> r;
    QString indice = QStringLiteral(
        "# Current triggers, procedures and functions\n\n"
        "Generated by scripts/esquema-vigente.sh from a database built from nothing (base schema and every\n"
        "upgrade): do not edit. Each file holds the definition the database ends with; \"last stated\" is\n"
        "the upgrade (or base file) whose statement gave it.\n\n"
        "| object | kind | table | last stated | empty body |\n|---|---|---|---|---|\n");
    for (const Objeto &o : objetos) {
        const QString origen = ultimo.value(o.tipo + QLatin1Char(' ') + o.nombre);
        const QString nombre = fichero(o);
        r.insert(nombre, QStringLiteral("-- Last stated by %1. Generated: do not edit (resources/upgrades/README.md).\n")
                             .arg(origen.isEmpty() ? QStringLiteral("(unknown)") : origen)
                             + o.texto);
        indice += QStringLiteral("| [%1](%2) | %3 | %4 | %5 | %6 |\n")
                      .arg(o.nombre, nombre, o.tipo, o.tabla, origen,
                           vacio.match(o.texto).hasMatch() ? QStringLiteral("yes") : QString());
    }
    r.insert(QStringLiteral("INDICE.md"), indice);
    return r;
}

QString DefinicionesEsquema::huellas(Connection &db)
{
    QStringList lineas;
    // Columns of every user index, in order.
    QHash<QString, QStringList> columnas;
    for (const Row &r : filas(db, QStringLiteral(
             "SELECT TRIM(S.RDB$INDEX_NAME), TRIM(S.RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS S "
             "JOIN RDB$INDICES I ON I.RDB$INDEX_NAME = S.RDB$INDEX_NAME "
             "WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1, S.RDB$FIELD_POSITION")))
        columnas[r.value(0).toString()] << r.value(1).toString();
    auto nombre = [](const QString &n) {
        return n.startsWith(QLatin1String("INTEG_")) || n.startsWith(QLatin1String("RDB$")) ? QString() : n;
    };
    QHash<QString, QString> tablaDeIndice;
    for (const Row &r : filas(db, QStringLiteral(
             "SELECT TRIM(C.RDB$CONSTRAINT_NAME), TRIM(C.RDB$CONSTRAINT_TYPE), TRIM(C.RDB$RELATION_NAME), "
             "TRIM(C.RDB$INDEX_NAME), TRIM(U.RDB$RELATION_NAME) FROM RDB$RELATION_CONSTRAINTS C "
             "LEFT JOIN RDB$REF_CONSTRAINTS F ON F.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME "
             "LEFT JOIN RDB$RELATION_CONSTRAINTS U ON U.RDB$CONSTRAINT_NAME = F.RDB$CONST_NAME_UQ "
             "WHERE C.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE', 'FOREIGN KEY') "
             "AND C.RDB$RELATION_NAME NOT STARTING WITH 'RDB$' AND C.RDB$RELATION_NAME NOT STARTING WITH 'MON$'"))) {
        const QString indice = r.value(3).toString();
        tablaDeIndice.insert(indice, QString());
        QString l = QStringLiteral("CLAVE %1 %2 (%3)").arg(r.value(1).toString(), r.value(2).toString(),
                                                          columnas.value(indice).join(QLatin1Char(',')));
        if (!r.value(4).toString().isEmpty())
            l += QStringLiteral(" -> ") + r.value(4).toString();
        const QString n = nombre(r.value(0).toString());
        if (!n.isEmpty())
            l += QLatin1Char(' ') + n;
        lineas << l;
    }
    for (const Row &r : filas(db, QStringLiteral(
             "SELECT TRIM(RDB$INDEX_NAME), TRIM(RDB$RELATION_NAME), COALESCE(RDB$UNIQUE_FLAG, 0), "
             "COALESCE(RDB$INDEX_TYPE, 0), COALESCE(RDB$INDEX_INACTIVE, 0), RDB$EXPRESSION_SOURCE FROM RDB$INDICES "
             "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))) {
        const QString indice = r.value(0).toString();
        if (tablaDeIndice.contains(indice))
            continue;
        QString l = QStringLiteral("INDICE %1 (%2)").arg(r.value(1).toString(),
                                                        r.value(5).isNull() ? columnas.value(indice).join(QLatin1Char(','))
                                                                            : r.value(5).toString().simplified());
        if (r.value(2).toInt())
            l += QStringLiteral(" UNIQUE");
        if (r.value(3).toInt())
            l += QStringLiteral(" DESC");
        if (r.value(4).toInt())
            l += QStringLiteral(" INACTIVO");
        const QString n = nombre(indice);
        if (!n.isEmpty())
            l += QLatin1Char(' ') + n;
        lineas << l;
    }
    for (const Objeto &o : vigentes(db))
        lineas << QStringLiteral("CUERPO %1 %2 %3")
                      .arg(o.tipo, o.nombre,
                           QString::fromLatin1(QCryptographicHash::hash(o.texto.toUtf8(), QCryptographicHash::Sha1).toHex()));
    lineas.sort();
    return lineas.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QStringList DefinicionesEsquema::comparaConVigente(Connection &db)
{
    QFile f(QStringLiteral(":/vigente/") + QLatin1String(kFicheroHuellas));
    SchemaBuilder::resourceText(QStringLiteral(":/upgrades/list.txt"));   // registers the resources
    QStringList esperadas;
    if (f.open(QIODevice::ReadOnly))
        esperadas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (esperadas.isEmpty())
        return {TraduceMensaje(QStringLiteral("RSE_ESQ_SIN_VIGENTE"))};
    const QStringList hay = huellas(db).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QSet<QString> tiene(hay.cbegin(), hay.cend());
    QSet<QString> cuerpos;   // "KIND NAME" of the bodies the database has, whatever their text
    for (const QString &l : hay)
        if (l.startsWith(QLatin1String("CUERPO ")))
            cuerpos.insert(l.section(QLatin1Char(' '), 1, 2));
    QStringList r;
    for (const QString &l : esperadas) {
        if (tiene.contains(l))
            continue;
        if (l.startsWith(QLatin1String("CUERPO "))) {
            const QString objeto = l.section(QLatin1Char(' '), 1, 2);
            r << TraduceMensajeFmt(cuerpos.contains(objeto) ? QStringLiteral("RSE_ESQ_CUERPO_DISTINTO")
                                                            : QStringLiteral("RSE_ESQ_FALTA_OBJETO"),
                                   {objeto});
        } else if (l.startsWith(QLatin1String("CLAVE "))) {
            r << TraduceMensajeFmt(QStringLiteral("RSE_ESQ_FALTA_CLAVE"), {l.mid(6)});
        } else {
            r << TraduceMensajeFmt(QStringLiteral("RSE_ESQ_FALTA_INDICE"), {l.mid(7)});
        }
    }
    return r;
}
