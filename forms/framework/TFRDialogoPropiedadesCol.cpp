/*
 * Edits the column layout held in GuardaColumnas. The list shows the columns by title, and the
 * controls on the right show the selected one. Each edit writes into GridCols and calls Aplicar at
 * once, so the grid follows as the user works. Dataset supplies the field names and the default
 * properties of a column. The layout is saved to, or loaded from, the OPCIONES field of the
 * TFormulario row whose NOMBREINTERNO matches UsarEsteNombreDeFormulario, and saving creates that
 * row when it is missing. While MuestraPropiedades fills the controls, m_mostrando keeps their
 * change signals from writing back.
 */
#include "forms/framework/TFRDialogoPropiedadesCol.h"

#include "forms/framework/TextosBrowse.h"
#include "core/TIdioma.h"
#include "data/DbContext.h"
#include "data/TDM.h"
#include "data/TPermisos.h"
#include "forms/framework/TPropiedadesColumnas.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TFRDialogoPropiedadesCol::TFRDialogoPropiedadesCol(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TFRDialogoPropiedadesCol"));
    setWindowTitle(QStringLiteral("Propiedades Columnas"));
    auto *l = new QHBoxLayout(this);
    auto *izq = new QVBoxLayout;
    TLB = new QListWidget(this);
    TLB->setObjectName(QStringLiteral("TLB"));
    auto *mm = new QHBoxLayout;
    RxSBMas = new QToolButton(this);
    RxSBMas->setObjectName(QStringLiteral("RxSBMas"));
    RxSBMas->setText(QStringLiteral("+"));
    RxSBMenos = new QToolButton(this);
    RxSBMenos->setObjectName(QStringLiteral("RxSBMenos"));
    RxSBMenos->setText(QStringLiteral("-"));
    mm->addWidget(RxSBMas);
    mm->addWidget(RxSBMenos);
    izq->addWidget(TLB);
    izq->addLayout(mm);
    l->addLayout(izq);
    auto *der = new QVBoxLayout;
    LPropiedadesde = new QLabel(this);
    LPropiedadesde->setObjectName(QStringLiteral("LPropiedadesde"));
    der->addWidget(LPropiedadesde);
    auto *f = new QFormLayout;
    CBVisible = new QCheckBox(QStringLiteral("Visible"), this);
    CBVisible->setObjectName(QStringLiteral("CBVisible"));
    CBCampo = new QComboBox(this);
    CBCampo->setObjectName(QStringLiteral("CBCampo"));
    FontComboBox1 = new QFontComboBox(this);
    FontComboBox1->setObjectName(QStringLiteral("FontComboBox1"));
    CBAlineacion = new QComboBox(this);
    CBAlineacion->setObjectName(QStringLiteral("CBAlineacion"));
    // The combo's index is stored as Alineacion: 0, 1 and 2 in this order.
    CBAlineacion->addItems({QStringLiteral("Izquierda"), QStringLiteral("Derecha"), QStringLiteral("Centro")});
    ColorComboBox1 = new QComboBox(this);
    ColorComboBox1->setObjectName(QStringLiteral("ColorComboBox1"));
    // The first entry holds an invalid QColor; it stands for no colour and is shown whenever a
    // column's colour is not in the list.
    ColorComboBox1->addItem(QString(), QColor());
    for (const char *c : {"white", "yellow", "cyan", "lime", "red", "silver", "fuchsia", "aqua"})
        ColorComboBox1->addItem(QString::fromLatin1(c), QColor(QString::fromLatin1(c)));
    ETitulo = new QLineEdit(this);
    ETitulo->setObjectName(QStringLiteral("ETitulo"));
    DBEdit1 = new DBEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    f->addRow(CBVisible);
    f->addRow(QStringLiteral("Campo"), CBCampo);
    f->addRow(QStringLiteral("Fuente"), FontComboBox1);
    f->addRow(QStringLiteral("Alineación"), CBAlineacion);
    f->addRow(QStringLiteral("Color"), ColorComboBox1);
    f->addRow(QStringLiteral("Título"), ETitulo);
    f->addRow(QStringLiteral("Filtro Defecto"), DBEdit1);
    der->addLayout(f);
    auto *b = new QHBoxLayout;
    auto boton = [this, b](QPushButton *&p, const char *n, const QString &t) {
        p = new QPushButton(t, this);
        p->setObjectName(QString::fromLatin1(n));
        b->addWidget(p);
    };
    boton(BGuardar, "BGuardar", QStringLiteral("Guardar"));
    boton(BCargar, "BCargar", QStringLiteral("Cargar"));
    boton(BRestaurar, "BRestaurar", QStringLiteral("Restaurar"));
    boton(BPorDefecto, "BPorDefecto", QStringLiteral("Por Defecto"));
    boton(BSalir, "BSalir", QStringLiteral("Salir"));
    der->addLayout(b);
    l->addLayout(der);

    // g wraps a handler in runGuarded, so an exception from Mas, Guardar and the others is
    // reported instead of leaving the slot.
    auto g = [this](std::function<void()> fn) { return [fn] { runGuarded(fn); }; };
    // Moving the selection fills the controls from the newly selected column.
    connect(TLB, &QListWidget::currentRowChanged, this, [this] { MuestraPropiedades(); });
    connect(RxSBMas, &QToolButton::clicked, this, g([this] { Mas(); }));
    connect(RxSBMenos, &QToolButton::clicked, this, g([this] { Menos(); }));
    connect(CBVisible, &QCheckBox::toggled, this, [this](bool v) { if (!m_mostrando) CambiaVisible(v); });
    // textActivated fires only on a user's choice, so the setCurrentIndex in MuestraPropiedades
    // does not change the column.
    connect(CBCampo, &QComboBox::textActivated, this, [this](const QString &c) { CambiaCampo(c); });
    // setCurrentFont in MuestraPropiedades also raises this signal, so m_mostrando is checked
    // here.
    connect(FontComboBox1, &QFontComboBox::currentFontChanged, this, [this](const QFont &fnt) {
        if (m_mostrando || Actual() < 0)
            return;
        GuardaColumnas->GridCols[Actual()].Fuente = fnt.family();
        aplica();
    });
    connect(CBAlineacion, &QComboBox::currentIndexChanged, this, [this](int a) { if (!m_mostrando) CambiaAlineacion(a); });
    connect(ColorComboBox1, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_mostrando || Actual() < 0)
            return;
        GuardaColumnas->GridCols[Actual()].Color = ColorComboBox1->itemData(i).value<QColor>();
        aplica();
    });
    // textEdited ignores the setText in MuestraPropiedades, so no m_mostrando check is needed.
    connect(ETitulo, &QLineEdit::textEdited, this, [this](const QString &t) { CambiaTitulo(t); });
    connect(BGuardar, &QPushButton::clicked, this, g([this] { Guardar(); }));
    connect(BCargar, &QPushButton::clicked, this, g([this] { Cargar(); }));
    connect(BRestaurar, &QPushButton::clicked, this, g([this] { Restaurar(); }));
    connect(BPorDefecto, &QPushButton::clicked, this, g([this] { PorDefecto(); }));
    connect(BSalir, &QPushButton::clicked, this, &QDialog::reject);
}

