// Peak memory of every reader of files from outside, on the files that made them run away: each
// read runs in a child process of this program (started again with "--lector"), which resets its
// resident memory's high-water mark just before the read and reports how far it grew. Rule: a read
// stays within 64 MB plus twice the file's size, and a file over its reader's bound is refused
// before it is read whole.
//  - Data import, as its window runs it (the file checked and its columns offered for mapping, then
//    imported into the open table in the window's transaction): a 1,000,000-line CSV; a
//    1,048,576-row workbook; a workbook of a few KB whose title row reaches the last column
//    (16,384 columns) offered against TCLIENTE.
//  - Stock-count work files loaded into the count grid: the largest count (25,000 rows) and one of
//    200,000 rows.
//  - BIC table: the vendor's bic.xml of 10,000 banks, and a 60 MB one.
//  - TicketBAI answer: the service's answer as received, and one of 100 MB.
//  - Contacts: an address book of 7 MB, as vCard cards and as CSV, each contact counted as it
//    comes; and the CSV with every contact kept, as a caller that holds them all pays.
//  - Goods receipt: a scanner's file of 3.6 MB (about 218,000 reads of an order's 10,000 bar
//    codes, one in fifty unknown) applied to its order, and its log written, as the receipt window
//    does.
// Counters: fichero_MB, pico_MB (the growth of the peak), tope_MB (64 + 2 x the file), filas (what
// the read gave) and rechazado (1 when the reader refused the file with its message). There is no
// floor: the figure is the memory, the time only says how long the child took.
#include "BenchSupport.h"
#include "forms/admin/TFrImportacionDatos.h"
#include "forms/mail/TFrContactosOutlook.h"
#include "documents/orders/TServicioRecepcion.h"
#include "masters/parties/TServicioBIC.h"
#include "masters/stock/TServicioRegularizacion.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/MemDataSet.h"
#include "platform/net/NetError.h"
#include "platform/ui/DialogService.h"
#include "pos/TEnvioTBAI.h"
#include "core/EUtilError.h"
#include "data/TPermisos.h"
#include "support/LecturaAislada.h"
#include "support/XlsxMinimo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>

#include <cstdio>
#include <functional>
#include <map>

namespace {

using qvtest::LecturaAislada::Medida;

std::unique_ptr<QTemporaryDir> g_dir;
QString g_ejercicio;   // an empty fiscal-year database each child copies

QString ruta(const QString &nombre)
{
    return g_dir->filePath(nombre);
}

// ---- the files ----

void escribeTrozos(const QString &f, const std::function<QByteArray()> &trozo)
{
    QFile out(f);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("no se puede escribir el fichero de la prueba");
    for (QByteArray t = trozo(); !t.isEmpty(); t = trozo())
        out.write(t);
}

// CODIGO;DESCRIPCION;IMPORTE;FECHA, one line per code.
QString csv(int lineas)
{
    const QString f = ruta(QStringLiteral("importacion_%1.csv").arg(lineas));
    if (QFile::exists(f))
        return f;
    int i = 0;
    escribeTrozos(f, [&]() -> QByteArray {
        QByteArray b;
        if (i == 0)
            b = "CODIGO;DESCRIPCION;IMPORTE;FECHA\n";
        for (; i < lineas && b.size() < (1 << 20); ++i)
            b += QByteArray::number(i + 1) + ";ZAPATILLA " + QByteArray::number(i % 97) + ";12,50;05/03/2024\n";
        return b;
    });
    return f;
}

// The same rows as a workbook: code and amount as numbers, the description a shared string.
QString xlsxFilas(int filas)
{
    const QString f = ruta(QStringLiteral("importacion_%1.xlsx").arg(filas));
    if (QFile::exists(f))
        return f;
    qvtest::XlsxMinimo x(f);
    QStringList textos{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("IMPORTE")};
    for (int k = 0; k < 97; ++k)
        textos << QStringLiteral("ZAPATILLA %1").arg(k);
    x.textos(textos);
    int i = 0;
    x.hoja([&]() -> QByteArray {
        QByteArray b;
        if (i == 0)
            b = R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c></row>)";
        for (; i < filas && b.size() < (1 << 20); ++i) {
            const QByteArray r = QByteArray::number(i + 2);
            b += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + QByteArray::number(i + 1) + "</v></c><c r=\"B" + r
                 + "\" t=\"s\"><v>" + QByteArray::number(3 + i % 97) + "</v></c><c r=\"C" + r + "\"><v>12.5</v></c></row>";
        }
        return b;
    });
    return f;
}

