#include "forms/framework/GestionBrowses.h"

#include "data/ConceptoRecibo.h"
#include "data/FormularioPrograma.h"
#include "forms/framework/TextosBrowse.h"
#include "core/TIdioma.h"
#include "data/TDM.h"
#include "data/TDMEmp.h"
#include "data/TRegistroVentanas.h"
#include "forms/framework/TFRGestionSimple.h"
#include "forms/framework/TFrBrowseSimple.h"
#include "forms/framework/TSQLBrowse.h"
#include "forms/framework/TTFRBrowseQuery.h"
#include "forms/framework/TTFRBrowseTable.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Query.h"
#include "platform/db/SilentAbort.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QPalette>
#include <QRegularExpression>

// Permission names this file asks under (each one gets its row in the forms list).
namespace {
const FormularioPrograma kFormFRBClientesAz("FRBClientesAz");
const FormularioPrograma kFormFRGestionDeCierres("FRGestionDeCierres");
const FormularioPrograma kFormTFRGESTIONACABADOS("TFRGESTIONACABADOS");
const FormularioPrograma kFormFRBArticulos("FRBArticulos");
const FormularioPrograma kFormFrGestionPEDIDOSCVCentral("FrGestionPEDIDOSCVCentral");
const FormularioPrograma kFormFrGestionPedidosCompra("FrGestionPedidosCompra");
const FormularioPrograma kFormFrGestionPRESUPUESTOS("FrGestionPRESUPUESTOS");
const FormularioPrograma kFormFRGestionAlbaranesClientes("FRGestionAlbaranesClientes");
const FormularioPrograma kFormFRGestionPedidosAbiertos("FRGestionPedidosAbiertos");
const FormularioPrograma kFormFrGestionFACTURAS("FrGestionFACTURAS");
const FormularioPrograma kFormFRGestionFacturasAgricultor("FRGestionFacturasAgricultor");
const FormularioPrograma kFormFRGestionDocumentosCobro("FRGestionDocumentosCobro");
const FormularioPrograma kFormFRGestionDocumentosPago("FRGestionDocumentosPago");
const FormularioPrograma kFormFRGestionDeTickets("FRGestionDeTickets");
const FormularioPrograma kFormFRBProveedoresQVAGestionBrowses("FRBProveedoresQVA");
const FormularioPrograma kFormFRBAgentesGestionBrowses("FRBAgentes");
const FormularioPrograma kFormFRDatosMovAlmacen("FRDatosMovAlmacen");
const FormularioPrograma kFormFRDatosRegularizacion("FRDatosRegularizacion");
const FormularioPrograma kFormFrGestionColor("FrGestionColor");
const FormularioPrograma kFormFRGestionCobros("FRGestionCobros");
const FormularioPrograma kFormFRGestionPagos("FRGestionPagos");
const FormularioPrograma kFormTFRGESTIONEJERCICIOS("TFRGESTIONEJERCICIOS");
const FormularioPrograma kFormTTFRGESTIONEMPRESAS("TTFRGESTIONEMPRESAS");
} // namespace