TFRDialogoPropiedadesCol::~TFRDialogoPropiedadesCol() = default;

void TFRDialogoPropiedadesCol::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Without GuardaColumnas, the error is reported and reject is queued, so the dialog closes
    // once the show event has ended.
    if (!GuardaColumnas) {
        runGuarded([] { throw DataSetError(TextoRSE("RSE_SIN_GUARDACOLUMNAS")); });
        QMetaObject::invokeMethod(this, "reject", Qt::QueuedConnection);
        return;
    }
    setWindowTitle(QStringLiteral("Propiedades para ") + GuardaColumnas->UsarEsteNombreDeFormulario);
    CBCampo->clear();
    if (Dataset)
        for (int i = 0; i < Dataset->fieldCount(); ++i)
            CBCampo->addItem(Dataset->field(i)->fieldName());
    // The column showing the grid's selected field starts selected; with no match, or no grid, the
    // first column does.
    int sel = 0;
    if (GuardaColumnas->grid())
        if (Field *f = GuardaColumnas->grid()->selectedField())
            for (int i = 0; i < GuardaColumnas->GridCols.size(); ++i)
                if (GuardaColumnas->GridCols.at(i).FieldName == f->fieldName()) {
                    sel = i;
                    break;
                }
    // On show the filter edit is bound only to an existing TFormulario row; the row is never
    // created here.
    if (localizaFormulario(false))
        DBEdit1->bind(&TDM::Global()->TFormulario, QStringLiteral("CAMPOFILTRODEFECTO"));
    RellenaLista(sel);
    // The size is fixed to the one the dialog has when first laid out.
    setFixedSize(size());
    TIdioma::instancia().DiccionarioFormlario(this);
}

