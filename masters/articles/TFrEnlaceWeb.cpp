#include "masters/articles/TFrEnlaceWeb.h"
#include "masters/common/AccionBarra.h"
#include "masters/articles/TFrAltaCB.h"

#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "forms/framework/TFRConsulta.h"
#include "masters/articles/TCSVEnlaceWeb.h"
#include "masters/articles/TImagenWeb.h"
#include "masters/articles/TServicioArticulos.h"
#include "platform/db/Statement.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyFilter.h"

#include <QAction>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
TDM &dmEnlaceWeb() { return *TDM::Global(); }
}

void TFrEnlaceWeb::ListaArticulos::providerUpdate(Row &row, const Row &original)
{
    static const char *const columnas[] = {"ENLACEWEB", "PVP", "DESCUENTOREBAJAS", "FECHAINIREBAJAS", "FECHAFINREBAJAS"};
    QStringList cambiadas;
    QVariantList valores;
    for (const char *c : columnas) {
        const int i = fieldByName(QString::fromLatin1(c))->dataIndex();
        if (row.value(i) == original.value(i) && row.value(i).isNull() == original.value(i).isNull())
            continue;
        cambiadas << QString::fromLatin1(c);
        valores << row.value(i);
    }
    TServicioArticulos::ActualizaColumnas(m_db, transaction(), original.value(fieldByName(QStringLiteral("CODIGO"))->dataIndex()),
                                          cambiadas, valores);
}

