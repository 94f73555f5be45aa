#pragma once
// One workstation on a copy of the template fiscal-year database with the real data modules, a
// scripted dialog service and a second attachment (another workstation) to see what was committed.
#include "TemplateDb.h"
#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "data/TDM.h"
#include "data/TDMDB.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class FormsDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString templ = qvtest::fiscalTemplate();
        ASSERT_FALSE(templ.isEmpty());
        ruta = qvtest::copyTemplate(templ, tmp.filePath(QStringLiteral("e.fdb")));
        config = std::make_unique<TLocalConfig>(tmp.filePath(QStringLiteral("qv.ini")), tmp.filePath(QStringLiteral("s")));
        TLocalConfig::SetGlobal(config.get());
        auto s = std::make_unique<ScriptedDialogService>();
        dialogos = s.get();
        previo = DialogService::install(std::move(s));
        dmdb = std::make_unique<TDMDB>(nullptr, config.get());
        dmdb->ConectarEjercicio(ruta);
        dm = std::make_unique<TDM>(*dmdb, config.get());
        dm->FicheroRegistro = tmp.filePath(QStringLiteral("registro.ini"));
        TDM::SetGlobal(dm.get());
        otro.setDatabase(ruta);
        otro.setUser(QStringLiteral("SYSDBA"));
        otro.connect();
    }
    void TearDown() override
    {
        if (db().defaultTransaction().inTransaction())
            db().defaultTransaction().rollback();
        otro.disconnect();
        TDM::SetGlobal(nullptr);
        dm.reset();
        dmdb.reset();
        TLocalConfig::SetGlobal(nullptr);
        EXPECT_TRUE(dialogos->unexpected().isEmpty()) << dialogos->unexpected().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(dialogos->pending(), 0);
        if (previo)
            DialogService::install(std::move(previo));
    }

    Connection &db() { return dmdb->Ejercicio(); }
    void sql(const QString &s, const QVariantList &p = {}) { db().executeSql(s, p); }
    // What another workstation sees: committed rows only.
    QVariant comprometido(const QString &s, const QVariantList &p = {}) { return otro.selectValue(s, p); }
    int generador(const QString &g)
    {
        return otro.selectValue(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(g)).toInt();
    }
    // Boxes of a kind ("box") whose text holds `texto`.
    int avisos(const QString &texto) const
    {
        int n = 0;
        for (const auto &s : dialogos->shown())
            if (s.text.contains(texto))
                ++n;
        return n;
    }

    QTemporaryDir tmp;
    QString ruta;
    std::unique_ptr<TLocalConfig> config;
    ScriptedDialogService *dialogos = nullptr;
    std::unique_ptr<DialogService> previo;
    std::unique_ptr<TDMDB> dmdb;
    std::unique_ptr<TDM> dm;
    Connection otro;
};
