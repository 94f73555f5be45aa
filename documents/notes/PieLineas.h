#pragma once

// The footer of a document's lines ("Líneas", "Cant. Total" and the like): how many lines it has
// and some sums over them. Read whole when the lines are loaded (the document opened, its lines
// read again); a line posted, edited or deleted then moves it by that line's own difference, so a
// long document does not sum all its lines again at every line.
//
// It chains itself before and after the lines' own events (and the window's, installed earlier)
// and puts them back when destroyed: a window keeps it as a member, gone before its bases let go
// of their own.

#include "platform/db/DataSet.h"

#include <QList>
#include <QMetaObject>
#include <functional>

class PieLineas
{
public:
    // A line's part of each sum: from its stored values before the edit in hand (`anteriores`),
    // or from its current ones.
    using Parte = std::function<QList<double>(DataSet &lineas, bool anteriores)>;
    // Every line of the document, counted and summed where they are stored.
    using LeerTodo = std::function<void(int &lineas, QList<double> &sumas)>;

    PieLineas(DataSet &lineas, int sumas, Parte parte, LeerTodo leerTodo, std::function<void()> mostrar);
    ~PieLineas();
    PieLineas(const PieLineas &) = delete;
    PieLineas &operator=(const PieLineas &) = delete;

    int lineas() const { return m_lineas; }
    double suma(int i) const { return m_sumas.value(i); }
    // Read whole again and shown.
    void leer();

private:
    enum class Escritura { Ninguna, Alta, Cambio, Baja, Anulada };
    void mueve(int lineas, const QList<double> &antes, const QList<double> &despues);
    void terminaSiFalla(const DataAction &accion);

    DataSet &m_ds;
    int m_numSumas;
    Parte m_parte;
    LeerTodo m_leerTodo;
    std::function<void()> m_mostrar;
    int m_lineas = 0;
    QList<double> m_sumas;
    // The write between its before and after events: the rows it changes are moved by its
    // after event, not read whole.
    Escritura m_escritura = Escritura::Ninguna;
    QList<double> m_antes;
    DataSet::Event m_beforePost, m_afterPost, m_beforeDelete, m_afterDelete, m_beforeCancel, m_afterCancel;
    DataSet::ErrorEvent m_onPostError, m_onDeleteError;
    QMetaObject::Connection m_cambio;
};