namespace {

TDM &dmGestionBrowses()
{
    TDM *d = TDM::Global();
    if (!d)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_EJERCICIO")));
    return *d;
}

struct Booleano {
    const char *caption;
    const char *texto;
    bool nulos;
    int estado;
};

// A filter on the listed table names it "A."; a list whose query gives its table another alias
// gets the filter with that one.
QString textoBooleano(const Booleano &x, const QString &alias)
{
    QString t = QString::fromLatin1(x.texto);
    static const QString propio = QStringLiteral("AND A.");
    if (alias != QLatin1String("A") && t.startsWith(propio, Qt::CaseInsensitive))
        t = QStringLiteral("AND ") + (alias.isEmpty() ? QString() : alias + QLatin1Char('.')) + t.mid(propio.size());
    return t;
}

struct MaestroDetalle {
    DataSet *maestro;
    const char *clave;
    const char *adicional;
    const char *detalle;
    const char *origen = nullptr;   // a column of a joined table instead of the list's own
};

// Everything a query list is given, in the order it is applied.
struct DefConsulta {
    Query *consulta = nullptr;      // the prepared query, when the data module has one
    QStringList sql;                // else this SQL
    DataSet *real = nullptr;
    QStringList uniones;             // joins the filters and the columns of another table need; %1: "alias."
    // Columns of a joined table shown beside the list's own, read by the list's query (never per
    // row): a party's name beside its code. Filters and ordering use the expression.
    struct Columna {
        const char *expresion;
        const char *nombre;
        const char *junto;   // the column it is shown after
    };
    QList<Columna> columnas;
    const char *form = "";
    const char *nombre = "";
    QString titulo;
    bool busqueda = false;
    bool transaccion = false;
    bool repetible = false;
    bool fechas = false, numerico = false;
    QList<Booleano> booleanos;
    QList<MaestroDetalle> maestros;
    const char *condicionLectura = nullptr;
    bool colorFinalizado = false, colorSerie = false;
    QStringList acciones;
    bool botones = false;   // the actions also as tool buttons
    QVariantMap impresion;
    const char *formAlta = nullptr;
    // Columns no list may show (secrets): the customer's web-shop password, in every list that
    // reads the customers' columns.
    QStringList ocultos = {QStringLiteral("PASSWORDENLACE")};
    bool codigoSiempre = false;   // the code is the result in management mode too
    std::function<void(DataSet &)> compruebaBorrado;   // refuses a row before "Borrar" asks
    std::function<void(DataSet &)> alAbrir;            // at every open of the list, its fields made
};

QStringList sqlTabla(const QString &tabla, const QStringList &condiciones = {}, const QString &orden = QStringLiteral("A.CODIGO"))
{
    QStringList r{QStringLiteral("SELECT A.* FROM %1 A").arg(tabla), QStringLiteral("WHERE 1=1")};
    r += condiciones;
    r << QStringLiteral("ORDER BY ") + orden;
    return r;
}

QString rutinaDocumento(const char *accion)
{
    return QStringLiteral("AccionDocumento.") + QString::fromLatin1(accion);
}

// A shared document action of the documents library, run on the list's current row; until that
// library registers it the action says it is not available. An action the user may not run stays
// disabled, its tooltip saying why.
QAction *accionDocumento(TTFRBrowse &b, const QString &rutina, DataSet *dataset)
{
    // The caption is the one registered with the routine; until then, the action's own name.
    QString texto = TRegistroVentanas::Texto(rutina);
    if (texto.isEmpty())
        texto = rutina.mid(rutina.indexOf(QLatin1Char('.')) + 1);
    auto *a = new QAction(texto, &b);
    // The caption may follow the row; the routine it runs stays named here.
    a->setData(rutina);
    // A key shown in the caption, "Ver Factura (F2)" or "F10 -Ticket ", is the action's key in the list.
    QString nombreTecla;
    static const QRegularExpression delante(QStringLiteral("^(F\\d{1,2})\\s*-"));
    if (texto.endsWith(QLatin1Char(')')) && texto.contains(QLatin1Char('(')))
        nombreTecla = texto.mid(texto.lastIndexOf(QLatin1Char('(')) + 1).chopped(1);
    else if (const QRegularExpressionMatch m = delante.match(texto); m.hasMatch())
        nombreTecla = m.captured(1);
    if (!nombreTecla.isEmpty()) {
        const QKeySequence tecla(nombreTecla);
        if (tecla.count() == 1 && tecla[0].key() != Qt::Key_unknown) {
            a->setShortcut(tecla);
            a->setShortcutContext(Qt::WindowShortcut);
            b.addAction(a);
        }
    }
    QString rechazo;
    runGuarded([&] { rechazo = TRegistroVentanas::Rechazo(rutina); });
    const bool permitida = rechazo.isEmpty();
    QObject::connect(a, &QAction::triggered, &b, [&b, rutina, dataset] {
        runGuarded([&] {
            TRegistroVentanas::Ejecutar(rutina, &b, {{QStringLiteral("dataset"), QVariant::fromValue<QObject *>(dataset)}});
            b.Releer();
        });
    });
    if (!TRegistroVentanas::Disponible(rutina))
        a->setToolTip(TRegistroVentanas::TextoNoDisponible());
    if (!permitida) {
        a->setEnabled(false);
        a->setToolTip(rechazo);
    }
    // An action whose caption or state follows the row registers its state routine with it.
    if (dataset && TRegistroVentanas::TieneEstado(rutina)) {
        auto actualiza = [&b, a, rutina, dataset, permitida] {
            runGuarded([&] {
                TRegistroVentanas::ActualizarEstado(rutina, &b,
                                                    {{QStringLiteral("dataset"), QVariant::fromValue<QObject *>(dataset)},
                                                     {QStringLiteral("accion"), QVariant::fromValue<QObject *>(a)}});
            });
            if (!permitida)
                a->setEnabled(false);
        };
        QObject::connect(dataset, &DataSet::currentChanged, a, actualiza);
        QObject::connect(a, &QAction::triggered, a, actualiza);
        actualiza();
    }
    return a;
}

// The row chosen in search mode; anything but OK ends the caller's operation. Lists that answer in
// both modes give, after a management window, the code of the row it was left on.
QVariant codigoElegido(int resultado, bool busqueda, DataSet *de, bool ambosModos)
{
    if (!busqueda) {
        if (!ambosModos || !de || !de->active() || de->rowCount() == 0)
            return {};
        return de->fieldValue(QStringLiteral("CODIGO"));
    }
    if (resultado != QDialog::Accepted)
        throw SilentAbort();
    if (!de || !de->active() || de->rowCount() == 0)
        return {};
    return de->fieldValue(QStringLiteral("CODIGO"));
}

// The list's SQL with the joins and the lines its yes/no filters rewrite (each in its initial
// state); a filter whose line the SQL already holds keeps it.
QStringList sqlDeLista(const DefConsulta &d, const QString &alias)
{
    QStringList sql = d.consulta ? d.consulta->sql() : d.sql;
    if (!d.columnas.isEmpty()) {
        // The select list ends where the first FROM begins.
        static const QRegularExpression from(QStringLiteral("\\bFROM\\b"), QRegularExpression::CaseInsensitiveOption);
        QString columnas;
        for (const DefConsulta::Columna &c : d.columnas)
            columnas += QStringLiteral(", %1 %2").arg(QLatin1String(c.expresion), QLatin1String(c.nombre));
        for (qsizetype i = 0; i < sql.size(); ++i) {
            const QRegularExpressionMatch m = from.match(sql.at(i));
            if (!m.hasMatch())
                continue;
            QString antes = sql.at(i).left(m.capturedStart());
            while (antes.endsWith(QLatin1Char(' ')))
                antes.chop(1);
            if (!antes.isEmpty())
                sql[i] = antes + columnas + QLatin1Char(' ') + sql.at(i).mid(m.capturedStart());
            else if (i > 0)
                sql[i - 1] += columnas;
            break;
        }
    }
    if (!d.uniones.isEmpty()) {
        const TSQLBrowse::Anclas a = TSQLBrowse::buscaAnclas(sql);
        int pos = a.where >= 0 ? a.where : (a.orderBy >= 0 ? a.orderBy : int(sql.size()));
        for (const QString &u : d.uniones)
            sql.insert(pos++, u.arg(alias.isEmpty() ? QString() : alias + QLatin1Char('.')));
    }
    for (const Booleano &x : d.booleanos) {
        const QString texto = textoBooleano(x, alias);
        if (TSQLBrowse(sql).tieneLinea(texto))
            continue;
        const QString linea = TSQLBrowse::lineaBoolean(texto, x.nulos, TSQLBrowse::EstadoBoolean(x.estado));
        const TSQLBrowse::Anclas a = TSQLBrowse::buscaAnclas(sql);
        if (a.where < 0)
            sql.insert(a.orderBy >= 0 ? a.orderBy : int(sql.size()), QStringLiteral("WHERE 1=1"));
        const int orden = TSQLBrowse::buscaAnclas(sql).orderBy;
        sql.insert(orden >= 0 ? orden : int(sql.size()), linea);
    }
    return sql;
}

QVariant ejecutaConsulta(QWidget *owner, const DefConsulta &d, bool devolver = true)
{
    TTFRBrowseQuery b(owner, d.consulta, d.real);
    // Columns are qualified with the alias the list's own query gives its table, so a change of
    // alias in the query can never leave the filters naming another.
    const QString alias = TSQLBrowse::aliasPrincipal(d.consulta ? d.consulta->sql() : d.sql);
    b.setSQL(sqlDeLista(d, alias));
    b.AliasPorDefecto = alias;
    b.TformDeDatos = QString::fromLatin1(d.form);
    if (d.formAlta)
        b.FormAlta = QString::fromLatin1(d.formAlta);
    b.UsarEsteNombreDeFormulario = QString::fromLatin1(d.nombre);
    for (const DefConsulta::Columna &c : d.columnas) {
        b.Origenes.insert(QString::fromLatin1(c.nombre), QString::fromLatin1(c.expresion));
        b.Junto.insert(QString::fromLatin1(c.nombre), QString::fromLatin1(c.junto));
    }
    b.OpcionesImpresos = d.impresion;
    b.OpcionesImpresos.insert(QStringLiteral("QueryImpreso"), QStringLiteral("QDatos"));
    b.setTitulo(d.titulo);
    b.setModoBusqueda(d.busqueda);
    b.UsarTransaccion = d.transaccion;
    b.RepetibleIntro = d.repetible;
    b.TieneFiltrosFecha = d.fechas;
    b.TieneFiltrosNumerico = d.numerico;
    b.TieneFiltrosBoolean = !d.booleanos.isEmpty();
    for (const Booleano &x : d.booleanos)
        b.AddFiltroBoolean(QString::fromUtf8(x.caption), textoBooleano(x, alias), x.nulos, x.estado);
    b.TieneFiltroMD = !d.maestros.isEmpty();
    for (const MaestroDetalle &m : d.maestros)
        b.FiltroMasterDetail->Add(m.maestro, QString::fromLatin1(m.clave), QString::fromLatin1(m.adicional),
                                  QString::fromLatin1(m.detalle), QString(),
                                  m.origen ? QString::fromLatin1(m.origen)
                                  : alias.isEmpty() ? QString::fromLatin1(m.detalle)
                                                    : alias + QLatin1Char('.') + QString::fromLatin1(m.detalle));
    if (d.condicionLectura) {
        b.campoCondicionLectura = QString::fromLatin1(d.condicionLectura);
        b.valorCondicionLectura = QVariant();
    }
    if (d.colorFinalizado) {
        b.ActivarColorGrid = true;
        b.CampoColor = QStringLiteral("FINALIZADO");
        b.ColorUno = QColor(0xCC, 0xFF, 0xCC);
        b.ColorCero = QApplication::palette().color(QPalette::ToolTipBase);
    }
    b.ActivarColorSerie = d.colorSerie;
    b.CompruebaBorrado = d.compruebaBorrado;
    for (const QString &a : d.acciones)
        b.AnadeAccion(accionDocumento(b, a, b.QDatos), d.botones);
    if (!d.ocultos.isEmpty() || d.alAbrir) {
        // Hidden at every open, so a reopen after a filter change never brings them back.
        const QStringList ocultos = d.ocultos;
        const std::function<void(DataSet &)> alAbrir = d.alAbrir;
        auto ocultar = [ocultos, alAbrir](DataSet &ds) {
            for (const QString &n : ocultos)
                if (Field *f = ds.findField(n))
                    f->setVisible(false);
            if (alAbrir)
                alAbrir(ds);
        };
        auto previo = b.QDatos->afterOpen;
        b.QDatos->afterOpen = [previo, ocultar](DataSet &ds) {
            if (previo)
                previo(ds);
            ocultar(ds);
        };
        if (b.QDatos->active())
            ocultar(*b.QDatos);
    }
    const int r = TTFRBrowse::Mostrar(b);
    return devolver ? codigoElegido(r, d.busqueda, d.real, d.codigoSiempre) : QVariant();
}

QVariant ejecutaTabla(QWidget *owner, DataSet *tabla, const char *form, const char *nombre, const char *impreso,
                      const QString &titulo, bool busqueda)
{
    TTFRBrowseTable b(owner, tabla);
    b.TformDeDatos = QString::fromLatin1(form);
    b.UsarEsteNombreDeFormulario = QString::fromLatin1(nombre);
    if (impreso)
        b.OpcionesImpresos.insert(QStringLiteral("TablaImpreso"), QString::fromLatin1(impreso));
    b.setTitulo(titulo);
    b.setModoBusqueda(busqueda);
    return codigoElegido(TTFRBrowse::Mostrar(b), busqueda, tabla, true);
}

QVariantMap impresionDocumento(const char *ruta, const char *tablaMail, const char *enlace, const char *pdf1,
                               const char *pdf2, const char *impreso, const char *emitido, const char *emitidoMail,
                               const char *asunto)
{
    QVariantMap m;
    auto pon = [&m](const char *k, const char *v) {
        if (v)
            m.insert(QString::fromLatin1(k), QString::fromLatin1(v));
    };
    pon("RutaPDF", ruta);
    pon("CampoEMAIL", tablaMail);
    pon("CampoEnlaceTablaEMAIL", enlace);
    pon("CampoDesPDF1", pdf1);
    pon("CampoDesPDF2", pdf2);
    pon("NombreImpresoPDF", impreso);
    pon("CampoEmitido", emitido);
    pon("CampoEmitidoEMAIL", emitidoMail);
    pon("Asunto", asunto);
    return m;
}

} // namespace

