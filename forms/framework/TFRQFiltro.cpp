#include "forms/framework/TFRQFiltro.h"

#include "forms/framework/TextosBrowse.h"
#include "core/TIdioma.h"
#include "forms/framework/TFiltroManual.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFRQFiltro::TFRQFiltro(QWidget *owner, Field *campoDefecto)
    : QDialog(owner), fCampoDefecto(campoDefecto), tabladatos(campoDefecto ? campoDefecto->dataSet() : nullptr)
{
    setObjectName(QStringLiteral("TFRQFiltro"));
    setWindowTitle(QStringLiteral("Crear Filtro"));
    auto *l = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    CBCampos = new QComboBox(this);
    CBCampos->setObjectName(QStringLiteral("CBCampos"));
    CBOperacion = new QComboBox(this);
    CBOperacion->setObjectName(QStringLiteral("CBOperacion"));
    EValor = new QLineEdit(this);
    EValor->setObjectName(QStringLiteral("EValor"));
    f->addRow(QStringLiteral("Campo"), CBCampos);
    f->addRow(QStringLiteral("Operacion"), CBOperacion);
    f->addRow(QStringLiteral("Valor"), EValor);
    l->addLayout(f);
    auto *b = new QHBoxLayout;
    BAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    BAceptar->setObjectName(QStringLiteral("BAceptar"));
    BAceptar->setDefault(true);
    BCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BCancelar->setObjectName(QStringLiteral("BCancelar"));
    b->addStretch();
    b->addWidget(BAceptar);
    b->addWidget(BCancelar);
    l->addLayout(b);
    connect(BAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BCancelar, &QPushButton::clicked, this, &QDialog::reject);
    if (tabladatos)
        for (int i = 0; i < tabladatos->fieldCount(); ++i) {
            Field *c = tabladatos->field(i);
            if (c->visible() && c->dataType() != FieldType::Blob) {
                Campos << c;
                CBCampos->addItem(c->displayName());
            }
        }
    CBCampos->setCurrentIndex(Campos.indexOf(campoDefecto));
    connect(CBCampos, &QComboBox::currentIndexChanged, this, [this] { RellenaOperaciones(); });
    RellenaOperaciones();
    EValor->setFocus();
    TIdioma::instancia().DiccionarioFormlario(this);
}

TFRQFiltro::~TFRQFiltro() = default;

void TFRQFiltro::RellenaOperaciones()
{
    CBOperacion->clear();
    const int i = CBCampos->currentIndex();
    Field *c = i >= 0 && i < Campos.size() ? Campos.at(i) : nullptr;
    if (c && fieldtype::isNumeric(c->dataType()))
        CBOperacion->addItems({QStringLiteral(" = "), QStringLiteral(" >= "), QStringLiteral(" <= ")});
    else
        CBOperacion->addItem(TIdioma::instancia().traduce(QStringLiteral("Contiene")));
    CBOperacion->setCurrentIndex(0);
}

void TFRQFiltro::done(int r)
{
    if (r == QDialog::Accepted) {
        const int i = CBCampos->currentIndex();
        Field *c = i >= 0 && i < Campos.size() ? Campos.at(i) : nullptr;
        if (c && fieldtype::isNumeric(c->dataType())) {
            // The value goes into the filter text as it stands: it must be a number.
            bool ok = false;
            EValor->text().trimmed().toDouble(&ok);
            if (!ok) {
                runGuarded([this] {
                    throw DataSetError(TextoRSE("RSE_NO_NUMERO", {EValor->text()}));
                });
                return;
            }
            CadenaFiltro = c->fieldName() + CBOperacion->currentText() + EValor->text().trimmed();
            tabladatos->setFilter(CadenaFiltro);
        } else if (c) {
            ffiltroManual = std::make_unique<TFiltroManual>(tabladatos, c);
            ffiltroManual->setCadenaContenida(EValor->text());
        }
    }
    QDialog::done(r);
}

bool TFRQFiltro::Crear(Field *campoDefecto, QString &filtro, std::unique_ptr<TFiltroManual> &filtroManual)
{
    TFRQFiltro d(QApplication::activeWindow(), campoDefecto);
    const bool ok = DialogService::instance().execDialog(d) == QDialog::Accepted;
    filtro = d.CadenaFiltro;
    filtroManual = std::move(d.ffiltroManual);
    return ok;
}
