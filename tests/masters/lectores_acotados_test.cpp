// Files from outside that made a reader run away with memory, through the readers that keep what
// they read (data import, stock-count work file, report layout run by the engine), each read in a
// child process whose
// data memory is capped: the read stays within 64 MB plus twice the file's size, and a file beyond
// its reader's bound is refused with a Spanish message naming the limit, the larger ones before
// they are read. A reader that ran away would only end the child (out of memory), never this
// program.
#include "support/TempDir.h"
#include "core/EUtilError.h"
#include "forms/admin/TLectorImportacion.h"
#include "masters/stock/TServicioRegularizacion.h"
#include "platform/db/DataSetError.h"
#include "platform/db/MemDataSet.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportLayout.h"
#include "support/LecturaAislada.h"
#include "support/XlsxMinimo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <functional>

namespace {

using qvtest::LecturaAislada::Medida;

// The memory a read may take, and the cap the child works under (a runaway fails fast).
qint64 topeKb(const QString &fichero)
{
    return 64 * 1024 + 2 * QFileInfo(fichero).size() / 1024;
}

void escribe(const QString &f, const QByteArray &inicio, const std::function<QByteArray()> &resto = {})
{
    QFile out(f);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(inicio);
    if (resto)
        for (QByteArray t = resto(); !t.isEmpty(); t = resto())
            out.write(t);
}

// A file of `bytes` whose content is `inicio` and then a hole: no disk, but its size says `bytes`.
void hueco(const QString &f, const QByteArray &inicio, qint64 bytes)
{
    escribe(f, inicio);
    QFile out(f);
    ASSERT_TRUE(out.resize(bytes));
}

QString mensajeDe(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const DataSetError &x) {
        return x.message();
    } catch (const EUtilError &x) {
        return x.message();
    } catch (const ReportError &x) {
        return x.message();
    } catch (...) {
    }
    return {};
}

} // namespace

class LectoresAcotados : public qvtest::TempDirTest
{
protected:
    // Reads `fichero` with `lector` in a child process of this program and reports what it made
    // of it.
    Medida lee(const QString &lector, const QString &fichero)
    {
        return qvtest::LecturaAislada::ejecuta(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=LectoresAcotados.DISABLED_LecturaDelHijo"), QStringLiteral("--gtest_also_run_disabled_tests")},
            {{QStringLiteral("QV_HIJO_LECTOR"), lector},
             {QStringLiteral("QV_HIJO_FICHERO"), fichero},
             {QStringLiteral("QV_HIJO_TOPE_MB"), QString::number(topeKb(fichero) / 1024 + 32)}},
            300000);
    }
    QString fichero(const QString &nombre) const { return path(nombre); }
};

// The child's side: one read of the reader and file its parent named.
TEST_F(LectoresAcotados, DISABLED_LecturaDelHijo)
{
    const QString lector = qEnvironmentVariable("QV_HIJO_LECTOR");
    const QString f = qEnvironmentVariable("QV_HIJO_FICHERO");
    const qint64 tope = qEnvironmentVariable("QV_HIJO_TOPE_MB").toLongLong();
    MemDataSet cds;
    TServicioRegularizacion::DefinirGrid(cds);
    std::function<qint64()> leer;
    if (lector == u"importacion") {
        // As the import window reads it: the whole file checked first, then each row.
        leer = [&] {
            TLectorImportacion::Comprueba(f, {});
            TLectorImportacion l(f, {});
            TFilaImportacion fila;
            while (l.Siguiente(fila)) {
            }
            return l.Filas();
        };
    } else if (lector == u"recuento") {
        leer = [&] {
            TServicioRegularizacion::CargarTrabajo(cds, f);
            return qint64(cds.recordCount());
        };
    } else if (lector == u"informe") {
        // As a report runs: the layout read from its stored text, then laid out by the engine; the
        // count is of the things drawn.
        leer = [&] {
            QFile in(f);
            if (!in.open(QIODevice::ReadOnly))
                return qint64(-2);
            report::Engine motor(report::Layout::parse(in.readAll(), QStringLiteral("Hostil")), QStringLiteral("Hostil"));
            qint64 dibujos = 0;
            for (const report::Page &p : motor.run()->pages)
                dibujos += p.ops.size();
            return dibujos;
        };
    }
    ASSERT_TRUE(leer) << lector.toStdString();
    qvtest::LecturaAislada::informa(leer, tope, mensajeDe);
}

