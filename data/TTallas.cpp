/*
 * Supplies size ranges to grids and bar-code lookups: an article points through C_TALLA to a
 * TTALLA row whose descriptions name the sizes held in the numbered quantity columns.
 * NombreCampoTalla builds those column names, and the grid helpers put the range's space-separated
 * captions on matching headers and mark unnamed sizes as without value. The bar-code part splits
 * an internal code into article, size letter and colour, falls back to manufacturers' codes, and
 * hands out new unused codes. Most reads go through PrimeraFila on the chosen context;
 * NombreTallasAparte and the generator call in nuevoCodigoBarras use their own transactions.
 */
#include "data/TTallas.h"

#include "core/TIdioma.h"

#include "core/UtilIdentificadores.h"
#include "data/DbContext.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Statement.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"

namespace {

// Eleven size letters, A to K, in the order of the description columns DA..DK.
const QString kLetras = QStringLiteral("ABCDEFGHIJK");

[[noreturn]] void LanzaTallas(const QString &mensaje)
{
    throw DataSetError(mensaje);
}

// First row of a read; false when there is none.
bool PrimeraFila(DbContext &ctx, const QString &sql, const QVariantList &params, Row &fila)
{
    // Only the first row is fetched and the statement is closed inside the transaction.
    bool hay = false;
    ctx.enTransaccion(Transaction::Isolation::ReadOnly, false, [&](Transaction &t) {
        Statement st(ctx.conexion(), &t);
        st.prepare(sql);
        for (int i = 0; i < params.size(); ++i)
            st.setParam(i, params[i]);
        st.execute();
        hay = st.fetch(fila);
        st.close();
    });
    return hay;
}

// Article and its range's captions: C_TALLA, range found (1/0), DA..DK.
QString SqlArticuloYTallas(const QString &condicion)
{
    QStringList campos;
    for (QChar l : kLetras)
        campos << QStringLiteral("T.D") + l;
    return QStringLiteral("SELECT A.CODIGO, A.DESCRIPCION, A.C_TALLA, T.CODIGO, ") + campos.join(QStringLiteral(", "))
           + QStringLiteral(" FROM TARTICULO A LEFT JOIN TTALLA T ON T.CODIGO = A.C_TALLA WHERE ") + condicion;
}
// SqlArticuloYTallas selects code, description and C_TALLA, then T.CODIGO at 3, which is null when
// the left join finds no range, and DA..DK at 4 to 14.
constexpr int kRangoEncontrado = 3;
constexpr int kPrimeraDescripcion = 4;

} // namespace

TTallas::TTallas(DbContext *contexto) : m_contexto(contexto)
{
}

DbContext &TTallas::contexto() const
{
    // With no context given, DbContext::Actual() is asked on each call, so the object follows
    // whichever context is current.
    return m_contexto ? *m_contexto : DbContext::Actual();
}

QString TTallas::NombreCampoTalla(int numero, bool CamposRecividas)
{
    // 64 + numero maps 1 to 'A', so size 3 is "TC" and, for received quantities, "TCR".
    QString r = QStringLiteral("T") + QChar(64 + numero);
    if (CamposRecividas)
        r += QLatin1Char('R');
    return r;
}

QStringList TTallas::NombresTallas(const QString &Descripciones)
{
    QStringList nombres;
    QString resto = Descripciones;
    // Always yields NumeroTallas names: extra words are ignored and missing ones become "--".
    for (int n = 1; n <= NumeroTallas; ++n) {
        const int blanco = int(resto.indexOf(QLatin1Char(' ')));
        // The space stays on the name and further spaces are skipped: "S  M L" gives "S ", "M ",
        // "L", then "--" for the rest.
        QString nombre = blanco < 0 ? resto : resto.left(blanco + 1);
        resto = blanco < 0 ? QString() : resto.mid(blanco + 1);
        int i = 0;
        while (i < resto.size() && resto.at(i) == QLatin1Char(' '))
            ++i;
        resto = resto.mid(i);
        nombres << (nombre.isEmpty() ? QStringLiteral("--") : nombre);
    }
    return nombres;
}

void TTallas::NombraTallaColumnasGrid(DataSetModel &modelo, const QString &Descripciones, bool CamposRecividas)
{
    const QStringList nombres = NombresTallas(Descripciones);
    const QStringList columnas = modelo.columns();
    for (int n = 1; n <= NumeroTallas; ++n) {
        const QString campo = NombreCampoTalla(n, CamposRecividas);
        // Columns are matched ignoring case; a size with no column in this model is skipped.
        for (int c = 0; c < columnas.size(); ++c)
            if (columnas[c].compare(campo, Qt::CaseInsensitive) == 0)
                modelo.setHeaderData(c, Qt::Horizontal, nombres[n - 1]);
    }
}

