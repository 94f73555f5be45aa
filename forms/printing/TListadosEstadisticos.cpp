#include "forms/printing/TListadosEstadisticos.h"
#include "data/NombresCampo.h"

#include "core/EUtilError.h"
#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ShippedReports.h"

#include <QFile>
#include <QFileInfo>

namespace TListadosEstadisticos {

namespace {

using nombrescampo::kCodigo;

// The exchange file's fields, in order (the engine flag is not part of it).
struct Campo {
    const char *nombre;
    FieldType tipo;
    int tam;
};
const Campo kCamposListadosEstadisticos[] = {
    {"CODIGO", FieldType::Integer, 0},      {"REPORTNAME", FieldType::String, 40},
    {"REPORTDATA", FieldType::Blob, 0},     {"MOSTRAR", FieldType::String, 50},
    {"VERSION", FieldType::String, 10},     {"NDIALOGO", FieldType::Integer, 0},
    {"TIPOINFORME", FieldType::Integer, 0}, {"PARAMETROS", FieldType::Memo, 0},
    {"PARAMETROSADICIONALES", FieldType::Memo, 0}, {"ORDEN", FieldType::Integer, 0},
    {"COLOR", FieldType::Float, 0},         {"PERFIL", FieldType::Integer, 0},
    {"C_FORMULARIO", FieldType::Integer, 0}, {"TIPO", FieldType::Integer, 0},
    {"PRINCIPAL", FieldType::SmallInt, 0},  {"PORDEFECTO", FieldType::SmallInt, 0},
    {"COPIAS", FieldType::Integer, 0},      {"SEGUIMIENTO", FieldType::String, 30}};

struct FiltroQuitado {
    DataSet &d;
    bool estaba;
    explicit FiltroQuitado(DataSet &ds) : d(ds), estaba(ds.filtered())
    {
        const Bookmark b = d.bookmark();
        d.setFiltered(false);
        if (d.bookmarkValid(b))
            d.gotoBookmark(b);
    }
    ~FiltroQuitado()
    {
        try {
            const Bookmark b = d.bookmark();
            d.setFiltered(estaba);
            if (d.bookmarkValid(b))
                d.gotoBookmark(b);
        } catch (...) {
        }
    }
};

} // namespace

const QList<Grupo> &Grupos()
{
    static const QList<Grupo> g = {
        {QStringLiteral("VENTAS"), QStringLiteral("Facturas"), QStringLiteral("SBVentasFacturas"), 5},
        {QStringLiteral("VENTAS"), QStringLiteral("&TPV"), QStringLiteral("SBTPV"), 6},
        {QStringLiteral("COMPRAS"), QStringLiteral("Facturas"), QStringLiteral("SBComprasFacturas"), 7},
        {QStringLiteral("ALMACEN"), QStringLiteral("Stock"), QStringLiteral("SBStock"), 8},
        {QString(), QStringLiteral("Pedidos"), QStringLiteral("SBPedidos"), 3},
        {QStringLiteral("OTROS"), QStringLiteral("&Específicos"), QStringLiteral("SBEspecificos"), 1},
        {QStringLiteral("OTROS"), QStringLiteral("Seguimiento"), QStringLiteral("SBSeguimiento"), 2}};
    return g;
}

QString FiltroGrupo(int tipoInforme) { return QStringLiteral(" (TIPOINFORME = %1)").arg(tipoInforme); }

const QList<QPair<QString, int>> &DestinosMover()
{
    static const QList<QPair<QString, int>> d = {
        {QStringLiteral("Gestión  Venta"), 5}, {QStringLiteral("TPV"), 6}, {QStringLiteral("Gestión Compra"), 7},
        {QStringLiteral("Almacén y Stock"), 8}, {QStringLiteral("Pedidos C/V"), 3}, {QStringLiteral("Específicos"), 1}};
    return d;
}

void Mover(DataSet &impresos, int grupo)
{
    if (impresos.isEmpty())
        return;
    {
        FiltroQuitado sinFiltro(impresos);
        impresos.edit();
        impresos.setFieldValue(QStringLiteral("TIPOINFORME"), grupo);
        impresos.post();
    }
    impresos.refresh();
}

void Intercambiar(DataSet &impresos, Connection &db, bool subir)
{
    if (impresos.isEmpty())
        return;
    const QVariant codigo = impresos.fieldValue(kCodigo);
    // The visible order of the group, as the user sees it.
    QList<QPair<QVariant, QVariant>> filas;   // CODIGO, ORDEN
    int pos = -1;
    {
        const Bookmark b = impresos.bookmark();
        impresos.disableControls();
        for (impresos.first(); !impresos.eof(); impresos.next()) {
            if (impresos.fieldValue(kCodigo) == codigo)
                pos = filas.size();
            filas.append({impresos.fieldValue(kCodigo), impresos.fieldValue(QStringLiteral("ORDEN"))});
        }
        impresos.gotoBookmark(b);
        impresos.enableControls();
    }
    const int vecino = subir ? pos - 1 : pos + 1;
    if (pos < 0 || vecino < 0 || vecino >= filas.size())
        return;
    bool renumerar = false;
    for (int i = 0; i < filas.size() && !renumerar; ++i)
        renumerar = filas[i].second.isNull() || (i > 0 && filas[i].second.toInt() <= filas[i - 1].second.toInt());
    Transaction &t = db.defaultTransaction();
    TransactionGuard guard(t);
    const QString update = QStringLiteral("UPDATE REPORTS SET ORDEN = ? WHERE CODIGO = ?");
    if (renumerar) {
        for (int i = 0; i < filas.size(); ++i) {
            filas[i].second = (i + 1) * 10;
            db.executeSql(update, {filas[i].second, filas[i].first});
        }
    }
    db.executeSql(update, {filas[vecino].second, filas[pos].first});
    db.executeSql(update, {filas[pos].second, filas[vecino].first});
    guard.commit();
    impresos.refresh();
    impresos.locate(kCodigo, codigo);
}

void DesmarcarTodos(TDM &dm, DataSet &impresos)
{
    dm.EjecutaComandoDirecto(QStringLiteral("UPDATE REPORTS SET PERFIL = 0"), true);
    impresos.refresh();
}

void Borrar(DataSet &impresos)
{
    if (impresos.isEmpty())
        return;
    if (impresos.fieldValue(QStringLiteral("TIPOINFORME")).toInt() == 2)
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_BORRA_REGISTRO"), {TIdioma::instancia().traduce(QStringLiteral("informe"))}));
    if (!TUtilMensajes::Pregunta(QStringLiteral("MSG_BORRAR_REGISTRO"), 2))
        return;
    impresos.deleteRecord();
}

void Exportar(const DataSet &impresos, const QString &ruta)
{
    MemDataSet m;
    for (const Campo &c : kCamposListadosEstadisticos)
        m.addFieldDef(QLatin1String(c.nombre), c.tipo, c.tam);
    m.createDataSet();
    QVariantList valores;
    for (const Campo &c : kCamposListadosEstadisticos) {
        const Field *f = impresos.findField(QLatin1String(c.nombre));
        valores.append(f ? f->value() : QVariant());
    }
    m.appendRecord(valores);
    m.saveToFile(ruta);
}

QVariant Importar(DataSet &impresos, Connection &db, const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_FICHERO_NO_LEIDO"), {ruta}));
    const QByteArray inicio = f.read(256).trimmed();
    f.close();
    if (!inicio.startsWith("<?xml") && !inicio.startsWith("<DATAPACKET"))
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_PAQUETE_BINARIO"), {QFileInfo(ruta).fileName()}));
    MemDataSet m;
    impresos.refresh();
    try {
        m.loadFromFile(ruta);
    } catch (const DataSetError &e) {
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_NO_ES_LISTADO"), {QFileInfo(ruta).fileName(), e.message()}));
    }
    if (!m.findField(QStringLiteral("REPORTNAME")) || !m.findField(QStringLiteral("MOSTRAR")) || m.recordCount() != 1)
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_NO_ES_LISTADO"),
                                           {QFileInfo(ruta).fileName(), QStringLiteral("no tiene un único informe")}));
    m.first();
    const QString mostrar = m.fieldValue(QStringLiteral("MOSTRAR")).toString();
    const QByteArray datos = m.findField(QStringLiteral("REPORTDATA")) ? m.fieldValue(QStringLiteral("REPORTDATA")).toByteArray() : QByteArray();

    Transaction &t = db.defaultTransaction();
    TransactionGuard guard(t);
    FiltroQuitado sinFiltro(impresos);
    try {
        if (impresos.locate(QStringLiteral("MOSTRAR"), mostrar))
            impresos.edit();
        else
            impresos.append();
        for (const Campo &c : kCamposListadosEstadisticos) {
            const QString n = QLatin1String(c.nombre);
            // The key is this database's own: an imported key could take another listing's.
            if (n == kCodigo || !m.findField(n))
                continue;
            Field *destino = impresos.findField(n);
            if (destino && destino->kind() == FieldKind::Data && !destino->readOnly())
                destino->setValue(m.fieldValue(n));
        }
        if (report::Layout::isOurs(datos))
            impresos.setFieldValue(QStringLiteral("FASTREPORT"), report::ShippedReports::EngineFlag);
        else if (impresos.state() == DataSetState::Insert && impresos.fieldValue(QStringLiteral("FASTREPORT")).isNull())
            impresos.setFieldValue(QStringLiteral("FASTREPORT"), 0);
        impresos.post();
    } catch (...) {
        if (impresos.isEditing())
            impresos.cancel();
        throw;
    }
    const QVariant codigo = impresos.fieldValue(kCodigo);
    guard.commit();
    return codigo;
}

} // namespace TListadosEstadisticos
