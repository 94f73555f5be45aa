#pragma once
// A workstation whose settings point at a demo data folder built from the template databases, and
// the answers a user gives to the selection window and the login.
#include "TemplateDb.h"
#include "core/TConstantes.h"
#include "data/PasswordHash.h"
#include "data/TArranque.h"
#include "data/TFRAccesoUsuario.h"
#include "data/TFRMDSelEmpresas.h"
#include "platform/db/Connection.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class ArranqueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString multi = qvtest::multiCompanyTemplate();
        const QString fiscal = qvtest::fiscalTemplate();
        ASSERT_FALSE(multi.isEmpty());
        ASSERT_FALSE(fiscal.isEmpty());
        datos = tmp.filePath(QStringLiteral("demo"));
        QDir().mkpath(datos);
        qvtest::copyTemplate(multi, QDir(datos).filePath(QStringLiteral("qvmultiemp.gdb")));
        {
            Connection db(QDir(datos).filePath(QStringLiteral("qvmultiemp.gdb")), QStringLiteral("SYSDBA"), QString());
            db.connect();
            ruta = db.selectValue(QStringLiteral("SELECT FIRST 1 RUTA FROM TEJERCICIO ORDER BY CODIGO")).toString().trimmed();
            ejercicio = db.selectValue(QStringLiteral("SELECT FIRST 1 CODIGO FROM TEJERCICIO ORDER BY CODIGO")).toInt();
            empresa = db.selectValue(QStringLiteral("SELECT FIRST 1 C_EMPRESA FROM TEJERCICIO ORDER BY CODIGO")).toInt();
            db.disconnect();
        }
        ASSERT_FALSE(ruta.isEmpty());
        qvtest::copyTemplate(fiscal, QDir(datos).filePath(ruta));
        {
            // The first user as the user window stores it: the hash of the upper-cased password.
            Connection db(QDir(datos).filePath(ruta), QStringLiteral("SYSDBA"), QString());
            db.connect();
            db.executeSql(QStringLiteral("DELETE FROM TUSUARIO"));
            db.executeSql(QStringLiteral("INSERT INTO TUSUARIO (NOMBRE, CLAVE, EDITARIMPRESOS, ACCESOPROPIEDADES) "
                                         "VALUES ('ADMIN', ?, 1, 0)"),
                          {PasswordHash::hash(QStringLiteral("ADMIN"))});
            db.disconnect();
        }
        opciones.dirPrograma = tmp.filePath(QStringLiteral("programa"));
        opciones.raizConfiguracion = tmp.filePath(QStringLiteral("config"));
        opciones.raizDatos = tmp.filePath(QStringLiteral("datosusuario"));
        QDir().mkpath(opciones.dirPrograma);
        {
            TConstantes k(QString::fromLatin1(TArranque::kCarpetaConfiguracion));
            k.setRaizConfiguracion(opciones.raizConfiguracion);
            QDir().mkpath(k.DirIni());
            IniFile ini(k.CIniFile());
            ini.WriteString(QStringLiteral("ACCESO"), QStringLiteral("DataDir"), datos + u'/');
        }
    }
    void TearDown() override
    {
        EXPECT_TRUE(boxes->unexpected().isEmpty()) << boxes->unexpected().join(u'\n').toStdString();
    }

    // Answers the login dialog as a user does: types and presses "Acceder".
    void respondeLogin(const QString &nombre, const QString &clave)
    {
        boxes->answerDialog(
            [nombre, clave](QDialog &d) {
                auto &login = static_cast<TFRAccesoUsuario &>(d);
                login.ENombre->setText(nombre);
                login.EPassword->setText(clave);
                login.BAcceder->click();
                return d.result();
            },
            QStringLiteral("TFRAccesoUsuario"));
    }
    // Answers the selection window: picks the demo year, then closes the window.
    void respondeSeleccion(bool *conectado = nullptr)
    {
        boxes->answerDialog(
            [this, conectado](QDialog &d) {
                const bool ok = static_cast<TFRMDSelEmpresas &>(d).SeleccionaEjercicio(empresa, ejercicio);
                if (conectado)
                    *conectado = ok;
                return ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
            },
            QStringLiteral("TFRMDSelEmpresas"));
    }

    QTemporaryDir tmp;
    QString datos, ruta;
    int empresa = 0, ejercicio = 0;
    TArranque::Opciones opciones;
    ScopedScriptedDialogs boxes;
};
