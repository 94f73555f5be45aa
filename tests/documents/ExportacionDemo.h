#pragma once
// The accounting exports as a back office runs them from the main window (the wizard's pages
// filled in as a user does), and their files read back as the accounting program would: every line
// of its width, in Windows-1252, every entry balanced. A mixin over any demo session fixture.
#include "demo/SesionDemo.h"

#include "documents/accounting/TFRExportarMasterRec.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QSet>
#include <QStackedWidget>
#include <QStringDecoder>
#include <gtest/gtest.h>

namespace qvtest {

template <class Base>
class ExportacionDemo : public Base
{
protected:
    QString carpetaConta() const { return this->tmp.filePath(QStringLiteral("conta")); }
    QByteArray fichero(const char *n) const
    {
        QFile f(QDir(carpetaConta()).filePath(QString::fromLatin1(n)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The lines of a file, each ending in CR LF, decoded from Windows-1252 (a byte it lacks fails).
    static QStringList lineasCp1252(const QByteArray &b)
    {
        EXPECT_TRUE(b.endsWith("\r\n"));
        QStringDecoder cp1252("windows-1252");
        const QString t = cp1252.decode(b);
        EXPECT_FALSE(cp1252.hasError());
        QStringList r = t.split(QStringLiteral("\r\n"));
        r.removeLast();
        for (const QString &l : r)
            EXPECT_FALSE(l.contains(QLatin1Char('\n')) || l.contains(QLatin1Char('\r')));
        return r;
    }
    // The fields of a comma-separated line, quotes kept (a decimal comma is inside them).
    static QStringList campos(const QString &l)
    {
        QStringList r{QString()};
        bool dentro = false;
        for (const QChar c : l) {
            if (c == QLatin1Char('"'))
                dentro = !dentro;
            if (c == QLatin1Char(',') && !dentro)
                r << QString();
            else
                r.last() += c;
        }
        return r;
    }
    static qint64 centimos(const QString &s) { return qRound64(s.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble() * 100); }

    // Runs the wizard of `accion` with these boxes ticked; the roots typed where a page asks, and
    // the dates "Desde" and "Hasta" when `fechas` gives them (as typed). It ends saying the export
    // is done, or, when `rechazo` is given, a box holding that text.
    Visto exporta(const char *accion, const QList<const char *> &casillas, const QString &rechazo = QString(),
                  const QStringList &fechas = {})
    {
        EXPECT_TRUE(QDir().mkpath(carpetaConta()));
        const QString nombre = QString::fromLatin1(accion) == QLatin1String("AcExportarContaplus")   ? QStringLiteral("TFRExportarContaplusRec")
                               : QString::fromLatin1(accion) == QLatin1String("AcExportarContapro") ? QStringLiteral("TFRExportarContaproRec")
                                                                                                     : QStringLiteral("TFRExportarScPlus");
        this->usuario().alAbrir(nombre, [&](QDialog &d) {
            auto &w = static_cast<TFRExportarMasterRec &>(d);
            d.show();
            QApplication::processEvents();
            for (const char *c : casillas)
                w.findChild<QCheckBox *>(QString::fromLatin1(c))->setChecked(true);
            const std::pair<QLineEdit *, const char *> raices[] = {
                {w.EVentas3, "700"}, {w.EClientes3, "430"}, {w.EIvaR3, "477"},  {w.ERecargoR3, "477"},   {w.ECompras3, "600"},
                {w.EProveedores3, "400"}, {w.EIvaS3, "472"}, {w.ERecargoS3, "472"}, {w.ERetencionC3, "475"}};
            for (int paso = 0; paso < 8 && w.Notebook->currentIndex() != w.PaginaUltima(); ++paso) {
                if (fechas.size() == 2 && w.Notebook->currentWidget()->isAncestorOf(w.DEDesde)) {
                    escribe(w, w.DEDesde->objectName(), fechas[0]);
                    escribe(w, w.DEHasta->objectName(), fechas[1]);
                }
                for (const auto &[e, v] : raices)
                    if (e->isVisibleTo(&w) && w.Notebook->currentWidget()->isAncestorOf(e) && e->text().isEmpty())
                        escribe(w, e->objectName(), QString::fromLatin1(v));
                pulsaEn(w, QStringLiteral("BBSiguiente"));
            }
            escribe(w, QStringLiteral("EDirectorio"), carpetaConta());
            if (rechazo.isEmpty())
                this->usuario().responde(QStringLiteral("Proceso de exportación realizado correctamente"), MsgBox::IdOk);
            pulsaEn(w, QStringLiteral("BBSiguiente"));
            return d.isVisible() ? int(QDialog::Rejected) : d.result();
        });
        const Visto v = this->pulsa(QString::fromLatin1(accion));
        this->usuario().quitar(nombre);
        const QString esperado = rechazo.isEmpty() ? QStringLiteral("Proceso de exportación realizado correctamente") : rechazo;
        EXPECT_TRUE(v.avisos.join(u'\n').contains(esperado)) << accion << ": " << v.avisos.join(u'\n').toStdString();
        EXPECT_TRUE(SesionDemo::textosAjenos(v).isEmpty()) << SesionDemo::textosAjenos(v).join(u'\n').toStdString();
        return v;
    }

    // XDiario.txt: lines of 287 characters in euros, each entry balanced. Returns the accounts used.
    QSet<QString> diarioContaplus()
    {
        const QStringList diario = lineasCp1252(fichero("XDiario.txt"));
        EXPECT_FALSE(diario.isEmpty());
        QMap<QString, qint64> saldo;
        QSet<QString> cuentas;
        for (const QString &l : diario) {
            EXPECT_EQ(l.size(), 287) << l.toStdString();
            EXPECT_EQ(l.mid(237, 1), QStringLiteral("2"));   // euros
            EXPECT_EQ(l.right(1), QStringLiteral("F"));
            cuentas.insert(l.mid(14, 12).trimmed());
            saldo[l.left(6).trimmed()] += centimos(l.mid(238, 16)) - centimos(l.mid(254, 16));
        }
        for (auto it = saldo.cbegin(); it != saldo.cend(); ++it)
            EXPECT_EQ(it.value(), 0) << "asiento " << it.key().toStdString();
        return cuentas;
    }
    // XSubcta.txt: lines of 160 characters. Returns the sub-accounts it holds.
    QSet<QString> subcuentasContaplus()
    {
        QSet<QString> r;
        for (const QString &l : lineasCp1252(fichero("XSubcta.txt"))) {
            EXPECT_EQ(l.size(), 160) << l.toStdString();
            r.insert(l.left(12).trimmed());
        }
        return r;
    }
    // apuntes.txt: nine quoted fields of fixed width, each entry balanced. Returns the accounts.
    QSet<QString> apuntesContapro()
    {
        QMap<QString, qint64> saldo;
        QSet<QString> cuentas;
        const QStringList l = lineasCp1252(fichero("apuntes.txt"));
        EXPECT_FALSE(l.isEmpty());
        for (const QString &x : l) {
            const QStringList c = campos(x);
            EXPECT_EQ(c.size(), 9) << x.toStdString();
            if (c.size() != 9)
                continue;
            cuentas.insert(c[2].mid(1, c[2].size() - 2));
            const qint64 importe = centimos(c[4].mid(1, c[4].size() - 2));
            saldo[c[0]] += c[3] == QLatin1String("\"D\"") ? importe : -importe;
            EXPECT_EQ(c[4].size(), 17) << x.toStdString();
            EXPECT_EQ(c[5].size(), 37) << x.toStdString();
        }
        for (auto it = saldo.cbegin(); it != saldo.cend(); ++it)
            EXPECT_EQ(it.value(), 0) << "asiento " << it.key().toStdString();
        return cuentas;
    }
    // The accounts of a Contapro sub-account file (plan.txt, auxiliar.txt).
    QSet<QString> cuentasContapro(const char *n)
    {
        QSet<QString> r;
        for (const QString &l : lineasCp1252(fichero(n)))
            r.insert(campos(l).value(0).remove(QLatin1Char('"')));
        return r;
    }
    // Conexion.txt: entry headers of 49 characters, lines of 107, VAT lines of 147; every entry
    // balanced before the next header. Returns the number of entries.
    int conexionScPlus()
    {
        const QStringList l = lineasCp1252(fichero("Conexion.txt"));
        EXPECT_FALSE(l.isEmpty());
        qint64 saldo = 0;
        int cabeceras = 0;
        for (const QString &x : l) {
            const QStringList c = x.split(QLatin1Char('|'));
            const QString tipo = c[0];
            if (tipo == QLatin1String("AS")) {
                EXPECT_EQ(saldo, 0) << "antes de la cabecera " << cabeceras;
                ++cabeceras;
                EXPECT_EQ(x.size(), 49) << x.toStdString();
                EXPECT_EQ(c.size(), 3);
            } else if (tipo == QLatin1String("AP")) {
                EXPECT_EQ(x.size(), 107) << x.toStdString();
                EXPECT_EQ(c.size(), 6);
                if (c.size() > 4)
                    saldo += centimos(c[4]);
            } else {
                EXPECT_TRUE(tipo == QLatin1String("IR") || tipo == QLatin1String("IE")) << x.toStdString();
                EXPECT_EQ(x.size(), 147) << x.toStdString();
                EXPECT_EQ(c.size(), 13);
                if (c.size() > 10) {
                    const qint64 cuota = centimos(c[9]) + centimos(c[10]);
                    saldo += tipo == QLatin1String("IR") ? -cuota : cuota;
                }
            }
        }
        EXPECT_EQ(saldo, 0);
        return cabeceras;
    }
};

} // namespace qvtest
