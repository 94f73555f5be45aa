#pragma once
// The data import window: a destination table of the fiscal-year database opened in a grid, rows
// loaded into it from a CSV, TSV or .xlsx file, and an SQL console with the last ten statements.
// Everything runs in the window's own transaction until "Aplicar" (or opening another table, or
// closing and choosing to apply); "Cancelar" undoes it. Requires the maintenance permission.
#include "forms/admin/THistorialSQL.h"
#include "forms/admin/TImportadorTabla.h"
#include "forms/admin/TPerfilesImportacion.h"
#include "forms/admin/TLectorImportacion.h"

#include <QDialog>
#include <memory>

class DBGrid;
class Query;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class Transaction;
class Connection;

class TFrImportacionDatos : public QDialog
{
    Q_OBJECT
public:
    explicit TFrImportacionDatos(QWidget *owner = nullptr);
    ~TFrImportacionDatos() override;

    QComboBox *CBTDestino;
    QLineEdit *ETablaManual;
    QLabel *lregistros;
    QTabWidget *PC;
    DBGrid *GDatos, *GSql;
    QPlainTextEdit *MLog, *MSQL;
    QLineEdit *EFichero;
    QComboBox *CBCodificacion, *CBSeparador, *CBModo;
    QCheckBox *CHComaDecimal, *CHTitulos;
    QTableWidget *TMapeo;
    QComboBox *CBPerfil;
    QPushButton *BGuardarPerfil, *BCargarPerfil, *BBorrarPerfil;
    QAction *AcSalir, *AcAbrirDestino, *AcImportar, *AcEjecutaSQL, *AcExportar, *AcAplicarCambios,
        *AcCancelarCambios, *AcAtrasSQL, *AcAlanteSQL;
    std::unique_ptr<Transaction> FDTransaction1;
    std::unique_ptr<Query> TDestino, QSQL;

    // True when the commit went through (or nothing was pending); a failed commit asks to retry or
    // roll back, and Cancel there keeps the work pending (false).
    bool AplicaCambios();
    void CancelaCambios();
    void AbreTablaDestino(const QString &tabla);
    // Checks the whole file now in EFichero with the options on screen (a bad file is reported here)
    // and fills the column mapping from its first row. Only that row is kept.
    void PreparaFichero();
    // Imports the prepared file into the open table; refused rows go to MLog.
    TImportadorTabla::Resultado Importar();
    void EjecutaSQL();
    // Saved profiles (options, table and mapping by name).
    void GuardaPerfil(const QString &nombre);
    void CargaPerfil(const QString &nombre);
    static QString FicheroPerfiles();
    const THistorialSQL &Historial() const { return m_historial; }
    bool CambiosPendientes() const { return m_pendiente; }

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    void actualizaAcciones();
    void rellenaMapeo();
    TLectorImportacion::Opciones opciones() const;
    Connection &db() const;
    THistorialSQL m_historial;
    QStringList m_primera;        // first row of the prepared file
    class QStringListModel *m_columnasOrigen = nullptr;   // its columns, shared by the mapping's lists
    qint64 m_filasFichero = -1;   // rows of the prepared file; -1 while none is prepared
    QHash<QString, int> m_mapeoGuardado;   // applied to the mapping when it is next filled
    QString m_tabla;
    bool m_pendiente = false;
    bool m_cerrando = false;
};
