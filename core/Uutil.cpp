/*
 * Gathers helpers for datasets, the workstation configuration file and small text and window
 * tasks. Dataset refreshes keep the current row through PosicionRegistro, which tries the bookmark
 * first and then a locate on the saved data fields. Configuration values live in the CONFIG
 * section of the ini file named by the global constants. Encrypted values pass through TCript with
 * one alphabet and a key shared under a mutex, and are stored upper case. Most remaining routines
 * forward to the TUtil toolboxes.
 */
#include "core/Uutil.h"
#include "core/TIdioma.h"

#include "core/EUtilError.h"
#include "core/TConstantes.h"
#include "core/TCript.h"
#include "core/TUtilCadena.h"
#include "core/TUtilFicheros.h"
#include "core/TUtilFormularios.h"
#include "core/TUtilNumeros.h"
#include "platform/db/DataSet.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Table.h"
#include "platform/ini/EIniFileError.h"
#include "platform/ini/IniFile.h"

#include <QApplication>
#include <QMutex>
#include <QWidget>
#include <malloc.h>

namespace {

// Every LeeConfig and EscribeConfig call reads and writes this one section.
const QString kSeccion = QStringLiteral("CONFIG");

// The mutex keeps ClaveConfigCifrado and setClaveConfigCifrado from touching the key at the same
// time.
struct ClaveCifrado
{
    QMutex mutex;
    QString clave = QStringLiteral("QWPLMZNBXCVTRYUIOA");
};

ClaveCifrado &claveCifrado()
{
    // Built on first call, so it is ready whatever the order of static initialisation.
    static ClaveCifrado c;
    return c;
}

// Upper case for a-z only: other letters (ñ) stay as typed, so the check below names them.
QString mayusculasAscii(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return r;
}

QString ficheroConfig()
{
    const TConstantes *c = TConstantes::Global();
    // Without global constants every config routine throws here, before any file is touched.
    if (!c)
        throw EUtilError(TraduceMensaje(QStringLiteral("RSE_SIN_FICHERO_PUESTO")));
    return c->CIniFile();
}

// Encryption and decryption must share this set-up, or stored values no longer decrypt.
void cifrador(TCript &c)
{
    c.Patron = AlfabetoConfigCifrado();
    c.setKey1(ClaveConfigCifrado());
}

} // namespace

// --- datasets -------------------------------------------------------------------------------------

PosicionRegistro PosicionRegistro::toma(const DataSet &D)
{
    PosicionRegistro p;
    // An inactive or empty dataset yields an empty position, so RefrescaTabla skips the return
    // step.
    if (!D.active() || D.isEmpty())
        return p;
    p.marca = D.bookmark();
    for (int i = 0; i < D.fieldCount(); ++i) {
        const Field *f = D.field(i);
        // Fields of other kinds, and blob and memo fields, stay out of the locate key.
        if (f->kind() == FieldKind::Data && f->dataType() != FieldType::Blob && f->dataType() != FieldType::Memo) {
            p.campos << f->fieldName();
            p.valores << f->value();
        }
    }
    return p;
}

bool PosicionRegistro::vuelve(DataSet &D) const
{
    try {
        // A stale bookmark that makes the dataset throw simply falls through to the locate.
        if (marca.isValid() && D.bookmarkValid(marca)) {
            D.gotoBookmark(marca);
            return true;
        }
    } catch (const std::exception &) {
    }
    try {
        // All saved fields are joined by ';', so a row matches only when every saved value is
        // equal.
        if (!campos.isEmpty() && D.locate(campos.join(QLatin1Char(';')), valores))
            return true;
    } catch (const std::exception &) {
    }
    if (D.active())
        D.first();  // the row is gone: the re-read starts on the first row
    return false;
}

void RefrescaTabla(DataSet &D)
{
    const PosicionRegistro posicion = PosicionRegistro::toma(D);
    // A table is refreshed in place and the other three kinds are reopened; any other dataset is
    // left alone and keeps its row.
    if (qobject_cast<Table *>(&D)) {
        D.refresh();
    } else if (qobject_cast<Query *>(&D) || qobject_cast<MemDataSet *>(&D) || qobject_cast<StoredProc *>(&D)) {
        D.close();
        D.open();
    } else {
        return;
    }
    if (!posicion.campos.isEmpty())
        posicion.vuelve(D);
}

void RefrescaRxQuery(DataSet &D)
{
    RefrescaTabla(D);
}

void AnadeTodosRegistros(DataSet &S, DataSet &T)
{
    if (!S.active())
        S.open();
    if (!T.active())
        T.open();
    if (S.isEmpty())
        throw EUtilError(TraduceMensaje(QStringLiteral("RSE_TABLA_ORIGEN_VACIA")));
    // A pending edit in T is posted first so it is saved before the new rows start.
    if (T.isEditing())
        T.post();
    while (!S.eof()) {
        T.append();
        try {
            for (int i = 0; i < T.fieldCount(); ++i) {
                Field *destino = T.field(i);
                if (destino->kind() != FieldKind::Data)
                    continue;
                // A source with fewer fields than T throws, and the catch below cancels the row.
                if (i >= S.fieldCount())
                    throw EUtilError(TraduceMensaje(QStringLiteral("RSE_COPIA_CAMPOS_LONGITUD")));
                destino->setValue(S.field(i)->value());
            }
            T.post();
        } catch (...) {
            T.cancel();  // no half-filled row stays behind
            throw;
        }
        S.next();
    }
}

