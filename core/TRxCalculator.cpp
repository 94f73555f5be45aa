/*
 * Runs the pocket calculator dialog and links it to input controls. Execute builds a
 * TRxCalculatorForm on its own stack, seeds the engine from Precision, BeepOnError and Value, runs
 * it modally through the dialog service, and copies an accepted display back into Value, emitting
 * OnChange only when the number changed. CalculateFromControl reads a number from a grid cell,
 * line edit, combo or spin box into Value, runs Execute, and writes the rounded result back
 * through textoResultado. registraTeclaF4 installs a key-filter handler that picks the control to
 * work on and its decimals, then calls CalculateFromControl.
 */
#include "core/TRxCalculator.h"

#include <QApplication>

#include "core/TFnpNumericEdit.h"
#include "core/TLocalConfig.h"
#include "core/TRxCalculatorForm.h"
#include "core/UtilRedondeo.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataLink.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyFilter.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>

namespace {

bool leeNumero(const QString &texto, double &v)
{
    QString s = texto.trimmed();
    const QLocale loc;
    // Thousands separators as the display formats write them ("1.234,50").
    const QRegularExpression agrupado(QStringLiteral("^-?\\d{1,3}(%1\\d{3})+(%2\\d*)?$")
                                          .arg(QRegularExpression::escape(loc.groupSeparator()),
                                               QRegularExpression::escape(loc.decimalPoint())));
    if (agrupado.match(s).hasMatch())
        s.remove(loc.groupSeparator());
    bool ok = false;
    const double x = loc.toDouble(s, &ok);
    if (ok)
        v = x;
    return ok;
}

// Finds the field behind a widget: a data-aware editor's linked field, or the grid's selected
// column field. It returns null for anything else, which keeps the configured decimal count.
Field *campoDe(QWidget *w)
{
    if (auto *d = dynamic_cast<DataAware *>(w))
        return d->dataLink()->field();
    if (auto *g = qobject_cast<DBGrid *>(w))
        return g->selectedField();
    return nullptr;
}

// Uses 2 decimals when there is no local configuration or when reading the setting throws.
// Otherwise the setting is clamped into 0..15, the range textoResultado accepts.
int decimalesConfigurados()
{
    TLocalConfig *cfg = TLocalConfig::Global();
    if (!cfg)
        return 2;
    try {
        return qBound(0, cfg->numerodecimalescalculadora(), 15);
    } catch (const std::exception &) {
        return 2; // a mangled setting must not keep the calculator shut
    }
}

} // namespace

TRxCalculator::TRxCalculator(QObject *parent)
    : QObject(parent)
{
}

double TRxCalculator::CalcDisplay() const
{
    // While Execute's modal loop runs, m_form points at the live window, so this reads its engine;
    // before and after that, it reads the stored Value.
    return m_form ? m_form->engine().value() : Value;
}

bool TRxCalculator::Execute()
{
    // The form lives on this stack frame. m_form is cleared as soon as the dialog returns, so
    // CalcDisplay never reaches a destroyed window.
    TRxCalculatorForm form(qobject_cast<QWidget *>(parent()));
    m_form = &form;
    form.setWindowTitle(Title());
    TCalculatorEngine &e = form.engine();
    e.setPrecision(Precision);
    e.beepOnError = BeepOnError;
    // A zero Value leaves the engine in its start-up state instead of loading 0 into it.
    if (Value != 0)
        e.setValue(Value);
    const int r = DialogService::instance().execDialog(form);
    m_form = nullptr;
    if (r != QDialog::Accepted)
        return false;
    const double shown = e.value();
    // An accepted but unchanged result returns true without emitting OnChange; Cancel returns
    // false earlier and leaves Value as it was.
    if (shown != Value) {
        Value = shown;
        emit OnChange();
    }
    return true;
}

QString TRxCalculator::textoResultado(double v, int decimales)
{
    const int d = qBound(0, decimales, 15);
    // The value, scaled by 10^d and rounded, is divided back by 10^d. toString below then formats
    // a number that is already rounded, with exactly d decimals.
    const double r = UtilRedondeo::escaladoRedondeado(v, d) / std::pow(10.0, d);
    QLocale loc;
    // No group separators are written, so leeNumero and the locale parser read this text back as a
    // plain number.
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    QString s = loc.toString(r, 'f', d);
    // Shortest form, as the number-to-text routine writes it: no trailing decimal zeros.
    const QString sep = loc.decimalPoint();
    // Drops trailing zeros, then a bare separator: with d = 2, "3,50" becomes "3,5" and "4,00"
    // becomes "4". With d = 0 no separator is written, so integers such as "100" keep their zeros.
    if (d > 0 && s.contains(sep)) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(sep))
            s.chop(sep.size());
    }
    // A small negative that rounds to zero formats as "-0,00" and trims to "-0", so it is turned
    // into "0".
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

