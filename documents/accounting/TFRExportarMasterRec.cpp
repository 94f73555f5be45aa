/*
 * Holds the shared part of the accounting export wizards: the pages for documents, series and
 * dates, sales and purchase sub-account roots, and destination, plus the whole run of an export.
 * Paging goes through PaginasAvanzar and PaginasRetroceder, which validate the page being left and
 * skip the pages PaginaVisible hides. Terminar checks the destination and every visible settings
 * page, then calls the concrete wizard's AbrirExportacion, ExportarDatos and CerrarExportacion in
 * that order. Those wizards get their files from NuevoFichero and their queries from
 * AbrirConsulta, which share one snapshot transaction. terminarFicheros either completes and
 * publishes every file together or drops them all, and then ends the snapshot.
 */
#include "documents/accounting/TFRExportarMasterRec.h"

#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "documents/accounting/TExportaUtil.h"
#include "documents/accounting/TLineasContables.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/DbError.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/TransactionGuard.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/ProgressWindow.h"
#include "platform/ui/FechaEdit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

TDM &dm()
{
    // The connection, the series table and the company's level digits all come from the data
    // module. Without it, every caller stops with a translated error instead of dereferencing
    // null.
    TDM *d = TDM::Global();
    if (!d)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_MODULO_DATOS")));
    return *d;
}

bool esNumero(const QString &s)
{
    // Matches ASCII digits only, after trimming. An empty string does not match, so callers test
    // emptiness separately.
    static const QRegularExpression digitos(QStringLiteral("^[0-9]+$"));
    return digitos.match(s.trimmed()).hasMatch();
}

} // namespace

