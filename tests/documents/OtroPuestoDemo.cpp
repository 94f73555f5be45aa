#include "OtroPuestoDemo.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"

#include <QApplication>

namespace qvtest {

namespace {

const QString kCambiado = QStringLiteral("Otro puesto ha cambiado o borrado este documento");

} // namespace

QStringList OtroPuestoDemo::filas(std::initializer_list<const char *> consultas)
{
    const std::unique_ptr<Connection> otra = otroPuesto();
    TransactionGuard g(otra->defaultTransaction());
    QStringList r;
    for (const char *sql : consultas) {
        Statement st(*otra, &otra->defaultTransaction());
        st.prepare(QString::fromLatin1(sql));
        st.execute();
        Row fila;
        while (st.fetch(fila)) {
            QStringList c;
            for (const QVariant &x : std::as_const(fila))
                c << (x.isNull() ? QStringLiteral("-") : x.toString());
            r << c.join(u' ');
        }
    }
    return r;
}

QStringList OtroPuestoDemo::lineasVistas(QWidget &d, const Ventana &v)
{
    QStringList r;
    auto *g = d.findChild<DBGrid *>(v.rejilla);
    EXPECT_NE(g, nullptr) << qPrintable(v.rejilla);
    if (!g)
        return r;
    const QAbstractItemModel &m = *g->model();
    const int articulo = g->dataModel()->columnOf(QStringLiteral("C_ARTICULO"));
    const int ta = g->dataModel()->columnOf(QStringLiteral("TA"));
    for (int fila = 0; fila < m.rowCount(); ++fila)
        r << m.index(fila, articulo).data().toString().trimmed() + u' ' + m.index(fila, ta).data().toString().trimmed();
    return r;
}

void OtroPuestoDemo::cambiaUnidades(QDialog &d, const Ventana &v, const QString &articulo, const QString &unidades,
                                    const QString &siguiente)
{
    eligeFila(d, v.rejilla, {QStringLiteral("C_ARTICULO")}, {articulo});
    auto *g = d.findChild<DBGrid *>(v.rejilla);
    ASSERT_NE(g, nullptr);
    escribeEnRejilla(d, v.rejilla, g->dataSet()->currentRow(), QStringLiteral("TA"), unidades);
    eligeFila(d, v.rejilla, {QStringLiteral("C_ARTICULO")}, {siguiente});
}

void OtroPuestoDemo::borraLinea(QDialog &d, const Ventana &v, const QString &articulo)
{
    eligeFila(d, v.rejilla, {QStringLiteral("C_ARTICULO")}, {articulo});
    usuario().consiente(true);
    pulsaEn(d, v.borra);
    usuario().consiente(false);
}

void OtroPuestoDemo::anadeLinea(QDialog &d, const Ventana &v, const QString &articulo, const QString &color, const QString &unidades,
                                const QString &siguiente)
{
    eligeFila(d, v.rejilla, {QStringLiteral("C_ARTICULO")}, {siguiente});
    auto *g = d.findChild<DBGrid *>(v.rejilla);
    ASSERT_NE(g, nullptr);
    if (v.anade.isEmpty())
        g->dataSet()->append();
    else
        pulsaEn(d, v.anade);
    const int fila = g->dataSet()->currentRow();
    for (const auto &[campo, texto] : {std::pair{QStringLiteral("C_ARTICULO"), articulo}, std::pair{QStringLiteral("C_COLOR"), color},
                                       std::pair{QStringLiteral("TA"), unidades}})
        if (!texto.isEmpty())
            escribeEnRejilla(d, v.rejilla, fila, campo, texto);
    eligeFila(d, v.rejilla, {QStringLiteral("C_ARTICULO")}, {siguiente});
}

void OtroPuestoDemo::okRehusado(const Ventana &v, const QVariant &codigo, const Caso &c, const std::function<QStringList()> &estado)
{
    SCOPED_TRACE(c.nombre);
    QStringList trasOtro;
    int resultado = -1;
    bool abierta = false, parada = false;
    const Visto visto = abre(v.menu, QStringLiteral("AcModificacion"), v.forma, [&](QDialog &d) {
        d.show();
        QApplication::processEvents();
        c.trabajo(d);
        EXPECT_EQ(lineasVistas(d, v).join(u'|').toStdString(), c.lineas.join(u'|').toStdString());
        // The user stops: nothing of the document stays locked, the other workstation writes at once.
        pausa();
        parada = db().defaultTransaction().engineReleased();
        ejecuta(QString::fromLatin1(c.otro));
        trasOtro = estado();
        usuario().visto.avisos.clear();
        pulsaEn(d, QStringLiteral("BBTOk"));
        abierta = d.isVisible();
        EXPECT_EQ(usuario().visto.avisos.filter(kCambiado).size(), 1) << qPrintable(usuario().visto.avisos.join(u'\n'));
        EXPECT_EQ(estado().join(u'\n').toStdString(), trasOtro.join(u'\n').toStdString());
        // Its work still there, for the user to read before cancelling.
        EXPECT_EQ(lineasVistas(d, v).join(u'|').toStdString(), c.lineas.join(u'|').toStdString());
        EXPECT_TRUE(db().defaultTransaction().inTransaction());
        usuario().consiente(true);
        pulsaEn(d, QStringLiteral("BBTCancelar"));
        usuario().consiente(false);
        resultado = d.result();
        return resultado;
    }, codigo);
    EXPECT_TRUE(parada);
    EXPECT_TRUE(abierta);
    EXPECT_EQ(resultado, int(QDialog::Rejected));
    EXPECT_EQ(estado().join(u'\n').toStdString(), trasOtro.join(u'\n').toStdString());
    EXPECT_FALSE(db().defaultTransaction().inTransaction());
    EXPECT_TRUE(textosAjenos(visto).isEmpty()) << qPrintable(textosAjenos(visto).join(u'\n'));
    // As the message says: cancelled and opened again, the document is as the other workstation left it.
    if (c.reabierta.isEmpty())
        return;
    QStringList vistas;
    abre(v.menu, QStringLiteral("AcModificacion"), v.forma, [&](QDialog &d) {
        d.show();
        QApplication::processEvents();
        vistas = lineasVistas(d, v);
        return int(QDialog::Rejected);
    }, codigo);
    EXPECT_EQ(vistas.join(u'|').toStdString(), c.reabierta.join(u'|').toStdString());
}

int OtroPuestoDemo::okTrasOtro(const Ventana &v, const QVariant &codigo, const Trabajo &trabajo, const QString &otro, Visto *visto)
{
    int resultado = -1;
    const Visto visto0 = abre(v.menu, QStringLiteral("AcModificacion"), v.forma, [&](QDialog &d) {
        d.show();
        QApplication::processEvents();
        trabajo(d);
        pausa();
        EXPECT_TRUE(db().defaultTransaction().engineReleased());
        ejecuta(otro);
        pulsaEn(d, QStringLiteral("BBTOk"));
        resultado = d.result();
        return resultado;
    }, codigo);
    EXPECT_TRUE(visto0.avisos.filter(kCambiado).isEmpty()) << qPrintable(visto0.avisos.join(u'\n'));
    if (visto)
        *visto = visto0;
    return resultado;
}

} // namespace qvtest