QString TituloGestion(bool busqueda, const QString &entidad)
{
    return (busqueda ? QStringLiteral("Búsqueda de ") : QStringLiteral("Gestión de ")) + entidad;
}

QVariant GestionClientes(QWidget *owner, bool busqueda)
{
    TDM &d = dmGestionBrowses();
    DefConsulta c;
    c.sql = sqlTabla(QStringLiteral("TCLIENTE"), {QStringLiteral("AND A.CREDITOYCAUCION BETWEEN 0 AND 1"),
                                                  QStringLiteral("AND A.BAJA = 0")});
    c.real = &d.TCliente;
    c.form = "TFRCDatosClienteAZ";
    c.nombre = kFormFRBClientesAz.c_str();
    c.titulo = TituloGestion(busqueda, QStringLiteral("Clientes"));
    c.busqueda = busqueda;
    c.codigoSiempre = true;
    c.fechas = true;
    c.booleanos = {{"CyC", "AND A.CREDITOYCAUCION", false, 2}, {"Baja", "AND A.BAJA", false, 0}};
    c.ocultos = {QStringLiteral("PASSWORDENLACE")};   // the web-shop password is typed masked, never listed
    return ejecutaConsulta(owner, c);
}

QVariant GestionProveedores(QWidget *owner, bool busqueda)
{
    return ejecutaTabla(owner, &dmGestionBrowses().TProveedores, "TFRCDatosProveedorQVA", kFormFRBProveedoresQVAGestionBrowses.c_str(), "TProveedor_Tabla1",
                        QStringLiteral("Gestión de Proveedores"), busqueda);
}

QVariant GestionAgentes(QWidget *owner, bool busqueda)
{
    return ejecutaTabla(owner, &dmGestionBrowses().TAgente, "TFRCDatosAgente", kFormFRBAgentesGestionBrowses.c_str(), "TAgente_Tabla1",
                        QStringLiteral("Gestión de Agentes"), busqueda);
}

QVariant GestionMovAlmacen(QWidget *owner, bool busqueda)
{
    return ejecutaTabla(owner, &dmGestionBrowses().TMovAlmacen, "TFRDatosMovAlmacen", kFormFRDatosMovAlmacen.c_str(), "TMovAlmacen_Tabla1",
                        QStringLiteral("Gestión de Mov. Almacén"), busqueda);
}

QVariant GestionRegularizaciones(QWidget *owner, bool busqueda)
{
    return ejecutaTabla(owner, &dmGestionBrowses().TRegularizacion, "TFRDatosRegularizacion", kFormFRDatosRegularizacion.c_str(),
                        "TRegularizacion_Tabla1", QStringLiteral("Gestión de Regularizaciones"), busqueda);
}