TFRExportarMasterRec::TFRExportarMasterRec(QWidget *owner) : TFRExperto(owner)
{
    setObjectName(QStringLiteral("TFRExportarMasterRec"));
    setWindowTitle(QStringLiteral("Exportar"));
    // Names the widget and hands the same pointer back, so each widget is created and named in one
    // expression.
    auto nombrar = [](auto *w, const char *n) {
        w->setObjectName(QString::fromLatin1(n));
        return w;
    };
    QGridLayout *g = nullptr;

    // 1 "Documentos a exportar"
    NuevaPagina(QStringLiteral("Documentos a exportar"), &g);
    auto *nota = new QLabel(QStringLiteral("  Este experto le guiará paso a paso por el proceso de exportación de datos a Contabilidad."));
    nota->setObjectName(QStringLiteral("LNota"));
    nota->setWordWrap(true);
    g->addWidget(nota, 0, 0);
    CBVentas = nombrar(new QCheckBox(QStringLiteral("Ventas y clientes.")), "CBVentas");
    CBCompras = nombrar(new QCheckBox(QStringLiteral("Compras y proveedores.")), "CBCompras");
    CBBancos = nombrar(new QCheckBox(QStringLiteral("Bancos y cobros")), "CBBancos");
    CBPagos = nombrar(new QCheckBox(QStringLiteral("Bancos y pagos")), "CBPagos");
    int fila = 1;
    for (QCheckBox *c : {CBVentas, CBCompras, CBBancos, CBPagos})
        g->addWidget(c, fila++, 0);
    g->setRowStretch(fila, 1);

    // 2 "Datos a exportar"
    NuevaPagina(QStringLiteral("Datos a exportar"), &g);
    // Each group box pairs "all series" with "only the series". The list follows the second
    // button's toggled state, so it is enabled only while a single series is chosen.
    auto grupo = [&](const QString &titulo, const char *nombre, QRadioButton *&todas, QRadioButton *&solo, QComboBox *&lista,
                     const char *nTodas, const char *nSolo, const char *nLista, int f) {
        auto *box = nombrar(new QGroupBox(titulo), nombre);
        auto *l = new QGridLayout(box);
        todas = nombrar(new QRadioButton(QStringLiteral("Todas las Series")), nTodas);
        solo = nombrar(new QRadioButton(QStringLiteral("Sólo la serie")), nSolo);
        lista = nombrar(new QComboBox, nLista);
        auto *bg = new QButtonGroup(box);
        bg->addButton(todas);
        bg->addButton(solo);
        todas->setChecked(true);
        lista->setEnabled(false);
        connect(solo, &QRadioButton::toggled, lista, &QComboBox::setEnabled);
        l->addWidget(todas, 0, 0);
        l->addWidget(solo, 1, 0);
        l->addWidget(lista, 1, 1);
        g->addWidget(box, f, 0, 1, 2);
    };
    grupo(QStringLiteral("Ventas"), "GBVentas", RBTodasVentas, RBSerieVentas, CBSerieVentas, "RBTodasVentas", "RBSerieVentas",
          "CBSerieVentas", 0);
    grupo(QStringLiteral("Compras"), "GBCompras", RBTodasCompras, RBSerieCompras, CBSerieCompras, "RBTodasCompras",
          "RBSerieCompras", "CBSerieCompras", 1);
    grupo(QStringLiteral("Bancos"), "GBBancos", RBTodasBancos, RBSerieBancos, CBSerieBancos, "RBTodasBancos", "RBSerieBancos",
          "CBSerieBancos", 2);
    DEDesde = nombrar(new FechaEdit, "DEDesde");
    DEHasta = nombrar(new FechaEdit, "DEHasta");
    for (QDateEdit *d : {DEDesde, DEHasta}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    EDiario = nombrar(new QLineEdit(QStringLiteral("FA")), "EDiario");
    // The journal code holds at most two characters; CargarAjustes also cuts a stored code to two.
    EDiario->setMaxLength(2);
    g->addWidget(nombrar(new QLabel(QStringLiteral("Desde")), "LDesde"), 3, 0);
    g->addWidget(DEDesde, 3, 1);
    g->addWidget(nombrar(new QLabel(QStringLiteral("Hasta")), "LHasta"), 4, 0);
    g->addWidget(DEHasta, 4, 1);
    g->addWidget(nombrar(new QLabel(QStringLiteral("Diario")), "LDiario"), 5, 0);
    g->addWidget(EDiario, 5, 1);

    // 3 and 4: sub-account roots by level
    auto raices = [&](QGridLayout *r, int f, const QString &titulo, const char *base, int niveles, QLineEdit **e3,
                      QLineEdit **e4, QLineEdit **e5) {
        // niveles sets how many edits are made. The remaining pointers are left untouched, and the
        // rows with two levels pass nullptr for the third.
        auto *l = new QLabel(titulo);
        l->setObjectName(QStringLiteral("L") + QString::fromLatin1(base));
        r->addWidget(l, f, 0);
        QLineEdit **e[] = {e3, e4, e5};
        for (int i = 0; i < niveles; ++i) {
            *e[i] = new QLineEdit;
            (*e[i])->setObjectName(QStringLiteral("E%1%2").arg(QString::fromLatin1(base)).arg(i + 3));
            r->addWidget(*e[i], f, i + 1);
        }
        return l;
    };
    auto cabecera = [&](QGridLayout *r) {
        for (int i = 0; i < 3; ++i)
            r->addWidget(nombrar(new QLabel(QStringLiteral("Nivel %1").arg(i + 3)), i == 0 ? "LNivel3" : i == 1 ? "LNivel4" : "LNivel5"),
                         0, i + 1);
    };
    NuevaPagina(QStringLiteral("Configuración Ventas"), &g);
    cabecera(g);
    // Sales and withholding use three levels; clients, VAT and surcharge use levels 3 and 4 only,
    // and ParametrosComunes passes "0" for their level 5.
    raices(g, 1, QStringLiteral("Ventas"), "Ventas", 3, &EVentas3, &EVentas4, &EVentas5);
    raices(g, 2, QStringLiteral("Clientes"), "Clientes", 2, &EClientes3, &EClientes4, nullptr);
    raices(g, 3, QStringLiteral("IVA"), "IvaR", 2, &EIvaR3, &EIvaR4, nullptr);
    raices(g, 4, QStringLiteral("Recargo"), "RecargoR", 2, &ERecargoR3, &ERecargoR4, nullptr);
    // The sales withholding is shown: a sale's withholding needs an account as any other amount.
    raices(g, 5, QStringLiteral("Retención"), "RetencionV", 3, &ERetencionV3, &ERetencionV4, &ERetencionV5);
    g->setRowStretch(6, 1);
    NuevaPagina(QStringLiteral("Configuración Compras"), &g);
    cabecera(g);
    raices(g, 1, QStringLiteral("Compras"), "Compras", 3, &ECompras3, &ECompras4, &ECompras5);
    raices(g, 2, QStringLiteral("Proveedores"), "Proveedores", 2, &EProveedores3, &EProveedores4, nullptr);
    raices(g, 3, QStringLiteral("IVA"), "IvaS", 2, &EIvaS3, &EIvaS4, nullptr);
    raices(g, 4, QStringLiteral("Recargo"), "RecargoS", 2, &ERecargoS3, &ERecargoS4, nullptr);
    raices(g, 5, QStringLiteral("Retención"), "RetencionC", 3, &ERetencionC3, &ERetencionC4, &ERetencionC5);
    g->setRowStretch(6, 1);

    // last "Datos de Contabilidad"
    PUltima = NuevaPagina(QStringLiteral("Datos de Contabilidad"), &g);
    EDirectorio = nombrar(new QLineEdit, "EDirectorio");
    BDirectorio = nombrar(new QPushButton(QStringLiteral("...")), "BDirectorio");
    EEmpresa = nombrar(new QLineEdit, "EEmpresa");
    CBDivisa = nombrar(new QComboBox, "CBDivisa");
    g->addWidget(nombrar(new QLabel(QStringLiteral("Directorio donde se deben exportar los datos")), "LDirectorio"), 0, 0, 1, 2);
    g->addWidget(EDirectorio, 1, 0);
    g->addWidget(BDirectorio, 1, 1);
    g->addWidget(nombrar(new QLabel(QStringLiteral("Nombre de la empresa de Contabilidad")), "LEmpresa"), 2, 0, 1, 2);
    g->addWidget(EEmpresa, 3, 0, 1, 2);
    g->addWidget(nombrar(new QLabel(QStringLiteral("Divisa")), "LDivisa"), 4, 0, 1, 2);
    g->addWidget(CBDivisa, 5, 0);
    g->setRowStretch(6, 1);
    connect(BDirectorio, &QPushButton::clicked, this, [this] { runGuarded([&] { ElegirDirectorio(); }); });

    // Enter moves from edit to edit; "." in a numeric edit is the decimal separator.
    KeyFilter::install(this);
    // cargarDatos needs every edit above to exist already: it fills the roots, series and
    // currencies, and disables edits by the company's level digits.
    cargarDatos();
}

void TFRExportarMasterRec::showEvent(QShowEvent *e)
{
    // The concrete wizards add their own captions after this constructor: translated once shown;
    // and the values this workstation kept are theirs, keyed by the concrete wizard.
    if (!m_traducido) {
        // The flag makes the settings load and the translation happen once, on the first show. By
        // then the concrete wizard's widgets exist, and metaObject names that wizard for
        // ClaveAjuste.
        m_traducido = true;
        CargarAjustes();
        TIdioma::instancia().DiccionarioFormlario(this);
    }
    TFRExperto::showEvent(e);
}

TFRExportarMasterRec::~TFRExportarMasterRec() = default;

QWidget *TFRExportarMasterRec::NuevaPagina(const QString &titulo, QGridLayout **rejilla)
{
    auto *p = new QWidget;
    // The object names count pages at creation (TS1, LTitulo1 and so on). They record creation
    // order, not position, once a page has been inserted before the last one.
    p->setObjectName(QStringLiteral("TS%1").arg(Notebook->count() + 1));
    auto *v = new QVBoxLayout(p);
    auto *t = new QLabel(titulo);
    t->setObjectName(QStringLiteral("LTitulo%1").arg(Notebook->count() + 1));
    QFont f = t->font();
    f.setBold(true);
    t->setFont(f);
    v->addWidget(t);
    *rejilla = new QGridLayout;
    // The grid takes all the stretch, so the title stays at the top. The caller fills the grid
    // through rejilla.
    v->addLayout(*rejilla, 1);
    // The Contapro wizard inserts its page before the last one.
    if (PUltima)
        Notebook->insertWidget(Notebook->indexOf(PUltima), p);
    else
        Notebook->addWidget(p);
    return p;
}

Connection &TFRExportarMasterRec::conexion() const
{
    return dm().connection();
}

void TFRExportarMasterRec::cargarDatos()
{
    TDM &d = dm();
    // The current record of the series table decides whose roots are loaded and which series the
    // three lists start on.
    if (!d.TSerie.active())
        d.TSerie.open();
    DEDesde->setDate(QDate::currentDate().addDays(-30));
    DEHasta->setDate(QDate::currentDate());
    EDirectorio->setText(d.DatosEmpresa.DirectorioContabilidad);
    EEmpresa->setText(d.DatosEmpresa.NombreEmpresa);

    // The roots of the series the data module stands on, as stored now (another workstation's
    // last export may have changed them).
    Connection &c = conexion();
    // With no current series, m_serieRaices stays null and the root edits stay empty.
    m_serieRaices = d.TSerie.isEmpty() ? QVariant() : d.TSerie.fieldValue(QStringLiteral("CODIGO"));
    if (!m_serieRaices.isNull()) {
        QStringList columnas;
        for (const auto &r : raicesSerie())
            columnas << QString::fromLatin1(r.second);
        Statement sr(c);
        // One query reads all 24 root columns in raicesSerie order, so the i-th value belongs to
        // the i-th edit.
        sr.prepare(QStringLiteral("SELECT %1 FROM TSERIE WHERE CODIGO = ?").arg(columnas.join(QStringLiteral(", "))));
        sr.setParam(0, m_serieRaices);
        sr.execute();
        Row valores;
        if (sr.fetch(valores)) {
            const auto r = raicesSerie();
            // Each value is shown as a whole number through toLongLong, so a stored 700 shows as
            // "700". A null leaves the edit empty.
            for (int i = 0; i < r.size(); ++i)
                r[i].first->setText(valores.value(i).isNull() ? QString() : QString::number(valores.value(i).toLongLong()));
        }
    }

    // Series and currencies are small tables: read once.
    Statement st(c);
    st.prepare(QStringLiteral("SELECT CODIGO FROM TSERIE ORDER BY CODIGO"));
    st.execute();
    Row row;
    QStringList series;
    while (st.fetch(row))
        series << row[0].toString();
    const QString actual = d.TSerie.isEmpty() ? QString() : d.TSerie.fieldValue(QStringLiteral("CODIGO")).toString();
    for (QComboBox *l : {CBSerieVentas, CBSerieCompras, CBSerieBancos}) {
        l->addItems(series);
        // Each list starts on the current series. When that series is missing, indexOf gives -1
        // and max turns it into 0, the first entry.
        l->setCurrentIndex(std::max(0, int(series.indexOf(actual))));
    }
    Statement sd(c);
    sd.prepare(QStringLiteral("SELECT CODIGO, PORDEFECTO FROM TDIVISA ORDER BY CODIGO"));
    sd.execute();
    int defecto = 0;
    while (sd.fetch(row)) {
        // The last row with PORDEFECTO 1 becomes the default. With none, the first currency is
        // chosen; with no rows at all, nothing is selected.
        if (row[1].toInt() == 1)
            defecto = CBDivisa->count();
        CBDivisa->addItem(row[0].toString().trimmed());
    }
    CBDivisa->setCurrentIndex(CBDivisa->count() ? defecto : -1);

    const TDatosEmpresa &e = d.DatosEmpresa;
    // A level of no digits cannot hold a root, so its edits are disabled. ComprobarFilas skips
    // disabled edits, and CreaSubcuenta leaves such a level out of the account.
    for (QLineEdit *x : {EVentas3, EClientes3, EIvaR3, ERecargoR3, ERetencionV3, ECompras3, EProveedores3, EIvaS3,
                         ERecargoS3, ERetencionC3, ERetencionV4, ERetencionV5})
        if (e.DigitosN3 == 0)
            x->setEnabled(false);
    for (QLineEdit *x : {EVentas4, EClientes4, EIvaR4, ERecargoR4, ERetencionV4, ECompras4, EProveedores4, EIvaS4,
                         ERecargoS4, ERetencionC4})
        if (e.DigitosN4 == 0)
            x->setEnabled(false);
    for (QLineEdit *x : {EVentas5, ERetencionV5, ECompras5, ERetencionC5})
        if (e.DigitosN5 == 0)
            x->setEnabled(false);
}

int TFRExportarMasterRec::PaginaUltima() const
{
    return Notebook->indexOf(PUltima);
}

bool TFRExportarMasterRec::DocumentosElegidos()
{
    // Throws instead of returning false, so the translated message reaches the user and the wizard
    // stays on page 0. Contapro also accepts tickets.
    if (CBVentas->isChecked() || CBCompras->isChecked() || CBBancos->isChecked() || CBPagos->isChecked())
        return true;
    throw DataSetError(TraduceMensaje(QStringLiteral("RSE_EXP_SIN_DOCUMENTOS")));
}

void TFRExportarMasterRec::AbrirExportacion() {}
void TFRExportarMasterRec::CerrarExportacion() {}
void TFRExportarMasterRec::ExportarDatos() {}

QString TFRExportarMasterRec::CreaSubcuenta(const QString &Nivel3, const QString &Nivel4, const QString &Nivel5) const
{
    // Same account, without a row name for the error message.
    return CreaSubcuenta(Nivel3, Nivel4, Nivel5, QString());
}

QString TFRExportarMasterRec::CreaSubcuenta(const QString &Nivel3, const QString &Nivel4, const QString &Nivel5,
                                            const QString &nombre) const
{
    const TDatosEmpresa &e = dm().DatosEmpresa;
    // Each root is a number brought to its level's digits; one that needs more digits than its
    // level has would become another account, so it stops the export naming it. A level of no
    // digits takes no part.
    auto parte = [&](const QString &raiz, int digitos, int nivel) {
        if (digitos <= 0)
            return QString();
        QString v = raiz.trimmed();
        if (!v.isEmpty() && !esNumero(v))
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_EXP_NUMEROS")));
        // Leading zeros are stripped but one is kept, so "000" becomes "0" and takes one digit.
        while (v.size() > 1 && v.startsWith(QLatin1Char('0')))
            v.remove(0, 1);
        if (v.size() > digitos)
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_EXP_RAIZ_NO_CABE"),
                                                 {raiz.trimmed(), TIdioma::instancia().BuscarDiccionario(nombre), nivel, digitos}));
        return v.rightJustified(digitos, QLatin1Char('0'));
    };
    // Parts are joined level by level. With 3, 2 and 4 digits, "430", "0", "12" gives "430" + "00"
    // + "0012" = "430000012". An empty root fills its level with zeros, for example "00" for two
    // digits.
    return parte(Nivel3, e.DigitosN3, 3) + parte(Nivel4, e.DigitosN4, 4) + parte(Nivel5, e.DigitosN5, 5);
}

