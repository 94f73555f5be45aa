#pragma once

// "Alta de Artículos desde Albarán": articles that do not exist yet are created while a supplier's
// goods are entered, and their quantities are added to the document in the same window. Three
// steps per article: reference, article data (new articles, or F9), quantities; F10 goes back to
// the reference. The variants say which document lines are written; the common window itself is
// never opened.

#include <QDialog>
#include <QList>
#include <memory>

class DataSet;
class DBGrid;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TServicioNuevosArticulos;

class TFRDatosNuevosArticulosAlbaran : public QDialog
{
    Q_OBJECT
public:
    ~TFRDatosNuevosArticulosAlbaran() override;

    DataSet *Tabladatos = nullptr;          // the document header
    DataSet *TablaDatosDetalle = nullptr;   // the document lines
    std::unique_ptr<TServicioNuevosArticulos> Servicio;

    QLineEdit *EC_Articulo, *EFactor, *Ealmacen;
    QLabel *LNormal, *LRedondeado, *Lpsicologico;
    QWidget *PArticulo, *PCantidades;   // groups 1 and 2
    DBGrid *DBGColores, *DBGLineas;
    QCheckBox *CBBorrarAuto;
    QPushButton *BBIgual, *BMasColores, *BMenosColor, *BTallaje, *BTemporada;
    QAction *AcArticuloCorrecto, *AcCorregirArticulo, *AcOtroArticulo, *AcArticuloIncorrecto, *AcCodigoBarras;

    // Enter in "Referencia".
    void Referencia();
    void EditarArticulo();
    void BBIgualClick();
    // A double click on a proposal label copies its number into PVP.
    void CopiaPrecio(QLabel *l);
    void MasColoresClick();
    void MenosColorClick();
    void AcArticuloCorrectoExecute();
    void AcOtroArticuloExecute();
    void AcArticuloIncorrectoExecute();
    void AcCodigoBarrasExecute();
    void BTallajeClick();
    void BTemporadaClick();
    // The lines this window made (the zero-line clean-up deletes only these).
    QList<int> LineasCreadas() const { return m_creadas; }

protected:
    TFRDatosNuevosArticulosAlbaran(QWidget *owner, DataSet &cabecera, DataSet &lineas);
    bool eventFilter(QObject *o, QEvent *e) override;
    void done(int r) override;

private:
    void habilita(QWidget *grupo, bool si);
    void cantidades();
    void filtraLineas(const QString &articulo);
    void abreColores();

    QList<int> m_creadas;
    QString m_articulo;   // the article the lines are filtered on
    bool m_filtroPrevio = false;
};
