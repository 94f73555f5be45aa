// A shop's companies database made before its yes/no columns had their domains: the years list,
// opened from the demo's main menu, shows them as yes or no once the program has opened it.
#include "demo/SesionDemo.h"

#include "forms/framework/TTFRBrowse.h"
#include "platform/db/Connection.h"
#include "platform/ui/DBGrid.h"
#include "teclado/LineasTecleadas.h"

#include <QDir>

namespace {

// Fixture for a demo database whose year table has plain SMALLINT yes/no columns. enEmpresas and
// enEmpresasEscribe each open their own connection to the demo's company database, so the test can
// alter it before the list opens and read it afterwards.
class EjerciciosAntiguos : public qvtest::SesionDemo
{
protected:
    QVariant enEmpresas(const QString &sql)
    {
        // SYSDBA with an empty password opens the qvmultiemp.gdb in the demo folder.
        Connection c(QDir(carpetaDemo()).filePath(QStringLiteral("qvmultiemp.gdb")), QStringLiteral("SYSDBA"), QString());
        c.connect();
        return c.selectValue(sql);
    }
    void enEmpresasEscribe(const QString &sql)
    {
        Connection c(QDir(carpetaDemo()).filePath(QStringLiteral("qvmultiemp.gdb")), QStringLiteral("SYSDBA"), QString());
        c.connect();
        c.executeSql(sql);
    }
    // RDB$FORMAT is the Firebird format number of TEJERCICIO, which goes up with each change to
    // its columns.
    int formatoEjercicio()
    {
        return enEmpresas(QStringLiteral("SELECT RDB$FORMAT FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TEJERCICIO'")).toInt();
    }
    // VISIBLE and BORRADO of the year in use, as the list's grid shows them.
    QStringList siNoDelEjercicio()
    {
        QStringList r;
        // Only the grid named DBGDatos is read. It is read inside the callback that enLista is
        // given with the action's name.
        enLista(QStringLiteral("AcConfigurarEjercicios"), [&](TTFRBrowse &b) {
            auto *g = b.findChild<DBGrid *>(QStringLiteral("DBGDatos"));
            // An ASSERT inside the lambda returns only from the lambda, so r stays empty and the
            // comparison with Sí/No fails.
            ASSERT_NE(g, nullptr);
            // The order VISIBLE then BORRADO matches the expected list {"Sí", "No"}.
            for (const char *campo : {"VISIBLE", "BORRADO"})
                r << qvtest::celda(*g, QString::fromLatin1(campo));
        });
        return r;
    }
};

TEST_F(EjerciciosAntiguos, TheYearsListShowsYesNoAndASecondOpeningChangesNothing)
{
    // The columns are moved to plain SMALLINT before the domains are dropped, because Firebird
    // refuses to drop a domain that a column still uses.
    for (const char *s : {"ALTER TABLE TEJERCICIO ALTER COLUMN VISIBLE TYPE SMALLINT",
                          "ALTER TABLE TEJERCICIO ALTER COLUMN BORRADO TYPE SMALLINT", "DROP DOMAIN DBOLTRUE",
                          "DROP DOMAIN DBOLFALSE"})
        enEmpresasEscribe(QString::fromLatin1(s));
    // This is the starting state: neither domain exists before the list is opened.
    ASSERT_EQ(enEmpresas(QStringLiteral("SELECT COUNT(*) FROM RDB$FIELDS WHERE RDB$FIELD_NAME IN ('DBOLTRUE', 'DBOLFALSE')")).toInt(), 0);

    EXPECT_EQ(siNoDelEjercicio(), QStringList({QStringLiteral("Sí"), QStringLiteral("No")}));
    for (const char *c : {"VISIBLE DBOLTRUE", "BORRADO DBOLFALSE"}) {
        // Each pair is split into a column name and the domain its RDB$FIELD_SOURCE must name
        // after the first opening. TRIM is used because that system column is padded.
        const QStringList columna = QString::fromLatin1(c).split(u' ');
        EXPECT_EQ(enEmpresas(QStringLiteral("SELECT TRIM(RDB$FIELD_SOURCE) FROM RDB$RELATION_FIELDS "
                                            "WHERE RDB$RELATION_NAME = 'TEJERCICIO' AND RDB$FIELD_NAME = '%1'")
                                 .arg(columna[0]))
                      .toString(),
                  columna[1]);
    }
    // A second opening must add no metadata change, so the format taken here must stay the same.
    const int formato = formatoEjercicio();
    EXPECT_EQ(siNoDelEjercicio(), QStringList({QStringLiteral("Sí"), QStringLiteral("No")}));
    EXPECT_EQ(formatoEjercicio(), formato);
}

} // namespace
