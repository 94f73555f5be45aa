// Salted password hashes of TUSUARIO.CLAVE.
#include "data/PasswordHash.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(PasswordHash, RoundTripAndWrongPasswords)
{
    // Accented letters, the euro sign and blanks make the round trip cover text beyond ASCII.
    const QString clave = QStringLiteral("Contraseña ñ € 1");
    const QString stored = PasswordHash::hash(clave);
    EXPECT_TRUE(PasswordHash::isHash(stored));
    EXPECT_TRUE(PasswordHash::verify(clave, stored));
    // Close misses: case, a trailing blank, a prefix, an empty text.
    for (const QString &otra : {QStringLiteral("contraseña ñ € 1"), clave + QLatin1Char(' '), clave.left(clave.size() - 1),
                                QString()})
        EXPECT_FALSE(PasswordHash::verify(otra, stored)) << qPrintable(otra);
}

TEST(PasswordHash, FitsTheColumnAndNeverShowsThePassword)
{
    const QString clave = QStringLiteral("admin");
    const QString stored = PasswordHash::hash(clave);
    EXPECT_LE(stored.size(), 120);   // TUSUARIO.CLAVE VARCHAR(120)
    EXPECT_FALSE(stored.contains(clave));
    // Only ASCII: the column is WIN1252.
    for (const QChar c : stored)
        EXPECT_LT(c.unicode(), 128);
}

TEST(PasswordHash, SaltMakesEveryHashDifferent)
{
    const QString a = PasswordHash::hash(QStringLiteral("admin"));
    const QString b = PasswordHash::hash(QStringLiteral("admin"));
    // Two hashes of the same word differ, yet both verify, so each stored text carries its own
    // salt.
    EXPECT_NE(a, b);
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("admin"), a));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("admin"), b));
}

TEST(PasswordHash, MalformedStoredTextNeverVerifies)
{
    const QString good = PasswordHash::hash(QStringLiteral("admin"));
    // The stored text is four '$'-separated fields. Each case below rebuilds it with one field
    // changed, so by the case names parts[0] is the scheme, parts[1] the iterations, parts[2] the
    // salt and parts[3] the key.
    const QStringList parts = good.split(QLatin1Char('$'));
    ASSERT_EQ(parts.size(), 4);
    // Both separators stay around an empty salt, so the field count is still four and only the
    // missing salt is wrong.
    const QString sinSal = parts[0] + QLatin1Char('$') + parts[1] + QLatin1String("$$") + parts[3];
    struct Caso {
        const char *nombre;
        QString stored;
    };
    // Each case must fail verify with the right password, admin, so no shape of stored text lets
    // that word through.
    const Caso casos[] = {
        {"empty", QString()},
        {"clear text equal to the password", QStringLiteral("admin")},
        {"seed placeholder", QStringLiteral("#CLAVE_INICIAL#")},
        {"cut short (column too narrow)", good.left(good.size() - 5)},
        {"unknown scheme", QStringLiteral("md5") + good.mid(parts[0].size())},
        {"iterations not a number", parts[0] + QStringLiteral("$mil$") + parts[2] + QLatin1Char('$') + parts[3]},
        {"iterations absurdly high", parts[0] + QStringLiteral("$2000000000$") + parts[2] + QLatin1Char('$') + parts[3]},
        {"iterations zero", parts[0] + QStringLiteral("$0$") + parts[2] + QLatin1Char('$') + parts[3]},
        {"bad base64 in the key", parts[0] + QLatin1Char('$') + parts[1] + QLatin1Char('$') + parts[2] + QStringLiteral("$!!!")},
        {"no salt", sinSal},
        {"extra field", good + QStringLiteral("$x")},
        {"other iterations than used", parts[0] + QStringLiteral("$120001$") + parts[2] + QLatin1Char('$') + parts[3]},
    };
    for (const Caso &c : casos) {
        EXPECT_FALSE(PasswordHash::verify(QStringLiteral("admin"), c.stored)) << c.nombre;
        // This is the only case that is still well formed, so isHash is not asked about it; verify
        // must still refuse it.
        if (QLatin1String(c.nombre) != QLatin1String("other iterations than used")) {
            EXPECT_FALSE(PasswordHash::isHash(c.stored)) << c.nombre;
        }
    }
}

} // namespace