TFrEnlaceWeb::TFrEnlaceWeb(QWidget *owner)
    : QDialog(owner), CDSArticuloTienda(dmEnlaceWeb().connection()), QStockColor(dmEnlaceWeb().connection()),
      CDSStockTallaColor(dmEnlaceWeb().connection())
{
    setObjectName(QStringLiteral("TFrEnlaceWeb"));
    setWindowTitle(QStringLiteral("Enlace Web"));
    CDSArticuloTienda.setSql({
        QStringLiteral("SELECT 1 AS SELECCION, A.C_TALLA, A.CODIGO AS ARTICULO, A.C_SECCION, S.DESCRIPCION AS SECCION, "
                       "A.C_FAMILIA, F.DESCRIPCION AS FAMILIA, A.C_ACABADO, T.DESCRIPCION AS TEMPORADA, A.C_PROVEEDOR1, "
                       "P.RAZONSOCIAL, SUM(AA.TA) AS TA, SUM(AA.TB) AS TB, SUM(AA.TC) AS TC, SUM(AA.TD) AS TD, SUM(AA.TE) AS TE, "
                       "SUM(AA.TF) AS TF, SUM(AA.TG) AS TG, SUM(AA.TH) AS TH, SUM(AA.TI) AS TI, SUM(AA.TJ) AS TJ, SUM(AA.TK) AS TK, "
                       "SUM(AA.STOCKACTUAL) AS STOCKACTUAL, A.CODIGOINTERNO, A.ENLACEWEB, A.PVP, A.DESCUENTOREBAJAS, "
                       "A.FECHAINIREBAJAS, A.FECHAFINREBAJAS, A.CODIGO"),
        QStringLiteral("FROM TARTICULO A JOIN TARTICULOALMACEN AA ON AA.C_ARTICULO = A.CODIGO "
                       "JOIN TPROVEEDOR P ON P.CODIGO = A.C_PROVEEDOR1 JOIN TACABADO T ON T.CODIGO = A.C_ACABADO "
                       "LEFT JOIN TFAMILIA F ON F.CODIGO = A.C_FAMILIA LEFT JOIN TSECCION S ON S.CODIGO = A.C_SECCION"),
        QStringLiteral("WHERE A.ENLACEWEB = 1"),
        QStringLiteral("GROUP BY A.C_TALLA, A.CODIGO, A.C_SECCION, S.DESCRIPCION, A.C_FAMILIA, F.DESCRIPCION, A.C_ACABADO, "
                       "T.DESCRIPCION, A.C_PROVEEDOR1, P.RAZONSOCIAL, A.CODIGOINTERNO, A.ENLACEWEB, A.PVP, A.DESCUENTOREBAJAS, "
                       "A.FECHAINIREBAJAS, A.FECHAFINREBAJAS"),
        QStringLiteral("HAVING SUM(AA.STOCKACTUAL) > 0"),
        QStringLiteral("ORDER BY 5, 3 DESC")});
    // Edits of the flag, price and sale period go straight back to the article.
    CDSArticuloTienda.setUpdateTable(QStringLiteral("TARTICULO"), QStringLiteral("CODIGO"));
    QStockColor.setSql({QStringLiteral("SELECT AA.C_COLOR, C.DESCRIPCION, AA.STOCKACTUAL, AA.TA, AA.TB, AA.TC, AA.TD, AA.TE, "
                                       "AA.TF, AA.TG, AA.TH, AA.TI, AA.TJ, AA.TK"),
                        QStringLiteral("FROM TARTICULOALMACEN AA LEFT JOIN TCOLOR C ON C.CODIGO = AA.C_COLOR"),
                        QStringLiteral("WHERE AA.C_ARTICULO = :CODIGO AND AA.STOCKACTUAL > 0")});
    QStringList casos;
    for (char c = 'A'; c <= 'K'; ++c)
        casos << QStringLiteral("WHEN '%1' THEN AA.T%1").arg(QLatin1Char(c));
    CDSStockTallaColor.setSql({QStringLiteral("SELECT CB.C_ARTICULO, C.DESCRIPCION AS COLOR, CB.C_TALLA, CB.CODIGOBARRAS, "
                                              "CB.DESCRIPCIONTALLA, AA.C_ALMACEN, CASE CB.C_TALLA ") + casos.join(QLatin1Char(' '))
                                   + QStringLiteral(" END AS STOCK_TALLA"),
                               QStringLiteral("FROM TCODIGOBARRAS CB JOIN TARTICULO A ON A.CODIGO = CB.C_ARTICULO "
                                              "JOIN TARTICULOALMACEN AA ON AA.C_ARTICULO = CB.C_ARTICULO AND AA.C_COLOR = CB.C_COLOR "
                                              "LEFT JOIN TCOLOR C ON C.CODIGO = CB.C_COLOR"),
                               QStringLiteral("WHERE A.ENLACEWEB = 1 AND AA.STOCKACTUAL > 0 AND CB.C_TALLA BETWEEN 'A' AND 'K'"),
                               QStringLiteral("ORDER BY 1, 2, 3")});
    QStockColor.setMasterSource(&CDSArticuloTienda);
    QStockColor.setMasterFields(QStringLiteral("CODIGO"));

    auto *lay = new QVBoxLayout(this);
    auto *barra = new QToolBar(this);
    AcInicializar = AccionBarra(barra, "AcInicializar", QStringLiteral("Inicializar"), [this] { AcInicializarExecute(); });
    AcAltaCodigoBarra = AccionBarra(barra, "AcAltaCodigoBarra", QStringLiteral("Alta CB"), [this] { AcAltaCodigoBarraExecute(); });
    AcEliminarTienda = AccionBarra(barra, "AcEliminarTienda", QStringLiteral("Quitar de Tienda"), [this] { AcEliminarTiendaExecute(); });
    AcExportarExcel = AccionBarra(barra, "AcExportarExcel", QStringLiteral("Exportar Excel"), [this] { AcExportarExcelExecute(); });
    AcFichaArticulo = AccionBarra(barra, "AcFichaArticulo", QStringLiteral("Ver Artículo"), [this] { AcFichaArticuloExecute(); });
    AcRefrescarStockTallaColor = AccionBarra(barra, "AcRefrescarStockTallaColor", QStringLiteral("StkTallaColor"),
           [this] { AcRefrescarStockTallaColorExecute(); });
    AcGuardarCSV = AccionBarra(barra, "AcGuardarCSV", QStringLiteral("Generar CSV"), [this] { AcGuardarCSVExecute(); });
    AcSalir = AccionBarra(barra, "AcSalir", QStringLiteral("Salir"), [this] { reject(); });
    AcSalir->setShortcut(Qt::Key_Escape);
    lay->addWidget(barra);
    DBGDatos = new DBGrid(this);
    DBGDatos->setObjectName(QStringLiteral("DBGDatos"));
    lay->addWidget(DBGDatos);
    auto *abajo = new QHBoxLayout;
    DBGStockColor = new DBGrid(this);
    DBGStockColor->setObjectName(QStringLiteral("DBGStockColor"));
    DBGStockColor->setReadOnly(true);
    abajo->addWidget(DBGStockColor);
    DBGStockTallaColor = new DBGrid(this);
    DBGStockTallaColor->setObjectName(QStringLiteral("DBGStockTallaColor"));
    DBGStockTallaColor->setReadOnly(true);
    abajo->addWidget(DBGStockTallaColor);
    for (int i = 0; i < 5; ++i) {
        ISB[i] = new QLabel(this);
        ISB[i]->setObjectName(QStringLiteral("ISB%1").arg(i + 1));
        ISB[i]->setMinimumSize(80, 80);
        ISB[i]->setScaledContents(true);
        abajo->addWidget(ISB[i]);
    }
    lay->addLayout(abajo);
    connect(DBGDatos, &QAbstractItemView::doubleClicked, this, [this] { runGuarded([&] { DBGDatosDblClick(); }); });
    connect(&CDSArticuloTienda, &DataSet::currentChanged, this, [this] { DSDatosDataChange(); });
    ElegirFichero = [this] { return QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("CSV (*.csv)")); };
    FormCreate();
    TIdioma::instancia().DiccionarioFormlario(this);
}

