// Master-data windows that write the rows a till moves (stock rows and the article they hang on),
// driven on the demo reached through a database server as a user reaches them: while the window
// waits for the person after its step, a till on another workstation sells the same article, colour
// and warehouse. The till's sale ends while the window is still open, no box shows engine text, and
// after OK (or Cancel) the rows hold the till's sale plus what the window wrote (Cancel: the till's
// sale alone, where Cancel undoes the window's work).
#include "DosPuestos.h"
#include "TemplateDb.h"
#include "core/TLocalConfig.h"
#include "demo/SesionDemo.h"
#include "forms/framework/TTFRBrowse.h"
#include "masters/articles/TFRCDatosArticulo.h"
#include "masters/stock/TFrImportacionEAN.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "data/DocumentoRetenido.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DialogService.h"
#include "support/FirebirdServer.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTimer>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace maestros_dos_puestos {

using qvtest::pulsaEn;
using qvtest::Visto;

// A till on another workstation selling one unit of size A of an article and colour in warehouse 1:
// its posting step, retried on a conflict as the till retries it.
class Caja
{
public:
    Caja(std::unique_ptr<Connection> puesto, const QString &articulo, int color)
        : m_puesto(std::move(puesto)), m_articulo(articulo), m_color(color) {}
    ~Caja()
    {
        if (m_hilo.joinable())
            m_hilo.join();
    }

    // Sells while the window stays open, the program turning its events as it waits for the
    // person; true when the sale ended before `maximoMs`.
    bool vendeMientras(int maximoMs = 10000)
    {
        m_hilo = std::thread([this] {
            Transaction t(*m_puesto);
            m_error = qvtest::errorDe([&] {
                ConflictRetry::Ejecutar(t, [&] {
                    qvtest::ejecutaEn(*m_puesto, t,
                                      QStringLiteral("EXECUTE PROCEDURE PINCREMENTARSTOCK '%1', 1, %2, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0")
                                          .arg(m_articulo)
                                          .arg(m_color));
                });
            });
            m_fin = true;
        });
        // The person looks at the window: the program's event loop waits for input meanwhile.
        for (int esperado = 0; esperado < maximoMs && !m_fin; esperado += 50) {
            QEventLoop persona;
            QTimer::singleShot(50, &persona, &QEventLoop::quit);
            persona.exec();
        }
        return m_fin;
    }
    // Waits for the sale to end (after the window closed) and tells its error, empty when none.
    QString error()
    {
        if (m_hilo.joinable())
            m_hilo.join();
        return m_error;
    }

private:
    std::unique_ptr<Connection> m_puesto;
    QString m_articulo;
    int m_color;
    std::thread m_hilo;
    std::atomic<bool> m_fin{false};
    QString m_error;
};

