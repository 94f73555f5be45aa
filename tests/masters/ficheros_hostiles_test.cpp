// Hostile files through every reader of files from outside: each case ends with a clear message or
// a bounded result; never a crash, an exception that is not the program's own, or a blow-up of
// memory. The same few shapes of damage (empty, binary, cut, nested, huge lines, entities) go
// through each reader, so a reader added later gets the whole table by one more line.
#include "herramientas_fixture.h"
#include "core/EUtilError.h"
#include "forms/admin/TLectorImportacion.h"
#include "forms/admin/TPerfilesImportacion.h"
#include "forms/mail/TFrContactosOutlook.h"
#include "masters/stock/TServicioImportacionEAN.h"
#include "masters/stock/TServicioRegularizacion.h"
#include "platform/db/DataPacket.h"
#include "platform/db/DbError.h"
#include "platform/db/MemDataSet.h"
#include "platform/ini/IniFile.h"
#include "platform/ini/SecretStore.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportLayout.h"

#include <QFile>
#include <QRandomGenerator>
#include <functional>

namespace {

// One shape of damage: the name shown in the failure trace and the exact bytes each reader's file
// receives.
struct Danado {
    const char *nombre;
    QByteArray datos;
};

// A fixed seed gives the same bytes on every run, so a failure on random input can be repeated.
QByteArray aleatorio(qsizetype n, quint32 semilla)
{
    QRandomGenerator g(semilla);
    QByteArray b(n, Qt::Uninitialized);
    for (auto &c : b)
        c = char(g.bounded(256));
    return b;
}

// Called again for each reader, so each gets fresh copies; a seed per random shape keeps them
// identical between readers.
QList<Danado> danados()
{
    // Each entity refers ten times to the one before, so a reader that expands them grows the text
    // tenfold at each level.
    const QByteArray risa = R"(<!DOCTYPE r [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">)"
                            R"(<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">)"
                            R"(<!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;"><!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;">]><r>&f;&f;&f;</r>)";
    QByteArray zipFalso("PK\x05\x06", 4);
    // The explicit length keeps the zero bytes, where the constructor taking only a pointer would
    // stop at the first one.
    zipFalso += QByteArray("\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00", 18);
    return {
        {"empty", {}},
        {"a byte order mark alone", "\xEF\xBB\xBF"},
        {"UTF-16 text", QByteArray("\xFF\xFE", 2) + QByteArray("B\0E\0G\0I\0N\0:\0V\0C\0A\0R\0D\0\n\0", 24)},
        {"random bytes", aleatorio(1 << 20, 35)},
        {"zeros", QByteArray(1 << 16, '\0')},
        {"one line of 4 MB", QByteArray(4 << 20, 'a')},
        {"200,000 blank lines", QByteArray(200000, '\n')},
        {"100,000 separators", QByteArray(100000, ';') + "\n"},
        {"a quote never closed", "\"" + QByteArray(1 << 20, 'a')},
        {"invalid UTF-8", QByteArray("1;\xC3\x28;\xE2\x82;\xF0\x28\x8C\xBC\n").repeated(1000)},
        {"XML nested 100,000 deep", QByteArray("<a>").repeated(100000)},
        {"JSON nested 100,000 deep", QByteArray(100000, '[')},
        {"numbers beyond any measure", R"({"name":"x","page":{"width":1e308,"margins":[-1e308,1e308,0,0]},"tabla":"TZONA","mapeo":{"A":1e308}})"},
        {"an XML entity bomb", risa},
        {"an external entity", R"(<!DOCTYPE r [<!ENTITY x SYSTEM "file:///etc/passwd">]><DATAPACKET Version="2.0">&x;</DATAPACKET>)"},
        {"a zip end record pointing nowhere", zipFalso},
        {"a zip cut after its first header", QByteArray("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10) + aleatorio(4096, 7)},
        {"a vCard never ended", "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:a@b.es\r\n" + QByteArray("NOTE:x\r\n").repeated(10000)},
    };
}

// Peak resident memory (kB) since the last reset; 0 where the system does not tell.
qint64 picoKb(bool reinicia)
{
    // Asks Linux to reset the peak so the next VmHWM reading covers only what follows; where the
    // write fails, the older peak stays and the measured rise can only come out smaller.
    if (reinicia) {
        QFile c(QStringLiteral("/proc/self/clear_refs"));
        if (c.open(QIODevice::WriteOnly))
            c.write("5");
    }
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // A line such as `VmHWM:  1234 kB` gives 1234, the first word after the label; a missing line
    // or one that is not a number gives 0.
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

} // namespace

class FicherosHostiles : public HerramientasTest
{
protected:
    // Truncates on each call, so a name reused by the next case holds only its bytes; a failed
    // open is flagged but the path is still returned.
    QString escribe(const QString &nombre, const QByteArray &datos)
    {
        const QString f = tmp.filePath(nombre);
        QFile out(f);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(datos);
        return f;
    }
};

TEST_F(FicherosHostiles, EveryReaderEndsWithAClearMessageOrABoundedResult)
{
    // Built once and captured by reference, so every EAN case shares this service and its
    // settings.
    TServicioImportacionEAN ean(db());
    ean.p = {7, 26, 0, QStringLiteral("V26"), true, true};
    // Each reader takes the damaged bytes and gives back what it made of them (a count), or raises.
    const struct {
        const char *nombre;
        std::function<qint64(const QByteArray &)> lee;
    } lectores[] = {
        {"import, delimited text", [&](const QByteArray &b) {
             // Each row is pulled and dropped until the reader stops; only the row count it
             // reports is kept.
             TLectorImportacion l(escribe(QStringLiteral("d.csv"), b), {});
             TFilaImportacion fila;
             while (l.Siguiente(fila)) {
             }
             return l.Filas();
         }},
        {"import, workbook", [&](const QByteArray &b) {
             TLectorImportacion l(escribe(QStringLiteral("d.xlsx"), b), {});
             TFilaImportacion fila;
             while (l.Siguiente(fila)) {
             }
             return l.Filas();
         }},
        {"import profiles", [&](const QByteArray &b) {
             TPerfilesImportacion p(escribe(QStringLiteral("perfiles.json"), b));
             // Reads every profile the file names, so damage inside a profile is reached, not only
             // in the list of names.
             for (const QString &n : p.Nombres())
                 p.Lee(n);
             return qint64(p.Nombres().size());
         }},
        {"EAN catalogue", [&](const QByteArray &b) {
             // A fresh dataset per case, given its import columns before Importar fills it.
             MemDataSet cds;
             TServicioImportacionEAN::DefinirImportados(cds);
             return qint64(ean.Importar(escribe(QStringLiteral("catalogo.csv"), b), cds));
         }},
        {"stock-count work file", [&](const QByteArray &b) {
             MemDataSet cds;
             TServicioRegularizacion::DefinirGrid(cds);
             // The count comes from the rows left in the grid, as loading returns nothing used
             // here.
             TServicioRegularizacion::CargarTrabajo(cds, escribe(QStringLiteral("cuenta.bin"), b));
             return qint64(cds.recordCount());
         }},
        {"contacts", [&](const QByteArray &b) {
             return qint64(TFrContactosOutlook::LeerContactosFichero(escribe(QStringLiteral("c.vcf"), b)).size());
         }},
        {"data packet", [&](const QByteArray &b) {
             return qint64(DataPacket::loadFile(escribe(QStringLiteral("p.xml"), b)).rows.size());
         }},
        {"report layout", [&](const QByteArray &b) {
             // Behind a layout's first line, so that the damage reaches the layout's text.
             return qint64(report::Layout::parse("QVREPORT 1\n" + b, QStringLiteral("Prueba")).bands.size());
         }},
        {"workstation ini", [&](const QByteArray &b) {
             IniFile ini(escribe(QStringLiteral("w.ini"), b));
             ini.ReadString(QStringLiteral("CONFIG"), QStringLiteral("X"), QString());
             // This reader reports trouble through ErrorString rather than raising, so a non-empty
             // one becomes a DataSetError and meets the same message checks; a clean read counts
             // as 0.
             if (!ini.ErrorString().isEmpty())
                 throw DataSetError(ini.ErrorString());
             return qint64(0);
         }},
        {"secrets file", [&](const QByteArray &b) {
             SecretStore s(escribe(QStringLiteral("secretos"), b));
             s.Value(QStringLiteral("X"));
             if (!s.ErrorString().isEmpty())
                 throw DataSetError(s.ErrorString());
             return qint64(0);
         }},
    };
    // Ten readers by eighteen shapes: 180 cases, each under its own trace label.
    for (const auto &lector : lectores)
        for (const auto &d : danados()) {
            SCOPED_TRACE(std::string(lector.nombre) + " <- " + d.nombre);
            // Reset right before the read, so the difference at the end of the loop counts this
            // case alone.
            const qint64 antes = picoKb(true);
            QString mensaje;
            try {
                const qint64 n = lector.lee(d.datos);
                // 200,000 is the line count of the blank-line shape, the most of any shape here.
                EXPECT_LE(n, 200000) << "a result beyond what the file holds";
            } catch (const DataSetError &e) {
                mensaje = e.message();
            } catch (const DbError &e) {
                mensaje = e.message();
            } catch (const ReportError &e) {
                mensaje = QString::fromUtf8(e.what());
            } catch (const EUtilError &e) {
                mensaje = e.message();
            } catch (const std::exception &e) {
                ADD_FAILURE() << "an error that is not the program's own: " << e.what();
                continue;
            } catch (...) {
                ADD_FAILURE() << "an unknown exception";
                continue;
            }
            // isNull, not isEmpty, tells a normal return apart from an exception with empty text,
            // which the next check then fails.
            if (!mensaje.isNull()) {
                EXPECT_FALSE(mensaje.trimmed().isEmpty());
                EXPECT_FALSE(mensaje.startsWith(QLatin1String("RSE_"))) << mensaje.toStdString();   // a key with no text
            }
            // The largest damaged file is 4 MB: a reader that needs a quarter of a gigabyte for it is
            // not bounded.
            if (antes > 0)
                EXPECT_LT(picoKb(false) - antes, 256 * 1024) << "kB of peak memory";
        }
}
