#pragma once

// The TicketBAI synchronisation window: emits the documents still without a record, resends the
// Gipuzkoa and Araba records not accepted yet, and prepares and sends the Bizkaia batch of a range.
//
//   TFrSincronizaTBAI::Ejecutar(fechaFactura);   // opened by the invoicing runs
#include "platform/db/MemDataSet.h"

#include <QDate>
#include <QDialog>

class DBGrid;
class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QWidget;

class TFrSincronizaTBAI : public QDialog
{
    Q_OBJECT
public:
    explicit TFrSincronizaTBAI(QWidget *owner = nullptr);

    static void Ejecutar(const QDate &fecha);

    void CargarDatos(const QString &fecha);
    void GenerarPendientes();
    void SincronizarEnvios();
    void AcInicializarExecute();
    void AcGenerarTBAIExecute();
    void AcInicializarBatuzExecute();
    void AcGenerarBatuzExecute();
    // The line above the lists: records not accepted yet and the latest reason.
    void ActualizarEstadoEnvios();
    // Enables the actions by what the lists hold (all off while a loop runs).
    void ActualizarAcciones();

    QString fechaStr;
    QDate f_ini;
    QDate f_fin;

    MemDataSet CDSEmision;
    MemDataSet CDSSincronizacion;
    MemDataSet CDSBatuz;

    QTabWidget *PC;
    QWidget *TSEmision;
    QWidget *TSGipuzkoa;
    QWidget *TSBatuz;
    DBGrid *DBGDatos;
    DBGrid *DBGSincronizacion;
    DBGrid *dbgbatuz;
    QProgressBar *ProgressBar1;
    QLabel *LEstadoEnvios;
    QAction *AcInicializar;
    QAction *AcGenerarTBAI;
    QAction *AcSalir;
    QAction *AcSincronizar;
    QAction *AcInicializarBatuz;
    QAction *AcGenerarBatuz;

protected:
    void showEvent(QShowEvent *e) override;

private:
    QPushButton *boton(QWidget *pagina, QAction *accion, const char *nombre);
    void verMemo(DBGrid *grid);
    bool m_ocupado = false;
};
