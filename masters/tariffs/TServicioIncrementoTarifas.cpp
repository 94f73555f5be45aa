#include "masters/tariffs/TServicioIncrementoTarifas.h"
#include "core/TIdioma.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

namespace {

QStringList tarifas()
{
    QStringList r;
    for (int n = 1; n <= 10; ++n)
        r << QStringLiteral("Tarifa%1").arg(n);
    return r;
}

bool esFecha(const QString &columna)
{
    const QString c = columna.toUpper();
    return c == QLatin1String("FECHAINIREBAJAS") || c == QLatin1String("FECHAFINREBAJAS");
}

bool esEntero(const QString &columna)
{
    const QString c = columna.toUpper();
    return c == QLatin1String("C_FAMILIA") || c == QLatin1String("C_SECCION");
}

} // namespace

const QStringList &TServicioIncrementoTarifas::ColumnasMultiplicar()
{
    static const QStringList l = tarifas() + QStringList{QStringLiteral("PVP"), QStringLiteral("PrecioCompra"),
                                                         QStringLiteral("DescuentoRebajas")};
    return l;
}

const QStringList &TServicioIncrementoTarifas::ColumnasTraspaso()
{
    static const QStringList l = tarifas() + QStringList{QStringLiteral("PVP"), QStringLiteral("PrecioCompra")};
    return l;
}

const QStringList &TServicioIncrementoTarifas::ColumnasEscribir()
{
    static const QStringList l = tarifas() + QStringList{QStringLiteral("PVP"), QStringLiteral("PrecioCompra"),
                                                         QStringLiteral("DescuentoRebajas"), QStringLiteral("FechaIniRebajas"),
                                                         QStringLiteral("FechaFinRebajas"), QStringLiteral("c_familia"),
                                                         QStringLiteral("c_seccion")};
    return l;
}

QString TServicioIncrementoTarifas::Columna(const QStringList &lista, const QString &elegida)
{
    for (const QString &c : lista)
        if (c.compare(elegida.trimmed(), Qt::CaseInsensitive) == 0)
            return c.toUpper();
    throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_COLUMNA_NO_MODIFICABLE"), {elegida}));
}

QString TServicioIncrementoTarifas::EscapaLike(const QString &texto)
{
    QString r;
    for (QChar c : texto) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            r += QLatin1Char('\\');
        r += c;
    }
    return r;
}

double TServicioIncrementoTarifas::LeeNumero(const QString &texto)
{
    QString t = texto.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_NO_ES_VALOR_NUMERICO"), {texto}));
    return v;
}

