#include "core/TIdioma.h"
#include "masters/articles/TServicioAltaCB.h"

#include "core/TLocalConfig.h"
#include "core/TUtilCadena.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "masters/articles/TFrAltaCB.h"
#include "masters/articles/TServicioArticulos.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/db/Table.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ini/AtomicFile.h"
#include "platform/ui/DialogService.h"

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <limits>

namespace {
const QString kTallas = QStringLiteral("ABCDEFGHIJK");

const TLocalConfig *config() { return TLocalConfig::Global(); }

// The size columns of position 1..11 ("TA".."TK") and their counted twins ("TAR".."TKR"), made
// once: a scan names one of each.
const QString &columnaTalla(int talla, bool contada)
{
    static const auto nombres = [] {
        std::array<std::array<QString, 2>, 11> n;
        for (int i = 0; i < 11; ++i) {
            n[size_t(i)][0] = QStringLiteral("T") + kTallas.at(i);
            n[size_t(i)][1] = n[size_t(i)][0] + QLatin1Char('R');
        }
        return n;
    }();
    return nombres[size_t(talla - 1)][contada ? 1 : 0];
}

bool identificador(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Z_][A-Z0-9_$]*$"));
    return re.match(s).hasMatch();
}

QString numero(double v)
{
    return QString::number(v, 'f', 2).replace(QLatin1Char('.'), SeparadorDecimal());
}

// A query kept for the service's life: made at its first use, closed before each.
Query &preparada(std::unique_ptr<Query> &q, Connection &c, const QString &sql)
{
    if (!q) {
        q = std::make_unique<Query>(c);
        q->setSqlText(sql);
    }
    q->close();
    return *q;
}

// Closes a query or statement kept for the service's life once a call has read it, as its end
// would have.
template <class Q>
struct Cierre {
    Q &q;
    ~Cierre()
    {
        try {
            q.close();
        } catch (const std::exception &e) {
            qWarning() << "No se ha podido cerrar la consulta:" << e.what();
        }
    }
};

// A number of the import file: either separator, empty reads as 0.
double leeNumero(const QString &texto, bool &ok)
{
    const QString t = texto.trimmed();
    ok = true;
    if (t.isEmpty())
        return 0;
    return QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
}
} // namespace

struct TServicioAltaCB::Campos {
    // A field of the destination found once by name: used again while the destination's fields
    // are the ones it was found among (each name is asked of one Fijo only).
    struct Fijo {
        Field *f = nullptr;
        const DataSet *de = nullptr;
        quint64 generacion = 0;

        Field &en(DataSet &d, const QString &nombre)
        {
            if (f && de == &d && generacion == d.fieldsGeneration())
                return *f;
            Field &hallado = d[nombre];
            f = &hallado;
            de = &d;
            generacion = d.fieldsGeneration();
            return hallado;
        }
    };
    Fijo articulo, color, descripcion, precio, almacen;
    std::array<Fijo, 11> tallas;
};

struct TServicioAltaCB::Lectura {
    QString articulo, descripcion;
    int color = 0;
    int talla = 0;   // 1..11
    std::array<QVariant, 10> tarifas;
    QVariant precioCompra, pvp, iniRebajas, finRebajas, dtoRebajas, iva;
    int anulado = 0, proveedor = 0, acabado = 0, pedirPrecio = 0, pedirCantidad = 0;
};

// The destination's visible rows by article and colour, so a scan into hundreds of lines or a
// count grid of thousands finds its row without walking them, with locate()'s answer. It hangs
// from the destination itself, so the silent scans of a form (a service each) share it while the
// lines live. The scans keep it in step with the rows they post; any other change to the rows
// (reload, filter, order, an edit by hand) arrives as dataChanged and has it rebuilt on the next
// scan. Rows it cannot answer for exactly (more rows to fetch, keys of other kinds, a key in two
// rows) are left to locate().
class TServicioAltaCB::IndiceCuenta : public QObject
{
public:
    explicit IndiceCuenta(DataSet &d) : QObject(&d) {}

    // The index of `d`, made at its first scan.
    static IndiceCuenta &de(DataSet &d)
    {
        if (auto *i = d.findChild<IndiceCuenta *>(QString(), Qt::FindDirectChildrenOnly))
            return *i;
        return *new IndiceCuenta(d);
    }

    struct Clave {
        QString articulo;
        qint64 color = kSinClave;
        bool operator==(const Clave &o) const { return color == o.color && articulo == o.articulo; }
        friend size_t qHash(const Clave &k, size_t seed = 0) { return qHashMulti(seed, k.articulo, k.color); }
    };
    // A row with a null article or colour matches no scan.
    static constexpr qint64 kSinClave = std::numeric_limits<qint64>::min();

    // Whether the index answers for `d` now, rebuilt first when it is out of step.
    bool listo(DataSet &d)
    {
        if (d.canFetchMore())
            return false;
        if (!m_valido || m_d != &d || d.rowCount() != int(m_filas.size()))
            construir(d);
        return m_usable;
    }
    bool usable() const { return m_usable; }
    void invalidar() { m_valido = false; }
    // While a scan writes: the notifications it causes are its own.
    void propio(bool p) { m_propio = p; }

