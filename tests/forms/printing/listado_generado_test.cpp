// The listing made for a list that has none stored (the customer list, with its forty-odd columns):
// opened from the list's print button and "Listado Pantalla" > "Previsualizar", it shows the list's
// columns in the order the grid shows them, fits the landscape page, and says in its title how many
// columns were left out.
#include "lanzador_fixture.h"

#include "forms/framework/TTFRBrowseQuery.h"
#include "forms/printing/RegistroImpresos.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"

#include <QHeaderView>

namespace {

class ListadoGenerado : public Lanzador
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Lanzador::SetUp());
        RegistrarImpresos();
    }
    void TearDown() override
    {
        for (const char *n : {"TFRListadosEstadisticos", "TFRParametrosListado", "TFRImpresosDeForm", "TFRImpresosDeForm.Ver"})
            TRegistroVentanas::Quitar(QString::fromLatin1(n));
        Lanzador::TearDown();
    }
};

TEST_F(ListadoGenerado, FitsThePageInTheGridsOrderAndSaysWhatIsLeftOut)
{
    sql("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL, CREDITOYCAUCION, BAJA) VALUES (700, 'ZAPATERIA ONDARRETA', 0, 0)");
    // The list's row of the forms table, as a login makes it, with no listing stored.
    sql("EXECUTE PROCEDURE PINSERTARFORMULARIO('FRBClientesAz', 'CLIENTES')");
    sql("UPDATE TFORMULARIO SET REPORTDATA = NULL WHERE UPPER(NOMBREINTERNO) = 'FRBCLIENTESAZ'");
    QStringList cabeceras;   // the grid's visible column titles, as shown
    std::shared_ptr<report::Document> doc;
    enLista<TTFRBrowseQuery>(&TFRPral25TPV::AcClientes, [&](TTFRBrowseQuery &b) {
        ASSERT_TRUE(b.QDatos->locate("CODIGO", 700));
        // The user moves the name column to the front.
        QHeaderView *h = b.DBGDatos->horizontalHeader();
        const int razon = b.DBGDatos->dataModel()->columnOf("RAZONSOCIAL");
        ASSERT_GE(razon, 0);
        h->moveSection(h->visualIndex(razon), 0);
        for (int v = 0; v < h->count(); ++v) {
            const Field *f = b.DBGDatos->dataModel()->fieldAt(h->logicalIndex(v));
            if (!h->isSectionHidden(h->logicalIndex(v)) && f && f->dataType() != FieldType::Blob)
                cabeceras << f->displayLabel();
        }
        dialogos->answerDialog([&](QDialog &d) {
            d.findChild<QAction *>(QStringLiteral("AcPrevFrx"))->trigger();
            return int(QDialog::Accepted);
        }, QStringLiteral("FRImpresosDeForm"));
        dialogos->answerDialog([&](QDialog &d) {
            doc = static_cast<report::ReportPreview &>(d).document();
            return int(QDialog::Accepted);
        }, QStringLiteral("ReportPreview"));
        b.AcImprimir->trigger();
    });
    ASSERT_TRUE(doc);
    ASSERT_GT(doc->pageCount(), 0);
    ASSERT_GT(cabeceras.size(), 20);
    const report::Page &p = doc->pages.front();
    EXPECT_GT(p.size.width(), p.size.height());   // landscape
    // The header's texts are the first columns in the grid's order; none goes past the margin.
    QStringList mostradas;
    QString titulo;
    for (const report::DrawOp &op : p.ops) {
        if (op.kind != report::DrawOp::Text)
            continue;
        EXPECT_LE(op.rect.right(), p.size.width() - 10 + 0.01) << op.text.toStdString();
        if (op.text.contains(QStringLiteral("faltan")))
            titulo = op.text;
        if (cabeceras.contains(op.text) && !mostradas.contains(op.text))
            mostradas << op.text;
    }
    ASSERT_GE(mostradas.size(), 4);
    EXPECT_LT(mostradas.size(), cabeceras.size());
    EXPECT_EQ(mostradas, cabeceras.mid(0, mostradas.size()));
    EXPECT_TRUE(titulo.contains(QStringLiteral("(faltan %1 de %2 columnas").arg(cabeceras.size() - mostradas.size()).arg(cabeceras.size())))
        << titulo.toStdString();
}

} // namespace
