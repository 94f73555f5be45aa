#include "masters/tariffs/TFRIncrementoTarifas.h"
#include "core/PresentacionCampos.h"

#include "core/TFnpNumericEdit.h"
#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/DMEnUso.h"
#include "data/DocumentoRetenido.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/FechaEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kNoFiltrar = QStringLiteral("<no filtrar>");
const QString kFormatoFecha = QStringLiteral("dd/MM/yyyy");

void llenaLookup(QComboBox *c, Connection &db, const QString &sql)
{
    c->addItem(TIdioma::instancia().traduce(kNoFiltrar), QVariant());
    Query q(db);
    q.setSql({sql});
    q.open();
    for (q.first(); !q.eof(); q.next())
        c->addItem(q.field(1)->asString(), q.field(0)->value());
}

// A list of columns: each shown by its caption, the column's name kept as the entry's data.
QComboBox *lista(QWidget *padre, const char *nombre, const QStringList &items)
{
    auto *c = new QComboBox(padre);
    c->setObjectName(QString::fromLatin1(nombre));
    c->addItem(QString());
    for (const QString &columna : items)
        c->addItem(PresentacionCampos::Rotulo(columna.toUpper(), QString()), columna);
    return c;
}

// The column chosen in a list of columns; empty when none.
QString columna(const QComboBox *c)
{
    return c->currentData().toString();
}

} // namespace

