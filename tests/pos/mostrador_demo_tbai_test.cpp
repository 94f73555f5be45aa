// The till's TicketBAI line on the demo: unsent records from the start, and record files the disk
// refuses.
#include "mostrador_demo.h"

namespace {

// Records not accepted yet, counted from the start of a session: after a restart the till says how
// many wait, all of them, in the workstation's language; a record file the program could not write
// (a full disk) is told on the same line and written later from the stored record, at the next start
// or by the synchronisation window.
TEST_F(MostradorDemo, TheTillTellsTheUnsentRecordsFromTheStartAndAFileThatCouldNotBeWritten)
{
    enMostrador([&](QDialog &tpv) {
        ASSERT_GT(vende(tpv, {kCamisetaM}), 0);
        ASSERT_GT(vende(tpv, {kCamisetaL}), 0);
    });
    reinicia();
    QString linea;
    enMostrador([&](QDialog &tpv) {
        auto *l = tpv.findChild<TLineaAvisoTBAI *>();
        ASSERT_TRUE(l);
        EXPECT_TRUE(l->isVisible());
        linea = l->text();
    });
    EXPECT_TRUE(linea.contains(QStringLiteral("TicketBAI: 2 registro(s) sin enviar"))) << qPrintable(linea);

    // The records' folder on a full disk: the sale is stored, its file is not, and the till says so.
    const QString carpeta = QDir(carpetaDemo()).filePath(QStringLiteral("tbai"));
    auto ventaEnDiscoLleno = [&](int sinEnviar) {
        qvtest::TinyDisk disco(carpeta);
        QVTEST_NEED_TINY_DISK(disco);
        disco.fill();
        enMostrador([&](QDialog &tpv) {
            ASSERT_GT(vende(tpv, {kCamisetaM}), 0);
            linea = tpv.findChild<TLineaAvisoTBAI *>()->text();
        });
        EXPECT_TRUE(linea.contains(QStringLiteral("%1 registro(s) sin enviar").arg(sinEnviar))) << qPrintable(linea);
        EXPECT_TRUE(linea.contains(QStringLiteral("no se ha podido guardar el fichero de 1 registro(s)"))) << qPrintable(linea);
        EXPECT_TRUE(linea.contains(QStringLiteral("no queda espacio en el disco"))) << qPrintable(linea);
        EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TTBAIFICHEROPENDIENTE")), 1);
        // No temporary file left behind, beside the records or in their temporaries' folder.
        QStringList resto = disco.entries();
        resto.removeAll(QStringLiteral(".tmp"));
        EXPECT_TRUE(resto.isEmpty()) << qPrintable(resto.join(u' '));
        EXPECT_TRUE(QDir(disco.path(QStringLiteral(".tmp"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
    };
    auto escritoYa = [&](int ficheros) {
        EXPECT_EQ(registros().size(), ficheros);
        EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TTBAIFICHEROPENDIENTE")), 0);
        enMostrador([&](QDialog &tpv) { linea = tpv.findChild<TLineaAvisoTBAI *>()->text(); });
        EXPECT_FALSE(linea.contains(QStringLiteral("fichero"))) << qPrintable(linea);
    };
    const int antes = int(registros().size());
    // Room again: the next start writes it from the stored record.
    ventaEnDiscoLleno(3);
    if (HasFatalFailure() || IsSkipped())
        return;
    reinicia();
    escritoYa(antes + 1);
    // And so does the synchronisation window.
    ventaEnDiscoLleno(4);
    if (HasFatalFailure())
        return;
    usuario().alAbrir(QStringLiteral("TFrSincronizaTBAI"), [](QDialog &d) {
        d.show();
        QApplication::processEvents();
        return int(QDialog::Rejected);
    });
    pulsa(QStringLiteral("AcTicketBai"));
    escritoYa(antes + 2);
}

// The records' folder on a full disk while the till sells: the first sale says at once that its
// record is stored and its file is not, the till's line keeps it in sight, and once there is room
// again the files are written without a restart: every few seconds while the till is idle, or with
// the next sale's file.
TEST_F(MostradorDemo, ARecordFileTheDiskRefusesIsToldAtOnceAndWrittenWhenRoomReturns)
{
    const QString carpeta = QDir(carpetaDemo()).filePath(QStringLiteral("tbai"));
    const QString aviso = QStringLiteral("El registro TicketBAI está grabado en la base de datos, pero no se ha podido guardar su fichero");
    const int antes = int(registros().size());
    struct Intervalo {
        ~Intervalo() { TFicherosTBAI::IntervaloReintentoFicheros(15000); }
    } intervalo;
    enMostrador([&](QDialog &tpv) {
        auto *linea = tpv.findChild<TLineaAvisoTBAI *>();
        ASSERT_TRUE(linea);
        const auto fichero = [&] { return linea->text().contains(QStringLiteral("fichero")); };
        const struct {
            const char *nombre;
            int intervalo;        // of the retries while files are unwritten, in ms
            bool ventaDespues;    // room comes back and the till sells again at once
        } episodios[] = {{"the till idle", 200, false}, {"the next sale", 600000, true}};
        int ficheros = antes;
        for (const auto &e : episodios) {
            SCOPED_TRACE(e.nombre);
            TFicherosTBAI::IntervaloReintentoFicheros(e.intervalo);
            auto disco = std::make_unique<qvtest::TinyDisk>(carpeta);
            QVTEST_NEED_TINY_DISK(*disco);
            disco->fill();
            usuario().visto = {};
            const int v1 = vende(tpv, {kCamisetaM}), v2 = vende(tpv, {kCamisetaL});
            ASSERT_GT(v1, 0);
            ASSERT_GT(v2, v1);
            EXPECT_EQ(usuario().visto.avisos.filter(aviso).size(), 1) << qPrintable(usuario().visto.avisos.join(u'\n'));
            EXPECT_FALSE(usuario().visto.avisos.filter(QStringLiteral("no queda espacio en el disco")).isEmpty());
            EXPECT_TRUE(linea->text().contains(QStringLiteral("no se ha podido guardar el fichero de 2 registro(s)")))
                << qPrintable(linea->text());
            EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TTBAIFICHEROPENDIENTE WHERE CODIGO IN (?, ?)"), {v1, v2}), 2);
            disco.reset();
            ficheros += 2;
            if (e.ventaDespues) {
                ASSERT_GT(vende(tpv, {kCamisetaM}), v2);
                ++ficheros;
            } else {
                // The idle till's retry writes them: its line clears once they are in the folder.
                QTest::qWaitFor([&] { return !fichero() && int(registros().size()) >= ficheros; }, 60000);
            }
            EXPECT_EQ(int(registros().size()), ficheros) << qPrintable(registros().join(u' '));
            EXPECT_FALSE(fichero()) << qPrintable(linea->text());
            // Their marks go with the till's next sale, as a file written at once does.
            if (!e.ventaDespues)
                ASSERT_GT(vende(tpv, {kCamisetaL}), v2);
            ficheros += e.ventaDespues ? 0 : 1;
            EXPECT_EQ(entero(QStringLiteral("SELECT COUNT(*) FROM TTBAIFICHEROPENDIENTE WHERE CODIGO IN (?, ?)"), {v1, v2}), 0);
            // The records in their files are the stored ones.
            for (int v : {v1, v2}) {
                const QString nombre = QStringLiteral("TK_%1_A_%2.xml")
                                           .arg(QDate::currentDate().year())
                                           .arg(entero(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {v}));
                QFile f(QDir(carpeta).filePath(nombre));
                ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(nombre) << " " << qPrintable(registros().join(u' '));
                EXPECT_EQ(f.readAll(), TEnvioTBAI::Bytes(comprometido(QStringLiteral("SELECT XMLTBAI FROM TTICKET WHERE CODIGO = ?"), {v})));
            }
        }
    });
}

} // namespace