    // View row of the key, -1 when none; a row found is checked against the grid.
    int fila(DataSet &d, const Clave &k)
    {
        const int p = m_posicion.value(k, -1);
        if (p < 0 || claveDe(d, p) == k)
            return p;
        construir(d);
        const int q = m_posicion.value(k, -1);
        if (q >= 0 && !(claveDe(d, q) == k))
            m_usable = false;
        return m_usable ? q : -1;
    }
    // The scan posted the current row, which now stands at `hasta` (from `desde`, or new when -1).
    void movida(DataSet &d, int desde, int hasta)
    {
        m_valido = false;
        if (hasta < 0 || hasta >= d.rowCount() || desde >= int(m_filas.size()))
            return;
        const Clave k = claveDe(d, hasta);
        if (desde == hasta) {
            m_valido = m_filas[desde] == k && d.rowCount() == int(m_filas.size());
            return;
        }
        if (desde >= 0) {
            if (!(m_filas[desde] == k))
                return;
            m_filas.remove(desde);
        } else if (k.color != kSinClave && m_posicion.contains(k)) {
            return;
        }
        if (hasta > int(m_filas.size()))
            return;
        m_filas.insert(hasta, k);
        const int de = desde < 0 ? hasta : std::min(desde, hasta);
        const int a = desde < 0 ? int(m_filas.size()) - 1 : std::max(desde, hasta);
        for (int i = de; i <= a; ++i)
            if (m_filas[i].color != kSinClave)
                m_posicion.insert(m_filas[i], i);
        m_valido = d.rowCount() == int(m_filas.size());
    }

private:
    Clave claveDe(DataSet &d, int fila) const
    {
        Clave k;
        d.withRow(fila, [&] {
            const QVariant a = m_articulo->value(), c = m_color->value();
            if (a.isNull() || c.isNull())
                return;
            switch (c.metaType().id()) {
            case QMetaType::Int:
            case QMetaType::Short:
            case QMetaType::LongLong:
                k.articulo = a.toString();
                k.color = c.toLongLong();
                break;
            default:
                k.color = kSinClave;
            }
        });
        return k;
    }

    void construir(DataSet &d)
    {
        if (m_d != &d) {
            QObject::disconnect(m_aviso);
            m_d = &d;
            m_aviso = QObject::connect(&d, &DataSet::dataChanged, this, [this] {
                if (!m_propio)
                    m_valido = false;
            });
        }
        m_valido = true;
        m_filas.clear();
        m_posicion.clear();
        m_articulo = d.findField(QStringLiteral("C_ARTICULO"));
        m_color = d.findField(QStringLiteral("C_COLOR"));
        m_usable = m_articulo && m_color && m_articulo->kind() == FieldKind::Data && m_color->kind() == FieldKind::Data
                   && fieldtype::isText(m_articulo->dataType()) && fieldtype::isInteger(m_color->dataType());
        if (!m_usable)
            return;
        const int n = d.rowCount();
        m_filas.reserve(n);
        for (int i = 0; i < n; ++i) {
            const Clave k = claveDe(d, i);
            m_filas.append(k);
            if (k.color == kSinClave)
                continue;
            if (m_posicion.contains(k))
                m_usable = false;   // locate() answers the first of the two, in whatever order
            m_posicion.insert(k, i);
        }
    }

    QPointer<DataSet> m_d;
    QMetaObject::Connection m_aviso;
    Field *m_articulo = nullptr, *m_color = nullptr;
    bool m_valido = false, m_usable = false, m_propio = false;
    QVector<Clave> m_filas;   // key of each view row
    QHash<Clave, int> m_posicion;
};

TServicioAltaCB::TServicioAltaCB(TDM &dm)
    : m_dm(dm)
{
}

TServicioAltaCB::~TServicioAltaCB() = default;

int TServicioAltaCB::Tipo(const DataSet &d)
{
    if (d.findField(QStringLiteral("C_TICKET")))
        return TFrAltaCB::esTpv;
    if (d.findField(QStringLiteral("C_PEDIDO")) || d.findField(QStringLiteral("C_PEDIDOCOMPRA")))
        return TFrAltaCB::esCompras;
    return TFrAltaCB::esVentas;
}

void TServicioAltaCB::PrepararEnlace()
{
    tablamaestra = nullptr;
    campofecha.clear();
    TablaEnlace.clear();
    campoEnlace.clear();
    // Lines held in memory scan like any others; only the summary needs a table to read.
    auto *t = qobject_cast<Table *>(tabladatos);
    if (!t)
        return;
    TablaEnlace = t->tableName().toUpper();
    campoEnlace = t->indexFieldNames().section(QLatin1Char(';'), 0, 0).trimmed().toUpper();
    if (campoEnlace.isEmpty())
        campoEnlace = t->detailFields().section(QLatin1Char(';'), 0, 0).trimmed().toUpper();
    if (TablaEnlace == QLatin1String("TDETALLEALBARAN")) {
        tablamaestra = &m_dm.TAlbaran;
        campofecha = QStringLiteral("FECHAALBARAN");
    } else if (TablaEnlace == QLatin1String("TDETALLEPEDIDOVENTA")) {
        tablamaestra = &m_dm.TPedidoVenta;
        campofecha = QStringLiteral("FECHAPEDIDOVENTA");
    }
}

