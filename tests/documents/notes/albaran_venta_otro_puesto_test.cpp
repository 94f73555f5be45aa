// A sales note open from its list (Ventas > Albaranes, "Modificar") while another workstation
// changes the same note: the window holds no row while the person types, so the other workstation
// writes at once; at OK the window finds its edits no longer touch the rows they touched and
// refuses, shows why, writes nothing, stays open with its work, and Cancel writes nothing either;
// opened again, the note shows what the other workstation left. A change to another note is no
// obstacle: OK stores the edit once.
#include "DocumentosDemo.h"

#include "documents/notes/TFrDatosAlbaranVenta.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"

#include <QApplication>
#include <QTest>

namespace albaran_otro_puesto {
namespace {

using qvtest::Visto;

const QString kMenuVenta = QStringLiteral("AcAlbaranes");
const QString kFormaVenta = QStringLiteral("TFrDatosAlbaranVenta");
const QString kCambiado = QStringLiteral("Otro puesto ha cambiado o borrado este documento");

class AlbaranOtroPuesto : public qvtest::DocumentosDemo
{
protected:
    void SetUp() override
    {
        DocumentosDemo::SetUp();
        if (HasFatalFailure())
            return;
        ejecuta(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO, C_DIVISA, FECHAALBARAN) "
                               "VALUES (901, 'A', 2, 1, 'EURO', '12/03/2026')"));
        ejecuta(QStringLiteral("INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA, "
                               "DESCRIPCION) VALUES (9011, 901, 'CAM001', 1, 1, 1, 11.57, 1, 'CAMISETA NEGRA')"));
        nota900();
    }

    // Note 900 as it was first stored: 2 of the black T-shirt in S, 1 white trainer in 36, their
    // stock taken by the lines' triggers (note 901 has one more of the T-shirt).
    void nota900()
    {
        ejecuta(QStringLiteral("DELETE FROM TALBARAN WHERE CODIGO = 900"));
        for (const char *s : {
                 "INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_FORMAPAGO, C_DIVISA, FECHAALBARAN) "
                 "VALUES (900, 'A', 2, 1, 'EURO', '12/02/2026')",
                 "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA, DESCRIPCION) "
                 "VALUES (9001, 900, 'CAM001', 1, 1, 2, 11.57, 1, 'CAMISETA NEGRA')",
                 "INSERT INTO TDETALLEALBARAN (CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA, DESCRIPCION) "
                 "VALUES (9002, 900, 'ZAP001', 2, 1, 1, 49.59, 1, 'ZAPATILLA BLANCA')",
             })
            ejecuta(QString::fromLatin1(s));
    }

    // Every row the window or the other workstation may touch, committed, as another workstation
    // reads them: the notes, their lines and the stock of the articles on them.
    QStringList estado()
    {
        const std::unique_ptr<Connection> otra = otroPuesto();
        TransactionGuard g(otra->defaultTransaction());
        QStringList filas;
        for (const char *sql : {
                 "SELECT 'N', CODIGO, C_CLIENTE, SUBTOTAL FROM TALBARAN WHERE CODIGO IN (900, 901) ORDER BY CODIGO",
                 "SELECT 'L', CODIGO, C_ALBARAN, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, TC, TD, TE, CANTIDAD "
                 "FROM TDETALLEALBARAN WHERE C_ALBARAN IN (900, 901) ORDER BY CODIGO",
                 "SELECT 'S', C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, TC, TD, TE, TF, TG, TH, STOCKACTUAL FROM TARTICULOALMACEN "
                 "WHERE C_ARTICULO IN ('CAM001', 'ZAP001') ORDER BY C_ARTICULO, C_COLOR, C_ALMACEN",
                 "SELECT 'T', CODIGO, STOCKTOTAL FROM TARTICULO WHERE CODIGO IN ('CAM001', 'ZAP001') ORDER BY CODIGO",
             }) {
            Statement st(*otra, &otra->defaultTransaction());
            st.prepare(QString::fromLatin1(sql));
            st.execute();
            Row r;
            while (st.fetch(r)) {
                QStringList c;
                for (const QVariant &v : std::as_const(r))
                    c << (v.isNull() ? QStringLiteral("-") : v.toString());
                filas << c.join(u' ');
            }
        }
        return filas;
    }
    // Units of the black T-shirt in S, in every warehouse, committed.
    int camisetas()
    {
        return comprometido(QStringLiteral("SELECT COALESCE(SUM(TA), 0) FROM TARTICULOALMACEN WHERE C_ARTICULO = 'CAM001' AND C_COLOR = 1"))
            .toInt();
    }
};

