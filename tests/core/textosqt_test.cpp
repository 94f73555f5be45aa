// What the toolkit shows by itself (standard buttons, edit menus, message and input boxes) speaks
// the workstation's language, and no dialog is narrower than its title.
#include "core/TAjusteVentanas.h"
#include "core/TIdioma.h"
#include "core/TTraductorQt.h"

#include "platform/ui/DialogService.h"

#include <QAction>
#include <QTimer>
#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QScreen>
#include <QScrollArea>
#include <QHBoxLayout>
#include <QDialog>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The program's translator and window watcher over a dictionary in the given language.
class TextosQt : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        // TIdioma::instalar hands back the dictionary it replaces; keeping it in previo lets
        // TearDown put it back, so the next parameter or test starts from the dictionary that was
        // in force before.
        previo = TIdioma::instalar(std::make_unique<TIdioma>(QString::fromLatin1(GetParam())));
        QCoreApplication::installTranslator(&traductor);
        // An event filter on the application sees the events of every object, so each dialog the
        // tests show passes through the window adjuster.
        qApp->installEventFilter(&ajuste);
    }
    void TearDown() override
    {
        // Removed in the reverse order of SetUp and before the fixture's members are destroyed, so
        // the application is not left holding pointers to them.
        qApp->removeEventFilter(&ajuste);
        QCoreApplication::removeTranslator(&traductor);
        TIdioma::instalar(std::move(previo));
    }
    // Only the code "EUS" selects the Basque expectations; "ESP", the other parameter, takes the
    // Spanish ones.
    bool euskera() const { return QByteArray(GetParam()) == "EUS"; }
    // Picks the expected text for the running language; both arguments are read as UTF-8, so
    // accented captions compare correctly.
    QString t(const char *es, const char *eu) const { return QString::fromUtf8(euskera() ? eu : es); }

    std::unique_ptr<TIdioma> previo;
    // Members rather than locals: Qt keeps only the addresses of an installed translator and event
    // filter, so both must outlive their installation.
    TTraductorQt traductor;
    TAjusteVentanas ajuste;
};

// Captions are sorted so a comparison does not depend on the order in which a box lays its buttons
// out.
QStringList textos(const QList<QAbstractButton *> &botones)
{
    QStringList r;
    for (QAbstractButton *b : botones)
        r << b->text();
    r.sort();
    return r;
}

TEST_P(TextosQt, StandardButtonsAndEditMenus)
{
    QDialogButtonBox caja(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Close);
    EXPECT_EQ(caja.button(QDialogButtonBox::Ok)->text(), t("Aceptar", "Ados"));
    EXPECT_EQ(caja.button(QDialogButtonBox::Cancel)->text(), t("Cancelar", "Utzi"));
    EXPECT_EQ(caja.button(QDialogButtonBox::Close)->text(), t("Cerrar", "Itxi"));

    QLineEdit edit(QStringLiteral("texto"));
    // createStandardContextMenu returns a menu the caller owns; the unique_ptr deletes it at the
    // end of the test.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList acciones;
    // Separators carry no caption and are skipped; section cuts each text at its first tab,
    // dropping the shortcut shown after it, so "&Copiar\tCtrl+C" is compared as "&Copiar".
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            acciones << a->text().section(QLatin1Char('\t'), 0, 0);
    // The Spanish captions keep their "&" accelerator marks, the Basque ones carry none, and the
    // order is the menu's own.
    const QStringList esperadas = euskera()
        ? QStringList{"Desegin", "Berregin", "Moztu", "Kopiatu", "Itsatsi", "Ezabatu", "Hautatu dena"}
        : QStringList{"&Deshacer", "&Rehacer", "Cor&tar", "&Copiar", "&Pegar", "Borrar", "Seleccionar todo"};
    EXPECT_EQ(acciones, esperadas);
}

// The program's own message boxes: their buttons in the workstation's language.
TEST_P(TextosQt, TheProgramsMessageBoxButtons)
{
    QtDialogService servicio;
    QStringList vistos;
    // A zero-delay timer fires only once the modal box opened by messageBox runs its own event
    // loop, so activeModalWidget is that box; clicking its first button closes it and lets
    // messageBox return to the test.
    QTimer::singleShot(0, [&] {
        auto *caja = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_TRUE(caja);
        vistos = textos(caja->buttons());
        caja->buttons().first()->click();
    });
    servicio.messageBox(QStringLiteral("Pregunta"), QStringLiteral("¿Seguro?"), MsgBox::YesNoCancel);
    // Sorted like the result of textos, so the order of the box's buttons does not matter.
    QStringList esperados = euskera() ? QStringList{"Bai", "Ez", "Utzi"} : QStringList{"&Sí", "&No", "Cancelar"};
    esperados.sort();
    EXPECT_EQ(vistos, esperados);
}