QVariant GestionCierres(QWidget *owner, bool busqueda)
{
    TDM &d = dmGestionBrowses();
    DefConsulta c;
    c.consulta = &d.QCierre;
    c.real = &d.TCierre;
    c.form = "TFrDatosCierre";
    c.nombre = kFormFRGestionDeCierres.c_str();
    // Composed in Spanish and translated whole with the window: a Basque title is not "Gestión de" + a Basque word.
    c.titulo = TituloGestion(busqueda, QStringLiteral("Histórico de Cierres"));
    c.busqueda = busqueda;
    c.transaccion = true;
    return ejecutaConsulta(owner, c);
}

QVariant GestionTemporadas(QWidget *owner, bool busqueda)
{
    TDM &d = dmGestionBrowses();
    DefConsulta c;
    c.sql = sqlTabla(QStringLiteral("TACABADO"), {QStringLiteral("AND ACTIVA = 1"), QStringLiteral("AND VISIBLE BETWEEN 0 AND 1"),
                                                  QStringLiteral("AND SELECCION BETWEEN 0 AND 1")});
    c.real = &d.TTemporada;
    c.form = "TFrDatosTemporada";
    c.nombre = kFormTFRGESTIONACABADOS.c_str();
    c.titulo = TituloGestion(busqueda, QStringLiteral("Temporadas"));
    c.busqueda = busqueda;
    c.codigoSiempre = true;
    c.booleanos = {{"Activa", "AND ACTIVA", false, 1}, {"Visible", "AND VISIBLE", false, 2},
                   {"Selección", "AND SELECCION", false, 2}};
    // In management mode hidden seasons can be opened too: the table's filter is off meanwhile.
    Table &t = d.TTemporada;
    const bool filtrada = t.filtered();
    if (!busqueda && filtrada)
        t.setFiltered(false);
    struct Vuelve {
        Table &t;
        bool activar;
        ~Vuelve()
        {
            if (activar)
                t.setFiltered(true);
        }
    } vuelve{t, !busqueda && filtrada};
    const QVariant r = ejecutaConsulta(owner, c);
    if (d.TTemporadaFiltro.active())
        d.TTemporadaFiltro.refresh();
    return r;
}

QVariant GestionTallas(QWidget *owner, bool busqueda)
{
    // Managing the size sets asks the window's right, as its Select does; picking one does not.
    if (!busqueda)
        dmGestionBrowses().RaisePermisosAccTotal(QStringLiteral("TFRGestionTallas"));
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRGestionTallas"), owner);
    if (auto *simple = qobject_cast<TFRGestionSimple *>(w.get()))
        simple->setModoBusqueda(busqueda);
    const int r = DialogService::instance().execDialog(*w);
    if (!busqueda)
        return {};
    if (r != QDialog::Accepted)
        throw SilentAbort();
    return dmGestionBrowses().TTalla.fieldValue(QStringLiteral("CODIGO"));
}

QVariant GestionArticulos(QWidget *owner, bool busqueda, int temporada, int proveedor)
{
    TDM &d = dmGestionBrowses();
    Query &q = d.QArticulos;
    const QStringList guardada = q.sql();
    struct Restaura {
        Query &q;
        QStringList sql;
        ~Restaura() { q.setSql(sql); }
    } restaura{q, guardada};
    // Each filter on its own: a supplier limits the list with or without a season.
    if (temporada >= 0 || proveedor >= 0) {
        QStringList s;
        for (const QString &l : guardada)
            if (!l.toUpper().contains(QLatin1String("ORDER BY")))
                s << l;
        if (proveedor >= 0)
            s << QStringLiteral("AND a.C_PROVEEDOR1 = %1").arg(proveedor);
        if (temporada >= 0)
            s << QStringLiteral("AND (a.C_ACABADO = %1 or a.C_ACABADO = 0)").arg(temporada);
        s << QStringLiteral("ORDER BY a.CODIGO");
        q.setSql(s);
    }
    DefConsulta c;
    c.consulta = &q;
    c.real = &d.TArticulo;
    c.form = "TFRCDatosArticulo";
    c.nombre = kFormFRBArticulos.c_str();
    c.titulo = TituloGestion(busqueda, QStringLiteral("Artículos"));
    c.busqueda = busqueda;
    c.codigoSiempre = true;
    c.acciones = {rutinaDocumento("AcCodigosBarras"), rutinaDocumento("AcEtiquetas"), rutinaDocumento("AcEtiquetasLista"),
                  rutinaDocumento("acBuscaCodigoBarras")};
    c.maestros = {{&d.TProveedores, "CODIGO", "RAZONSOCIAL", "C_PROVEEDOR1"},
                  {&d.TTemporada, "CODIGO", "DESCRIPCION", "C_ACABADO"},
                  {&d.TTalla, "CODIGO", "DESCRIPCION", "C_TALLA"},
                  {&d.TSeccion, "CODIGO", "DESCRIPCION", "C_SECCION"},
                  {&d.TFamilia, "CODIGO", "DESCRIPCION", "C_FAMILIA"}};
    c.booleanos = {{"Baja", "AND A.BAJA", false, 0}, {"Sel.", "AND A.SELECCIONIMPORTACION", false, 2}};
    const QVariant r = ejecutaConsulta(owner, c);
    return r.isNull() ? r : QVariant(r.toString());
}

QVariant GestionColores(QWidget *owner, bool busqueda)
{
    Table &t = dmGestionBrowses().TColor;
    t.setIndexFieldNames(QStringLiteral("DESCRIPCION"));
    return ejecutaTabla(owner, &t, "TFrDatosColor", kFormFrGestionColor.c_str(), nullptr, TituloGestion(busqueda, QStringLiteral("Colores")),
                        busqueda);
}

void GestionPedidosVenta(QWidget *owner)
{
    TDM &d = dmGestionBrowses();
    DefConsulta c;
    c.consulta = &d.QPedidos;
    c.real = &d.TPedidoVenta;
    c.form = "TFRDatosPedidoVenta";
    c.nombre = kFormFrGestionPEDIDOSCVCentral.c_str();
    c.titulo = QStringLiteral("Gestión de Pedidos");
    c.transaccion = true;
    c.fechas = c.numerico = true;
    c.acciones = {rutinaDocumento("AcDuplicaPedidoVenta"), rutinaDocumento("AcPedidoOriginal")};
    c.impresion = impresionDocumento("RUTAPDF_PEDIDOVENTA", "TCLIENTE.E_MAIL_DOCUMENTOS", "C_CLIENTE", "FECHAPEDIDOVENTA",
                                     "CODIGO", "IMPRESOPEDIDOVENTA", "TPEDIDOVENTA.EMITIDO", "EMITIDOEMAIL", "ASUNTOPEDIDOVENTA");
    c.maestros = {{&d.TAgente, "CODIGO", "NOMBRE", "C_AGENTE"}, {&d.TTemporada, "CODIGO", "DESCRIPCION", "C_TEMPORADA"},
                  {&d.TCliente, "CODIGO", "RAZONSOCIAL", "C_CLIENTE"},
                  {&d.TProveedores, "CODIGO", "RAZONSOCIAL", "C_PROVEEDORPEDIDOVENTA"}};
    c.booleanos = {{"Finalizado", "AND A.FINALIZADO", false, 0}, {"Pedido Generado", "AND A.PEDIDOGENERADO", false, 2},
                   {"Acumulado", "AND A.ACUMULADO", false, 2}, {"Pedido Compra", "AND A.C_PEDIDOCOMPRA", true, 2}};
    c.colorFinalizado = true;
    c.uniones = {QStringLiteral("LEFT JOIN TCLIENTE CL ON CL.CODIGO = %1C_CLIENTE")};
    c.columnas = {{"CL.RAZONSOCIAL", "RAZONSOCIAL", "C_CLIENTE"}};
    ejecutaConsulta(owner, c, false);
}

