#pragma once
// "Enlace Central/Tienda": imports a sales delivery note that the central office issued to this
// shop as the shop's purchase note with the same number, logging each step. Each "Traspasar
// Albarán" is one transaction of the shop's database, committed at its end and rolled back on any
// error (the main window's wrap then finds nothing left to do); the log is saved to
// "Importacion_<number>.txt" in the user's data folder.
#include <QDialog>

class QAction;
class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class TDM;
class TDMDB;
class TFnpNumericEdit;

class TFrEnlaceCentral : public QDialog
{
    Q_OBJECT
public:
    explicit TFrEnlaceCentral(QWidget *owner = nullptr);

    QAction *AcConectar;
    QAction *AcTraspasarAlbaran;
    QAction *AcVerificarAlbaran;
    QAction *AcTraspasar;
    QAction *AcSeleccionar;
    QAction *AcGuardar;
    QAction *AcCancelar;
    QAction *AcAceptar;
    TFnpNumericEdit *fnealbaran;
    QPlainTextEdit *Memo1;
    QCheckBox *CBPVPDirecto;

    void AcConectarExecute();
    void AcTraspasarAlbaranExecute();
    void TraspasaPedidoCompra(int n);

    // The log file of a note.
    static QString FicheroLog(int n);

private:
    void actualizaAcciones();
    void anota(const QString &linea);
    void guardaLog(int n);

    TDMDB &m_dmdb;
};
