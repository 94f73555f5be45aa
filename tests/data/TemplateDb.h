#pragma once
// Template databases for the data tests: built once per test run (shared by every test process
// through the run's file cache) and copied for each test.
#include <QString>

namespace qvtest {

// Path of the template fiscal-year database (base schema + every upgrade script).
// Fails the calling test (ADD_FAILURE) and returns an empty path when the schema did not build.
QString fiscalTemplate();
// Path of the template multi-company database.
QString multiCompanyTemplate();
// Copies a template to `dest` (writable by its owner) and returns `dest`.
QString copyTemplate(const QString &templatePath, const QString &dest);

} // namespace qvtest
