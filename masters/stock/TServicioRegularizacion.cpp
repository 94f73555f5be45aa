#include "masters/stock/TServicioRegularizacion.h"

#include "core/TIdioma.h"
#include "data/TDM.h"
#include "platform/db/Connection.h"
#include "platform/db/DataPacket.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include "platform/db/TransactionGuard.h"

#include <QFileInfo>
#include <QSet>
#include <cmath>

namespace {

const QString kSumaActual = QStringLiteral("SUMAACTUAL");
const QString kSumaReal = QStringLiteral("SUMAREAL");
const QString kSumaPositivo = QStringLiteral("SUMAPOSITIVO");

QList<FieldDef> definiciones()
{
    QList<FieldDef> d;
    d << makeFieldDef(QStringLiteral("INVENTARIAR"), FieldType::Integer);
    FieldDef art = makeFieldDef(QStringLiteral("C_ARTICULO"), FieldType::String, 20);
    art.required = true;
    d << art;
    d << makeFieldDef(QStringLiteral("DESCRIPCION"), FieldType::String, 120)
      << makeFieldDef(QStringLiteral("C_COLOR"), FieldType::Integer)
      << makeFieldDef(QStringLiteral("COLOR"), FieldType::String, 120)
      << makeFieldDef(QStringLiteral("C_ACABADO"), FieldType::Integer)
      << makeFieldDef(QStringLiteral("TEMPORADA"), FieldType::String, 120)
      << makeFieldDef(QStringLiteral("C_PROVEEDOR1"), FieldType::Integer)
      << makeFieldDef(QStringLiteral("RAZONSOCIAL"), FieldType::String, 80);
    for (QChar l : TServicioRegularizacion::Letras())
        d << makeFieldDef(QStringLiteral("T") + l, FieldType::Float);
    for (QChar l : TServicioRegularizacion::Letras())
        d << makeFieldDef(QStringLiteral("T") + l + QLatin1Char('R'), FieldType::Float);
    d << makeFieldDef(QStringLiteral("MOTIVO"), FieldType::FixedChar, 10);
    return d;
}

// The file's value as the grid's field holds it; false when a number field is given text that is
// no number (a column the file declares as text): never read as 0.
bool convierte(const QVariant &v, FieldType t, QVariant &salida)
{
    salida = v;
    if (v.isNull())
        return true;
    if (t != FieldType::Integer && t != FieldType::Float) {
        salida = v.toString().trimmed();
        return true;
    }
    bool ok = true;
    if (v.typeId() == QMetaType::QString) {
        const QString texto = v.toString().trimmed();
        if (texto.isEmpty()) {
            salida = QVariant();
            return true;
        }
        const double d = texto.toDouble(&ok);
        salida = t == FieldType::Integer ? QVariant(int(d)) : QVariant(d);
        return ok && (t != FieldType::Integer || (d == std::trunc(d) && std::fabs(d) < 2147483647.0));
    }
    salida = t == FieldType::Integer ? QVariant(v.toInt(&ok)) : QVariant(v.toDouble(&ok));
    return ok;
}

// The same text once in memory however many rows hold it: a count repeats its season, supplier,
// reason and colours on every row, and each article's name on each of its colours.
class Internado
{
public:
    QVariant texto(const QVariant &v)
    {
        if (v.isNull() || v.typeId() != QMetaType::QString)
            return v;
        const QString t = v.toString();
        const auto it = m_vistos.constFind(t);
        if (it != m_vistos.cend())
            return *it;
        m_vistos.insert(t);
        return t;
    }

private:
    QSet<QString> m_vistos;
};

QString miles(qint64 n)
{
    return DisplayFormat::formatFloat(QStringLiteral("#,##0"), double(n));
}

// A row of the file as a row of the grid, checked: the packet reader has checked types and widths;
// what it cannot know is checked here: each row names its article, and a count is a number a shop
// can hold.
Row filaDelGrid(const Row &r, const QList<int> &posicion, const QList<FieldDef> &defs, Internado &textos,
                const QString &fichero, int numero)
{
    constexpr double kMaxCantidad = 9999999;
    Row f(defs.size());
    for (int i = 0; i < defs.size(); ++i) {
        const FieldDef &d = defs.at(i);
        if (posicion.at(i) >= 0) {
            const QVariant &v = r.value(posicion.at(i));
            if (!convierte(v, d.type, f[i]))
                throw DataSetError(
                    TraduceMensajeFmt(QStringLiteral("RSE_TRABAJO_NO_NUMERO"), {fichero, numero, v.toString().left(40), d.name}));
            f[i] = textos.texto(f[i]);
        }
        if (d.name == QLatin1String("C_ARTICULO") && f[i].toString().trimmed().isEmpty())
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_TRABAJO_FILA"), {fichero, numero, QStringLiteral("C_ARTICULO")}));
        if (d.type == FieldType::Float && !f[i].isNull()) {
            const double v = f[i].toDouble();
            if (!std::isfinite(v) || std::fabs(v) > kMaxCantidad)
                throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_TRABAJO_FILA"), {fichero, numero, d.name}));
        }
    }
    return f;
}

bool cumple(double v, int eleccion)
{
    switch (eleccion) {
    case 1: return v == 0;
    case 2: return v < 0;
    case 3: return v > 0;
    default: return true;
    }
}

} // namespace

