// The purchase order confirmation as the list's action runs it: one transaction around the window
// and the follow-up step, committed on OK (accumulated or split), rolled back on Cancel or "No";
// the scanner file confirms by bar code and logs what it refused.
#include "SuperUsuario.h"
#include "forms/FormsFixture.h"
#include "data/DocumentoRetenido.h"
#include "data/TRegistroVentanas.h"
#include "platform/text/Textos.h"
#include "documents/RegistroDocumentos.h"
#include "documents/orders/AccionConfirmarPedido.h"
#include "documents/orders/TFrConfirmacionPedido.h"
#include "core/TUtilFicheros.h"
#include "data/TTallas.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "support/RotulosVentana.h"

#include <QAbstractItemDelegate>
#include <QStyleOptionViewItem>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

namespace {

class ConfirmacionPedidoTest : public FormsDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FormsDbTest::SetUp());
        RegistrarDocumentos();
        // Its windows and actions are reached by name as ADMIN, with the rows the login gives them.
        qvtest::EntraComo(*dm);
        for (const char *s : {"INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (7, 'TEXTIL NORTE')",
                              "INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'AZUL')",
                              "INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB) VALUES ('SML', 'ROPA', 'S', 'M')",
                              "INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA) VALUES ('CAM', 'CAMISA', 'SML', 1)",
                              "INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA) VALUES ('PAN', 'PANTALON', 'SML', 1)",
                              "INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, ANULADO) VALUES ('8400000000011', 'CAM', 'A', 1, 0)",
                              "INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, ANULADO) VALUES ('8400000000028', 'CAM', 'B', 1, 0)",
                              "INSERT INTO TPEDIDOCOMPRA (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA) VALUES (1, 'A', 7, 'EURO')",
                              "INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, PRECIO, C_IVA) "
                              "VALUES (1, 1, 'CAM', 1, 1, 5, 3, 10, 1)",
                              "INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, PRECIO, C_IVA) "
                              "VALUES (2, 1, 'PAN', 1, 1, 4, 0, 20, 1)"})
            sql(QString::fromLatin1(s));
        dm->TPedidoCompra.open();
        ASSERT_TRUE(dm->TPedidoCompra.locate(QStringLiteral("CODIGO"), 1));
    }
    void TearDown() override
    {
        TRegistroVentanas::Quitar(QStringLiteral("AccionDocumento.AcConfirmarPedido"));
        FormsDbTest::TearDown();
    }
    // `acumula`: the accumulated confirmation's notice is expected after OK, answered `acumula`.
    void ejecuta(std::function<int(TFrConfirmacionPedido &)> manejo, int acumula = 0)
    {
        dialogos->answerDialog([&](QDialog &d) { return manejo(static_cast<TFrConfirmacionPedido &>(d)); },
                               QStringLiteral("TFrConfirmacionPedido"));
        if (acumula)
            dialogos->answerBox(acumula, QStringLiteral("acumula la confirmación"));
        TRegistroVentanas::Ejecutar(QStringLiteral("AccionDocumento.AcConfirmarPedido"), nullptr,
                                    {{QStringLiteral("dataset"), QVariant::fromValue<QObject *>(&dm->TPedidoCompra)}});
    }
    double confirmado(int linea, char talla)
    {
        return comprometido(QStringLiteral("SELECT COALESCE(T%1R, 0) FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = ?").arg(QLatin1Char(talla)),
                            {linea})
            .toDouble();
    }
    int pedidos() { return comprometido(QStringLiteral("SELECT COUNT(*) FROM TPEDIDOCOMPRA")).toInt(); }
    static int acepta(TFrConfirmacionPedido &f)
    {
        f.BBTOk->click();
        return f.result();
    }
};