// What the user does in the note's lines before the other workstation writes.
void cambiaCantidad(TFrDatosAlbaranVenta &f)
{
    qvtest::eligeFila(f, QStringLiteral("RxDBGrid1"), {QStringLiteral("C_ARTICULO")}, {QStringLiteral("CAM001")});
    qvtest::escribeEnRejilla(f, QStringLiteral("RxDBGrid1"), f.TablaDatosDetalle->currentRow(), QStringLiteral("TA"), QStringLiteral("5"));
    // To the other line: the edited one is stored.
    qvtest::eligeFila(f, QStringLiteral("RxDBGrid1"), {QStringLiteral("C_ARTICULO")}, {QStringLiteral("ZAP001")});
}

void borraLinea(TFrDatosAlbaranVenta &f)
{
    qvtest::eligeFila(f, QStringLiteral("RxDBGrid1"), {QStringLiteral("C_ARTICULO")}, {QStringLiteral("CAM001")});
    qvtest::pulsaEn(f, QStringLiteral("SBBorrar"));
}

void anadeLinea(TFrDatosAlbaranVenta &f)
{
    qvtest::eligeFila(f, QStringLiteral("RxDBGrid1"), {QStringLiteral("C_ARTICULO")}, {QStringLiteral("ZAP001")});
    f.TablaDatosDetalle->append();
    // One of the black T-shirt in S, typed cell by cell.
    const int fila = f.TablaDatosDetalle->currentRow();
    for (const auto &[campo, texto] : {std::pair{"C_ARTICULO", "CAM001"}, std::pair{"C_COLOR", "1"}, std::pair{"TA", "1"}})
        qvtest::escribeEnRejilla(f, QStringLiteral("RxDBGrid1"), fila, QLatin1String(campo), QLatin1String(texto));
    qvtest::eligeFila(f, QStringLiteral("RxDBGrid1"), {QStringLiteral("C_ARTICULO")}, {QStringLiteral("ZAP001")});
}

// The window's lines as the user reads them: article and units of S, in order.
QStringList lineasVistas(TFrDatosAlbaranVenta &f)
{
    QStringList r;
    const QAbstractItemModel &m = *f.RxDBGrid1->model();
    const int articulo = f.RxDBGrid1->dataModel()->columnOf(QStringLiteral("C_ARTICULO"));
    const int ta = f.RxDBGrid1->dataModel()->columnOf(QStringLiteral("TA"));
    for (int fila = 0; fila < m.rowCount(); ++fila)
        r << m.index(fila, articulo).data().toString().trimmed() + u' ' + m.index(fila, ta).data().toString().trimmed();
    return r;
}

