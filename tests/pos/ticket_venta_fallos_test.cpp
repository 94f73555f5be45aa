// A charge that fails in its shared step leaves nothing of itself, one that meets other tills waits
// for them, and no path changes an emitted ticket.
#include "venta_fixture.h"
#include "EsperaMotor.h"

#include "core/TConstantes.h"
#include "core/TUtilMensajes.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/SilentAbort.h"
#include "platform/db/Statement.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <atomic>
#include <functional>
#include <thread>

namespace {

using Venta = VentaFixture;

// ---- a charge that fails in its shared step leaves nothing of itself ----

// How a charge is made to fail: a statement of the shared step refused by the database (a trigger
// raises while the attachment's QV_FALLO names it), a row of it held by another workstation past
// the charge's time bound, or a failure right after one of its statements.
struct CasoFallo {
    const char *nombre;
    const char *fallo;      // value of QV_FALLO the test triggers refuse on, or nullptr
    const char *paso;       // step whose hook throws, or nullptr
    const char *retenida;   // update another workstation holds open, or nullptr
};

void PrintTo(const CasoFallo &c, std::ostream *os)
{
    *os << c.nombre;
}

class VentaFalloCompartidas : public Venta, public ::testing::WithParamInterface<CasoFallo>
{
protected:
    // Triggers that refuse one statement of the shared step on demand.
    void trampas()
    {
        Connection ddl;
        ddl.setDatabase(db().database());
        ddl.connect();
        ddl.executeSql(QStringLiteral("CREATE EXCEPTION QV_FALLO_PRUEBA 'fallo provocado'"));
        const struct {
            const char *tabla, *momento, *condicion;
        } t[] = {
            {"TSERIE", "BEFORE UPDATE", "'SERIE'"},
            {"TCIERRE", "BEFORE UPDATE", "'CIERRE'"},
            {"TTICKET", "BEFORE UPDATE", "IIF(NEW.NUMEROTICKET IS DISTINCT FROM OLD.NUMEROTICKET, 'NUMERO', '-')"},
            {"TARTICULOALMACEN", "BEFORE INSERT OR UPDATE", "'STOCK'"},
            {"TEMPRESA_EJERCICIO", "BEFORE UPDATE", "'CABEZA'"},
            {"TTBAIFICHEROPENDIENTE", "BEFORE INSERT", "'MARCA'"},
        };
        int n = 0;
        for (const auto &x : t)
            ddl.executeSql(QStringLiteral("CREATE TRIGGER QV_FALLO_%1 FOR %2 ACTIVE %3 POSITION 0 AS BEGIN "
                                          "IF (RDB$GET_CONTEXT('USER_SESSION', 'QV_FALLO') = %4) THEN "
                                          "EXCEPTION QV_FALLO_PRUEBA; END")
                               .arg(++n)
                               .arg(QLatin1String(x.tabla), QLatin1String(x.momento), QLatin1String(x.condicion)));
        // The record's store updates the ticket row too: refused when it is the record being stored.
        ddl.executeSql(QStringLiteral("CREATE TRIGGER QV_FALLO_REGISTRO FOR TTICKET ACTIVE BEFORE UPDATE POSITION 0 AS BEGIN "
                                      "IF (RDB$GET_CONTEXT('USER_SESSION', 'QV_FALLO') = 'REGISTRO' AND OLD.IDTBAI IS NULL "
                                      "AND NEW.IDTBAI IS NOT NULL) THEN EXCEPTION QV_FALLO_PRUEBA; END"));
    }
    void falla(const char *que)
    {
        valor(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'QV_FALLO', ?) FROM RDB$DATABASE"),
              {que ? QVariant(QString::fromLatin1(que)) : QVariant()});
    }
    // What the sale's transaction sees of the charge's rows, and whether another workstation can
    // take them at once (a NOWAIT update of each, undone).
    QString estado(int codigo)
    {
        return valor(QStringLiteral("SELECT T.NUMEROTICKET || '|' || T.FECHAHORA || '|' || T.C_FORMAPAGO || '|' || "
                                    "T.ENTREGADO || '|' || COALESCE(T.IDTBAI, '-') || '|' || S.SNUMEROTICKET || '|' || "
                                    "E.ULTIMANUMEROTBAI || '|' || (SELECT COUNT(*) FROM TTBAIFICHEROPENDIENTE) || '|' || "
                                    "(SELECT COALESCE(SUM(TA), 0) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'ART') "
                                    "FROM TTICKET T JOIN TSERIE S ON S.CODIGO = T.C_SERIE CROSS JOIN TEMPRESA_EJERCICIO E "
                                    "WHERE T.CODIGO = ?"),
                     {codigo})
            .toString();
    }
    QStringList filasTomadas()
    {
        Connection otra;
        otra.setDatabase(db().database());
        otra.connect();
        QStringList tomadas;
        for (const char *u : {"UPDATE TSERIE SET SNUMEROTICKET = SNUMEROTICKET WHERE CODIGO = 'A'",
                              "UPDATE TCIERRE SET ABIERTO = ABIERTO WHERE CODIGO = 10",
                              "UPDATE TEMPRESA_EJERCICIO SET ULTIMANUMEROTBAI = ULTIMANUMEROTBAI",
                              "UPDATE TARTICULOALMACEN SET TA = TA WHERE C_ARTICULO = 'ART'",
                              "DELETE FROM TTBAIFICHEROPENDIENTE"}) {
            Transaction tx(otra, Transaction::Isolation::ReadCommittedNoWait);
            tx.start();
            try {
                Statement st(otra, &tx);
                st.prepare(QString::fromLatin1(u));
                st.execute();
            } catch (const std::exception &) {
                tomadas << QString::fromLatin1(u).section(QLatin1Char(' '), 1, 1);
            }
            tx.rollback();
        }
        return tomadas;
    }
};