// Accumulated: the whole order confirmed, committed, no new orders, then the notice that the
// confirmation adds up (a "No" to it changes nothing); captions in the label packet.
TEST_F(ConfirmacionPedidoTest, AccumulatedConfirmationIsCommitted)
{
    ejecuta([](TFrConfirmacionPedido &f) {
        const TIdioma eus(QStringLiteral("EUS"));
        QStringList sin = RotulosVentana(f, {QStringLiteral("<titulo>"), QStringLiteral("DBGLineas")});
        sin.removeIf([&](const QString &s) { return eus.TieneEtiqueta(s); });
        EXPECT_EQ(sin.join(QLatin1Char('|')).toStdString(), "");
        f.AcPedidoCompleta->trigger();
        EXPECT_EQ(f.LCantConfirmada->text(), QStringLiteral("12,00"));
        return acepta(f);
    }, MsgBox::IdNo);
    EXPECT_DOUBLE_EQ(confirmado(1, 'A'), 5);
    EXPECT_DOUBLE_EQ(confirmado(1, 'B'), 3);
    EXPECT_DOUBLE_EQ(confirmado(2, 'A'), 4);
    EXPECT_EQ(pedidos(), 1);
    EXPECT_FALSE(db().defaultTransaction().inTransaction());
    EXPECT_EQ(dialogos->shown().last().kind, QStringLiteral("box"));
}

// Split: only the first line confirmed; the "A" order takes it, the "R" order the other line,
// the source is closed; all committed together.
TEST_F(ConfirmacionPedidoTest, SplitIsCommittedWithTheConfirmation)
{
    ejecuta([](TFrConfirmacionPedido &f) {
        f.tabladatos->first();
        f.AcMarcaLinea->trigger();
        f.CBAcumular->setChecked(false);
        return acepta(f);
    });
    EXPECT_EQ(pedidos(), 3);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT FINALIZADO FROM TPEDIDOCOMPRA WHERE CODIGO = 1")).toInt(), 1);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDOCOMPRA A JOIN TPEDIDOCOMPRA P ON P.CODIGO = A.C_PEDIDOCOMPRA "
                                          "WHERE P.C_SERIE = 'A' AND P.C_PEDIDOCONFIRMACION = 1 AND A.C_ARTICULO = 'CAM'"))
                  .toInt(),
              1);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDOCOMPRA A JOIN TPEDIDOCOMPRA P ON P.CODIGO = A.C_PEDIDOCOMPRA "
                                          "WHERE P.C_SERIE = 'R' AND P.C_PEDIDOCONFIRMACION = 1"))
                  .toInt(),
              1);
}

// Confirming takes each line's confirmed sizes from its ordered ones. The window lets its engine
// transaction go while the user looks at the marks; if meanwhile another workstation changed what a
// line orders, OK would confirm sizes the user never saw: it refuses, saying so, and nothing is
// confirmed. Untouched, OK confirms what the window showed.
TEST_F(ConfirmacionPedidoTest, OrderedSizesChangedMeanwhileByAnotherWorkstationRefuseTheConfirmation)
{
    struct Caso {
        const char *que;
        const char *otro;   // committed by another workstation while the window waits
        double confirmadoA;
    };
    const Caso casos[] = {{"nadie cambia nada", nullptr, 5},
                          {"otro puesto cambia lo pedido", "UPDATE TDETALLEPEDIDOCOMPRA SET TA = 9 WHERE CODIGO = 1", 0}};
    const QString cambiado = Textos::texto("RSE_BD_DOCUMENTO_CAMBIADO").left(20);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.que);
        sql(QStringLiteral("UPDATE TDETALLEPEDIDOCOMPRA SET TA = 5, TAR = 0, TBR = 0 WHERE CODIGO = 1"));
        sql(QStringLiteral("UPDATE TDETALLEPEDIDOCOMPRA SET TAR = 0 WHERE CODIGO = 2"));
        const int antes = avisos(cambiado);
        ejecuta(
            [&](TFrConfirmacionPedido &f) {
                f.AcPedidoCompleta->trigger();
                EXPECT_TRUE(DocumentoRetenido::Suelta(db().defaultTransaction()));
                if (c.otro) {
                    otro.executeSql(QString::fromLatin1(c.otro));
                    dialogos->answerBox(MsgBox::IdOk, cambiado);
                }
                f.BBTOk->click();
                if (f.isVisible())
                    f.BBTCancelar->click();
                return f.result();
            },
            c.otro ? 0 : MsgBox::IdNo);
        EXPECT_EQ(avisos(cambiado) - antes, c.otro ? 1 : 0);
        EXPECT_DOUBLE_EQ(confirmado(1, 'A'), c.confirmadoA);
        EXPECT_FALSE(db().defaultTransaction().inTransaction());
    }
}