bool TFRExportarMasterRec::PaginaVisible(int pagina) const
{
    // The sales roots serve sales and bank collections, and the purchase roots serve purchases and
    // payments. Every other page always shows.
    if (pagina == PaginaVentas())
        return CBVentas->isChecked() || CBBancos->isChecked();
    if (pagina == PaginaCompras())
        return CBCompras->isChecked() || CBPagos->isChecked();
    return true;
}

void TFRExportarMasterRec::ValidarPagina(int pagina)
{
    // Page 0 holds the documents and page 1 the journal and series. Any other page goes to
    // ComprobarFilas, which returns at once for pages without root rows.
    if (pagina == 0) {
        DocumentosElegidos();
    } else if (pagina == 1) {
        if (EDiario->text().trimmed().isEmpty())
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_EXP_DIARIO")));
        if (RBSerieVentas->isChecked() && CBSerieVentas->currentText().isEmpty())
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_EXP_SERIE_VENTAS")));
        if (RBSerieCompras->isChecked() && CBSerieCompras->currentText().isEmpty())
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_EXP_SERIE_COMPRAS")));
        if (RBSerieBancos->isChecked() && CBSerieBancos->currentText().isEmpty())
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_EXP_SERIE_BANCOS")));
    } else {
        ComprobarFilas(pagina);
    }
}

