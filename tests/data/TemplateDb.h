#pragma once
// Template databases for the data tests: built once per test run (shared by every test process
// through the run's file cache) and copied for each test.
#include "platform/db/Connection.h"
#include "support/FirebirdServer.h"
#include "support/TempDir.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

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

// A test on its own copy of the fiscal-year template ("EJ.FDB" in `tmp`) reached through a database
// server of its own, as a shop's workstations reach it: `ruta` names it for every attachment.
// Skipped where no server can start here; derived fixtures return from their SetUp() when
// IsSkipped() after calling this one.
class EjercicioEnServidor : public ::testing::Test
{
protected:
    void SetUp() override;
    // Another copy of the template in `tmp`, reached through the same server (a central office's).
    QString otraBase(const QString &nombre);
    // A new attachment to `ruta` (another workstation), connected.
    std::unique_ptr<Connection> conecta() const;
    // Waits until the server takes a login: one just started, or started again, may still be
    // opening its security database.
    void esperaServidor() const;

    FirebirdServer servidor;
    QTemporaryDir tmp;
    QString fichero, ruta;
};

} // namespace qvtest