TServicioRegularizacion::TServicioRegularizacion(TDM &dm) : m_dm(dm) {}

namespace {
int &maxFilasPrueba()
{
    static int n = 0;
    return n;
}
} // namespace

int TServicioRegularizacion::MaxFilas()
{
    return maxFilasPrueba() > 0 ? maxFilasPrueba() : kMaxFilas;
}

void TServicioRegularizacion::setMaxFilasPrueba(int n)
{
    maxFilasPrueba() = n;
}

const QString &TServicioRegularizacion::Letras()
{
    static const QString l = QStringLiteral("ABCDEFGHIJK");
    return l;
}

QString TServicioRegularizacion::ConsultaOrigen()
{
    return QStringLiteral(
        "SELECT 0 INVENTARIAR, A.C_ARTICULO, B.DESCRIPCION, A.C_COLOR, C.DESCRIPCION COLOR, B.C_ACABADO, "
        "E.DESCRIPCION TEMPORADA, B.C_PROVEEDOR1, D.RAZONSOCIAL, A.TA, A.TB, A.TC, A.TD, A.TE, A.TF, A.TG, "
        "A.TH, A.TI, A.TJ, A.TK, 0.0 TAR, 0.0 TBR, 0.0 TCR, 0.0 TDR, 0.0 TER, 0.0 TFR, 0.0 TGR, 0.0 THR, "
        "0.0 TIR, 0.0 TJR, 0.0 TKR, 'INVENTARIO' MOTIVO FROM TARTICULOALMACEN A "
        "JOIN TARTICULO B ON A.C_ARTICULO = B.CODIGO JOIN TCOLOR C ON A.C_COLOR = C.CODIGO "
        "JOIN TPROVEEDOR D ON B.C_PROVEEDOR1 = D.CODIGO JOIN TACABADO E ON B.C_ACABADO = E.CODIGO "
        "WHERE A.C_ALMACEN = :C_ALMACEN AND B.C_PROVEEDOR1 = :C_PROVEEDOR AND B.C_ACABADO = :C_TEMPORADA "
        "ORDER BY A.C_ARTICULO");
}

void TServicioRegularizacion::DefinirGrid(MemDataSet &cds)
{
    cds.close();
    cds.clearFieldDefs();
    for (const FieldDef &d : definiciones())
        cds.addFieldDef(d);
    for (const QString &n : {kSumaActual, kSumaReal, kSumaPositivo})
        cds.addCalculatedField(n, FieldType::Float);
    cds.onCalcFields = [](DataSet &d) {
        double actual = 0, real = 0, positivo = 0;
        for (QChar l : Letras()) {
            const double t = d[QStringLiteral("T") + l].asFloat();
            actual += t;
            if (t >= 0)
                positivo += t;
            real += d[QStringLiteral("T") + l + QLatin1Char('R')].asFloat();
        }
        d[kSumaActual].setAsFloat(actual);
        d[kSumaReal].setAsFloat(real);
        d[kSumaPositivo].setAsFloat(positivo);
    };
    cds.createDataSet();
    cds.addAggregateField(QStringLiteral("AcumuladoActual"), QStringLiteral("SUM(SUMAACTUAL)"), QStringLiteral("Acum. Actual"));
    cds.addAggregateField(QStringLiteral("AcumuladoReal"), QStringLiteral("SUM(SUMAREAL)"), QStringLiteral("Acum. Real"));
    cds.addAggregateField(QStringLiteral("AcumuladoPositivo"), QStringLiteral("SUM(SUMAPOSITIVO)"), QStringLiteral("Acum. Posit."));
    cds.setAggregatesActive(true);
    cds[QStringLiteral("INVENTARIAR")].setDisplayLabel(QStringLiteral("I"));
    // A code beside its name: each column says which it shows.
    cds[QStringLiteral("C_COLOR")].setDisplayLabel(QStringLiteral("Cód. Color"));
    cds[QStringLiteral("C_ACABADO")].setDisplayLabel(QStringLiteral("Cód. Temporada"));
    cds[QStringLiteral("C_PROVEEDOR1")].setDisplayLabel(QStringLiteral("Cód. Proveedor"));
    for (QChar l : Letras()) {
        cds[QStringLiteral("T") + l].setDisplayFormat(QStringLiteral("#,#.##"));
        cds[QStringLiteral("T") + l + QLatin1Char('R')].setDisplayLabel(QStringLiteral("--"));
    }
}

