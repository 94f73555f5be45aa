#pragma once
// "Actualizacion BIC": the bank table TBIC in a grid, replaced from the vendor's "bic.xml"
// ("Importar"), written to a local "bic.xml" ("Copia Local"), and used to complete the customers'
// IBAN and BIC ("Act. Clientes", incidents in "IncidenciasIBAN.txt", opened at the end). The main
// window wraps it in one transaction: "&Aceptar" keeps the changes, any other close undoes them.
#include <QDialog>
#include <functional>

class DBGrid;
class QAction;
class QPushButton;
class TDM;

class TFrActualizacionBIC : public QDialog
{
    Q_OBJECT
public:
    explicit TFrActualizacionBIC(QWidget *owner = nullptr, TDM *dm = nullptr);

    DBGrid *DBGBIC;
    QAction *AcImportarBIC;
    QAction *AcCopiaLocal;
    QAction *AcActualizaBICClientes;
    QPushButton *BBTAceptar;
    QPushButton *BBTCancelar;

    void AcImportarBICExecute();
    void AcCopiaLocalExecute();
    void AcActualizaBICClientesExecute();
    // The BIC of an entity code; empty when TBIC has none.
    QString BICDeEntidad(int entidad) const;

    // Where "Importar" downloads the packet and "Copia Local" writes it, and the incident file.
    static QString RutaDescarga();
    static QString RutaCopiaLocal();
    static QString FicheroIncidencias();
    // Downloads the vendor's packet to the path (default: UUtilSepa::DescargarFicheroBIC).
    static std::function<void(const QString &ruta)> &Descargar();
    // Opens the incident file for the user (default: the desktop's viewer).
    static std::function<void(const QString &fichero)> &AbrirFichero();

private:
    void refrescaTabla();

    TDM &m_dm;
};
