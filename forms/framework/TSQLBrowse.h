#pragma once
// The SQL of a query browse as a model: the stored lines stay as they were, and the filters and the
// ordering are applied to a copy each time the query is rebuilt. Anchors (WHERE, HAVING, ORDER BY)
// are found as clauses of the outer statement, never inside literals, comments, quoted names or
// sub-selects. Every value a user gives travels as a bound parameter.
//
//   TSQLBrowse m(QStringList{"SELECT A.* FROM TCLIENTE A", "WHERE 1=1", "ORDER BY A.CODIGO"});
//   m.setFiltroRapido("A.NOMBRE", "gar");      // AND UPPER(A.NOMBRE) LIKE ... :QV_RAPIDO
//   m.Ordenar("A.NOMBRE");                     // ORDER BY rewritten; again: DESC
//   q.setSql(m.lineas()); for (auto it = p.begin(); ...) q.setParam(it.key(), it.value());
//
// Filter lines follow the WHERE (or HAVING) line in a fixed order: quick, period, master-detail,
// numeric; switching one off never touches another.
#include <QDate>
#include <QStringList>
#include <QVariantMap>

class TSQLBrowse
{
public:
    enum Hueco { Rapido, Periodo, MasterDetalle, Numerico, NumHuecos };
    // States of a yes/no filter check box.
    enum EstadoBoolean { SinMarcar = 0, Marcado = 1, Indeterminado = 2 };

    TSQLBrowse() = default;
    explicit TSQLBrowse(const QStringList &lineas) { setBase(lineas); }

    // The stored SQL; every filter and the ordering are cleared.
    void setBase(const QStringList &lineas);
    const QStringList &base() const { return m_base; }

    // Anchor lines of the stored SQL (-1 when absent).
    int lineaWhere() const { return m_where; }
    int lineaHaving() const { return m_having; }
    int lineaOrderBy() const { return m_orderBy; }
    // The line the filters follow: HAVING when there is one, else WHERE (-1: none).
    int lineaAncla() const { return m_having >= 0 ? m_having : m_where; }

    // Quick filter: "NULL" and "NOT NULL" (exact) test for null; a text of two or more characters
    // starting with "-" excludes rows containing the rest; any other text searches it anywhere,
    // case-insensitively, with "%" and "_" taken literally. An all-blank text switches it off.
    // `comoTexto`, when given, is the SQL text the column is compared as (a date as the list shows it).
    void setFiltroRapido(const QString &origen, const QString &texto, const QString &comoTexto = QString());
    void setPeriodo(const QString &origen, const QDate &inicio, const QDate &fin);
    // Master-detail: origin of the detail column = :parametro (the master key field's name).
    void setMasterDetalle(const QString &origenDetalle, const QString &parametro);
    // Numeric range; raises "El valor inical %d debe ser menor o igual al final %d" when low > high.
    void setNumerico(const QString &origen, qint64 desde, qint64 hasta);
    void quitar(Hueco h);
    bool activo(Hueco h) const { return !m_huecos[h].isEmpty(); }

    // Yes/no filters: the last stored line holding `texto` (case-insensitive) is replaced by the
    // condition of the state. False when no line holds it.
    bool setBoolean(const QString &texto, bool nulos, EstadoBoolean estado);
    bool tieneLinea(const QString &texto) const { return buscaLinea(texto) >= 0; }
    static QString lineaBoolean(const QString &texto, bool nulos, EstadoBoolean estado);

    // Ordering: by another origin keeps the direction, by the same one toggles it.
    void Ordenar(const QString &origen);
    void quitarOrden();
    QString orden() const { return m_ordenOrigen.isEmpty() ? QString() : m_ordenOrigen + (m_desc ? QStringLiteral(" DESC") : QString()); }

    // The statement as it runs now, and the values of its parameters (master-detail excluded).
    QStringList lineas() const;
    QVariantMap parametros() const;
    // Index in lineas() of a filter's line; -1 when it is off.
    int lineaDe(Hueco h) const;
    // The statement without its outer ORDER BY (from that clause to the end): the same rows, for
    // asking whether one of them is there.
    static QStringList sinOrden(const QStringList &lineas);

    // LIKE pattern of a typed text with "\" as escape character.
    static QString escapaLike(const QString &texto);
    // Positions of the clauses of the outer statement: for each keyword the last line where it
    // starts (-1 when absent). Keywords: WHERE, HAVING, ORDER BY, GROUP BY.
    struct Anclas { int where = -1, having = -1, orderBy = -1, groupBy = -1; int orderByColumna = -1; };
    static Anclas buscaAnclas(const QStringList &lineas);
    // Alias of the first table of the outer statement's FROM ("SELECT A.* FROM TFACTURA A" gives
    // "A"); empty when the table has none. Filters and orderings qualify their columns with it.
    static QString aliasPrincipal(const QStringList &lineas);

private:
    int buscaLinea(const QString &texto) const;

    QStringList m_base;
    int m_where = -1, m_having = -1, m_orderBy = -1, m_groupBy = -1, m_orderByCol = -1;
    QString m_huecos[NumHuecos];
    QVariantMap m_params[NumHuecos];
    struct Boolean { QString texto; bool nulos; EstadoBoolean estado; };
    QList<Boolean> m_booleanos;
    QString m_ordenOrigen;
    bool m_desc = false;
};