TEST_F(LectoresAcotados, HostileFilesAreReadWithinBoundsOrRefusedNamingTheLimit)
{
    const QByteArray hoja = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>CODIGO</t></is></c></row>";
    struct Caso {
        const char *nombre;
        const char *lector;
        const char *extension;
        std::function<void(const QString &)> escribe;
        qint64 filas;         // rows read; -1: refused
        QString motivo;       // part of the refusal
    };
    const QString recuentoVacio = [] {
        MemDataSet cds;
        TServicioRegularizacion::DefinirGrid(cds);
        return QString::fromUtf8(cds.saveToXml());
    }();
    const auto recuento = [&](int filas, bool menudas) {
        return [=](const QString &f) {
            const qsizetype corte = recuentoVacio.indexOf(QStringLiteral("</ROWDATA>"));
            int i = 0;
            escribe(f, recuentoVacio.left(corte).toUtf8(), [&]() -> QByteArray {
                QByteArray b;
                for (; i < filas && b.size() < (1 << 20); ++i)
                    b += menudas ? "<ROW C_ARTICULO=\"A\"/>"
                                 : "<ROW INVENTARIAR=\"1\" C_ARTICULO=\"A" + QByteArray::number(i) + "\" DESCRIPCION=\"ZAPATILLA "
                                       + QByteArray::number(i) + "\" C_COLOR=\"1\" COLOR=\"AZUL\" TEMPORADA=\"INVIERNO 26\" "
                                       "RAZONSOCIAL=\"TEXTIL NORTE\" TA=\"3\" TAR=\"2\" MOTIVO=\"INVENTARIO\"/>";
                if (i >= filas && !b.isEmpty())
                    b += recuentoVacio.mid(corte).toUtf8();
                return b;
            });
        };
    };
    // A layout of one title band holding `objetos` text objects.
    const auto informe = [](int objetos) {
        return [=](const QString &f) {
            int i = 0;
            escribe(f, "QVREPORT 1\n{\"name\": \"Hostil\", \"bands\": [{\"type\": \"title\", \"height\": 5, \"objects\": [",
                    [&]() -> QByteArray {
                        QByteArray b;
                        for (; i < objetos && b.size() < (1 << 20); ++i)
                            b += QByteArray(i ? "," : "") + "{\"type\": \"text\", \"x\": 0, \"y\": 0, \"w\": 10, \"h\": 5, \"text\": \"T\"}";
                        if (i >= objetos && !b.isEmpty())
                            b += "]}]}";
                        return b;
                    });
        };
    };
    const Caso casos[] = {
        // A few kilobytes whose sheet nests a million elements, each inside the one before.
        {"a sheet nesting a million elements", "importacion", "xlsx",
         [](const QString &f) {
             qvtest::XlsxMinimo x(f);
             int trozo = 0;
             x.hoja([&]() -> QByteArray {
                 ++trozo;
                 if (trozo == 1)
                     return "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>CODIGO</t></is></c></row><row r=\"2\">";
                 if (trozo <= 11)
                     return QByteArray("<x>").repeated(100000);
                 if (trozo <= 21)
                     return QByteArray("</x>").repeated(100000);
                 return trozo == 22 ? QByteArray("</row>") : QByteArray();
             });
         },
         -1, QStringLiteral("la parte \"xl/worksheets/sheet1.xml\" anida demasiados elementos (máximo 64 niveles)")},
        // Half a megabyte whose sheet gives one element 200,000 attributes: the reader would check
        // each against all those before it.
        {"an element of 200,000 attributes", "importacion", "xlsx",
         [](const QString &f) {
             qvtest::XlsxMinimo x(f);
             int trozo = 0;
             x.hoja([&]() -> QByteArray {
                 ++trozo;
                 if (trozo == 1)
                     return "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>CODIGO</t></is></c></row><row r=\"2\"";
                 if (trozo <= 21) {
                     QByteArray b;
                     for (int i = 0; i < 10000; ++i)
                         b += " a" + QByteArray::number((trozo - 2) * 10000 + i) + "=\"\"";
                     return b;
                 }
                 return trozo == 22 ? QByteArray("/>") : QByteArray();
             });
         },
         -1, QStringLiteral("tiene un elemento con demasiados atributos (más de 64 KB en una etiqueta)")},
        // The directory sends the sheet's member beyond the end of the file.
        {"a member whose local header lies past the file", "importacion", "xlsx",
         [&](const QString &f) {
             {
                 qvtest::XlsxMinimo x(f);
                 bool dada = false;
                 x.hoja([&] { return std::exchange(dada, true) ? QByteArray() : hoja; });
             }
             QFile z(f);
             ASSERT_TRUE(z.open(QIODevice::ReadWrite));
             QByteArray b = z.readAll();
             const QByteArray nombre = "xl/worksheets/sheet1.xml";
             for (qsizetype p = b.indexOf("PK\x01\x02"); p >= 0; p = b.indexOf("PK\x01\x02", p + 4))
                 if (b.mid(p + 46, nombre.size()) == nombre)
                     b.replace(p + 42, 4, QByteArray("\x00\xFF\xFF\x7F", 4));
             z.seek(0);
             z.write(b);
         },
         -1, QStringLiteral("la parte \"xl/worksheets/sheet1.xml\" apunta fuera del fichero")},
        // A few kilobytes whose title row reaches the sheet's last column (16,384 columns).
        {"a workbook's row reaching the last column", "importacion", "xlsx",
         [](const QString &f) {
             qvtest::XlsxMinimo x(f);
             int fila = 0;
             x.hoja([&]() -> QByteArray {
                 if (fila++ > 100)
                     return {};
                 QByteArray b = "<row r=\"" + QByteArray::number(fila) + "\">";
                 for (int c = 0; c < 16384; c += fila == 1 ? 1 : 16383)
                     b += "<c r=\"" + qvtest::celda(c, fila) + "\"><v>" + QByteArray::number(c) + "</v></c>";
                 return b + "</row>";
             });
         },
         101, {}},
        // Two hundred kilobytes that inflate to millions of cells.
        {"a workbook of millions of cells", "importacion", "xlsx",
         [](const QString &f) {
             qvtest::XlsxMinimo x(f);
             int fila = 0;
             x.hoja([&]() -> QByteArray {
                 if (fila++ >= 400)
                     return {};
                 return "<row>" + QByteArray("<c/>").repeated(16384) + "</row>";
             });
         },
         -1, QStringLiteral("demasiadas celdas (máximo 5000000)")},
        {"a sheet declaring gigabytes", "importacion", "xlsx",
         [&](const QString &f) {
             qvtest::XlsxMinimo x(f);
             x.tamanoDeclarado(3u << 30);
             bool dada = false;
             x.hoja([&] { return std::exchange(dada, true) ? QByteArray() : hoja; });
         },
         -1, QStringLiteral("demasiado grande al descomprimirlo (parte \"xl/worksheets/sheet1.xml\"; máximo 1024 MB)")},
        {"shared strings beyond their bound", "importacion", "xlsx",
         [&](const QString &f) {
             qvtest::XlsxMinimo x(f);
             x.textos(900000, [](qsizetype i) {
                 return QStringLiteral("%1 texto compartido largo de una hoja de cálculo hostil").arg(i, 8, 10, QLatin1Char('0'));
             });
             bool dada = false;
             x.hoja([&] { return std::exchange(dada, true) ? QByteArray() : hoja; });
         },
         -1, QStringLiteral("Los textos del fichero .xlsx ocupan demasiado para importarlo (máximo 48 MB)")},
        {"a cell of 10 MB", "importacion", "xlsx",
         [&](const QString &f) {
             qvtest::XlsxMinimo x(f);
             bool dada = false;
             x.hoja([&] {
                 return std::exchange(dada, true) ? QByteArray()
                                                  : "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + QByteArray(10 << 20, 'a')
                                                        + "</t></is></c></row>";
             });
         },
         -1, QStringLiteral("demasiados caracteres para importarla (máximo 1000000)")},
        {"a text line of 3 MB never ended", "importacion", "csv",
         [](const QString &f) { escribe(f, "CODIGO;DESCRIPCION\n1;" + QByteArray(3 << 20, 'a')); }, -1,
         QStringLiteral("demasiados caracteres para importarla (máximo 1000000)")},
        {"a text file beyond the import's size", "importacion", "csv",
         [](const QString &f) { hueco(f, "CODIGO;DESCRIPCION\n", (128LL << 20) + 1); }, -1,
         QStringLiteral("es demasiado grande para importarlo (máximo 128 MB)")},
        {"the largest count", "recuento", "bin", recuento(TServicioRegularizacion::kMaxFilas, false), TServicioRegularizacion::kMaxFilas,
         {}},
        {"a count of more rows than a count holds", "recuento", "bin", recuento(TServicioRegularizacion::kMaxFilas + 1, true), -1,
         QStringLiteral("tiene más filas de las que admite un recuento (máximo 25.000)")},
        {"a count file beyond its size", "recuento", "bin", [&](const QString &f) { hueco(f, recuentoVacio.toUtf8(), (64LL << 20) + 1); },
         -1, QStringLiteral("es demasiado grande (máximo 64 MB)")},
        // 5.7 MB of objects in one band: refused before the text is parsed.
        {"a layout of 100,000 objects in one band", "informe", "qvr", informe(100000), -1,
         QStringLiteral("El diseño del informe \"Hostil\" no es válido: tiene más de 5000 objetos")},
        {"a layout of 4,000 objects, within the bound", "informe", "qvr", informe(4000), 4000, {}},
        {"a layout beyond its size", "informe", "qvr",
         [](const QString &f) { hueco(f, "QVREPORT 1\n{\"name\": \"Hostil\", \"bands\": []}", (8LL << 20) + 100); }, -1,
         QStringLiteral("El diseño del informe \"Hostil\" no es válido: ocupa más de 8 MB")},
    };
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString f = fichero(QStringLiteral("hostil%1.%2").arg(++n).arg(QLatin1String(c.extension)));
        c.escribe(f);
        const Medida m = lee(QString::fromLatin1(c.lector), f);
        ASSERT_TRUE(m.informo) << m.texto.right(3000).toStdString();
        EXPECT_EQ(m.filas, c.filas) << m.mensaje.toStdString();
        if (c.filas < 0)
            EXPECT_TRUE(m.mensaje.contains(c.motivo)) << m.mensaje.toStdString();
        EXPECT_NE(m.mensaje, QStringLiteral("SIN MEMORIA"));
        EXPECT_LE(m.picoKb, topeKb(f)) << "kB of peak memory for a file of " << QFileInfo(f).size() / 1024 << " kB";
        QFile::remove(f);
    }
}