// A title row reaching the last column (XFD), and rows holding a code and a mark in that column:
// a few kilobytes once compressed.
QString xlsxColumnas(int filas)
{
    const QString f = ruta(QStringLiteral("columnas_%1.xlsx").arg(filas));
    if (QFile::exists(f))
        return f;
    qvtest::XlsxMinimo x(f);
    x.textos({QStringLiteral("CODIGO"), QStringLiteral("X")});
    int fase = 0;
    x.hoja([&]() -> QByteArray {
        if (fase == 0) {
            ++fase;
            QByteArray b = R"(<row r="1"><c r="A1" t="s"><v>0</v></c>)";
            for (int c = 1; c < 16384; ++c)
                b += "<c t=\"s\"><v>1</v></c>";
            return b + "</row>";
        }
        if (fase > filas)
            return {};
        const QByteArray r = QByteArray::number(++fase);
        return "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + QByteArray::number(900000 + fase) + "</v></c><c r=\"XFD" + r
               + "\" t=\"s\"><v>1</v></c></row>";
    });
    return f;
}

// A count of `filas` rows saved as the count window saves it, every row counted.
QString recuento(int filas)
{
    const QString f = ruta(QStringLiteral("recuento_%1.bin").arg(filas));
    if (QFile::exists(f))
        return f;
    MemDataSet cds;
    TServicioRegularizacion::DefinirGrid(cds);
    const QByteArray vacio = cds.saveToXml();
    const qsizetype corte = vacio.indexOf("</ROWDATA>");
    int i = 0;
    escribeTrozos(f, [&]() -> QByteArray {
        QByteArray b;
        if (i == 0)
            b = vacio.left(corte);
        for (; i < filas && b.size() < (1 << 20); ++i) {
            b += "<ROW INVENTARIAR=\"1\" C_ARTICULO=\"A" + QByteArray::number(100000 + i / 4) + "\" DESCRIPCION=\"ZAPATILLA DEPORTIVA "
                 + QByteArray::number(i / 4) + "\" C_COLOR=\"" + QByteArray::number(i % 4 + 1)
                 + "\" COLOR=\"COLOR " + QByteArray::number(i % 4 + 1)
                 + "\" C_ACABADO=\"3\" TEMPORADA=\"PRIMAVERA-VERANO 2026\" C_PROVEEDOR1=\"7\" RAZONSOCIAL=\"CALZADOS DEL NORTE SL\"";
            for (const char l : QByteArrayLiteral("ABCDEFGHIJK"))
                b += " T" + QByteArray(1, l) + "=\"" + QByteArray::number(i % 5) + "\"";
            for (const char l : QByteArrayLiteral("ABCDEFGHIJK"))
                b += " T" + QByteArray(1, l) + "R=\"" + QByteArray::number((i + 1) % 5) + "\"";
            b += " MOTIVO=\"INVENTARIO\"/>";
        }
        if (i >= filas && !b.isEmpty() && !b.endsWith("</DATAPACKET>"))
            b += vacio.mid(corte);
        return b;
    });
    return f;
}

