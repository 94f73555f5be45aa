#pragma once
// Dialog composing the stored filter conditions of a browse.
#include <QDialog>

class DataSet;
class Field;
class TFiltroStorage;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class QWidget;

class TFRCrearFiltro : public QDialog
{
    Q_OBJECT
public:
    TFRCrearFiltro(QWidget *owner, DataSet *dataset, TFiltroStorage *filtro);

    // Shows the dialog over the dataset and the list; true when accepted.
    static bool Crear(DataSet *dataset, TFiltroStorage *filtro);

    // Operators offered for a field (a table offers "Empieza", a query "LIKE").
    static QStringList Operadores(const Field *f);
    void SeleccionaCampo(int indice);
    void MasOpciones();
    void Aniadir();
    void Eliminar();
    void Editar();
    void NoFiltrar();
    void done(int r) override;

    bool Fenlarge = false;
    TFiltroStorage *Filtro;
    DataSet *Dataset;
    QList<Field *> Campos;
    QComboBox *CBCampo1, *CBOperador1;
    QLineEdit *EValor1;
    QCheckBox *CBAniadir, *CBDistinguir;
    QPushButton *BBTMas, *BBTAddFiltro, *BBTOk, *BBTCancelar, *BBTEliminar, *BBTEditar;
    QWidget *PMasOpciones;
    QListWidget *CBLBListaFiltros;
    QTimer *Timer1;

protected:
    void showEvent(QShowEvent *e) override;
    // Leaving the field combo rebuilds the operator list for the field it shows.
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void rellenaLista();
    Field *campoElegido() const;
};