TFRIncrementoTarifas::TFRIncrementoTarifas(QWidget *owner, TDM *dm)
    : QDialog(owner), QArticulos(DMEnUso(dm).connection()), m_dm(DMEnUso(dm))
{
    setObjectName(QStringLiteral("TFRIncrementoTarifas"));
    setWindowTitle(QStringLiteral("Operaciones sobre tarifas de artículos"));
    // A transaction of the window's own: accepting or undoing never touches work another window has
    // open on the connection's shared one, and closing another window never ends this one's.
    m_tx = std::make_unique<Transaction>(m_dm.connection());
    m_retencion = std::make_unique<DocumentoRetenido>(*m_tx, windowTitle());
    m_servicio = std::make_unique<TServicioIncrementoTarifas>(m_dm.connection(), *m_tx);
    QArticulos.setTransaction(m_tx.get());
    QArticulos.setObjectName(QStringLiteral("QArticulos"));
    QArticulos.setUpdateTable(QStringLiteral("TARTICULO"), QStringLiteral("CODIGO"));

    auto *raiz = new QVBoxLayout(this);
    auto *arriba = new QHBoxLayout;
    raiz->addLayout(arriba);

    // ---- filter ----
    auto *gf = new QGroupBox(QStringLiteral("Filtros"), this);
    gf->setObjectName(QStringLiteral("GBFiltros"));
    auto *ff = new QFormLayout(gf);
    auto edit = [&](const char *nombre, const QString &texto) {
        auto *e = new QLineEdit(texto, gf);
        e->setObjectName(QString::fromLatin1(nombre));
        return e;
    };
    EStart = edit("EStart", QStringLiteral("-"));
    EEnd = edit("EEnd", QString(25, QLatin1Char('Z')));
    EStartDesc = edit("EStartDesc", QString());
    CBModoDesc = new QComboBox(gf);
    CBModoDesc->setObjectName(QStringLiteral("CBModoDesc"));
    for (const char *modo : {"Comienza", "Contiene", "Termina"})
        CBModoDesc->addItem(TIdioma::instancia().traduce(QString::fromLatin1(modo)));
    CBModoDesc->setCurrentIndex(TServicioIncrementoTarifas::Contiene);
    RxLEProveedor = new QComboBox(gf);
    RxLEProveedor->setObjectName(QStringLiteral("RxLEProveedor"));
    RxLEFamilia = new QComboBox(gf);
    RxLEFamilia->setObjectName(QStringLiteral("RxLEFamilia"));
    RxLETemporada = new QComboBox(gf);
    RxLETemporada->setObjectName(QStringLiteral("RxLETemporada"));
    Connection &db = m_dm.connection();
    llenaLookup(RxLEProveedor, db, QStringLiteral("SELECT CODIGO, RAZONSOCIAL FROM TPROVEEDOR ORDER BY RAZONSOCIAL"));
    llenaLookup(RxLEFamilia, db, QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TFAMILIA ORDER BY DESCRIPCION"));
    llenaLookup(RxLETemporada, db, QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TACABADO ORDER BY DESCRIPCION"));
    auto etiqueta = [&](const char *nombre, const QString &texto) {
        auto *l = new QLabel(texto, gf);
        l->setObjectName(QString::fromLatin1(nombre));
        return l;
    };
    ff->addRow(etiqueta("LDesde", QStringLiteral("Desde código")), EStart);
    ff->addRow(etiqueta("LHasta", QStringLiteral("Hasta código")), EEnd);
    ff->addRow(etiqueta("LDescripcion", QStringLiteral("Descripción")), EStartDesc);
    ff->addRow(etiqueta("LModo", QStringLiteral("Descripción")), CBModoDesc);
    ff->addRow(etiqueta("LProveedor", QStringLiteral("Proveedor")), RxLEProveedor);
    ff->addRow(etiqueta("LFamilia", QStringLiteral("Familia")), RxLEFamilia);
    ff->addRow(etiqueta("LTemporada", QStringLiteral("Temporada")), RxLETemporada);
    arriba->addWidget(gf);

    // ---- operations ----
    auto *go = new QGroupBox(QStringLiteral("Operaciones"), this);
    go->setObjectName(QStringLiteral("GBOperaciones"));
    auto *lo = new QGridLayout(go);
    CBColumnaMultiplicar = lista(go, "CBColumnaMultiplicar", TServicioIncrementoTarifas::ColumnasMultiplicar());
    EMultiplicar = new QLineEdit(QStringLiteral("1,00"), go);
    EMultiplicar->setObjectName(QStringLiteral("EMultiplicar"));
    CBRedondeo = new QCheckBox(QStringLiteral("Aplicar redondeo"), go);
    CBRedondeo->setObjectName(QStringLiteral("CBRedondeo"));
    CBOrigen = lista(go, "CBOrigen", TServicioIncrementoTarifas::ColumnasTraspaso());
    CBDestino = lista(go, "CBDestino", TServicioIncrementoTarifas::ColumnasTraspaso());
    CBColumnaEscribir = lista(go, "CBColumnaEscribir", TServicioIncrementoTarifas::ColumnasEscribir());
    EValor = new QLineEdit(go);
    EValor->setObjectName(QStringLiteral("EValor"));

    auto accion = [this](QAction *&a, const char *nombre, const QString &texto) {
        a = new QAction(texto, this);
        a->setObjectName(QString::fromLatin1(nombre));
        addAction(a);
    };
    accion(AcFiltrar, "AcFiltrar", QStringLiteral("Filtrar"));
    accion(AcMultiplicar, "AcMultiplicar", QStringLiteral("Multiplicar"));
    accion(AcTraspasar, "AcTraspasar", QStringLiteral("Traspasar"));
    accion(AcEscribir, "AcEscribir", QStringLiteral("Escribir"));
    accion(AcRebajas, "AcRebajas", QStringLiteral("Establecer Rebajas"));
    accion(AcEtiquetas, "AcEtiquetas", QStringLiteral("Etiquetas de Stock"));
    accion(AcAceptar, "AcAceptar", QStringLiteral("Aceptar"));
    accion(AcDeshacer, "AcDeshacer", QStringLiteral("Salir"));
    accion(AcIniciar, "AcIniciar", QStringLiteral("Iniciar Transaccion"));
    accion(AcVerArticulo, "AcVerArticulo", QStringLiteral("Ver artículo"));
    AcVerArticulo->setShortcut(QKeySequence(Qt::Key_F3));
    auto boton = [](QWidget *padre, QAction *a) {
        auto *b = new QPushButton(a->text(), padre);
        b->setObjectName(QStringLiteral("B") + a->objectName().mid(2));
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, a, &QAction::trigger);
        QObject::connect(a, &QAction::changed, b, [a, b] {
            b->setEnabled(a->isEnabled());
            b->setText(a->text());
        });
        return b;
    };
    int f = 0;
    lo->addWidget(CBColumnaMultiplicar, f, 0);
    lo->addWidget(EMultiplicar, f, 1);
    lo->addWidget(CBRedondeo, f, 2);
    lo->addWidget(boton(go, AcMultiplicar), f++, 3);
    lo->addWidget(CBOrigen, f, 0);
    lo->addWidget(CBDestino, f, 1);
    lo->addWidget(boton(go, AcTraspasar), f++, 3);
    lo->addWidget(CBColumnaEscribir, f, 0);
    lo->addWidget(EValor, f, 1);
    lo->addWidget(boton(go, AcEscribir), f++, 3);

    auto *gr = new QGroupBox(QStringLiteral("Rabajas / Promociones"), go);
    gr->setObjectName(QStringLiteral("GBRebajas"));
    auto *lr = new QHBoxLayout(gr);
    DTPInicio = new FechaEdit(QDate::currentDate(), gr);
    DTPInicio->setObjectName(QStringLiteral("DTPInicio"));
    DTPFin = new FechaEdit(QDate::currentDate(), gr);
    DTPFin->setObjectName(QStringLiteral("DTPFin"));
    for (QDateEdit *d : {DTPInicio, DTPFin}) {
        d->setDisplayFormat(kFormatoFecha);
        d->setCalendarPopup(true);
    }
    auto *ld = new QLabel(QStringLiteral("Descuento Rebajas"), gr);
    ld->setObjectName(QStringLiteral("LDescuentoRebajas"));
    EDescuentoRebajas = new TFnpNumericEdit(gr);
    EDescuentoRebajas->setObjectName(QStringLiteral("EDescuentoRebajas"));
    EDescuentoRebajas->setDecimals(2);
    lr->addWidget(DTPInicio);
    lr->addWidget(DTPFin);
    lr->addWidget(ld);
    lr->addWidget(EDescuentoRebajas);
    lr->addWidget(boton(gr, AcRebajas));
    lo->addWidget(gr, f++, 0, 1, 4);
    CBAcumular = new QCheckBox(QStringLiteral("Acumular Etiquetas"), go);
    CBAcumular->setObjectName(QStringLiteral("CBAcumular"));
    lo->addWidget(CBAcumular, f, 0);
    lo->addWidget(boton(go, AcEtiquetas), f++, 3);
    arriba->addWidget(go, 1);

    DBGArticulos = new DBGrid(this);
    DBGArticulos->setObjectName(QStringLiteral("DBGArticulos"));
    DBGArticulos->setEditTriggers(QAbstractItemView::AllEditTriggers);
    raiz->addWidget(DBGArticulos, 1);

    auto *pie = new QHBoxLayout;
    for (QAction *a : {AcFiltrar, AcIniciar, AcVerArticulo})
        pie->addWidget(boton(this, a));
    pie->addStretch(1);
    LEstado = new QLabel(this);
    LEstado->setObjectName(QStringLiteral("LEstado"));
    pie->addWidget(LEstado);
    pie->addStretch(1);
    pie->addWidget(boton(this, AcAceptar));
    pie->addWidget(boton(this, AcDeshacer));
    raiz->addLayout(pie);

    const std::pair<QAction *, void (TFRIncrementoTarifas::*)()> acciones[] = {
        {AcFiltrar, &TFRIncrementoTarifas::AcFiltrarExecute},       {AcMultiplicar, &TFRIncrementoTarifas::AcMultiplicarExecute},
        {AcTraspasar, &TFRIncrementoTarifas::AcTraspasarExecute},   {AcEscribir, &TFRIncrementoTarifas::AcEscribirExecute},
        {AcRebajas, &TFRIncrementoTarifas::AcRebajasExecute},       {AcEtiquetas, &TFRIncrementoTarifas::AcEtiquetasExecute},
        {AcAceptar, &TFRIncrementoTarifas::AcAceptarExecute},       {AcDeshacer, &TFRIncrementoTarifas::AcDeshacerExecute},
        {AcIniciar, &TFRIncrementoTarifas::AcIniciarExecute},       {AcVerArticulo, &TFRIncrementoTarifas::AcVerArticuloExecute},
    };
    for (const auto &[a, m] : acciones) {
        auto metodo = m;
        connect(a, &QAction::triggered, this, [this, metodo] {
            runGuarded([&] { (this->*metodo)(); });
            ActualizaAcciones();
        });
    }
    for (QLineEdit *e : {EStart, EEnd, EStartDesc})
        connect(e, &QLineEdit::textEdited, this, [this] { FiltroCambiado(); });
    for (QComboBox *c : {CBModoDesc, RxLEProveedor, RxLEFamilia, RxLETemporada})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { FiltroCambiado(); });
    KeyFilter::install(this);
    ActualizaAcciones();
}