TServicioIncrementoTarifas::Condicion TServicioIncrementoTarifas::CondicionFiltro(const Filtro &f)
{
    Condicion c;
    QStringList partes;
    if (!f.desde.isEmpty()) {
        if (f.hasta.isEmpty())
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_CODIGO_FINAL")));
        partes << QStringLiteral("CODIGO >= CAST(? AS VARCHAR(250))");
        c.valores << f.desde;
        partes << QStringLiteral("CODIGO <= CAST(? AS VARCHAR(250))");
        c.valores << f.hasta;
    }
    if (!f.descripcion.isEmpty()) {
        const QString e = EscapaLike(f.descripcion);
        partes << QStringLiteral("DESCRIPCION LIKE CAST(? AS VARCHAR(1000)) ESCAPE '\\'");
        c.valores << (f.modo == Comienza ? e + u'%' : f.modo == Termina ? u'%' + e : u'%' + e + u'%');
    }
    const std::pair<const QVariant *, const char *> codigos[] = {
        {&f.proveedor, "C_proveedor1 = ?"}, {&f.familia, "C_Familia = ?"}, {&f.temporada, "C_acabado = ?"}};
    for (const auto &[valor, texto] : codigos) {
        if (valor->isNull() || valor->toString().isEmpty())
            continue;
        partes << QString::fromLatin1(texto);
        c.valores << *valor;
    }
    if (partes.isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_CRITERIO_FILTRO")));
    c.texto = partes.first();
    for (int i = 1; i < partes.size(); ++i)
        c.texto += QStringLiteral(" AND (") + partes.at(i) + u')';
    return c;
}

TServicioIncrementoTarifas::TServicioIncrementoTarifas(Connection &c, Transaction &t) : m_c(c), m_t(t) {}

bool TServicioIncrementoTarifas::EnTransaccion() const
{
    return m_t.inTransaction();
}

void TServicioIncrementoTarifas::Iniciar()
{
    if (!m_t.inTransaction())
        m_t.start();
}

void TServicioIncrementoTarifas::Aceptar()
{
    if (!m_t.inTransaction())
        return;
    try {
        m_t.commit();
    } catch (...) {
        if (m_t.inTransaction())
            m_t.rollback();
        throw;
    }
}

void TServicioIncrementoTarifas::Deshacer()
{
    if (m_t.inTransaction())
        m_t.rollback();
}

int TServicioIncrementoTarifas::Ejecuta(const QString &sql, const QVariantList &valores)
{
    Iniciar();
    Statement st(m_c, &m_t);
    st.prepare(sql, false);
    // Each runs again from the same rows as it ran first (the window's transaction is held and
    // taken again with its statements in order), so it writes the same again; a row another
    // workstation changed meanwhile refuses the step. The label counter of "Etiquetas de Stock"
    // gives new numbers then, which only order the queue.
    st.declare(Writes::Repeatable);
    for (int i = 0; i < valores.size(); ++i)
        st.setParam(i, valores.at(i));
    st.execute();
    return st.rowsAffected();
}

int TServicioIncrementoTarifas::Multiplicar(const Filtro &f, const QString &columna, const QString &factor, bool redondeo)
{
    const QString c = Columna(ColumnasMultiplicar(), columna);
    const double x = LeeNumero(factor);
    const Condicion w = CondicionFiltro(f);
    // The product is cut to 6 decimals: a binary remainder (10 × 1.2 = 12.000000000000002) must
    // not lift a whole price to the next half in the rounding below.
    int n = Ejecuta(QStringLiteral("UPDATE TARTICULO SET %1 = ROUND(%1 * CAST(? AS DOUBLE PRECISION), 6) WHERE %2").arg(c, w.texto),
                    QVariantList{x} + w.valores);
    if (redondeo) {
        // Whole numbers stay; a fraction below one half rises to the half, from one half up to
        // the next whole number. The second statement finds only what the first one left.
        const QString r = QStringLiteral("f_truncate((%1*100+50)/100)").arg(c);
        Ejecuta(QStringLiteral("UPDATE TARTICULO SET %1 = %2 WHERE %3 AND NOT(%2 < %1)").arg(c, r, w.texto), w.valores);
        Ejecuta(QStringLiteral("UPDATE TARTICULO SET %1 = %2 + 0.5 WHERE %3 AND %2 < %1").arg(c, r, w.texto), w.valores);
    }
    return n;
}

int TServicioIncrementoTarifas::Traspasar(const Filtro &f, const QString &origen, const QString &destino)
{
    const QString o = Columna(ColumnasTraspaso(), origen);
    const QString d = Columna(ColumnasTraspaso(), destino);
    const Condicion w = CondicionFiltro(f);
    return Ejecuta(QStringLiteral("UPDATE TARTICULO SET %1 = %2 WHERE %3").arg(d, o, w.texto), w.valores);
}

int TServicioIncrementoTarifas::Escribir(const Filtro &f, const QString &columna, const QString &valor,
                                         const QString &formatoFecha)
{
    const QString c = Columna(ColumnasEscribir(), columna);
    QVariant v;
    if (esFecha(c)) {
        const QDate d = QDate::fromString(valor.trimmed(), formatoFecha);
        if (!d.isValid())
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_NO_ES_FECHA"), {valor}));
        v = QDateTime(d, QTime(0, 0));
    } else if (esEntero(c)) {
        bool ok = false;
        const int n = valor.trimmed().toInt(&ok);
        if (!ok)
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_NO_ES_ENTERO"), {valor}));
        v = n;
    } else {
        v = LeeNumero(valor);
    }
    const Condicion w = CondicionFiltro(f);
    return Ejecuta(QStringLiteral("UPDATE TARTICULO SET %1 = ? WHERE %2").arg(c, w.texto), QVariantList{v} + w.valores);
}

int TServicioIncrementoTarifas::EstablecerRebajas(const Filtro &f, const QDate &inicio, const QDate &fin, double descuento)
{
    if (!inicio.isValid() || !fin.isValid())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_FECHAS_REBAJAS")));
    const Condicion w = CondicionFiltro(f);
    return Ejecuta(QStringLiteral("UPDATE TARTICULO SET fechainirebajas = ?, fechafinrebajas = ?, descuentorebajas = ? WHERE %1")
                       .arg(w.texto),
                   QVariantList{QDateTime(inicio, QTime(0, 0)), QDateTime(fin, QTime(0, 0)), descuento} + w.valores);
}

int TServicioIncrementoTarifas::EtiquetasStock(int temporada, bool acumular)
{
    if (!acumular)
        Ejecuta(QStringLiteral("DELETE FROM ttempetiqueta"), {});
    const QString suma = QStringLiteral(
        "COALESCE(A.TA,0)+COALESCE(A.TB,0)+COALESCE(A.TC,0)+COALESCE(A.TD,0)+COALESCE(A.TE,0)+COALESCE(A.TF,0)"
        "+COALESCE(A.TG,0)+COALESCE(A.TH,0)+COALESCE(A.TI,0)+COALESCE(A.TJ,0)+COALESCE(A.TK,0)");
    // The counter is taken per row outside the grouping; it is shared with the label queue's
    // own rows, so it only ever moves forward.
    return Ejecuta(QStringLiteral(
                       "INSERT INTO ttempetiqueta (codigo, c_articulo, color, DESCRIPCION, PVP, DESCUENTOREBAJAS, PRECIODESC, cantidad) "
                       "SELECT GEN_ID(gc_tempetiqueta, 1), X.C_ARTICULO, X.COLOR, X.DESCRIPCION, X.PVP, X.DTO, X.PRECIODESC, X.CANTIDAD "
                       "FROM (SELECT A.C_ARTICULO, C.DESCRIPCION AS COLOR, B.DESCRIPCION, B.PVP, "
                       "f_ceronull(B.DESCUENTOREBAJAS) AS DTO, "
                       "f_redondear(B.PVP - B.PVP * f_ceronull(B.DESCUENTOREBAJAS) / 100, 2) AS PRECIODESC, "
                       "SUM(%1) AS CANTIDAD "
                       "FROM tarticuloalmacen A LEFT OUTER JOIN tarticulo B ON A.C_ARTICULO = B.CODIGO "
                       "LEFT OUTER JOIN tcolor C ON A.C_COLOR = C.CODIGO "
                       "WHERE B.C_ACABADO = ? AND A.C_ALMACEN = ? "
                       "GROUP BY A.C_ARTICULO, C.DESCRIPCION, B.DESCRIPCION, B.PVP, B.DESCUENTOREBAJAS "
                       "HAVING SUM(%1) > 0) X")
                       .arg(suma),
                   {temporada, 1});
}
