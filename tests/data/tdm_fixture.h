/*
 * Builds one test workstation per test on a private copy of the template database in a temporary
 * folder. SetUp copies the template, points the settings at that folder, installs a scripted
 * dialog service in place of the current one, connects the year and then builds the main data
 * module on top of it. The helpers run SQL on the year connection and turn what a callable raises
 * into a string. TearDown destroys the data module before the connections module it refers to, and
 * then restores the dialog service. Members are declared with the temporary folder first, so it is
 * removed only after everything that uses its files is gone.
 */
#pragma once
// One workstation on a copy of the template fiscal-year database: settings in a temporary folder,
// the connections module, the main data module and a scripted dialog service.
#include "TemplateDb.h"
#include "core/TLocalConfig.h"
#include "data/TDM.h"
#include "data/TDMDB.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/SilentAbort.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class TdmTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString templ = qvtest::fiscalTemplate();
        // An empty path means no template was found; the fatal assertion stops SetUp before
        // anything is copied.
        ASSERT_FALSE(templ.isEmpty());
        ruta = qvtest::copyTemplate(templ, tmp.filePath(QStringLiteral("e.fdb")));
        config = std::make_unique<TLocalConfig>(tmp.filePath(QStringLiteral("qv.ini")), tmp.filePath(QStringLiteral("s")));
        auto s = std::make_unique<ScriptedDialogService>();
        // The service is owned by DialogService once installed, so this raw pointer stays valid
        // while it is installed.
        dialogos = s.get();
        previo = DialogService::install(std::move(s));
        dmdb = std::make_unique<TDMDB>(nullptr, config.get());
        dmdb->ConectarEjercicio(ruta);
        // The data module is given a reference to the connections module, which is why TearDown
        // resets it first.
        dm = std::make_unique<TDM>(*dmdb, config.get());
        // The registry file is redirected into the temporary folder so remembered values do not
        // leak between tests.
        dm->FicheroRegistro = tmp.filePath(QStringLiteral("registro.ini"));
    }
    void TearDown() override
    {
        dm.reset();
        dmdb.reset();
        // Only a service that was really replaced is put back.
        if (previo)
            DialogService::install(std::move(previo));
    }

    Connection &db() { return dmdb->Ejercicio(); }
    QVariant valor(const QString &s, const QVariantList &p = {}) { return db().selectValue(s, p); }
    void sql(const QString &s, const QVariantList &p = {}) { db().executeSql(s, p); }
    int generador(const QString &g)
    {
        // An increment of 0 reads the counter's current value without moving it.
        return valor(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(g)).toInt();
    }
    // The message of what `f` raises; empty when it raises nothing.
    static QString mensaje(const std::function<void()> &f)
    {
        // Exceptions of other types are not caught and propagate to the test.
        try {
            f();
        } catch (const SilentAbort &) {
            return QStringLiteral("<abort>");
        } catch (const DataSetError &e) {
            return e.message();
        } catch (const DbError &e) {
            // The prefix tells database errors apart from dataset messages.
            return QStringLiteral("DbError: ") + e.message();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

    QTemporaryDir tmp;
    QString ruta;
    std::unique_ptr<TLocalConfig> config;
    ScriptedDialogService *dialogos = nullptr;
    std::unique_ptr<DialogService> previo;
    std::unique_ptr<TDMDB> dmdb;
    std::unique_ptr<TDM> dm;
};
