#pragma once

#include <QString>
#include <memory>

class DataSet;
class QObject;
class QWidget;

// Window helpers that need no data-aware controls. Stateless: every operation is class-level.
class TUtilFormularios
{
public:
    // The class name of the window's parent class without its first character ("TFRDatos" gives
    // "FRDatos"); empty when the class has no parent class.
    static QString NombreClasePadre(const QObject *form);
    // True on a machine with the development environment installed (its per-user settings exist).
    static bool EsEquipoDesarrollo();
    // Sorts an in-memory dataset by one field: ascending, or descending when it is already sorted
    // ascending by it (so repeated title clicks alternate). False, changing nothing, for another kind
    // of dataset, a missing field, or a field that cannot be sorted (memo, blob, aggregate).
    static bool IndiceOrden(DataSet &dataSet, const QString &campo);
    // Creates a window of class F with the owner, shows it modally, frees it (also when an exception
    // leaves exec) and returns its modal result.
    template <class F>
    static int MuestraModal(QWidget *owner)
    {
        std::unique_ptr<F> form(new F(owner));
        return form->exec();
    }
};
