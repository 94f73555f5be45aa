#pragma once

#include <QObject>
#include <QString>

// Keyed substitution, shift and transposition cipher over a table of characters. It keeps values of
// the workstation ini file unreadable at a glance; it is not protection against a determined reader.
//
// Characters outside the table pass the substitution and the shift unchanged, and a key character
// outside the table shifts by nothing, so a value edited by hand still decodes to what it holds.
class TCript : public QObject
{
    Q_OBJECT
public:
    static const QString PatronPorDefecto;  // 96 distinct characters

    explicit TCript(QObject *AOwner = nullptr);

    QString Key1() const { return FKey1; }
    void setKey1(const QString &k) { FKey1 = k; }
    int Key2() const { return FKey2; }
    void setKey2(int k) { FKey2 = k; }
    bool Metod1() const { return FMetod1; }
    void setMetod1(bool v) { FMetod1 = v; }
    bool Metod2() const { return FMetod2; }
    void setMetod2(bool v) { FMetod2 = v; }
    bool Metod3() const { return FMetod3; }
    void setMetod3(bool v) { FMetod3 = v; }

    QString Patron;

    QString Encriptacion(const QString &text, const QString &key, bool uno, bool dos, bool tres) const;
    QString Desencriptacion(const QString &text, const QString &key, bool uno, bool dos, bool tres) const;
    QString Encriptar(const QString &text) const;
    QString Desencriptar(const QString &text) const;

    // The shift a new cipher takes (a setting; default 7). Stored values depend on it: changing it
    // makes values written before unreadable.
    static int Key2PorDefecto();
    static void setKey2PorDefecto(int k);

private:
    QString sustitucion(const QString &text, const QString &key, bool codificar) const;
    QString desplazamiento(const QString &text, bool codificar) const;
    static QString transposicion(const QString &text, bool codificar);
    static int ajusta(int n, int L);

    QString FKey1;
    int FKey2;
    bool FMetod1 = true;
    bool FMetod2 = true;
    bool FMetod3 = true;
};
