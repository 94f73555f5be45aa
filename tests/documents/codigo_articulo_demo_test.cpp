// The article code of a stock adjustment and of a warehouse movement, typed on the demo into the
// record form each list's "Nuevo" opens: it is checked once it is complete (Enter, Tab, a bar code
// and its Enter), never letter by letter; a bar code becomes its article, a code of no article is
// refused once. The adjustment's "..." search lists the articles, whatever supplier or season.
#include "demo/SesionDemo.h"
#include "forms/framework/TTFRBrowse.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace codigo_articulo_demo {

using qvtest::hijo;
using qvtest::pulsaEn;

class CodigoArticuloDemo : public qvtest::SesionDemo
{
protected:
    int avisosNoEncontrado()
    {
        int n = 0;
        for (const QString &a : usuario().visto.avisos)
            n += a.contains(QStringLiteral("No se encuentra el artículo"));
        return n;
    }
    // The keys go to whatever holds the focus, as a keyboard's do.
    static void teclas(const QString &texto, Qt::Key fin)
    {
        for (QChar c : texto)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        if (fin != Qt::Key_unknown)
            QTest::keyClick(QApplication::focusWidget(), fin);
        QApplication::processEvents();
    }
};

struct Ventana {
    const char *accion, *form;
};

TEST_F(CodigoArticuloDemo, TheCodeIsCheckedOnceCompleteAndABarCodeBecomesItsArticle)
{
    const Ventana ventanas[] = {
        {"AcRegularizacionStock", "TFRDatosRegularizacion"},
        {"AcMovAlmacen", "TFRDatosMovAlmacen"},
    };
    struct Caso {
        const char *tecleado;
        Qt::Key fin;
        const char *queda;   // the field's value once the code is complete
        int avisos;          // "No se encuentra el artículo" boxes it shows
    } casos[] = {
        {"CAM001", Qt::Key_Return, "CAM001", 0},
        {"8400000000999", Qt::Key_Return, "CAM001", 0},   // the article's bar code, scanned
        {"8400000000999", Qt::Key_Tab, "CAM001", 0},
        {"NOHAY'1", Qt::Key_Return, "NOHAY'1", 1},   // refused once, and left to be corrected
    };
    otroPuesto()->executeSql(QStringLiteral("UPDATE TARTICULO SET CODIGOBARRAS = '8400000000999' WHERE CODIGO = 'CAM001'"));
    for (const Ventana &v : ventanas) {
        SCOPED_TRACE(v.form);
        for (const Caso &c : casos) {
            SCOPED_TRACE(c.tecleado);
            int antes = 0;
            const qvtest::Visto visto = desdeLista(QString::fromLatin1(v.accion), QStringLiteral("AcAlta"), QString::fromLatin1(v.form),
                                                   [&](QDialog &d) {
                auto *e = hijo<QLineEdit>(d, QStringLiteral("DBEArticulo"));
                if (!e)
                    return int(QDialog::Rejected);
                antes = avisosNoEncontrado();
                d.activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(&d, 1000));
                QTest::mouseClick(e, Qt::LeftButton);
                EXPECT_EQ(QApplication::focusWidget(), e);
                // Letter by letter nothing is checked: "C" of "CAM001" is no article yet.
                teclas(QString::fromLatin1(c.tecleado), Qt::Key_unknown);
                EXPECT_EQ(avisosNoEncontrado(), antes);
                teclas(QString(), c.fin);
                EXPECT_EQ(avisosNoEncontrado(), antes + c.avisos);
                EXPECT_EQ(e->text(), QString::fromLatin1(c.queda));
                usuario().consiente(true);
                pulsaEn(d, QStringLiteral("BBTCancelar"));
                usuario().consiente(false);
                return d.result();
            });
            EXPECT_EQ(avisosNoEncontrado(), antes + c.avisos) << qPrintable(visto.avisos.join(u'\n'));
        }
    }
}

TEST_F(CodigoArticuloDemo, TheAdjustmentsSearchListsTheArticles)
{
    int filas = -1;
    desdeLista(QStringLiteral("AcRegularizacionStock"), QStringLiteral("AcAlta"), QStringLiteral("TFRDatosRegularizacion"), [&](QDialog &d) {
        for (const char *lista : {"TTFRBrowseQuery", "TTFRBrowseTable"})
            usuario().alAbrir(QString::fromLatin1(lista), [&](QDialog &b) {
                b.show();
                QApplication::processEvents();
                DataSet *ds = static_cast<TTFRBrowse &>(b).DatasetDatos();
                filas = ds ? ds->recordCount() : -1;
                EXPECT_TRUE(ds && ds->locate(QStringLiteral("CODIGO"), QStringLiteral("CAM001")));
                pulsaEn(b, QStringLiteral("BBTOk"));
                return b.result();
            });
        pulsaEn(d, QStringLiteral("BArticulo"));
        EXPECT_EQ(hijo<QLineEdit>(d, QStringLiteral("DBEArticulo"))->text(), QStringLiteral("CAM001"));
        usuario().consiente(true);
        pulsaEn(d, QStringLiteral("BBTCancelar"));
        usuario().consiente(false);
        return d.result();
    });
    EXPECT_GT(filas, 0);
}

} // namespace codigo_articulo_demo