void TTallas::NombraTallaColumnasGrid(DBGrid &dbgrid, const QString &Descripciones, bool CamposRecividas)
{
    if (!dbgrid.dataModel())
        return;
    NombraTallaColumnasGrid(*dbgrid.dataModel(), Descripciones, CamposRecividas);
    const QStringList nombres = NombresTallas(Descripciones);
    QStringList sinTalla;
    // Sizes the range leaves unnamed are passed to the grid as columns without a value.
    for (int n = 1; n <= NumeroTallas; ++n)
        if (nombres[n - 1] == QLatin1String("--"))
            sinTalla << NombreCampoTalla(n, CamposRecividas);
    dbgrid.setColumnasSinValor(sinTalla);
}

void TTallas::QuitaNombresTallas(DBGrid &dbgrid, bool CamposRecividas)
{
    DataSetModel *modelo = dbgrid.dataModel();
    if (!modelo)
        return;
    const QStringList columnas = modelo->columns();
    for (int n = 1; n <= NumeroTallas; ++n) {
        const QString campo = NombreCampoTalla(n, CamposRecividas);
        for (int c = 0; c < columnas.size(); ++c)
            if (columnas[c].compare(campo, Qt::CaseInsensitive) == 0)
                modelo->setHeaderData(c, Qt::Horizontal, QString());
    }
    // Clears the list NombraTallaColumnasGrid set, along with the captions.
    dbgrid.setColumnasSinValor({});
}

void TTallas::TitulaLinea(DBGrid &dbgrid, const QString &c_articulo)
{
    const QString articulo = c_articulo.trimmed();
    // A blank article skips the lookup, so every size column gets "--" and is marked without
    // value.
    NombraTallaColumnasGrid(dbgrid, articulo.isEmpty() ? QString() : NombreTallas(articulo), false);
}

namespace {
// The size set of an article: one row by its key.
QString sqlNombreTallas()
{
    return QStringLiteral("SELECT A.DESCRIPCION FROM TTALLA A, TARTICULO B WHERE A.CODIGO = B.C_TALLA AND B.CODIGO = ?");
}
} // namespace

QString TTallas::NombreTallas(const QString &c_articulo)
{
    Row fila;
    // Empty when the article is unknown, has no range, or its range's description is null.
    if (!PrimeraFila(contexto(),
                     sqlNombreTallas(),
                     {c_articulo}, fila)
        || fila.isEmpty() || fila.first().isNull())
        return QString();
    return fila.first().toString();
}

QString TTallas::NombreTallasAparte(const QString &c_articulo)
{
    DbContext &ctx = contexto();
    // Never started: its read shares the connection's read transaction.
    Transaction aparte(ctx.conexion(), Transaction::Isolation::ReadOnly);
    Statement st(ctx.conexion(), &aparte);
    st.prepare(sqlNombreTallas());
    st.setParam(0, c_articulo);
    st.execute();
    Row fila;
    const bool hay = st.fetch(fila);
    st.close();
    if (!hay || fila.isEmpty() || fila.first().isNull())
        return QString();
    return fila.first().toString();
}

void TTallas::vertallas(DBGrid &dbg)
{
    DataSet *ds = dbg.dataSet();
    if (!ds || !ds->active())
        return;
    Field *articulo = ds->findField(QStringLiteral("C_ARTICULO"));
    // An inactive or missing dataset leaves the headers as they are; one without C_ARTICULO is
    // looked up with an empty code.
    NombraTallaColumnasGrid(dbg, NombreTallas(articulo ? articulo->asString() : QString()), false);
}

QString TTallas::DescripcionTalla(const QString &c_articulo, const QString &Campo)
{
    // Campo must be two characters whose second is a size letter in either case: "tc" gives C,
    // index 2, column 6, which is T.DC.
    const QString letra = Campo.mid(1, 1).toUpper();
    const int numero = letra.isEmpty() ? -1 : int(kLetras.indexOf(letra));
    if (Campo.size() != 2 || numero < 0)
        LanzaTallas(TraduceMensajeFmt(QStringLiteral("RSE_CAMPO_TALLA"), {Campo}));
    Row fila;
    if (!PrimeraFila(contexto(), SqlArticuloYTallas(QStringLiteral("A.CODIGO = ?")), {c_articulo}, fila))
        LanzaTallas(TraduceMensaje(QStringLiteral("RSE_SIN_ARTICULO_TALLA")));
    // An article found without a range has no size descriptions, so the answer is empty rather
    // than an error.
    if (fila.at(kRangoEncontrado).isNull())
        return QString();
    return fila.at(kPrimeraDescripcion + numero).toString();
}

