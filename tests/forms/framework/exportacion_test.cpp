// The grid export: the workbook is read back from the file (numbers as numbers, dates as dated
// numbers, text never a formula), the window's filters and the large-export question.
#include "core/IUrlOpener.h"
#include "forms/framework/TExportacionXlsx.h"
#include "forms/framework/TFExportarExcel.h"
#include "platform/db/DataSetError.h"
#include "platform/db/MemDataSet.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

QString hoja(const QString &fichero)
{
    QProcess p;
    p.start("unzip", {"-p", fichero, "xl/worksheets/sheet1.xml"});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

class Exportacion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ds.addFieldDef("CODIGO", FieldType::Integer);
        ds.addFieldDef("NOMBRE", FieldType::String, 40);
        ds.addFieldDef("IMPORTE", FieldType::Float);
        ds.addFieldDef("FECHA", FieldType::Date);
        ds.createDataSet();
        ds.appendRecord({1, "=1+1", 12.5, QDate(2024, 1, 31)});
        ds.appendRecord({2, "O'NEIL & <Hijos>", QVariant(), QVariant()});
        ds.appendRecord({3, QStringLiteral("Zapatería"), -3.0, QDate(1900, 3, 1)});
        ds.first();
        ds.next();
    }
    MemDataSet ds;
    QTemporaryDir tmp;
};

TEST_F(Exportacion, WorkbookReadBackHasTypedCells)
{
    const QString f = tmp.filePath("lista.xlsx");
    TExportacionXlsx::Escribir(f, ds, {{"CODIGO", "Código"}, {"NOMBRE", "Nombre"}, {"IMPORTE", "Importe"}, {"FECHA", "Fecha"}});
    const QString x = hoja(f);
    ASSERT_FALSE(x.isEmpty());
    EXPECT_TRUE(x.contains("<is><t>Código</t></is>"));
    // A text that looks like a formula stays a text.
    EXPECT_FALSE(x.contains("<f>"));
    EXPECT_TRUE(x.contains("<is><t>=1+1</t></is>"));
    EXPECT_TRUE(x.contains("<is><t>O'NEIL &amp; &lt;Hijos&gt;</t></is>"));
    EXPECT_TRUE(x.contains(QStringLiteral("<is><t>Zapatería</t></is>")));
    EXPECT_TRUE(x.contains("<c r=\"C2\" t=\"n\"><v>12.5</v></c>") || x.contains("<c r=\"C2\"><v>12.5</v></c>")) << x.toStdString();
    EXPECT_TRUE(x.contains("<v>45322</v>"));   // 31/01/2024 as a date serial
    EXPECT_TRUE(x.contains("<v>61</v>"));      // 01/03/1900
    EXPECT_FALSE(x.contains("r=\"C3\""));      // a null leaves the cell empty
    EXPECT_EQ(ds["CODIGO"].asInteger(), 2);    // the cursor is back on its record
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lista.xlsx"});
}

// Date-times and times are serials of the values as stored: a day's midnight takes the date's
// style, any other time the date-and-time style.
TEST(ExportacionFechas, DateTimesAndTimesAreSerialsOfTheirOwnValues)
{
    MemDataSet ds;
    ds.addFieldDef("MOMENTO", FieldType::DateTime);
    ds.addFieldDef("HORA", FieldType::Time);
    ds.createDataSet();
    ds.appendRecord({QDateTime(QDate(2024, 1, 31), QTime(18, 0)), QTime(6, 0)});
    ds.appendRecord({QDateTime(QDate(2024, 1, 31), QTime(0, 0)), QTime(0, 0)});
    QTemporaryDir tmp;
    const QString f = tmp.filePath("momentos.xlsx");
    TExportacionXlsx::Escribir(f, ds, {{"MOMENTO", "Momento"}, {"HORA", "Hora"}});
    const QString x = hoja(f);
    ASSERT_FALSE(x.isEmpty());
    const struct {
        const char *celda;
        const char *valor;
    } casos[] = {{"A2", "45322.75"}, {"B2", "0.25"}, {"A3", "45322"}, {"B3", "0"}};
    for (const auto &c : casos) {
        const QRegularExpression re(QStringLiteral("<c r=\"%1\" s=\"(\\d+)\"><v>%2</v></c>").arg(QLatin1String(c.celda), QLatin1String(c.valor)));
        EXPECT_TRUE(re.match(x).hasMatch()) << c.celda << "\n" << x.toStdString();
    }
    const auto estilo = [&](const char *celda) {
        return QRegularExpression(QStringLiteral("<c r=\"%1\" s=\"(\\d+)\"").arg(QLatin1String(celda))).match(x).captured(1);
    };
    EXPECT_NE(estilo("A2"), estilo("A3"));   // a time of day shows it; midnight shows the date
    EXPECT_NE(estilo("B2"), estilo("A2"));
}

TEST_F(Exportacion, UnwritableFolderIsAClearMessageAndNoFile)
{
    // A folder that is not there cannot be written, whoever runs the test.
    const QString carpeta = tmp.filePath("no-existe");
    try {
        TExportacionXlsx::Escribir(carpeta + "/lista.xlsx", ds, {{"CODIGO", "Código"}});
        FAIL() << "no error";
    } catch (const DataSetError &e) {
        EXPECT_TRUE(e.message().startsWith("No se puede escribir el fichero")) << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(carpeta));
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(ds["CODIGO"].asInteger(), 2);
}

