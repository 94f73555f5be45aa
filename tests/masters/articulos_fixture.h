/*
 * Builds the shared database for the article-window tests: it logs in a super user, inserts the
 * shop's master rows, stock and barcodes, sets default warehouse 2 and opens TArticulo. It swaps
 * TServicioArticulos's clock for one returning `ahora`, keeping the old clock in `relojPrevio`,
 * and TearDown restores it before the base teardown.
 */
#pragma once
// One small shop for the article windows: size set S M L, colours AZUL (1) and ROJO (2), the
// article CAM (internal number 123) held in warehouses 1 and 2, a customer, a fixed clock and
// the workstation's default warehouse 2.
#include "forms/FormsFixture.h"
#include "SuperUsuario.h"
#include "masters/articles/TServicioArticulos.h"

#include <QDateTime>

class ArticulosTest : public FormsDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FormsDbTest::SetUp());
        // The windows are opened by name, which asks the logged-in user's rights.
        qvtest::EntraSuperUsuario(*dm);
        sql(QStringLiteral("INSERT INTO TALMACEN (CODIGO, DESCRIPCION) VALUES (2, 'TIENDA')"));
        sql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'AZUL')"));
        sql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (2, 'ROJO')"));
        sql(QStringLiteral("INSERT INTO TTALLA (CODIGO, DA, DB, DC) VALUES ('SML', 'S', 'M', 'L')"));
        sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, TARIFA1, TARIFA3, TARIFA8, PVP, PRECIOCOMPRA, C_IVA, "
                           "C_TALLA, CODIGOINTERNO, DESCUENTOREBAJAS, FECHAINIREBAJAS, FECHAFINREBAJAS, C_ACABADO) "
                           "VALUES ('CAM', 'CAMISA', 10, 13, 18, 20, 7, 1, 'SML', 123, 25, '2026-07-01', '2026-07-31', 0)"));
        // Stock rows for warehouse 1 in both colours and warehouse 2 in AZUL only, each with 5 in
        // sizes TA and TB.
        for (auto [alm, color] : {std::pair{1, 1}, {1, 2}, {2, 1}})
            sql(QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA, TB) VALUES ('CAM', ?, ?, 5, 5)"),
                {alm, color});
        // Size B matches column DB ('M') and A matches DA ('S') of set SML; both are left active.
        codigoBarras(QStringLiteral("8400000000017"), 'B', 1, QStringLiteral("M"));
        codigoBarras(QStringLiteral("8400000000024"), 'A', 2, QStringLiteral("S"));
        sql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, NTARIFA) VALUES (1, 'CLIENTE', 1)"));
        config->setAlmacenDefecto(2);
        ahora = QDateTime(QDate(2026, 3, 10), QTime(12, 0));
        relojPrevio = TServicioArticulos::Reloj();
        // The lambda captures this, so it must not stay installed once the fixture ends; TearDown
        // puts the saved clock back.
        TServicioArticulos::Reloj() = [this] { return ahora; };
        dm->TArticulo.open();
    }
    void TearDown() override
    {
        TServicioArticulos::Reloj() = relojPrevio;
        FormsDbTest::TearDown();
    }
    // Inserts a barcode of CAM; the size letter is stored as a one-character string and anulado
    // defaults to 0.
    void codigoBarras(const QString &codigo, char talla, int color, const QString &caption, int anulado = 0)
    {
        sql(QStringLiteral("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, DESCRIPCIONTALLA, ANULADO) "
                           "VALUES (?, 'CAM', ?, ?, ?, ?)"),
            {codigo, QString(QLatin1Char(talla)), color, caption, anulado});
    }
    QVariant valor(const QString &s, const QVariantList &p = {}) { return db().selectValue(s, p); }

    QDateTime ahora;
    std::function<QDateTime()> relojPrevio;
};