TFRIncrementoTarifas::~TFRIncrementoTarifas()
{
    DBGArticulos->setDataSet(nullptr);
    // Nothing the user did not accept survives the window.
    try {
        QArticulos.close();
        m_servicio->Deshacer();
    } catch (...) {
    }
    m_retencion.reset();
}

QVariant TFRIncrementoTarifas::elegido(const QComboBox *c) const
{
    return c->currentIndex() <= 0 ? QVariant() : c->currentData();
}

TServicioIncrementoTarifas::Filtro TFRIncrementoTarifas::FiltroActual() const
{
    TServicioIncrementoTarifas::Filtro f;
    f.desde = EStart->text();
    f.hasta = EEnd->text();
    f.descripcion = EStartDesc->text();
    f.modo = CBModoDesc->currentIndex();
    f.proveedor = elegido(RxLEProveedor);
    f.familia = elegido(RxLEFamilia);
    f.temporada = elegido(RxLETemporada);
    return f;
}

void TFRIncrementoTarifas::FiltroCambiado()
{
    DBGArticulos->setDataSet(nullptr);
    QArticulos.close();
    ActualizaAcciones();
}

void TFRIncrementoTarifas::ActualizaAcciones()
{
    const bool grid = GridAbierto();
    const bool tx = m_servicio->EnTransaccion();
    for (QAction *a : {AcMultiplicar, AcTraspasar, AcRebajas, AcEtiquetas, AcVerArticulo})
        a->setEnabled(grid);
    AcAceptar->setEnabled(tx);
    AcIniciar->setEnabled(!tx);
    AcDeshacer->setText(TIdioma::instancia().traduce(tx ? QStringLiteral("Deshacer") : QStringLiteral("Salir")));
}

