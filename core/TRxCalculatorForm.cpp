/*
 * Builds the calculator window: a display row, with a memory indicator and a value label, above a
 * TCalculatorPanel keypad that owns the engine. The panel signals display changes, OK and cancel;
 * the form refreshes the labels from the engine, accepts through okClick or rejects. Copy and
 * paste go through the clipboard, both from a context menu and from keyboard shortcuts.
 * keyPressEvent sends printable keys, Enter and Backspace to the keypad as characters.
 */
#include "core/TRxCalculatorForm.h"

#include "core/TIdioma.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QVBoxLayout>

TRxCalculatorForm::TRxCalculatorForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TRxCalculatorForm"));
    setWindowTitle(QStringLiteral("Calculadora"));
    // A dialog with only a title, a system menu and a close button, so it has no minimise or
    // maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont f = font();
    f.setBold(true);
    setFont(f);

    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("DisplayPanel"));
    box->setFrameShape(QFrame::StyledPanel);
    box->setAutoFillBackground(true);
    box->setBackgroundRole(QPalette::Base);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(4, 2, 4, 2);
    m_memory = new QLabel(box);
    m_memory->setObjectName(QStringLiteral("MemoryLabel"));
    m_display = new QLabel(QStringLiteral("0"), box);
    m_display->setObjectName(QStringLiteral("FDisplayLabel"));
    m_display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_memory);
    row->addWidget(m_display, 1);

    m_panel = new TCalculatorPanel(this);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(1, 1, 1, 1);
    lay->setSpacing(2);
    lay->addWidget(box);
    lay->addWidget(m_panel);
    setFixedSize(242, 159);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *copiar = m_menu->addAction(QStringLiteral("&Copy"), this, &TRxCalculatorForm::copyDisplay);
    copiar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    QAction *pegar = m_menu->addAction(QStringLiteral("&Paste"), this, &TRxCalculatorForm::pasteDisplay);
    pegar->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    // Each time the menu opens, Paste is enabled only if the clipboard holds text.
    connect(m_menu, &QMenu::aboutToShow, this,
            [pegar] { pegar->setEnabled(!QApplication::clipboard()->text().isEmpty()); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens where the user right-clicked, mapped to screen coordinates.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_menu->exec(mapToGlobal(p)); });

    connect(m_panel, &TCalculatorPanel::displayChanged, this, &TRxCalculatorForm::refresh);
    connect(m_panel, &TCalculatorPanel::okPressed, this, &TRxCalculatorForm::okClick);
    connect(m_panel, &TCalculatorPanel::cancelPressed, this, &QDialog::reject);
    // Fills both labels from the engine's initial state before anything is typed.
    refresh();
}

void TRxCalculatorForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Translation runs once, on the first show, when the child widgets and the menu already exist.
    if (!m_traducida) {
        m_traducida = true;
        TIdioma::instancia().DiccionarioFormlario(this);
    }
}

void TRxCalculatorForm::refresh()
{
    m_display->setText(engine().display());
    m_memory->setText(engine().memoryLabel());
}

void TRxCalculatorForm::okClick()
{
    // OK is refused in the error state. The beep follows the engine's beepOnError, which Execute
    // copies from BeepOnError.
    if (engine().status() == TCalculatorEngine::Error) {
        if (engine().beepOnError)
            QApplication::beep();
        return;
    }
    // The engine is normalised and the labels refreshed before the dialog closes, so the value
    // Execute reads is the normalised one.
    engine().normalize();
    refresh();
    accept();
}

void TRxCalculatorForm::copyDisplay()
{
    QApplication::clipboard()->setText(engine().display());
}

void TRxCalculatorForm::pasteDisplay()
{
    // The trimmed clipboard text as a number, or 0 when it is not one.
    QString s = QApplication::clipboard()->text().trimmed();
    bool ok = false;
    // Tries the user's locale first and then the C locale, so text in either the locale's format
    // or a plain dot-decimal format parses; anything else loads 0.
    double v = QLocale().toDouble(s, &ok);
    if (!ok)
        v = QLocale::c().toDouble(s, &ok);
    engine().setValue(ok ? v : 0);
    refresh();
}

void TRxCalculatorForm::keyPressEvent(QKeyEvent *e)
{
    const int key = e->key();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (key == Qt::Key_F4) {
        // Closes with OK at once, also in the error state (whose value reads 0).
        accept();
        return;
    }
    if (key == Qt::Key_Escape) {
        reject();
        return;
    }
    // Ctrl+E, Ctrl+C and Ctrl+V do nothing in the error state. Ctrl+Insert and Shift+Insert below
    // act in any state.
    if (ctrl && key == Qt::Key_E) {
        if (engine().status() != TCalculatorEngine::Error)
            okClick();
        return;
    }
    if (ctrl && key == Qt::Key_C) {
        if (engine().status() != TCalculatorEngine::Error)
            copyDisplay();
        return;
    }
    if (ctrl && key == Qt::Key_V) {
        if (engine().status() != TCalculatorEngine::Error)
            pasteDisplay();
        return;
    }
    if (key == Qt::Key_Insert && ctrl) {
        copyDisplay();
        return;
    }
    if (key == Qt::Key_Insert && (e->modifiers() & Qt::ShiftModifier)) {
        pasteDisplay();
        return;
    }
    // Enter is typed as '=' to evaluate. Because the key is consumed here, it never reaches
    // QDialog, which would otherwise trigger a default button and close the window.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        m_panel->typeChar(QLatin1Char('='));
        return;
    }
    if (key == Qt::Key_Backspace) {
        // Backspace reaches the keypad as character code 8.
        m_panel->typeChar(QChar(8));
        return;
    }
    const QString t = e->text();
    // Each printable character of the event text goes to the keypad. Ctrl combinations and keys
    // with no printable text fall through to QDialog.
    if (!t.isEmpty() && !ctrl && t.at(0).isPrint()) {
        for (const QChar c : t)
            m_panel->typeChar(c);
        return;
    }
    QDialog::keyPressEvent(e);
}