class MaestrosDosPuestos : public qvtest::SesionDemoServidor
{
protected:
    double stock(const QString &articulo, int color)
    {
        return comprometido(QStringLiteral("SELECT COALESCE(SUM(TA), 0) FROM TARTICULOALMACEN WHERE C_ARTICULO = ? AND "
                                           "C_ALMACEN = 1 AND C_COLOR = ?"),
                            {articulo, color})
            .toDouble();
    }
    int cuenta(const QString &sql, const QVariantList &p = {}) { return comprometido(sql, p).toInt(); }
    // A central office on the same server (a new fiscal year) that sends this shop, its customer 10,
    // the notes 500 and 501 of two units of CAM001, black, S each; the shop's settings name it.
    void preparaCentral()
    {
        const QString fichero = qvtest::copyTemplate(qvtest::fiscalTemplate(), tmp.filePath(QStringLiteral("central.fdb")));
        const QString ruta = servidor->database(fichero);
        {
            Connection c(ruta, servidor->user(), clave());
            c.connect();
            for (const char *sql : {
                     "INSERT INTO TDELEGACION (CODIGO, DESCRIPCION, USUARIO, CONTRASENA) VALUES (1, 'TIENDA', 'TIENDA1', 'clave1')",
                     "INSERT INTO TCLIENTE (CODIGO, RAZONSOCIAL) VALUES (10, 'ESTA TIENDA')",
                     "INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL, C_IVA, C_FORMAPAGO, MARGENTIENDAS) VALUES (5, 'FABRICA', 1, 2, 1.5)",
                     "INSERT INTO TACABADO (CODIGO, DESCRIPCION, ACTIVA) VALUES (7, 'INVIERNO 26', 1)",
                     "INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'NEGRO')",
                     "INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB, DC, DD, DE) VALUES ('ROPA', 'S M L XL XXL ', 'S', 'M', 'L', 'XL', 'XXL')",
                     "INSERT INTO TARTICULO (CODIGO, DESCRIPCION, TARIFA1, PVP, C_PROVEEDOR1, C_IVA, C_TALLA, C_ACABADO) "
                     "VALUES ('CAM001', 'CAMISETA BASICA ALGODON', 11.57, 14, 5, 1, 'ROPA', 7)",
                     "INSERT INTO TARTICULOALMACEN (C_ARTICULO, C_ALMACEN, C_COLOR) VALUES ('CAM001', 1, 1)"})
                c.executeSql(QString::fromUtf8(sql));
            for (int nota : {500, 501}) {
                c.executeSql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_PROVEEDORALBARAN, FECHAALBARAN, "
                                            "C_FORMAPAGO, C_DIVISA, C_TEMPORADA) VALUES (?, 'A', 10, 5, '2026-12-01', 1, 'EURO', 7)"),
                             {nota});
                c.executeSql(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, PRECIO, "
                                            "C_IVA, DESCRIPCION, TA) VALUES (?, ?, 'CAM001', 1, 1, 10, 1, 'CAMISETA', 2)"),
                             {nota, nota});
            }
        }
        config().EscribirRegistro(QStringLiteral("UsuarioCentral"), servidor->user(), QStringLiteral("ACCESO"));
        config().EscribirRegistro(QStringLiteral("ClaveCentral"), clave(), QStringLiteral("ACCESO"));
        const auto otro = otroPuesto();
        otro->executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET DATADIR_CENTRAL = ?, USUARIO_CENTRAL = 'TIENDA1', "
                                        "CONTRASENA_CENTRAL = 'clave1', C_CLIENTE_CENTRAL = 10"),
                         {ruta});
    }
    // Size A of the row as regenerating it from the documents now gives (undone afterwards).
    double regenerado(const QString &articulo, int color)
    {
        const auto otro = otroPuesto();
        Transaction t(*otro);
        t.start();
        qvtest::ejecutaEn(*otro, t, QStringLiteral("EXECUTE PROCEDURE PREGENERARSTOCKARTICULO (1, '%1', %2)").arg(articulo).arg(color));
        Statement st(*otro, &t);
        st.prepare(QStringLiteral("SELECT TA FROM TARTICULOALMACEN WHERE C_ARTICULO = ? AND C_ALMACEN = 1 AND C_COLOR = ?"));
        st.setParam(0, articulo);
        st.setParam(1, color);
        st.execute();
        Row r;
        const double ta = st.fetch(r) ? r.value(0).toDouble() : 0;
        st.close();
        t.rollback();
        return ta;
    }

    // A search list (an article's, a season's) picks `codigo` and is accepted.
    void eligeCodigo(const QVariant &codigo)
    {
        for (const char *lista : {"TTFRBrowseQuery", "TTFRBrowseTable"})
            usuario().alAbrir(QString::fromLatin1(lista), [this, codigo](QDialog &d) {
                d.show();
                QApplication::processEvents();
                auto &b = static_cast<TTFRBrowse &>(d);
                EXPECT_TRUE(b.DatasetDatos()->locate(QStringLiteral("CODIGO"), codigo)) << qPrintable(codigo.toString());
                pulsaEn(d, QStringLiteral("BBTOk"));
                return d.result();
            });
    }
    void quitaBusquedas()
    {
        for (const char *lista : {"TTFRBrowseQuery", "TTFRBrowseTable"})
            usuario().quitar(QString::fromLatin1(lista));
    }

    // The article card of `articulo` opened from the article list ("Modificar"); `enFicha` does the
    // window's work and lets the till sell; then OK or Cancel.
    Visto ficha(const QString &articulo, const std::function<void(TFRCDatosArticulo &)> &enFicha, bool acepta)
    {
        return modificaDesdeLista(
            QStringLiteral("AcArticulos"), QStringLiteral("TFRCDatosArticulo"), QStringLiteral("CODIGO"), articulo,
            [&](QDialog &d) { enFicha(static_cast<TFRCDatosArticulo &>(d)); }, acepta);
    }
    // "Stocks (F8)" of the card of `articulo`: `enStocks` works in the stock window, which is then
    // closed with its OK; then the card's OK or Cancel.
    Visto stocks(const QString &articulo, const std::function<void(QDialog &)> &enStocks, bool acepta)
    {
        return ficha(
            articulo,
            [&](TFRCDatosArticulo &d) { enSubventana(d, QStringLiteral("AcStocks"), QStringLiteral("TFRStocksArticulo"), enStocks); },
            acepta);
    }
    // Stock rows of the article in colour `color`, any warehouse.
    int filas(const QString &articulo, int color)
    {
        return cuenta(QStringLiteral("SELECT COUNT(*) FROM TARTICULOALMACEN WHERE C_ARTICULO = ? AND C_COLOR = ?"), {articulo, color});
    }
};

