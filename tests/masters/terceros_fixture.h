#pragma once
// Parties on a copy of the template fiscal-year database: the real data module, scripted dialogs,
// and small inserts of customers, suppliers, agents and documents.
#include "forms/FormsFixture.h"
#include "SuperUsuario.h"

#include "core/EUtilError.h"
#include "data/TRegistroVentanas.h"
#include "masters/parties/RegistroTerceros.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"

class TercerosTest : public FormsDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FormsDbTest::SetUp());
        RegistrarTerceros();
        // The windows are opened by name, which asks the logged-in user's rights.
        qvtest::EntraSuperUsuario(*dm);
    }
    void cliente(int codigo, const QString &nombre, const QVariant &agente = QVariant())
    {
        sql("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, C_AGENTE, PAIS, C_FORMAPAGO) VALUES (?, ?, ?, 'ES', 1)",
            {codigo, nombre, agente});
    }
    void proveedor(int codigo, const QString &nombre)
    {
        sql("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL, C_FORMAPAGO) VALUES (?, ?, 1)", {codigo, nombre});
    }
    void agente(int codigo, const QString &nombre) { sql("INSERT INTO TAGENTE (CODIGO, NOMBRE) VALUES (?, ?)", {codigo, nombre}); }
    int entero(const QString &s, const QVariantList &p = {}) { return db().selectValue(s, p).toInt(); }
    QVariant valor(const QString &s, const QVariantList &p = {}) { return db().selectValue(s, p); }
    // The Spanish text a routine raised; empty when it ran through.
    static QString error(const std::function<void()> &fn)
    {
        try {
            fn();
        } catch (...) {
            return DialogService::exceptionText(std::current_exception());
        }
        return QString();
    }
    void abre(DataSet &t)
    {
        if (!t.active())
            t.open();
        else
            t.refresh();
    }
};
