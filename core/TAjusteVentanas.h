#pragma once
// Watches every window as it is first shown: a dialog is widened so its whole title can be read,
// and the boxes the toolkit builds itself (message and input boxes) get their buttons and caption
// in the workstation's language. Installed on the application at start-up.
#include <QObject>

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
};