// Cancel after marking, or "No" to the received-goods question, leaves the order as it was.
TEST_F(ConfirmacionPedidoTest, CancelOrNoRollsEverythingBack)
{
    ejecuta([](TFrConfirmacionPedido &f) {
        f.AcPedidoCompleta->trigger();
        f.CBAcumular->setChecked(false);
        f.BBTCancelar->click();
        return f.result();
    });
    EXPECT_DOUBLE_EQ(confirmado(1, 'A'), 0);
    EXPECT_EQ(pedidos(), 1);

    sql(QStringLiteral("UPDATE TDETALLEPEDIDOCOMPRA SET TAS = 1 WHERE CODIGO = 2"));
    dialogos->answerBox(MsgBox::IdNo, QStringLiteral("El pedido tiene cantidades recibidas"));
    TRegistroVentanas::Ejecutar(QStringLiteral("AccionDocumento.AcConfirmarPedido"), nullptr,
                                {{QStringLiteral("dataset"), QVariant::fromValue<QObject *>(&dm->TPedidoCompra)}});
    EXPECT_EQ(pedidos(), 1);
    EXPECT_FALSE(db().defaultTransaction().inTransaction());
}

// The scanner file: repeated codes add up, an unknown code and one of an article not in the order
// are logged "Error: " with the code and the rest goes on; prices stay unless "Confirmar Precios".
TEST_F(ConfirmacionPedidoTest, ScannerFileConfirmsByBarCode)
{
    qputenv("XDG_DATA_HOME", tmp.filePath(QStringLiteral("datos")).toUtf8());
    const QString csv = tmp.filePath(QStringLiteral("confirmacion.csv"));
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("8400000000011;2;99;5;\r\n8400000000011;1,5\r\n\r\n9999999999999;1\r\n8400000000028;3\r\n");
    }
    QString log;
    ejecuta([&](TFrConfirmacionPedido &f) {
        f.ElegirFichero = [&] { return csv; };
        f.AbrirLog = [&](const QString &ruta) {
            QFile l(ruta);
            if (l.open(QIODevice::ReadOnly))
                log = QString::fromUtf8(l.readAll());
        };
        f.AcImportarCSV->trigger();
        EXPECT_EQ(f.LRegistros->text(), QStringLiteral("5"));
        EXPECT_EQ(f.LActual->text(), QStringLiteral("8400000000028"));
        return acepta(f);
    }, MsgBox::IdYes);
    qunsetenv("XDG_DATA_HOME");
    EXPECT_DOUBLE_EQ(confirmado(1, 'A'), 3.5);
    EXPECT_DOUBLE_EQ(confirmado(1, 'B'), 3);
    EXPECT_DOUBLE_EQ(comprometido(QStringLiteral("SELECT PRECIO FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 1")).toDouble(), 10);
    EXPECT_TRUE(log.contains(QStringLiteral("Error: 9999999999999"))) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Confirmado.")), 3) << log.toStdString();
}

