#pragma once
// Template databases for the data tests: built once per test run (shared by every test process
// through the run's file cache) and copied for each test.
#include "platform/db/Connection.h"
#include "support/TempDir.h"

#include <QString>

namespace qvtest {

// The engine's owner, as every test database is created and opened by it.
inline const QString kDbUser = QStringLiteral("SYSDBA");

// Path of the template fiscal-year database (base schema + every upgrade script).
// Fails the calling test (ADD_FAILURE) and returns an empty path when the schema did not build.
QString fiscalTemplate();
// Path of the template multi-company database.
QString multiCompanyTemplate();
// Copies a template to `dest` (writable by its owner) and returns `dest`.
QString copyTemplate(const QString &templatePath, const QString &dest);

// A test on its own copy of the fiscal-year template ("EJ.FDB" in the test's folder), connected
// as `db`. Derived fixtures call SetUp() through ASSERT_NO_FATAL_FAILURE and TearDown() last.
class FiscalDbTest : public TempDirTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    Connection db;
};

} // namespace qvtest