// Each row gives a label name, the edits of levels 3 to 5 (nullptr where the row has no such
// level), whether level 3 must be filled, and the example root for the message. The withholding
// rows are optional; ComprobarCuentas refuses an empty one only when a document of the run carries
// withholding.
QList<TFRExportarMasterRec::FilaRaices> TFRExportarMasterRec::FilasRaices(int pagina) const
{
    // The examples are the usual roots of the Spanish chart of accounts.
    if (pagina == PaginaVentas())
        return {{"LVentas", {EVentas3, EVentas4, EVentas5}, true, "700"},
                {"LClientes", {EClientes3, EClientes4, nullptr}, true, "430"},
                {"LIvaR", {EIvaR3, EIvaR4, nullptr}, true, "477"},
                {"LRecargoR", {ERecargoR3, ERecargoR4, nullptr}, true, "477"},
                {"LRetencionV", {ERetencionV3, ERetencionV4, ERetencionV5}, false, "473"}};
    if (pagina == PaginaCompras())
        return {{"LCompras", {ECompras3, ECompras4, ECompras5}, true, "600"},
                {"LProveedores", {EProveedores3, EProveedores4, nullptr}, true, "400"},
                {"LIvaS", {EIvaS3, EIvaS4, nullptr}, true, "472"},
                {"LRecargoS", {ERecargoS3, ERecargoS4, nullptr}, true, "472"},
                {"LRetencionC", {ERetencionC3, ERetencionC4, ERetencionC5}, false, "475"}};
    return {};
}

void TFRExportarMasterRec::MostrarPagina(int pagina, QWidget *e)
{
    // Moves through the base wizard's own paging in the needed direction, then gives focus to e.
    // An error message is therefore shown with the field to correct in view.
    const int actual = Notebook->currentIndex();
    if (pagina < actual)
        RetrocederPaginas(actual, actual - pagina);
    else if (pagina > actual)
        AvanzarPaginas(actual, pagina - actual);
    if (e)
        e->setFocus();
}

QString TFRExportarMasterRec::TituloDe(int pagina) const
{
    // Each page's title is named after the count of pages when it was made, so it is found by its
    // prefix (the Contapro ticket page is inserted before the last one).
    if (QWidget *p = Notebook->widget(pagina))
        for (QLabel *l : p->findChildren<QLabel *>())
            if (l->objectName().startsWith(QLatin1String("LTitulo")))
                return l->text();
    return QString();
}

