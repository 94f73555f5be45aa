#include "masters/parties/TReglasTercero.h"

#include "platform/db/DataSet.h"

#include <QCheckBox>

void TReglasTercero::Impuestos(const QCheckBox *exento, QCheckBox *ivaPropio, QWidget *retencion, QWidget *exentoRecargo,
                               QWidget *iva)
{
    const bool sujeto = !exento->isChecked();
    retencion->setEnabled(sujeto);
    ivaPropio->setEnabled(sujeto);
    exentoRecargo->setEnabled(sujeto);
    iva->setEnabled(sujeto && ivaPropio->isChecked());
}

void TReglasTercero::DiasPago(const QCheckBox *usa, std::initializer_list<QWidget *> dias)
{
    for (QWidget *w : dias)
        w->setEnabled(usa->isChecked());
}

void TReglasTercero::Listados(const DataSet &tabla, std::initializer_list<QWidget *> botones)
{
    const bool guardado = tabla.state() != DataSetState::Insert;
    for (QWidget *b : botones)
        b->setEnabled(guardado);
}

QString TReglasTercero::Titulo(const DataSet &tabla, const QString &campoNombre)
{
    return tabla.fieldValue(QStringLiteral("CODIGO")).toString() + QLatin1Char(' ') + tabla.fieldValue(campoNombre).toString();
}