int TServicioAltaCB::tarifaCliente() const
{
    // The document's customer decides; without a header, the customer row current in the module.
    QVariant n;
    if (tablamaestra && tablamaestra->active() && tablamaestra->findField(QStringLiteral("C_CLIENTE")))
        n = m_dm.connection().selectValue(QStringLiteral("SELECT NTARIFA FROM TCLIENTE WHERE CODIGO = ?"),
                                          {tablamaestra->fieldValue(QStringLiteral("C_CLIENTE"))});
    else if (m_dm.TCliente.active() && !m_dm.TCliente.isEmpty())
        n = m_dm.TCliente.fieldValue(QStringLiteral("NTARIFA"));
    const int t = n.toInt();
    return t >= 1 && t <= 10 ? t : 1;
}

bool TServicioAltaCB::Escanear(const QString &texto, double &cantidad)
{
    const QString codigo = texto.trimmed();
    if (codigo.startsWith(QLatin1Char('*'))) {
        bool ok = false;
        const int n = codigo.mid(1).trimmed().toInt(&ok);
        if (!ok)
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_NO_ENTERO"), {codigo.mid(1)}));
        cantidad = n;
        return true;
    }
    if (!tabladatos)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ART_SIN_DESTINO")));

    // Longer than the column: no such code (and never a truncation error from the engine).
    if (codigo.size() > 13)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ART_CB_NO_EXISTE")));
    if (!m_codigo) {
        m_codigo = std::make_unique<Statement>(m_dm.connection());
        m_codigo->prepare(QStringLiteral(
            "SELECT A.C_ARTICULO, A.C_COLOR, A.C_TALLA, B.DESCRIPCION, B.TARIFA1, B.TARIFA2, B.TARIFA3, B.TARIFA4, "
            "B.TARIFA5, B.TARIFA6, B.TARIFA7, B.TARIFA8, B.TARIFA9, B.TARIFA10, B.PRECIOCOMPRA, B.PVP, "
            "B.FECHAINIREBAJAS, B.FECHAFINREBAJAS, B.DESCUENTOREBAJAS, B.C_IVA, A.ANULADO, B.C_PROVEEDOR1, "
            "B.C_ACABADO, B.PEDIRPRECIO, B.PEDIRCANTIDAD "
            "FROM TCODIGOBARRAS A JOIN TARTICULO B ON A.C_ARTICULO = B.CODIGO WHERE A.CODIGOBARRAS = ?"));
    }
    Statement &q = *m_codigo;
    Row &r = m_filaCodigo;
    // A till's line that asks nothing is written from the code, size, description, price, sale
    // dates, annulment and the two asks: the rates, cost, tax, supplier and finish are read only
    // for the other documents and lines.
    constexpr quint64 kColumnasLinea = (1u << 0) | (1u << 1) | (1u << 2) | (1u << 3) | (1u << 15) | (1u << 16)
                                       | (1u << 17) | (1u << 18) | (1u << 20) | (1u << 23) | (1u << 24);
    constexpr quint64 kColumnasResto = ((quint64(1) << 25) - 1) & ~kColumnasLinea;
    const bool puedeSerDirecta = TipoTabla == TFrAltaCB::esTpv && lineaNueva;
    bool completa = !puedeSerDirecta;
    {
        // The bar code is the primary key: one fetch answers, and the cursor is closed at once.
        const Cierre cierre{q};
        q.setParam(0, codigo);
        q.execute();
        if (!(completa ? q.fetch(r) : q.fetchSome(r, kColumnasLinea)))
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ART_CB_NO_EXISTE")));
        if (!completa && (r[23].toInt() == 1 || r[24].toInt() == 1)) {
            q.decodeMore(r, kColumnasResto);
            completa = true;
        }
    }
    // The row's values are taken, not copied: the next scan reads into the same storage.
    Lectura l;
    l.articulo = r[0].toString();
    l.color = r[1].toInt();
    // Exactly one of the eleven size letters: an empty code would otherwise be found at 0 (size A).
    const QString letraTalla = r[2].toString().trimmed().toUpper();
    l.talla = letraTalla.size() == 1 ? int(kTallas.indexOf(letraTalla)) + 1 : 0;
    l.descripcion = r[3].toString();
    if (completa) {
        for (int i = 0; i < 10; ++i)
            l.tarifas[size_t(i)] = std::move(r[4 + i]);
        l.precioCompra = std::move(r[14]);
        l.iva = std::move(r[19]);
        l.proveedor = r[21].toInt();
        l.acabado = r[22].toInt();
    }
    l.pvp = std::move(r[15]);
    l.iniRebajas = std::move(r[16]);
    l.finRebajas = std::move(r[17]);
    l.dtoRebajas = std::move(r[18]);
    l.anulado = r[20].toInt();
    l.pedirPrecio = r[23].toInt();
    l.pedirCantidad = r[24].toInt();
    if (l.talla < 1)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_CB_TALLA"), {codigo}));

    // The setting is read only for a code that is annulled.
    if (l.anulado == 1 && avisoAnulado()) {
        if (!TUtilMensajes::Pregunta(QStringLiteral("MSG_CBARRAS_ANULADO")))
            return false;
    }

    DataSet &d = *tabladatos;
    if (!m_indiceObjeto || m_indiceObjeto->parent() != &d) {
        m_indice = &IndiceCuenta::de(d);
        m_indiceObjeto = m_indice;
    }
    // Changes waiting for the caller's enableControls(), or an edit this scan posts, have not been
    // heard by the index yet.
    if (d.controlsDisabled() || d.isEditing())
        m_indice->invalidar();
    // The scan's own notifications come out of enableControls() at its end.
    struct Propio {
        IndiceCuenta &i;
        ~Propio() { i.propio(false); }
    } propio{*m_indice};
    m_indice->propio(true);
    d.disableControls();
    struct Reactivar {
        DataSet &d;
        ~Reactivar() { d.enableControls(); }
    } reactivar{d};

    if (TipoTabla == TFrAltaCB::esEnlaceWEB) {
        Connection &c = m_dm.connection();
        TransactionGuard g(c.defaultTransaction());
        c.executeSql(QStringLiteral("UPDATE TARTICULO SET ENLACEWEB = 1 WHERE CODIGO = ?"), {l.articulo});
        g.commit();
        m_indice->invalidar();
        d.refresh();
        cantidad = 1;
        return true;
    }

    const QString &campo = columnaTalla(l.talla, false);
    const bool regularizacion = TipoTabla == TFrAltaCB::esRegularizaciones;
    const bool agrupa = agrupaLineas();
    bool seguir = true;
    // The index follows the rows this scan posts; anything else leaves it to be rebuilt.
    bool indiceAlDia = false;
    try {
        // A pending row posted first makes two statements: those take the savepoint.
        const bool unaSentencia = escrituraSola && !d.isEditing();
        TLoteLineas lote(d, !unaSentencia);
        if (d.isEditing())
            d.post();
        bool porIndice = false;
        if (agrupa && situar(d, l, porIndice)) {
            const int desde = d.recNo() - 1;
            d.edit();
            if (regularizacion) {
                Field &f = d[columnaTalla(l.talla, true)];
                f.setAsFloat(f.asFloat() + cantidad);
                if (d[QStringLiteral("INVENTARIAR")].asInteger() == 0)
                    d[QStringLiteral("INVENTARIAR")].setAsInteger(1);
            } else {
                Field &f = d[campo];
                f.setAsFloat(f.asFloat() + cantidad);
            }
            d.post();
            if (porIndice) {
                m_indice->movida(d, desde, d.recNo() - 1);
                indiceAlDia = true;
            }
        } else if (regularizacion) {
            regularizar(l, cantidad);
            lote.Escrito();
            if (porIndice) {
                m_indice->movida(d, -1, d.recNo() - 1);
                indiceAlDia = true;
            }
        } else {
            escribirLinea(l, cantidad, seguir);
            if (seguir) {
                lote.Escrito();
                if (porIndice) {
                    m_indice->movida(d, -1, d.recNo() - 1);
                    indiceAlDia = true;
                }
            }
        }
        if (!seguir) {
            m_indice->invalidar();
            return false;
        }
        lote.Confirmar();
    } catch (...) {
        m_indice->invalidar();
        throw;
    }
    if (!indiceAlDia)
        m_indice->invalidar();
    cantidad = 1;
    return true;
}