void GestionPedidosCompra(QWidget *owner)
{
    TDM &d = dmGestionBrowses();
    DefConsulta c;
    c.consulta = &d.QPedidosCompra;
    c.real = &d.TPedidoCompra;
    c.form = "TFRDatosPedidoCompra";
    c.nombre = kFormFrGestionPedidosCompra.c_str();
    c.titulo = QStringLiteral("Gestión de Pedidos de Compra");
    // One order per opening, as the sales orders: after OK the list shows the order stored.
    c.transaccion = true;
    c.fechas = c.numerico = true;
    c.acciones = {rutinaDocumento("AcConfirmarPedido")};
    c.impresion = impresionDocumento("RUTAPDF_PEDIDOCOMPRA", "TPROVEEDOR.E_MAIL_DOCUMENTOS", "C_PROVEEDOR",
                                     "FECHAPEDIDOCOMPRA", "CODIGO", "IMPRESOPEDIDOCOMPRA", "TPEDIDOCOMPRA.EMITIDO",
                                     "EMITIDOEMAIL", "ASUNTOPEDIDOCOMPRA");
    c.maestros = {{&d.TProveedores, "CODIGO", "RAZONSOCIAL", "C_PROVEEDOR"}, {&d.TSerie, "CODIGO", "DESCRIPCION", "C_SERIE"},
                  {&d.TTemporada, "CODIGO", "DESCRIPCION", "C_TEMPORADA"}};
    c.booleanos = {{"Finalizado", "AND A.FINALIZADO", false, 0}};
    c.colorFinalizado = true;
    c.uniones = {QStringLiteral("LEFT JOIN TPROVEEDOR PR ON PR.CODIGO = %1C_PROVEEDOR")};
    c.columnas = {{"PR.RAZONSOCIAL", "RAZONSOCIAL", "C_PROVEEDOR"}};
    ejecutaConsulta(owner, c, false);
}

void GestionPresupuestos(QWidget *owner)
{
    TDM &d = dmGestionBrowses();
    DefConsulta c;
    c.sql = sqlTabla(QStringLiteral("TPRESUPUESTO"));
    c.real = &d.TPresupuesto;
    c.form = "TFRDatosPresupuesto";
    c.nombre = kFormFrGestionPRESUPUESTOS.c_str();
    c.titulo = QStringLiteral("Gestión de Presupuestos");
    c.transaccion = true;
    c.fechas = c.numerico = true;
    c.acciones = {rutinaDocumento("AcDuplicaPresupuesto"), rutinaDocumento("AcPresupuestoPedido"), rutinaDocumento("AcPresupuestoAlbaran"),
                  rutinaDocumento("AcPresupuestoFactura")};
    c.impresion = impresionDocumento("RUTAPDF_PRESUPUESTO", "TCLIENTE.E_MAIL_DOCUMENTOS", "C_CLIENTE", "FECHAPRESUPUESTO",
                                     "REFERENCIA", "IMPRESOPRESUPUESTO", nullptr, "TPRESUPUESTO.EMITIDOEMAIL",
                                     "ASUNTOPRESUPUESTO");
    // The customer's name beside its code; "Nombre" is the name typed for a prospect with no code.
    c.uniones = {QStringLiteral("LEFT JOIN TCLIENTE CL ON CL.CODIGO = %1C_CLIENTE")};
    c.columnas = {{"CL.RAZONSOCIAL", "RAZONSOCIAL", "C_CLIENTE"}};
    c.maestros = {{&d.TCliente, "CODIGO", "RAZONSOCIAL", "C_CLIENTE"}};
    c.booleanos = {{"Aceptado", "AND A.ACEPTADO", false, 2}, {"Env. E-Mail", "AND A.EMITIDOEMAIL", false, 2}};
    ejecutaConsulta(owner, c, false);
}

int GestionAlbaranes(QWidget *owner, bool busqueda)
{
    TDM &d = dmGestionBrowses();
    DefConsulta c;
    // A typed invoice's lines live in a hidden note of negative code: no note of this list.
    QStringList condiciones{QStringLiteral("AND A.CODIGO > 0")};
    if (!busqueda)
        condiciones << QStringLiteral("AND A.C_FACTURA IS NULL");
    c.sql = sqlTabla(QStringLiteral("TALBARAN"), condiciones);
    c.real = &d.TAlbaran;
    c.form = "TFrDatosAlbaranVenta";
    c.nombre = kFormFRGestionAlbaranesClientes.c_str();
    c.titulo = TituloGestion(busqueda, QStringLiteral("Albaranes"));
    c.busqueda = busqueda;
    c.codigoSiempre = true;
    c.transaccion = c.repetible = true;
    c.condicionLectura = "C_FACTURA";
    c.fechas = c.numerico = true;
    c.acciones = {rutinaDocumento("AcDuplicaAlbaran"), rutinaDocumento("AcFacturarAlbaran")};
    c.botones = true;
    c.impresion = impresionDocumento("RUTAPDF_ALBARAN", "TCLIENTE.E_MAIL_DOCUMENTOS", "C_CLIENTE", "FECHAALBARAN", "CODIGO",
                                     "IMPRESOALBARAN", "TALBARAN.EMITIDO", "EMITIDOEMAIL", "ASUNTOALBARAN");
    c.maestros = {{&d.TSerie, "CODIGO", "DESCRIPCION", "C_SERIE"}, {&d.TTemporada, "CODIGO", "DESCRIPCION", "C_TEMPORADA"},
                  {&d.TCliente, "CODIGO", "RAZONSOCIAL", "C_CLIENTE"}, {&d.TAgente, "CODIGO", "NOMBRE", "C_AGENTE"},
                  {&d.TProveedores, "CODIGO", "RAZONSOCIAL", "C_PROVEEDORALBARAN"}};
    if (!busqueda)
        c.booleanos << Booleano{"Facturado", "AND A.C_FACTURA", true, 0};
    c.booleanos << Booleano{"Emitido", "AND A.EMITIDO ", false, 2} << Booleano{"Env. E-Mail", "AND A.EMITIDOEMAIL", false, 2}
                << Booleano{"CyC", "AND C.CREDITOYCAUCION", false, 2};
    c.uniones = {QStringLiteral("LEFT JOIN TCLIENTE C ON C.CODIGO = %1C_CLIENTE")};
    c.columnas = {{"C.RAZONSOCIAL", "RAZONSOCIAL", "C_CLIENTE"}};
    c.colorSerie = true;
    return ejecutaConsulta(owner, c).toInt();
}

