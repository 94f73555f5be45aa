/*
 * Drives the report designer dialog and the preview window through their public calls and through
 * mouse events sent straight to the canvas. The first test drags the title text, edits it in the
 * property panel, adds a barcode and a group band, and checks that the layout's text form parses
 * back. The second gives the dialog a runner closure that binds an in-memory dataset, and answers
 * the preview dialog through the scripted dialog service. The third runs an engine over 200 rows,
 * then pages and zooms the preview directly.
 */
#include "platform/db/MemDataSet.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace report;

namespace {

// Layout shared by all three tests: the version header line, then a JSON body with one dataset
// QDatos, a 10 mm title band holding a 40x6 text at (10,2), and an empty 5 mm detail band bound to
// QDatos.
const QByteArray kDiseno = "QVREPORT 1\n{\"datasets\":[{\"name\":\"QDatos\"}],\"bands\":["
                           "{\"type\":\"title\",\"name\":\"Titulo\",\"height\":10,\"objects\":[{\"type\":\"text\",\"name\":\"T\",\"text\":\"Hola\",\"x\":10,\"y\":2,\"w\":40,\"h\":6}]},"
                           "{\"type\":\"detail\",\"name\":\"Detalle\",\"dataset\":\"QDatos\",\"height\":5,\"objects\":[]}]}";

// Builds a left-button mouse event at widget point p. A move carries no changed button but reports
// the left button held, and a release reports no button held afterwards, which is the sequence a
// real drag produces.
void raton(QWidget *w, QEvent::Type tipo, const QPointF &p)
{
    QMouseEvent e(tipo, p, w->mapToGlobal(p), tipo == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  tipo == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the event synchronously, so the canvas has handled it by the time this
    // returns.
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(ReportDesignerTest, ObjectsAreAddedMovedEditedAndTheResultLoadsAgain)
{
    ReportDesignerDialog dlg(Layout::parse(kDiseno, QStringLiteral("P")));
    DesignCanvas *c = dlg.canvas();
    // Select the title's text by clicking it and drag it 5 mm right and down.
    const double k = c->scale();
    const QRectF banda = c->bandRect(0);
    // A point 5 mm inside the text: the 10 mm margin plus x 10 plus 5 across, and 4 mm down, which
    // lies within the text's 2..8 mm span. Millimetres become pixels through the canvas scale.
    const QPointF dentro((10 + 10 + 5) * k, banda.y() + 4 * k);   // left margin 10 mm
    // hit returns the (band, object) pair under a point, and (0,0) is the title's only object, so
    // the drag starts on it.
    ASSERT_EQ(c->hit(dentro), std::make_pair(0, 0));
    raton(c, QEvent::MouseButtonPress, dentro);
    raton(c, QEvent::MouseMove, dentro + QPointF(5 * k, 5 * k));
    raton(c, QEvent::MouseButtonRelease, dentro + QPointF(5 * k, 5 * k));
    // The 5 mm drag moves the text from (10,2) to (15,7) in layout millimetres.
    EXPECT_EQ(dlg.layout().bands[0].objects[0].rect.topLeft(), QPointF(15, 7));

    // The property panel edits the selected object.
    auto *expr = dlg.findChild<QLineEdit *>(QStringLiteral("EExpresion"));
    expr->setText(QStringLiteral("UPPER(NOMBRE)"));
    // Emitted by hand because setText does not raise editingFinished, and the panel writes the
    // value back on that signal.
    emit expr->editingFinished();
    EXPECT_EQ(dlg.layout().bands[0].objects[0].expr, QStringLiteral("UPPER(NOMBRE)"));

    // A bar code in the detail band; a new group band.
    c->select(1, -1);
    dlg.addObject(ObjectKind::Barcode);
    // Index 3 of the barcode combo must map to BarcodeKind::Qr.
    dlg.findChild<QComboBox *>(QStringLiteral("CBCodigoBarras"))->setCurrentIndex(3);
    EXPECT_EQ(dlg.layout().bands[1].objects[0].barcode, BarcodeKind::Qr);
    // The detail band was 5 mm high and must grow to at least 15 mm to hold the barcode.
    EXPECT_GE(dlg.layout().bands[1].height, 15);
    dlg.addBand(BandKind::GroupHeader);
    // The added group band makes three bands, and the edited expression survives toText followed
    // by parse.
    const Layout vuelta = Layout::parse(dlg.layout().toText(), QStringLiteral("P"));
    EXPECT_EQ(vuelta.bands.size(), 3);
    EXPECT_EQ(vuelta.bands[0].objects[0].expr, QStringLiteral("UPPER(NOMBRE)"));
    // deleteSelected removes one band, which brings the count back to two.
    dlg.deleteSelected();
    EXPECT_EQ(dlg.layout().bands.size(), 2);
}

TEST(ReportDesignerTest, PreviewRunsThroughTheHostsRunner)
{
    // The scripted dialog service answers modal dialogs instead of showing them, and the last
    // check expects no answer to be left pending.
    ScopedScriptedDialogs dialogos;
    ReportDesignerDialog dlg(Layout::parse(kDiseno, QStringLiteral("P")));
    MemDataSet datos;
    datos.addFieldDef(QStringLiteral("NOMBRE"), FieldType::String, 20);
    datos.createDataSet();
    datos.appendRecord({QStringLiteral("ane")});
    // The preview builds its document through this runner from the current layout, here with one
    // record bound as QDatos.
    dlg.runner = [&](const Layout &l) {
        Engine e(l, QStringLiteral("P"));
        e.bindDataSet(QStringLiteral("QDatos"), &datos);
        return e.run();
    };
    // Answers only a dialog named ReportPreview. One record fits on one page, so the page label
    // reads page 1 of 1.
    dialogos->answerDialog([](QDialog &d) {
        auto &p = static_cast<ReportPreview &>(d);
        EXPECT_EQ(p.document()->pageCount(), 1);
        EXPECT_EQ(p.findChild<QLabel *>(QStringLiteral("LPagina"))->text(), QStringLiteral("Página 1 de 1"));
        return int(QDialog::Accepted);
    }, QStringLiteral("ReportPreview"));
    dlg.showPreview();
    EXPECT_EQ(dialogos->pending(), 0);
}

TEST(ReportPreviewTest, MovesBetweenPagesAndZooms)
{
    MemDataSet datos;
    datos.addFieldDef(QStringLiteral("NOMBRE"), FieldType::String, 20);
    datos.createDataSet();
    // 200 detail rows of 5 mm overflow a single page, so the preview has several pages.
    for (int i = 0; i < 200; ++i)
        datos.appendRecord({QStringLiteral("fila %1").arg(i)});
    Engine e(Layout::parse(kDiseno, QStringLiteral("P")), QStringLiteral("P"));
    e.bindDataSet(QStringLiteral("QDatos"), &datos);
    ReportPreview p;
    p.runEngine(e);
    const int paginasAlMostrar = p.document()->pageCount();
    EXPECT_GT(paginasAlMostrar, 3);
    // runEngine shows the preview as well as filling it.
    EXPECT_TRUE(p.isVisible());
    p.goToPage(2);
    EXPECT_EQ(p.currentPage(), 2);
    // Page numbers start at 0, and an index past the end is clamped to the last page.
    p.goToPage(999);
    EXPECT_EQ(p.currentPage(), paginasAlMostrar - 1);
    p.setZoom(2);
    EXPECT_DOUBLE_EQ(p.zoom(), 2);
    // The label counts from 1, so the last index, count-1, is shown as count of count, and the
    // zoom change does not move the page.
    EXPECT_EQ(p.findChild<QLabel *>(QStringLiteral("LPagina"))->text(),
              QStringLiteral("Página %1 de %1").arg(paginasAlMostrar));
}
