// What every screen shows, looked at as a new user meets it on the demo, first in Spanish and then,
// after changing the workstation's language and starting again, in Basque, on a 1366x768 screen:
// every main-window action, every list with the record forms its "Nuevo" and "Modificar" open on a
// demo row, its print window with the preview of its first report, and every counter window; a
// ticket with a TicketBAI record is deleted from its list. Each window is checked for what a user
// reads (captions, hints, a list's own entries, a date's calendar opened, the report catalogue's
// names, every message box):
//   - its frame and its buttons lie inside the screen (less the desktop's panel and the title bar);
//   - no grid header, filter entry or caption is a database column or table name, nor a component's;
//   - in Basque, no text is still its Spanish original, and no word of it is a Spanish word of the
//     dictionary that no Basque text uses (proper names and codes aside);
//   - no message shows the engine's frame or English text; the refused deletion says its reason;
//   - a list shows the name beside the code of a small table, and yes/no columns as words;
//   - the calendar of an empty date marks today;
//   - amounts show the currency's decimals with the Spanish separator, headers are not cut;
//   - a day interval of a list finds the row stamped at 23:59 of its last day.
// The walk prints every finding and fails on any, except the few listed below as owned by work in
// progress elsewhere (each named by what it is).
#include "demo/SesionDemo.h"

#include "core/TIdioma.h"
#include "core/PresentacionCampos.h"
#include "core/TLocalConfig.h"
#include "data/TFRPral25TPV.h"
#include "pos/TCajaActual.h"
#include "pos/TVentaTicket.h"
#include "forms/framework/TPresentacionCodigos.h"
#include "forms/framework/TTFRBrowse.h"
#include "forms/framework/TTFRBrowseQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "support/RotulosVentana.h"

#include "platform/ui/DialogService.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <typeinfo>

namespace {

using qvtest::Visto;

// The screen the shops use, less the desktop's panel and the window's title bar.
constexpr int kAncho = 1366;
constexpr int kAlto = 768 - 40;

// Actions that leave the program, hand over to programs outside it or choose another company.
const QStringList kFueraDelRecorrido = {QStringLiteral("AcSalir"), QStringLiteral("AcAyuda"), QStringLiteral("AcEmpresas")};

// The ticket with a TicketBAI record the walk adds.
constexpr int kTicketFirmado = 99990;

// Grid columns (grid.field) whose cells are the program's own words, not the shop's data: the
// report catalogue's names and kinds, the invoice breakdown's concepts.
const QSet<QString> kCeldasDelPrograma = {
    QStringLiteral("DBGImpresos.MOSTRAR"), QStringLiteral("DBGImpresos.TIPO"), QStringLiteral("DBGListados.MOSTRAR"),
    QStringLiteral("DBGDesglose.VCONCEPTO")};

// Findings owned by work going on in other branches, by the start of their text; the coordinator
// empties this list as that work lands.
const QStringList kConocidos = {};

QString clave(const QString &t)
{
    QString k = TIdioma::QuitaAcentos(t).remove(u'&').trimmed().toUpper();
    while (k.endsWith(u':') || k.endsWith(u'.'))
        k.chop(1);
    return k.trimmed();
}

// Words a Basque screen must not show: every word of the Spanish texts of the dictionary (and the
// Spanish month and day names a calendar shows) that no Basque text of it uses. Proper names and
// the words both languages share are allowed.
class Castellano
{
public:
    Castellano()
    {
        const TIdioma d(QStringLiteral("ESP"));
        QSet<QString> eus;
        for (const char *paquete : {"label", "msg", "wrn", "rse"})
            for (const auto &fila : d.tabla(QString::fromLatin1(paquete)).filas) {
                for (const QString &p : palabras(fila.value(QStringLiteral("ESP"))))
                    m_esp.insert(p);
                for (const QString &p : palabras(fila.value(QStringLiteral("EUS"))))
                    eus.insert(p);
            }
        const QLocale es(QLocale::Spanish, QLocale::Spain);
        for (int m = 1; m <= 12; ++m)
            for (const QString &p : palabras(es.standaloneMonthName(m) + u' ' + es.monthName(m, QLocale::ShortFormat)))
                m_esp.insert(p);
        for (int dia = 1; dia <= 7; ++dia)
            for (const QString &p : palabras(es.dayName(dia) + u' ' + es.dayName(dia, QLocale::ShortFormat)))
                m_esp.insert(p);
        for (const QString &p : eus)
            m_esp.remove(p);
        // Names of places, programs and peers, and words Basque takes as they are.
        for (const char *p : {"TICKETBAI", "BATUZ", "GIPUZKOA", "ARABA", "BIZKAIA", "EXCEL", "CALC", "OPENOFFICE",
                              "SEPA", "IBAN", "BIC", "ESC", "EAN", "PDF", "SQL", "XML", "CSV", "MAIL", "EMAIL", "WEB", "QV",
                              "CONTAPLUS", "CONTAPRO", "SCPLUS", "DEMO", "FTP", "SMTP", "TBAI", "LROE", "QR", "BIZUM",
                              "ZEV", "KALVEX", "OUTLOOK", "WINDOWS", "CASHLOGY", "ANSI", "UTF", "OK", "TPV", "POS",
                              "FIREBIRD", "SYSDBA", "ADMIN", "INTERNET", "COPY"})
            m_esp.remove(QString::fromLatin1(p));
    }