QString TTallas::DescripcionTallaLineaVenta(DataSet &TablaVenta)
{
    const QString articulo = TablaVenta.fieldByName(QStringLiteral("C_ARTICULO"))->asString();
    Row fila;
    if (!PrimeraFila(contexto(), SqlArticuloYTallas(QStringLiteral("A.CODIGO = ?")), {articulo}, fila))
        LanzaTallas(TraduceMensaje(QStringLiteral("RSE_SIN_ARTICULO_TALLA")));
    if (fila.at(kRangoEncontrado).isNull())
        return QString();
    // The first size with a non-zero quantity and a non-empty description wins; a line without one
    // gives empty.
    for (int n = 0; n < NumeroTallas; ++n) {
        Field *cantidad = TablaVenta.findField(NombreCampoTalla(n + 1, false));
        // A return line's quantities are negative: its size is still the one it names.
        if (!cantidad || cantidad->asFloat() == 0)
            continue;
        const QString r = fila.at(kPrimeraDescripcion + n).toString();
        if (!r.isEmpty())
            return r;
    }
    return QString();
}

QString TTallas::ExtraerInfoCBarras(const QString &CBarra, int &tallaje, int &numTalla, int &c_color)
{
    Q_UNUSED(tallaje);
    const QString fallo = QStringLiteral("-1");
    // 0-based position of the separator; it must leave at least one character of code before it.
    int p = int(CBarra.indexOf(QLatin1Char('X')));
    // An 'X' at position 0 or none at all sends the search to 'P'; "123XB05" splits at 3 into code
    // "123", size letter B (2) and colour 5.
    if (p <= 0)
        p = int(CBarra.indexOf(QLatin1Char('P')));
    if (p < 1)
        return fallo;
    const QString codigo = CBarra.left(p);
    if (p + 1 >= CBarra.size())
        return fallo;
    const int n = CBarra.at(p + 1).toUpper().unicode() - 64;
    // A letter outside the sizes leaves numTalla at 0 instead of failing; the caller decides
    // whether that matters.
    numTalla = (n >= 1 && n <= NumeroTallas) ? n : 0;
    const QString color = CBarra.mid(p + 2);
    // Nothing after the size letter means colour 0; a non-numeric colour fails the whole code.
    if (color.isEmpty()) {
        c_color = 0;
    } else {
        bool ok = false;
        const int c = color.toInt(&ok);
        if (!ok)
            return fallo;
        c_color = c;
    }
    return codigo;
}

bool TTallas::EncuentraCbarras(const QString &cod, QString &leyenda)
{
    // With no fiscal year open there is no list to look in: say so rather than "not found".
    DbContext *global = m_contexto ? m_contexto : DbContext::Global();
    // Falls back to DbContext::Global() rather than Actual(), so an unconnected global context
    // raises before any search.
    if (!global || !global->conexion().connected())
        LanzaTallas(TraduceMensaje(QStringLiteral("RSE_SINEMPRESA")));
    DbContext &ctx = *global;
    int tallaje = 0, numTalla = 0, c_color = 0;
    const QString interno = ExtraerInfoCBarras(cod, tallaje, numTalla, c_color);
    Row fila;
    try {
        bool ok = false;
        // A failed split returns "-1", which still parses, so internal code -1 is looked up and,
        // when no article has it, the manufacturer's search runs.
        const int codigoInterno = interno.toInt(&ok);
        if (!ok || !PrimeraFila(ctx, SqlArticuloYTallas(QStringLiteral("A.CODIGOINTERNO = ?")), {codigoInterno}, fila))
            return EncuentraCbarrasExterno(ctx, cod, leyenda);
    } catch (const std::exception &) {
        return false;   // any error of the search counts as not found
    }
    QString r = fila.at(0).toString() + QLatin1Char(' ') + fila.at(1).toString();
    if (c_color > 0) {
        Row color;
        if (PrimeraFila(ctx, QStringLiteral("SELECT DESCRIPCION FROM TCOLOR WHERE CODIGO = ?"), {c_color}, color))
            r += QLatin1Char(' ') + color.at(0).toString();
    }
    // An article with a range must name a valid size, or the code is refused; for one without a
    // range the size letter is ignored.
    if (!fila.at(kRangoEncontrado).isNull()) {
        if (numTalla < 1 || numTalla > NumeroTallas)
            LanzaTallas(TraduceMensajeFmt(QStringLiteral("RSE_TALLA_CB"), {cod}));
        r += QStringLiteral(" Talla:") + fila.at(kPrimeraDescripcion + numTalla - 1).toString();
    }
    leyenda = r;
    return true;
}

