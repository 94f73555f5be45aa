#include "documents/accounting/TLineasContables.h"

#include "core/TIdioma.h"
#include "documents/accounting/TExportaUtil.h"
#include "platform/db/DataSetError.h"
#include "platform/ini/Cp1252.h"

#include <QRegularExpression>

#include <cmath>

const QString TLineasContables::kFormatoFechaCorta = QStringLiteral("dd/MM/yyyy");

namespace {

const QString kIzq = QStringLiteral(" ");

// Where a value comes from: the document of the row when the procedure names it, else the row.
struct Origen {
    int fila = 0;
    QString documento;
};

[[noreturn]] void error(const Origen &o, const QString &campo, const QString &que)
{
    if (!o.documento.isEmpty())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_EXP_DOCUMENTO_CAMPO"), {o.documento, campo, que}));
    throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_EXP_FILA_CAMPO"), {o.fila, campo, que}));
}

// Accounts are digits only: anything else (a line break, a separator) would not be an account.
QString cuentaValida(const QString &s, const Origen &o, const QString &campo)
{
    for (const QChar c : s)
        if (c.unicode() < '0' || c.unicode() > '9')
            error(o, campo, TraduceMensajeFmt(QStringLiteral("RSE_EXP_CUENTA_CIFRAS"),
                                              {QString(s).replace(QLatin1Char('\r'), QStringLiteral("\\r"))
                                                   .replace(QLatin1Char('\n'), QStringLiteral("\\n"))}));
    return s;
}

// Amounts and rates must be numbers: no NaN or infinite value is ever written as 0.
double finito(double v, const Origen &o, const QString &campo)
{
    if (!std::isfinite(v))
        error(o, campo, TraduceMensaje(QStringLiteral("RSE_EXP_NO_NUMERO")));
    return v;
}

// Every text of a row must be writable in the file's code page.
QString comprobado(const QString &s, const Origen &fila, const QString &campo)
{
    bool latin1 = true;
    for (const QChar ch : s) {
        const char16_t u = ch.unicode();
        if (u >= 0x80 && (u < 0xA0 || u > 0xFF)) {
            latin1 = false;
            break;
        }
    }
    QChar malo;
    if (!latin1 && !Cp1252::canEncode(s, &malo))
        error(fila, campo, TraduceMensajeFmt(QStringLiteral("RSE_EXP_CARACTER_CP1252"), {QString(malo)}));
    return s;
}

// A text field: line breaks (and, per file, the separator or the quote) would split the record.
QString texto(const QString &s, const Origen &fila, const QString &campo, const QString &quitar = QString())
{
    QString r = s;
    r.remove(QLatin1Char('\r'));
    r.remove(QLatin1Char('\n'));
    for (const QChar c : quitar)
        r.remove(c);
    return comprobado(r, fila, campo);
}

// A field whose value must be written whole: an amount, a number, an account.
QString entero(const TExportaUtil &w, bool izquierda, int ancho, const QString &s, const QString &relleno, const Origen &fila,
               const QString &campo)
{
    comprobado(s, fila, campo);
    if (s.size() > ancho)
        error(fila, campo, TraduceMensajeFmt(QStringLiteral("RSE_EXP_NO_CABE"), {s, ancho}));
    return w.ConvertirString(izquierda, ancho, s, relleno);
}

// entero appended to the line being built.
void anadeEntero(QString &l, const TExportaUtil &w, bool izquierda, int ancho, const QString &s, const Origen &fila,
                 const QString &campo)
{
    comprobado(s, fila, campo);
    if (s.size() > ancho)
        error(fila, campo, TraduceMensajeFmt(QStringLiteral("RSE_EXP_NO_CABE"), {s, ancho}));
    w.AnadirString(l, izquierda, ancho, s, kIzq);
}

// "yyyyMMdd" without the date format parser, which costs more than the rest of a journal line.
QString fechaCompacta(const QDate &d)
{
    const int y = d.year();
    if (!d.isValid() || y < 1 || y > 9999)
        return d.toString(QStringLiteral("yyyyMMdd"));
    const int m = d.month(), dia = d.day();
    const char16_t c[8] = {char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
                           char16_t(u'0' + y % 10),    char16_t(u'0' + m / 10),       char16_t(u'0' + m % 10),
                           char16_t(u'0' + dia / 10),  char16_t(u'0' + dia % 10)};
    return QString(reinterpret_cast<const QChar *>(c), 8);
}

QString cortado(const TExportaUtil &w, bool izquierda, int ancho, const QString &s, const Origen &fila, const QString &campo,
                const QString &quitar = QString())
{
    return w.ConvertirString(izquierda, ancho, texto(s, fila, campo, quitar), kIzq);
}

// An amount needs an account: an empty one, or one of zeros only (what empty roots give), would
// post it nowhere in the accounting program.
bool sinCuenta(const QString &cuenta)
{
    for (const QChar c : cuenta)
        if (c != QLatin1Char('0') && c != QLatin1Char(' '))
            return false;
    return true;
}

void conCuenta(const QString &cuenta, bool hayImporte, const Origen &o, const QString &campo)
{
    if (hayImporte && sinCuenta(cuenta))
        error(o, campo, TraduceMensaje(QStringLiteral("RSE_EXP_IMPORTE_SIN_CUENTA")));
}

QString lado(const QString &dh, const Origen &fila)
{
    if (dh.size() == 1 && (dh.at(0) == QLatin1Char('D') || dh.at(0) == QLatin1Char('H')))
        return dh;
    const QString u = dh.trimmed().toUpper();
    if (u != QLatin1String("D") && u != QLatin1String("H"))
        error(fila, QStringLiteral("D_H"), TraduceMensajeFmt(QStringLiteral("RSE_EXP_DEBE_HABER"), {dh}));
    return u;
}

QString comillas(const QString &s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace

QString TLineasContables::Numero(double v)
{
    if (v == 0 || !std::isfinite(v))
        return QStringLiteral("0");
    // Amounts and rates are whole cents. A value within an ulp of a number of cents below 10^12
    // rounds to that number at 15 significant digits, so its text is written straight from the
    // cents: the general conversion is the costliest step of a journal line.
    const double a = std::fabs(v);
    if (a >= 0.01 && a < 1e12) {
        const double c = std::round(v * 100);
        const double d = c / 100;
        if (v == d || v == std::nextafter(d, 0.0) || v == std::nextafter(d, 2 * d)) {
            qint64 n = qint64(std::fabs(c));
            char buf[24];
            char *fin = buf + sizeof buf, *p = fin;
            const int centimos = int(n % 100);
            if (centimos % 10)
                *--p = char('0' + centimos % 10);
            if (centimos) {
                *--p = char('0' + centimos / 10);
                *--p = '.';
            }
            n /= 100;
            do {
                *--p = char('0' + n % 10);
                n /= 10;
            } while (n);
            if (v < 0)
                *--p = '-';
            return QString::fromLatin1(p, fin - p);
        }
    }
    QString s = QString::number(v, 'g', 15);
    if (s.contains(QLatin1Char('e'))) {
        s = QString::number(v, 'f', 10);
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

bool TLineasContables::EsPesetas(const QString &divisa)
{
    const QString d = divisa.trimmed().toUpper();
    if (d == QLatin1String("PTAS"))
        return true;
    if (d == QLatin1String("EURO"))
        return false;
    throw DataSetError(TraduceMensaje(QStringLiteral("RSE_EXP_DIVISA_ELEGIDA")));
}

QString TLineasContables::XDiario(const TExportaUtil &w, const TFilaDiario &f, const QString &divisa, int fila)
{
    // Built in place, field after field: the journal writes one line per entry, and a string per
    // field (or per field name) cost more than the writing itself.
    const Origen o{fila, f.documento};
    const bool ptas = EsPesetas(divisa);
    const bool haber = lado(f.dh, o) == QLatin1String("H");
    const QString cero = QStringLiteral("0");
    const QString importe = Numero(finito(f.importe, o, QStringLiteral("IMPORTE")));
    const QString base = Numero(finito(f.base, o, QStringLiteral("BASEIMPONIBLE")));
    conCuenta(f.cuenta, importe != QLatin1String("0"), o, QStringLiteral("CUENTA"));
    finito(f.iva, o, QStringLiteral("IVA"));
    finito(f.recargo, o, QStringLiteral("RECARGO"));
    QString l;
    l.reserve(290);
    auto num = [&](int ancho, const QString &s, const QString &campo) {
        anadeEntero(l, w, false, ancho, s, o, campo);
    };
    num(6, QString::number(f.asiento), QStringLiteral("ASIENTO"));
    w.AnadirString(l, true, 8, fechaCompacta(f.fecha), kIzq);
    anadeEntero(l, w, true, 12, cuentaValida(f.cuenta, o, QStringLiteral("CUENTA")), o, QStringLiteral("CUENTA"));
    anadeEntero(l, w, true, 12, cuentaValida(f.contrapartida, o, QStringLiteral("CONTRAPARTIDA")), o,
                QStringLiteral("CONTRAPARTIDA"));
    num(16, ptas && !haber ? importe : cero, QStringLiteral("IMPORTE"));
    w.AnadirString(l, true, 25, texto(f.concepto, o, QStringLiteral("CONCEPTO")), kIzq);
    num(16, ptas && haber ? importe : cero, QStringLiteral("IMPORTE"));
    num(8, f.nfactura.isNull() ? cero : f.nfactura.toString(), QStringLiteral("NFACTURA"));
    num(16, ptas ? base : cero, QStringLiteral("BASEIMPONIBLE"));
    num(5, Numero(f.iva), QStringLiteral("IVA"));
    num(5, Numero(f.recargo), QStringLiteral("RECARGO"));
    l.resize(l.size() + 10 + 3 + 10 + 1 + 6 + 1 + 6 + 16 + 16 + 16 + 1 + 1 + 4 + 1 + 16, QLatin1Char(' '));
    l += ptas ? QLatin1Char('1') : QLatin1Char('2');
    num(16, !ptas && !haber ? importe : cero, QStringLiteral("IMPORTE"));
    num(16, !ptas && haber ? importe : cero, QStringLiteral("IMPORTE"));
    num(16, !ptas ? base : cero, QStringLiteral("BASEIMPONIBLE"));
    l += QLatin1Char('F');
    return l;
}

QString TLineasContables::XSubcta(const TExportaUtil &w, const TFilaSubcuenta &f, const QString &divisa, int fila)
{
    const Origen o{fila, f.documento};
    QString l;
    l += entero(w, true, 12, cuentaValida(f.cuenta, o, QStringLiteral("CUENTA")), kIzq, o, QStringLiteral("CUENTA"));
    l += cortado(w, true, 40, f.titulo, o, QStringLiteral("TITULO"));
    l += entero(w, true, 15, texto(f.nif.trimmed(), o, QStringLiteral("NIF")), kIzq, o, QStringLiteral("NIF"));
    l += cortado(w, true, 35, f.domicilio, o, QStringLiteral("DOMICILIO"));
    l += cortado(w, true, 25, f.poblacion, o, QStringLiteral("POBLACION"));
    l += cortado(w, true, 20, f.provincia, o, QStringLiteral("PROVINCIA"));
    // A postcode or a currency cut short would name another place or none: they fit or stop.
    l += entero(w, false, 5, texto(f.cp.trimmed(), o, QStringLiteral("CP")), kIzq, o, QStringLiteral("CP"));
    l += entero(w, true, 5, texto(divisa.trimmed(), o, QStringLiteral("DIVISA")), kIzq, o, QStringLiteral("DIVISA"));
    l += QStringLiteral(" FF");
    return l;
}

QString TLineasContables::Fechas(const QString &empresa, const QDate &hoy, const QDate &desde, const QDate &hasta,
                                 int digitosN4, int digitosN5, bool compras, bool ventas, bool cobros, bool pagos,
                                 bool tickets, const QString &divisa)
{
    const QString d = divisa.trimmed().toUpper() == QLatin1String("PTAS") ? QStringLiteral("PTS") : divisa.trimmed();
    QStringList c;
    const Origen o{1, QString()};
    c << comillas(texto(empresa, o, QStringLiteral("EMPRESA"), QStringLiteral("\"")))
      << hoy.toString(kFormatoFechaCorta) << QStringLiteral("1") << comillas(desde.toString(kFormatoFechaCorta))
      << comillas(hasta.toString(kFormatoFechaCorta)) << QString::number(digitosN4) << QString::number(digitosN5)
      << comillas(compras ? QStringLiteral("FC") : ventas ? QStringLiteral("FA") : QString())
      << comillas(cobros ? QStringLiteral("CO") : pagos ? QStringLiteral("PA") : QString())
      << comillas(tickets ? QStringLiteral("TK") : QString()) << comillas(QString()) << comillas(QStringLiteral("A"))
      << comillas(QStringLiteral("W")) << comillas(texto(d, o, QStringLiteral("DIVISA"), QStringLiteral("\"")));
    return c.join(QLatin1Char(','));
}

QString TLineasContables::Apunte(const TExportaUtil &w, const TFilaDiario &f, int fila)
{
    const Origen o{fila, f.documento};
    const QString q = QStringLiteral("\"");
    const QString importe = Numero(finito(f.importe, o, QStringLiteral("IMPORTE")));
    conCuenta(f.cuenta, importe != QLatin1String("0"), o, QStringLiteral("CUENTA"));
    QStringList c;
    c << QString::number(f.asiento) << comillas(f.fecha.toString(QStringLiteral("MMdd")))
      << comillas(cuentaValida(f.cuenta, o, QStringLiteral("CUENTA"))) << comillas(lado(f.dh, o))
      << comillas(entero(w, false, 15, importe, kIzq, o, QStringLiteral("IMPORTE")))
      << comillas(cortado(w, true, 35, f.concepto, o, QStringLiteral("CONCEPTO"), q))
      << comillas(cortado(w, true, 2, f.diario, o, QStringLiteral("DIARIO"), q)) << QStringLiteral("T") << comillas(QString());
    return c.join(QLatin1Char(','));
}

QString TLineasContables::Plan(const TExportaUtil &w, const TFilaSubcuenta &f, int fila)
{
    const Origen o{fila, f.documento};
    const QString q = QStringLiteral("\"");
    return comillas(cuentaValida(f.cuenta, o, QStringLiteral("CUENTA"))) + QLatin1Char(',')
           + comillas(cortado(w, true, 35, f.titulo, o, QStringLiteral("TITULO"), q));
}

QString TLineasContables::Auxiliar(const TExportaUtil &w, const TFilaSubcuenta &f, int fila)
{
    const Origen o{fila, f.documento};
    const QString q = QStringLiteral("\"");
    QStringList c;
    c << comillas(cuentaValida(f.cuenta, o, QStringLiteral("CUENTA"))) << comillas(QStringLiteral("S"))
      << comillas(QStringLiteral("N")) << comillas(QString())
      << comillas(cortado(w, true, 40, f.domicilio, o, QStringLiteral("DOMICILIO"), q)) << comillas(QString())
      << comillas(cortado(w, true, 40, f.poblacion, o, QStringLiteral("POBLACION"), q))
      << comillas(cortado(w, true, 12, f.provincia, o, QStringLiteral("PROVINCIA"), q))
      << comillas(entero(w, true, 10, texto(f.cp.trimmed(), o, QStringLiteral("CP"), q), kIzq, o, QStringLiteral("CP")))
      << comillas(entero(w, true, 14, texto(f.nif.trimmed(), o, QStringLiteral("NIF"), q), kIzq, o, QStringLiteral("NIF")))
      << comillas(cortado(w, true, 27, f.telefono, o, QStringLiteral("TELEFONO"), q))
      << comillas(cortado(w, true, 27, f.fax, o, QStringLiteral("FAX"), q)) << comillas(QString());
    return c.join(QLatin1Char(','));
}

QString TLineasContables::Conexion(const TExportaUtil &w, const TFilaScPlus &f, int fila)
{
    const Origen o{fila, f.documento};
    const QString bar = QStringLiteral("|");
    auto t = [&](int ancho, const QString &s, const char *campo) {
        return cortado(w, true, ancho, s, o, QString::fromLatin1(campo), bar);
    };
    // Amounts and rates come as text: only a number with "." may fill them.
    auto n = [&](int ancho, const QString &s, const char *campo) {
        const QString v = s.trimmed();
        static const QRegularExpression numero(QStringLiteral("^-?[0-9]*([.,][0-9]+)?$"));
        if (!numero.match(v).hasMatch())
            error(o, QString::fromLatin1(campo), TraduceMensaje(QStringLiteral("RSE_EXP_NO_NUMERO")));
        return entero(w, false, ancho, v, kIzq, o, QString::fromLatin1(campo));
    };
    auto cuenta = [&](const QString &s, const char *campo) {
        return entero(w, true, 8, cuentaValida(s.trimmed(), o, QString::fromLatin1(campo)), kIzq, o, QString::fromLatin1(campo));
    };
    const QString tipo = f.tipo.trimmed();
    const QString cabeza = w.ConvertirString(false, 2, tipo, kIzq);
    const QString fecha = w.ConvertirString(true, 10, f.fecha.toString(QStringLiteral("dd-MM-yyyy")), kIzq);
    QStringList c;
    if (tipo == QLatin1String("AS")) {
        c << cabeza << fecha << t(35, f.concepto, "CONCEPTO");
    } else if (tipo == QLatin1String("AP")) {
        conCuenta(f.cuenta.trimmed(), f.importe.trimmed().toDouble() != 0, o, QStringLiteral("CUENTA"));
        c << cabeza << cuenta(f.cuenta, "CUENTA") << t(35, f.descripcion, "DESCRIPCIONCUENTA") << t(12, f.nif, "NIF")
          << n(10, f.importe, "IMPORTE") << t(35, f.concepto, "CONCEPTO");
    } else if (tipo == QLatin1String("IR") || tipo == QLatin1String("IE")) {
        const bool hay = f.importe.trimmed().toDouble() != 0 || f.impiva.trimmed().toDouble() != 0
                         || f.imprecargo.trimmed().toDouble() != 0;
        conCuenta(f.cuenta.trimmed(), hay, o, QStringLiteral("CUENTA"));
        conCuenta(f.contra.trimmed(), hay, o, QStringLiteral("CUENTACONTRA"));
        c << cabeza << fecha << t(10, f.nfactura, "NFACTURA") << n(10, f.importe, "IMPORTE") << cuenta(f.cuenta, "CUENTA")
          << t(35, f.descripcion, "DESCRIPCIONCUENTA") << t(12, f.nif, "NIF") << n(5, f.tipoiva, "TIPOIVA")
          << n(5, f.tiporecargo, "TIPORECARGO") << n(10, f.impiva, "IMPIVA") << n(10, f.imprecargo, "IMPRECARGO")
          << cuenta(f.contra, "CUENTACONTRA") << n(10, f.impretencion, "IMPRETENCION");
    } else {
        return QString();
    }
    return c.join(bar);
}

QString TLineasContables::NombreDocumento(const QString &documento)
{
    static const struct {
        const char *tipo;
        const char *clave;
    } tipos[] = {{"FV", "RSE_EXP_DOC_FV"}, {"FC", "RSE_EXP_DOC_FC"}, {"RE", "RSE_EXP_DOC_RE"}, {"DP", "RSE_EXP_DOC_DP"},
                 {"TK", "RSE_EXP_DOC_TK"}, {"CL", "RSE_EXP_DOC_CL"}, {"PR", "RSE_EXP_DOC_PR"}, {"BA", "RSE_EXP_DOC_BA"},
                 {"IV", "RSE_EXP_DOC_IV"}, {"RC", "RSE_EXP_DOC_RC"}, {"SC", "RSE_EXP_DOC_SC"}};
    const qsizetype dos = documento.indexOf(QLatin1Char(':'));
    if (dos != 2)
        return documento;
    const QString tipo = documento.left(2);
    for (const auto &t : tipos)
        if (tipo == QLatin1String(t.tipo))
            return TraduceMensajeFmt(QString::fromLatin1(t.clave), {documento.mid(3)});
    return documento;
}

QString TLineasContables::TextoExcepcion(const QString &mensaje)
{
    const QStringList p = mensaje.trimmed().split(QLatin1Char('|'));
    const QString clave = p.value(0);
    if (clave == QLatin1String("EXP_PSQL_NO_CABE") && p.size() >= 5) {
        // A number the engine wrote with an exponent is shown as the amount it is.
        QString valor = p[3];
        bool ok = false;
        const double v = valor.toDouble(&ok);
        const qsizetype punto = valor.indexOf(QLatin1Char('.'));
        if (ok && (valor.contains(QLatin1Char('e'), Qt::CaseInsensitive) || (punto >= 0 && valor.size() - punto > 3)))
            valor = QString::number(v, 'f', 2);
        return TraduceMensajeFmt(QStringLiteral("RSE_EXP_DOCUMENTO_CAMPO"),
                                 {NombreDocumento(p[1]), p[2], TraduceMensajeFmt(QStringLiteral("RSE_EXP_NO_CABE"), {valor, p[4]})});
    }
    if (clave == QLatin1String("EXP_PSQL_IMPORTE") && p.size() >= 3)
        return TraduceMensajeFmt(QStringLiteral("RSE_EXP_DOCUMENTO_CAMPO"),
                                 {NombreDocumento(p[1]), p[2], TraduceMensaje(QStringLiteral("RSE_EXP_NO_NUMERO"))});
    if (clave == QLatin1String("EXP_PSQL_CODIGO") && p.size() >= 3)
        return TraduceMensajeFmt(QStringLiteral("RSE_EXP_CODIGO_SUBCUENTA"), {NombreDocumento(p[1]), p[2]});
    if (clave == QLatin1String("EXP_PSQL_BANCO") && p.size() >= 2)
        return TraduceMensajeFmt(QStringLiteral("RSE_EXP_SIN_BANCO_CONTABLE"), {NombreDocumento(p[1])});
    return QString();
}
