#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class DataSet;
class Field;

// Helpers for datasets: opening with a readable error, copying and merging records, posting and
// editing lists of datasets, refreshing without losing the user's place, and the field display
// conventions every dataset built at run time gets. Stateless: every operation is class-level.
class TUtilDatos
{
public:
    // Opens when closed and goes to the first record; any error becomes "Error en tabla <name>".
    static void AbreTabla(DataSet &D);
    // Field CODIGO, when present, becomes part of the key and required.
    static void CodigoRequerido(DataSet &D);
    // Date, time and date-time fields through TUtilFechas::DateStr; any other field as its text.
    static QString CampoTexto(const Field &F);
    // OnSetText handlers.
    static void CPostalSetText(Field &F, const QString &Text);
    static void CodigoSetText(Field &F, const QString &Text);
    static void NifSetText(Field &F, const QString &Text);

    // Copies the source record into the target record with the same key (edit) or a new one
    // (insert), field by same name; the target is left in edit or insert, not posted.
    static void CopiaRegistro(DataSet &S, DataSet &T, QVariant &valorClave, const QString &campoClave);
    // A new target record with every same-named field but the key, which the target's new-record
    // defaults give. Not posted.
    static void InsertaCopiaRegistro(DataSet &S, DataSet &T, QVariant &valorClave, const QString &campoClave);
    static void CopiaRegistroMostrar(DataSet &S, DataSet &T);
    // Inserts and posts a copy when the target lacks the source's key; true when it inserted.
    static bool InsertaSiNoExiste(DataSet &S, DataSet &T, const QString &campoClave);

    static void CreaCampos(DataSet &D);
    static bool ExisteCampo(const DataSet &D, const QString &nombre);
    static void FormateaCampo(Field &F);
    static void FormateaCampos(DataSet &D);
    static void PreparaTablas(const QList<DataSet *> &tablas, bool abrir);
    static void EditaTablas(const QList<DataSet *> &tablas);
    static void GrabaTablas(const QList<DataSet *> &tablas);
    static void GrabaYEdita(DataSet &D);
    // Re-reads an open dataset keeping the user on the same record (by CODIGO when the dataset has
    // it, else by bookmark); opens a closed one.
    static void RefrescaQuery(DataSet &D);
};