bool TTallas::EncuentraCbarrasExterno(DbContext &ctx, const QString &cod, QString &leyenda)
{
    // A manufacturer's code (EAN-13 and the like) is not an internal code: the bar-code list of
    // the articles, and the article's own bar code, hold it.
    const QString codigo = cod.trimmed();
    // Empty codes and codes over 25 characters are not searched; any failure, database errors
    // included, returns false and leaves leyenda untouched.
    if (codigo.isEmpty() || codigo.size() > 25)
        return false;
    Row fila;
    try {
        // The bar-code list comes first, skipping annulled rows (a null ANULADO counts as not
        // annulled) and adding its colour and size text when present; only then the article's own
        // CODIGOBARRAS.
        if (PrimeraFila(ctx,
                        QStringLiteral("SELECT A.CODIGO, A.DESCRIPCION, C.DESCRIPCION, B.DESCRIPCIONTALLA "
                                       "FROM TCODIGOBARRAS B JOIN TARTICULO A ON A.CODIGO = B.C_ARTICULO "
                                       "LEFT JOIN TCOLOR C ON C.CODIGO = B.C_COLOR "
                                       "WHERE B.CODIGOBARRAS = ? AND COALESCE(B.ANULADO, 0) = 0"),
                        {codigo}, fila)) {
            QString r = fila.at(0).toString() + QLatin1Char(' ') + fila.at(1).toString();
            if (!fila.at(2).isNull())
                r += QLatin1Char(' ') + fila.at(2).toString();
            if (!fila.at(3).isNull() && !fila.at(3).toString().trimmed().isEmpty())
                r += QStringLiteral(" Talla:") + fila.at(3).toString().trimmed();
            leyenda = r;
            return true;
        }
        if (PrimeraFila(ctx, QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TARTICULO WHERE CODIGOBARRAS = ?"),
                        {codigo}, fila)) {
            leyenda = fila.at(0).toString() + QLatin1Char(' ') + fila.at(1).toString();
            return true;
        }
    } catch (const std::exception &) {
    }
    return false;
}

QString TTallas::nuevoCodigoBarras()
{
    DbContext &ctx = contexto();
    // Each pass takes a new generator value, so a code already in use is skipped; the bound only
    // guards against a procedure that keeps returning the same value.
    for (int intento = 0; intento < 10000; ++intento) {
        QString s;
        ctx.enTransaccion(Transaction::Isolation::ReadCommitted, true, [&](Transaction &t) {
            Statement st(ctx.conexion(), &t);
            st.prepare(QStringLiteral("EXECUTE PROCEDURE PC_BARRASSIGUIENTE"));
            // It only moves a generator, which stands outside transactions: a held card or
            // document keeps nothing for it and goes on letting its rows go.
            st.declare(Writes::Nothing);
            st.execute();
            if (!st.outputRow().isEmpty())
                s = st.outputRow().first().toString().trimmed();
            st.close();
        });
        // The generator value loses its first two characters and gains a leading 4, then the
        // EAN-13 check digit; an empty output gives "4" plus its digit.
        const QString c = QStringLiteral("4") + s.mid(2);
        const QString codigo = c + DigitoControlEAN13(c);
        Row fila;
        // Suppliers' codes of the bar-code list count as used too.
        PrimeraFila(ctx, QStringLiteral("Select (select count(*) from tarticulo where CODIGOBARRAS = ?) + "
                                        "(select count(*) from tcodigobarras where CODIGOBARRAS = ?) from rdb$database"),
                    {codigo, codigo}, fila);
        // A count query that returns no row is taken as a free code.
        if (fila.isEmpty() || fila.first().toInt() == 0)
            return codigo;
    }
    // Reached only after 10000 generated codes were all in use.
    LanzaTallas(TraduceMensaje(QStringLiteral("RSE_SIN_CB_LIBRE")));
}
