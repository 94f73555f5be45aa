#include "core/TUtilFechas.h"
#include "core/TIdioma.h"

#include "core/EConversion.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cmath>

namespace {

constexpr qint64 kMsDia = 86400000;

void exigeValida(const QDate &d)
{
    if (!d.isValid())
        throw EConversion(TraduceMensaje(QStringLiteral("RSE_FECHA_NO_VALIDA")));
}

void exigeValida(const QDateTime &d)
{
    if (!d.isValid())
        throw EConversion(TraduceMensaje(QStringLiteral("RSE_FECHA_NO_VALIDA")));
}

// Wall-clock milliseconds: the date and time read as if they were UTC, so day arithmetic ignores
// daylight-saving changes, as the day-count date-time of the rest of the system does.
qint64 msReloj(const QDateTime &d)
{
    return QDateTime(d.date(), d.time(), Qt::UTC).toMSecsSinceEpoch();
}

QDateTime desdeMsReloj(qint64 ms, const QDateTime &modelo)
{
    const QDateTime u = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    QDateTime r = modelo;
    r.setDate(u.date());
    r.setTime(u.time());
    return r;
}

QDateTime moverMs(const QDateTime &fecha, qint64 ms)
{
    exigeValida(fecha);
    return desdeMsReloj(msReloj(fecha) + ms, fecha);
}

QString mda(const QDate &f)
{
    return QStringLiteral("%1/%2/%3").arg(f.month()).arg(f.day()).arg(f.year());
}

QString entreComillas(const QString &t)
{
    QString s = t;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString seisNumeros(const QDateTime &f)
{
    return mda(f.date()) + QStringLiteral(" %1:%2:%3").arg(f.time().hour()).arg(f.time().minute()).arg(f.time().second());
}

int cifras(const QString &texto, int desde, int n)
{
    const QString parte = texto.mid(desde, n);
    for (QChar c : parte)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw EConversion(TraduceMensajeFmt(QStringLiteral("RSE_NO_ES_FECHA"), {texto}));
    return parte.toInt();
}

} // namespace

QString FechaMDA(const QDate &fecha)
{
    exigeValida(fecha);
    return mda(fecha);
}

QString FechaMDA(const QDateTime &fecha)
{
    exigeValida(fecha);
    return mda(fecha.date());
}

int DiasMes(const QDate &fecha)
{
    exigeValida(fecha);
    return fecha.daysInMonth();
}

int DiasMes(const QDateTime &fecha)
{
    exigeValida(fecha);
    return fecha.date().daysInMonth();
}

// --- Literals and texts ---

QString TUtilFechas::FechaTextoInterbase(const QDate &Fecha)
{
    return entreComillas(FechaMDA(Fecha));
}

QString TUtilFechas::FechaTextoInterbase(const QDateTime &Fecha)
{
    return entreComillas(FechaMDA(Fecha));
}

QString TUtilFechas::FechaTextoInterbaseLarga(const QDateTime &Fecha)
{
    exigeValida(Fecha);
    return entreComillas(seisNumeros(Fecha));
}

QString TUtilFechas::FechaTextoAccess(const QDateTime &Fecha)
{
    exigeValida(Fecha);
    return QLatin1Char('#') + seisNumeros(Fecha) + QLatin1Char('#');
}

QString TUtilFechas::FechaTextoMySQL(const QDate &Fecha)
{
    exigeValida(Fecha);
    return entreComillas(Fecha.toString(QStringLiteral("yyyy-MM-dd")));
}

QString TUtilFechas::FechaTextoSQLServer(const QDate &Fecha)
{
    exigeValida(Fecha);
    return entreComillas(Fecha.toString(QStringLiteral("yyyyMMdd")));
}

QString TUtilFechas::DateStr(const QDate &value)
{
    exigeValida(value);
    return QStringLiteral("%1%2%3")
        .arg(value.month(), 2, 10, QLatin1Char('0'))
        .arg(value.day(), 2, 10, QLatin1Char('0'))
        .arg(value.year());
}

QString TUtilFechas::FechaTextoJuliana2000(const QDateTime &Fecha, int digitos)
{
    exigeValida(Fecha);
    const qint64 diferencia = msReloj(Fecha) - msReloj(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    const qint64 dias = (diferencia < 0 ? -diferencia : diferencia) / kMsDia;
    return QStringLiteral("%1").arg(dias, qMax(0, digitos), 10, QLatin1Char('0'));
}

QString TUtilFechas::FechaTextoJuliana2000(const QDate &Fecha, int digitos)
{
    exigeValida(Fecha);
    return FechaTextoJuliana2000(QDateTime(Fecha, QTime(0, 0)), digitos);
}

QDate TUtilFechas::codificaFecha(const QString &fechaTexto)
{
    int anio = 0, mes = 0, dia = 0;
    if (fechaTexto.size() == 8) {
        anio = cifras(fechaTexto, 0, 4);
        mes = cifras(fechaTexto, 4, 2);
        dia = cifras(fechaTexto, 6, 2);
    } else if (fechaTexto.size() == 6) {
        anio = 2000 + cifras(fechaTexto, 0, 2);
        mes = cifras(fechaTexto, 2, 2);
        dia = cifras(fechaTexto, 4, 2);
    } else {
        throw EConversion(TraduceMensajeFmt(QStringLiteral("RSE_NO_ES_FECHA"), {fechaTexto}));
    }
    const QDate d(anio, mes, dia);
    if (!d.isValid())
        throw EConversion(TraduceMensajeFmt(QStringLiteral("RSE_NO_ES_FECHA"), {fechaTexto}));
    return d;
}

// --- Periods ---

int TUtilFechas::anioActual(const QDate &)
{
    return QDate::currentDate().year();
}

QDate TUtilFechas::primerDiaAnio()
{
    return QDate(QDate::currentDate().year(), 1, 1);
}

QDate TUtilFechas::UltimoDiaAnio()
{
    return QDate(QDate::currentDate().year(), 12, 31);
}

QDate TUtilFechas::primerDiaMes()
{
    const QDate hoy = QDate::currentDate();
    return QDate(hoy.year(), hoy.month(), 1);
}

QDate TUtilFechas::UltimoDiaMes()
{
    const QDate hoy = QDate::currentDate();
    return QDate(hoy.year(), hoy.month(), ::DiasMes(hoy));
}

int TUtilFechas::DiasMes(const QDate &fecha)
{
    return ::DiasMes(fecha);
}

int TUtilFechas::DiasMes(const QDateTime &fecha)
{
    return ::DiasMes(fecha);
}

// --- Arithmetic ---

QDateTime TUtilFechas::addDia(const QDateTime &fecha, int dias)
{
    return moverMs(fecha, qint64(dias) * kMsDia);
}

QDateTime TUtilFechas::addHoras(const QDateTime &fecha, int horas)
{
    return moverMs(fecha, qint64(horas) * 3600000);
}

QDateTime TUtilFechas::addMinutos(const QDateTime &fecha, int minutos)
{
    return moverMs(fecha, qint64(minutos) * 60000);
}

QDateTime TUtilFechas::addMes(const QDateTime &fecha, int meses)
{
    exigeValida(fecha);
    QDateTime r = fecha;
    r.setDate(fecha.date().addMonths(meses));
    return r;
}

QDate TUtilFechas::addMes(const QDate &fecha, int meses)
{
    exigeValida(fecha);
    return fecha.addMonths(meses);
}

QDateTime TUtilFechas::UnirFechaHora(const QDateTime &fecha, const QDateTime &hora)
{
    exigeValida(fecha);
    exigeValida(hora);
    QDateTime r = fecha;
    r.setTime(hora.time());
    return r;
}

QDateTime TUtilFechas::UnirFechaHora(const QDate &fecha, const QTime &hora)
{
    exigeValida(fecha);
    return QDateTime(fecha, hora.isValid() ? hora : QTime(0, 0));
}

int TUtilFechas::Get_Meses(const QDate &DataFim, const QDate &DataIni)
{
    exigeValida(DataFim);
    exigeValida(DataIni);
    int meses = (DataFim.year() - DataIni.year()) * 12 + (DataFim.month() - DataIni.month());
    if (DataFim.day() < DataIni.day())
        --meses;
    return meses;
}

int TUtilFechas::Edad(const QDateTime &ADate, const QDateTime &CurrentDate)
{
    exigeValida(ADate);
    exigeValida(CurrentDate);
    const double dias = double(msReloj(CurrentDate) - msReloj(ADate)) / double(kMsDia);
    return int(std::trunc(dias / 365.0));
}

int TUtilFechas::Edad(const QDateTime &ADate)
{
    return Edad(ADate, QDateTime::currentDateTime());
}

int TUtilFechas::Edad(const QDate &ADate, const QDate &CurrentDate)
{
    return Edad(QDateTime(ADate, QTime(0, 0)), QDateTime(CurrentDate, QTime(0, 0)));
}

qint64 TUtilFechas::FechaJuliana(const QDateTime &Fecha)
{
    exigeValida(Fecha);
    // The Julian day number counts from noon; the astronomical date at midnight is half a day less.
    const qint64 jdn = Fecha.date().toJulianDay();
    return Fecha.time().msecsSinceStartOfDay() >= kMsDia / 2 ? jdn : jdn - 1;
}

int TUtilFechas::DiferenciaMinutos(const QDateTime &fini, const QDateTime &ffin, int RandomMinuto)
{
    const int base = (ffin.time().hour() - fini.time().hour()) * 60 + (ffin.time().minute() - fini.time().minute());
    const int margen = RandomMinuto < 0 ? -RandomMinuto : RandomMinuto;
    if (margen == 0)
        return base;
    return base - margen + int(QRandomGenerator::global()->bounded(2 * margen));
}

QDateTime TUtilFechas::RandomMinutos(const QDateTime &fecha, int margen)
{
    const int limite = (margen < 0 ? -margen : margen) * 60;
    int segundos = limite > 0 ? int(QRandomGenerator::global()->bounded(limite)) : 0;
    if (margen < 0)
        segundos = -segundos;
    return moverMs(fecha, qint64(segundos) * 1000);
}

QDateTime TUtilFechas::GetFileDate(const QString &TheFileName)
{
    QFile f(TheFileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EConversion(TraduceMensajeFmt(QStringLiteral("RSE_FECHA_FICHERO"), {TheFileName}));
    const QDateTime fecha = QFileInfo(f).lastModified();
    f.close();
    return fecha;
}