bool TServicioAltaCB::avisoAnulado()
{
    if (m_ajustes.config != config())
        m_ajustes = {config(), {}, {}};
    if (!m_ajustes.avisoAnulado)
        m_ajustes.avisoAnulado = config() && config()->avisoAnulado();
    return *m_ajustes.avisoAnulado;
}

bool TServicioAltaCB::agrupaLineas()
{
    if (m_ajustes.config != config())
        m_ajustes = {config(), {}, {}};
    if (!m_ajustes.agrupa)
        m_ajustes.agrupa = config() ? config()->AgrupaLineasArticulo() : true;
    return *m_ajustes.agrupa;
}

bool TServicioAltaCB::situar(DataSet &d, const Lectura &l, bool &porIndice)
{
    auto locate = [&] { return d.locate(QStringLiteral("C_ARTICULO;C_COLOR"), QVariantList{l.articulo, l.color}); };
    porIndice = false;
    if (!m_indice->listo(d))
        return locate();
    const int fila = m_indice->fila(d, IndiceCuenta::Clave{l.articulo, l.color});
    if (!m_indice->usable())
        return locate();
    porIndice = true;
    if (fila < 0)
        return false;
    d.setRecNo(fila + 1);
    return true;
}

void TServicioAltaCB::regularizar(const Lectura &l, double cantidad)
{
    if (l.proveedor != c_proveedorTabla)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_REGULARIZAR_PROVEEDOR"), {l.proveedor}));
    if (l.acabado != 0 && l.acabado != c_temporadaTabla)
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_REGULARIZAR_TEMPORADA"), {l.acabado}));
    Query &q = preparada(m_filaStock, m_dm.connection(), QStringLiteral(
        "SELECT 0 INVENTARIAR, A.C_ARTICULO, B.DESCRIPCION, A.C_COLOR, C.DESCRIPCION COLOR, B.C_ACABADO, "
        "E.DESCRIPCION TEMPORADA, B.C_PROVEEDOR1, D.RAZONSOCIAL, A.TA, A.TB, A.TC, A.TD, A.TE, A.TF, A.TG, A.TH, "
        "A.TI, A.TJ, A.TK, 0.0 TAR, 0.0 TBR, 0.0 TCR, 0.0 TDR, 0.0 TER, 0.0 TFR, 0.0 TGR, 0.0 THR, 0.0 TIR, "
        "0.0 TJR, 0.0 TKR, 'INVENTARIO' MOTIVO "
        "FROM TARTICULOALMACEN A JOIN TARTICULO B ON A.C_ARTICULO = B.CODIGO "
        "JOIN TCOLOR C ON A.C_COLOR = C.CODIGO JOIN TPROVEEDOR D ON B.C_PROVEEDOR1 = D.CODIGO "
        "JOIN TACABADO E ON B.C_ACABADO = E.CODIGO "
        "WHERE A.C_ALMACEN = :C_ALMACEN AND A.C_ARTICULO = :C_ARTICULO AND A.C_COLOR = :C_COLOR"));
    const Cierre cierre{q};
    q.setParam(QStringLiteral("C_ALMACEN"), c_almacen);
    q.setParam(QStringLiteral("C_ARTICULO"), l.articulo);
    q.setParam(QStringLiteral("C_COLOR"), l.color);
    q.open();
    DataSet &d = *tabladatos;
    d.insert();
    if (!q.isEmpty()) {
        for (int i = 0; i < q.fieldCount(); ++i) {
            Field *destino = d.findField(q.field(i)->fieldName());
            if (destino && !destino->readOnly() && !destino->isLookup() && !destino->isCalculated())
                destino->setValue(q.field(i)->value());
        }
    } else {
        // No stock row in that warehouse yet: the counted quantity alone.
        d[QStringLiteral("C_ARTICULO")].setValue(l.articulo);
        d[QStringLiteral("C_COLOR")].setValue(l.color);
        if (Field *f = d.findField(QStringLiteral("DESCRIPCION")))
            f->setValue(l.descripcion);
    }
    Field &f = d[columnaTalla(l.talla, true)];
    f.setAsFloat(f.asFloat() + cantidad);
    d[QStringLiteral("INVENTARIAR")].setAsInteger(2);
    d.post();
}