void CopiaCampos(DataSet &S, DataSet &T, const QStringList &campos, bool soloDistintos)
{
    for (const QString &n : campos) {
        const QVariant v = S.fieldByName(n)->value();
        Field *destino = T.fieldByName(n);
        // With soloDistintos a field is written only when its value or its nullness differs, so
        // unchanged fields are not touched.
        if (!soloDistintos || destino->value() != v || destino->isNull() != v.isNull())
            destino->setValue(v);
    }
}

void CopiaCamposLista(DataSet &S, DataSet &T, const QStringList &origen, const QStringList &destino)
{
    // The lists pair by position: origen[i] feeds destino[i].
    if (origen.size() != destino.size())
        throw EUtilError(TraduceMensaje(QStringLiteral("RSE_COPIA_CAMPOS_LONGITUD")));
    for (int i = 0; i < origen.size(); ++i)
        T.fieldByName(destino[i])->setValue(S.fieldByName(origen[i])->value());
}

// --- workstation ini file -------------------------------------------------------------------------

QString LeeIni(const QString &fichero, const QString &seccion, const QString &clave)
{
    IniFile ini(fichero);
    const QString v = ini.ReadString(seccion, clave);
    // An empty value writes the key back empty, so a missing key exists in the file after its
    // first read; a failed write throws EIniFileError.
    if (v.isEmpty() && !ini.WriteString(seccion, clave, QString()))
        throw EIniFileError(ini.ErrorString());
    return v;
}

QString LeerValorIni(const QString &fichero, const QString &seccion, const QString &clave)
{
    return LeeIni(fichero, seccion, clave);
}

QString LeeConfig(const QString &clave)
{
    return LeeIni(ficheroConfig(), kSeccion, clave);
}

void EscribeConfig(const QString &clave, const QString &valor)
{
    IniFile ini(ficheroConfig());
    if (!ini.WriteString(kSeccion, clave, valor))
        throw EIniFileError(ini.ErrorString());
}

QString LeeConfigCifrado(const QString &clave)
{
    const QString v = LeeConfig(clave);
    // An empty stored value means unset and returns empty without decrypting; a non-empty one that
    // decrypts to nothing throws.
    if (v.isEmpty())
        return QString();
    TCript c;
    cifrador(c);
    const QString claro = c.Desencriptar(v);
    if (claro.isEmpty())
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_NO_DESCIFRA"), {clave}));
    return mayusculasAscii(claro);
}

void EscribeConfigCifrado(const QString &clave, const QString &valor)
{
    // Upper-casing first lets lower-case input pass; any character still outside the alphabet,
    // such as ñ, is refused before encryption.
    const QString v = mayusculasAscii(valor);
    if (v.isEmpty()) {
        // An empty value clears the key without going through TCript.
        EscribeConfig(clave, QString());
        return;
    }
    const QString alfabeto = AlfabetoConfigCifrado();
    for (QChar ch : v) {
        if (!alfabeto.contains(ch))
            throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_CARACTER_NO_PERMITIDO"), {ch}));
    }
    TCript c;
    cifrador(c);
    const QString cifrado = c.Encriptar(v);
    if (cifrado.isEmpty())
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_NO_CIFRA"), {clave}));
    EscribeConfig(clave, cifrado);
}

bool BotonImprimirPulsado()
{
    // Only an exact "S" counts as pressed; an empty or any other value gives false.
    return LeeConfig(QStringLiteral("BotonImprimirPulsado")) == QLatin1String("S");
}

QString SerieFacturasDefecto()
{
    return LeeConfig(QStringLiteral("SerieFacturas"));
}

QString AlfabetoConfigCifrado()
{
    return QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
}

QString ClaveConfigCifrado()
{
    // Returned by value under the lock, so a caller never sees the key mid-change.
    QMutexLocker l(&claveCifrado().mutex);
    return claveCifrado().clave;
}

void setClaveConfigCifrado(const QString &clave)
{
    QMutexLocker l(&claveCifrado().mutex);
    claveCifrado().clave = clave;
}

// --- text, numbers, windows -----------------------------------------------------------------------

QString PrimeraMayuscula(const QString &texto)
{
    // Texts of one character come back unchanged, so "a" stays lower case.
    if (texto.size() <= 1)
        return texto;
    return texto.left(1).toUpper() + texto.mid(1);
}

QString Entrecomilla(const QString &texto)
{
    return QLatin1Char('"') + texto + QLatin1Char('"');
}

double Redondea(double valor, int decimales)
{
    return TUtilNumeros::Redondea(decimales, valor);
}

QString NombreClasePadre(const QObject *ventana)
{
    return TUtilFormularios::NombreClasePadre(ventana);
}

void LiberaMemoria()
{
    ::malloc_trim(0);
}

void HabilitaControles(const QList<QWidget *> &controles, bool E)
{
    TUtilFormularios::HabilitaControles(controles, E);
}

QToolButton *AnadeBotonAccion(QToolBar *barra, QAction *accion, int imagen)
{
    return TUtilFormularios::AnadeBotonAccion(barra, accion, imagen);
}

void MinimizaTodo()
{
    // Only the program's own windows can be minimised portably; the desktop then shows through.
    const QList<QWidget *> ventanas = QApplication::topLevelWidgets();
    // Only visible windows not yet minimised are touched.
    for (QWidget *w : ventanas)
        if (w->isVisible() && !w->isMinimized())
            w->showMinimized();
}

// --- twins ----------------------------------------------------------------------------------------

QString Checkslash(const QString &ruta, int terminador)
{
    return TUtilCadena::Checkslash(ruta, terminador);
}

void PuntoYComa(QChar &key)
{
    TUtilCadena::PuntoYComa(key);
}

QString DirectorioTemporal()
{
    return TUtilFicheros::GetUserTempDir();
}