TEST_P(TextosQt, InputAndMessageBoxesWithTheirWholeTitle)
{
    QInputDialog entrada;
    entrada.setWindowTitle(QStringLiteral("Código de barras del artículo que se quiere comprobar"));
    entrada.setLabelText(QStringLiteral("Código"));
    entrada.show();
    QApplication::processEvents();
    EXPECT_EQ(textos(entrada.findChildren<QAbstractButton *>()),
              euskera() ? (QStringList{"Ados", "Utzi"}) : (QStringList{"Aceptar", "Cancelar"}));
    // The adjuster has widened the shown dialog to at least the width its title needs.
    EXPECT_GE(entrada.width(), TAjusteVentanas::AnchoTitulo(&entrada));
    // The title needs more than the dialog asks for by itself, so the width check above can pass
    // only because the dialog was widened.
    EXPECT_GT(TAjusteVentanas::AnchoTitulo(&entrada), entrada.sizeHint().width());
    entrada.close();

    // The program's own boxes carry Spanish buttons: in Basque they are translated as they show.
    QMessageBox caja(QMessageBox::Warning, QStringLiteral("Atención"), QStringLiteral("x"));
    caja.addButton(QStringLiteral("&Sí"), QMessageBox::YesRole);
    caja.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    caja.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    caja.show();
    QApplication::processEvents();
    // Sorted, the Spanish captions come out "&No", "&Sí", "Cancelar", since "&" sorts before
    // letters.
    EXPECT_EQ(textos(caja.findChildren<QAbstractButton *>()),
              euskera() ? (QStringList{"Bai", "Ez", "Utzi"}) : (QStringList{"&No", "&Sí", "Cancelar"}));
    EXPECT_EQ(caja.windowTitle(), t("Atención", "Kontuz"));
    caja.close();
}

// Runs every TextosQt test twice, once with "ESP" and once with "EUS" as the language code.
INSTANTIATE_TEST_SUITE_P(Idiomas, TextosQt, ::testing::Values("ESP", "EUS"));

TEST(AjusteVentanas, AFixedDialogKeepsItsSizeAFreeOneGrowsToItsTitle)
{
    TAjusteVentanas ajuste;
    qApp->installEventFilter(&ajuste);
    QDialog fija;
    fija.setWindowTitle(QStringLiteral("Un título muy largo que no cabe en una ventana tan estrecha"));
    // setFixedSize fixes both the minimum and maximum at 120 by 80, and the adjuster respects
    // that: the width stays exactly 120 however long the title.
    fija.setFixedSize(120, 80);
    fija.show();
    QApplication::processEvents();
    EXPECT_EQ(fija.width(), 120);
    QDialog libre;
    libre.setWindowTitle(fija.windowTitle());
    // resize only sets the current size, so this dialog may grow to its title's width once shown.
    libre.resize(120, 80);
    libre.show();
    QApplication::processEvents();
    EXPECT_GE(libre.width(), TAjusteVentanas::AnchoTitulo(&libre));
    // Removed before the local adjuster is destroyed at the end of the test.
    qApp->removeEventFilter(&ajuste);
}

// Too tall for the screen, two shapes: content with its OK and Cancel in a column beside it (a
// record form) and content with a closing row below it. Either way the content scrolls and the
// buttons are in sight inside the screen's limit.
TEST(AjusteVentanas, ATallWindowScrollsWithItsOkAndCancelInSight)
{
    TAjusteVentanas ajuste;
    qApp->installEventFilter(&ajuste);
    for (const bool alLado : {true, false}) {
        SCOPED_TRACE(alLado ? "column beside" : "row below");
        QDialog d;
        auto *raiz = new QVBoxLayout(&d);
        auto *contenido = new QWidget(&d);
        // The dialog can end up no taller than Limite despite this minimum height of 1200 only if
        // its content is moved into a scroll area, which the last check confirms.
        contenido->setMinimumHeight(1200);
        auto *botones = new QWidget(&d);
        // static_cast gives both branches of the conditional the common type QBoxLayout.
        QBoxLayout *lb = alLado ? static_cast<QBoxLayout *>(new QVBoxLayout(botones)) : new QHBoxLayout(botones);
        auto *ok = new QPushButton(QStringLiteral("&Aceptar"), botones);
        ok->setObjectName(QStringLiteral("BBTOk"));
        auto *cancelar = new QPushButton(QStringLiteral("&Cancelar"), botones);
        lb->addWidget(ok);
        lb->addWidget(cancelar);
        // In the column shape a title label sits above a row holding the content, with stretch 1
        // so it takes the spare width, and the button column beside it.
        if (alLado) {
            auto *cuerpo = new QHBoxLayout;
            cuerpo->addWidget(contenido, 1);
            cuerpo->addWidget(botones);
            raiz->addWidget(new QLabel(QStringLiteral("Título"), &d));
            raiz->addLayout(cuerpo, 1);
        } else {
            raiz->addWidget(contenido, 1);
            raiz->addWidget(botones);
        }
        d.show();
        QApplication::processEvents();
        EXPECT_LE(d.height(), TAjusteVentanas::Limite().height());
        // Made smaller after it was placed for its first size, it opens inside the screen with
        // room for a title bar above it.
        const QRect libre = d.screen()->availableGeometry();
        // frameGeometry includes the window frame, so the whole window must fit the screen's
        // available area, and its client area must start at least 30 pixels below the top of that
        // area.
        EXPECT_TRUE(libre.contains(d.frameGeometry())) << d.frameGeometry().y() << " " << d.frameGeometry().height();
        EXPECT_GE(d.geometry().top() - 30, libre.top());
        for (QPushButton *b : {ok, cancelar}) {
            // mapTo gives the button's top-left corner in the dialog's coordinates; the button
            // must lie inside the dialog and have a visible region, so it is neither outside the
            // window nor scrolled out of sight.
            const QRect r(b->mapTo(&d, QPoint(0, 0)), b->size());
            EXPECT_TRUE(QRect(QPoint(0, 0), d.size()).contains(r)) << qPrintable(b->text());
            EXPECT_FALSE(b->visibleRegion().isEmpty()) << qPrintable(b->text());
        }
        EXPECT_TRUE(d.findChild<QScrollArea *>()) << "the content scrolls";
    }
    qApp->removeEventFilter(&ajuste);
}

} // namespace