int GestionAlbaranesCompra(QWidget *owner, bool busqueda)
{
    TDM &d = dmGestionBrowses();
    DefConsulta c;
    // A typed supplier invoice's lines live in a hidden note of negative code: no note of this list.
    QStringList condiciones{QStringLiteral("AND A.CODIGO > 0")};
    if (!busqueda)
        condiciones << QStringLiteral("AND A.C_FACTURAPAGO IS NULL");
    c.sql = sqlTabla(QStringLiteral("TPEDIDO"), condiciones);
    c.real = &d.TPedido;
    c.form = "TFRDatosPedidoAbierto";
    c.nombre = kFormFRGestionPedidosAbiertos.c_str();
    c.titulo = TituloGestion(busqueda, QStringLiteral("Albaranes de Compra"));
    c.busqueda = busqueda;
    c.codigoSiempre = true;
    c.transaccion = c.repetible = true;
    c.condicionLectura = "C_FACTURAPAGO";
    c.fechas = c.numerico = true;
    c.acciones = {rutinaDocumento("AcDuplicaAlbaranCompra"), rutinaDocumento("AcGeneraAlbaranDePedido")};
    c.impresion = impresionDocumento("RUTAPDF_PEDIDO", "TPROVEEDOR.E_MAIL_DOCUMENTOS", "C_PROVEEDOR", "FECHAPEDIDO",
                                     "CODIGO", "IMPRESOPEDIDO", nullptr, "TPEDIDO.EMITIDOEMAIL", "ASUNTOPEDIDO");
    c.maestros = {{&d.TSerie, "CODIGO", "DESCRIPCION", "C_SERIE"}, {&d.TTemporada, "CODIGO", "DESCRIPCION", "C_TEMPORADA"},
                  {&d.TProveedores, "CODIGO", "RAZONSOCIAL", "C_PROVEEDOR"},
                  {&d.TAgenteCompra, "CODIGO", "DESCRIPCION", "C_CENTROPESAJE"}};
    if (!busqueda)
        c.booleanos << Booleano{"Facturado", "AND A.C_FACTURAPAGO", true, 0};
    c.booleanos << Booleano{"Env. E-Mail", "AND A.EMITIDOEMAIL", false, 2};
    c.uniones = {QStringLiteral("LEFT JOIN TPROVEEDOR PR ON PR.CODIGO = %1C_PROVEEDOR")};
    c.columnas = {{"PR.RAZONSOCIAL", "RAZONSOCIAL", "C_PROVEEDOR"}};
    c.colorSerie = true;
    return ejecutaConsulta(owner, c).toInt();
}

void GestionFacturas(QWidget *owner, bool busqueda)
{
    TDM &d = dmGestionBrowses();
    DefConsulta c;
    c.consulta = &d.QFacturas;
    c.real = &d.TFactura;
    c.form = "TFRDatosFacturaCliente";
    c.nombre = kFormFrGestionFACTURAS.c_str();
    c.titulo = TituloGestion(busqueda, QStringLiteral("Facturas"));
    c.busqueda = busqueda;
    c.transaccion = true;
    c.fechas = c.numerico = true;
    c.acciones = {rutinaDocumento("AcDuplicaFactura"), rutinaDocumento("AcAbonoFactura"), rutinaDocumento("AcSincronizarTBAI")};
    c.botones = true;
    c.impresion = impresionDocumento("RUTAPDF_FACTURA", "TCLIENTE.E_MAIL_DOCUMENTOS", "C_CLIENTE", "NUMEROFACTURA",
                                     "C_SERIE", "IMPRESOFACTURA", "TFACTURA.EMITIDO", "EMITIDOEMAIL", "ASUNTOFACTURA");
    c.maestros = {{&d.TSerie, "CODIGO", "DESCRIPCION", "C_SERIE"}, {&d.TCliente, "CODIGO", "RAZONSOCIAL", "C_CLIENTE"},
                  {&d.TFormaPago, "CODIGO", "DESCRIPCION", "C_FORMAPAGO"}};
    c.booleanos = {{"Emitida", "AND A.EMITIDO ", false, 2}, {"Env. E-Mail", "AND A.EMITIDOEMAIL", false, 2},
                   {"Contabilizada", "AND A.CONTABILIZADA", false, 2}, {"CyC", "AND B.CREDITOYCAUCION", false, 2}};
    c.uniones = {QStringLiteral("LEFT JOIN TCLIENTE B ON B.CODIGO = %1C_CLIENTE")};
    c.columnas = {{"B.RAZONSOCIAL", "RAZONSOCIAL", "C_CLIENTE"}};
    ejecutaConsulta(owner, c, false);
}

void GestionFacturasCompra(QWidget *owner, bool busqueda)
{
    TDM &d = dmGestionBrowses();
    DefConsulta c;
    c.sql = sqlTabla(QStringLiteral("TFACTURAPAGO"));
    c.real = &d.TFacturaProveedor;
    c.form = "TFRDatosFacturaAgricultores";
    c.nombre = kFormFRGestionFacturasAgricultor.c_str();
    c.titulo = TituloGestion(busqueda, QStringLiteral("Facturas de Compra"));
    c.busqueda = busqueda;
    c.transaccion = true;
    c.fechas = c.numerico = true;
    c.impresion.insert(QStringLiteral("CampoEmitido"), QStringLiteral("TFACTURAPAGO.EMITIDO"));
    c.maestros = {{&d.TSerie, "CODIGO", "DESCRIPCION", "C_SERIE"}, {&d.TProveedores, "CODIGO", "RAZONSOCIAL", "C_PROVEEDOR"},
                  {&d.TFormaPago, "CODIGO", "DESCRIPCION", "C_FORMAPAGO"}};
    c.booleanos = {{"Emitida", "AND A.EMITIDO ", false, 2}, {"Contabilizada", "AND A.CONTABILIZADA", false, 2},
                   {"Pagada", "AND A.IMPAGADA", false, 2}};
    c.uniones = {QStringLiteral("LEFT JOIN TPROVEEDOR PR ON PR.CODIGO = %1C_PROVEEDOR")};
    c.columnas = {{"PR.RAZONSOCIAL", "RAZONSOCIAL", "C_PROVEEDOR"}};
    ejecutaConsulta(owner, c, false);
}

