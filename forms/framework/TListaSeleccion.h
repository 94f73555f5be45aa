#pragma once

// A list of rows split in two by their mark (SELECCION unless told another field): one row set, two
// cursors over it. `Posibles` (tag 0) shows the rows marked 0, `Seleccionados` (tag 1) those with 1; a row
// moves from one to the other when its mark is toggled. `Seleccionados` carries the totals `SUMA`
// (sum of the amount field) and `LINEAS` (count of the key field).
//
//   TListaSeleccion lista;                       // amount SUBTOTAL, key CODIGO
//   lista.Cargar(origen);                        // a query's rows, each in the cursor of its mark
//   lista.Seleccionar(0, {TListaSeleccion::Igual("C_CLIENTE", 7)});   // customer 7 to the selection
//   lista.Seleccionados.fieldByName("SUMA")->asFloat();
//
// Criteria are typed values: a criterion becomes a filter condition whose literal is written by
// this class from the value's type (text quoted), so nothing typed by a user becomes filter syntax.
// Headless; TVistaListaSeleccion shows it in two grids.

#include "platform/db/MemDataSet.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

class TListaSeleccion : public QObject
{
    Q_OBJECT
public:
    // One condition on one field: equal to a value, or a date range (both days included).
    struct Criterio {
        enum class Tipo { Igual, EntreFechas };
        Tipo tipo = Tipo::Igual;
        QString campo;
        QVariant valor;
        QDate desde;
        QDate hasta;
    };
    static Criterio Igual(const QString &campo, const QVariant &valor);
    static Criterio EntreFechas(const QString &campo, const QDate &desde, const QDate &hasta);

    explicit TListaSeleccion(const QString &campoImporte = QStringLiteral("SUBTOTAL"),
                             const QString &campoClave = QStringLiteral("CODIGO"),
                             const QString &campoMarca = QStringLiteral("SELECCION"), QObject *parent = nullptr);

    MemDataSet Seleccionados;   // tag 1
    MemDataSet Posibles;        // tag 0

    // Copies the visible rows of `origen` (any dataset with the key, amount and mark fields);
    // each row lands in the cursor of its stored mark (null counts as 0).
    void Cargar(DataSet &origen);
    void Cargar(const QList<FieldDef> &defs, const QList<Row> &filas);
    bool cargada() const { return Seleccionados.active(); }

    // The cursor of a tag (0 or 1).
    MemDataSet &Cursor(int tag) { return tag == 1 ? Seleccionados : Posibles; }

    // Joins the first condition with every non-empty following one by " AND ".
    static QString UnirCondiciones(const QStringList &condiciones);
    // The filter condition of one criterion, its literal written from the value's type.
    static QString Condicion(const Criterio &c);
    // "(SELECCION = tag)" (the mark field's name) alone, or joined with the criteria's conditions.
    static QString FiltroMarca(int tag, const QString &campoMarca = QStringLiteral("SELECCION"));
    static QString FiltroCriterios(int tag, const QList<Criterio> &criterios,
                                   const QString &campoMarca = QStringLiteral("SELECCION"));

    // Moves every row of the cursor `tag` that meets the criteria to the other cursor. Returns how
    // many moved. The cursor's filter is back to its mark alone afterwards.
    int Seleccionar(int tag, const QList<Criterio> &criterios);
    // Toggles the mark of the current row of `cursor` (it moves to the other cursor).
    void AlternarSeleccion(MemDataSet &cursor);
    // Sets the mark of the rows whose key is in `claves` (others keep theirs).
    void Marcar(const QList<QVariant> &claves, int seleccion);

    // Keys of the selected rows, in their order.
    QList<QVariant> ClavesSeleccionadas() const;
    double Suma() const;
    int Lineas() const;

signals:
    void cambiada();

private:
    void reconstruir(const QList<FieldDef> &defs, const QList<Row> &filas);
    int columna(const QString &nombre) const;

    QString m_importe;
    QString m_clave;
    QString m_marca;
    QList<FieldDef> m_defs;
};