// What Cancel leaves: nothing of the window's work, or the work of a step that is kept where it
// runs (each round doing other work, or one round, Cancel, when the same work cannot be done twice:
// OK keeps it the same way).
enum class Cancelar { Deshace, Guarda, GuardaUnaRonda };

// One window as a user reaches it: its step, then the till sells (`vende`), then OK or Cancel.
struct Caso {
    const char *nombre;
    QString articulo;       // what the till sells: size A of this article and colour, warehouse 1
    int color;
    Cancelar cancelar;      // what Cancel leaves of what the window wrote
    // Drives the window; `vende` is called while it waits for the person after its step.
    std::function<Visto(bool acepta, const std::function<void()> &vende)> ventana;
    // What the window's own work adds to the till's row once kept.
    std::function<double(bool acepta)> suma;
    // The window's own work is there (true) or not.
    std::function<bool(bool acepta)> hecho;
};

TEST_F(MaestrosDosPuestos, ATillSellsWhileAMasterDataWindowWaitsForThePersonAndEndsAtOnce)
{
    // The rows are let go the moment the window waits for the person, not after an idle time.
    const int idle = DocumentoRetenido::sueltaTrasMs();
    DocumentoRetenido::setSueltaTrasMs(600000);
    const auto restaura = qScopeGuard([idle] { DocumentoRetenido::setSueltaTrasMs(idle); });
    // The continuity list the import writes is not opened in a viewer here.
    auto abrir = TFrImportacionEAN::AbrirFichero();
    TFrImportacionEAN::AbrirFichero() = [](const QString &) {};
    const auto restauraAbrir = qScopeGuard([abrir] { TFrImportacionEAN::AbrirFichero() = abrir; });

    ASSERT_NO_FATAL_FAILURE(preparaCentral());
    const QString catalogo = tmp.filePath(QStringLiteral("catalogo.csv"));
    {
        // CAM001 in grey (a colour it lacks), at the prices it has.
        QFile f(catalogo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("CAMISETA;CAMISETA BASICA ALGODON;GRIS;M;8400000000017;5.5;11.57;14;REF;;;\r\n");
    }
    const QString imagen = tmp.filePath(QStringLiteral("foto.png"));
    {
        QImage i(8, 8, QImage::Format_RGB32);
        i.fill(Qt::red);
        ASSERT_TRUE(i.save(imagen));
    }
    const QString codigoBorrado = QStringLiteral("8412345000010");   // CAM001, black, S
    const auto origen = [](bool acepta) { return acepta ? QStringLiteral("PAN001") : QStringLiteral("SUD001"); };

    const Caso casos[] = {
        {"importacion EAN", QStringLiteral("CAM001"), 1, Cancelar::Deshace,
         [&](bool acepta, const std::function<void()> &vende) {
             usuario().alAbrir(QStringLiteral("TFrImportacionEAN"), [&](QDialog &d) {
                 d.show();
                 QApplication::processEvents();
                 qvtest::escribe(d, QStringLiteral("c_proveedor"), QStringLiteral("TEXTILES"));
                 qvtest::escribe(d, QStringLiteral("temporada1"), QStringLiteral("PRIMAVERA"));
                 qvtest::escribe(d, QStringLiteral("temporada2"), QStringLiteral("PRIMAVERA"));
                 qvtest::escribe(d, QStringLiteral("EIDTemp"), QStringLiteral("V26"));
                 qvtest::escribe(d, QStringLiteral("FNOrigen"), catalogo);
                 pulsaEn(d, QStringLiteral("AcImportar"));
                 vende();
                 pulsaEn(d, acepta ? QStringLiteral("AcOk") : QStringLiteral("AcCancel"));
                 return d.result();
             });
             const Visto v = pulsa(QStringLiteral("AcImportacionEAN"));
             usuario().quitar(QStringLiteral("TFrImportacionEAN"));
             return v;
         },
         [](bool) { return 0.0; },
         [&](bool) {
             return cuenta(QStringLiteral("SELECT COUNT(*) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM001' AND C_COLOR = 5")) == 1;
         }},
        // The transfer is done when "Traspasar" ends; OK and Cancel only close the window (each round
        // transfers another article into CAM001).
        {"traspaso de articulo", QStringLiteral("CAM001"), 3, Cancelar::Guarda,
         [&](bool acepta, const std::function<void()> &vende) {
             usuario().alAbrir(QStringLiteral("TFrTraspasarArticulo"), [&](QDialog &d) {
                 d.show();
                 QApplication::processEvents();
                 eligeCodigo(origen(acepta));
                 pulsaEn(d, QStringLiteral("AcOrigen"));
                 eligeCodigo(QStringLiteral("CAM001"));
                 pulsaEn(d, QStringLiteral("AcDestino"));
                 quitaBusquedas();
                 usuario().responde(QStringLiteral("'%1' a 'CAM001'").arg(origen(acepta)), MsgBox::IdYes);
                 pulsaEn(d, QStringLiteral("AcTraspasar"));
                 vende();
                 pulsaEn(d, acepta ? QStringLiteral("AcOk") : QStringLiteral("AcCancel"));
                 return d.result();
             });
             const Visto v = pulsa(QStringLiteral("AcTraspasarArticulo"));
             usuario().quitar(QStringLiteral("TFrTraspasarArticulo"));
             return v;
         },
         [&](bool acepta) { return stock(origen(acepta), 3); },
         [&](bool acepta) {
             return cuenta(QStringLiteral("SELECT COUNT(*) FROM TCODIGOBARRAS WHERE C_ARTICULO = ?"), {origen(acepta)}) == 0;
         }},
        // "Codigos de Barras" of the card: one code deleted, the list completed again and the new
        // row given a generated code, OK in the window, then the card's OK or Cancel.
        {"codigos de barras de la ficha", QStringLiteral("CAM001"), 1, Cancelar::GuardaUnaRonda,
         [&](bool acepta, const std::function<void()> &vende) {
             return ficha(
                 QStringLiteral("CAM001"),
                 [&](TFRCDatosArticulo &d) {
                     enSubventana(
                         d, QStringLiteral("AcCodigosBarras"), QStringLiteral("TFrCodigosBarras"),
                         [&](QDialog &f) {
                             auto *rejilla = f.findChild<QTableWidget *>(QStringLiteral("DBGDatos"));
                             EXPECT_NE(rejilla, nullptr);
                             for (int i = 0; rejilla && i < rejilla->rowCount(); ++i)
                                 if (rejilla->item(i, 2)->text() == codigoBorrado)
                                     rejilla->setCurrentCell(i, 2);
                             pulsaEn(f, QStringLiteral("AcBorrar"));
                             pulsaEn(f, QStringLiteral("AcCompletar"));
                             pulsaEn(f, QStringLiteral("AcAutoGenerar"));
                             vende();
                         },
                         QStringLiteral("AcOk"));
                 },
                 acepta);
         },
         [](bool) { return 0.0; },
         [&](bool) {
             return cuenta(QStringLiteral("SELECT COUNT(*) FROM TCODIGOBARRAS WHERE CODIGOBARRAS = ?"), {codigoBorrado}) == 0
                 && cuenta(QStringLiteral("SELECT COUNT(*) FROM TCODIGOBARRAS WHERE C_ARTICULO = 'CAM001' AND C_COLOR = 1 "
                                            "AND C_TALLA = 'A'"))
                        == 1;
         }},
        // The card's picture loaded from a file.
        {"imagen de la ficha", QStringLiteral("CAM001"), 1, Cancelar::Deshace,
         [&](bool acepta, const std::function<void()> &vende) {
             return ficha(
                 QStringLiteral("CAM001"),
                 [&](TFRCDatosArticulo &d) {
                     d.ElegirFichero = [&] { return imagen; };
                     pulsaEn(d, QStringLiteral("AcCargarGrafico"));
                     vende();
                 },
                 acepta);
         },
         [](bool) { return 0.0; },
         [&](bool) {
             return cuenta(QStringLiteral("SELECT COUNT(*) FROM TARTICULO WHERE CODIGO = 'CAM001' AND GRAFICO IS NOT NULL")) == 1;
         }},
        // "Stocks (F8)" of the card: a recommended quantity typed and every colour added in
        // warehouse 1, OK in the window, then the card's OK or Cancel.
        {"stocks de la ficha", QStringLiteral("CAM001"), 1, Cancelar::GuardaUnaRonda,
         [&](bool acepta, const std::function<void()> &vende) {
             return stocks(
                 QStringLiteral("CAM001"),
                 [&](QDialog &f) {
                     // The first line: warehouse 1, black.
                     qvtest::escribeEnRejilla(f, QStringLiteral("RxDBGrid1"), 0, QStringLiteral("TAR"), QStringLiteral("7"));
                     usuario().responde(QStringLiteral("todos los colores"), MsgBox::IdYes);
                     usuario().respondeEntrada(QStringLiteral("Indique el almacén"), QStringLiteral("1"));
                     pulsaEn(f, QStringLiteral("addcolor"));
                     vende();
                 },
                 acepta);
         },
         [](bool) { return 0.0; },
         [&](bool) {
             return cuenta(QStringLiteral("SELECT COUNT(*) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM001' AND C_ALMACEN = 1")) == 5
                 && cuenta(QStringLiteral("SELECT TAR FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM001' AND C_ALMACEN = 1 "
                                            "AND C_COLOR = 1"))
                        == 7;
         }},
        // "Etiquetas" of the stock window fills the label queue from the article's stock; in the
        // queue the first two labels are given 77 copies each (typing in the second writes the
        // first), then the queue is closed.
        {"etiquetas del stock", QStringLiteral("CAM001"), 1, Cancelar::GuardaUnaRonda,
         [&](bool acepta, const std::function<void()> &vende) {
             return stocks(
                 QStringLiteral("CAM001"),
                 [&](QDialog &f) {
                     usuario().alAbrir(QStringLiteral("TFRGestionTempEtiquetas"), [&](QDialog &e) {
                         e.show();
                         QApplication::processEvents();
                         vende();
                         for (int fila : {0, 1})
                             qvtest::escribeEnRejilla(e, QStringLiteral("DBGDatos"), fila, QStringLiteral("CANTIDAD"), QStringLiteral("77"));
                         return int(QDialog::Rejected);
                     });
                     pulsaEn(f, QStringLiteral("BBTEtiquetas"));
                     usuario().quitar(QStringLiteral("TFRGestionTempEtiquetas"));
                 },
                 acepta);
         },
         [](bool) { return 0.0; },
         [&](bool) { return cuenta(QStringLiteral("SELECT COUNT(*) FROM TTEMPETIQUETA WHERE C_ARTICULO = 'CAM001' AND CANTIDAD = 77")) > 0; }},
        // "Ocultar/Mostrar" on the card's colour summary: the first colour listed (by name: blue)
        // hidden.
        {"ocultar un color en la ficha", QStringLiteral("CAM001"), 3, Cancelar::GuardaUnaRonda,
         [&](bool acepta, const std::function<void()> &vende) {
             return ficha(
                 QStringLiteral("CAM001"),
                 [&](TFRCDatosArticulo &d) {
                     pulsaEn(d, QStringLiteral("AcOcultarMostrar"));
                     vende();
                 },
                 acepta);
         },
         [](bool) { return 0.0; },
         [&](bool) {
             return cuenta(QStringLiteral("SELECT VISIBLE FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM001' AND C_ALMACEN = 1 "
                                            "AND C_COLOR = 3"))
                 == 0;
         }},
        // The central office's note 500 (two units of CAM001, black, S) brought in by "Traspasar
        // Albarán": the import commits when it ends; OK and Cancel only close the window (each round
        // brings another note).
        {"enlace con la central", QStringLiteral("CAM001"), 1, Cancelar::Guarda,
         [&](bool acepta, const std::function<void()> &vende) {
             usuario().alAbrir(QStringLiteral("TFrEnlaceCentral"), [&](QDialog &d) {
                 d.show();
                 QApplication::processEvents();
                 // Connected once, the central stays connected for the session ("Desconectar").
                 if (!d.findChild<QAction *>(QStringLiteral("AcTraspasarAlbaran"))->isEnabled())
                     pulsaEn(d, QStringLiteral("BAcConectar"));
                 const int nota = acepta ? 501 : 500;
                 qvtest::escribe(d, QStringLiteral("fnealbaran"), QString::number(nota));
                 usuario().responde(QStringLiteral("Se va a traspasar el pedido de compra %1").arg(nota), MsgBox::IdYes);
                 pulsaEn(d, QStringLiteral("BAcTraspasarAlbaran"));
                 vende();
                 pulsaEn(d, acepta ? QStringLiteral("BAcAceptar") : QStringLiteral("AcCancelar"));
                 return d.result();
             });
             const Visto v = pulsa(QStringLiteral("AcComunicaciones"));
             usuario().quitar(QStringLiteral("TFrEnlaceCentral"));
             return v;
         },
         [](bool) { return 2.0; },
         [&](bool acepta) { return cuenta(QStringLiteral("SELECT COUNT(*) FROM TPEDIDO WHERE CODIGO = ?"), {acepta ? 501 : 500}) == 1; }},
        // "Regenerar Stock" of the card for warehouse 1, kept where it runs: the row holds what the
        // documents give, less the till's bare sale (no document) made after it.
        {"regenerar stock en la ficha", QStringLiteral("CAM001"), 2, Cancelar::GuardaUnaRonda,
         [&](bool acepta, const std::function<void()> &vende) {
             return ficha(
                 QStringLiteral("CAM001"),
                 [&](TFRCDatosArticulo &d) {
                     usuario().responde(QStringLiteral("Este proceso puede ser muy largo"), MsgBox::IdYes);
                     usuario().respondeEntrada(QStringLiteral("almacén a regularizar"), QStringLiteral("1"));
                     pulsaEn(d, QStringLiteral("AcRegenrarStock"));
                     vende();
                 },
                 acepta);
         },
         [&](bool) { return regenerado(QStringLiteral("CAM001"), 2) - stock(QStringLiteral("CAM001"), 2); },
         [&](bool) {
             return cuenta(QStringLiteral("SELECT COUNT(*) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM001' AND C_ALMACEN = 1 "
                                          "AND C_COLOR = 2 AND STOCKERROR IS NOT NULL"))
                 == 1;
         }},
        // "Anular" on the card's colour summary (the first colour listed: blue) annuls its bar codes;
        // then the colour is shown or hidden ("Ocultar/Mostrar").
        {"anular codigos de un color en la ficha", QStringLiteral("CAM001"), 3, Cancelar::GuardaUnaRonda,
         [&](bool acepta, const std::function<void()> &vende) {
             return ficha(
                 QStringLiteral("CAM001"),
                 [&](TFRCDatosArticulo &d) {
                     pulsaEn(d, QStringLiteral("AcAnular"));
                     pulsaEn(d, QStringLiteral("AcOcultarMostrar"));
                     vende();
                 },
                 acepta);
         },
         [](bool) { return 0.0; },
         [&](bool) {
             return cuenta(QStringLiteral("SELECT COUNT(*) FROM TCODIGOBARRAS WHERE C_ARTICULO = 'CAM001' AND C_COLOR = 3 "
                                          "AND ANULADO = 1"))
                 > 0;
         }},
        // "Asignar Temp" and "Asig. T.Base" in the stock window on the till's row (warehouse 1, red,
        // a row "+ Todos Colores" made without seasons): the season picked in the season list each
        // time; the first is written as the second is asked, the second at the window's OK.
        {"temporadas de una fila de stock", QStringLiteral("CAM001"), 4, Cancelar::GuardaUnaRonda,
         [&](bool acepta, const std::function<void()> &vende) {
             return stocks(
                 QStringLiteral("CAM001"),
                 [&](QDialog &f) {
                     qvtest::eligeFila(f, QStringLiteral("RxDBGrid1"), {QStringLiteral("C_ALMACEN"), QStringLiteral("C_COLOR")},
                                       {QStringLiteral("1"), QStringLiteral("4")});
                     eligeCodigo(1);
                     pulsaEn(f, QStringLiteral("BtCambiarTemporada"));
                     pulsaEn(f, QStringLiteral("BtCambiarTemporadaBase"));
                     quitaBusquedas();
                     vende();
                 },
                 acepta);
         },
         [](bool) { return 0.0; },
         [&](bool) {
             return cuenta(QStringLiteral("SELECT COUNT(*) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM001' AND C_ALMACEN = 1 "
                                          "AND C_COLOR = 4 AND C_TEMPORADA = 1 AND C_TEMPORADABASE = 1"))
                 == 1;
         }},
        // "<-" in "Añadir Colores" (from "+ Colores" of the stock window) takes white from every
        // warehouse, the till's row among them: once kept, the row is gone with the sale in it.
        {"quitar un color", QStringLiteral("CAM001"), 2, Cancelar::GuardaUnaRonda,
         [&](bool acepta, const std::function<void()> &vende) {
             return stocks(
                 QStringLiteral("CAM001"),
                 [&](QDialog &f) {
                     usuario().respondeEntrada(QStringLiteral("Indique el almacén"), QStringLiteral("1"));
                     enSubventana(f, QStringLiteral("BitBtn2"), QStringLiteral("TFrAnadirColores"), [&](QDialog &c) {
                         qvtest::eligeFila(c, QStringLiteral("DBGSeleccionados"), {QStringLiteral("CODIGO")}, {QStringLiteral("2")});
                         usuario().responde(QStringLiteral("borrar este registro"), MsgBox::IdYes);
                         pulsaEn(c, QStringLiteral("BTQuitar"));
                         vende();
                     });
                 },
                 acepta);
         },
         [&](bool) { return 1 - stock(QStringLiteral("CAM001"), 2); },
         [&](bool) { return filas(QStringLiteral("CAM001"), 2) == 0; }},
        // "Borrar" in the stock window on the till's row (warehouse 1, blue).
        {"borrar una fila de stock", QStringLiteral("CAM001"), 3, Cancelar::GuardaUnaRonda,
         [&](bool acepta, const std::function<void()> &vende) {
             return stocks(
                 QStringLiteral("CAM001"),
                 [&](QDialog &f) {
                     qvtest::eligeFila(f, QStringLiteral("RxDBGrid1"), {QStringLiteral("C_ALMACEN"), QStringLiteral("C_COLOR")},
                                       {QStringLiteral("1"), QStringLiteral("3")});
                     usuario().responde(QStringLiteral("borrar este registro"), MsgBox::IdYes);
                     pulsaEn(f, QStringLiteral("BitBtn1"));
                     vende();
                 },
                 acepta);
         },
         [&](bool) { return 1 - stock(QStringLiteral("CAM001"), 3); },
         [&](bool) {
             return cuenta(QStringLiteral("SELECT COUNT(*) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM001' AND C_ALMACEN = 1 "
                                          "AND C_COLOR = 3"))
                 == 0;
         }},
        // "Importar CB" on the card of PAN001 brings CAM001's bar codes (the same size set); then
        // its first colour listed (blue) is shown or hidden, the row the till sells.
        {"importar codigos de barras en la ficha", QStringLiteral("PAN001"), 3, Cancelar::GuardaUnaRonda,
         [&](bool acepta, const std::function<void()> &vende) {
             return ficha(
                 QStringLiteral("PAN001"),
                 [&](TFRCDatosArticulo &d) {
                     usuario().respondeEntrada(QStringLiteral("artículo origen"), QStringLiteral("CAM001"));
                     usuario().responde(QStringLiteral("Este proceso importa"), MsgBox::IdYes);
                     pulsaEn(d, QStringLiteral("AcImportarCB"));
                     pulsaEn(d, QStringLiteral("AcOcultarMostrar"));
                     vende();
                 },
                 acepta);
         },
         [](bool) { return 0.0; },
         [&](bool) { return cuenta(QStringLiteral("SELECT COUNT(*) FROM TCODIGOBARRAS WHERE C_ARTICULO = 'CAM001'")) == 0; }},
    };
    for (const Caso &c : casos) {
        for (const bool acepta : {false, true}) {
            if (acepta && c.cancelar == Cancelar::GuardaUnaRonda)
                continue;
            SCOPED_TRACE(std::string(c.nombre) + (acepta ? " OK" : " Cancel"));
            const double antes = stock(c.articulo, c.color);
            const double suma = c.suma(acepta);
            ASSERT_FALSE(c.hecho(acepta));
            Caja caja(otroPuesto(), c.articulo, c.color);
            bool vendida = false;
            const Visto v = c.ventana(acepta, [&] { vendida = caja.vendeMientras(); });
            EXPECT_TRUE(vendida) << "the till waited for the window";
            EXPECT_EQ(caja.error(), QString());
            const bool guarda = acepta || c.cancelar != Cancelar::Deshace;
            EXPECT_EQ(c.hecho(acepta), guarda) << qPrintable(v.avisos.join(u'\n'));
            EXPECT_DOUBLE_EQ(stock(c.articulo, c.color), antes - 1 + (guarda ? suma : 0));
            EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
            EXPECT_FALSE(db().defaultTransaction().inTransaction() && db().defaultTransaction().written());
        }
    }
}

} // namespace maestros_dos_puestos