int GestionRecibos(QWidget *owner, bool busqueda)
{
    TDM &d = dmGestionBrowses();
    DefConsulta c;
    c.sql = sqlTabla(QStringLiteral("TRECIBO"), busqueda ? QStringList{} : QStringList{QStringLiteral("AND A.C_COBRO IS NULL")});
    c.real = &d.TRecibo;
    c.form = "TFRDatosDocumentoCobro";
    c.nombre = kFormFRGestionDocumentosCobro.c_str();
    c.titulo = TituloGestion(busqueda, QStringLiteral("Recibos"));
    c.alAbrir = [](DataSet &ds) {
        if (Field *f = ds.findField(QStringLiteral("CONCEPTO")))
            ConceptoRecibo::Mostrar(*f);
    };
    c.busqueda = busqueda;
    c.codigoSiempre = true;
    c.transaccion = true;
    c.condicionLectura = "C_COBRO";
    c.fechas = c.numerico = true;
    c.acciones = {rutinaDocumento("AcVerFactura"), rutinaDocumento("AcNuevoCobro"), rutinaDocumento("AcMeterEnCobro")};
    c.maestros = {{&d.TCliente, "CODIGO", "RAZONSOCIAL", "C_CLIENTE"}, {&d.TBanco, "CODIGO", "NOMBRE", "C_BANCO"},
                  {&d.TListado, "CODIGO", "DESCRIPCION", "C_LISTADO", "L.C_LISTADO"},
                  {&d.TFormaPago, "CODIGO", "DESCRIPCION", "C_FORMAPAGO", "FP.C_FORMAPAGO"},
                  {&d.TCobro, "CODIGO", "ANOTACIONES", "C_COBRO"}};
    // Receipts carry neither listing code nor payment method: those of their customer and invoice.
    c.uniones = {QStringLiteral("LEFT JOIN TCLIENTE L ON L.CODIGO = %1C_CLIENTE"),
                 QStringLiteral("LEFT JOIN TFACTURA FP ON FP.CODIGO = %1C_FACTURA")};
    // The customer's name, and the invoice by its series and number ("A/1") instead of its internal code.
    c.columnas = {{"L.RAZONSOCIAL", "RAZONSOCIAL", "C_CLIENTE"},
                  {"FP.C_SERIE || '/' || FP.NUMEROFACTURA", "NUMEROFACTURA", "CODIGO"}};
    c.ocultos << QStringLiteral("C_FACTURA");
    if (!busqueda)
        c.booleanos << Booleano{"En cobro", "AND A.C_COBRO", true, 0};
    c.booleanos << Booleano{"Marca Pagado", "AND A.PAGADO", false, 2} << Booleano{"Marca Devuelto", "AND A.DEVUELTO", false, 2};
    return ejecutaConsulta(owner, c).toInt();
}

int GestionDocumentosPago(QWidget *owner, bool busqueda)
{
    TDM &d = dmGestionBrowses();
    DefConsulta c;
    c.sql = sqlTabla(QStringLiteral("TDOCPAGO"), busqueda ? QStringList{} : QStringList{QStringLiteral("AND A.C_PAGO IS NULL")});
    c.real = &d.TDocPago;
    c.form = "TFRDatosDocumentoPago";
    c.nombre = kFormFRGestionDocumentosPago.c_str();
    c.titulo = TituloGestion(busqueda, QStringLiteral("Documentos de Pagos"));
    c.busqueda = busqueda;
    c.codigoSiempre = true;
    c.transaccion = true;
    c.condicionLectura = "C_PAGO";
    c.fechas = c.numerico = true;
    c.acciones = {rutinaDocumento("AcNuevoPago"), rutinaDocumento("AcMeterEnPago")};
    c.maestros = {{&d.TProveedores, "CODIGO", "RAZONSOCIAL", "C_PROVEEDOR"}, {&d.TBanco, "CODIGO", "NOMBRE", "C_BANCO"},
                  {&d.TListado, "CODIGO", "DESCRIPCION", "C_LISTADO", "L.C_LISTADO"},
                  {&d.TFormaPago, "CODIGO", "DESCRIPCION", "C_FORMAPAGO", "FP.C_FORMAPAGO"},
                  {&d.TPago, "CODIGO", "ANOTACIONES", "C_PAGO"}};
    // Payment documents carry neither listing code nor payment method: those of their supplier and
    // supplier invoice.
    c.uniones = {QStringLiteral("LEFT JOIN TPROVEEDOR L ON L.CODIGO = %1C_PROVEEDOR"),
                 QStringLiteral("LEFT JOIN TFACTURAPAGO FP ON FP.CODIGO = %1C_FACTURAPAGO")};
    c.columnas = {{"L.RAZONSOCIAL", "RAZONSOCIAL", "C_PROVEEDOR"},
                  {"FP.C_SERIE || '/' || FP.NUMEROFACTURAPAGO", "NUMEROFACTURA", "CODIGO"}};
    c.ocultos << QStringLiteral("C_FACTURAPAGO");
    if (!busqueda)
        c.booleanos << Booleano{"En Pago", "AND A.C_PAGO", true, 0};
    c.booleanos << Booleano{"Marca Pagado", "AND A.PAGADO", false, 2} << Booleano{"Marca Devuelto", "AND A.DEVUELTO", false, 2};
    return ejecutaConsulta(owner, c).toInt();
}

static void remesas(QWidget *owner, bool busqueda, bool cobros)
{
    TDM &d = dmGestionBrowses();
    DefConsulta c;
    c.sql = sqlTabla(cobros ? QStringLiteral("TCOBRO") : QStringLiteral("TPAGO"));
    c.real = cobros ? static_cast<DataSet *>(&d.TCobro) : &d.TPago;
    c.form = cobros ? "TFRDatosCobro" : "TFRDatosPago";
    c.formAlta = cobros ? "TFrNuevoCobro" : "TFrNuevoPago";
    c.nombre = cobros ? kFormFRGestionCobros.c_str() : kFormFRGestionPagos.c_str();
    c.titulo = TituloGestion(busqueda, cobros ? QStringLiteral("Cobros") : QStringLiteral("Pagos"));
    c.busqueda = busqueda;
    c.transaccion = true;
    c.fechas = c.numerico = true;
    c.maestros = {{&d.TBanco, "CODIGO", "NOMBRE", "C_BANCO"}, {&d.TSerie, "CODIGO", "DESCRIPCION", "C_SERIE"}};
    c.booleanos = {{"Emitido", "AND A.EMITIDO", false, 2}, {"Cobrado", "AND A.COBRADO", false, 2},
                   {"Contabilizado", "AND A.CONTABILIZADO", false, 2}};
    ejecutaConsulta(owner, c, false);
}