// The vendor's bank table: `bytes` of rows, codes from 1 up (past 9,999 when that large).
QString bic(qint64 bytes)
{
    const QString f = ruta(QStringLiteral("bic_%1.xml").arg(bytes));
    if (QFile::exists(f))
        return f;
    qint64 escritos = 0;
    int codigo = 0;
    bool fin = false;
    escribeTrozos(f, [&]() -> QByteArray {
        if (fin)
            return {};
        QByteArray b;
        if (escritos == 0)
            b = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                "<FIELD attrname=\"CODIGO\" fieldtype=\"i4\"/><FIELD attrname=\"BANCO\" fieldtype=\"string\" WIDTH=\"80\"/>"
                "<FIELD attrname=\"BIC\" fieldtype=\"string\" WIDTH=\"11\"/></FIELDS><PARAMS/></METADATA><ROWDATA>";
        while (escritos + b.size() < bytes && b.size() < (1 << 20)) {
            const QByteArray c = QByteArray::number(++codigo);
            b += "<ROW CODIGO=\"" + c + "\" BANCO=\"BANCO DE PRUEBAS NUMERO " + c + "\" BIC=\"CAIXESBBXXX\"/>";
        }
        if (escritos + b.size() >= bytes) {
            b += "</ROWDATA></DATAPACKET>";
            fin = true;
        }
        escritos += b.size();
        return b;
    });
    return f;
}

// A TicketBAI answer of the services' shape whose description fills `bytes`.
QString respuesta(qint64 bytes)
{
    const QString f = ruta(QStringLiteral("respuesta_%1.xml").arg(bytes));
    if (QFile::exists(f))
        return f;
    qint64 escritos = 0;
    bool fin = false;
    escribeTrozos(f, [&]() -> QByteArray {
        if (fin)
            return {};
        QByteArray b;
        if (escritos == 0)
            b = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns2:TicketBaiResponse xmlns:ns2=\"urn:ticketbai:emision\"><Salida>"
                "<IdentificadorTBAI>TBAI-B12345674-050222-ABC-123</IdentificadorTBAI><FechaRecepcion>05-02-2022 10:00:00"
                "</FechaRecepcion><Estado>00</Estado><Descripcion>Recibido";
        while (escritos + b.size() < bytes - 200 && b.size() < (1 << 20))
            b += " Recibido";
        if (escritos + b.size() >= bytes - 200) {
            b += "</Descripcion><Azalpena>Jasota</Azalpena><CSV>TBAICSV123</CSV></Salida></ns2:TicketBaiResponse>";
            fin = true;
        }
        escritos += b.size();
        return b;
    });
    return f;
}

// An address book of `bytes`: vCard 3.0 cards, or a CSV with a header, one contact each.
QString contactos(qint64 bytes, bool vcard)
{
    const QString f = ruta(QStringLiteral("contactos_%1.%2").arg(bytes).arg(vcard ? QStringLiteral("vcf") : QStringLiteral("csv")));
    if (QFile::exists(f))
        return f;
    qint64 escritos = 0;
    int n = 0;
    escribeTrozos(f, [&]() -> QByteArray {
        QByteArray b;
        if (escritos == 0 && !vcard)
            b = "Nombre;Correo;Empresa;Telefono\r\n";
        while (escritos + b.size() < bytes && b.size() < (1 << 20)) {
            const QByteArray i = QByteArray::number(++n);
            b += vcard ? "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cliente " + i + "\r\nORG:Calzados " + i + "\r\nEMAIL:c" + i
                             + "@tienda.test\r\nTEL:943" + i + "\r\nEND:VCARD\r\n"
                       : "Cliente " + i + ";c" + i + "@tienda.test;Calzados " + i + ";943" + i + "\r\n";
        }
        escritos += b.size();
        return b;
    });
    return f;
}