// The window's edit meets the other workstation's change of the same note at OK: refused with the
// document-changed text, nothing written, the window open with its work; Cancel writes nothing.
TEST_F(AlbaranOtroPuesto, OkRefusesWhenAnotherWorkstationChangedTheNoteAndWritesNothing)
{
    struct Caso {
        const char *nombre;
        void (*trabajo)(TFrDatosAlbaranVenta &);
        QStringList lineas;   // what the window shows after its work
        const char *otro;     // what the other workstation commits meanwhile
        QStringList reabierta;   // the lines the note shows opened again (none: it is gone)
    } casos[] = {
        {"cantidad de una linea borrada", cambiaCantidad, {"CAM001 5", "ZAP001 1"}, "DELETE FROM TDETALLEALBARAN WHERE CODIGO = 9001",
         {"ZAP001 1"}},
        {"linea borrada dos veces", borraLinea, {"ZAP001 1"}, "DELETE FROM TDETALLEALBARAN WHERE CODIGO = 9001", {"ZAP001 1"}},
        {"linea nueva de un albaran borrado", anadeLinea, {"CAM001 2", "ZAP001 1", "CAM001 1"}, "DELETE FROM TALBARAN WHERE CODIGO = 900",
         {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        nota900();
        QStringList trasOtro;
        int resultado = -1;
        bool abierta = false, parada = false;
        const Visto v = abre(kMenuVenta, QStringLiteral("AcModificacion"), kFormaVenta, [&](QDialog &d) {
            auto &f = static_cast<TFrDatosAlbaranVenta &>(d);
            d.show();
            QApplication::processEvents();
            c.trabajo(f);
            EXPECT_EQ(lineasVistas(f).join(u'|').toStdString(), c.lineas.join(u'|').toStdString());
            // The user stops: nothing of the note stays locked, the other workstation writes at once.
            pausa();
            parada = db().defaultTransaction().parked();
            ejecuta(QString::fromLatin1(c.otro));
            trasOtro = estado();
            usuario().visto.avisos.clear();
            qvtest::pulsaEn(f, QStringLiteral("BBTOk"));
            abierta = f.isVisible();
            EXPECT_EQ(usuario().visto.avisos.filter(kCambiado).size(), 1) << qPrintable(usuario().visto.avisos.join(u'\n'));
            EXPECT_EQ(estado().join(u'\n').toStdString(), trasOtro.join(u'\n').toStdString());
            // Its work still there, for the user to read before cancelling.
            EXPECT_EQ(lineasVistas(f).join(u'|').toStdString(), c.lineas.join(u'|').toStdString());
            EXPECT_TRUE(db().defaultTransaction().inTransaction());
            usuario().consiente(true);
            qvtest::pulsaEn(f, QStringLiteral("BBTCancelar"));
            usuario().consiente(false);
            resultado = f.result();
            return resultado;
        }, 900);
        EXPECT_TRUE(parada);
        EXPECT_TRUE(abierta);
        EXPECT_EQ(resultado, int(QDialog::Rejected));
        EXPECT_EQ(estado().join(u'\n').toStdString(), trasOtro.join(u'\n').toStdString());
        EXPECT_FALSE(db().defaultTransaction().inTransaction());
        EXPECT_TRUE(textosAjenos(v).isEmpty()) << qPrintable(textosAjenos(v).join(u'\n'));
        // As the message says: cancelled and opened again, the note is as the other workstation left it.
        if (c.reabierta.isEmpty())
            continue;
        QStringList vistas;
        abre(kMenuVenta, QStringLiteral("AcModificacion"), kFormaVenta, [&](QDialog &d) {
            d.show();
            QApplication::processEvents();
            vistas = lineasVistas(static_cast<TFrDatosAlbaranVenta &>(d));
            return int(QDialog::Rejected);
        }, 900);
        EXPECT_EQ(vistas.join(u'|').toStdString(), c.reabierta.join(u'|').toStdString());
    }
}

// Another note changed meanwhile is no obstacle: OK stores the quantity once and the stock moves
// once for each workstation's change.
TEST_F(AlbaranOtroPuesto, AChangeToAnotherNoteLetsOkStoreTheEditOnce)
{
    const int antes = camisetas();
    int resultado = -1;
    const Visto v = abre(kMenuVenta, QStringLiteral("AcModificacion"), kFormaVenta, [&](QDialog &d) {
        auto &f = static_cast<TFrDatosAlbaranVenta &>(d);
        d.show();
        QApplication::processEvents();
        cambiaCantidad(f);
        pausa();
        EXPECT_TRUE(db().defaultTransaction().parked());
        ejecuta(QStringLiteral("UPDATE TDETALLEALBARAN SET TA = 3 WHERE CODIGO = 9011"));
        qvtest::pulsaEn(f, QStringLiteral("BBTOk"));
        resultado = f.result();
        return resultado;
    }, 900);
    EXPECT_EQ(resultado, int(QDialog::Accepted));
    EXPECT_TRUE(v.avisos.filter(kCambiado).isEmpty()) << qPrintable(v.avisos.join(u'\n'));
    EXPECT_EQ(comprometido(QStringLiteral("SELECT TA FROM TDETALLEALBARAN WHERE CODIGO = 9001")).toInt(), 5);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT TA FROM TDETALLEALBARAN WHERE CODIGO = 9011")).toInt(), 3);
    EXPECT_EQ(comprometido(QStringLiteral("SELECT COUNT(*) FROM TDETALLEALBARAN WHERE C_ALBARAN = 900")).toInt(), 2);
    // 3 more on this note, 2 more on the other.
    EXPECT_EQ(camisetas(), antes - 3 - 2);
}

} // namespace
} // namespace albaran_otro_puesto

