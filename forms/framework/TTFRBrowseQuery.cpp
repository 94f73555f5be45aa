/*
 * Shows the rows of a query in the browse window through a private copy of it, QDatos. The filter
 * controls (quick filter, period, between values, boolean switches, master-detail, ordering) do
 * not filter rows in memory: each one edits the statement model m_modelo inside cambia, and
 * Reabrir turns that model into SQL and parameters, reopens QDatos and goes back to the row with
 * the last CODIGO. Record actions find that same CODIGO in TablaReal and act on that table. While
 * activando is set, the control handlers do nothing, so setting up the controls in FormShow and
 * Releer runs no filter. m_fijandoPeriodo does the same while both dates are being set together.
 */
#include "forms/framework/TTFRBrowseQuery.h"
#include "forms/framework/TPropiedadesColumnas.h"

#include "forms/framework/TextoFechaFiltro.h"
#include "forms/framework/TextosBrowse.h"
#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "data/TRegistroVentanas.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Query.h"
#include "platform/db/SilentAbort.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/FechaEdit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Picks the connection for the copy. It takes the given query's connection first, then the
// connection of TablaModificar when it is a Table or a Query, then the global data module's. With
// none of these it raises a translated message.
Connection &conexionDe(Query *q, DataSet *t)
{
    if (q)
        return q->connection();
    if (auto *tb = qobject_cast<Table *>(t))
        return tb->connection();
    if (auto *qq = qobject_cast<Query *>(t))
        return qq->connection();
    if (TDM *dm = TDM::Global())
        return dm->connection();
    throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_EJERCICIO")));
}

QDate finDeMes(int anio, int mes)
{
    // Day 1 of the month, plus one month, minus one day. For month 4 this is day 1 of month 5
    // minus one, which is day 30 of month 4. February comes out as day 28 or 29 by itself.
    return QDate(anio, mes, 1).addMonths(1).addDays(-1);
}

} // namespace

TTFRBrowseQuery::TTFRBrowseQuery(QWidget *owner, Query *QueryGestionar, DataSet *TablaModificar)
    : TTFRBrowse(owner, nullptr), TablaReal(TablaModificar), m_origen(QueryGestionar)
{
    setObjectName(QStringLiteral("TTFRBrowseQuery"));
    QDatos = new Query(conexionDe(QueryGestionar, TablaModificar), this);
    QDatos->setObjectName(QStringLiteral("QDatos"));
    setDatasetDatos(QDatos);
    // TablaReal is opened now so that record actions and closing can locate rows in it without
    // opening it first.
    if (TablaReal && !TablaReal->active())
        TablaReal->open();
    if (QueryGestionar)
        setSQL(QueryGestionar->sql());
    // The prepared query's field settings pass to the copy each time it is opened (fields are
    // kept by name across opens, so this only fills those seen for the first time).
    QDatos->afterOpen = [this](DataSet &d) {
        // Bank accounts read as on their cards: digit strings with their zeros, never as amounts.
        TDMPadre::EnlazaDatosBancarios(d);
        // Without a source query there are no field settings to copy, so only the bank-account
        // setup runs.
        if (!m_origen)
            return;
        for (int i = 0; i < d.fieldCount(); ++i) {
            Field *f = d.field(i);
            Field *o = m_origen->findField(f->fieldName());
            if (!o)
                continue;
            f->setDisplayLabel(o->displayLabel());
            if (o->onGetText)
                f->onGetText = o->onGetText;
            if (o->onSetText)
                f->onSetText = o->onSetText;
            // The display format is copied only for numeric and date/time fields; for other types
            // a format would change how the text reads.
            if (!o->displayFormat().isEmpty() && (fieldtype::isNumeric(o->dataType()) || fieldtype::isDateTime(o->dataType())))
                f->setDisplayFormat(o->displayFormat());
            f->setVisible(o->visible());
        }
    };
    construyeGrupos();
}

TTFRBrowseQuery::~TTFRBrowseQuery() = default;

QString TTFRBrowseQuery::Origen(const Field *f) const
{
    // Origenes is looked up by the upper-case field name. With no entry, the name is prefixed with
    // AliasPorDefecto when that is set: alias A and field NOMBRE give A.NOMBRE; with no alias,
    // just NOMBRE.
    const auto it = Origenes.constFind(f->fieldName().toUpper());
    if (it != Origenes.constEnd())
        return *it;
    return AliasPorDefecto.isEmpty() ? f->fieldName() : AliasPorDefecto + QLatin1Char('.') + f->fieldName();
}

