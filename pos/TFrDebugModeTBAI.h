#pragma once

// Shows the TicketBAI columns of one ticket or invoice; a double-click on a memo saves its stored
// bytes to a file (the record saved this way still verifies).
//
//   TFrDebugModeTBAI::createFromTicket(codigo, esTicket);
#include <QByteArray>
#include <QDialog>
#include <functional>

class Connection;
class QAction;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;

class TFrDebugModeTBAI : public QDialog
{
    Q_OBJECT
public:
    explicit TFrDebugModeTBAI(QWidget *owner = nullptr);

    static void createFromTicket(int codigo, bool esTicket);
    // Reads the row's columns (the table chosen by esTicket, never from outside).
    void Cargar(Connection &conexion, int codigo, bool esTicket);
    // Writes the stored bytes of a memo's column to a file; false when the user cancelled.
    bool GuardarMemo(QPlainTextEdit *memo);

    // The save dialog (tests answer it): the chosen path, empty when cancelled.
    static std::function<QString(QWidget *)> &PedirFichero();

    QLineEdit *EQRTBAI;
    QLineEdit *EIDRESPUESTATBAI;
    QLineEdit *ECODIGORESPUESTATBAI;
    QLineEdit *EANTERIORNUMEROTBAI;
    QLineEdit *EANTERIORSERIETBAI;
    QSplitter *Splitter1;
    QPlainTextEdit *MRESPUESTATBAI;
    QPlainTextEdit *MXMLTBAI;
    QPushButton *BSalir;
    QAction *AcSalir;

    QByteArray respuesta;   // RESPUESTATBAI as stored
    QByteArray xml;         // XMLTBAI as stored

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void showEvent(QShowEvent *e) override;
};