int TFRDialogoPropiedadesCol::Actual() const
{
    const int i = TLB->currentRow();
    // Returns -1 when nothing is selected, the row is out of range or GuardaColumnas is unset;
    // every editor returns early on -1.
    return GuardaColumnas && i >= 0 && i < GuardaColumnas->GridCols.size() ? i : -1;
}

void TFRDialogoPropiedadesCol::aplica()
{
    GuardaColumnas->Aplicar();
}

void TFRDialogoPropiedadesCol::RellenaLista(int indice)
{
    // Signals are blocked, so clearing and refilling do not call MuestraPropiedades for each row;
    // it is called once at the end.
    const QSignalBlocker b(TLB);
    TLB->clear();
    const auto &cols = GuardaColumnas->GridCols;
    for (const TColumna &c : cols)
        TLB->addItem(c.Titulo);
    // Example: removing the last of 3 columns gives index 2, which is clamped to 1. An empty list
    // gives -1, so no row is selected and the label is cleared.
    if (indice < 0)
        indice = 0;
    if (indice >= cols.size())
        indice = cols.size() - 1;
    TLB->setCurrentRow(indice);
    MuestraPropiedades();
}

void TFRDialogoPropiedadesCol::MuestraPropiedades()
{
    const int i = Actual();
    if (i < 0) {
        LPropiedadesde->clear();
        return;
    }
    m_mostrando = true;
    const TColumna &c = GuardaColumnas->GridCols.at(i);
    LPropiedadesde->setText(QStringLiteral("Propiedades de \"%1\"").arg(c.Titulo));
    CBVisible->setChecked(c.Visible);
    // A field missing from the combo gives -1, which leaves the combo with no selection.
    CBCampo->setCurrentIndex(CBCampo->findText(c.FieldName));
    // An empty font name leaves the previous column's font showing.
    if (!c.Fuente.isEmpty())
        FontComboBox1->setCurrentFont(QFont(c.Fuente));
    CBAlineacion->setCurrentIndex(qMax(0, c.Alineacion));
    int color = 0;
    // The last matching entry wins; a colour not in the list selects entry 0.
    for (int k = 1; k < ColorComboBox1->count(); ++k)
        if (ColorComboBox1->itemData(k).value<QColor>() == c.Color)
            color = k;
    ColorComboBox1->setCurrentIndex(color);
    ETitulo->setText(c.Titulo);
    m_mostrando = false;
}

void TFRDialogoPropiedadesCol::Mas()
{
    TColumna c;
    // The title "Nueva" marks the column as new; CambiaCampo relies on it to fill in the field's
    // defaults.
    c.Titulo = QStringLiteral("Nueva");
    GuardaColumnas->GridCols.append(c);
    aplica();
    RellenaLista(GuardaColumnas->GridCols.size() - 1);
}

void TFRDialogoPropiedadesCol::Menos()
{
    const int i = Actual();
    if (i < 0)
        return;
    GuardaColumnas->GridCols.removeAt(i);
    aplica();
    // The same index is selected again, clamped, so the following column becomes the selected one.
    RellenaLista(i);
}