TFrEnlaceWeb::~TFrEnlaceWeb()
{
    CDSStockTallaColor.close();
    QStockColor.close();
    CDSArticuloTienda.close();
}

void TFrEnlaceWeb::FormCreate()
{
    setWindowState(windowState() | Qt::WindowMaximized);
    KeyFilter::install(this);
    CDSArticuloTienda.open();
    QStockColor.open();
    DBGDatos->setDataSet(&CDSArticuloTienda);
    DBGStockColor->setDataSet(&QStockColor);
    CDSStockTallaColor.open();
    DBGStockTallaColor->setDataSet(&CDSStockTallaColor);
    QStringList columnas{QStringLiteral("SELECCION"), QStringLiteral("ARTICULO"), QStringLiteral("TEMPORADA"),
                         QStringLiteral("RAZONSOCIAL"), QStringLiteral("FAMILIA"), QStringLiteral("SECCION")};
    for (char c = 'A'; c <= 'K'; ++c)
        columnas << QStringLiteral("T%1").arg(QLatin1Char(c));
    columnas << QStringLiteral("CODIGOINTERNO") << QStringLiteral("PVP") << QStringLiteral("DESCUENTOREBAJAS")
             << QStringLiteral("FECHAINIREBAJAS") << QStringLiteral("FECHAFINREBAJAS");
    DBGDatos->dataModel()->setColumns(columnas);
    DBGDatos->dataModel()->setHeaderData(0, Qt::Horizontal, QStringLiteral("S"));
    DBGDatos->dataModel()->setHeaderData(17, Qt::Horizontal, TIdioma::instancia().traduce(QStringLiteral("Gráfico")));
    // "S" is the user's mark (1 green, 2 red); it has no column of TARTICULO behind it, so it stays in the list.
    for (const char *ro : {"ARTICULO", "TEMPORADA", "RAZONSOCIAL", "FAMILIA", "SECCION", "CODIGOINTERNO"})
        if (Field *f = CDSArticuloTienda.findField(QString::fromLatin1(ro)))
            f->setReadOnly(true);
    DBGDatos->dataModel()->rowColor = [this](DataSet &d) {
        const int s = m_quitados.contains(d.fieldValue(QStringLiteral("CODIGO")).toString())
                          ? 0 : d.fieldValue(QStringLiteral("SELECCION")).toInt();
        return s == 1 ? QColor(204, 255, 204) : s == 2 ? QColor(255, 204, 204) : QColor();
    };
    DSDatosDataChange();
}

void TFrEnlaceWeb::DSDatosDataChange()
{
    if (!CDSArticuloTienda.active() || CDSArticuloTienda.isEmpty())
        return;
    const QString art = CDSArticuloTienda.fieldValue(QStringLiteral("CODIGO")).toString();
    if (art == m_articuloTitulado)
        return;
    m_articuloTitulado = art;
    const QStringList nombres = TTallas::NombresTallas(dmEnlaceWeb().Tallas.NombreTallas(art));
    for (int i = 0; i < 11 && i < nombres.size(); ++i)
        DBGDatos->dataModel()->setHeaderData(6 + i, Qt::Horizontal, nombres.at(i).trimmed());
}

void TFrEnlaceWeb::AcInicializarExecute()
{
    const QVariant art = CDSArticuloTienda.active() && !CDSArticuloTienda.isEmpty()
                             ? CDSArticuloTienda.fieldValue(QStringLiteral("CODIGO")) : QVariant();
    CDSArticuloTienda.checkBrowseMode();
    CDSArticuloTienda.close();
    m_quitados.clear();
    CDSArticuloTienda.open();
    if (!art.isNull())
        CDSArticuloTienda.locate(QStringLiteral("CODIGO"), art);
}

void TFrEnlaceWeb::AcAltaCodigoBarraExecute()
{
    // The bar-code entry window in web mode, over this list's query.
    TFrAltaCB::EjecutarEnlaceWEB(&CDSArticuloTienda);
    AcInicializarExecute();
}