void TServicioAltaCB::escribirLineaDirecta(const Lectura &l, double cantidad)
{
    DataSet &d = *tabladatos;
    Campos &c = *m_campos;
    Row fila = lineaNueva();
    // The values the fields below would take when typed, set in the same order.
    const auto pon = [&fila](Field &f, const QVariant &v) { fila[f.dataIndex()] = f.convert(v); };
    pon(c.articulo.en(d, QStringLiteral("C_ARTICULO")), l.articulo);
    pon(c.color.en(d, QStringLiteral("C_COLOR")), l.color);
    pon(c.tallas[size_t(l.talla - 1)].en(d, columnaTalla(l.talla, false)), cantidad);
    pon(c.descripcion.en(d, QStringLiteral("DESCRIPCION")), l.descripcion);
    pon(c.precio.en(d, QStringLiteral("PRECIO")), l.pvp);
    if (!l.iniRebajas.isNull() && !l.finRebajas.isNull()
        && TServicioArticulos::EnRebajas(l.iniRebajas, l.finRebajas, TServicioArticulos::Ahora()))
        pon(d[QStringLiteral("DESCUENTO")], l.dtoRebajas);
    pon(c.almacen.en(d, QStringLiteral("C_ALMACEN")), c_almacen != 0 ? c_almacen : 1);
    d.appendWritten(std::move(fila));
}