int TServicioRegularizacion::Cargar(MemDataSet &cds, int almacen, int proveedor, int temporada)
{
    if (cds.fieldCount() == 0)
        DefinirGrid(cds);
    const QList<FieldDef> defs = definiciones();
    Statement st(m_dm.connection());
    st.prepare(ConsultaOrigen());
    st.setParam(QStringLiteral("C_ALMACEN"), almacen);
    st.setParam(QStringLiteral("C_PROVEEDOR"), proveedor);
    st.setParam(QStringLiteral("C_TEMPORADA"), temporada);
    st.execute();
    QList<Row> filas;
    Internado textos;
    Row r;
    while (st.fetch(r)) {
        // A count is a grid in memory: a selection larger than a count can hold is refused whole,
        // before it is kept, and the grid stays as it was.
        if (filas.size() >= MaxFilas())
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_RECUENTO_DEMASIADAS_FILAS"), {miles(MaxFilas())}));
        Row f(defs.size());
        for (int i = 0; i < defs.size() && i < r.size(); ++i) {
            convierte(r.at(i), defs.at(i).type, f[i]);   // the database's own types: always numbers
            f[i] = textos.texto(f[i]);
        }
        filas << f;
    }
    st.close();
    QuitarFiltro(cds);
    cds.loadRows(defs, filas);
    cds.setIndexFieldNames(QStringLiteral("C_ARTICULO"));
    cds.first();
    return filas.size();
}

void TServicioRegularizacion::AplicarFiltro(DataSet &cds, const Filtro &f)
{
    const QString articulo = f.articulo.trimmed(), descripcion = f.descripcion.trimmed(), color = f.color.trimmed();
    // A predicate, not a filter text: the typed texts are matched literally, whatever they hold.
    cds.onFilterRecord = [=](DataSet &d, bool &acepta) {
        auto contiene = [&d](const QString &campo, const QString &texto) {
            return texto.isEmpty() || d[campo].asString().contains(texto, Qt::CaseInsensitive);
        };
        const int inv = d[QStringLiteral("INVENTARIAR")].asInteger();
        const bool estado = f.estado == 1 ? inv == 0 : f.estado == 2 ? inv == 1 : f.estado == 3 ? inv > 1 : true;
        acepta = contiene(QStringLiteral("C_ARTICULO"), articulo) && contiene(QStringLiteral("DESCRIPCION"), descripcion)
                 && contiene(QStringLiteral("COLOR"), color) && cumple(d[kSumaActual].asFloat(), f.teorico)
                 && cumple(d[kSumaReal].asFloat(), f.real) && cumple(d[kSumaPositivo].asFloat(), f.positivo) && estado;
    };
    cds.setFiltered(false);
    cds.setFiltered(true);
}

void TServicioRegularizacion::QuitarFiltro(DataSet &cds)
{
    cds.onFilterRecord = nullptr;
    cds.setFilter(QString());
    cds.setFiltered(false);
}