void TTFRBrowseQuery::CargarColumnas()
{
    // After the base has loaded the layout, Junto moves each key column to sit just after its
    // value column.
    TTFRBrowse::CargarColumnas();
    if (Junto.isEmpty() || !DatasetDatos())
        return;
    QList<TColumna> &columnas = GuardaColumnas.GridCols;
    // Only the default layout (one column per visible field, in the query's order) is rearranged:
    // a stored one is the user's.
    QStringList visibles;
    for (int i = 0; i < DatasetDatos()->fieldCount(); ++i)
        if (DatasetDatos()->field(i)->visible())
            visibles << DatasetDatos()->field(i)->fieldName();
    // A layout with a different column count, or a different order of visible fields, is taken as
    // stored and is left alone.
    if (columnas.size() != visibles.size())
        return;
    for (int i = 0; i < columnas.size(); ++i)
        if (columnas.at(i).FieldName.compare(visibles.at(i), Qt::CaseInsensitive) != 0)
            return;
    auto posicion = [&columnas](const QString &nombre) {
        for (int i = 0; i < columnas.size(); ++i)
            if (columnas.at(i).FieldName.compare(nombre, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    for (auto it = Junto.constBegin(); it != Junto.constEnd(); ++it) {
        const int desde = posicion(it.key());
        // A pair whose columns are not both in the layout is skipped.
        if (desde < 0 || posicion(it.value()) < 0)
            continue;
        const TColumna c = columnas.takeAt(desde);
        // The target's position is looked up again after takeAt. With A,B,C,D and D paired to A, D
        // leaves index 3, A is still at 0, and D goes in at 1, giving A,D,B,C.
        columnas.insert(posicion(it.value()) + 1, c);
    }
    // Hands the rearranged list to the grid.
    GuardaColumnas.Aplicar();
}

void TTFRBrowseQuery::setSQL(const QStringList &lineas)
{
    // The model and the query both get the lines, so the first Reabrir starts from this statement
    // with no filters.
    m_modelo.setBase(lineas);
    QDatos->setSql(lineas);
}

void TTFRBrowseQuery::construyeGrupos()
{
    // Builds the period, boolean and between-values groups, placed at positions 1, 2 and 3 of the
    // left panel, plus the hidden SQL view. Every group starts hidden; FormShow and Releer decide
    // what shows.
    GroupBox1->setVisible(false);

    GBFiltroPeriodo = new QGroupBox(QStringLiteral("Filtro Periodo"), PLeft);
    GBFiltroPeriodo->setObjectName(QStringLiteral("GBFiltroPeriodo"));
    auto *lp = new QVBoxLayout(GBFiltroPeriodo);
    CBPorPeriodo = new QCheckBox(QStringLiteral("Periodo"), GBFiltroPeriodo);
    CBPorPeriodo->setObjectName(QStringLiteral("CBPorPeriodo"));
    CBFiltroFechas = new QComboBox(GBFiltroPeriodo);
    CBFiltroFechas->setObjectName(QStringLiteral("CBFiltroFechas"));
    DTPIni = new FechaEdit(GBFiltroPeriodo);
    DTPIni->setObjectName(QStringLiteral("DTPIni"));
    DTPFin = new FechaEdit(GBFiltroPeriodo);
    DTPFin->setObjectName(QStringLiteral("DTPFin"));
    for (QDateEdit *e : {DTPIni, DTPFin}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    PMFecha = new QMenu(this);
    PMFecha->setObjectName(QStringLiteral("PMFecha"));
    PMMes = new QMenu(this);
    PMMes->setObjectName(QStringLiteral("PMMes"));
    PMTrimestre = new QMenu(this);
    PMTrimestre->setObjectName(QStringLiteral("PMTrimestre"));
    auto *botones = new QHBoxLayout;
    for (auto [menu, texto] : {std::pair{PMFecha, QStringLiteral("Intervalo")}, std::pair{PMMes, QStringLiteral("Mes")},
                               std::pair{PMTrimestre, QStringLiteral("Trimestre")}}) {
        auto *b = new QToolButton(GBFiltroPeriodo);
        b->setText(texto);
        b->setMenu(menu);
        b->setPopupMode(QToolButton::InstantPopup);
        botones->addWidget(b);
    }
    lp->addWidget(CBPorPeriodo);
    lp->addWidget(CBFiltroFechas);
    lp->addWidget(DTPIni);
    lp->addWidget(DTPFin);
    lp->addLayout(botones);
    // The tag is a number of days back from today: 0 gives today only, 31 gives today minus 31
    // days to today, and -1 stands for the current month from day 1 to its last day.
    const std::pair<const char *, int> intervalos[] = {{"De &Hoy", 0}, {"De un &Mes atras", 31}, {"De Este Mes", -1}};
    for (const auto &[texto, tag] : intervalos) {
        QAction *a = PMFecha->addAction(QString::fromUtf8(texto));
        connect(a, &QAction::triggered, this, [this, tag = tag] {
            const QDate hoy = QDate::currentDate();
            // These shortcuts pass reaplicar as true, so the filter is applied at once. They are
            // enabled only while the period switch is on.
            if (tag == -1)
                PonerPeriodo(QDate(hoy.year(), hoy.month(), 1), finDeMes(hoy.year(), hoy.month()), true);
            else
                PonerPeriodo(hoy.addDays(-tag), hoy, true);
        });
    }
    const char *meses[] = {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto",
                           "Septiembre", "Octubre", "Noviembre", "Diciembre"};
    // Month items use the current year and apply only when a period filter is already active;
    // otherwise they just set the dates.
    for (int m = 1; m <= 12; ++m) {
        QAction *a = PMMes->addAction(QString::fromUtf8(meses[m - 1]));
        connect(a, &QAction::triggered, this, [this, m] {
            const int y = QDate::currentDate().year();
            PonerPeriodo(QDate(y, m, 1), finDeMes(y, m), false);
        });
    }
    const char *trimestres[] = {"1º trimestre", "2º trimestre", "3º trimestre", "4º trimestre"};
    for (int t = 0; t < 4; ++t) {
        QAction *a = PMTrimestre->addAction(QString::fromUtf8(trimestres[t]));
        // Quarter t covers months 1+3t to 3+3t: t=2 runs from day 1 of month 7 to the last day of
        // month 9.
        const int mes = 1 + 3 * t;
        connect(a, &QAction::triggered, this, [this, mes] {
            const int y = QDate::currentDate().year();
            PonerPeriodo(QDate(y, mes, 1), finDeMes(y, mes + 2), false);
        });
    }
    // The switch enables the period controls together with the interval shortcuts. Outside setup
    // it applies the filter, or removes it, through AplicarPeriodo.
    connect(CBPorPeriodo, &QCheckBox::toggled, this, [this](bool on) {
        DTPIni->setEnabled(on);
        DTPFin->setEnabled(on);
        CBFiltroFechas->setEnabled(on);
        for (QAction *a : PMFecha->actions())
            a->setEnabled(on);
        if (!activando)
            Guardado([this] {
                AplicarPeriodo();
                if (CBPorPeriodo->isChecked())
                    DTPIni->setFocus();
            });
    });
    for (QDateEdit *e : {DTPIni, DTPFin})
        connect(e, &QDateEdit::dateChanged, this, [this] {
            // Enter in a date edit signals its date again even when unchanged: one change, one filter.
            const std::pair fechas{DTPIni->date(), DTPFin->date()};
            if (fechas == m_fechasVistas)
                return;
            m_fechasVistas = fechas;
            // A date change re-filters only when a period filter is active and neither setup nor
            // PonerPeriodo is setting the dates.
            if (!activando && !m_fijandoPeriodo && m_modelo.activo(TSQLBrowse::Periodo))
                Guardado([this] { AplicarPeriodo(); });
        });
    LayoutIzquierda->insertWidget(1, GBFiltroPeriodo);

    GBFiltroBoolean = new QGroupBox(PLeft);
    GBFiltroBoolean->setObjectName(QStringLiteral("GBFiltroBoolean"));
    auto *lb = new QVBoxLayout(GBFiltroBoolean);
    // Four three-state switches, hidden until FormShow matches them with the filters given through
    // AddFiltroBoolean.
    for (int i = 0; i < 4; ++i) {
        CBfiltrosBoolean[i] = new QCheckBox(GBFiltroBoolean);
        CBfiltrosBoolean[i]->setObjectName(QStringLiteral("CBfiltrosBoolean%1").arg(i + 1));
        CBfiltrosBoolean[i]->setTristate(true);
        CBfiltrosBoolean[i]->setVisible(false);
        lb->addWidget(CBfiltrosBoolean[i]);
        connect(CBfiltrosBoolean[i], &QCheckBox::stateChanged, this, [this, i] {
            if (!activando)
                Guardado([this, i] { AplicarBoolean(i); });
        });
    }
    LayoutIzquierda->insertWidget(2, GBFiltroBoolean);

    GBFiltroNumerico = new QGroupBox(QStringLiteral("Entre Valores"), PLeft);
    GBFiltroNumerico->setObjectName(QStringLiteral("GBFiltroNumerico"));
    auto *ln = new QVBoxLayout(GBFiltroNumerico);
    CBFiltroNumerico = new QComboBox(GBFiltroNumerico);
    CBFiltroNumerico->setObjectName(QStringLiteral("CBFiltroNumerico"));
    ENumericoInicial = new QLineEdit(GBFiltroNumerico);
    ENumericoInicial->setObjectName(QStringLiteral("ENumericoInicial"));
    ENumericoFinal = new QLineEdit(GBFiltroNumerico);
    ENumericoFinal->setObjectName(QStringLiteral("ENumericoFinal"));
    RxSbActivarFiltroNumerico = new QToolButton(GBFiltroNumerico);
    RxSbActivarFiltroNumerico->setObjectName(QStringLiteral("RxSbActivarFiltroNumerico"));
    RxSbActivarFiltroNumerico->setCheckable(true);
    RxSbActivarFiltroNumerico->setText(QStringLiteral("Entre Valores"));
    ln->addWidget(CBFiltroNumerico);
    ln->addWidget(ENumericoInicial);
    ln->addWidget(ENumericoFinal);
    ln->addWidget(RxSbActivarFiltroNumerico);
    connect(RxSbActivarFiltroNumerico, &QToolButton::toggled, this, [this] {
        // The between-values button applies nothing unless numeric filters were enabled for this
        // list.
        if (!activando && TieneFiltrosNumerico)
            Guardado([this] { AplicarNumerico(); });
    });
    LayoutIzquierda->insertWidget(3, GBFiltroNumerico);

    // A read-only view of the statement last run; Reabrir fills it and AcQuery, added to the
    // grid's menu, shows or hides it.
    MQuery = new QPlainTextEdit(PLeft);
    MQuery->setObjectName(QStringLiteral("MQuery"));
    MQuery->setReadOnly(true);
    MQuery->setVisible(false);
    LayoutIzquierda->addWidget(MQuery);
    AcQuery = new QAction(QStringLiteral("Query"), this);
    AcQuery->setObjectName(QStringLiteral("AcQuery"));
    connect(AcQuery, &QAction::triggered, this, [this] { MQuery->setVisible(!MQuery->isVisible()); });
    DBGDatos->addAction(AcQuery);
    DBGDatos->addAction(AcReleer);
    GBFiltroPeriodo->setVisible(false);
    GBFiltroBoolean->setVisible(false);
    GBFiltroNumerico->setVisible(false);
}

void TTFRBrowseQuery::AddFiltroBoolean(const QString &Caption, const QString &textofiltro, bool Tipo, int Estado)
{
    // At most four boolean filters are kept; any later call is ignored. Estado reads 1 as checked,
    // 2 as partly checked and any other value as unchecked.
    if (NumeroFiltroBoolean >= 4)
        return;
    TFiltroBoolean &f = FiltroBoolean[NumeroFiltroBoolean++];
    f.Caption = Caption;
    f.TextoFiltro = textofiltro;
    f.TipoFiltro = Tipo;
    f.Estado = Estado;
}

// ---------------------------------------------------------------------------------------------

void TTFRBrowseQuery::Reabrir()
{
    // Kept so the quick-filter field choice survives llenaListas and the reopen.
    const int indiceFiltro = CBFiltroRS->currentIndex();
    if (QDatos->active()) {
        Field *c = QDatos->findField(QStringLiteral("CODIGO"));
        // An empty list, or one with no CODIGO column, leaves LastCode null, so the list is not
        // moved back to any row afterwards.
        LastCode = c && QDatos->rowCount() > 0 ? c->value() : QVariant();
        if (Field *g = DBGDatos->selectedField())
            GridSelectedField = g->fieldName();
    } else if (TablaReal && TablaReal->active() && TablaReal->rowCount() > 0) {
        if (Field *c = TablaReal->findField(QStringLiteral("CODIGO")))
            LastCode = c->value();
    }
    QDatos->disableControls();
    // Controls stay disabled during the reopen; the destructor turns them back on even when open
    // throws.
    struct Habilita {
        Query *q;
        ~Habilita() { q->enableControls(); }
    } habilita{QDatos};
    QDatos->close();
    QDatos->setSql(m_modelo.lineas());
    // Parameters are set after the SQL, because setSql may replace the statement's parameter list.
    ponParametros(*QDatos);
    QDatos->open();
    if (!LastCode.isNull() && QDatos->findField(QStringLiteral("CODIGO"))) {
        // Failing to go back to the code is not an error; the list simply stays at its first row.
        try {
            vuelveAlCodigo(LastCode);
        } catch (...) {
        }
    }
    if (!GridSelectedField.isEmpty()) {
        // Puts the cursor back in the column that was selected, on the current row.
        const int c = DBGDatos->dataModel()->columnOf(GridSelectedField);
        if (c >= 0 && DBGDatos->currentIndex().isValid())
            DBGDatos->setCurrentIndex(DBGDatos->dataModel()->index(DBGDatos->currentIndex().row(), c));
    }
    MQuery->setPlainText(QDatos->sqlText());
    llenaListas();
    // The index is put back only if it is still in range after the lists were refilled.
    if (indiceFiltro >= 0 && indiceFiltro < CBFiltroRS->count())
        CBFiltroRS->setCurrentIndex(indiceFiltro);
}

void TTFRBrowseQuery::ponParametros(Query &q) const
{
    // The model's parameters come first. An applied master-detail filter then adds a parameter
    // named after CampoMaster, holding the master's current value, or null when the master is
    // closed or empty.
    q.clearParams();
    const QVariantMap p = m_modelo.parametros();
    for (auto it = p.begin(); it != p.end(); ++it)
        q.setParam(it.key(), it.value());
    if (TFiltroMasterDetail *md = FiltroMasterDetail ? FiltroMasterDetail->Aplicado() : nullptr) {
        QVariant v;
        if (md->TablaMaster && md->TablaMaster->active() && md->TablaMaster->rowCount() > 0)
            v = md->TablaMaster->fieldValue(md->CampoMaster);
        q.setParam(md->CampoMaster, v);
    }
}

void TTFRBrowseQuery::vuelveAlCodigo(const QVariant &codigo)
{
    // A record the new filter leaves out must not cost reading the whole list to learn it.
    Field *c = QDatos->fieldByName(QStringLiteral("CODIGO"));
    // Only rows already read are scanned. setRecNo counts from 1, so a match at index 4 becomes
    // record 5.
    const int leidas = QDatos->rowCount();
    for (int i = 0; i < leidas; ++i) {
        bool igual = false;
        QDatos->withRow(i, [&] { igual = QVariant::compare(c->value(), codigo) == QPartialOrdering::Equivalent; });
        if (igual) {
            QDatos->setRecNo(i + 1);
            return;
        }
    }
    // locate goes on reading rows, so it is called only when more rows remain and a one-row query
    // has confirmed that the code is in the list.
    if (QDatos->canFetchMore() && listaContiene(codigo))
        QDatos->locate(QStringLiteral("CODIGO"), codigo);
}

bool TTFRBrowseQuery::listaContiene(const QVariant &codigo)
{
    const Field *c = QDatos->fieldByName(QStringLiteral("CODIGO"));
    // A calculated or lookup CODIGO cannot be tested in SQL, so it is taken as present and locate
    // does the search.
    if (c->kind() != FieldKind::Data)
        return true;
    // The list's own statement as a derived table, its columns renamed by position (a list may
    // repeat a column name), so the engine takes the code's condition into it and finds the row
    // by its key.
    QStringList columnas;
    for (int i = 0; i < QDatos->fieldCount(); ++i)
        if (QDatos->field(i)->kind() == FieldKind::Data)
            columnas << QStringLiteral("C%1").arg(QDatos->field(i)->dataIndex());
    if (!m_busca)
        m_busca = new Query(QDatos->connection(), this);
    // The same transaction and parameters as the list are used, so the check sees the same rows
    // the list does.
    m_busca->setTransaction(QDatos->transaction());
    m_busca->setSql(QStringList{QStringLiteral("SELECT FIRST 1 1 FROM (")} + TSQLBrowse::sinOrden(QDatos->sql())
                    + QStringList{QStringLiteral(") QV_LISTA (%1) WHERE QV_LISTA.C%2 = :QV_CODIGO").arg(columnas.join(QLatin1Char(',')))
                                      .arg(c->dataIndex())});
    ponParametros(*m_busca);
    m_busca->setParam(QStringLiteral("QV_CODIGO"), codigo);
    try {
        m_busca->open();
    } catch (const std::exception &) {
        // A statement that cannot be a derived table (a common table expression): the list is
        // searched as it comes.
        return true;
    }
    // An empty result means the filter leaves the code out, so the list stays where it is.
    const bool hay = !m_busca->isEmpty();
    m_busca->close();
    return hay;
}

void TTFRBrowseQuery::cambia(const std::function<void()> &f)
{
    // A full copy of the model is taken, so a failed reopen can restore every filter at once.
    const TSQLBrowse antes = m_modelo;
    f();
    try {
        Reabrir();
    } catch (...) {
        // The database refused the new statement: the list goes back to what it showed.
        m_modelo = antes;
        try {
            Reabrir();
        } catch (...) {
        }
        // A failure of the second reopen is swallowed; the first error is raised again so the
        // caller's Guardado shows it.
        throw;
    }
}

QList<Field *> TTFRBrowseQuery::camposFecha() const
{
    QList<Field *> r;
    for (int i = 0; i < QDatos->fieldCount(); ++i) {
        Field *f = QDatos->field(i);
        // Only visible Date and DateTime fields can take a period filter; Time fields are left
        // out.
        if (f->visible() && (f->dataType() == FieldType::Date || f->dataType() == FieldType::DateTime))
            r << f;
    }
    return r;
}

QList<Field *> TTFRBrowseQuery::camposNumericos() const
{
    QList<Field *> r;
    for (int i = 0; i < QDatos->fieldCount(); ++i) {
        Field *f = QDatos->field(i);
        // Calculated and lookup fields are left out, because the filter condition goes into the
        // SQL.
        if (f->visible() && fieldtype::isNumeric(f->dataType()) && f->kind() == FieldKind::Data)
            r << f;
    }
    return r;
}

void TTFRBrowseQuery::llenaListas()
{
    // Fields are kept across reopens, so the lists only change when the SQL's columns do.
    const QList<Field *> fechas = camposFecha(), numericos = camposNumericos();
    // The Field pointers are compared. Signals are blocked while a list is refilled, and the old
    // index is kept if it is still valid, else the first item is chosen, or -1 when the list is
    // empty.
    if (fechas != m_fechas) {
        m_fechas = fechas;
        const QSignalBlocker b(CBFiltroFechas);
        const int i = CBFiltroFechas->currentIndex();
        CBFiltroFechas->clear();
        for (Field *f : fechas)
            CBFiltroFechas->addItem(f->displayName());
        CBFiltroFechas->setCurrentIndex(i >= 0 && i < fechas.size() ? i : (fechas.isEmpty() ? -1 : 0));
    }
    if (numericos != m_numericos) {
        m_numericos = numericos;
        const QSignalBlocker b(CBFiltroNumerico);
        const int i = CBFiltroNumerico->currentIndex();
        CBFiltroNumerico->clear();
        for (Field *f : numericos)
            CBFiltroNumerico->addItem(f->displayName());
        CBFiltroNumerico->setCurrentIndex(i >= 0 && i < numericos.size() ? i : (numericos.isEmpty() ? -1 : 0));
    }
}

void TTFRBrowseQuery::AplicarFiltroRapido()
{
    const int i = CBFiltroRS->currentIndex();
    // The field comes from the base's quick-filter list. Text that is blank or only spaces removes
    // the quick filter instead of applying it.
    Field *campo = i >= 0 && i < m_camposFiltro.size() ? m_camposFiltro.at(i) : nullptr;
    const QString texto = EFiltroRS->text();
    const bool activo = campo && !texto.trimmed().isEmpty();
    cambia([&] {
        if (activo)
            m_modelo.setFiltroRapido(Origen(campo), texto,
                                     fieldtype::isDateTime(campo->dataType()) && campo->dataType() != FieldType::Time
                                         ? TextoFechaFiltro::ExpresionSql(Origen(campo), TextoFechaFiltro::MascaraDia(*campo))
                                         : QString());
        else
            m_modelo.quitar(TSQLBrowse::Rapido);
    });
    ColoreaFiltroRapido(activo);
    // When the filter has just been removed, the cursor goes to the first row.
    if (!activo)
        QDatos->first();
}

void TTFRBrowseQuery::PonerPeriodo(const QDate &inicio, const QDate &fin, bool reaplicar)
{
    // Both dates change before the filter is applied: applying after the first one would compare a
    // new start with the old end (a later month would be refused as a start after the end).
    {
        const QScopedValueRollback<bool> fijando(m_fijandoPeriodo, true);
        DTPIni->setDate(inicio);
        DTPFin->setDate(fin);
    }
    // reaplicar forces AplicarPeriodo to run. Otherwise it runs only when a period filter is
    // active and setup is not under way.
    if (reaplicar || (!activando && m_modelo.activo(TSQLBrowse::Periodo)))
        Guardado([this] { AplicarPeriodo(); });
}

void TTFRBrowseQuery::AplicarPeriodo()
{
    const int i = CBFiltroFechas->currentIndex();
    Field *campo = i >= 0 && i < m_fechas.size() ? m_fechas.at(i) : nullptr;
    // The filter is on only with the switch checked and a date field chosen.
    const bool on = CBPorPeriodo->isChecked() && campo;
    // A start after the end is refused before the model changes, so the list keeps its current
    // filter.
    if (on && DTPIni->date() > DTPFin->date())
        throw DataSetError(TextoRSE("RSE_RANGO_FECHAS", {DTPIni->date().toString(QStringLiteral("dd/MM/yyyy")),
                                                         DTPFin->date().toString(QStringLiteral("dd/MM/yyyy"))}));
    cambia([&] {
        if (on)
            m_modelo.setPeriodo(Origen(campo), DTPIni->date(), DTPFin->date());
        else
            m_modelo.quitar(TSQLBrowse::Periodo);
    });
}

void TTFRBrowseQuery::AplicarNumerico()
{
    const int i = CBFiltroNumerico->currentIndex();
    Field *campo = i >= 0 && i < m_numericos.size() ? m_numericos.at(i) : nullptr;
    const bool on = RxSbActivarFiltroNumerico->isChecked() && campo;
    if (!on) {
        cambia([&] { m_modelo.quitar(TSQLBrowse::Numerico); });
        return;
    }
    bool ok1 = false, ok2 = false;
    // Only whole numbers are taken. Empty text or text with decimals fails the conversion and
    // raises a message naming that text.
    const qint64 desde = ENumericoInicial->text().trimmed().toLongLong(&ok1);
    const qint64 hasta = ENumericoFinal->text().trimmed().toLongLong(&ok2);
    if (!ok1)
        throw DataSetError(TextoRSE("RSE_NO_ENTERO", {ENumericoInicial->text()}));
    if (!ok2)
        throw DataSetError(TextoRSE("RSE_NO_ENTERO", {ENumericoFinal->text()}));
    cambia([&] { m_modelo.setNumerico(Origen(campo), desde, hasta); });
}

void TTFRBrowseQuery::AplicarBoolean(int i)
{
    // An index with no registered filter is ignored.
    if (i < 0 || i >= NumeroFiltroBoolean)
        return;
    TFiltroBoolean &f = FiltroBoolean[i];
    const Qt::CheckState s = CBfiltrosBoolean[i]->checkState();
    // Stores the state in the Estado encoding, so FormShow restores it the next time it runs.
    f.Estado = s == Qt::Checked ? 1 : s == Qt::PartiallyChecked ? 2 : 0;
    cambia([&] {
        m_modelo.setBoolean(f.TextoFiltro, f.TipoFiltro, TSQLBrowse::EstadoBoolean(f.Estado));
    });
    f.LineaParaMiFiltro = -1;
    // Searches the statement from its last line back to the first for the line holding the
    // filter's text, compared in upper case. LineaParaMiFiltro is set to that line's index, or -1
    // when no line holds it.
    const QStringList l = m_modelo.lineas();
    for (int k = l.size() - 1; k >= 0; --k)
        if (l.at(k).toUpper().contains(f.TextoFiltro.toUpper())) {
            f.LineaParaMiFiltro = k;
            break;
        }
}

void TTFRBrowseQuery::TrasFiltroMD()
{
    TFiltroMasterDetail *md = FiltroMasterDetail ? FiltroMasterDetail->Aplicado() : nullptr;
    // The list follows the master's current record while the filter is on.
    for (int i = 0; i < FiltroMasterDetail->count(); ++i)
        if (DataSet *m = FiltroMasterDetail->at(i).TablaMaster)
            disconnect(m, &DataSet::currentChanged, this, nullptr);
    // Only the applied master is followed: every master's handler was removed first, and moving
    // the applied master's row now reopens the list.
    if (md && md->TablaMaster)
        connect(md->TablaMaster, &DataSet::currentChanged, this, [this] { Guardado([this] { Reabrir(); }); });
    Reabrir();
}

void TTFRBrowseQuery::OrdenarPor(const QList<Field *> &campos)
{
    // Only the first field is passed to the model; the order the model reports is shown in the
    // first status panel.
    if (campos.isEmpty())
        return;
    const QString origen = Origen(campos.first());
    cambia([&] { m_modelo.Ordenar(origen); });
    Panel[0]->setText(m_modelo.orden());
}

void TTFRBrowseQuery::Ordenar(const QList<Field *> &campos)
{
    // The base does the ordering; afterwards the model's order is shown in the first status panel.
    TTFRBrowse::Ordenar(campos);
    Panel[0]->setText(m_modelo.orden());
}

// ---------------------------------------------------------------------------------------------
// Showing

int TTFRBrowseQuery::ValidarPermisos(bool lanzar)
{
    // When permission is refused, or SQL was already given, nothing more is done. Otherwise the
    // SQL is read from the TFormulario row whose NOMBREINTERNO matches UsarEsteNombreDeFormulario,
    // ignoring case. A missing row or blank SQL raises a message. The text is split on LF or CRLF.
    const int nivel = TTFRBrowse::ValidarPermisos(lanzar);
    if (SinPermiso || !m_modelo.base().isEmpty())
        return nivel;
    TDM *dm = TDM::Global();
    Table &t = dm->TFormulario;
    if (!t.active())
        t.open();
    if (!t.locate(QStringLiteral("NOMBREINTERNO"), UsarEsteNombreDeFormulario, CaseInsensitive))
        throw DataSetError(TextoRSE("RSE_SIN_SQL_FORMULARIO", {UsarEsteNombreDeFormulario}));
    const QString sql = t[QStringLiteral("SQL")].asString();
    if (sql.trimmed().isEmpty())
        throw DataSetError(TextoRSE("RSE_SIN_SQL_FORMULARIO", {UsarEsteNombreDeFormulario}));
    setSQL(sql.split(QRegularExpression(QStringLiteral("\r?\n"))));
    return nivel;
}

void TTFRBrowseQuery::FormShow()
{
    // activando stays set for the whole of FormShow; Fin clears it on every exit, an exception
    // included.
    activando = true;
    struct Fin {
        bool &a;
        ~Fin() { a = false; }
    } fin{activando};
    TTFRBrowse::FormShow();
    const QDate hoy = QDate::currentDate();
    // The dates start at the current month, but the period switch starts off, so no period filter
    // is applied when the window opens.
    DTPIni->setDate(QDate(hoy.year(), hoy.month(), 1));
    DTPFin->setDate(finDeMes(hoy.year(), hoy.month()));
    GBFiltroPeriodo->setVisible(TieneFiltrosFecha);
    CBPorPeriodo->setChecked(false);
    DTPIni->setEnabled(false);
    DTPFin->setEnabled(false);
    CBFiltroFechas->setEnabled(false);
    // The interval shortcuts follow the period switch from the start, as the dates do.
    for (QAction *a : PMFecha->actions())
        a->setEnabled(false);
    GBFiltroBoolean->setVisible(TieneFiltrosBoolean);
    for (int i = 0; i < 4; ++i) {
        const TFiltroBoolean &f = FiltroBoolean[i];
        // A filter shows only when its line is in the SQL (not on the first line).
        bool visible = false;
        const QStringList &b = m_modelo.base();
        // The search stops before the first line, k=0, so a filter's text found only there does
        // not show its switch.
        for (int k = b.size() - 1; k > 0; --k)
            if (b.at(k).toUpper().contains(f.TextoFiltro.toUpper()) && !f.TextoFiltro.isEmpty()) {
                visible = true;
                break;
            }
        CBfiltrosBoolean[i]->setVisible(i < NumeroFiltroBoolean && visible);
        if (i < NumeroFiltroBoolean && visible) {
            // Set after the window was translated: translated here.
            CBfiltrosBoolean[i]->setText(TIdioma::instancia().traduce(f.Caption));
            CBfiltrosBoolean[i]->setCheckState(f.Estado == 1 ? Qt::Checked : f.Estado == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
        }
    }
}

void TTFRBrowseQuery::Releer()
{
    // The list is reopened first. The changes after it run with activando set, so the handlers
    // they trigger apply no filter.
    Reabrir();
    activando = true;
    struct Fin {
        bool &a;
        ~Fin() { a = false; }
    } fin{activando};
    // The between-values group shows only when numeric filters are enabled and the list has a
    // numeric data field.
    GBFiltroNumerico->setVisible(TieneFiltrosNumerico && !m_numericos.isEmpty());
    if (TieneFiltrosFecha && CBFiltroFechas->currentIndex() < 0 && !m_fechas.isEmpty())
        CBFiltroFechas->setCurrentIndex(0);
}

// ---------------------------------------------------------------------------------------------
// Record actions on the real table

void TTFRBrowseQuery::LocalizarRegistroReal()
{
    // Raises when the list has no real table. Otherwise it refreshes TablaReal and places it on
    // the list's current CODIGO. An empty list leaves the table where it is; a missing CODIGO
    // column, or a code the table no longer holds, raises a message.
    if (!TablaReal)
        throw DataSetError(TextoRSE("RSE_LISTA_SIN_TABLA"));
    if (!TablaReal->active())
        TablaReal->open();
    TablaReal->refresh();
    if (!QDatos->active() || QDatos->rowCount() == 0)
        return;
    Field *c = QDatos->findField(QStringLiteral("CODIGO"));
    if (!c || !TablaReal->locate(QStringLiteral("CODIGO"), c->value()))
        throw DataSetError(TextoRSE("RSE_REGISTRO_ORIGINAL_BORRADO"));
}

void TTFRBrowseQuery::DoAlta()
{
    // With no separate entry form, the real table goes into insert state for the record form to
    // fill.
    if (FormAlta.isEmpty()) {
        LocalizarRegistroReal();
        TablaReal->insert();
        return;
    }
    Transaction &t = TransaccionAcciones();
    const bool habia = t.inTransaction();
    // A transaction that is open is committed before the entry form runs, so that form works
    // outside it. A new one starts afterwards only if one was open and UsarTransaccion is set.
    if (habia)
        t.commit();
    auto w = TRegistroVentanas::CrearVentana(FormAlta, nullptr);
    DialogService::instance().execDialog(*w);
    w.reset();
    Reabrir();
    if (habia && UsarTransaccion)
        t.start();
}

void TTFRBrowseQuery::DoModificacion()
{
    // Puts the real table in edit state on the list's current row; the base's record form edits
    // that table.
    LocalizarRegistroReal();
    TablaReal->edit();
}

void TTFRBrowseQuery::DoVer()
{
    // Places the real table on the row, then reopens so the list shows the row as the table now
    // holds it.
    LocalizarRegistroReal();
    Reabrir();
}

void TTFRBrowseQuery::DoBorrar()
{
    // A "no" answer ends the action with SilentAbort, before anything is located or deleted.
    if (!TUtilMensajes::Pregunta(QStringLiteral("MSG_BORRAR_REGISTRO")))
        throw SilentAbort();
    LocalizarRegistroReal();
    TablaReal->deleteRecord();
    Reabrir();
}

bool TTFRBrowseQuery::AbrirFormDatos()
{
    // The list is reopened after the record form whatever the outcome, so saved changes show. When
    // the form failed, a failure of that reopen is swallowed and the form's error is raised.
    bool ok = false;
    try {
        ok = TTFRBrowse::AbrirFormDatos();
    } catch (...) {
        try {
            Reabrir();
        } catch (...) {
        }
        throw;
    }
    Reabrir();
    return ok;
}

void TTFRBrowseQuery::MarcarComoEmitido()
{
    // The real table must be on the current row before the base marks it as issued.
    LocalizarRegistroReal();
    TTFRBrowse::MarcarComoEmitido();
}

void TTFRBrowseQuery::FormCloseQuery(int resultado)
{
    TTFRBrowse::FormCloseQuery(resultado);
    // On closing, the real table is left on the list's current code, unless permission was refused
    // or the copy is closed.
    if (!SinPermiso && QDatos->active())
        LocalizarRegistroReal();
}

void TTFRBrowseQuery::CompletarImpresion(QVariantMap &p)
{
    // Copies the running SQL text to the clipboard as well as passing it to the report window.
    QApplication::clipboard()->setText(QDatos->sqlText());
    if (TablaReal)
        p.insert(QStringLiteral("tablaReal"), QVariant::fromValue<QObject *>(TablaReal));
    p.insert(QStringLiteral("sql"), QDatos->sql());
    p.insert(QStringLiteral("parametros"), m_modelo.parametros());
    const int linea = m_modelo.lineaDe(TSQLBrowse::MasterDetalle);
    TFiltroMasterDetail *md = FiltroMasterDetail ? FiltroMasterDetail->Aplicado() : nullptr;
    // With no master-detail line, lineaMD is 0. The master's value is added only when a master
    // table is set.
    p.insert(QStringLiteral("lineaMD"), linea < 0 ? 0 : linea);
    p.insert(QStringLiteral("prefijoMD"), md ? md->PrefijoPublicado() : QString());
    p.insert(QStringLiteral("campoMasterMD"), md ? md->CampoMasterPublicado() : QString());
    if (md && md->TablaMaster)
        p.insert(QStringLiteral("valorMasterMD"), md->TablaMaster->fieldValue(md->CampoMaster));
}