void GestionCobros(QWidget *owner, bool busqueda)
{
    remesas(owner, busqueda, true);
}

void GestionPagos(QWidget *owner, bool busqueda)
{
    remesas(owner, busqueda, false);
}

void GestionTickets(QWidget *owner, bool busqueda)
{
    TDM &d = dmGestionBrowses();
    DefConsulta c;
    c.consulta = &d.QTickets;
    c.real = &d.TTicket;
    c.form = "TFRDatosTicket";
    c.nombre = kFormFRGestionDeTickets.c_str();
    c.titulo = TituloGestion(busqueda, QStringLiteral("Tickets"));
    c.busqueda = busqueda;
    c.transaccion = true;
    c.fechas = c.numerico = true;
    c.acciones = {rutinaDocumento("AcTicket"), rutinaDocumento("AcAnularTicket"), rutinaDocumento("AcImprimirVale")};
    c.botones = true;
    c.maestros = {{&d.TFormaPago, "CODIGO", "DESCRIPCION", "C_FORMAPAGO"}};
    // A ticket with its TicketBAI record is never deleted (the database refuses it too): said
    // before any question. Only a NULL identifier passes, as the database's own test.
    c.compruebaBorrado = [&d](DataSet &lista) {
        const QVariant emitido = d.connection().selectValue(
            QStringLiteral("SELECT 1 FROM TTICKET WHERE CODIGO = ? AND IDTBAI IS NOT NULL"), {lista.fieldValue(QStringLiteral("CODIGO"))});
        if (!emitido.isNull())
            throw DataSetError(TextoRSE("RSE_TPV_TICKET_EMITIDO_BORRAR"));
    };
    ejecutaConsulta(owner, c, false);
}

static int empresasEjercicios(QWidget *owner, bool busqueda, bool ejercicios)
{
    TDMEmp *e = TDMEmp::Global();
    if (!e)
        throw DataSetError(TextoRSE("RSE_SIN_EMPRESAS"));
    // The multi-company database is open only while someone uses it: opened for the list when the
    // main window asks, closed again when the list closes (the selection window keeps its own).
    const bool yaAbierta = e->DBMultiEmp().connected();
    if (!yaAbierta)
        e->AbrirEmpresas();
    struct Cierra {
        TDMEmp *e;
        bool cerrar;
        ~Cierra()
        {
            if (cerrar)
                e->CerrarEmpresas();
        }
    } cierra{e, !yaAbierta};
    for (Table *t : {&e->TEmpresa, &e->TEjercicio}) {
        if (t->active())
            t->refresh();
        else
            t->open();
    }
    // Never through the selection's positioning, which drops the year in use when it fails.
    e->SituaEnEjercicioActual();
    DataSet *tabla = ejercicios ? static_cast<DataSet *>(&e->TEjercicio) : &e->TEmpresa;
    TTFRBrowseTable b(owner, tabla);
    b.TformDeDatos = ejercicios ? QStringLiteral("TFRDatosEjercicio") : QStringLiteral("TFRDatosEmpresa");
    b.UsarEsteNombreDeFormulario = ejercicios ? kFormTFRGESTIONEJERCICIOS.nombre() : kFormTTFRGESTIONEMPRESAS.nombre();
    b.OpcionesImpresos.insert(QStringLiteral("NOImprimir"), true);
    b.setTitulo(TituloGestion(busqueda, ejercicios ? QStringLiteral("Ejercicios") : QStringLiteral("Empresas")));
    b.setModoBusqueda(busqueda);
    b.AcVer->setVisible(false);
    b.AcImprimir->setVisible(false);
    if (ejercicios) {
        // The "new" button closes the fiscal year through the documents library's action; a user
        // who may not run it finds it disabled, saying why.
        QString rechazo;
        runGuarded([&] { rechazo = TRegistroVentanas::Rechazo(QStringLiteral("AcCerrarEjercicio")); });
        if (!rechazo.isEmpty()) {
            b.AcAlta->setEnabled(false);
            b.AcAlta->setToolTip(rechazo);
        }
        QObject::disconnect(b.AcAlta, &QAction::triggered, nullptr, nullptr);
        QObject::connect(b.AcAlta, &QAction::triggered, &b, [&b] {
            runGuarded([&b] { TRegistroVentanas::Ejecutar(QStringLiteral("AcCerrarEjercicio"), &b); });
            b.Releer();
        });
    }
    const int r = TTFRBrowse::Mostrar(b);
    if (ejercicios && busqueda) {
        if (r != QDialog::Accepted)
            throw SilentAbort();
        return tabla->rowCount() > 0 ? tabla->fieldValue(QStringLiteral("CODIGO")).toInt() : 0;
    }
    return 0;
}

int GestionEmpresas(QWidget *owner, bool busqueda)
{
    return empresasEjercicios(owner, busqueda, false);
}

int GestionEjercicios(QWidget *owner, bool busqueda)
{
    return empresasEjercicios(owner, busqueda, true);
}

int GestionDelegaciones(QWidget *owner, bool busqueda)
{
    TFrBrowseSimple b(owner, QStringLiteral("SELECT * FROM TDELEGACION ORDER BY CODIGO"));
    b.setTitulo(TituloGestion(busqueda, QStringLiteral("Delegaciones")));
    b.setModoBusqueda(busqueda);
    const int r = DialogService::instance().execDialog(b);
    if (!busqueda)
        return 0;
    if (r != QDialog::Accepted)
        throw SilentAbort();
    return b.CDSDatos->rowCount() > 0 ? b.CDSDatos->fieldValue(QStringLiteral("CODIGO")).toInt() : 0;
}

QStringList RutinasGestion()
{
    return {QStringLiteral("GestionClientes"), QStringLiteral("GestionProveedores"), QStringLiteral("GestionAgentes"),
            QStringLiteral("GestionMovAlmacen"), QStringLiteral("GestionRegularizaciones"), QStringLiteral("GestionCierres"),
            QStringLiteral("GestionTemporadas"), QStringLiteral("GestionTallas"), QStringLiteral("GestionArticulos"),
            QStringLiteral("GestionColores"), QStringLiteral("GestionPedidosVenta"), QStringLiteral("GestionPedidosCompra"),
            QStringLiteral("GestionPresupuestos"), QStringLiteral("GestionAlbaranes"), QStringLiteral("GestionAlbaranesCompra"),
            QStringLiteral("GestionFacturas"), QStringLiteral("GestionFacturasCompra"), QStringLiteral("GestionRecibos"),
            QStringLiteral("GestionDocumentosPago"), QStringLiteral("GestionCobros"), QStringLiteral("GestionPagos"),
            QStringLiteral("GestionTickets"), QStringLiteral("GestionEmpresas"), QStringLiteral("GestionEjercicios"),
            QStringLiteral("GestionDelegaciones")};
}