void TServicioAltaCB::escribirLinea(const Lectura &l, double cantidad, bool &seguir)
{
    DataSet &d = *tabladatos;
    if (!m_campos)
        m_campos = std::make_unique<Campos>();
    Campos &c = *m_campos;
    // A till's line that asks for nothing is written without its edit buffer.
    if (TipoTabla == TFrAltaCB::esTpv && lineaNueva && l.pedirCantidad != 1 && l.pedirPrecio != 1) {
        escribirLineaDirecta(l, cantidad);
        return;
    }
    d.append();
    c.articulo.en(d, QStringLiteral("C_ARTICULO")).setValue(l.articulo);
    c.color.en(d, QStringLiteral("C_COLOR")).setValue(l.color);
    c.tallas[size_t(l.talla - 1)].en(d, columnaTalla(l.talla, false)).setAsFloat(cantidad);
    c.descripcion.en(d, QStringLiteral("DESCRIPCION")).setValue(l.descripcion);

    if (TipoTabla == TFrAltaCB::esVentas) {
        d[QStringLiteral("C_IVA")].setValue(l.iva);
        d[QStringLiteral("PRECIO")].setValue(l.tarifas[size_t(tarifaCliente() - 1)]);
        const QString reposicion = config() ? config()->serieReposicion() : QStringLiteral("P");
        if (tablamaestra && tablamaestra->active() && !campofecha.isEmpty() &&
            tablamaestra->fieldValue(QStringLiteral("C_SERIE")).toString().trimmed() == reposicion) {
            if (!m_dm.TArticulo.active())
                m_dm.TArticulo.open();
            if (!m_dm.TArticulo.locate(QStringLiteral("CODIGO"), l.articulo))
                throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_NO_ENCONTRADO_COD"), {l.articulo}));
            // The newest note of that customer and article of another day than this document's,
            // as the documents' own replenishment rule takes it.
            Query u(m_dm.connection());
            u.setSqlText(QStringLiteral(
                "SELECT FIRST 1 A.FECHAALBARAN, A.CODIGO, B.CANTIDAD, B.PRECIO, B.DESCUENTO, B.DESCRIPCION "
                "FROM TDETALLEALBARAN B JOIN TALBARAN A ON A.CODIGO = B.C_ALBARAN "
                "WHERE (A.FECHAALBARAN + 0 < :DESDE OR A.FECHAALBARAN + 0 >= :HASTA) AND A.C_CLIENTE = :C_CLIENTE "
                "AND B.C_ARTICULO = :C_ARTICULO ORDER BY A.FECHAALBARAN DESC, A.CODIGO DESC, B.CODIGO DESC"));
            const QDate dia = tablamaestra->fieldValue(campofecha).toDate();
            u.setParam(QStringLiteral("DESDE"), dia.isValid() ? QVariant(QDateTime(dia, QTime(0, 0))) : QVariant());
            u.setParam(QStringLiteral("HASTA"), dia.isValid() ? QVariant(QDateTime(dia.addDays(1), QTime(0, 0))) : QVariant());
            u.setParam(QStringLiteral("C_CLIENTE"), tablamaestra->fieldValue(QStringLiteral("C_CLIENTE")));
            u.setParam(QStringLiteral("C_ARTICULO"), l.articulo);
            u.open();
            if (!u.isEmpty()) {
                d[QStringLiteral("PRECIO")].setValue(u.fieldValue(QStringLiteral("PRECIO")));
                d[QStringLiteral("DESCUENTO")].setValue(u.fieldValue(QStringLiteral("DESCUENTO")));
                TUtilMensajes::AvisoFmt(QStringLiteral("WRN_PRECIO_REPOSICION"),
                                        {u.fieldValue(QStringLiteral("CODIGO")).toString(),
                                         u[QStringLiteral("FECHAALBARAN")].asDateTime().toString(QStringLiteral("dd/MM/yyyy"))});
            }
        }
    } else if (TipoTabla == TFrAltaCB::esCompras) {
        d[QStringLiteral("PRECIO")].setValue(l.precioCompra);
        d[QStringLiteral("C_IVA")].setValue(l.iva);
    } else if (TipoTabla == TFrAltaCB::esTpv) {
        c.precio.en(d, QStringLiteral("PRECIO")).setValue(l.pvp);
        // The clock (a time-zone lookup) is read only for an article with sale dates.
        if (!l.iniRebajas.isNull() && !l.finRebajas.isNull()
            && TServicioArticulos::EnRebajas(l.iniRebajas, l.finRebajas, TServicioArticulos::Ahora()))
            d[QStringLiteral("DESCUENTO")].setValue(l.dtoRebajas);
        auto pide = [&](const QString &etiqueta, const QString &campo) {
            double v = d[campo].asFloat();
            bool ok = false;
            if (m_dm.PedirNumero) {
                ok = m_dm.PedirNumero(etiqueta, 2, 999, v);
            } else {
                QString texto = QString::number(v);
                ok = DialogService::pideTexto(QStringLiteral("Introduzca valor"), etiqueta, texto);
                if (ok)
                    v = leeNumero(texto, ok);
            }
            if (ok)
                d[campo].setAsFloat(v);
            return ok;
        };
        // The quantity asked is the scanned size's: the line trigger sums the sizes into CANTIDAD.
        if ((l.pedirCantidad == 1 && !pide(QStringLiteral("Cantidad:"), columnaTalla(l.talla, false))) ||
            (l.pedirPrecio == 1 && !pide(QStringLiteral("Precio:"), QStringLiteral("PRECIO")))) {
            d.cancel();
            seguir = false;
            return;
        }
    }
    c.almacen.en(d, QStringLiteral("C_ALMACEN")).setAsInteger(c_almacen != 0 ? c_almacen : 1);
    d.post();
}

