#pragma once
// One workstation on a copy of the template fiscal-year database with the data modules made global
// (as the start-up leaves them), the super-user logged in, and a stand-in record form that the
// browses open by name: each showing runs the next queued handler.
#include "tdm_fixture.h"
#include "SuperUsuario.h"

#include "data/TRegistroVentanas.h"
#include "forms/framework/TTFRBrowse.h"

#include <QDialog>

class BrowseTest : public TdmTest
{
protected:
    void SetUp() override
    {
        TdmTest::SetUp();
        TLocalConfig::SetGlobal(config.get());
        TDMDB::SetGlobal(dmdb.get());
        TDM::SetGlobal(dm.get());
        qvtest::EntraSuperUsuario(*dm);
        TRegistroVentanas::RegistrarVentana(kFicha, TRegistroVentanas::Propio(), [](QWidget *o) {
            auto d = std::make_unique<QDialog>(o);
            d->setObjectName(kFicha);
            return d;
        });
    }
    void TearDown() override
    {
        TRegistroVentanas::Quitar(kFicha);
        TDM::SetGlobal(nullptr);
        TDMDB::SetGlobal(nullptr);
        TLocalConfig::SetGlobal(nullptr);
        EXPECT_TRUE(dialogos->unexpected().isEmpty()) << dialogos->unexpected().join(u'\n').toStdString();
        EXPECT_EQ(dialogos->pending(), 0);
        TdmTest::TearDown();
    }
    // The record form's next showing: `f` works on the dataset it edits and gives the result.
    void ficha(std::function<int(DataSet &)> f)
    {
        dialogos->answerDialog(
            [f](QDialog &d) {
                auto *b = qobject_cast<TTFRBrowse *>(d.parent());
                return f(*b->DatasetEdicion());
            },
            kFicha);
    }
    // A record form that types a name and is accepted (it posts, as record forms do).
    void fichaAceptada(const QString &campo, const QString &valor)
    {
        ficha([campo, valor](DataSet &ds) {
            ds[campo].setAsString(valor);
            ds.post();
            return int(QDialog::Accepted);
        });
    }
    void fichaCancelada()
    {
        ficha([](DataSet &ds) {
            ds.cancel();
            return int(QDialog::Rejected);
        });
    }
    int cuenta(const QString &sqlCuenta) { return valor(sqlCuenta).toInt(); }

    static inline const QString kFicha = QStringLiteral("TFRPruebaFicha");
};