    // The words of `texto` that are Spanish and not Basque.
    QStringList en(const QString &texto) const
    {
        QStringList r;
        if (texto.contains(u'@') || texto.contains(QLatin1String("://")))
            return r;   // an address
        for (const QString &p : palabras(texto))
            if (m_esp.contains(p))
                r << p;
        return r;
    }

private:
    static QStringList palabras(const QString &texto)
    {
        static const QRegularExpression palabra(QStringLiteral("[A-Za-z\\x{00C0}-\\x{00FF}]{3,}"));
        QStringList r;
        for (auto it = palabra.globalMatch(texto); it.hasNext();) {
            const QString original = it.next().captured();
            // An acronym or key in capitals (IVA, NIF, CIF) is a code, not a word.
            if (original == original.toUpper() && original.size() <= 4)
                continue;
            r << TIdioma::QuitaAcentos(original).toUpper();
        }
        return r;
    }

    QSet<QString> m_esp;
};

class Pantallas : public qvtest::SesionDemo
{
protected:
    // Tables and columns of the database that are no word of the label dictionary.
    void cargaNombres()
    {
        QSet<QString> palabras;
        const TIdioma d(QStringLiteral("ESP"));
        for (const auto &fila : d.tabla(QStringLiteral("label")).filas)
            palabras.insert(fila.value(QStringLiteral("ESP")).trimmed());
        for (const char *sql : {"SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
                                "SELECT DISTINCT TRIM(F.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS F JOIN RDB$RELATIONS R "
                                "ON R.RDB$RELATION_NAME = F.RDB$RELATION_NAME WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0"}) {
            Query q(db());
            q.setSql({QString::fromLatin1(sql)});
            q.open();
            for (q.first(); !q.eof(); q.next()) {
                const QString n = q.field(0)->asString().trimmed();
                m_crudos.insert(n);
                if (!palabras.contains(n))
                    m_nombres.insert(n);
            }
            q.close();
        }
    }

    // A text that is a column, table or component name rather than a caption.
    bool esNombreInterno(const QString &texto) const
    {
        static const QRegularExpression componente(QStringLiteral("^[TQ][A-Z][a-z][A-Za-z0-9_]*$"));
        static const QRegularExpression conGuion(QStringLiteral("^[A-Za-z0-9]*_[A-Za-z0-9_]*$"));
        const QString t = texto.trimmed();
        if (t.isEmpty())
            return false;
        if (componente.match(t).hasMatch() || conGuion.match(t).hasMatch())
            return true;
        if (t == t.toUpper() && m_crudos.contains(t) && m_nombres.contains(t))
            return true;
        return m_nombres.contains(clave(t)) && !t.contains(u' ');
    }

    void hallazgo(const QString &que)
    {
        // A list looked at again after its record forms closed reports what it still shows once.
        const QString t = QString(m_ruta).remove(QStringLiteral("/despues")) + QStringLiteral(": ") + que;
        if (!m_hallazgos.contains(t))
            m_hallazgos << t;
    }

    // Everything the user reads on `w`, checked.
    void inspecciona(QWidget &w)
    {
        const QString antes = m_ruta;
        ++m_ventanas;
        m_ruta += u'/' + (w.objectName().isEmpty() ? QString::fromLatin1(w.metaObject()->className()) : w.objectName());
        QApplication::processEvents();
        encaja(w);
        // A label of a class of its own shows data (a looked-up name); the about box shows the
        // program's version and database.
        QSet<QString> datos{QStringLiteral("<titulo>"), QStringLiteral("Version"), QStringLiteral("LDB"), QStringLiteral("LEmpresa"), QStringLiteral("LEstado")};
        for (QLabel *l : w.findChildren<QLabel *>())
            if (qstrcmp(l->metaObject()->className(), "QLabel") != 0)
                datos.insert(l->objectName());
        QStringList textos = RotulosVentana(w, datos);
        // Filter fields are captions too.
        for (QComboBox *c : w.findChildren<QComboBox *>()) {
            static const QRegularExpression filtro(QStringLiteral("^CB(Filtro|Tablas|Campo|Operador)"));
            if (filtro.match(c->objectName()).hasMatch())
                for (int i = 0; i < c->count(); ++i)
                    textos << c->itemText(i);
        }
        // What else a user reads: hints, the fixed entries of lists, a date's calendar.
        QStringList leidos = textos + otrosTextos(w, datos);
        leidos.removeDuplicates();
        for (const QString &t : leidos)
            if (esNombreInterno(t))
                hallazgo(QStringLiteral("nombre interno \"%1\"").arg(t));
        if (m_euskera) {
            const QSet<QString> es = m_espanol.value(m_ruta);
            for (const QString &t : leidos) {
                if (es.contains(t) && !EsNombreOCodigo(t))
                    hallazgo(QStringLiteral("en castellano \"%1\"").arg(t));
                else if (const QStringList p = m_castellano.en(t); !p.isEmpty())
                    hallazgo(QStringLiteral("en castellano \"%1\" (%2)").arg(t, p.join(u' ')));
            }
        } else {
            QSet<QString> &es = m_espanol[m_ruta];
            for (const QString &t : leidos)
                es.insert(t);
        }
        for (QTableView *g : w.findChildren<QTableView *>())
            if (g->isVisibleTo(&w))
                rejilla(*g);
        m_ruta = antes;
    }