TServicioRegularizacion::Resultado TServicioRegularizacion::Regularizar(
    DataSet &cds, Transaction &tx, int almacen, const QDateTime &fecha,
    const std::function<void(const QString &)> &alError)
{
    Resultado res;
    if (cds.isEditing())
        cds.post();
    if (!tx.inTransaction())
        tx.start();
    Connection &c = tx.connection();
    Statement codigo(c, &tx);
    codigo.prepare(QStringLiteral("EXECUTE PROCEDURE PC_REGULARIZACIONSIGUIENTE"));
    codigo.declare(Writes::Nothing);   // only moves its generator
    // Read, not locked: the difference is what the adjustment stores, and the insert trigger adds
    // it to the stock row as it is when the row is written, so a sale made in between stays.
    Statement stock(c, &tx);
    stock.prepare(QStringLiteral("SELECT TA, TB, TC, TD, TE, TF, TG, TH, TI, TJ, TK FROM TARTICULOALMACEN "
                                 "WHERE C_ARTICULO = ? AND C_ALMACEN = ? AND C_COLOR = ?"),
                  false);
    stock.declare(Writes::Nothing);
    Statement alta(c, &tx);
    alta.prepare(QStringLiteral("INSERT INTO TREGULARIZACION (CODIGO, C_ARTICULO, C_ALMACEN, C_COLOR, FECHA, DESCRIPCION, "
                                "TA, TB, TC, TD, TE, TF, TG, TH, TI, TJ, TK) "
                                "VALUES (?, ?, ?, ?, ?, NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 false);
    // Run again in a held transaction it inserts the same row with the same differences: the
    // trigger adds them again to the stock as the tills left it.
    alta.declare(Writes::Repeatable);
    QList<Field *> contados;
    for (QChar l : Letras())
        contados << cds.fieldByName(QStringLiteral("T") + l + QLatin1Char('R'));
    Field *fArticulo = cds.fieldByName(QStringLiteral("C_ARTICULO"));
    Field *fColor = cds.fieldByName(QStringLiteral("C_COLOR"));
    Field *fInv = cds.fieldByName(QStringLiteral("INVENTARIAR"));

    cds.disableControls();
    try {
        for (cds.first(); !cds.eof(); cds.next()) {
            if (fInv->asInteger() <= 0)
                continue;
            const QString articulo = fArticulo->asString();
            try {
                codigo.execute();
                const int cod = codigo.outputRow().value(0).toInt();
                stock.setParam(0, articulo);
                stock.setParam(1, almacen);
                stock.setParam(2, fColor->value());
                stock.execute();
                Row actual;
                const bool hay = stock.fetch(actual);
                stock.close();
                alta.setParam(0, cod);
                alta.setParam(1, articulo);
                alta.setParam(2, almacen);
                alta.setParam(3, fColor->value());
                alta.setParam(4, fecha);
                for (int i = 0; i < contados.size(); ++i) {
                    const double teorico = hay ? actual.value(i).toDouble() : 0.0;
                    alta.setParam(5 + i, contados.at(i)->asFloat() - teorico);
                }
                alta.execute();
                ++res.escritas;
            } catch (const std::exception &) {
                stock.close();
                res.errores << articulo;
                if (alError)
                    alError(articulo);
            }
        }
    } catch (...) {
        cds.enableControls();
        throw;
    }
    cds.enableControls();
    return res;
}

void TServicioRegularizacion::GuardarTrabajo(MemDataSet &cds, const QString &fichero)
{
    if (cds.isEditing())
        cds.post();
    // What could not be loaded again is not saved: the grid stays as it is, to be regularised.
    if (cds.recordCount() > MaxFilas())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_TRABAJO_DEMASIADAS_FILAS_GUARDAR"),
                                             {cds.recordCount(), miles(MaxFilas())}));
    cds.saveToFile(fichero);
}

void TServicioRegularizacion::CargarTrabajo(MemDataSet &cds, const QString &fichero)
{
    const QFileInfo info(fichero);
    if (!info.exists())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_FICHERO_NO_EXISTE"), {fichero}));
    // A file far larger than any count is refused before it is read.
    if (info.size() > kMaxFichero)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_TRABAJO_GRANDE"), {fichero, miles(kMaxFichero / (1024 * 1024))}));
    // A fault the reading callbacks find themselves, told as it is (not as a malformed packet).
    struct Rechazo {
        QString mensaje;
    };
    const QList<FieldDef> defs = definiciones();
    QList<int> posicion;   // position in the file of each grid field, -1 when absent
    QList<Row> filas;
    Internado textos;
    int numero = 0;
    try {
        DataPacket::readFile(
            fichero,
            [&](const DataPacket &cabecera) {
                const QList<FieldDef> delFichero = cabecera.fieldDefs();
                for (const FieldDef &d : defs) {
                    int pos = -1;
                    for (int i = 0; i < delFichero.size(); ++i)
                        if (delFichero.at(i).name.compare(d.name, Qt::CaseInsensitive) == 0)
                            pos = i;
                    if (pos < 0 && d.name != QLatin1String("MOTIVO"))
                        throw Rechazo{TraduceMensajeFmt(QStringLiteral("RSE_TRABAJO_NO_VALIDO"), {fichero})};
                    posicion << pos;
                }
            },
            [&](Row &&r) {
                // Counted before it is kept: a file of more rows than a count holds stops here.
                if (++numero > MaxFilas())
                    throw Rechazo{TraduceMensajeFmt(QStringLiteral("RSE_TRABAJO_DEMASIADAS_FILAS"), {fichero, miles(MaxFilas())})};
                try {
                    filas << filaDelGrid(r, posicion, defs, textos, fichero, numero);
                } catch (const DataSetError &e) {
                    throw Rechazo{e.message()};
                }
            });
    } catch (const Rechazo &e) {
        throw DataSetError(e.mensaje);
    } catch (const DataSetError &) {
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_TRABAJO_NO_VALIDO"), {fichero}));
    }
    if (posicion.isEmpty())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_TRABAJO_NO_VALIDO"), {fichero}));
    if (cds.fieldCount() == 0)
        DefinirGrid(cds);
    QuitarFiltro(cds);
    cds.loadRows(defs, filas);
    cds.setIndexFieldNames(QStringLiteral("C_ARTICULO"));
    cds.first();
}