void TFRIncrementoTarifas::abreGrid()
{
    const auto c = TServicioIncrementoTarifas::CondicionFiltro(FiltroActual());
    // The placeholders of the condition become named parameters of the grid query.
    QString texto = c.texto;
    QStringList nombres;
    for (int i = 0, n = 0; i < texto.size(); ++i) {
        if (texto.at(i) == QLatin1Char('?')) {
            const QString nombre = QStringLiteral(":F%1").arg(n++);
            texto.replace(i, 1, nombre);
            nombres << nombre.mid(1);
            i += nombre.size() - 1;
        }
    }
    const QVariant actual = QArticulos.active() && !QArticulos.isEmpty() ? QArticulos.fieldValue(QStringLiteral("CODIGO")) : QVariant();
    QArticulos.close();
    QArticulos.clearParams();
    QArticulos.setSql({QStringLiteral("Select * from tarticulo where ") + texto, QStringLiteral("ORDER BY CODIGO")});
    for (int i = 0; i < nombres.size(); ++i)
        QArticulos.setParam(nombres.at(i), c.valores.at(i));
    QArticulos.open();
    static const QStringList columnas{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("TARIFA1"),
                                      QStringLiteral("TARIFA2"), QStringLiteral("PVP"), QStringLiteral("PRECIOCOMPRA"),
                                      QStringLiteral("DESCUENTOREBAJAS"), QStringLiteral("FECHAINIREBAJAS"),
                                      QStringLiteral("FECHAFINREBAJAS"), QStringLiteral("C_FAMILIA"), QStringLiteral("C_SECCION"),
                                      QStringLiteral("SELECCIONIMPORTACION")};
    for (int i = 0; i < QArticulos.fieldCount(); ++i) {
        Field *fl = QArticulos.field(i);
        // Only the shown columns but the code are edited in the grid.
        fl->setReadOnly(!columnas.contains(fl->fieldName()) || fl->fieldName() == QLatin1String("CODIGO"));
    }
    if (DBGArticulos->dataSet() != &QArticulos) {
        DBGArticulos->setDataSet(&QArticulos);
        DBGArticulos->dataModel()->setColumns(columnas);
    }
    if (!actual.isNull())
        QArticulos.locate(QStringLiteral("CODIGO"), actual);
    // Counted in the window's transaction, so the count sees its own pending changes.
    Statement cuenta(m_dm.connection(), m_tx.get());
    cuenta.prepare(QStringLiteral("Select count(codigo) from tarticulo where ") + c.texto);
    for (int i = 0; i < c.valores.size(); ++i)
        cuenta.setParam(i, c.valores.at(i));
    cuenta.execute();
    Row fila;
    const QVariant n = cuenta.fetch(fila) && !fila.isEmpty() ? fila.first() : QVariant();
    cuenta.close();
    LEstado->setText(QString::number(n.toInt()) + TIdioma::instancia().traduce(QStringLiteral(" Artículos")));
}