// A purchase order of 1,000 articles in ten sizes (10,000 bar codes) in a copy of the empty
// year, and a scanner's file of `bytes` reading those codes over and over (a long receipt of the
// same goods), one read in fifty of a code the shop does not know. Returns the file; `base` the
// database the child copies.
QString recepcion(qint64 bytes, QString &base)
{
    base = ruta(QStringLiteral("recepcion.fdb"));
    const QString f = ruta(QStringLiteral("recepcion_%1.txt").arg(bytes));
    if (QFile::exists(f) && QFile::exists(base))
        return f;
    const int articulos = 1000;
    const QString tallas = QStringLiteral("ABCDEFGHIJ");
    const auto ean = [](int n, int t) { return QStringLiteral("84%1%2").arg(n, 9, 10, QLatin1Char('0')).arg(t, 2, 10, QLatin1Char('0')); };
    if (!QFile::exists(base)) {
        if (!QFile::copy(g_ejercicio, base))
            throw std::runtime_error("no se puede copiar la base de datos");
        Connection db;
        db.setDatabase(base);
        db.setUser(QStringLiteral("SYSDBA"));
        db.connect();
        Transaction &tx = db.defaultTransaction();
        tx.start();
        db.executeSql(QStringLiteral("INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (7, 'CALZADOS DEL NORTE SL')"));
        db.executeSql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'AZUL')"));
        db.executeSql(QStringLiteral("INSERT INTO TTALLA (CODIGO, DESCRIPCION) VALUES ('T10', 'DIEZ')"));
        db.executeSql(QStringLiteral("INSERT INTO TPEDIDOCOMPRA (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA) VALUES (1, 'A', 7, 'EURO')"));
        Statement art(db), cb(db), lc(db);
        art.prepare(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA) VALUES (?, 'ZAPATILLA', 'T10', 1)"));
        cb.prepare(QStringLiteral("INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, ANULADO) VALUES (?, ?, ?, 1, 0)"));
        lc.prepare(QStringLiteral("INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, C_COLOR, C_ALMACEN, "
                                  "TA, TB, TC, TD, TE, TF, TG, TH, TI, TJ, PRECIO, C_IVA) VALUES (?, 1, ?, 1, 1, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 10, 1)"));
        for (int n = 1; n <= articulos; ++n) {
            art.setParam(0, bench::articulo(n));
            art.execute();
            for (int t = 0; t < tallas.size(); ++t) {
                cb.setParam(0, ean(n, t));
                cb.setParam(1, bench::articulo(n));
                cb.setParam(2, QString(tallas.at(t)));
                cb.execute();
            }
            lc.setParam(0, n);
            lc.setParam(1, bench::articulo(n));
            lc.execute();
        }
        tx.commit();
    }
    qint64 escritos = 0;
    int i = 0;
    escribeTrozos(f, [&]() -> QByteArray {
        QByteArray b;
        while (escritos + b.size() < bytes && b.size() < (1 << 20)) {
            const int c = i % (articulos * int(tallas.size()));
            b += (i % 50 == 49 ? QByteArrayLiteral("8499999999999") : ean(c / int(tallas.size()) + 1, c % int(tallas.size())).toLatin1())
                 + ";1\r\n";
            ++i;
        }
        escritos += b.size();
        return b;
    });
    return f;
}

// ---- the parent's side ----

void mide(benchmark::State &state, const QString &lector, const QString &fichero, const QString &base = g_ejercicio,
          int espera = 600000)
{
    Medida m;
    for (auto _ : state)
        m = qvtest::LecturaAislada::ejecuta(QCoreApplication::applicationFilePath(),
                                            {QStringLiteral("--lector"), lector, fichero, base},
                                            {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}}, espera);
    if (!m.informo) {
        state.SkipWithError(("el proceso hijo no informó: " + m.texto.right(2000)).toStdString().c_str());
        return;
    }
    const double mb = double(QFileInfo(fichero).size()) / (1024.0 * 1024.0);
    state.counters["fichero_MB"] = mb;
    state.counters["pico_MB"] = double(m.picoKb) / 1024.0;
    state.counters["tope_MB"] = 64 + 2 * mb;
    state.counters["filas"] = double(m.filas);
    state.counters["rechazado"] = m.filas < 0 ? 1 : 0;
    if (m.filas < 0)
        std::fprintf(stderr, "%s: %s\n", qPrintable(QFileInfo(fichero).fileName()), m.mensaje.toUtf8().constData());
}

