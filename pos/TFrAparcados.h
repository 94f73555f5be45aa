#pragma once

// The parked tickets (no closing), newest first, to recall one. The caller reads the chosen
// ticket's code after OK.
//
//   TFrAparcados f(this);  if (DialogService::instance().execDialog(f) == QDialog::Accepted) f.CodigoElegido();

#include "platform/db/Query.h"

#include <QDialog>

class DBGrid;
class QAction;
class TDM;

class TFrAparcados : public QDialog
{
    Q_OBJECT
public:
    explicit TFrAparcados(QWidget *owner = nullptr, TDM *dm = nullptr);
    ~TFrAparcados() override;

    // The code of the row chosen; 0 when the list is empty.
    int CodigoElegido() const;

    Query QAparcados;
    DBGrid *DBGAparcados;
    QAction *AcOK, *AcCancelar;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *event) override;
};
