/*
 * Reads and writes the named-value file described with the class. Every write reads the whole
 * file, builds the new content as one string, and replaces the file through AtomicFile. The UTF-16
 * conversion is done by hand, low byte first, and an odd trailing byte is dropped on reading. The
 * Cript variants pass names and values through Encriptar. LeerRegistroFichCript looks up the
 * encrypted name and decrypts the value it finds.
 */
#include "core/TSecuriti.h"

#include "platform/ini/AtomicFile.h"

#include <QFile>

TSecuriti::TSecuriti(QObject *AOwner)
    : TCript(AOwner)
{
}

void TSecuriti::error()
{
    if (OnError)
        OnError(this);
}

namespace {

QString deUtf16(const QByteArray &bytes)
{
    QString s;
    s.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        s.append(QChar(char16_t(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8))));
    return s;
}

QByteArray aUtf16(const QString &s)
{
    QByteArray b;
    b.reserve(s.size() * 2);
    for (QChar c : s) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

// Finds the first entry "[token]value" of `s`: the position of its "]" and where its value ends
// (the next "[" or the end). False when there is none.
bool buscaEntrada(const QString &s, const QString &token, qsizetype &cierre, qsizetype &fin)
{
    qsizetype i = 0;
    // A "[" with no later "]" ends the search as not found.
    while ((i = s.indexOf(QLatin1Char('['), i)) >= 0) {
        cierre = s.indexOf(QLatin1Char(']'), i + 1);
        if (cierre < 0)
            return false;
        // Names compare exactly, case included. The first match wins, so later entries with the
        // same name are never seen.
        if (QStringView(s).mid(i + 1, cierre - i - 1) == token) {
            fin = s.indexOf(QLatin1Char('['), cierre + 1);
            if (fin < 0)
                fin = s.size();
            return true;
        }
        // The search resumes after the "]", so a "[" inside a name counts as part of that name.
        i = cierre + 1;
    }
    return false;
}

} // namespace

QString TSecuriti::leeTodo(const QString &nombre, bool *ok)
{
    QFile f(nombre);
    if (!f.open(QIODevice::ReadOnly)) {
        *ok = false;
        return QString();
    }
    *ok = true;
    return deUtf16(f.readAll());
}

void TSecuriti::escribe(const QString &nombre, const QString &contenido)
{
    QString motivo;
    if (!AtomicFile::write(nombre, aUtf16(contenido), &motivo))
        error();
}

void TSecuriti::AppendToken(const QString &nombre, const QString &token)
{
    bool ok;
    const QString s = leeTodo(nombre, &ok);
    // A read failure reports the error and still writes, so a missing file is created holding only
    // this entry.
    if (!ok)
        error();
    escribe(nombre, s + QLatin1Char('[') + token + QLatin1Char(']'));
}

void TSecuriti::CloseSeparator(const QString &nombre)
{
    bool ok;
    const QString s = leeTodo(nombre, &ok);
    if (!ok)
        error();
    escribe(nombre, s + QLatin1Char(']'));
}

void TSecuriti::EscribirRegistroFich(const QString &text, const QString &nombre, const QString &token)
{
    bool ok;
    const QString s = leeTodo(nombre, &ok);
    if (!ok) {
        error();
        return;
    }
    // The first entry whose name is exactly `token`.
    qsizetype cierre = 0, fin = 0;
    if (buscaEntrada(s, token, cierre, fin))
        escribe(nombre, s.left(cierre + 1) + text + s.mid(fin));
    else
        error();
}

QString TSecuriti::LeerRegistroFich(const QString &nombre, const QString &token)
{
    QFile f(nombre);
    if (!f.open(QIODevice::ReadOnly)) {
        error();
        error();  // nothing found either
        return QString();
    }
    // The 1000-byte tail is 500 UTF-16 code units.
    if (f.size() > 1000)
        f.seek(f.size() - 1000);
    const QString s = deUtf16(f.readAll());
    f.close();

    QString valor;
    qsizetype cierre = 0, fin = 0;
    if (buscaEntrada(s, token, cierre, fin))
        valor = s.mid(cierre + 1, fin - cierre - 1);
    // A missing entry and an empty value both report an error and return an empty string.
    if (valor.isEmpty())
        error();
    return valor;
}

void TSecuriti::AppendTokenCript(const QString &nombre, const QString &token)
{
    AppendToken(nombre, Encriptar(token));
}

void TSecuriti::EscribirRegistroFichCript(const QString &text, const QString &nombre, const QString &token)
{
    EscribirRegistroFich(Encriptar(text), nombre, Encriptar(token));
}

QString TSecuriti::LeerRegistroFichCript(const QString &nombre, const QString &token)
{
    return Desencriptar(LeerRegistroFich(nombre, Encriptar(token)));
}
