#pragma once

#include "core/TCript.h"

#include <functional>

// A small store of named values in a file, optionally encoded with the cipher.
//
// The file is a sequence of UTF-16 little-endian code units, no header, of entries "[" name "]"
// value; a value runs up to the next "[" or the end. A failing file step fires OnError and the
// operation goes on with what it has.
class TSecuriti : public TCript
{
    Q_OBJECT
public:
    explicit TSecuriti(QObject *AOwner = nullptr);

    std::function<void(TSecuriti *sender)> OnError;

    void AppendToken(const QString &nombre, const QString &token);
    void EscribirRegistroFich(const QString &text, const QString &nombre, const QString &token);
    // Only the entries in the last 1000 bytes of the file are seen.
    QString LeerRegistroFich(const QString &nombre, const QString &token);
    void CloseSeparator(const QString &nombre);

    void AppendTokenCript(const QString &nombre, const QString &token);
    void EscribirRegistroFichCript(const QString &text, const QString &nombre, const QString &token);
    QString LeerRegistroFichCript(const QString &nombre, const QString &token);

private:
    void error();
    QString leeTodo(const QString &nombre, bool *ok);
    // Replaces the file in one step: a failed write leaves the old content in place.
    void escribe(const QString &nombre, const QString &contenido);
};
