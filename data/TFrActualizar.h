#pragma once

// The window of the schema upgrade (TActualizadorDB does the work):
//
//   TFrActualizar w(mainWindow);             // with act_db it runs by itself when
//   w.act_db = true;  w.exec();              // shown and closes unless something failed

#include "data/TActualizadorDB.h"

#include <QDialog>

class QAction;
class QPlainTextEdit;
class QTabWidget;
class DBGrid;
class DBMemo;

class TFrActualizar : public QDialog
{
    Q_OBJECT
public:
    // `datadir` empty: the workstation's data folder (ACCESO/DataDir). Creation errors (list,
    // multi-company database) are shown and leave the window open with what could be read.
    explicit TFrActualizar(QWidget *parent = nullptr, const QString &datadir = QString());
    ~TFrActualizar() override;

    // Run by itself once the window is shown, and close unless something failed.
    bool act_db = false;
    QString datadir() const { return m_motor.datadir; }

    TActualizadorDB &motor() { return m_motor; }

    QAction *AcActualizarDB;
    QAction *AcSalir;
    DBGrid *GEjercicios;
    QTabWidget *PCPaginas;
    QPlainTextEdit *MScript;
    QPlainTextEdit *MErrores;
    DBGrid *GVersiones;
    DBMemo *MDDL;

    // The action: the whole upgrade. Returns false when it stopped on an error (shown) or a
    // statement failed (written in MErrores, whose page is brought forward).
    bool ejecutarActualizacion();
    // The automatic run of act_db (once, the first time the window is activated).
    void FormActivate();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void construyeVentana();

    TActualizadorDB m_motor;
    bool m_traducida = false;
    bool m_automaticaHecha = false;
};