QString TFRExportarMasterRec::TextoDe(int pagina, const QString &etiqueta) const
{
    QWidget *p = Notebook->widget(pagina);
    // Falls back to the label's object name when the page or the label cannot be found.
    auto *l = p ? p->findChild<QLabel *>(etiqueta) : nullptr;
    return l ? l->text() : etiqueta;
}

void TFRExportarMasterRec::ComprobarFilas(int pagina)
{
    const QList<FilaRaices> filas = FilasRaices(pagina);
    if (filas.isEmpty())
        return;
    // Page and row as the user reads them (translated once the window is shown).
    const QString titulo = TituloDe(pagina);
    const TDatosEmpresa &emp = dm().DatosEmpresa;
    // The digits of levels 3, 4 and 5, indexed as the row's edits.
    const int digitos[3] = {emp.DigitosN3, emp.DigitosN4, emp.DigitosN5};
    for (const FilaRaices &f : filas) {
        const QString fila = TextoDe(pagina, QString::fromLatin1(f.etiqueta));
        // rehusa shows the page and focuses the edit before throwing, so the wizard stops on the
        // field to correct.
        auto rehusa = [&](QLineEdit *e, const QString &mensaje) {
            MostrarPagina(pagina, e);
            throw DataSetError(mensaje);
        };
        QLineEdit *n3 = f.nivel[0];
        // Level 3 is required only when its edit exists and is enabled. A company with no level 3
        // digits has disabled it, so the test is skipped.
        if (f.obligatoria && n3 && n3->isEnabled() && n3->text().trimmed().isEmpty())
            rehusa(n3, TraduceMensajeFmt(QStringLiteral("RSE_EXP_NIVEL3_FILA"), {fila, titulo, QString::fromLatin1(f.ejemplo)}));
        for (int i = 0; i < 3; ++i) {
            QLineEdit *e = f.nivel[i];
            if (!e || !e->isEnabled())
                continue;
            const QString v = e->text().trimmed();
            if (!v.isEmpty() && !esNumero(v))
                rehusa(e, TraduceMensajeFmt(QStringLiteral("RSE_EXP_NUMEROS_FILA"), {v, fila, i + 3, titulo}));
            // Zeros in front take no digit: "0001" fits a level of one digit as 1.
            QString sinCeros = v;
            while (sinCeros.size() > 1 && sinCeros.startsWith(QLatin1Char('0')))
                sinCeros.remove(0, 1);
            // Length is checked without leading zeros, as CreaSubcuenta counts it. With 2 digits
            // for level 4, "0012" fits as 12, while "123" is refused.
            if (digitos[i] > 0 && sinCeros.size() > digitos[i])
                rehusa(e, TraduceMensajeFmt(QStringLiteral("RSE_EXP_RAIZ_NO_CABE_FILA"),
                                            {v, fila, titulo, i + 3, digitos[i], digitos[0], digitos[1], digitos[2]}));
        }
    }
}

void TFRExportarMasterRec::ComprobarRaices(bool ventas)
{
    ComprobarFilas(ventas ? PaginaVentas() : PaginaCompras());
}

QString TFRExportarMasterRec::SubcuentaRetencion(bool ventas) const
{
    const QString s = ventas ? CreaSubcuenta(ERetencionV3->text(), ERetencionV4->text(), ERetencionV5->text(), QStringLiteral("Retención"))
                             : CreaSubcuenta(ERetencionC3->text(), ERetencionC4->text(), ERetencionC5->text(), QStringLiteral("Retención"));
    // An account made only of zeros counts as none and becomes an empty string. That covers empty
    // roots on every level, and an empty result when no level has digits.
    return SinCuenta(s) ? QString() : s;
}

