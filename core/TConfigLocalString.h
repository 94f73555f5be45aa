#pragma once

#include <QString>
#include <QVariant>

// One setting of the CONFIG section of the workstation ini file, with its kind and default, that
// reads and writes its key itself. Every access goes to the file (nothing is cached). The file is
// the one recorded by the last TLocalConfig created (FijarFicheros), which owns these members.
//
// Reading a missing or empty key writes the default back (text as is, integer as digits, boolean
// as "1"/"0"). Integers and booleans read leniently: a stored text that is no number gives the
// default (so a boolean stored as "S" or "N" reads its default). A secret setting is kept in the
// per-user secrets file instead of the ini (see TLocalConfig::EsClaveSecreta).
// Failures to write raise EIniFileError.
class TConfigLocalString
{
public:
    enum Tipo { Texto = 0, Entero = 1, Booleano = 2 };

    TConfigLocalString(const QString &clave, const QVariant &valorDefecto, int tipo);

    QString Clave() const { return clave; }
    QVariant ValorDefecto() const { return valorDefecto; }
    int TipoDatos() const { return tipoDatos; }

    // A QString, int or bool by kind.
    QVariant Valor() const;
    QVariant GetValor() const { return Valor(); }
    // Kind 1 takes an integer (or a text that is one), kind 2 a bool, "1"/"0", "true"/"false" or an
    // integer; anything else raises EConversionConfig and writes nothing.
    void setValor(const QVariant &v) const;
    void SetValor(const QVariant &v) const { setValor(v); }

    // Text view of Valor: a boolean reads "True" or "False".
    QString AsString() const;
    void setAsString(const QString &s) const { setValor(s); }
    // Strict: a text that is not an integer raises EConversionConfig; a boolean gives 1 or 0.
    int AsInteger() const;
    void setAsInteger(int v) const { setValor(v); }

    // Records the workstation ini file and the secrets file every setting object uses.
    static void FijarFicheros(const QString &ficheroIni, const QString &ficheroSecretos);

private:
    QString clave;
    QVariant valorDefecto;
    int tipoDatos;
};