QString TServicioAltaCB::TextoResumen() const
{
    if (TablaEnlace.isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ART_LINEAS_NO_TABLA")));
    if (!identificador(TablaEnlace) || !identificador(campoEnlace))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ART_RESUMEN")));
    QStringList partes;
    for (const QChar x : kTallas) {
        partes << QStringLiteral(
                      "SELECT A.C_ARTICULO, C.DESCRIPCION ARTICULO, A.C_COLOR, E.DESCRIPCION COLOR, D.D%1 TALLA, "
                      "A.T%1 CANTIDAD, A.PRECIO, A.DESCUENTO, B.CODIGOBARRAS, B.REFERENCIAPROVEEDOR FROM %2 A "
                      "LEFT OUTER JOIN TCODIGOBARRAS B ON (A.C_ARTICULO = B.C_ARTICULO AND A.C_COLOR = B.C_COLOR "
                      "AND B.C_TALLA = '%1') LEFT OUTER JOIN TARTICULO C ON A.C_ARTICULO = C.CODIGO "
                      "LEFT OUTER JOIN TTALLA D ON C.C_TALLA = D.CODIGO LEFT OUTER JOIN TCOLOR E ON A.C_COLOR = E.CODIGO "
                      "WHERE A.%3 = :ENLACE AND A.T%1 <> 0")
                      .arg(x)
                      .arg(TablaEnlace, campoEnlace);
    }
    // UNION: lines equal in article, colour, size, quantity, price and discount count once.
    return partes.join(QStringLiteral("\n\r UNION\n\r"));
}

void TServicioAltaCB::AbrirResumen(Query &q) const
{
    if (tabladatos && tabladatos->isEditing())
        tabladatos->post();
    q.close();
    q.setSqlText(TextoResumen());
    q.setParam(QStringLiteral("ENLACE"), tabladatos ? tabladatos->fieldValue(campoEnlace) : QVariant());
    q.open();
}

int TServicioAltaCB::Etiquetas()
{
    Query q(m_dm.connection());
    AbrirResumen(q);
    Connection &c = m_dm.connection();
    TransactionGuard g(c.defaultTransaction());
    c.executeSql(QStringLiteral("DELETE FROM TTEMPETIQUETA"));
    int n = 0;
    for (q.first(); !q.eof(); q.next()) {
        c.executeSql(QStringLiteral(
                         "INSERT INTO TTEMPETIQUETA (CODIGO, C_ARTICULO, COLOR, DA, CBARRAS, CANTIDAD, DESCRIPCION, PVP, "
                         "DESCUENTOREBAJAS, PRECIODESC) SELECT GEN_ID(GC_TEMPETIQUETA, 1), CODIGO, ?, ?, ?, ?, DESCRIPCION, "
                         "PVP, 0, 0 FROM TARTICULO WHERE CODIGO = ?"),
                     {q.fieldValue(QStringLiteral("COLOR")), q.fieldValue(QStringLiteral("TALLA")),
                      q.fieldValue(QStringLiteral("CODIGOBARRAS")), q.fieldValue(QStringLiteral("CANTIDAD")),
                      q.fieldValue(QStringLiteral("C_ARTICULO"))});
        ++n;
    }
    g.commit();
    if (m_dm.TTempEtiqueta.active())
        m_dm.TTempEtiqueta.refresh();
    return n;
}

QStringList TServicioAltaCB::LineasExportacion()
{
    QStringList lineas;
    lineasExportacion(lineas);
    return lineas;
}

void TServicioAltaCB::lineasExportacion(QStringList &lineas)
{
    if (TipoTabla == TFrAltaCB::esRegularizaciones || TipoTabla == TFrAltaCB::esEnlaceWEB)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ART_NO_PERMITIDA")));
    DataSet &d = *tabladatos;
    if (d.isEditing())
        d.post();
    Query q(m_dm.connection());
    q.setSqlText(QStringLiteral(
        "SELECT A.CODIGOBARRAS, A.C_ARTICULO, A.C_TALLA, A.C_COLOR, B.DESCRIPCION, B.TARIFA1, B.PRECIOCOMPRA, B.PVP, "
        "B.C_IVA, B.C_PROVEEDOR1, B.C_ACABADO, E.DESCRIPCION TEMPORADA, C.DESCRIPCION COLOR, D.RAZONSOCIAL, "
        "B.C_TALLA C_TALLAJE, F.DESCRIPCION TALLA FROM TARTICULO B JOIN TCODIGOBARRAS A ON A.C_ARTICULO = B.CODIGO "
        "LEFT OUTER JOIN TCOLOR C ON A.C_COLOR = C.CODIGO LEFT OUTER JOIN TPROVEEDOR D ON B.C_PROVEEDOR1 = D.CODIGO "
        "LEFT OUTER JOIN TACABADO E ON E.CODIGO = B.C_ACABADO LEFT OUTER JOIN TTALLA F ON B.C_TALLA = F.CODIGO "
        "WHERE A.C_ARTICULO = :C_ARTICULO AND A.C_COLOR = :C_COLOR"));
    const Bookmark marca = d.bookmark();
    d.disableControls();
    struct Vuelta {
        DataSet &d;
        Bookmark m;
        ~Vuelta()
        {
            if (d.bookmarkValid(m))
                d.gotoBookmark(m);
            d.enableControls();
        }
    } vuelta{d, marca};
    for (d.first(); !d.eof(); d.next()) {
        q.close();
        q.setParam(QStringLiteral("C_ARTICULO"), d.fieldValue(QStringLiteral("C_ARTICULO")));
        q.setParam(QStringLiteral("C_COLOR"), d.fieldValue(QStringLiteral("C_COLOR")));
        q.open();
        if (q.isEmpty())
            continue;
        QHash<QString, QString> codigos;
        for (q.first(); !q.eof(); q.next()) {
            const QString t = q.fieldValue(QStringLiteral("C_TALLA")).toString().trimmed();
            if (!codigos.contains(t))
                codigos.insert(t, q.fieldValue(QStringLiteral("CODIGOBARRAS")).toString());
        }
        q.first();
        for (int i = 0; i < 11; ++i) {
            const double c = d[QStringLiteral("T") + kTallas.at(i)].asFloat();
            const QString letra = kTallas.mid(i, 1);
            if (c == 0 || !codigos.contains(letra))
                continue;
            lineas << QStringList{codigos.value(letra),
                                  numero(c),
                                  numero(d[QStringLiteral("PRECIO")].asFloat()),
                                  numero(d[QStringLiteral("DESCUENTO")].asFloat()),
                                  q.fieldValue(QStringLiteral("C_ARTICULO")).toString(),
                                  q.fieldValue(QStringLiteral("DESCRIPCION")).toString(),
                                  q.fieldValue(QStringLiteral("C_COLOR")).toString(),
                                  q.fieldValue(QStringLiteral("COLOR")).toString(),
                                  q.fieldValue(QStringLiteral("C_ACABADO")).toString(),
                                  q.fieldValue(QStringLiteral("TEMPORADA")).toString(),
                                  q.fieldValue(QStringLiteral("C_TALLAJE")).toString(),
                                  q.fieldValue(QStringLiteral("TALLA")).toString(),
                                  numero(q[QStringLiteral("PRECIOCOMPRA")].asFloat()),
                                  numero(q[QStringLiteral("TARIFA1")].asFloat()),
                                  numero(q[QStringLiteral("PVP")].asFloat())}
                          .join(QLatin1Char(';'));
        }
    }
}

namespace {
void guardaTexto(const QString &fichero, const QStringList &lineas)
{
    QString texto;
    for (const QString &l : lineas)
        texto += l + QStringLiteral("\r\n");
    QStringEncoder enc("windows-1252");
    QByteArray bytes = enc.encode(texto);
    if (enc.hasError())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_JUEGO_CARACTERES"), {fichero}));
    QString error;
    if (!AtomicFile::write(fichero, bytes, &error))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_FICHERO_NO_ESCRITO"), {fichero, error}));
}
} // namespace

void TServicioAltaCB::Exportar(const QString &fichero, bool *escrito)
{
    if (escrito)
        *escrito = false;
    // What was gathered before an error is saved too, then the error goes on.
    QStringList lineas;
    try {
        lineasExportacion(lineas);
    } catch (...) {
        if (!lineas.isEmpty()) {
            guardaTexto(fichero, lineas);
            if (escrito)
                *escrito = true;
        }
        throw;
    }
    guardaTexto(fichero, lineas);
    if (escrito)
        *escrito = true;
}

QStringList TServicioAltaCB::Importar(const QString &fichero, const QString &ficheroLog)
{
    if (!QFile::exists(fichero))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ART_FICHERO_NO_EXISTE")));
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_FICHERO_NO_LEIDO"), {fichero}));
    QByteArray bytes = f.readAll();
    f.close();
    QString texto;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        texto = QString::fromUtf8(bytes.mid(3));
    } else {
        QStringDecoder dec("windows-1252");
        texto = dec.decode(bytes);
    }
    QStringList log;
    double cantidad = 1;
    try {
        for (QString linea : texto.split(QLatin1Char('\n'))) {
            linea.remove(QLatin1Char('\r'));
            if (linea.endsWith(QLatin1Char(';')))
                linea.chop(1);
            // A field counts only when a ";" follows it.
            const QStringList partes = linea.split(QLatin1Char(';'));
            auto campo = [&](int n) { return n < partes.size() - 1 ? partes.at(n) : QString(); };
            const QString codigo = campo(0).left(120).toUpper().trimmed();
            bool ok = true;
            const double cant = leeNumero(campo(1), ok);
            if (!ok)
                throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_IMPORTAR_NUMERO"), {campo(1), codigo}));
            leeNumero(campo(2), ok);
            if (!ok)
                throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_IMPORTAR_NUMERO"), {campo(2), codigo}));
            leeNumero(campo(3), ok);
            if (!ok)
                throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ART_IMPORTAR_NUMERO"), {campo(3), codigo}));
            if (codigo.isEmpty())
                continue;
            cantidad = cant;
            try {
                Escanear(codigo, cantidad);
                log << QStringLiteral("Artículo OK: ") + codigo;
            } catch (const std::exception &) {
                log << QStringLiteral("Artículo Error: ") + codigo;
            }
            cantidad = 1;
        }
    } catch (...) {
        guardaTexto(ficheroLog, log);
        throw;
    }
    guardaTexto(ficheroLog, log);
    return log;
}
