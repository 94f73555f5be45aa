#pragma once

// Asks for a start date, or a start and an end date, with quick choices by interval, month and
// quarter.
//
//   QDate d = TFrInsertaFecha::Ejecutar(false, true, ultimaFecha);   // SilentAbort when cancelled
#include <QDate>
#include <QDialog>
#include <functional>

class QDateEdit;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

class TFrInsertaFecha : public QDialog
{
    Q_OBJECT
public:
    explicit TFrInsertaFecha(QWidget *owner = nullptr);

    // The chosen start date; SilentAbort unless accepted.
    static QDate Ejecutar(bool verFechaFinal, bool PrimerDiaMes, const QDate &defecto);

    // Entries of the interval menu (their tags).
    enum Intervalo { DeHoy = 0, DeAyer, DeEsteMes, DelMesPasado, EsteAnio };
    // The range of an interval entry, a month (1..12) or a quarter (first month 1, 4, 7, 10), seen
    // from `hoy`.
    static void RangoIntervalo(int intervalo, const QDate &hoy, QDate &ini, QDate &fin);
    static void RangoMes(int mes, const QDate &hoy, QDate &ini, QDate &fin);
    static void RangoTrimestre(int primerMes, const QDate &hoy, QDate &ini, QDate &fin);

    bool verFechaFin = true;
    std::function<QDate()> hoy;   // today; tests fix it

    QLabel *LFecha;
    QDateEdit *DEFecha;
    QLabel *LFechaFinal;
    QDateEdit *DEFechaFinal;
    QToolButton *BIntervalo;
    QToolButton *BMeses;
    QToolButton *BTrimestres;
    QMenu *PMIntervalo;
    QMenu *PMMeses;
    QMenu *PMTrimestres;
    QPushButton *BAceptar;
    QPushButton *BCancelar;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void pon(const QDate &ini, const QDate &fin);
};