TEST(ExportacionLimites, BeyondTheFormatsLimitsNothingIsWrittenAndTheLimitIsNamed)
{
    // A sheet holds 1,048,576 rows (the titles take one) and 32,767 characters a cell: a file cut
    // at the limit, or a cell left out, would be reported as a complete export.
    const struct {
        const char *label;
        int filas;
        int caracteres;          // of the NOMBRE of the last row
        const char *esperado;    // empty: exported whole
    } casos[] = {
        {"one record too many", 1048576, 5, "1048575 filas"},
        {"a cell of 40,000 characters", 3, 40000, "columna \"Nombre\", tiene 40000 caracteres"},
        {"a cell at the limit", 3, 32767, ""},
        {"every row the sheet holds", 1048575, 5, ""},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.label);
        QTemporaryDir tmp;
        MemDataSet ds;
        ds.addFieldDef("CODIGO", FieldType::Integer);
        ds.addFieldDef("NOMBRE", FieldType::Memo);
        ds.createDataSet();
        const int filas = c.filas;
        for (int i = 1; i < filas; ++i)
            ds.appendRecord({i, QVariant()});
        ds.appendRecord({filas, QString(c.caracteres, QLatin1Char('x'))});
        const QString f = tmp.filePath("lista.xlsx");
        try {
            TExportacionXlsx::Escribir(f, ds, {{"CODIGO", "Código"}, {"NOMBRE", "Nombre"}});
            EXPECT_STREQ(c.esperado, "") << "exported";
            EXPECT_TRUE(QFile::exists(f));
        } catch (const DataSetError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.esperado)) && *c.esperado) << e.message().toStdString();
            EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        }
    }
}

struct AbridorFalso : IUrlOpener {
    QList<QUrl> abiertos;
    bool open(const QUrl &u) override
    {
        abiertos << u;
        return true;
    }
};

TEST_F(Exportacion, WindowFiltersChoosesColumnsAndAsksBeforeLargeExports)
{
    ScopedScriptedDialogs cajas;
    TFExportarExcel w(nullptr, &ds);
    w.show();
    // The tool bar as the user sees it: the spreadsheet file is written by "Exportar Fichero".
    EXPECT_EQ(w.windowTitle(), "Exportación a MS Excel // OOo Calc");
    QStringList visibles;
    for (QAction *a : w.Barra->actions())
        if (a->isVisible())
            visibles << a->text();
    EXPECT_EQ(visibles, (QStringList{"&Campos", "OOo Calc", "Exportar Fichero", "Salir"}));
    ds.first();
    w.CampoSeleccionado = ds.fieldByName("CODIGO");
    w.Filtrar("<>");
    ds.first();
    w.CampoSeleccionado = ds.fieldByName("NOMBRE");
    w.Filtrar("<>");
    EXPECT_EQ(ds.filter(), "[CODIGO] <> 1 AND [NOMBRE] <> 'O''NEIL & <Hijos>'");
    // What the user reads names the fields by their captions.
    EXPECT_EQ(w.Panel[2]->text(), "Filtro: [Código] <> 1 Y [Nombre] <> 'O''NEIL & <Hijos>'");
    EXPECT_EQ(ds.recordCount(), 1);
    w.EliminarFiltro();
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(w.Panel[2]->text(), "Filtro:");

    const QStringList dos = {"NOMBRE", "CODIGO"};
    ASSERT_TRUE(w.SeleccionCampos(&dos));
    AbridorFalso abridor;
    IUrlOpener *previo = TFExportarExcel::Abridor();
    TFExportarExcel::Abridor() = &abridor;
    w.ExportarYAbrir();
    TFExportarExcel::Abridor() = previo;
    ASSERT_EQ(abridor.abiertos.size(), 1);
    const QString x = hoja(abridor.abiertos.first().toLocalFile());
    EXPECT_TRUE(x.contains("<c r=\"A1\" t=\"inlineStr\"><is><t>Nombre</t></is>") || x.contains("<t>Nombre</t></is></c><c r=\"B1\""));
    EXPECT_FALSE(x.contains("r=\"C1\""));
    QFile::remove(abridor.abiertos.first().toLocalFile());

    const QStringList ninguno;
    ASSERT_TRUE(w.SeleccionCampos(&ninguno));
    EXPECT_TRUE(w.Columnas().isEmpty());

    // 500 records go without a question; 501 ask first.
    for (int i = 4; i <= 500; ++i)
        ds.appendRecord({i, "X", 1.0, QVariant()});
    EXPECT_TRUE(w.ConfirmaVolumen(1));
    ds.appendRecord({501, "X", 1.0, QVariant()});
    cajas->answerBox(MsgBox::IdNo, "Va a exportar/imprimir 501 registros");
    EXPECT_FALSE(w.ConfirmaVolumen(2));
    EXPECT_TRUE(cajas->unexpected().isEmpty());
}

} // namespace
