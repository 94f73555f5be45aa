// One ticket's TicketBAI record (read, build, sign, store, move the head, write the file) against
// the same work done bare (bench/RegistroEnBruto.h): each ticket's lines read through the raw
// client API, the chain head read with its lock, that ticket's own record built (its number,
// date, amounts, the record it chains to) and signed, the row and the head updated by raw
// statements, the commit, and the record's file written, synced and renamed.
//
//   build/bench/ticketbai_bench          (QV_SOURCE_DIR: source tree, for the test certificate)
#include "BenchSupport.h"
#include "ClienteCrudo.h"
#include "RegistroEnBruto.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "pos/TTicketBAI.h"
#include "pos/TTicketBAIConstantes.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

namespace {

struct Base {
    QTemporaryDir dir;
    Connection db;
    QString carpeta;
    int siguiente = 0;

    Base()
    {
        const QString ruta = dir.filePath(QStringLiteral("ej.fdb"));
        bench::creaEjercicio(ruta);
        db.setDatabase(ruta);
        db.connect();
        carpeta = dir.filePath(QStringLiteral("tbai"));
        QDir().mkpath(carpeta);
        db.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET NIF = 'B12345674', RAZONSOCIAL = 'Denda Proba SL', "
                                     "RUTATBAI = ?, HACIENDATBAI = 0"),
                      {carpeta});
        db.executeSql(QStringLiteral("UPDATE TSERIE SET SUJETATBAI = 1 WHERE CODIGO = 'A'"));
        db.executeSql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_IVA, CAUSAEXENCION) VALUES ('CAM', 'CAMISETA', 1, 'E1')"));
        db.executeSql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_IVA, CAUSAEXENCION) VALUES ('LIB', 'LIBRO', 2, 'E1')"));
    }

    // A charged ticket of three lines, not emitted yet.
    int nuevoTicket()
    {
        const int c = ++siguiente;
        db.executeSql(QStringLiteral("INSERT INTO TTICKET (CODIGO, NUMEROTICKET, C_SERIE, FECHAHORA, SUBTOTAL, RECTIFICATIVA) "
                                     "VALUES (?, ?, 'A', ?, 47.4, 0)"),
                      {c, c, QDateTime(QDate(2022, 2, 25), QTime(10, 15))});
        const char *arts[] = {"CAM", "CAM", "LIB"};
        const double subtotales[] = {12.1, 24.2, 11.1};
        for (int i = 0; i < 3; ++i)
            db.executeSql(QStringLiteral("INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, DESCRIPCION, CANTIDAD, "
                                         "PRECIO, SUBTOTAL) VALUES (?, ?, ?, 'Prenda', 1, ?, ?)"),
                          {c * 10 + i, c, QString::fromLatin1(arts[i]), subtotales[i], subtotales[i]});
        return c;
    }
};

Base &base()
{
    static Base b;
    return b;
}

TTicketBAI::Entorno entorno()
{
    TTicketBAI::Entorno e;
    e.conexion = &base().db;
    e.ajustes.HabilitarTBAI = true;
    e.ajustes.CertificadoTBAI = bench::certificadoPrueba();
    e.ajustes.PassCertTBAI = QStringLiteral("prueba");
    e.ajustes.NumeroSerieDispositivoTBAI = QStringLiteral("TPV-01");
    e.ajustes.LicenciaTBAI = TTicketBAIConstantes::LicenciaDefecto();
    e.ajustes.NIFDesarrolladorTBAI = TTicketBAIConstantes::NIFDesarrolladorDefecto();
    e.ajustes.Version = QStringLiteral("V4.0.0.0");
    return e;
}

void BM_RegistroCompleto(benchmark::State &state)
{
    const TTicketBAI::Entorno e = entorno();
    for (auto _ : state) {
        state.PauseTiming();
        const int c = base().nuevoTicket();
        state.ResumeTiming();
        if (TTicketBAI::createFromTicket(e, c, false).isEmpty())
            state.SkipWithError("sin registro");
    }
    state.SetLabel("leer, construir, firmar, guardar, cabeza, fichero");
}
BENCHMARK(BM_RegistroCompleto)->Unit(benchmark::kMillisecond);

// The floor: the same ticket's record through the raw client API and the bare signer (its lines
// read, its own record built and signed, row and head updated, commit, file).
void BM_FirmaYUpdatesEnBruto(benchmark::State &state)
{
    Connection &db = base().db;
    crudo::Transaccion prepara(db);
    bench::RegistroEnBruto registro(prepara, bench::RegistroEnBruto::Documento::Ticket, base().carpeta);
    prepara.commit();
    const QDateTime momento(QDate(2022, 2, 25), QTime(10, 15));
    const QString serie = TTicketBAI::SerieTicket(momento.date(), QStringLiteral("A"));
    for (auto _ : state) {
        state.PauseTiming();
        const int c = base().nuevoTicket();
        state.ResumeTiming();
        crudo::Transaccion tx(db);
        registro.en(tx);
        registro.emite(c, serie, c, momento);
        tx.commit();
        registro.escribeFichero();
    }
    state.SetLabel("lineas, registro propio firmado, 2 UPDATE, commit, fichero (API cruda)");
}
BENCHMARK(BM_FirmaYUpdatesEnBruto)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
