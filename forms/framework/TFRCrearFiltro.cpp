#include "forms/framework/TFRCrearFiltro.h"

#include "forms/framework/TextosBrowse.h"
#include "core/TIdioma.h"
#include "forms/framework/TFiltroStorage.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QFocusEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TFRCrearFiltro::TFRCrearFiltro(QWidget *owner, DataSet *dataset, TFiltroStorage *filtro)
    : QDialog(owner), Filtro(filtro), Dataset(dataset)
{
    setObjectName(QStringLiteral("TFRCrearFiltro"));
    setWindowTitle(QStringLiteral("Crear Filtro"));
    auto *l = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    CBCampo1 = new QComboBox(this);
    CBCampo1->setObjectName(QStringLiteral("CBCampo1"));
    CBOperador1 = new QComboBox(this);
    CBOperador1->setObjectName(QStringLiteral("CBOperador1"));
    EValor1 = new QLineEdit(this);
    EValor1->setObjectName(QStringLiteral("EValor1"));
    g->addWidget(CBCampo1, 0, 0);
    g->addWidget(CBOperador1, 0, 1);
    g->addWidget(EValor1, 0, 2);
    l->addLayout(g);
    CBAniadir = new QCheckBox(QStringLiteral("Añadir esta condición al filtro existente"), this);
    CBAniadir->setObjectName(QStringLiteral("CBAniadir"));
    CBDistinguir = new QCheckBox(QStringLiteral("Distinguir mayu/min."), this);
    CBDistinguir->setObjectName(QStringLiteral("CBDistinguir"));
    CBDistinguir->setChecked(filtro && filtro->DistinguirMayusculas);
    l->addWidget(CBAniadir);
    l->addWidget(CBDistinguir);
    auto *b = new QHBoxLayout;
    BBTMas = new QPushButton(QStringLiteral("Mas opciones >>"), this);
    BBTMas->setObjectName(QStringLiteral("BBTMas"));
    BBTAddFiltro = new QPushButton(QStringLiteral("Añadir"), this);
    BBTAddFiltro->setObjectName(QStringLiteral("BBTAddFiltro"));
    BBTOk = new QPushButton(QStringLiteral("&Filtrar"), this);
    BBTOk->setObjectName(QStringLiteral("BBTOk"));
    BBTOk->setDefault(true);
    BBTCancelar = new QPushButton(QStringLiteral("&No Filtrar"), this);
    BBTCancelar->setObjectName(QStringLiteral("BBTCancelar"));
    for (QPushButton *p : {BBTMas, BBTAddFiltro, BBTOk, BBTCancelar})
        b->addWidget(p);
    l->addLayout(b);
    PMasOpciones = new QWidget(this);
    PMasOpciones->setObjectName(QStringLiteral("PMasOpciones"));
    auto *lm = new QVBoxLayout(PMasOpciones);
    CBLBListaFiltros = new QListWidget(PMasOpciones);
    CBLBListaFiltros->setObjectName(QStringLiteral("CBLBListaFiltros"));
    BBTEliminar = new QPushButton(QStringLiteral("Eliminar"), PMasOpciones);
    BBTEliminar->setObjectName(QStringLiteral("BBTEliminar"));
    BBTEditar = new QPushButton(QStringLiteral("Editar"), PMasOpciones);
    BBTEditar->setObjectName(QStringLiteral("BBTEditar"));
    lm->addWidget(CBLBListaFiltros);
    lm->addWidget(BBTEliminar);
    lm->addWidget(BBTEditar);
    l->addWidget(PMasOpciones);
    PMasOpciones->setVisible(false);
    BBTAddFiltro->setVisible(false);
    Timer1 = new QTimer(this);
    Timer1->setInterval(2000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { EValor1->setFocus(); });

    if (Dataset)
        for (int i = 0; i < Dataset->fieldCount(); ++i) {
            Field *f = Dataset->field(i);
            if (f->dataType() != FieldType::Blob && f->kind() == FieldKind::Data) {
                Campos.append(f);
                CBCampo1->addItem(f->displayName());
            }
        }
    CBCampo1->setCurrentIndex(-1);
    connect(CBCampo1, &QComboBox::activated, this, [this](int i) { SeleccionaCampo(i); });
    CBCampo1->installEventFilter(this);
    connect(BBTMas, &QPushButton::clicked, this, [this] { MasOpciones(); });
    connect(BBTAddFiltro, &QPushButton::clicked, this, [this] { runGuarded([this] { Aniadir(); }); });
    connect(BBTEliminar, &QPushButton::clicked, this, [this] { runGuarded([this] { Eliminar(); }); });
    connect(BBTEditar, &QPushButton::clicked, this, [this] { runGuarded([this] { Editar(); }); });
    connect(BBTOk, &QPushButton::clicked, this, [this] { accept(); });
    connect(BBTCancelar, &QPushButton::clicked, this, [this] { NoFiltrar(); });
    auto habilita = [this] { BBTAddFiltro->setEnabled(CBCampo1->currentIndex() >= 0 && CBOperador1->currentIndex() >= 0); };
    connect(CBCampo1, &QComboBox::currentIndexChanged, this, habilita);
    connect(CBOperador1, &QComboBox::currentIndexChanged, this, habilita);
    habilita();
}

