#pragma once
// Record form "Datos de la Empresa" over the multi-company companies table (TDMEmp::TEmpresa), with
// the person fields of the open year's TEMPRESA_EJERCICIO row when a year is open. Accepting a new
// row closes the form.
#include "forms/framework/TFRCustomDatos.h"

#include <functional>

class DataSet;
class DBImage;
class DBRadioGroup;
class QGroupBox;
class QPushButton;
class TDM;
class TDMEmp;

class TFRDatosEmpresa : public TFRCustomDatos
{
    Q_OBJECT
public:
    explicit TFRDatosEmpresa(QWidget *owner = nullptr, TDMEmp *emp = nullptr, TDM *dm = nullptr);

    // Picks the logo file (tests answer it).
    static std::function<QString(QWidget *)> &PedirImagen();

    QWidget *PDatos;
    DBImage *DBILogotipo;
    QPushButton *BLogotipo, *BDirContabilidad;
    QGroupBox *GBDatosContables, *GBPersonaFisica;
    DBRadioGroup *RGTipoEmpresa = nullptr;

    // Loads a picture file into LOGOTIPO; a file that is no picture leaves the logo as it was.
    void CargarLogotipo(const QString &fichero);
    void BLogotipoClick();
    void PonerSoloLectura(bool soloLectura) override;
    // The company row as the base form does it; accepted, then the year's person fields, posted in a
    // short transaction of the fiscal-year database (a failure keeps the form open with them);
    // cancelled, their edit dropped.
    bool FormCloseQuery(int resultado) override;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    DataSet *m_ejercicio = nullptr;   // TEMPRESA_EJERCICIO of the open year, when shown
};
