#pragma once
// The string toolbox of the whole program: separated fields, pieces of SQL text, decimal comma and
// point, fixed-width number texts, clean-up, Spanish identifier checks and amounts in words.
// Stateless: every operation is static, so callers may use the shared instance or the class.
// Positions are 1-based where an operation takes a position, as the callers count them.
#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class Field;
class QPlainTextEdit;

using FMyArrayString = QStringList;

// Decimal separator of the current locale ("," on a Spanish workstation).
QChar SeparadorDecimal();
// Text of a MSG_/WRN_/RSE_ key in the current language (the key itself when unknown), with and
// without format arguments. Defined with the translation dictionary (TIdioma.cpp).
QString TraduceMensaje(const QString &clave);
QString TraduceMensajeFmt(const QString &clave, const QVariantList &argumentos);

class TUtilCadena
{
public:
    virtual ~TUtilCadena() = default;

    // --- Separated fields (the separator is one character) ---
    // Separators + 1, or 0 when the text has no separator at all ("a" gives 0, ";" gives 2).
    static int GetTokenCount(const QString &Cadena, QChar Separador);
    // The text before the Token-th separator; empty when no separator follows it, so the text after
    // the last separator is never a token.
    static QString GetToken(const QString &Cadena, QChar Separador, int Token);
    // What follows the Token-th separator.
    static QString GetTokenSiguiente(const QString &Cadena, QChar Separador, int Token);
    static FMyArrayString GetListaToken(const QString &Cadena, QChar Separador);
    // Text between the first TokenIni and the first TokenFin; throws SilentAbort when TokenIni is absent.
    static QString GetCadenaEntreToken(const QString &origen, const QString &TokenIni, const QString &TokenFin);
    static void anadeTockens(QString &origen, const QStringList &elementos, const QString &separador);
    static bool cadenaIntoArray(const QString &cadena, const QStringList &array);

    // --- SQL text (for text output; statements take values as bound parameters) ---
    // Double-quoted literal of SQL dialect 1, inner double quotes doubled.
    static QString entrecomillar(const QString &texto);
    // '%texto%' with inner single quotes doubled.
    static QString FiltroComodin(const QString &texto);
    static QString generaFiltro(const QStringList &condiciones);
    // Shortest text of the number (15 significant digits) with "." as decimal point; `decimales`
    // does not change the text. Throws EConversion for NaN and infinities.
    static QString FloatTextoInterbase(double numero, int decimales = 2);
    static QString limpiarPuntoComaFinal(const QString &texto);
    static int buscarGroupBy(const QStringList &lineas);
    static int buscarOrderBy(const QStringList &lineas);
    static QString BorraSaltoLinea(const QString &texto);

    // --- Numbers and fixed-width texts ---
    static QString sustituirComaDecimal(const QString &cadena, QChar nuevoSeparadorDecimal);
    // Accepts "1.5" and "1,5" alike; empty is 0; throws EConversion on anything else.
    static double importarFloat(const QString &texto);
    static void PuntoYComa(QChar &key);
    static QString ConvertirString(bool isAlineadoIzq, int nuevaLongitud, const QString &cadena,
                                   const QString &relleno);
    // Integer digits (zero-padded) followed by the rounded fraction digits: 12.05, 5, 2 -> "0001205".
    // A negative amount carries "-" in the first position. Throws EConversion when the integer part
    // does not fit in digitosEntero.
    static QString DevuelveDinero(double valor, int digitosEntero, int digitosDecimal);
    static QString formato(const QString &Cadena, int espacio, bool derecha);
    static QString ClearCero(const QString &texto);

    // --- Clean-up and conversion ---
    static QString QuitaAcentos(const QString &texto);
    static QString SoloLetras(const QString &texto);
    static QString SoloNumeros(const QString &texto);
    static QString SoloNumerosLetras(const QString &texto);
    static QString preety(const QString &campo);
    static QString tituloSegunModo(int modo, const QString &formulario);
    static QString RandomString(int ALength);
    // Each character (codes up to 255; a wider one throws EConversion) as two upper-case hex
    // digits, XORed with a key stream seeded by Clave. The same Clave always gives the same text.
    static QString Cifrar(const QString &Texto, int Clave);
    // Inverse of Cifrar; empty when the text is not hexadecimal. A single last digit counts alone.
    static QString Descifrar(const QString &Texto, int Clave);
    static QString bintostr(const QByteArray &bytes);
    static QByteArray StrToByteArr(const QString &texto);   // code page 857
    static bool VarIsAssigned(const QVariant &valor);
    static QString MyVarToStr(const QVariant &valor);
    static void copiaPortapapeles(const QString &texto);
    // terminador 1 adds a trailing separator, 0 removes one. The separator added is "\" for a path
    // written with backslashes and "/" otherwise; either counts as a trailing separator.
    static QString Checkslash(const QString &ruta, int terminador);

    // --- Memo lines ---
    // Removes every line whose upper-cased text contains `patron`, visiting from the last line; unless
    // soloEliminar, each removed line is appended to sParteExtraida (lines separated by "\n"), so they
    // arrive in reverse order.
    static void extraeLineaMemo(QStringList &lineas, QString &sParteExtraida, const QString &patron,
                                bool soloEliminar);
    // The same on a whole text, split into lines and joined again with "\n".
    static void extraeLineaMemo(QString &texto, QString &sParteExtraida, const QString &patron,
                                bool soloEliminar);
    // The same on a memo field: its dataset is posted when editing and put into edit, the new text
    // is assigned and the record posted.
    static void extraeLineaMemo(Field &campo, QString &sParteExtraida, const QString &patron, bool soloEliminar);
    // Every occurrence of OldTexto replaced by NewTexto, line by line, ignoring case.
    static QString RemplazarTextoMemo(const QString &texto, const QString &OldTexto, const QString &NewTexto);
    // The same on a memo field, saved as extraeLineaMemo does.
    static void RemplazarTextoMemo(Field &campo, const QString &OldTexto, const QString &NewTexto);

    // --- Memo controls (questions and input boxes go through the dialog service) ---
    // Asks for the text to show and the address; the selection becomes <a href="address">text</a>.
    static void InsertaHipervinculoInMemo(QPlainTextEdit &memo);
    // Asks for a number of lines; the selection becomes <ul><li>..</li>...</ul>. Answering No to
    // replacing a selection ends the action silently (SilentAbort); a count that is not an integer
    // from 0 to 1000 throws EUtilError and leaves the memo unchanged.
    static void InsertaListaInMemo(QPlainTextEdit &memo);
    static void InsertaTagInMemo(QPlainTextEdit &memo, const QString &tag);

    // --- Spanish identifiers and check digits ---
    // Checks a tax number and rewrites `valor` in normal form. Throws EInvalidNif or EIncorrectNif;
    // with EIncorrectNif `valor` already holds the number with the right letter.
    static bool TesteaNif(QString &valor);
    static bool NIFsinletras(const QString &texto);
    // The two control digits of a bank account as a number text ("65", or "6" for 06).
    static QString DigitoCuenta(const QString &Entidad, const QString &agencia, const QString &Cuenta);
    static bool IsValidEAN(const QString &EANCode);   // 8, 13 or 14 digits
    static QString GenerarValidEAN(const QString &Ean);
    static QString GeneraEAN13(int contador);
    static bool validaEMail(const QString &EMail);
    static QString ProvinciaCorrespondiente(int CPostal);

    // --- Amounts in words ---
    static QString numeroAletra(qint64 numero);
    static QString ImporteLetra(double importe);
};
