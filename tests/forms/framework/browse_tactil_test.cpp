// Touch mode: the on-screen keyboard of the list window (the workstation's "TPVTactil" on) and of
// the simple pick list types into the focused quick filter with a finger: its keys never take the
// focus, "Intro" applies the filter as Enter does, "Borrar" rubs out, and it fits a 1366x768 screen.
#include "lanzador_fixture.h"

#include "core/TLocalConfig.h"
#include "forms/framework/TFrBrowseSimple.h"
#include "forms/framework/TTFRBrowseQuery.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Query.h"
#include "platform/ui/TecladoPantalla.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

class Tactil : public Lanzador
{
protected:
    // Presses the keys of `teclado` captioned as the items of `teclas`, as a finger does.
    static void pulsa(QWidget *teclado, const QStringList &teclas)
    {
        for (const QString &t : teclas) {
            QToolButton *tecla = nullptr;
            for (QToolButton *b : teclado->findChildren<QToolButton *>())
                if (b->text() == t)
                    tecla = b;
            ASSERT_TRUE(tecla) << t.toStdString();
            tecla->click();
        }
    }
    static void cabeEnPantalla(QWidget *teclado)
    {
        EXPECT_LE(teclado->sizeHint().width(), 1366);
        EXPECT_LE(teclado->sizeHint().height(), 768 / 2);
        for (QToolButton *b : teclado->findChildren<QToolButton *>()) {
            EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->text().toStdString();
            EXPECT_GE(b->minimumHeight(), 48) << b->text().toStdString();
            EXPECT_GE(b->minimumWidth(), 48) << b->text().toStdString();
            EXPECT_EQ(b->font().pointSize(), 16) << b->text().toStdString();
        }
    }
};

TEST_F(Tactil, ListKeyboardTypesIntoTheQuickFilter)
{
    sql("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, CREDITOYCAUCION, BAJA) VALUES (720, 'ZAPATERIA ONDARRETA', 0, 0)");
    sql("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, CREDITOYCAUCION, BAJA) VALUES (721, 'ZAPATOS AMARA', 0, 0)");
    config->TPVTactil.setValor(true);
    enLista<TTFRBrowseQuery>(&TFRPral25TPV::AcClientes, [&](TTFRBrowseQuery &b) {
        ASSERT_TRUE(b.PTactil->isVisible());
        ASSERT_TRUE(qobject_cast<TecladoPantalla *>(b.PTactil));
        EXPECT_EQ(b.DBGDatos->font().pointSize(), 16);
        cabeEnPantalla(b.PTactil);
        b.CBFiltroRS->setCurrentIndex(b.CBFiltroRS->findText(b.QDatos->fieldByName("RAZONSOCIAL")->displayName()));
        b.EFiltroRS->setFocus();
        pulsa(b.PTactil, {"Z", "A", "P", "A", "T", "E", "Borrar", "O", "Intro"});
        EXPECT_EQ(b.EFiltroRS->text(), "ZAPATO");
        QList<int> codigos;
        for (b.QDatos->first(); !b.QDatos->eof(); b.QDatos->next())
            codigos << b.QDatos->fieldValue("CODIGO").toInt();
        EXPECT_EQ(codigos, QList<int>{721});
    });
}

TEST_F(Tactil, PickListKeyboardAndScrollButtons)
{
    sql("INSERT INTO TDELEGACION (CODIGO, DESCRIPCION) VALUES (3, 'DONOSTIA')");
    sql("INSERT INTO TDELEGACION (CODIGO, DESCRIPCION) VALUES (4, 'DURANGO')");
    dialogos->answerDialog([&](QDialog &d) {
        d.show();
        auto &s = dynamic_cast<TFrBrowseSimple &>(d);
        s.setModoTactil(true);   // as a caller in touch mode asks
        EXPECT_TRUE(s.TKBoard->isVisible());
        EXPECT_TRUE(s.PScroll->isVisible());
        cabeEnPantalla(s.TKBoard);
        for (QPushButton *b : s.PScroll->findChildren<QPushButton *>()) {
            EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
            EXPECT_GE(b->minimumHeight(), 48);
        }
        s.CBFiltroRS->setCurrentIndex(s.CBFiltroRS->findText("Descripción"));
        s.EFiltroRS->setFocus();
        pulsa(s.TKBoard, {"D", "U", "R", "Intro"});
        EXPECT_EQ(s.EFiltroRS->text(), "DUR");
        EXPECT_EQ(s.CDSDatos->rowCount(), 1);
        EXPECT_EQ(s.CDSDatos->fieldValue("CODIGO").toInt(), 4);
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(GestionDelegaciones(nullptr, true), 4);
}

} // namespace