bool TFRExportarMasterRec::SinCuenta(const QString &cuenta)
{
    // An empty string has no non-zero character, so it also counts as no account.
    for (const QChar c : cuenta)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

void TFRExportarMasterRec::ComprobarCuentas()
{
    // A group whose withholding has no account: the first of its documents in the run that carries
    // one stops it, before any file is made, naming the document and the setting to fill.
    const QMap<QString, QVariant> comunes = ParametrosComunes();
    for (const bool ventas : {true, false}) {
        // Only ticked sales or purchases with no withholding account are checked; banks and
        // payments never are.
        if (!(ventas ? CBVentas : CBCompras)->isChecked() || !SubcuentaRetencion(ventas).isEmpty())
            continue;
        QMap<QString, QVariant> p;
        p[QStringLiteral("fase")] = ventas ? 1 : 2;
        p[QStringLiteral("serie")] = comunes.value(ventas ? QStringLiteral("serieVentas") : QStringLiteral("serieCompras"));
        p[QStringLiteral("fechaIni")] = DEDesde->date();
        p[QStringLiteral("fechaFin")] = DEHasta->date();
        // FIRST 1 with TRET <> 0 finds one document of the run that carries withholding; fase 1 is
        // sales and 2 purchases.
        auto st = AbrirConsulta(QStringLiteral("SELECT FIRST 1 DOCUMENTO, TRET FROM PFACTURASEXPORTACION(:fase, :serie, "
                                               ":fechaIni, :fechaFin) WHERE TRET <> 0"),
                                p);
        Row r;
        const bool hay = st->fetch(r);
        // The statement is released as soon as the answer is known, before the throw below.
        st.reset();
        if (!hay)
            continue;
        const int pagina = ventas ? PaginaVentas() : PaginaCompras();
        const QString documento = TLineasContables::NombreDocumento(r.value(0).toString());
        const QString importe = DisplayFormat::formatAmount(r.value(1).toDouble());
        const QString fila = TextoDe(pagina, ventas ? QStringLiteral("LRetencionV") : QStringLiteral("LRetencionC"));
        const QString titulo = TituloDe(pagina);
        MostrarPagina(pagina, ventas ? ERetencionV3 : ERetencionC3);
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_EXP_RETENCION_SIN_CUENTA"), {documento, importe, fila, titulo}));
    }
}

int TFRExportarMasterRec::PaginasAvanzar(int paginaActual)
{
    // A failed validation throws, so the wizard stays on the page. Otherwise hidden pages are
    // skipped, but never past the last page. For example, from page 1 with only purchases ticked,
    // the sales page 2 is hidden, the purchase page 3 is the target, and 2 is returned.
    ValidarPagina(paginaActual);
    int destino = paginaActual + 1;
    while (destino < PaginaUltima() && !PaginaVisible(destino))
        ++destino;
    return destino - paginaActual;
}

int TFRExportarMasterRec::PaginasRetroceder(int paginaActual)
{
    // Back to the page the forward flow came from.
    int destino = paginaActual - 1;
    // Mirrors the forward walk. Page 0 is always reachable, and max keeps the count from going
    // past it.
    while (destino > 0 && !PaginaVisible(destino))
        --destino;
    return paginaActual - std::max(destino, 0);
}

void TFRExportarMasterRec::AvanzarPaginas(int paginaActual, int n)
{
    TFRExperto::AvanzarPaginas(paginaActual, n);
}

void TFRExportarMasterRec::ValidarUltimaPagina()
{
    if (EEmpresa->text().trimmed().isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_EXP_SIN_EMPRESA")));
    const QString divisa = CBDivisa->currentText().trimmed().toUpper();
    if (divisa.isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_EXP_SIN_DIVISA")));
    // Only EURO and PTAS are accepted, compared in upper case.
    if (divisa != QLatin1String("EURO") && divisa != QLatin1String("PTAS"))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_EXP_DIVISA")));
    const QString dir = EDirectorio->text().trimmed();
    if (dir.isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_EXP_SIN_DIRECTORIO")));
    const QFileInfo info(dir);
    // The folder must exist and be writable before any writer creates its temporary file there.
    if (!info.isDir() || !info.isWritable())
        throw DataSetError(
            TraduceMensajeFmt(QStringLiteral("RSE_EXP_DIRECTORIO"), {QDir::toNativeSeparators(dir)}));
}

QString TFRExportarMasterRec::RutaFichero(const QString &nombre) const
{
    QString dir = EDirectorio->text().trimmed();
    // Adds a slash unless a slash or a backslash already ends the folder; "conta" becomes
    // "conta/XDiario.txt".
    if (!dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
    return dir + nombre;
}

TExportaUtil &TFRExportarMasterRec::NuevoFichero(const QString &nombre, const QString &separador)
{
    // The writer starts its temporary file at once. The list owns it, so the returned reference
    // stays valid until terminarFicheros clears the list.
    auto w = std::make_unique<TExportaUtil>();
    w->SeparadorDecimal = separador;
    w->NuevoFichero(RutaFichero(nombre));
    m_ficheros.push_back(std::move(w));
    return *m_ficheros.back();
}

QMap<QString, QVariant> TFRExportarMasterRec::ParametrosComunes() const
{
    // An empty series means all series.
    auto serie = [](QRadioButton *solo, QComboBox *lista) { return solo->isChecked() ? lista->currentText() : QString(); };
    QMap<QString, QVariant> p;
    p[QStringLiteral("ventas")] = CBVentas->isChecked() ? 1 : 0;
    p[QStringLiteral("compras")] = CBCompras->isChecked() ? 1 : 0;
    p[QStringLiteral("bancos")] = CBBancos->isChecked() ? 1 : 0;
    p[QStringLiteral("pagos")] = CBPagos->isChecked() ? 1 : 0;
    p[QStringLiteral("serieVentas")] = serie(RBSerieVentas, CBSerieVentas);
    p[QStringLiteral("serieCompras")] = serie(RBSerieCompras, CBSerieCompras);
    p[QStringLiteral("serieBancos")] = serie(RBSerieBancos, CBSerieBancos);
    p[QStringLiteral("fechaIni")] = DEDesde->date();
    p[QStringLiteral("fechaFin")] = DEHasta->date();
    p[QStringLiteral("diario")] = EDiario->text().trimmed();
    // Clients, VAT and surcharge have no level 5 edit. "0" is padded to that level's digits, for
    // example "0000" with four.
    const QString cero = QStringLiteral("0");
    p[QStringLiteral("subVentas")] = CreaSubcuenta(EVentas3->text(), EVentas4->text(), EVentas5->text(), QStringLiteral("Ventas"));
    p[QStringLiteral("subClientes")] = CreaSubcuenta(EClientes3->text(), EClientes4->text(), cero, QStringLiteral("Clientes"));
    p[QStringLiteral("subIvaRepercutido")] = CreaSubcuenta(EIvaR3->text(), EIvaR4->text(), cero, QStringLiteral("IVA"));
    p[QStringLiteral("subRecargoRepercutido")] = CreaSubcuenta(ERecargoR3->text(), ERecargoR4->text(), cero, QStringLiteral("Recargo"));
    p[QStringLiteral("subCompras")] = CreaSubcuenta(ECompras3->text(), ECompras4->text(), ECompras5->text(), QStringLiteral("Compras"));
    p[QStringLiteral("subProveedores")] = CreaSubcuenta(EProveedores3->text(), EProveedores4->text(), cero, QStringLiteral("Proveedores"));
    p[QStringLiteral("subIvaSoportado")] = CreaSubcuenta(EIvaS3->text(), EIvaS4->text(), cero, QStringLiteral("IVA"));
    p[QStringLiteral("subRecargoSoportado")] = CreaSubcuenta(ERecargoS3->text(), ERecargoS4->text(), cero, QStringLiteral("Recargo"));
    p[QStringLiteral("divisa")] = CBDivisa->currentText().trimmed();
    return p;
}

std::unique_ptr<Statement> TFRExportarMasterRec::AbrirConsulta(const QString &sql, const QMap<QString, QVariant> &valores)
{
    Connection &c = conexion();
    // The first query starts the snapshot and every later query of the run joins it, so all files
    // read one state. terminarFicheros rolls it back.
    if (!m_snapshot) {
        m_snapshot = std::make_unique<Transaction>(c, Transaction::Isolation::Snapshot);
        m_snapshot->start();
    }
    auto st = std::make_unique<Statement>(c, m_snapshot.get());
    st->prepare(sql);
    const QStringList nombres = st->paramNames();
    // Parameters are matched by name, without regard to case. Values with no matching parameter
    // are ignored, and a parameter with no value in the map is not set here.
    for (int i = 0; i < nombres.size(); ++i) {
        for (auto it = valores.cbegin(); it != valores.cend(); ++it)
            if (it.key().compare(nombres[i], Qt::CaseInsensitive) == 0) {
                st->setParam(i, it.value());
                break;
            }
    }
    st->execute();
    return st;
}

void TFRExportarMasterRec::terminarFicheros(bool publicar)
{
    // Every file is completed before any is published. If one fails to complete, the exception
    // leaves all final files as they were, and the caller's later terminarFicheros(false) drops
    // the writers.
    if (publicar) {
        for (auto &f : m_ficheros)
            f->Completar();
        for (auto &f : m_ficheros)
            f->Publicar();
    }
    m_ficheros.clear();   // unpublished files are dropped with their writers
    if (m_snapshot && m_snapshot->inTransaction())
        m_snapshot->rollback();
    m_snapshot.reset();
}

void TFRExportarMasterRec::AvanceExportacion(int filas)
{
    // Keeps the highest count reported. The concrete wizards count across their loops, so this
    // ends as the run's total.
    m_filasEscritas = std::max(m_filasEscritas, filas);
    // Repainting costs more than a row: the count moves every few hundred rows.
    if (!m_progreso)
        return;
    // Row 1 switches the text to "writing", and every 250th row (250, 500, …) shows the count. The
    // rows in between change nothing.
    if (filas == 1)
        m_progreso->setText(TraduceMensaje(QStringLiteral("MSG_EXP_ESCRIBIENDO")));
    else if (filas % 250 == 0)
        m_progreso->setText(TraduceMensajeFmt(QStringLiteral("MSG_EXP_FILAS_ESCRITAS"), {filas}));
}

QList<std::pair<QLineEdit *, const char *>> TFRExportarMasterRec::raicesSerie() const
{
    // Order matters: cargarDatos builds its SELECT from these columns and gives the i-th value to
    // the i-th edit.
    return {{EVentas3, "VENTASNIVEL3"}, {EVentas4, "VENTASNIVEL4"}, {EVentas5, "VENTASNIVEL5"},
            {EClientes3, "CLIENTENIVEL3"}, {EClientes4, "CLIENTENIVEL4"}, {EIvaR3, "IVAREPERCUTIDONIVEL3"},
            {EIvaR4, "IVAREPERCUTIDONIVEL4"}, {ERecargoR3, "RECARGOREPERCUTIDONIVEL3"}, {ERecargoR4, "RECARGOREPERCUTIDONIVEL4"},
            {ERetencionV3, "RETENCIONCNIVEL3"}, {ERetencionV4, "RETENCIONCNIVEL4"}, {ERetencionV5, "RETENCIONCNIVEL5"},
            {ECompras3, "COMPRASNIVEL3"}, {ECompras4, "COMPRASNIVEL4"}, {ECompras5, "COMPRASNIVEL5"},
            {EProveedores3, "PROVEEDORNIVEL3"}, {EProveedores4, "PROVEEDORNIVEL4"}, {EIvaS3, "IVASOPORTADONIVEL3"},
            {EIvaS4, "IVASOPORTADONIVEL4"}, {ERecargoS3, "RECARGOSOPORTADONIVEL3"}, {ERecargoS4, "RECARGOSOPORTADONIVEL4"},
            {ERetencionC3, "RETENCIONPNIVEL3"}, {ERetencionC4, "RETENCIONPNIVEL4"}, {ERetencionC5, "RETENCIONPNIVEL5"}};
}

QString TFRExportarMasterRec::TextoError(std::exception_ptr e)
{
    try {
        // Rethrows so that database errors can be told from all others.
        std::rethrow_exception(e);
    } catch (const DbError &db) {
        // The journals' own refusals speak the user's language; no engine text reaches the user.
        if (db.exceptionName().compare(QLatin1String("EEXPORTACONTABLE"), Qt::CaseInsensitive) == 0) {
            const QString t = TLineasContables::TextoExcepcion(db.exceptionMessage());
            return t.isEmpty() ? db.exceptionMessage() : t;
        }
        // Uses the error's own code, or the SQL code when that code is 0.
        return TraduceMensajeFmt(QStringLiteral("RSE_EXP_ERROR_BD"), {db.code() ? QString::number(db.code()) : QString::number(db.sqlCode())});
    } catch (...) {
        return DialogService::exceptionText(std::current_exception());
    }
}

void TFRExportarMasterRec::Terminar()
{
    // Checks the destination, then the roots of every visible page from 2 to the one before last,
    // including pages the user skipped with Back or never opened.
    ValidarUltimaPagina();
    // The settings pages of this run, also those the user did not walk through.
    for (int pagina = 2; pagina < PaginaUltima(); ++pagina)
        if (PaginaVisible(pagina))
            ComprobarFilas(pagina);
    // Shown while the journal is read and written; gone on every way out of here.
    m_progreso = std::make_unique<ProgressWindow>(TIdioma::instancia().BuscarDiccionario(QStringLiteral("Exportación a contabilidad")), this);
    m_progreso->setRange(0, 0);
    m_progreso->setText(TraduceMensaje(QStringLiteral("MSG_EXP_PREPARANDO")));
    // The destructor closes the progress window on every way out of Terminar, including the throws
    // below.
    struct Cierra {
        std::unique_ptr<ProgressWindow> &p;
        ~Cierra() { p.reset(); }
    } cierra{m_progreso};
    try {
        // Runs before AbrirExportacion, so a missing withholding account stops the run before any
        // file exists.
        ComprobarCuentas();
    } catch (...) {
        const QString texto = TextoError(std::current_exception());
        // No writer exists yet, but ComprobarCuentas may have started the snapshot. Dropping it
        // here lets the next attempt start a fresh one.
        terminarFicheros(false);
        throw DataSetError(texto);   // the wizard stays on the page of the setting to fill
    }
    // The roots typed on the settings pages serve this run only: the series keeps its own.
    try {
        AbrirExportacion();
    } catch (...) {
        const QString texto = TextoError(std::current_exception());
        terminarFicheros(false);
        throw DataSetError(texto);   // the wizard stays on its last page
    }
    bool vacia = false;
    try {
        // Reset so that the count covers only this attempt.
        m_filasEscritas = 0;
        ExportarDatos();
        CerrarExportacion();
        // A period without any document to hand over makes no file: an empty journal would read
        // as a month without sales.
        vacia = m_filasEscritas == 0;
        // Files are published only when a row was written. GuardarAjustes runs only after
        // publishing, so a failed or empty run keeps the previous settings.
        terminarFicheros(!vacia);
        if (!vacia)
            GuardarAjustes();
    } catch (...) {
        const QString texto = TextoError(std::current_exception());
        try {
            // Releases the statements before the snapshot is rolled back. A second failure there
            // is swallowed, so the first error is the one reported.
            CerrarExportacion();
        } catch (...) {
        }
        terminarFicheros(false);
        // A failure while writing closes the wizard. The earlier failures leave it open on its
        // page.
        reject();
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_EXP_FALLA"), {texto}));
    }
    // The progress window closes before either message is shown.
    m_progreso.reset();
    if (vacia) {
        // The wizard stays open: the user may choose other dates or documents.
        TUtilMensajes::AvisoFmt(QStringLiteral("WRN_EXP_SIN_DATOS"),
                                {DEDesde->date().toString(QStringLiteral("dd/MM/yyyy")), DEHasta->date().toString(QStringLiteral("dd/MM/yyyy"))},
                                TUtilMensajes::IconoInfo);
        return;
    }
    TUtilMensajes::Aviso(QStringLiteral("WRN_EXP_CORRECTA"), TUtilMensajes::IconoInfo);
    accept();
}

QString TFRExportarMasterRec::ClaveAjuste(const char *nombre) const
{
    // Keyed by the concrete class name, for example TFRExportarContaproRec_Caja, so each wizard
    // keeps its own values inside the shared group.
    return QString::fromLatin1(metaObject()->className()) + QLatin1Char('_') + QString::fromLatin1(nombre);
}

QString TFRExportarMasterRec::GrupoAjustes()
{
    return QStringLiteral("EXPORTACIONCONTABLE");
}

void TFRExportarMasterRec::CargarAjustes()
{
    const TLocalConfig *c = TLocalConfig::Global();
    if (!c)
        return;
    // A value never kept leaves the one the wizard started with (the company's folder and name).
    auto lee = [&](const char *nombre) { return c->LeerRegistro(ClaveAjuste(nombre), QString(), GrupoAjustes()).trimmed(); };
    if (const QString d = lee("Directorio"); !d.isEmpty())
        EDirectorio->setText(d);
    if (const QString e = lee("Empresa"); !e.isEmpty())
        EEmpresa->setText(e);
    if (const QString d = lee("Diario"); !d.isEmpty())
        EDiario->setText(d.left(2));
    // A stored currency that is not in the list is ignored.
    if (const QString d = lee("Divisa"); !d.isEmpty() && CBDivisa->findText(d) >= 0)
        CBDivisa->setCurrentIndex(CBDivisa->findText(d));
}

void TFRExportarMasterRec::GuardarAjustes()
{
    const TLocalConfig *c = TLocalConfig::Global();
    if (!c)
        return;
    // The files are written by now: a workstation file that cannot be written costs the next run
    // its defaults, never this export.
    try {
        c->EscribirRegistro(ClaveAjuste("Directorio"), EDirectorio->text().trimmed(), GrupoAjustes());
        c->EscribirRegistro(ClaveAjuste("Empresa"), EEmpresa->text().trimmed(), GrupoAjustes());
        c->EscribirRegistro(ClaveAjuste("Diario"), EDiario->text().trimmed(), GrupoAjustes());
        c->EscribirRegistro(ClaveAjuste("Divisa"), CBDivisa->currentText().trimmed(), GrupoAjustes());
        GuardarAjustesPropios(*c, GrupoAjustes());
    } catch (const std::exception &e) {
        qWarning("No se han podido guardar los ajustes de la exportación: %s", e.what());
    }
}

void TFRExportarMasterRec::GuardarAjustesPropios(const TLocalConfig &, const QString &) {}

void TFRExportarMasterRec::ElegirDirectorio()
{
    // Opens in the folder typed now; the chosen folder is written back with native separators.
    QFileDialog d(this, TIdioma::instancia().BuscarDiccionario(QStringLiteral("Seleccione el directorio")), EDirectorio->text());
    d.setObjectName(QStringLiteral("DirectorioExportacion"));
    d.setFileMode(QFileDialog::Directory);
    d.setOption(QFileDialog::ShowDirsOnly, true);
    if (DialogService::instance().execDialog(d) == QDialog::Accepted && !d.selectedFiles().isEmpty())
        EDirectorio->setText(QDir::toNativeSeparators(d.selectedFiles().constFirst()));
}
