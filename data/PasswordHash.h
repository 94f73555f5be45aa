#pragma once

#include <QString>

// Salted password hashes for TUSUARIO.CLAVE: PBKDF2-HMAC-SHA256 with a random 16-byte salt.
//
//   const QString stored = PasswordHash::hash(typed);      // what goes into the column
//   if (PasswordHash::verify(typed, stored)) ...            // the login check
//
// Stored text: "pbkdf2-sha256$<iterations>$<salt, base64>$<key, base64>", 90 characters with the
// default iterations, so it fits the 120-character column. A text of any other shape (an old clear
// password, the seed's placeholder, a cut value) never verifies.
class PasswordHash
{
public:
    static constexpr int kIteraciones = 120000;
    static constexpr int kLongitudSal = 16;
    static constexpr int kLongitudClave = 32;

    // Throws std::runtime_error when the system gives no random bytes (never silently unsalted).
    static QString hash(const QString &password, int iterations = kIteraciones);
    // Constant-time comparison of the derived key; false for malformed stored text.
    static bool verify(const QString &password, const QString &stored);
    // Whether the stored text has the shape of a hash made here.
    static bool isHash(const QString &stored);
};
