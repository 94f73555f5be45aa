#pragma once
// The rules the customer and supplier cards share (and the agent card's list title): which tax and
// pay-day boxes apply, when the party's lists are offered, and how those lists name the party.
// Each card passes its own controls; the rules are written once.
#include <QString>
#include <initializer_list>

class DataSet;
class QCheckBox;
class QWidget;

class TReglasTercero
{
public:
    // Retention, own VAT and surcharge exemption apply unless the party is exempt from taxes; the
    // VAT rate only when the party has a VAT of its own.
    static void Impuestos(const QCheckBox *exento, QCheckBox *ivaPropio, QWidget *retencion, QWidget *exentoRecargo,
                          QWidget *iva);
    // The pay days and the month without payments apply only when the party uses pay days.
    static void DiasPago(const QCheckBox *usa, std::initializer_list<QWidget *> dias);
    // The party's lists are offered once it is stored (not while it is being created).
    static void Listados(const DataSet &tabla, std::initializer_list<QWidget *> botones);
    // "code name" of the party, after the title of one of its lists.
    static QString Titulo(const DataSet &tabla, const QString &campoNombre = QStringLiteral("RAZONSOCIAL"));
};