void TFrEnlaceWeb::AcEliminarTiendaExecute()
{
    if (CDSArticuloTienda.isEmpty())
        return;
    if (!TUtilMensajes::Pregunta(TraduceMensaje(QStringLiteral("MSG_ELIMINA_ARTICULO_TIENDA"))))
        return;
    CDSArticuloTienda.edit();
    CDSArticuloTienda.setFieldValue(QStringLiteral("ENLACEWEB"), 0);
    CDSArticuloTienda.post();
    // The list's mark shares its name with the article's own SELECCION column, so it stays here
    // and never reaches the article.
    m_quitados.insert(CDSArticuloTienda.fieldValue(QStringLiteral("CODIGO")).toString());
    DBGDatos->viewport()->update();
}

void TFrEnlaceWeb::AcExportarExcelExecute()
{
    if (auto f = TFRConsulta::exportarExcel())
        f(this, CDSArticuloTienda);
    else
        throw std::runtime_error(TRegistroVentanas::TextoNoDisponible().toStdString());
}

void TFrEnlaceWeb::AcFichaArticuloExecute()
{
    if (CDSArticuloTienda.isEmpty())
        return;
    const QVariant art = CDSArticuloTienda.fieldValue(QStringLiteral("CODIGO"));
    DataSet &t = dmEnlaceWeb().TArticulo;
    if (!t.active())
        t.open();
    if (!t.locate(QStringLiteral("CODIGO"), art))
        throw std::runtime_error(TIdioma::instancia().traduce(QStringLiteral("No se encuetra el artículo")).toStdString());
    t.refresh();
    t.locate(QStringLiteral("CODIGO"), art);
    t.edit();
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRCDatosArticulo"), this);
    DialogService::instance().execDialog(*w);
    AcInicializarExecute();
}

void TFrEnlaceWeb::AcRefrescarStockTallaColorExecute()
{
    CDSStockTallaColor.close();
    CDSStockTallaColor.open();
    DBGStockTallaColor->setDataSet(&CDSStockTallaColor);
}

void TFrEnlaceWeb::AcGuardarCSVExecute()
{
    QString fichero = ElegirFichero ? ElegirFichero() : QString();
    if (fichero.isEmpty())
        return;
    CDSArticuloTienda.checkBrowseMode();
    AcRefrescarStockTallaColorExecute();
    const QFileInfo fi(fichero);
    fichero = fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".csv"));
    const QString rutaWeb = TLocalConfig::Global() ? TLocalConfig::Global()->RutaImgWeb() : QString();
    // When building stops on an error, only "articulo.csv" is written, with what was made so far.
    QStringList lineas{TCSVEnlaceWeb::CabeceraEnlace()};
    try {
        lineas = TCSVEnlaceWeb::LineasEnlaceCompleto(TCSVEnlaceWeb::LeerEnlace(dmEnlaceWeb().connection(), rutaWeb),
                                                     QDateTime::currentDateTime());
    } catch (...) {
        TCSVEnlaceWeb::Escribir(TCSVEnlaceWeb::RutaArticuloCsv(), lineas);
        throw;
    }
    TCSVEnlaceWeb::Escribir(fichero, lineas);
    TCSVEnlaceWeb::Escribir(TCSVEnlaceWeb::RutaArticuloCsv(), lineas);
    TUtilMensajes::Aviso(TraduceMensaje(QStringLiteral("WRN_PROCESO_REALIZADO")));
}

void TFrEnlaceWeb::DBGDatosDblClick()
{
    if (CDSArticuloTienda.isEmpty())
        return;
    const QString art = CDSArticuloTienda.fieldValue(QStringLiteral("CODIGO")).toString();
    Statement st(dmEnlaceWeb().connection());
    st.prepare(QStringLiteral("SELECT IMG, IDIMG FROM TIMG WHERE C_ARTICULO = ? ORDER BY IDIMG"));
    st.setParam(0, art);
    st.execute();
    QList<QPair<QString, int>> imagenes;
    Row r;
    while (st.fetch(r))
        imagenes.append({r[0].toString().trimmed(), r[1].toInt()});
    if (imagenes.isEmpty())
        return;
    for (QLabel *l : ISB)
        l->clear();
    const QString rutaWeb = TLocalConfig::Global() ? TLocalConfig::Global()->RutaImgWeb() : QString();
    for (const auto &[img, id] : imagenes) {
        const QImage imagen = TImagenWeb::Cargar(rutaWeb + img);   // errors stop the remaining ones
        if (id >= 1 && id <= 5)
            ISB[id - 1]->setPixmap(QPixmap::fromImage(imagen));
    }
}