TEST_P(VentaFalloCompartidas, NothingOfTheChargeStaysAndTheNextChargeGoesThrough)
{
    const CasoFallo &caso = GetParam();
    // A row held by another workstation is waited for a second at a time and told once the
    // charge's time bound (shortened here) has passed; both are settings of every transaction.
    struct Ajustes {
        const ConflictRetry::Opciones opciones = ConflictRetry::OpcionesPorDefecto();
        const int espera = Transaction::lockTimeout();
        ~Ajustes()
        {
            ConflictRetry::setOpcionesPorDefecto(opciones);
            Transaction::setLockTimeout(espera);
        }
    } ajustes;
    if (caso.retenida) {
        ConflictRetry::Opciones corto = ajustes.opciones;
        corto.maximoMs = 200;
        ConflictRetry::setOpcionesPorDefecto(corto);
        Transaction::setLockTimeout(1);
    }
    conTicketBAI();
    trampas();
    // A first sale: its number, head, stock and the mark of its file are what the second finds.
    // Each ticket has one line of size S, colour 12 (its internal code): a line with a stock row.
    const auto ticket = [&] {
        venta->IniciarVenta(QStringLiteral("A"));
        venta->NuevaLinea(QStringLiteral("1XA12"));
    };
    ticket();
    venta->Cobrar(cobro(1, 20));
    ticket();
    const int codigo = venta->Codigo();
    const QString antes = estado(codigo);
    ASSERT_TRUE(antes.startsWith(QStringLiteral("0|"))) << qPrintable(antes);
    impreso.clear();

    std::unique_ptr<Connection> otra;
    std::unique_ptr<Transaction> retiene;
    if (caso.retenida) {
        otra = std::make_unique<Connection>();
        otra->setDatabase(db().database());
        otra->connect();
        retiene = std::make_unique<Transaction>(*otra);
        retiene->start();
        Statement st(*otra, retiene.get());
        st.prepare(QString::fromLatin1(caso.retenida));
        st.execute();
    }
    falla(caso.fallo);
    if (caso.paso)
        venta->AlPaso = [&](const char *p) {
            if (QByteArray(p) == caso.paso)
                throw std::runtime_error("fallo provocado");
        };
    const QString error = mensaje([&] { venta->Cobrar(cobro(1, 60)); });
    venta->AlPaso = nullptr;
    falla(nullptr);
    if (retiene) {
        retiene->rollback();
        EXPECT_EQ(error, ConflictRetry::MensajeConflicto()) << "the conflict is told in the program's words";
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(impreso.isEmpty()) << "nothing is printed for a sale that failed";

    // The sale's transaction goes on as it was before the charge: the same ticket and line, its
    // moment and payment as they were, no number taken, no lock, record, head, stock or mark.
    ASSERT_TRUE(db().defaultTransaction().inTransaction());
    EXPECT_EQ(venta->Codigo(), codigo);
    EXPECT_EQ(estado(codigo), antes);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TDETALLETICKET WHERE C_TICKET = ?"), {codigo}).toInt(), 1);
    EXPECT_EQ(dm->TTicket[QStringLiteral("NUMEROTICKET")].asInteger(), 0);
    EXPECT_DOUBLE_EQ(dm->TTicket[QStringLiteral("ENTREGADO")].asFloat(), 0);
    EXPECT_EQ(filasTomadas(), QStringList()) << "no row of the charge stays locked";

    venta->Cobrar(cobro(1, 60));
    EXPECT_EQ(comprometido(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 2);
    EXPECT_FALSE(comprometido(QStringLiteral("SELECT IDTBAI FROM TTICKET WHERE CODIGO = ?"), {codigo}).isNull());
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT ENTREGADO FROM TTICKET WHERE CODIGO = ?"), {codigo}).toDouble(), 60);
}

// In the order of the shared step: the series, the closing, the number and the stock it moves,
// the chain head, the record's store (its row, the head, the file's mark), the commit.
const CasoFallo kFallos[] = {
    {"SerieRehusada", "SERIE", nullptr, nullptr},
    {"SerieRetenida", nullptr, nullptr, "UPDATE TSERIE SET SNUMEROTICKET = SNUMEROTICKET WHERE CODIGO = 'A'"},
    {"CierreRehusado", "CIERRE", nullptr, nullptr},
    {"NumeroRehusado", "NUMERO", nullptr, nullptr},
    {"StockRehusado", "STOCK", nullptr, nullptr},
    {"CabezaRetenida", nullptr, nullptr, "UPDATE TEMPRESA_EJERCICIO SET ULTIMANUMEROTBAI = ULTIMANUMEROTBAI"},
    {"RegistroRehusado", "REGISTRO", nullptr, nullptr},
    {"CabezaRehusada", "CABEZA", nullptr, nullptr},
    {"MarcaRehusada", "MARCA", nullptr, nullptr},
    {"AntesDelCommit", nullptr, "confirmar", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Casos, VentaFalloCompartidas, ::testing::ValuesIn(kFallos),
                         [](const auto &i) { return std::string(i.param.nombre); });

// ---- a charge that meets other tills waits for them instead of failing ----

// A shared row other tills keep taking and committing while a charge wants it.
struct CasoCola {
    const char *nombre;
    const char *toma;        // the other tills' update of the row
    bool esperaEnServidor;   // the row is waited for inside the server: no retry is counted
};

void PrintTo(const CasoCola &c, std::ostream *os)
{
    *os << c.nombre;
}

class VentaEnCola : public Venta, public ::testing::WithParamInterface<CasoCola>
{
};

TEST_P(VentaEnCola, AChargeWaitsForAsManyTriesAsItsTimeAllows)
{
    const CasoCola &caso = GetParam();
    // One try is all the options allow: a charge that gave up when its tries ran out would fail at
    // the first commit of another till. Its time bound (15 s) is what bounds it.
    const ConflictRetry::Opciones antes = ConflictRetry::OpcionesPorDefecto();
    struct Restaura {
        ConflictRetry::Opciones o;
        ~Restaura() { ConflictRetry::setOpcionesPorDefecto(o); }
    } restaura{antes};
    ConflictRetry::Opciones una = antes;
    una.intentos = 1;
    ConflictRetry::setOpcionesPorDefecto(una);
    conTicketBAI();
    venta->IniciarVenta(QStringLiteral("A"));
    venta->NuevaLinea(QStringLiteral("1XA12"));
    const int codigo = venta->Codigo();

    // The other tills: each takes the row and commits once the charge is seen meeting it (waiting
    // for it in the engine, or refused it), one after another, three times; never after a while,
    // which on a busy machine could pass before the charge got there.
    Connection otra;
    otra.setDatabase(db().database());
    otra.connect();
    const qint64 adjunto = qvtest::adjuntoDe(db());
    std::atomic<bool> tomada{false}, hecho{false};
    std::thread cola([&] {
        qvtest::MiraMotor mira(db().database(), db().user(), QString());
        for (int vez = 0; vez < 3 && !hecho; ++vez) {
            const qint64 vistos = mira.encuentros(adjunto);
            Transaction tx(otra, Transaction::Isolation::ReadCommittedNoWait);
            tx.start();
            try {
                Statement st(otra, &tx);
                st.prepare(QString::fromLatin1(caso.toma));
                st.execute();
            } catch (const std::exception &) {
                tx.rollback();   // the charge has it: it goes on by itself
                break;
            }
            tomada = true;
            mira.esperaEncuentros(adjunto, vistos, [&] { return hecho.load(); });
            tx.commit();
        }
        tomada = true;
    });
    while (!tomada)
        std::this_thread::yield();
    const quint64 reintentos = ConflictRetry::ReintentosDelHilo();
    const QString error = mensaje([&] { venta->Cobrar(cobro(1, 60)); });
    hecho = true;
    cola.join();

    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    if (!caso.esperaEnServidor) {
        EXPECT_GE(ConflictRetry::ReintentosDelHilo() - reintentos, 1u) << "the charge met the other tills";
    }
    EXPECT_EQ(comprometido(QStringLiteral("SELECT NUMEROTICKET FROM TTICKET WHERE CODIGO = ?"), {codigo}).toInt(), 1);
    EXPECT_FALSE(comprometido(QStringLiteral("SELECT IDTBAI FROM TTICKET WHERE CODIGO = ?"), {codigo}).isNull());
}

const CasoCola kColas[] = {
    {"Serie", "UPDATE TSERIE SET SNUMEROTICKET = SNUMEROTICKET WHERE CODIGO = 'A'", true},
    {"Cierre", "UPDATE TCIERRE SET ABIERTO = ABIERTO WHERE CODIGO = 10", false},
    // The chain head, locked in the same statement as the number: another workstation issuing
    // records keeps it; the charge waits behind it inside the server and chains to what it left.
    {"Cabeza", "UPDATE TEMPRESA_EJERCICIO SET ULTIMANUMEROTBAI = ULTIMANUMEROTBAI", true},
};

INSTANTIATE_TEST_SUITE_P(Casos, VentaEnCola, ::testing::ValuesIn(kColas),
                         [](const auto &i) { return std::string(i.param.nombre); });

// An emitted ticket: no path of the sale renumbers, moves or re-dates it.
struct IntentoEmitido {
    const char *nombre;
    void (*intento)(VentaFixture &, TVentaTicket &, TDM &);
};

void PrintTo(const IntentoEmitido &i, std::ostream *os)
{
    *os << i.nombre;
}

class VentaEmitida : public Venta, public ::testing::WithParamInterface<IntentoEmitido>
{
};

TEST_P(VentaEmitida, NoPathChangesWhatItsRecordStates)
{
    conTicketBAI();
    ticketCon(1);
    const int codigo = venta->Codigo();
    venta->Cobrar(cobro(1, 20));
    const QString antes = comprometido(QStringLiteral("SELECT NUMEROTICKET || '|' || C_SERIE || '|' || C_CIERRE || '|' || "
                                                      "FECHAHORA || '|' || C_CLIENTE || '|' || SUBTOTAL FROM TTICKET "
                                                      "WHERE CODIGO = ?"),
                                       {codigo})
                              .toString();
    ASSERT_TRUE(dm->TTicket.locate(QStringLiteral("CODIGO"), codigo));
    dm->TTicket.edit();
    const QString error = mensaje([&] { GetParam().intento(*this, *venta, *dm); });
    EXPECT_FALSE(error.isEmpty()) << GetParam().nombre;
    for (DataSet *d : {static_cast<DataSet *>(&dm->TDtTicket), static_cast<DataSet *>(&dm->TTicket)})
        if (d->isEditing())
            d->cancel();
    if (db().defaultTransaction().inTransaction())
        db().defaultTransaction().rollback();
    EXPECT_EQ(comprometido(QStringLiteral("SELECT NUMEROTICKET || '|' || C_SERIE || '|' || C_CIERRE || '|' || "
                                          "FECHAHORA || '|' || C_CLIENTE || '|' || SUBTOTAL FROM TTICKET WHERE CODIGO = ?"),
                           {codigo})
                  .toString(),
              antes);
}

const IntentoEmitido kIntentosEmitido[] = {
    {"CambiarCaja", [](VentaFixture &, TVentaTicket &v, TDM &) { v.CambiarCaja(2); }},
    {"CobrarOtraVez", [](VentaFixture &f, TVentaTicket &v, TDM &) { v.Cobrar(f.cobroPublico(1, 20)); }},
    {"NumeroCeroYAceptar",
     [](VentaFixture &, TVentaTicket &v, TDM &dm) {
         dm.TTicket[QStringLiteral("NUMEROTICKET")].setAsInteger(0);
         v.Aceptar();
     }},
    {"FechaNuevaYAceptar",
     [](VentaFixture &, TVentaTicket &v, TDM &dm) {
         dm.TTicket[QStringLiteral("FECHAHORA")].setValue(QDateTime::currentDateTime().addDays(-3));
         v.Aceptar();
     }},
    {"OtroClienteYAceptar",
     [](VentaFixture &, TVentaTicket &v, TDM &dm) {
         dm.TTicket[QStringLiteral("C_CLIENTE")].setAsInteger(5);
         v.Aceptar();
     }},
    {"OtraLinea", [](VentaFixture &, TVentaTicket &v, TDM &) {
         v.NuevaLinea(QStringLiteral("ART"));
         v.GrabarLineaPendiente();
     }},
    {"SQLRenumera",
     [](VentaFixture &, TVentaTicket &, TDM &dm) {
         dm.connection().executeSql(QStringLiteral("UPDATE TTICKET SET NUMEROTICKET = 0 WHERE IDTBAI IS NOT NULL"));
     }},
    {"SQLMueveDeCierre",
     [](VentaFixture &, TVentaTicket &, TDM &dm) {
         dm.connection().executeSql(QStringLiteral("UPDATE TTICKET SET C_CIERRE = 20 WHERE IDTBAI IS NOT NULL"));
     }},
};

INSTANTIATE_TEST_SUITE_P(Intentos, VentaEmitida, ::testing::ValuesIn(kIntentosEmitido),
                         [](const auto &i) { return std::string(i.param.nombre); });

} // namespace