bool TFRCrearFiltro::Crear(DataSet *dataset, TFiltroStorage *filtro)
{
    TFRCrearFiltro d(QApplication::activeWindow(), dataset, filtro);
    return DialogService::instance().execDialog(d) == QDialog::Accepted;
}

bool TFRCrearFiltro::eventFilter(QObject *o, QEvent *e)
{
    if (o == CBCampo1 && e->type() == QEvent::FocusOut && CBCampo1->currentIndex() >= 0
        && static_cast<QFocusEvent *>(e)->reason() != Qt::PopupFocusReason)
        SeleccionaCampo(CBCampo1->currentIndex());
    return QDialog::eventFilter(o, e);
}

void TFRCrearFiltro::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    CBAniadir->setEnabled(Filtro && Filtro->Count() > 0);
    TIdioma::instancia().DiccionarioFormlario(this);
}

QStringList TFRCrearFiltro::Operadores(const Field *f)
{
    QStringList r;
    if (f && fieldtype::isText(f->dataType()))
        r << (qobject_cast<const Table *>(f->dataSet()) ? QStringLiteral("Empieza") : QStringLiteral("LIKE"));
    r << QStringLiteral("=") << QStringLiteral("<>") << QStringLiteral(">") << QStringLiteral(">=")
      << QStringLiteral("<") << QStringLiteral("<=");
    return r;
}

Field *TFRCrearFiltro::campoElegido() const
{
    const int i = CBCampo1->currentIndex();
    return i >= 0 && i < Campos.size() ? Campos.at(i) : nullptr;
}

void TFRCrearFiltro::SeleccionaCampo(int indice)
{
    Timer1->stop();
    CBCampo1->setCurrentIndex(indice);
    Field *f = campoElegido();
    if (!f)
        return;
    const QString anterior = CBOperador1->currentData().toString();
    CBOperador1->clear();
    const QStringList ops = Operadores(f);
    // Shown in the user's language, kept as the filter writes it.
    for (const QString &op : ops)
        CBOperador1->addItem(TIdioma::instancia().traduce(op), op);
    CBOperador1->setCurrentIndex(ops.indexOf(anterior));
    if (fieldtype::isText(f->dataType())) {
        CBOperador1->setCurrentIndex(ops.indexOf(QStringLiteral("Empieza")));
        Timer1->start();
    }
}

void TFRCrearFiltro::rellenaLista()
{
    CBLBListaFiltros->clear();
    for (int i = 0; i < Filtro->Count(); ++i) {
        auto *it = new QListWidgetItem(Filtro->At(i).TextString(), CBLBListaFiltros);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Checked);
    }
}

void TFRCrearFiltro::MasOpciones()
{
    Fenlarge = !Fenlarge;
    PMasOpciones->setVisible(Fenlarge);
    BBTAddFiltro->setVisible(Fenlarge);
    resize(width(), Fenlarge ? 300 : 137);
    BBTAddFiltro->setDefault(Fenlarge);
    BBTOk->setDefault(!Fenlarge);
    rellenaLista();
}

void TFRCrearFiltro::Aniadir()
{
    Field *f = campoElegido();
    if (!f || CBOperador1->currentIndex() < 0)
        return;
    Filtro->Add(f, CBOperador1->currentData().toString(), QStringLiteral("AND"), EValor1->text());
    rellenaLista();
}

void TFRCrearFiltro::Eliminar()
{
    if (!Fenlarge)
        return;
    const int i = CBLBListaFiltros->currentRow();
    if (i < 0)
        throw DataSetError(TextoRSE("RSE_SENALE_FILTRO"));
    Filtro->Delete(i);
    rellenaLista();
}

void TFRCrearFiltro::Editar()
{
    const int i = CBLBListaFiltros->currentRow();
    if (i < 0)
        throw DataSetError(TextoRSE("RSE_SENALE_FILTRO"));
    const TFiltro &c = Filtro->At(i);
    SeleccionaCampo(Campos.indexOf(c.Campo));
    CBOperador1->setCurrentIndex(CBOperador1->findData(c.Operador));
    EValor1->setText(c.Valor);
    Filtro->Delete(i);
    rellenaLista();
}

void TFRCrearFiltro::NoFiltrar()
{
    Filtro->Clear();
    QDialog::done(QDialog::Rejected);
}

void TFRCrearFiltro::done(int r)
{
    Filtro->DistinguirMayusculas = CBDistinguir->isChecked();
    if (r == QDialog::Accepted && !Fenlarge && campoElegido()) {
        // The condition is checked before anything earlier is dropped; a field without an
        // operator is refused by the check, and the dialog stays open.
        TFiltro prueba(campoElegido(), CBOperador1->currentData().toString(), QStringLiteral("AND"), EValor1->text());
        try {
            prueba.Verificar();
        } catch (...) {
            DialogService::showException(std::current_exception());
            return;
        }
        if (!CBAniadir->isChecked())
            Filtro->Clear();
        Filtro->Add(prueba.Campo, prueba.Operador, prueba.OperadorLinkado, prueba.Valor);
    }
    QDialog::done(r);
}