void TFRIncrementoTarifas::cambiados(int n)
{
    abreGrid();
    LEstado->setText(QString::number(n) + TIdioma::instancia().traduce(QStringLiteral(" Artículos cambiados")));
}

void TFRIncrementoTarifas::AcFiltrarExecute()
{
    // The filter is checked before anything starts.
    TServicioIncrementoTarifas::CondicionFiltro(FiltroActual());
    m_servicio->Iniciar();
    abreGrid();
}

void TFRIncrementoTarifas::AcMultiplicarExecute()
{
    const QString col = columna(CBColumnaMultiplicar);
    if (col.isEmpty())
        throw DataSetError(TIdioma::instancia().traduce(QStringLiteral("debe seleccionar la tarifa que quiere modificar")));
    if (!TUtilMensajes::Pregunta(QStringLiteral("MSG_CAMBIA_PRECIO")))
        return;
    cambiados(m_servicio->Multiplicar(FiltroActual(), col, EMultiplicar->text(), CBRedondeo->isChecked()));
}

void TFRIncrementoTarifas::AcTraspasarExecute()
{
    const TIdioma &i = TIdioma::instancia();
    if (columna(CBOrigen).isEmpty())
        throw DataSetError(i.traduce(QStringLiteral("debe seleccionar una tarifa de origen")));
    if (columna(CBDestino).isEmpty())
        throw DataSetError(i.traduce(QStringLiteral("debe seleccionar una tarifa de destino")));
    if (!TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_COPIA_TARIFA"), {CBOrigen->currentText(), CBDestino->currentText()}))
        return;
    cambiados(m_servicio->Traspasar(FiltroActual(), columna(CBOrigen), columna(CBDestino)));
}

void TFRIncrementoTarifas::AcEscribirExecute()
{
    const TIdioma &i = TIdioma::instancia();
    if (columna(CBColumnaEscribir).isEmpty())
        throw DataSetError(i.traduce(QStringLiteral("debe seleccionar una columna")));
    if (EValor->text().isEmpty())
        throw DataSetError(i.traduce(QStringLiteral("debe escribir un valor a asignar")));
    if (!TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_CAMBIA_ARTICULO"), {EValor->text(), CBColumnaEscribir->currentText()}))
        return;
    cambiados(m_servicio->Escribir(FiltroActual(), columna(CBColumnaEscribir), EValor->text(), kFormatoFecha));
}

void TFRIncrementoTarifas::AcRebajasExecute()
{
    if (!TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_PERIODO_REBAJAS"), {DTPInicio->date().toString(kFormatoFecha),
                                                                           DTPFin->date().toString(kFormatoFecha)}))
        return;
    cambiados(m_servicio->EstablecerRebajas(FiltroActual(), DTPInicio->date(), DTPFin->date(), EDescuentoRebajas->Value()));
}

