#pragma once
// General routines of the windows and data modules: refreshing and copying rows between datasets,
// single values of the workstation ini file (also encoded, for the maintenance password), rounding
// and a few text helpers. The twins of the utility classes forward to them.
#include <QChar>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "platform/db/DataSet.h"

class QAction;
class QObject;
class QToolBar;
class QToolButton;
class QWidget;

// --- datasets ---
// Where the current row of a dataset is, so it can be found again after a re-read: by bookmark when
// the dataset still knows it, else by the row's own values.
struct PosicionRegistro
{
    static PosicionRegistro toma(const DataSet &D);
    // True when the row was found; otherwise the dataset is left on its first row.
    bool vuelve(DataSet &D) const;

    Bookmark marca;
    QStringList campos;
    QVariantList valores;
};
// Re-reads the dataset and goes back to the current row; when that row is gone it stays where the
// re-read left it (the first row), without an error.
void RefrescaTabla(DataSet &D);
void RefrescaRxQuery(DataSet &D);
// Appends to T the rows of S from S's current row to its end, field by field by position, posting
// each. Throws "La tabla origen está vacía" for an empty source.
void AnadeTodosRegistros(DataSet &S, DataSet &T);
// Copies each named field of S's row into T's row (T already in edit or insert); with
// soloDistintos only the fields whose values differ are assigned.
void CopiaCampos(DataSet &S, DataSet &T, const QStringList &campos, bool soloDistintos);
// Source field i into target field i; lists of different lengths raise before anything is copied.
void CopiaCamposLista(DataSet &S, DataSet &T, const QStringList &origen, const QStringList &destino);

// --- workstation ini file (section CONFIG of the file TConstantes::CIniFile names at each call) ---
// The stored text; a key missing or empty is written back empty and gives an empty text.
QString LeeIni(const QString &fichero, const QString &seccion, const QString &clave);
// The name the updater's callers use for LeeIni.
QString LeerValorIni(const QString &fichero, const QString &seccion, const QString &clave);
QString LeeConfig(const QString &clave);
void EscribeConfig(const QString &clave, const QString &valor);
// Encoded values: only A-Z and 0-9 can be stored; lower-case letters are stored upper-cased.
QString LeeConfigCifrado(const QString &clave);
void EscribeConfigCifrado(const QString &clave, const QString &valor);
bool BotonImprimirPulsado();
QString SerieFacturasDefecto();
// The alphabet and key of the encoded values (settings; their defaults are the built-in ones).
QString AlfabetoConfigCifrado();
QString ClaveConfigCifrado();
void setClaveConfigCifrado(const QString &clave);

// --- text, numbers, windows ---
// First character upper-cased when the text is longer than one character; otherwise unchanged.
QString PrimeraMayuscula(const QString &texto);
QString Entrecomilla(const QString &texto);
// Half away from zero at `decimales` (see TUtilNumeros::Redondea).
double Redondea(double valor, int decimales);
QString NombreClasePadre(const QObject *ventana);
// Gives freed heap memory back to the system.
void LiberaMemoria();
// See TUtilFormularios::HabilitaControles and TUtilFormularios::AnadeBotonAccion.
void HabilitaControles(const QList<QWidget *> &controles, bool E);
QToolButton *AnadeBotonAccion(QToolBar *barra, QAction *accion, int imagen);
// Minimises every visible window of the program, uncovering the desktop.
void MinimizaTodo();

// --- twins of the utility classes ---
QString Checkslash(const QString &ruta, int terminador);
void PuntoYComa(QChar &key);
QString DirectorioTemporal();