void TFRDialogoPropiedadesCol::CambiaCampo(const QString &campo)
{
    const int i = Actual();
    if (i < 0)
        return;
    TColumna &c = GuardaColumnas->GridCols[i];
    c.FieldName = campo;
    // A column still titled "Nueva" takes all of the chosen field's default properties; any other
    // column only changes its field.
    if (c.Titulo == QLatin1String("Nueva") && Dataset)
        if (Field *f = Dataset->findField(campo))
            c = TPropiedadesColumnas::PorDefecto(*f);
    aplica();
    // The list is rebuilt because the defaults may have changed the title.
    RellenaLista(i);
}

void TFRDialogoPropiedadesCol::CambiaTitulo(const QString &titulo)
{
    const int i = Actual();
    if (i < 0)
        return;
    GuardaColumnas->GridCols[i].Titulo = titulo;
    // Only that item's text changes; the list is not rebuilt.
    if (QListWidgetItem *it = TLB->item(i))
        it->setText(titulo);
    aplica();
}

void TFRDialogoPropiedadesCol::CambiaVisible(bool v)
{
    const int i = Actual();
    if (i < 0)
        return;
    GuardaColumnas->GridCols[i].Visible = v;
    aplica();
}

void TFRDialogoPropiedadesCol::CambiaAlineacion(int a)
{
    const int i = Actual();
    if (i < 0)
        return;
    GuardaColumnas->GridCols[i].Alineacion = a;
    aplica();
}

void TFRDialogoPropiedadesCol::Restaurar()
{
    // Without Dataset the current columns are only applied again.
    if (Dataset)
        GuardaColumnas->Restaurar(*Dataset);
    aplica();
    RellenaLista(0);
}

void TFRDialogoPropiedadesCol::PorDefecto()
{
    const int i = Actual();
    if (i < 0 || !Dataset)
        return;
    // A column whose field is not in Dataset is left unchanged.
    if (Field *f = Dataset->findField(GuardaColumnas->GridCols.at(i).FieldName))
        GuardaColumnas->GridCols[i] = TPropiedadesColumnas::PorDefecto(*f);
    aplica();
    RellenaLista(i);
}

bool TFRDialogoPropiedadesCol::localizaFormulario(bool crear)
{
    TDM *dm = TDM::Global();
    // Without the global data module there is no row to find.
    if (!dm)
        return false;
    Table &t = dm->TFormulario;
    if (!t.active())
        t.open();
    const QString nombre = GuardaColumnas->UsarEsteNombreDeFormulario;
    // locate moves the table to the found row, and Guardar, Cargar and the filter edit read that
    // current row.
    if (t.locate(QStringLiteral("NOMBREINTERNO"), nombre, CaseInsensitive))
        return true;
    if (!crear)
        return false;
    // The row is created, then the table is refreshed so that locate can find it.
    TPermisos::AltaFormulario(DbContext::Actual(), nombre);
    t.refresh();
    return t.locate(QStringLiteral("NOMBREINTERNO"), nombre, CaseInsensitive);
}

void TFRDialogoPropiedadesCol::Guardar()
{
    if (!localizaFormulario(true))
        throw DataSetError(TextoRSE("RSE_SIN_PROPIEDADES_FORMULARIO", {GuardaColumnas->UsarEsteNombreDeFormulario}));
    Table &t = TDM::Global()->TFormulario;
    // The layout is written into the located row's OPCIONES field, and the row is posted.
    GuardaColumnas->SaveToBlob(t.fieldByName(QStringLiteral("OPCIONES")));
    t.post();
}

void TFRDialogoPropiedadesCol::Cargar()
{
    if (!localizaFormulario(false))
        throw DataSetError(TextoRSE("RSE_SIN_PROPIEDADES_FORMULARIO", {GuardaColumnas->UsarEsteNombreDeFormulario}));
    // The loaded layout replaces the current columns, and the first column is selected.
    GuardaColumnas->LoadFromBlob(TDM::Global()->TFormulario.fieldByName(QStringLiteral("OPCIONES")));
    aplica();
    RellenaLista(0);
}