void TFRIncrementoTarifas::AcEtiquetasExecute()
{
    const QVariant temporada = elegido(RxLETemporada);
    if (temporada.isNull())
        throw DataSetError(TIdioma::instancia().traduce(QStringLiteral("Debe al menos seleccionar una temporada")));
    if (!TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_ETIQUETA_TEMPORADA"), {temporada.toString()}))
        return;
    m_servicio->EtiquetasStock(temporada.toInt(), CBAcumular->isChecked());
    TUtilMensajes::Aviso(QStringLiteral("WRN_PROCESO_TERMINADO"));
}

void TFRIncrementoTarifas::AcAceptarExecute()
{
    if (QArticulos.active() && QArticulos.isEditing())
        QArticulos.post();
    m_servicio->Aceptar();
    if (GridAbierto())
        abreGrid();
}

void TFRIncrementoTarifas::AcDeshacerExecute()
{
    if (!m_servicio->EnTransaccion()) {
        reject();
        return;
    }
    if (QArticulos.active() && QArticulos.isEditing())
        QArticulos.cancel();
    m_servicio->Deshacer();
    if (GridAbierto())
        abreGrid();
}

void TFRIncrementoTarifas::AcIniciarExecute()
{
    m_servicio->Iniciar();
}

void TFRIncrementoTarifas::AcVerArticuloExecute()
{
    if (!GridAbierto() || QArticulos.isEmpty())
        return;
    const QVariant codigo = QArticulos.fieldValue(QStringLiteral("CODIGO"));
    DataSet &t = m_dm.TArticulo;
    if (!t.active())
        t.open();
    if (!t.locate(QStringLiteral("CODIGO"), codigo))
        throw DataSetError(TIdioma::instancia().traduce(QStringLiteral("No se encuentra el código")));
    auto w = TRegistroVentanas::CrearVentana(QStringLiteral("TFRCDatosArticulo"), this);
    DialogService::instance().execDialog(*w);
}

void TFRIncrementoTarifas::done(int r)
{
    if (m_servicio->EnTransaccion()) {
        const int respuesta = TUtilMensajes::PreguntaCancelar(QStringLiteral("MSG_OPERACION_PENDIENTE"));
        if (respuesta == TUtilMensajes::Cancelar)
            return;
        const bool ok = runGuarded([&] {
            if (respuesta == TUtilMensajes::Si)
                AcAceptarExecute();
            else
                AcDeshacerExecute();
        });
        if (!ok)
            return;
    }
    runGuarded([this] {
        if (m_dm.TArticulo.active())
            m_dm.TArticulo.refresh();
    });
    QDialog::done(r);
}

void TFRIncrementoTarifas::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (m_mostrada)
        return;
    m_mostrada = true;
    TIdioma::instancia().DiccionarioFormlario(this);
    ActualizaAcciones();
}