    // Hints of actions and controls, the entries a list offers of its own (a caption such as "<no
    // filtrar>", not data), and the month and day names of each date's calendar.
    QStringList otrosTextos(QWidget &w, const QSet<QString> &datos)
    {
        QStringList r;
        const auto toma = [&](const QString &t) {
            const QString s = t.trimmed();
            if (std::any_of(s.begin(), s.end(), [](QChar c) { return c.isLetter(); }))
                r << s;
        };
        for (QAction *a : w.findChildren<QAction *>())
            if (!a->isSeparator() && !a->objectName().startsWith(QLatin1String("qt_")) && !datos.contains(a->objectName())
                && a->toolTip() != QString(a->text()).remove(u'&'))
                toma(a->toolTip());
        for (QWidget *x : w.findChildren<QWidget *>())
            if (!x->objectName().startsWith(QLatin1String("qt_")) && !datos.contains(x->objectName()))
                toma(x->toolTip());
        // A list's own entries: those of the filters (fields, operators) and the "<...>" ones
        // beside its data.
        // A plain list's entries in capitals are the shop's data as it typed them (a season, a
        // supplier); the rest are the program's.
        for (QComboBox *c : w.findChildren<QComboBox *>()) {
            static const QRegularExpression filtro(QStringLiteral("^CB(Filtro|Tablas|Campo|Operador|Operacion)"));
            const bool propias = filtro.match(c->objectName()).hasMatch();
            const bool simple = qstrcmp(c->metaObject()->className(), "QComboBox") == 0 && !datos.contains(c->objectName());
            for (int i = 0; i < c->count(); ++i) {
                const QString t = c->itemText(i);
                if (propias || t.startsWith(u'<') || (simple && (t != t.toUpper() || esNombreInterno(t))))
                    toma(t);
            }
        }
        // The title, unless it shows a record (a record form's title carries its state and data).
        if (!qobject_cast<QDialog *>(&w) || !w.inherits("TFRCustomDatos"))
            toma(w.windowTitle());
        // The program's own names in a grid: the report catalogue and the invoice's breakdown.
        for (QTableView *g : w.findChildren<QTableView *>()) {
            auto *m = qobject_cast<DataSetModel *>(g->model());
            if (!m || !g->isVisibleTo(&w))
                continue;
            for (int c = 0; c < m->columnCount(); ++c) {
                const QString campo = m->fieldAt(c) ? m->fieldAt(c)->fieldName() : QString();
                if (!kCeldasDelPrograma.contains(g->objectName() + u'.' + campo))
                    continue;
                for (int f = 0; f < m->rowCount(); ++f) {
                    ++m_celdas[g->objectName()];
                    toma(m->data(m->index(f, c)).toString());
                }
            }
        }
        // The first date a user can pick: its calendar opened as a click opens it.
        for (QDateEdit *d : w.findChildren<QDateEdit *>()) {
            if (!d->calendarPopup() || !d->isVisibleTo(&w) || !d->isEnabled() || d->isReadOnly())
                continue;
            const bool vacia = qobject_cast<DBDateEdit *>(d) && !static_cast<DBDateEdit *>(d)->value().isValid();
            QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(d->width() - 5, d->height() / 2));
            QCalendarWidget *c = d->calendarWidget();
            if (c && c->isVisible()) {
                ++m_calendarios;
                const QLocale l = c->locale();
                toma(l.standaloneMonthName(c->monthShown()));
                for (int dia = 1; dia <= 7; ++dia)
                    toma(l.dayName(dia, QLocale::ShortFormat));
                if (vacia && diaMarcado(*c) != QDate::currentDate())
                    hallazgo(QStringLiteral("el calendario de una fecha vacía marca el %1 como hoy")
                                 .arg(diaMarcado(*c).toString(QStringLiteral("dd/MM/yyyy"))));
            }
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            break;
        }
        return r;
    }

    // Frame and buttons inside the screen. A maximised window takes the screen it is on: what
    // it needs at least must fit, and its buttons lie inside it.
    void encaja(QWidget &w)
    {
        if (!w.isWindow())
            return;
        const QSize minimo = w.minimumSizeHint().expandedTo(w.minimumSize());
        if (minimo.width() > kAncho || minimo.height() > kAlto)
            hallazgo(QStringLiteral("no cabe: necesita %1x%2%3").arg(minimo.width()).arg(minimo.height()).arg(culpables(w)));
        const bool maximizada = w.windowState() & Qt::WindowMaximized;
        if (!maximizada && (w.width() > kAncho || w.height() > kAlto))
            hallazgo(QStringLiteral("se abre de %1x%2").arg(w.width()).arg(w.height()));
        const QSize previo = w.size();
        if (!maximizada) {
            w.resize(std::min(w.width(), kAncho), std::min(w.height(), kAlto));
            QApplication::processEvents();
        }
        const QRect dentro = maximizada ? QRect(QPoint(0, 0), w.size()) : QRect(0, 0, kAncho, kAlto);
        for (QAbstractButton *b : w.findChildren<QAbstractButton *>()) {
            if (!b->isVisibleTo(&w) || b->objectName().startsWith(QLatin1String("qt_")) || b->text().isEmpty())
                continue;
            // Inside a scroll area a button is reached by scrolling, except the window's own OK and
            // Cancel, which must be in sight.
            bool desplazable = false;
            for (QWidget *p = b->parentWidget(); p && p != &w && !desplazable; p = p->parentWidget())
                desplazable = qobject_cast<QAbstractScrollArea *>(p) != nullptr;
            if (desplazable && !esAceptarOCancelar(*b))
                continue;
            if (desplazable && b->visibleRegion().isEmpty())
                hallazgo(QStringLiteral("botón \"%1\" solo se ve desplazando").arg(b->text()));
            const QRect r(b->mapTo(&w, QPoint(0, 0)), b->size());
            if (!dentro.contains(r) || !QRect(QPoint(0, 0), w.size()).contains(r))
                hallazgo(QStringLiteral("botón \"%1\" fuera de la pantalla").arg(b->text()));
        }
        if (!maximizada)
            w.resize(previo);
    }