// One bar code at a time, as the import confirms each line of the file: the code's size adds up
// in the first line of its article and colour; refusals say why and change nothing; prices only
// with "Confirmar Precios"; an annulled code asks first.
TEST_F(ConfirmacionPedidoTest, ConfirmarCodigoBarrasCases)
{
    for (const char *s : {"INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (2, 'ROJO')",
                          "INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, ANULADO) VALUES ('8400000000035', 'CAM', 'C', 1, 1)",
                          "INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, ANULADO) VALUES ('8400000000042', 'PAN', 'A', 2, 0)",
                          "INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, ANULADO) VALUES ('8400000000059', 'CAM', 'Z', 1, 0)"})
        sql(QString::fromLatin1(s));
    db().defaultTransaction().start();
    TFrConfirmacionPedido f;
    // The grid pairs each ordered size (titled after the line's article, not editable) with its
    // confirmed one (no title), then "T", "TS", price and discount.
    {
        DataSetModel &m = *f.DBGLineas->dataModel();
        const QStringList c = m.columns();
        ASSERT_EQ(c.size(), 29);
        EXPECT_EQ(c.mid(0, 5), (QStringList{"C_ARTICULO", "C_COLOR", "COLOR", "TA", "TAR"}));
        EXPECT_EQ(c.mid(25), (QStringList{"CANTIDAD", "CANTIDADSERVIDA", "PRECIO", "DESCUENTO"}));
        const QStringList nombres = TTallas::NombresTallas(dm->Tallas.NombreTallas(QStringLiteral("CAM")));
        ASSERT_FALSE(nombres.value(0).isEmpty());
        EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Color"));
        EXPECT_EQ(m.headerData(3, Qt::Horizontal).toString(), nombres.value(0));
        EXPECT_EQ(m.headerData(6, Qt::Horizontal).toString().trimmed(), QString());
        EXPECT_EQ(m.headerData(25, Qt::Horizontal).toString(), QStringLiteral("T"));
        EXPECT_EQ(m.headerData(26, Qt::Horizontal).toString(), QStringLiteral("TS"));
        QStyleOptionViewItem o;
        EXPECT_EQ(f.DBGLineas->itemDelegateForColumn(3)->createEditor(f.DBGLineas, o, m.index(0, 3)), nullptr);
        EXPECT_TRUE(m.flags(m.index(0, 4)) & Qt::ItemIsEditable);
        EXPECT_FALSE(m.flags(m.index(0, 2)) & Qt::ItemIsEditable);
    }
    auto linea = [this](const char *campo) {
        return db().selectValue(QStringLiteral("SELECT COALESCE(%1, 0) FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 1").arg(QLatin1String(campo))).toDouble();
    };
    struct Caso {
        const char *codigo;
        double cantidad;
        bool precios;
        int respuesta;   // to the annulled-code question; 0: none asked
        bool ok;
        const char *texto;   // contained in the text
        double tar, tbr, tcr, precio;
    } casos[] = {
        {" 8400000000011 ", 2, false, 0, true, "Confirmado.", 2, 0, 0, 10},
        {"8400000000011", 1.5, false, 0, true, "Confirmado.", 3.5, 0, 0, 10},
        {"8400000000028", 4, false, 0, true, "confirmado en mayor cantidad (4) que la pedida (3). Confirmado.", 3.5, 4, 0, 10},
        {"9999999999999", 1, false, 0, false, "no existe", 3.5, 4, 0, 10},
        {"8400000000035", 1, false, MsgBox::IdNo, false, "anulación", 3.5, 4, 0, 10},
        {"8400000000035", 1, false, MsgBox::IdYes, true, "confirmado en mayor cantidad (1) que la pedida (0). Confirmado.", 3.5, 4, 1, 10},
        {"8400000000042", 1, false, 0, false, "no está en el pedido", 3.5, 4, 1, 10},
        {"8400000000059", 1, false, 0, false, "talla válida", 3.5, 4, 1, 10},
        {"8400000000011", 1, true, 0, true, "Confirmado.", 4.5, 4, 1, 12.5},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.codigo);
        f.cantidad = c.cantidad;
        f.precio = 12.5;
        f.descuento = 3;
        f.CBConfirmarPrecios->setChecked(c.precios);
        if (c.respuesta)
            dialogos->answerBox(c.respuesta, QStringLiteral("anulado"));
        QString texto;
        EXPECT_EQ(f.ConfirmarCodigoBarras(QString::fromLatin1(c.codigo), texto), c.ok);
        EXPECT_TRUE(texto.contains(QString::fromUtf8(c.texto))) << texto.toStdString();
        EXPECT_DOUBLE_EQ(linea("TAR"), c.tar);
        EXPECT_DOUBLE_EQ(linea("TBR"), c.tbr);
        EXPECT_DOUBLE_EQ(linea("TCR"), c.tcr);
        EXPECT_DOUBLE_EQ(linea("PRECIO"), c.precio);
    }
    EXPECT_DOUBLE_EQ(linea("DESCUENTO"), 3);
    EXPECT_DOUBLE_EQ(db().selectValue(QStringLiteral("SELECT COALESCE(TAR, 0) FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 2")).toDouble(), 0);
    f.reject();
}

