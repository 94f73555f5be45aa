#pragma once
// Watches every window as it is first shown: a dialog is widened so its whole title can be read,
// the boxes the toolkit builds itself (message and input boxes) get their buttons and caption in the
// workstation's language, every other dialog gets its captions translated, and a dialog too large
// for the screen scrolls with its OK and Cancel in sight. Installed
// on the application at start-up.
#include <QObject>
#include <QSize>

class QLayout;
class QWidget;

class TAjusteVentanas : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The width a window needs so that its title bar shows the whole title.
    static int AnchoTitulo(const QWidget *ventana);
    // Widens a dialog to AnchoTitulo when it is narrower (within the screen).
    static void AjustaAncho(QWidget *ventana);
    // The size a window may take: a 1366x768 screen's, less the panel and the title bar.
    static QSize Limite();
    // A dialog that needs more than Limite gets its content in a scroll area, its closing row of
    // buttons kept below in sight, and is brought within the limit.
    static void AjustaAPantalla(QWidget *ventana);
    // When the window's OK button stands in a panel beside its content (a record form's column),
    // that content goes into scroll areas and the panel stays in sight; false when the window is
    // not built that way.
    static bool ColumnaDeBotonesFija(QWidget *ventana, QLayout *l);
    // Brings a window whose frame (title bar included, when the platform draws none) falls outside
    // its screen's free area back inside it.
    static void Encuadra(QWidget *ventana);
};