bool TRxCalculator::CalculateFromControl(QWidget *control, int decimales)
{
    // Decimales stays set on the object after this call.
    Decimales = decimales;
    return CalculateFromControl(control);
}

bool TRxCalculator::CalculateFromControl(QWidget *control)
{
    if (!control)
        return false;
    // The control may be destroyed while the modal dialog runs; this guarded pointer then reads
    // null and nothing is written back.
    QPointer<QWidget> c = control;
    // Starts from the current Value, so an empty or non-numeric control opens the calculator on
    // Value.
    double v = Value;
    if (auto *g = qobject_cast<DBGrid *>(control)) {
        const QModelIndex ix = g->currentIndex();
        if (ix.isValid())
            leeNumero(g->model()->data(ix, Qt::EditRole).toString(), v);
    } else if (auto *le = qobject_cast<QLineEdit *>(control)) {
        leeNumero(le->text(), v);
    } else if (auto *cb = qobject_cast<QComboBox *>(control)) {
        leeNumero(cb->currentText(), v);
    } else if (auto *sb = qobject_cast<QAbstractSpinBox *>(control)) {
        leeNumero(sb->text(), v);
    }
    Value = v;
    if (!Execute())
        return false;
    // A cancelled dialog returns false above. A control that vanished meanwhile still counts as
    // accepted, with nothing written.
    if (!c)
        return true;
    const QString texto = textoResultado(Value, Decimales);
    auto *data = dynamic_cast<DataAware *>(control);
    // Numeric edits take the rounded double directly; every other kind gets the text from
    // textoResultado. This branch is tested first, so a numeric edit that is also data-aware takes
    // it.
    if (auto *ne = qobject_cast<TFnpNumericEdit *>(control)) {
        if (!ne->isReadOnly())
            ne->setAsFloat(UtilRedondeo::escaladoRedondeado(Value, Decimales) / std::pow(10.0, Decimales));
    } else if (data) {
        // Bound editors: the value goes through the field, the dataset put into edit first.
        if (data->dataLink()->canModify())
            data->dataLink()->writeText(texto);
    } else if (auto *le = qobject_cast<QLineEdit *>(control)) {
        if (!le->isReadOnly())
            le->setText(texto);
    } else if (auto *cb = qobject_cast<QComboBox *>(control)) {
        // An editable combo gets the text in its edit field. A fixed combo only changes its
        // selection if one of its items has exactly that text.
        if (cb->isEditable())
            cb->setEditText(texto);
        else
            cb->setCurrentText(texto);
    } else if (auto *g = qobject_cast<DBGrid *>(control)) {
        const QModelIndex ix = g->currentIndex();
        // Writes only when the grid is not read-only, a cell is current, and the model marks that
        // cell editable.
        if (!g->isReadOnly() && ix.isValid() && (g->model()->flags(ix) & Qt::ItemIsEditable))
            g->model()->setData(ix, texto, Qt::EditRole);
    }
    return true;
}

void TRxCalculator::registraTeclaF4()
{
    KeyFilter::setCalculatorHandler([](QWidget *focused) {
        // A cell editor or a combo's inner edit stands for its grid or combo.
        QWidget *w = focused;
        // Walks up from the focused widget to the nearest grid, data-aware editor or combo. If
        // none is found, the focused widget itself is used.
        for (QWidget *p = focused; p; p = p->parentWidget())
            if (qobject_cast<DBGrid *>(p) || dynamic_cast<DataAware *>(p) || qobject_cast<QComboBox *>(p)) {
                w = p;
                break;
            }
        // Nothing focused (a button pressed in a window whose controls never took the focus): the
        // calculator opens on its own, with nothing to write back into.
        if (!w) {
            TRxCalculator calc(QApplication::activeWindow());
            calc.Execute();
            return;
        }
        // The workstation's calculator decimals; an integer field cannot hold a fraction.
        int decimales = decimalesConfigurados();
        if (Field *f = campoDe(w); f && fieldtype::isInteger(f->dataType()))
            decimales = 0;
        // Parented to the control's top-level window, so the modal dialog belongs to that window.
        TRxCalculator calc(w->window());
        calc.CalculateFromControl(w, decimales);
    });
}