void BM_ImportacionCsv(benchmark::State &state)
{
    mide(state, QStringLiteral("importacion"), csv(bench::filas(1000000)));
}
void BM_ImportacionXlsxFilas(benchmark::State &state)
{
    mide(state, QStringLiteral("importacion"), xlsxFilas(bench::filas(1048576)));
}
void BM_ImportacionXlsxUltimaColumna(benchmark::State &state)
{
    mide(state, QStringLiteral("importacion_clientes"), xlsxColumnas(bench::filas(100, 5)));
}
void BM_RecuentoStock(benchmark::State &state)
{
    mide(state, QStringLiteral("recuento"), recuento(bench::filas(int(state.range(0)))));
}
void BM_TablaBIC(benchmark::State &state)
{
    mide(state, QStringLiteral("bic"), bic(state.range(0) * 1024));
}
void BM_RespuestaTicketBAI(benchmark::State &state)
{
    mide(state, QStringLiteral("respuesta"), respuesta(state.range(0) * 1024));
}

void BM_Contactos(benchmark::State &state)
{
    mide(state, state.range(0) == 2 ? QStringLiteral("contactos_lista") : QStringLiteral("contactos"),
         contactos(bench::unaVez() ? 64 * 1024 : 7 * 1024 * 1024, state.range(0) == 1));
}

void BM_RecepcionEscaner(benchmark::State &state)
{
    QString base;
    const QString f = recepcion(bench::unaVez() ? 64 * 1024 : qint64(3.6 * 1024 * 1024), base);
    // Each read is looked up and applied in the database: on a busy machine this takes many minutes.
    mide(state, QStringLiteral("recepcion"), f, base, 3600000);
}

BENCHMARK(BM_ImportacionCsv)->Unit(benchmark::kMillisecond)->Iterations(1);
// A 7 MB address book, as vCard (1) and as CSV (0); then the CSV with every contact kept in a
// list, as a caller that holds them all pays (2).
BENCHMARK(BM_Contactos)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
// A scanner's file of 3.6 MB applied to its order.
BENCHMARK(BM_RecepcionEscaner)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportacionXlsxFilas)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportacionXlsxUltimaColumna)->Unit(benchmark::kMillisecond)->Iterations(1);
// The largest count a grid holds (25,000 rows), then 200,000.
BENCHMARK(BM_RecuentoStock)->Arg(25000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);
// About 8,700 banks (640 KB), then a 60 MB file.
BENCHMARK(BM_TablaBIC)->Arg(640)->Arg(bench::unaVez() ? 2048 : 60 * 1024)->Unit(benchmark::kMillisecond)->Iterations(1);
// The service's answer (2 KB), then one of 100 MB.
BENCHMARK(BM_RespuestaTicketBAI)->Arg(2)->Arg(bench::unaVez() ? 2048 : 100 * 1024)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- the child's side ----

QString mensajeDe(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const DataSetError &x) {
        return x.message();
    } catch (const DbError &x) {
        return x.message();
    } catch (const EUtilError &x) {
        return x.message();
    } catch (const NetError &x) {
        return x.message();
    } catch (const ETicketBAI &x) {
        return x.message();
    } catch (...) {
    }
    return {};
}

