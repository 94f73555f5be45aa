#pragma once

// The company and fiscal-year selection window: the companies of the multi-company database and the
// visible fiscal years of the selected one; choosing a year connects it on the three access stacks
// (TDMEmp::conectar_ejercicio) and closes the window. It also carries the updater buttons.
//
//   bool conectado = TFRMDSelEmpresas::Seleccionar(mainWindow);   // modal, through DialogService
//
// Headless (from a scripted dialog handler, or a test holding the window):
//   w.SeleccionaEjercicio(1, 1);      // positions both grids and runs "&Seleccionar Ejercicio"
//   w.AcDesconectarEjercicio->trigger();
//
// Every failure is shown under "Atención" and the window stays open, so the user can pick another
// year or close it.

#include <QDialog>
#include <QString>

class DBGrid;
class QAction;
class QLabel;
class QProgressBar;
class QToolButton;
class TDMDB;
class TDMEmp;

class TFRMDSelEmpresas : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kHelpContext = 40;

    // Null modules: the program's global ones. Opening errors are shown; the window still opens.
    explicit TFRMDSelEmpresas(QWidget *parent = nullptr, TDMEmp *emp = nullptr, TDMDB *dmdb = nullptr);
    ~TFRMDSelEmpresas() override;

    // Creates the window, shows it modally and frees it; true when a fiscal year is connected after.
    static bool Seleccionar(QWidget *owner = nullptr);

    QLabel *LTitulo = nullptr;
    QAction *AcSeleccionarEjercicio = nullptr;
    QAction *AcDesconectarEjercicio = nullptr;
    QToolButton *SpeedButton1 = nullptr;   // "Actualización"
    QToolButton *SpeedButton2 = nullptr;   // unlabelled: writes version.xml
    DBGrid *DBGEmpresas = nullptr;
    DBGrid *DBGEjercicios = nullptr;
    QLabel *LEstado = nullptr;
    QProgressBar *Barra = nullptr;

    // The window's opening: the multi-company database, the grids on the current year. Throws.
    void FormCreate();
    // DataDir + RUTA of the selected fiscal year. Throws when no year is selected.
    QString RutaEjercicioSeleccionado() const;
    // "&Seleccionar Ejercicio": true when the year was connected (the window is then accepted);
    // false when it failed (the message was shown, the window stays).
    bool SeleccionarEjercicio();
    // Positions the grids on a company and year, then SeleccionarEjercicio.
    bool SeleccionaEjercicio(int codigoEmpresa, int codigoEjercicio);
    // "&Desconectar Ejercicio"; false when it failed (shown).
    bool DesconectarEjercicio();
    // "Actualización": downloads and starts the updater, then the program ends. Returns false when it
    // failed (shown; the program goes on).
    bool SpeedButton1Click();
    // The unlabelled button: writes version.xml. False when it failed (shown).
    bool SpeedButton2Click();

    // Text of the status label while idle: the program's file name.
    static QString TextoEstadoReposo();

protected:
    void done(int r) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void construyeVentana();
    void actualizaDesconectar();

    TDMEmp *m_emp;
    TDMDB *m_dmdb;
    bool m_traducida = false;
    bool m_descargando = false;
};