    // The innermost parts that need more than the screen's width or height, named: where to look.
    static QString culpables(QWidget &w)
    {
        const auto excede = [](QWidget *x) {
            const QSize m = x->minimumSizeHint().expandedTo(x->minimumSize());
            return m.width() > kAncho - 40 || m.height() > kAlto - 40;
        };
        QStringList r;
        for (QWidget *x : w.findChildren<QWidget *>()) {
            if (!x->isVisibleTo(&w) || !excede(x))
                continue;
            bool hijo = false;
            for (QWidget *y : x->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                hijo = hijo || (y->isVisibleTo(&w) && excede(y));
            if (!hijo) {
                const QSize m = x->minimumSizeHint().expandedTo(x->minimumSize());
                r << QStringLiteral("%1 %2x%3 %4")
                         .arg(x->objectName().isEmpty() ? QString::fromLatin1(x->metaObject()->className()) : x->objectName())
                         .arg(m.width())
                         .arg(m.height())
                         .arg(x->layout() ? QString::fromLatin1(typeid(*x->layout()).name()) : QString());
            }
        }
        r.removeDuplicates();
        return r.isEmpty() ? QString() : QStringLiteral(" (") + r.mid(0, 4).join(QStringLiteral(", ")) + u')';
    }

    static bool esAceptarOCancelar(const QAbstractButton &b)
    {
        static const QRegularExpression nombre(QStringLiteral("^(BBTOk|BBTCancelar|BBTAceptar|BBTCancel|BOk|BCancelar)$"));
        return nombre.match(b.objectName()).hasMatch();
    }

    // Headers wide enough, amounts with the currency's decimals and a comma.
    void rejilla(QTableView &g)
    {
        auto *m = qobject_cast<DataSetModel *>(g.model());
        if (!m)
            return;
        const QFontMetrics fm(g.horizontalHeader()->font());
        static const QRegularExpression puntoDecimal(QStringLiteral("^-?\\d+\\.(\\d{1,2}|\\d{4,})$"));
        static const QRegularExpression importe(QStringLiteral("^-?\\d{1,3}(\\.\\d{3})*,\\d{2}$"));
        for (int c = 0; c < m->columnCount(); ++c) {
            if (g.isColumnHidden(c))
                continue;
            const QString titulo = m->headerData(c, Qt::Horizontal).toString();
            if (g.columnWidth(c) + 2 < fm.horizontalAdvance(titulo) + 8 && g.columnWidth(c) > 0)
                hallazgo(QStringLiteral("columna \"%1\" cortada (%2 px)").arg(titulo).arg(g.columnWidth(c)));
            Field *f = m->fieldAt(c);
            if (!f)
                continue;
            if (f->fieldName().contains(QLatin1String("PASSWORD"), Qt::CaseInsensitive))
                hallazgo(QStringLiteral("contraseña a la vista en \"%1\"").arg(titulo));
            // A code of a small table shows its name; a yes/no column reads yes or no, not 1 or 0.
            static const QRegularExpression cifras(QStringLiteral("^\\s*-?\\d+\\s*$"));
            const QString columna = f->def().originColumn.isEmpty() ? f->fieldName() : f->def().originColumn;
            // In a list's grid (a line grid's codes are typed, its names beside them).
            const bool lista = qobject_cast<TTFRBrowse *>(g.window()) && g.objectName() == QLatin1String("DBGDatos");
            // A yes/no column, or a code of a small table, is one the database declares so.
            Connection *base = nullptr;
            if (auto *t = qobject_cast<Table *>(f->dataSet()))
                base = &t->connection();
            else if (auto *q = qobject_cast<Query *>(f->dataSet()))
                base = &q->connection();
            const bool codigo = lista && base && !TPresentacionCodigos::TablaDeCodigo(*base, f->def().originTable, columna).isEmpty();
            bool soloCeroUno = lista && base && !f->def().originTable.isEmpty()
                               && TPresentacionCodigos::EsSiNo(*base, f->def().originTable, columna) && m->rowCount() > 0;
            for (int r = 0; r < std::min(m->rowCount(), 5); ++r) {
                const QString v = m->data(m->index(r, c)).toString();
                if (codigo && cifras.match(v).hasMatch()) {
                    hallazgo(QStringLiteral("columna de código \"%1\" sin su nombre: %2").arg(titulo, v));
                    break;
                }
                soloCeroUno = soloCeroUno && (v == QLatin1String("0") || v == QLatin1String("1"));
            }
            if (soloCeroUno)
                hallazgo(QStringLiteral("columna sí/no \"%1\" con 0 y 1").arg(titulo));
            // Codes, figures and dates are read whole: a cut one reads as another.
            const bool entero = !fieldtype::isText(f->dataType()) || f->size() <= 20;
            const QFontMetrics fv(g.font());
            for (int r = 0; entero && r < std::min(m->rowCount(), 5); ++r) {
                const QString v = m->data(m->index(r, c)).toString();
                if (g.columnWidth(c) > 0 && fv.horizontalAdvance(v) + 6 > g.columnWidth(c)) {
                    hallazgo(QStringLiteral("valor \"%1\" cortado en \"%2\"").arg(v, titulo));
                    break;
                }
            }
            if (!fieldtype::isFloat(f->dataType()))
                continue;
            for (int r = 0; r < std::min(m->rowCount(), 5); ++r) {
                const QString v = m->data(m->index(r, c)).toString();
                if (v.isEmpty())
                    continue;
                if (puntoDecimal.match(v).hasMatch())
                    hallazgo(QStringLiteral("\"%1\" con punto decimal: %2").arg(titulo, v));
                else if (PresentacionCampos::EsImporte(*f) && !importe.match(v).hasMatch())
                    hallazgo(QStringLiteral("importe \"%1\" sin sus decimales: %2").arg(titulo, v));
            }
        }
    }

    // Each date entry of a list whose rows hold a time: a day interval on the day of its latest row
    // (by time of day) finds that row. Entries whose rows all fall on midnight hold no time.
    void intervaloDeDias(TTFRBrowseQuery &b)
    {
        if (!b.GBFiltroPeriodo->isVisibleTo(&b) || !b.QDatos->active() || b.QDatos->isEmpty())
            return;
        Query &q = *b.QDatos;
        // The entries are the list's visible date fields in their order (two may share a caption).
        QList<Field *> fechas;
        for (int c = 0; c < q.fieldCount(); ++c)
            if (q.field(c)->visible() && (q.field(c)->dataType() == FieldType::Date || q.field(c)->dataType() == FieldType::DateTime))
                fechas << q.field(c);
        const int previo = b.CBFiltroFechas->currentIndex();
        for (int i = 0; i < b.CBFiltroFechas->count() && i < fechas.size(); ++i) {
            b.CBFiltroFechas->setCurrentIndex(i);
            Field *campo = fechas.at(i);
            if (campo->displayLabel() != b.CBFiltroFechas->currentText()) {
                hallazgo(QStringLiteral("la entrada \"%1\" del intervalo no es el campo \"%2\"")
                             .arg(b.CBFiltroFechas->currentText(), campo->displayLabel()));
                continue;
            }
            const QString nombre = campo->fieldName();
            QDateTime ultimo;
            int n = 0;
            for (q.first(); !q.eof() && n < 300; q.next(), ++n) {
                const QDateTime v = campo->asDateTime();
                if (v.isValid() && v.time() != QTime(0, 0) && (!ultimo.isValid() || v.time() > ultimo.time()))
                    ultimo = v;
            }
            if (!ultimo.isValid())
                continue;
            b.DTPIni->setDate(ultimo.date());
            b.DTPFin->setDate(ultimo.date());
            b.CBPorPeriodo->setChecked(true);
            QApplication::processEvents();
            m_intervalos.insert(b.UsarEsteNombreDeFormulario + u'.' + nombre);
            if (!q.locate(nombre, ultimo))
                hallazgo(QStringLiteral("el intervalo %1 no halla la fila de las %2 (\"%3\")")
                             .arg(ultimo.date().toString(QStringLiteral("dd/MM/yyyy")), ultimo.time().toString(QStringLiteral("HH:mm")),
                                  campo->displayLabel()));
            b.CBPorPeriodo->setChecked(false);
            QApplication::processEvents();
        }
        b.CBFiltroFechas->setCurrentIndex(previo);
    }

    // The day a calendar marks: the cell its view stands on, on the page shown.
    static QDate diaMarcado(QCalendarWidget &c)
    {
        auto *vista = c.findChild<QTableView *>();
        if (!vista || !vista->currentIndex().isValid())
            return {};
        const int dia = vista->currentIndex().data().toInt();
        const QDate d(c.yearShown(), c.monthShown(), 1);
        return dia >= 1 && dia <= d.daysInMonth() ? QDate(c.yearShown(), c.monthShown(), dia) : QDate();
    }

    // A list as the user meets it: looked at, its day interval tried, "Nuevo" and "Modificar" on
    // its first row (each record form looked at as it shows and cancelled), and looked at again.
    void lista(QDialog &d)
    {
        auto *b = qobject_cast<TTFRBrowse *>(&d);
        const QString antes = m_ruta;
        ++m_listas;
        m_ruta += u'/' + d.objectName();
        if (auto *bq = qobject_cast<TTFRBrowseQuery *>(&d))
            intervaloDeDias(*bq);
        if (b) {
            for (const char *accion : {"AcAlta", "AcModificacion", "AcImprimir"}) {
                QAction *a = b->findChild<QAction *>(QString::fromLatin1(accion));
                if (!a || !a->isEnabled() || !a->isVisible())
                    continue;
                if (b->DatasetDatos() && b->DatasetDatos()->active())
                    b->DatasetDatos()->first();
                m_ruta = antes + u'/' + d.objectName() + u'/' + QString::fromLatin1(accion);
                a->trigger();
                QApplication::processEvents();
            }
            borra(*b);
            m_ruta = antes + u'/' + d.objectName() + QStringLiteral("/despues");
            inspecciona(d);
        }
        m_ruta = antes;
    }

    // A row whose deletion the database refuses, deleted from its list as a user does: the user
    // reads the refusal's own words, in his language, never the engine's frame.
    void borra(TTFRBrowse &b)
    {
        static const struct {
            const char *lista, *campo;
            int valor;
        } casos[] = {
            {"FRGestionDeTickets", "NUMEROTICKET", kTicketFirmado},
        };
        for (const auto &c : casos) {
            DataSet *ds = b.DatasetDatos();
            if (b.UsarEsteNombreDeFormulario.compare(QLatin1String(c.lista), Qt::CaseInsensitive) != 0 || !ds || !ds->active()
                || !ds->locate(QString::fromLatin1(c.campo), c.valor))
                continue;
            QAction *borrar = b.findChild<QAction *>(QStringLiteral("AcBorrar"));
            if (!borrar || !borrar->isEnabled())
                continue;
            m_ruta += QStringLiteral("/AcBorrar");
            // Refused before any question: nothing is asked.
            const qsizetype antes = usuario().visto.avisos.size();
            borrar->trigger();
            QApplication::processEvents();
            m_rechazos << usuario().visto.avisos.mid(antes).join(u'\n');
            m_ruta.chop(9);
        }
    }

    // The boxes the user read: no engine text, and in Basque no Spanish one (caption or text).
    void mensajes(const Visto &v)
    {
        for (const QString &ajeno : textosAjenos(v))
            hallazgo(QStringLiteral("mensaje \"%1\"").arg(ajeno));
        for (const QString &aviso : v.avisos) {
            const QString texto = aviso.section(QStringLiteral(" | "), 1);
            if (!m_euskera) {
                m_avisosEs.insert(texto);
                continue;
            }
            if (m_avisosEs.contains(texto))
                hallazgo(QStringLiteral("mensaje en castellano \"%1\"").arg(aviso));
            else if (const QStringList p = m_castellano.en(aviso); !p.isEmpty())
                hallazgo(QStringLiteral("mensaje en castellano \"%1\" (%2)").arg(aviso, p.join(u' ')));
        }
    }

    static bool esLista(const QDialog &d)
    {
        return qobject_cast<const TTFRBrowse *>(&d) || d.inherits("TFRGestionSimple") || d.inherits("TFrBrowseSimple");
    }

    // The walk of every main-window action in the language the program started in.
    void recorre()
    {
        // The morning's first step: the desk open, as the counter's windows expect it.
        usuario().alAbrir(QStringLiteral("TFRAbrirCierre"), [](QDialog &) { return int(QDialog::Accepted); });
        if (TCajaActual::Global() && TCajaActual::Global()->CierreActual(config().DefaultCaja(), false) < 1)
            TCajaActual::Global()->AbrirCaja(config().DefaultCaja());
        usuario().quitar(QStringLiteral("TFRAbrirCierre"));
        if (!m_euskera)
            filasALaNoche();
        int profundidad = 0;
        usuario().alMostrar = [this](QDialog &d) { inspecciona(d); };
        usuario().porDefecto = [this, &profundidad](QDialog &d) {
            ++profundidad;
            // Only the list the action opened is walked: pickers and lists inside it are looked at.
            if (esLista(d) && profundidad == 1)
                lista(d);
            for (const char *n : {"BBTCancelar", "BBTCancel", "BCancelar", "BTCancelar", "SBSalir", "BBTSalir"})
                if (auto *c = d.findChild<QAbstractButton *>(QString::fromLatin1(n)); c && c->isVisible() && c->isEnabled()) {
                    c->click();
                    break;
                }
            if (d.isVisible())
                d.reject();
            --profundidad;
            return int(QDialog::Rejected);
        };
        // The counter and the ticket window: each of their buttons pressed in turn, what they open
        // looked at and cancelled.
        const auto botones = [this](QDialog &d, const QStringList &salvo) {
            const QString antes = m_ruta;
            for (QAction *a : d.findChildren<QAction *>()) {
                if (!a->objectName().startsWith(QLatin1String("Ac")) || salvo.contains(a->objectName()) || !a->isEnabled())
                    continue;
                m_ruta = antes + u'/' + d.objectName() + u'/' + a->objectName();
                mensajes(pulsa(usuario(), a));
                if (!d.isVisible())
                    break;
            }
            m_ruta = antes;
        };
        usuario().alAbrir(QStringLiteral("TFRPralTPV"), [&](QDialog &d) {
            botones(d, {QStringLiteral("AcSalir"), QStringLiteral("AcCancelar"), QStringLiteral("AcCerrarCaja")});
            d.hide();
            return int(QDialog::Rejected);
        });
        usuario().alAbrir(QStringLiteral("TFRDatosTicket"), [&](QDialog &d) {
            botones(d, {QStringLiteral("AcCancelar"), QStringLiteral("AcCobrar"), QStringLiteral("AcSalir")});
            d.reject();
            return int(QDialog::Rejected);
        });
        // The print window of a list: its first report previewed, the preview looked at.
        usuario().alAbrir(QStringLiteral("FRImpresosDeForm"), [this](QDialog &d) {
            if (QAction *previo = d.findChild<QAction *>(QStringLiteral("AcPrevisualizar")); previo && previo->isEnabled()) {
                if (auto *g = d.findChild<QTableView *>(QStringLiteral("DBGImpresos")); g && g->model() && g->model()->rowCount() > 0) {
                    ++m_impresos;
                    previo->trigger();
                    QApplication::processEvents();
                }
            }
            return int(QDialog::Rejected);
        });
        m_ruta = QStringLiteral("TFRPral25TPV");
        inspecciona(ventana());
        for (QAction *a : ventana().findChildren<QAction *>()) {
            if (!a->objectName().startsWith(QLatin1String("Ac")) || kFueraDelRecorrido.contains(a->objectName()) || !a->isEnabled())
                continue;
            m_ruta = a->objectName();
            mensajes(pulsa(usuario(), a));
        }
        usuario().alMostrar = nullptr;
        usuario().porDefecto = nullptr;
        usuario().quitar(QStringLiteral("TFRPralTPV"));
        usuario().quitar(QStringLiteral("TFRDatosTicket"));
        usuario().quitar(QStringLiteral("FRImpresosDeForm"));
    }

    // Rows stamped at 23:59, one for each list column that holds a time of day: a ticket of today's
    // closing (with an amount handed over, so amounts show too) and its return, and a sales note
    // made at that minute. (A sold ticket's time is the moment of its sale and its record forbids
    // changing it: these are written as they would be stored.)
    void filasALaNoche()
    {
        const int caja = config().DefaultCaja();
        const int cierre = TCajaActual::Global()->CierreActual(caja, true);
        const QDateTime noche(QDate::currentDate(), QTime(23, 59));
        TransactionGuard g(db().defaultTransaction());
        for (int devolucion : {0, 1})
            db().executeSql(QStringLiteral(
                                "INSERT INTO TTICKET (CODIGO, C_SERIE, NUMEROTICKET, FECHAHORA, C_CIERRE, C_CLIENTE, C_FORMAPAGO, "
                                "C_AGENTE, ENTREGADO, RECTIFICATIVA, SERIEFACTURARECTIFICADA, NUMEROFACTURARECTIFICADA, "
                                "FECHAFACTURARECTIFICADA) SELECT (SELECT COALESCE(MAX(CODIGO), 0) + 1 FROM TTICKET), C_SERIE, "
                                "99998 + ?, ?, ?, C_CLIENTEDEFECTO, C_FORMAPAGODEFECTO, C_AGENTEDEFECTO, 103, ?, "
                                "IIF(CAST(? AS INTEGER) = 1, C_SERIE, NULL), IIF(CAST(? AS INTEGER) = 1, 99998, NULL), "
                                "IIF(CAST(? AS INTEGER) = 1, CAST(? AS TIMESTAMP), NULL) FROM TCAJA WHERE CODIGO = ?"),
                            {devolucion, noche, cierre, devolucion, devolucion, devolucion, devolucion, noche, caja});
        // A ticket whose TicketBAI record was signed at 03:42:41: it cannot be deleted.
        db().executeSql(QStringLiteral("INSERT INTO TTICKET (CODIGO, C_SERIE, NUMEROTICKET, FECHAHORA, C_CIERRE, C_CLIENTE, "
                                       "C_FORMAPAGO, C_AGENTE, ENTREGADO, IDTBAI, FECHATBAI) "
                                       "SELECT (SELECT COALESCE(MAX(CODIGO), 0) + 1 FROM TTICKET), C_SERIE, ?, ?, ?, "
                                       "C_CLIENTEDEFECTO, C_FORMAPAGODEFECTO, C_AGENTEDEFECTO, 10, 'TBAI-DEMO', ? FROM TCAJA "
                                       "WHERE CODIGO = ?"),
                        {kTicketFirmado, QDateTime(noche.date(), QTime(3, 42, 41)), cierre,
                         QDateTime(noche.date(), QTime(3, 42, 41)), caja});
        // An invoice: its list prints and previews its card.
        db().executeSql(QStringLiteral("INSERT INTO TFACTURA (CODIGO, C_SERIE, NUMEROFACTURA, C_CLIENTE, C_FORMAPAGO, C_DIVISA, "
                                       "FECHAFACTURA, TOTALFACTURA) SELECT (SELECT COALESCE(MAX(CODIGO), 0) + 1 FROM TFACTURA), "
                                       "'C', 99990, MIN(CODIGO), 1, 'EURO', ?, 121 FROM TCLIENTE"),
                        {QDateTime(noche.date(), QTime(0, 0))});
        // Its VAT breakdown, as the invoice's window sums it up.
        db().executeSql(QStringLiteral("INSERT INTO TFACTURAIVA (C_FACTURA, IVA, RECARGO, BASEIMPONIBLE, CUOTAIVA, CUOTARECARGO) "
                                       "SELECT MAX(CODIGO), 21, 0, 100, 21, 0 FROM TFACTURA"));
        db().executeSql(QStringLiteral("INSERT INTO TALBARAN (CODIGO, C_SERIE, C_CLIENTE, C_DIVISA, FECHAALBARAN, FECHAPEDIDO) "
                                       "SELECT (SELECT COALESCE(MAX(CODIGO), 0) + 1 FROM TALBARAN), 'A', MIN(CODIGO), 'EURO', ?, ? "
                                       "FROM TCLIENTE"),
                        {QDateTime(noche.date(), QTime(0, 0)), noche});
        g.commit();
    }

    Castellano m_castellano;
    QSet<QString> m_crudos, m_nombres;
    QHash<QString, QSet<QString>> m_espanol;
    QSet<QString> m_avisosEs;
    QStringList m_hallazgos;
    QStringList m_rechazos;   // what each refused deletion said
    int m_listas = 0, m_ventanas = 0, m_impresos = 0, m_calendarios = 0;
    QMap<QString, int> m_celdas;   // cells of the program's own words read, by grid
    QSet<QString> m_intervalos;   // list.column of every day interval tried
    QString m_ruta;
    bool m_euskera = false;
};

TEST_F(Pantallas, EveryScreenReadsWellInSpanishAndBasqueOnA1366x768Screen)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1366, 768));
    QElapsedTimer reloj;
    reloj.start();
    cargaNombres();
    recorre();
    const qint64 es = reloj.restart();
    reinicia(QStringLiteral("EUS"));
    ASSERT_FALSE(HasFatalFailure());
    m_euskera = true;
    recorre();
    std::cout << "recorrido: " << es << " ms en castellano, " << reloj.elapsed() << " ms en euskera; " << m_ventanas
              << " ventanas vistas, " << m_listas << " listas, " << m_impresos << " vistas previas, " << m_calendarios << " calendarios; intervalos de días en " << QStringList(m_intervalos.begin(), m_intervalos.end()).join(u' ').toStdString() << "\n";
    QStringList fallos;
    for (const QString &h : m_hallazgos) {
        std::cout << qPrintable(h) << '\n';
        if (std::none_of(kConocidos.begin(), kConocidos.end(), [&](const QString &k) { return h.startsWith(k); }))
            fallos << h;
    }
    EXPECT_TRUE(fallos.isEmpty()) << fallos.size() << " hallazgos";
    // The program's words in grids were read: the report lists, the listings, an invoice's breakdown.
    for (const char *rejilla : {"DBGImpresos", "DBGListados", "DBGDesglose"})
        EXPECT_GT(m_celdas.value(QString::fromLatin1(rejilla)), 0) << rejilla;
    // The refused deletion was tried in both languages and told as the refusal says it.
    ASSERT_EQ(m_rechazos.size(), 2) << qPrintable(m_rechazos.join(u'\n'));
    EXPECT_TRUE(m_rechazos.at(0).contains(QStringLiteral("No se puede borrar"))) << qPrintable(m_rechazos.at(0));
    EXPECT_FALSE(m_rechazos.at(1).contains(QStringLiteral("No se puede borrar"))) << qPrintable(m_rechazos.at(1));
    for (const QString &r : m_rechazos)
        EXPECT_FALSE(r.contains(u'?')) << "asked before the refusal: " << qPrintable(r);
    // Every list column that holds a time of day had its interval tried.
    for (const char *columna : {"FRGestionDeTickets.FECHAHORA", "FRGestionDeTickets.FECHAFACTURARECTIFICADA",
                                "FRGestionAlbaranesClientes.FECHAPEDIDO"})
        EXPECT_TRUE(m_intervalos.contains(QString::fromLatin1(columna))) << columna;
}