int hijo(const QString &lector, const QString &fichero, const QString &ejercicio)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("e.fdb"));
    std::unique_ptr<TLocalConfig> config;
    std::unique_ptr<TDMDB> dmdb;
    std::unique_ptr<TDM> dm;
    const auto conecta = [&] {
        if (!QFile::copy(ejercicio, base))
            throw std::runtime_error("no se puede copiar la base de datos");
        config = bench::configEn(dir);
        TLocalConfig::SetGlobal(config.get());
        bench::conectaModulo(dmdb, dm, config.get(), base);
        // The import window is the maintenance tools': the super-user opens it.
        TPermisos::FijarClaveMaestra(*config, QStringLiteral("Maestra1"));
        dm->usuario = QStringLiteral("SYSDBA");
        dm->password = QStringLiteral("MAESTRA1");   // as the login upper-cases it
    };
    int r = 0;
    if (lector == u"importacion" || lector == u"importacion_clientes") {
        conecta();
        const bool clientes = lector == u"importacion_clientes";
        const QString tabla = clientes ? QStringLiteral("TCLIENTE") : QStringLiteral("TIMPORTACION");
        if (!clientes)
            dm->connection().executeSql(QStringLiteral("CREATE TABLE TIMPORTACION (CODIGO INTEGER NOT NULL PRIMARY KEY, "
                                                       "DESCRIPCION VARCHAR(60), IMPORTE DOUBLE PRECISION, FECHA DATE)"));
        TFrImportacionDatos v;
        v.ETablaManual->setText(tabla);
        v.AbreTablaDestino(tabla);
        v.EFichero->setText(fichero);
        v.CHTitulos->setChecked(true);
        // A workbook's numbers carry a point; a text file's amounts here a comma.
        v.CHComaDecimal->setChecked(!fichero.endsWith(QStringLiteral(".xlsx")));
        r = qvtest::LecturaAislada::informa(
            [&] {
                v.PreparaFichero();
                return qint64(v.Importar().anadidos);
            },
            0, mensajeDe);
        v.CancelaCambios();
    } else if (lector == u"recuento") {
        MemDataSet cds;
        TServicioRegularizacion::DefinirGrid(cds);
        r = qvtest::LecturaAislada::informa(
            [&] {
                TServicioRegularizacion::CargarTrabajo(cds, fichero);
                return qint64(cds.recordCount());
            },
            0, mensajeDe);
    } else if (lector == u"bic") {
        conecta();
        Connection &c = dm->connection();
        r = qvtest::LecturaAislada::informa([&] { return qint64(TServicioBIC(c).Importar(fichero)); }, 0, mensajeDe);
        if (c.defaultTransaction().inTransaction())
            c.defaultTransaction().rollback();
    } else if (lector == u"respuesta") {
        // As it arrives: the body is in memory before it is read.
        QFile f(fichero);
        f.open(QIODevice::ReadOnly);
        const QByteArray cuerpo = f.readAll();
        r = qvtest::LecturaAislada::informa([&] { return qint64(TEnvioTBAI::LeerRespuesta(200, cuerpo).estado == u"00"); }, 0,
                                            mensajeDe);
    } else if (lector == u"recepcion") {
        // As the receipt window runs it: the file applied in the order form's transaction, then
        // its log written where the window writes it.
        conecta();
        Connection &c = dm->connection();
        c.defaultTransaction().start();
        const QString carpeta = dir.filePath(QStringLiteral("log"));
        r = qvtest::LecturaAislada::informa(
            [&] {
                TServicioRecepcion s(c);
                TServicioRecepcion::LogEnFichero log(carpeta);
                const TServicioRecepcion::Resultado res =
                    s.ImportarFichero(fichero, 1, false, true, {}, [](int, int, const QString &) {}, log.registro());
                QString error;
                if (!log.Cierra(&error))
                    throw DataSetError(error);
                return qint64(res.confirmados);
            },
            0, mensajeDe);
        c.defaultTransaction().rollback();
    } else if (lector == u"contactos_lista") {
        r = qvtest::LecturaAislada::informa([&] { return qint64(TFrContactosOutlook::LeerContactosFichero(fichero).size()); }, 0,
                                            mensajeDe);
    } else if (lector == u"contactos") {
        // The reader's own cost: each contact counted as it comes, none kept.
        r = qvtest::LecturaAislada::informa(
            [&] {
                qint64 n = 0;
                TFrContactosOutlook::LeerContactosFichero(fichero, [&](const TContacto &) { ++n; });
                return n;
            },
            0, mensajeDe);
    } else {
        std::fprintf(stderr, "lector desconocido\n");
        return 2;
    }
    dm.reset();
    dmdb.reset();
    TLocalConfig::SetGlobal(nullptr);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 5 && qstrcmp(argv[1], "--lector") == 0) {
        tuneHeapForDatasets();
        keepLocalTimeZoneLoaded();
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        DialogService::install(std::make_unique<ScriptedDialogService>());
        try {
            return hijo(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 3;
        }
    }
    return bench::ejecutaConVentanas(
        argc, argv,
        [] {
            g_dir = std::make_unique<QTemporaryDir>();
            g_ejercicio = ruta(QStringLiteral("ejercicio.fdb"));
            bench::creaEjercicio(g_ejercicio);
        },
        [] { g_dir.reset(); });
}
