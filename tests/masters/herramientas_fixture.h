#pragma once
// A small shop for the stock tools: supplier 7, seasons 0 (continuity) and 26, colours AZUL (1) and
// ROJO (2), size set SML (S M L) and two articles of supplier 7 and season 26 in warehouse 1:
// CAM (AZUL: 5 S, 3 M; ROJO: 1 S) and PAN (AZUL: 2 L), plus VES of another season.
#include "forms/FormsFixture.h"
#include "SuperUsuario.h"
#include "core/TIdioma.h"
#include "support/RotulosVentana.h"

class HerramientasTest : public FormsDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FormsDbTest::SetUp());
        // The windows are opened by name, which asks the logged-in user's rights.
        qvtest::EntraSuperUsuario(*dm);
        sql(QStringLiteral("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (7, 'TEXTIL NORTE')"));
        sql(QStringLiteral("INSERT INTO TACABADO (CODIGO, DESCRIPCION) VALUES (26, 'INVIERNO 26')"));
        sql(QStringLiteral("INSERT INTO TACABADO (CODIGO, DESCRIPCION) VALUES (25, 'VERANO 25')"));
        sql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'AZUL')"));
        sql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (2, 'ROJO')"));
        sql(QStringLiteral("INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB, DC) VALUES ('SML', 'ROPA', 'S', 'M', 'L')"));
        for (auto [cod, desc, acabado] : {std::tuple{"CAM", "CAMISA", 26}, {"PAN", "PANTALON", 26}, {"VES", "VESTIDO", 25}})
            sql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_PROVEEDOR1, C_ACABADO, C_IVA, PRECIOCOMPRA, TARIFA1) "
                               "VALUES (?, ?, 'SML', 7, ?, 1, 10, 20)"),
                {QString::fromLatin1(cod), QString::fromLatin1(desc), acabado});
        stock(QStringLiteral("CAM"), 1, 5, 3, 0);
        stock(QStringLiteral("CAM"), 2, 1, 0, 0);
        stock(QStringLiteral("PAN"), 1, 0, 0, 2);
        stock(QStringLiteral("VES"), 1, 4, 0, 0);
    }
    void stock(const QString &art, int color, double a, double b, double c, int almacen = 1)
    {
        sql(QStringLiteral("INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR, TA, TB, TC) VALUES (?, ?, ?, ?, ?, ?)"),
            {art, almacen, color, a, b, c});
    }
    // Size letter of a stock row, as committed or as this workstation sees it.
    double talla(const QString &art, int color, char letra, int almacen = 1)
    {
        return db().selectValue(QStringLiteral("SELECT T%1 FROM TARTICULOALMACEN WHERE C_ARTICULO = ? AND C_COLOR = ? AND C_ALMACEN = ?")
                                    .arg(QLatin1Char(letra)),
                                {art, color, almacen})
            .toDouble();
    }
    QVariant valor(const QString &s, const QVariantList &p = {}) { return db().selectValue(s, p); }

    // The captions of a window (RotulosVentana) that have no row in the label packet.
    static QStringList sinTraduccion(QWidget &w, const QSet<QString> &datos = {})
    {
        const TIdioma eus(QStringLiteral("EUS"));
        QStringList r = RotulosVentana(w, datos);
        r.removeIf([&](const QString &s) { return eus.TieneEtiqueta(s); });
        return r;
    }
};
