// The wizard base: moves by the buttons, the last-page caption, the first-page look, skips and
// the clamping of moves past either end.
#include "forms/framework/TFRExperto.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <gtest/gtest.h>

namespace {

class AsistentePrueba : public TFRExperto
{
public:
    explicit AsistentePrueba(int paginas, int salto = 1)
    {
        for (int i = 0; i < paginas; ++i)
            Notebook->addWidget(new QLabel(QString::number(i)));
        m_salto = salto;
    }
    int PaginasAvanzar(int) override { return m_salto; }
    void Terminar() override
    {
        ++terminados;
        TFRExperto::Terminar();
    }
    int terminados = 0;

private:
    int m_salto;
};

QString texto(QPushButton *b)
{
    return b->text().remove(QLatin1Char('&'));
}

TEST(TFRExperto, TresPaginasHastaTerminar)
{
    AsistentePrueba w(3);
    w.show();
    EXPECT_EQ(w.Notebook->currentIndex(), 0);
    EXPECT_TRUE(w.BBAnterior->isEnabled());   // the first-page look is not applied on show
    w.BBSiguiente->click();
    EXPECT_EQ(w.Notebook->currentIndex(), 1);
    EXPECT_FALSE(texto(w.BBSiguiente) == QStringLiteral("Terminar"));
    w.BBSiguiente->click();
    EXPECT_EQ(w.Notebook->currentIndex(), 2);
    EXPECT_EQ(texto(w.BBSiguiente), QStringLiteral("Terminar"));
    EXPECT_TRUE(w.BBSiguiente->icon().isNull());
    w.BBSiguiente->click();
    EXPECT_EQ(w.terminados, 1);
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
    EXPECT_FALSE(w.isVisible());
}

// Enter on the first page goes forward; so does Enter with the focus on "Anterior".
TEST(TFRExperto, IntroAvanzaDesdeLaPrimeraPagina)
{
    AsistentePrueba w(3);
    w.show();
    QApplication::processEvents();
    EXPECT_TRUE(w.BBSiguiente->isDefault());
    EXPECT_FALSE(w.BBAnterior->isDefault());
    const auto intro = [](QWidget *destino) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(destino, &e);
    };
    intro(&w);
    EXPECT_EQ(w.Notebook->currentIndex(), 1);
    intro(w.BBAnterior);
    EXPECT_EQ(w.Notebook->currentIndex(), 2);
}

TEST(TFRExperto, AtrasRestauraSiguienteYDeshabilitaAnteriorEnLaPrimera)
{
    AsistentePrueba w(3);
    w.show();
    w.BBSiguiente->click();
    w.BBSiguiente->click();
    w.BBAnterior->click();
    EXPECT_EQ(w.Notebook->currentIndex(), 1);
    EXPECT_EQ(texto(w.BBSiguiente), QStringLiteral("Siguiente"));
    w.BBAnterior->click();
    EXPECT_EQ(w.Notebook->currentIndex(), 0);
    EXPECT_FALSE(w.BBAnterior->isEnabled());
    w.BBSiguiente->click();
    EXPECT_TRUE(w.BBAnterior->isEnabled());
}

TEST(TFRExperto, SaltosYMovimientosAcotados)
{
    const struct {
        int paginas, salto;
        int destinoTrasUnClick;
        bool ultima;
    } casos[] = {
        {3, 2, 2, true},    // skips page 1 and still turns into "Terminar"
        {4, 2, 2, false},
        {3, 10, 2, true},   // never past the last page
        {1, 1, 0, false},   // one page: "Siguiente" finishes at once
    };
    for (const auto &c : casos) {
        AsistentePrueba w(c.paginas, c.salto);
        w.show();
        w.BBSiguiente->click();
        if (c.paginas == 1) {
            EXPECT_EQ(w.terminados, 1);
            continue;
        }
        EXPECT_EQ(w.Notebook->currentIndex(), c.destinoTrasUnClick) << c.paginas << "/" << c.salto;
        EXPECT_EQ(texto(w.BBSiguiente) == QStringLiteral("Terminar"), c.ultima);
    }
    AsistentePrueba w(3);
    w.show();
    w.RetrocederPaginas(0, 5);
    EXPECT_EQ(w.Notebook->currentIndex(), 0);
    w.AvanzarPaginas(0, -3);
    EXPECT_EQ(w.Notebook->currentIndex(), 0);
}

TEST(TFRExperto, CancelarCierraConCancel)
{
    AsistentePrueba w(2);
    w.show();
    w.BBCancelar->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), int(QDialog::Rejected));
}

} // namespace
