// Point of sale against the bare SQL it needs, on a fiscal-year database built for the run:
//  - PRECALCULARCIERRE over a closing of 10,000 tickets with partial payments, against the bare
//    SELECT sums of the same totals (goal <= 1.2x);
//  - "iTicket.txt" for a 50-line ticket expanded and written to a file sink (the stored lines read
//    with their colour names and size captions, the VAT breakdown, the page header with the
//    customer; the data module already stands on the ticket), against the same template read from
//    its file and expanded by hand: the same statements run through the raw client API in one
//    read-only transaction, the lines laid out in the same columns, the bytes appended to a file
//    sink (goal <= 1.5x, medians of 5).
//
//   build/bench/pos_bench
#include "core/TConstantes.h"
#include "core/TLocalConfig.h"
#include "BenchSupport.h"
#include "data/TDM.h"
#include "data/TDMDB.h"
#include "platform/db/Connection.h"
#include "platform/db/HeapTuning.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "pos/TFRTPVPrint.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

namespace {

const int kTickets = bench::filas(10000);
constexpr int kLineas = 50;
constexpr int kCierre = 1;
const int kTicketGrande = kTickets + 1;

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<TLocalConfig> g_config;
std::unique_ptr<TConstantes> g_constantes;
std::unique_ptr<TDMDB> g_dmdb;
std::unique_ptr<TDM> g_dm;

Connection &db() { return g_dmdb->Ejercicio(); }

void prepara()
{
    g_dir = std::make_unique<QTemporaryDir>();
    const QString ruta = g_dir->filePath(QStringLiteral("pos.fdb"));
    bench::creaEjercicio(ruta);

    g_config = bench::configEn(*g_dir);
    g_config->PrintPuerto.SetValor(true);
    g_config->setPrinterPort(QStringLiteral("LPT1"));
    g_config->setConceptoTicketDescripcion(true);
    g_constantes = std::make_unique<TConstantes>(QStringLiteral("QV40Zev/"));
    g_constantes->setRaizConfiguracion(g_dir->filePath(QStringLiteral("cfg")));
    g_constantes->setRaizDatos(g_dir->filePath(QStringLiteral("datos")));
    QDir().mkpath(g_constantes->DirIni());
    QDir().mkpath(g_constantes->DirDatosUsuario());
    TConstantes::SetGlobal(g_constantes.get());
    QFile plantilla(g_constantes->DirIni() + QStringLiteral("iTicket.txt"));
    plantilla.open(QIODevice::WriteOnly);
    plantilla.write("<#C27>@Ticket <#TTICKETC_SERIE>-<#TTICKETNUMEROTICKET> <#TTICKETFECHAHORA>\r\n"
                    "Cliente: <#TCLIENTERAZONSOCIAL>\r\n<#DETALLETICKET>TOTAL <#SUMATOTALESTICKET>\r\n"
                    "<#DESGLOSEIVA><#FORMAPAGO>\r\n<#C29>V<#C66><#C0>");
    plantilla.close();

    bench::conectaModulo(g_dmdb, g_dm, g_config.get(), ruta);

    Connection &c = db();
    c.executeSql(QStringLiteral("INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB, DC) VALUES ('T1', 'ROPA', 'S', 'M', 'L')"));
    c.executeSql(QStringLiteral("INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'AZUL')"));
    c.executeSql(QStringLiteral("INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (1, 'CLIENTE')"));
    c.executeSql(QStringLiteral("INSERT INTO TCIERRE (CODIGO, C_CAJA, ABIERTO) VALUES (1, 1, 1)"));
    Transaction tx(c);
    tx.start();
    Statement art(c, &tx);
    art.prepare(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, PVP, CODIGOINTERNO, C_IVA, C_TALLA) VALUES (?, ?, 10, ?, ?, 'T1')"));
    for (int i = 1; i <= 10; ++i) {
        art.setParam(0, QStringLiteral("ART%1").arg(i));
        art.setParam(1, QStringLiteral("ARTICULO DE PRUEBA NUMERO %1").arg(i));
        art.setParam(2, i);
        art.setParam(3, 1 + i % 3);
        art.execute();
    }
    bench::ticketsDeCierre(c, tx, kCierre, kTickets);
    Statement mov(c, &tx);
    mov.prepare(QStringLiteral("INSERT INTO TMOVIMIENTOSCAJA (CODIGO, C_CIERRE, TOTAL) VALUES (?, 1, ?)"));
    for (int i = 1; i <= 100; ++i) {
        mov.setParam(0, i);
        mov.setParam(1, i % 2 ? 10.0 : -5.0);
        mov.execute();
    }
    // The ticket to print: 50 lines, unnumbered so that no stock moves.
    Statement grande(c, &tx);
    grande.prepare(QStringLiteral("INSERT INTO TTICKET (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO) VALUES (?, 'A', 1, 1)"));
    grande.setParam(0, kTicketGrande);
    grande.execute();
    Statement lin(c, &tx);
    lin.prepare(QStringLiteral("INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, DESCRIPCION, C_ALMACEN, C_COLOR, TA, TB, "
                               "PRECIO, DESCUENTO) VALUES (?, ?, ?, ?, 1, 1, ?, ?, 10.5, ?)"));
    for (int i = 1; i <= kLineas; ++i) {
        lin.setParam(0, i);
        lin.setParam(1, kTicketGrande);
        lin.setParam(2, QStringLiteral("ART%1").arg(1 + i % 10));
        lin.setParam(3, QStringLiteral("ARTICULO DE PRUEBA CON UNA DESCRIPCION LARGA %1").arg(i));
        lin.setParam(4, i % 2);
        lin.setParam(5, 1 - i % 2);
        lin.setParam(6, i % 5 == 0 ? 10.0 : 0.0);
        lin.execute();
    }
    tx.commit();

    for (DataSet *d : {static_cast<DataSet *>(&g_dm->TTicket), static_cast<DataSet *>(&g_dm->TCliente),
                       static_cast<DataSet *>(&g_dm->TFormaPago), static_cast<DataSet *>(&g_dm->TColor),
                       static_cast<DataSet *>(&g_dm->TSerie)})
        d->open();
    g_dm->TTicket.locate(QStringLiteral("CODIGO"), kTicketGrande);
    g_dm->TDtTicket.open();
}

void BM_PrecalcularCierre(benchmark::State &state)
{
    Statement st(db());
    st.prepare(QStringLiteral("EXECUTE PROCEDURE PRECALCULARCIERRE(?)"));
    for (auto _ : state) {
        st.setParam(0, kCierre);
        st.execute();
    }
    state.SetItemsProcessed(state.iterations() * kTickets);
}

void BM_SumasSelectDirecto(benchmark::State &state)
{
    Statement a(db()), m(db());
    a.prepare(QStringLiteral(
        "SELECT SUM(T.SUBTOTAL), "
        "SUM(CASE WHEN F.C_TIPOFORMAPAGOTICKET = 1 THEN T.DIFERENCIA ELSE 0 END) + SUM(CASE WHEN P.C_TIPOFORMAPAGOTICKET = 1 THEN T.PAGOPARCIAL ELSE 0 END), "
        "SUM(CASE WHEN F.C_TIPOFORMAPAGOTICKET = 2 THEN T.DIFERENCIA ELSE 0 END) + SUM(CASE WHEN P.C_TIPOFORMAPAGOTICKET = 2 THEN T.PAGOPARCIAL ELSE 0 END), "
        "SUM(CASE WHEN F.C_TIPOFORMAPAGOTICKET = 3 THEN T.DIFERENCIA ELSE 0 END) + SUM(CASE WHEN P.C_TIPOFORMAPAGOTICKET = 3 THEN T.PAGOPARCIAL ELSE 0 END), "
        "SUM(CASE WHEN F.C_TIPOFORMAPAGOTICKET = 4 THEN T.DIFERENCIA ELSE 0 END) + SUM(CASE WHEN P.C_TIPOFORMAPAGOTICKET = 4 THEN T.PAGOPARCIAL ELSE 0 END) "
        "FROM TTICKET T LEFT JOIN TFORMAPAGO F ON F.CODIGO = T.C_FORMAPAGO "
        "LEFT JOIN TFORMAPAGO P ON P.CODIGO = T.C_FORMAPAGOPARCIAL WHERE T.C_CIERRE = ?"));
    m.prepare(QStringLiteral("SELECT SUM(TOTAL) FROM TMOVIMIENTOSCAJA WHERE C_CIERRE = ?"));
    Row r;
    for (auto _ : state) {
        a.setParam(0, kCierre);
        a.execute();
        while (a.fetch(r))
            benchmark::DoNotOptimize(r);
        m.setParam(0, kCierre);
        m.execute();
        while (m.fetch(r))
            benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * kTickets);
}

void BM_ImprimirTicket50Lineas(benchmark::State &state)
{
    const QString salida = g_constantes->DirDatosUsuario() + QStringLiteral("LPT1");
    for (auto _ : state) {
        TFRTPVPrint::Imprimir(QStringLiteral("iTicket.txt"), 1);
    }
    state.counters["bytes"] = double(QFile(salida).size());
}

// A number with two decimals and a decimal comma, right-aligned in `ancho` (never cut).
QString importe(double v, int ancho)
{
    return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')).rightJustified(ancho, QLatin1Char(' '));
}

// The floor of one printout: the template read from its file and expanded by hand, every value
// read through the raw client API in one read-only transaction (the ticket and its page header:
// series, number, date and customer; the lines with their colour names and size captions in one
// statement, as the program reads them; VAT breakdown; payment name), the lines laid out in the
// same columns, and the bytes appended to a file sink.
// The statements are prepared once, as the program keeps its own prepared between printouts.
void BM_TicketAMano(benchmark::State &state)
{
    const QString plantilla = g_constantes->DirIni() + QStringLiteral("iTicket.txt");
    QFile sumidero(g_constantes->DirDatosUsuario() + QStringLiteral("LPT1-a-mano"));
    const int wTicket = g_config->ColumnasTickets(), wDesc = g_config->ColumnasDescripcion(),
              wCant = g_config->ColumnasCantidad(), wPrecio = g_config->ColumnasPrecio(),
              wSub = g_config->ColumnasSubtotal();
    const QLatin1String crlf("\r\n");
    // Prepared once; each printout runs them in its own transaction.
    FbStatus prepSt;
    Firebird::ITransaction *prep = Transaction::startEngineTransaction(db(), Transaction::Isolation::ReadOnly);
    bench::CursorCrudo t(db(), prep, "SELECT C_SERIE, NUMEROTICKET, FECHAHORA, SUBTOTAL, C_FORMAPAGO, PAGOPARCIAL, C_CLIENTE "
                                  "FROM TTICKET WHERE CODIGO = ?");
    bench::CursorCrudo c(db(), prep, "SELECT RAZONSOCIAL FROM TCLIENTE WHERE CODIGO = ?");
    bench::CursorCrudo fp(db(), prep, "SELECT DESCRIPCION FROM TFORMAPAGO WHERE CODIGO = ?");
    bench::CursorCrudo l(db(), prep, "SELECT D.DESCRIPCION, D.C_ARTICULO, D.CANTIDAD, D.PRECIO, D.SUBTOTAL, D.DESCUENTO, "
                                  "C.DESCRIPCION, A.CODIGO, D.TA, T.DA, D.TB, T.DB, D.TC, T.DC, D.TD, T.DD, D.TE, T.DE, "
                                  "D.TF, T.DF, D.TG, T.DG, D.TH, T.DH, D.TI, T.DI, D.TJ, T.DJ, D.TK, T.DK "
                                  "FROM TDETALLETICKET D LEFT JOIN TCOLOR C ON C.CODIGO = D.C_COLOR "
                                  "LEFT JOIN TARTICULO A ON A.CODIGO = D.C_ARTICULO LEFT JOIN TTALLA T ON T.CODIGO = A.C_TALLA "
                                  "WHERE D.C_TICKET = ? ORDER BY D.CODIGO");
    bench::CursorCrudo iva(db(), prep, "SELECT C.IVA, f_redondear(SUM(A.SUBTOTAL/(1+c.iva/100)),2)TOTAL, "
                                  "sum(A.SUBTOTAL)-f_redondear(SUM(A.SUBTOTAL/(1+c.iva/100)),2)TOTALIVA "
                                  "FROM TDETALLETICKET A, TARTICULO B, TIVA C WHERE A.C_ARTICULO = B.CODIGO "
                                  "AND B.C_IVA = C.CODIGO AND A.C_TICKET = ? GROUP BY C.IVA");
    prep->commit(&prepSt);
    for (auto _ : state) {
        QFile f(plantilla);
        if (!f.open(QIODevice::ReadOnly)) {
            state.SkipWithError("template");
            break;
        }
        const QByteArray tpl = f.readAll();
        f.close();
        FbStatus st;
        Firebird::ITransaction *tra = Transaction::startEngineTransaction(db(), Transaction::Isolation::ReadOnly);
        for (bench::CursorCrudo *k : {&t, &c, &fp, &l, &iva})
            k->enTransaccion(tra);
        QHash<QString, QString> valores;   // the header's tags
        QString detalle, desglose, pago;
        double total = 0;
        {
            t.abre({kTicketGrande});
            int cliente = 0, forma = 0;
            while (t.siguiente()) {
                valores.insert(QStringLiteral("TTICKETC_SERIE"), t.texto(0));
                // Not numbered yet: the number's display format says so.
                valores.insert(QStringLiteral("TTICKETNUMEROTICKET"),
                               t.nulo(1) ? QString() : t.numero(1) == 0 ? QStringLiteral("NUEVO") : QString::number(qint64(t.numero(1))));
                valores.insert(QStringLiteral("TTICKETFECHAHORA"),
                               t.momento(2).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
                total = t.numero(3);
                forma = int(t.numero(4));
                cliente = int(t.numero(6));
            }
            c.abre({cliente});
            while (c.siguiente())
                valores.insert(QStringLiteral("TCLIENTERAZONSOCIAL"), c.texto(0));
            fp.abre({forma});
            while (fp.siguiente())
                pago = QStringLiteral("F.Pago Ticket: ") + fp.texto(0);

            l.abre({kTicketGrande});
            while (l.siguiente()) {
                const QString concepto = l.texto(0);
                detalle += concepto.left(wDesc).leftJustified(wDesc, QLatin1Char(' '))
                         + QString::number(l.numero(2)).rightJustified(wCant, QLatin1Char(' '));
                if (l.numero(3) != 0)
                    detalle += importe(l.numero(3), wPrecio);
                if (l.numero(4) != 0)
                    detalle += importe(l.numero(4), wSub);
                for (int i = wDesc; wDesc > 0 && i < concepto.size(); i += wDesc)
                    detalle += crlf + concepto.mid(i, wDesc);
                detalle += crlf;
                detalle += (QStringLiteral("Color: ") + l.texto(6)).left(wTicket).leftJustified(wTicket, QLatin1Char(' ')) + crlf;
                // Every size with a quantity; one is named alone, several each with its quantity.
                QStringList tallas;
                QString sola;
                for (int k = 0; k < 11; ++k) {
                    const QString caption = l.texto(9 + 2 * k).trimmed();
                    if (l.numero(8 + 2 * k) != 0 && !caption.isEmpty()) {
                        sola = caption;
                        tallas << QString::number(l.numero(8 + 2 * k)) + QLatin1Char('x') + caption;
                    }
                }
                const QString talla = tallas.size() > 1 ? tallas.join(QStringLiteral(", ")) : sola;
                detalle += (QStringLiteral("Talla: ") + talla).left(wTicket).leftJustified(wTicket, QLatin1Char(' ')) + crlf;
                if (l.numero(5) != 0)
                    detalle += crlf + QStringLiteral(" --- Dto: ") + QString::number(qRound64(l.numero(5))) + QStringLiteral("% --- ") + crlf;
                detalle += crlf;
            }
            iva.abre({kTicketGrande});
            while (iva.siguiente())
                desglose += QString::number(qRound64(iva.numero(0))).rightJustified(3, QLatin1Char(' ')) + QStringLiteral("%: B.I.-")
                          + importe(iva.numero(1), 7) + QStringLiteral(" IVA: ") + importe(iva.numero(2), 7) + crlf;
        }
        tra->commit(&st);
        // The template copied byte for byte, each tag replaced.
        QByteArray out("\x1Bt\x10", 3);
        out.reserve(tpl.size() + 8192);
        qsizetype pos = 0;
        while (pos < tpl.size()) {
            const qsizetype inicio = tpl.indexOf("<#", pos);
            if (inicio < 0) {
                out += tpl.mid(pos);
                break;
            }
            out += tpl.mid(pos, inicio - pos);
            const qsizetype fin = tpl.indexOf('>', inicio + 2);
            const QByteArray nombre = tpl.mid(inicio + 2, fin - inicio - 2).toUpper();
            pos = fin + 1;
            if (nombre.startsWith('C') && nombre.size() > 1 && nombre.at(1) >= '0' && nombre.at(1) <= '9')
                out += char(nombre.mid(1).toInt());
            else if (nombre == "DETALLETICKET")
                out += detalle.toLatin1();
            else if (nombre == "SUMATOTALESTICKET")
                out += importe(total, 8).toLatin1();
            else if (nombre == "DESGLOSEIVA")
                out += desglose.toLatin1();
            else if (nombre == "FORMAPAGO")
                out += pago.toLatin1();
            else
                out += valores.value(QString::fromLatin1(nombre)).toLatin1();
        }
        // A printer reset puts back the printer's own code page: it is selected again after it.
        out.replace(QByteArray("\x1B@", 2), QByteArray("\x1B@\x1Bt\x10", 5));
        if (!sumidero.open(QIODevice::WriteOnly | QIODevice::Append) || sumidero.write(out) != out.size() || !sumidero.flush()) {
            state.SkipWithError("sink");
            break;
        }
        sumidero.close();
    }
    state.counters["bytes"] = double(sumidero.size());
}

BENCHMARK(BM_PrecalcularCierre)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumasSelectDirecto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImprimirTicket50Lineas)->Unit(benchmark::kMillisecond)->Repetitions(bench::veces(5))->ReportAggregatesOnly(true);
BENCHMARK(BM_TicketAMano)->Unit(benchmark::kMillisecond)->Repetitions(bench::veces(5))->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return bench::ejecutaConVentanas(argc, argv, prepara, [] {
        TConstantes::SetGlobal(nullptr);
        bench::sueltaModulo(g_dmdb, g_dm);
    });
}