// Typed into the grid on a comma workstation, "." is the decimal separator: in a cell being
// edited and as the key that starts the edit; the value reaches the order line, and Enter moves
// on as Tab.
TEST_F(ConfirmacionPedidoTest, TypedPointBecomesTheDecimalComma)
{
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    db().defaultTransaction().start();
    TFrConfirmacionPedido f;
    f.show();
    f.activateWindow();
    QApplication::processEvents();
    DBGrid &g = *f.DBGLineas;
    DataSetModel &m = *g.dataModel();
    auto teclea = [](const QString &texto) {
        for (const QChar c : texto) {
            QWidget *w = QApplication::focusWidget();
            ASSERT_NE(w, nullptr);
            const int k = c == QLatin1Char('.') ? int(Qt::Key_Period) : int(c.unicode());
            QKeyEvent ev(QEvent::KeyPress, k, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &ev);
        }
        QWidget *w = QApplication::focusWidget();
        QKeyEvent intro(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w, &intro);
    };
    struct Caso {
        const char *columna, *teclas;
        double valor;
    } casos[] = {
        {"PRECIO", "12.5", 12.5},
        {"DESCUENTO", ".25", 0.25},
        {"TAR", "2.5", 2.5},
        {"TBR", "3", 3},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.columna);
        const int col = m.columnOf(QLatin1String(c.columna));
        ASSERT_GE(col, 0);
        g.setFocus();
        g.setCurrentIndex(m.index(0, col));
        QApplication::processEvents();
        teclea(QLatin1String(c.teclas));
        QApplication::processEvents();
        // Enter moved on to the next cell that takes text (from the last one, to the next line's
        // first) and left the window open.
        EXPECT_TRUE(f.isVisible());
        int siguiente = col + 1;
        while (siguiente < m.columnCount() && !m.esEditable(siguiente))
            ++siguiente;
        EXPECT_EQ(g.currentIndex(), siguiente < m.columnCount() ? m.index(0, siguiente) : m.index(1, m.columnOf(QStringLiteral("TAR"))));
        ASSERT_TRUE(f.tabladatos->locate(QStringLiteral("CODIGO"), 1));
        EXPECT_DOUBLE_EQ(f.tabladatos->fieldValue(QLatin1String(c.columna)).toDouble(), c.valor);
    }
    // Down on the last line, with a value typed in it: the value is kept and no line is added.
    g.setFocus();
    g.setCurrentIndex(m.index(1, m.columnOf(QStringLiteral("TAR"))));
    QApplication::processEvents();
    {
        QKeyEvent siete(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
        QApplication::sendEvent(&g, &siete);
        QKeyEvent abajo(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &abajo);
    }
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_NE(f.tabladatos->state(), DataSetState::Insert);
    EXPECT_DOUBLE_EQ(db().selectValue(QStringLiteral("SELECT TAR FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 2")).toDouble(), 7);
    ASSERT_TRUE(f.tabladatos->locate(QStringLiteral("CODIGO"), 1));
    if (f.tabladatos->isEditing())
        f.tabladatos->post();
    EXPECT_DOUBLE_EQ(db().selectValue(QStringLiteral("SELECT PRECIO FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 1")).toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(db().selectValue(QStringLiteral("SELECT TAR FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 1")).toDouble(), 2.5);
    f.reject();
}

// The colour-name column shows each line's colour by name: read with the order's lines, after a
// refresh when a colour was renamed, and at once for a colour typed on a line.
TEST_F(ConfirmacionPedidoTest, GridShowsTheColourName)
{
    for (const char *s : {"INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (2, 'ROJO')",
                          "INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (3, 'VERDE')",
                          "INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) "
                          "VALUES (3, 1, 'PAN', 2, 1, 1, 20, 1)"})
        sql(QString::fromLatin1(s));
    db().defaultTransaction().start();
    TFrConfirmacionPedido f;
    DataSetModel &m = *f.DBGLineas->dataModel();
    const int col = m.columnOf(QStringLiteral("color"));
    ASSERT_EQ(col, 2);
    auto nombres = [&] {
        QStringList r;
        for (int i = 0; i < m.rowCount(); ++i)
            r << m.data(m.index(i, col)).toString();
        return r.join(QLatin1Char('|'));
    };
    EXPECT_EQ(nombres(), QStringLiteral("AZUL|AZUL|ROJO"));
    db().executeSql(QStringLiteral("UPDATE TCOLOR SET DESCRIPCION = 'GRANATE' WHERE CODIGO = 2"));
    f.tabladatos->refresh();
    EXPECT_EQ(nombres(), QStringLiteral("AZUL|AZUL|GRANATE"));
    ASSERT_TRUE(f.tabladatos->locate(QStringLiteral("CODIGO"), 1));
    f.tabladatos->edit();
    f.tabladatos->setFieldValue(QStringLiteral("C_COLOR"), 3);
    EXPECT_EQ(f.tabladatos->fieldValue(QStringLiteral("color")).toString(), QStringLiteral("VERDE"));
    f.tabladatos->cancel();
    EXPECT_EQ(f.tabladatos->fieldValue(QStringLiteral("color")).toString(), QStringLiteral("AZUL"));
    f.reject();
}

// No file chosen: nothing happens. A file that is not there: "El fichero no existe", and the last
// import's log is neither rewritten nor opened.
TEST_F(ConfirmacionPedidoTest, ImportWithoutAFileKeepsTheLastLog)
{
    qputenv("XDG_DATA_HOME", tmp.filePath(QStringLiteral("datos")).toUtf8());
    db().defaultTransaction().start();
    TFrConfirmacionPedido f;
    const QString log = QDir(TUtilFicheros::RoamingDir()).filePath(QStringLiteral("logimp.txt"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(log).absolutePath()));
    {
        QFile l(log);
        ASSERT_TRUE(l.open(QIODevice::WriteOnly));
        l.write("OK - anterior\r\n");
    }
    int abiertos = 0;
    f.AbrirLog = [&](const QString &) { ++abiertos; };
    f.ElegirFichero = [] { return QString(); };
    f.AcImportarCSV->trigger();
    f.ElegirFichero = [this] { return tmp.filePath(QStringLiteral("no-esta.csv")); };
    dialogos->answerBox(MsgBox::IdOk, QStringLiteral("El fichero no existe"));
    f.AcImportarCSV->trigger();
    EXPECT_EQ(dialogos->pending(), 0);
    EXPECT_EQ(abiertos, 0);
    QFile l(log);
    ASSERT_TRUE(l.open(QIODevice::ReadOnly));
    EXPECT_EQ(l.readAll(), QByteArray("OK - anterior\r\n"));
    EXPECT_DOUBLE_EQ(db().selectValue(QStringLiteral("SELECT COALESCE(TAR, 0) FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 1")).toDouble(), 0);
    f.reject();
    qunsetenv("XDG_DATA_HOME");
}

} // namespace