// The main-window items a new user tried and found failing: the companies and the fiscal years
// open as lists while the year stays in use, the maintenance tools open with the password the
// README gives, and the IBAN-BIC process can be left at its warning or in its window.
TEST_F(Pantallas, CompaniesYearsMaintenanceAndIbanBicOpenAndCanBeLeft)
{
    QStringList abiertas;
    const auto anota = [&](QDialog &d) {
        abiertas << d.objectName() + u':' + d.windowTitle();
        return int(QDialog::Rejected);
    };
    usuario().alAbrir(QStringLiteral("TTFRBrowseTable"), [&](QDialog &d) {
        auto &b = static_cast<TTFRBrowse &>(d);
        EXPECT_TRUE(b.DatasetDatos() && b.DatasetDatos()->active() && !b.DatasetDatos()->isEmpty()) << qPrintable(b.Titulo());
        return anota(d);
    });
    for (const char *accion : {"AcConfigurarEmpresas", "AcConfigurarEjercicios"}) {
        SCOPED_TRACE(accion);
        abiertas.clear();
        const Visto v = pulsa(QString::fromLatin1(accion));
        EXPECT_TRUE(v.avisos.isEmpty()) << qPrintable(v.avisos.join(u'\n'));
        ASSERT_EQ(abiertas.size(), 1) << qPrintable(v.ventanas.join(u' '));
        EXPECT_TRUE(TFRPral25TPV::BaseConectada()) << "the year in use stays connected";
    }
    EXPECT_TRUE(abiertas.first().contains(QStringLiteral("Ejercicios")));

    usuario().alAbrir(QStringLiteral("TFRDialogoPass"), [](QDialog &d) {
        qvtest::escribe(d, QStringLiteral("EPass"), QStringLiteral("admin"));
        qvtest::pulsaEn(d, QStringLiteral("BAceptar"));
        return d.result();
    });
    usuario().alAbrir(QStringLiteral("TFRMantenimiento"), anota);
    abiertas.clear();
    Visto v = pulsa(QStringLiteral("AcMantenimiento"));
    EXPECT_EQ(abiertas.size(), 1) << qPrintable(v.avisos.join(u'\n'));

    usuario().alAbrir(QStringLiteral("TFrActualizacionBIC"), [&](QDialog &d) {
        abiertas << d.objectName();
        qvtest::pulsaEn(d, QStringLiteral("BBTCancelar"));
        return d.result();
    });
    abiertas.clear();
    usuario().responde(QStringLiteral("BIC e IBAN"), MsgBox::IdCancel);
    v = pulsa(QStringLiteral("AcIBANBIC"));
    EXPECT_TRUE(abiertas.isEmpty()) << "left at its warning";
    EXPECT_EQ(v.avisos.size(), 1) << qPrintable(v.avisos.join(u'\n'));
    usuario().responde(QStringLiteral("BIC e IBAN"), MsgBox::IdOk);
    pulsa(QStringLiteral("AcIBANBIC"));
    EXPECT_EQ(abiertas, QStringList{QStringLiteral("TFrActualizacionBIC")}) << "then left in its window";
}

} // namespace
