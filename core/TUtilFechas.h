#pragma once
// Date arithmetic and the date literals spliced into SQL texts. Dialect 1 reads dates month/day/year,
// so FechaTextoInterbase and FechaTextoInterbaseLarga are the forms for this system's SQL texts.
// Arithmetic is on the wall clock: adding 24 hours always lands on the same time of the next day.
#include "core/TUtilCadena.h"

#include <QDate>
#include <QDateTime>

// Month/day/year without leading zeros and without quotes: 7/5/2021.
QString FechaMDA(const QDate &fecha);
QString FechaMDA(const QDateTime &fecha);
// Days of the date's month (Gregorian leap years).
int DiasMes(const QDate &fecha);
int DiasMes(const QDateTime &fecha);

class TUtilFechas : public TUtilCadena
{
public:
    // --- Literals and texts ---
    static QString FechaTextoInterbase(const QDate &Fecha);            // '7/5/2021'
    static QString FechaTextoInterbase(const QDateTime &Fecha);
    static QString FechaTextoInterbaseLarga(const QDateTime &Fecha);   // '7/5/2021 9:3:0'
    static QString FechaTextoAccess(const QDateTime &Fecha);           // #7/5/2021 9:3:0#
    static QString FechaTextoMySQL(const QDate &Fecha);                // '2021-07-05'
    static QString FechaTextoSQLServer(const QDate &Fecha);            // '20210705'
    static QString DateStr(const QDate &value);                        // 07052021
    // Whole days from 1 January 2000, zero-padded to `digitos` (a longer number keeps its digits).
    static QString FechaTextoJuliana2000(const QDateTime &Fecha, int digitos);
    static QString FechaTextoJuliana2000(const QDate &Fecha, int digitos);
    // yyyymmdd (8 characters) or yymmdd (6 characters, year 2000 + yy). Throws EConversion for any
    // other length, a non-digit or an impossible date.
    static QDate codificaFecha(const QString &fechaTexto);

    // --- Periods ---
    static int anioActual(const QDate &value = QDate());   // the year of today, whatever the argument
    static QDate primerDiaAnio();
    static QDate UltimoDiaAnio();
    static QDate primerDiaMes();
    static QDate UltimoDiaMes();
    static int DiasMes(const QDate &fecha);
    static int DiasMes(const QDateTime &fecha);

    // --- Arithmetic ---
    static QDateTime addDia(const QDateTime &fecha, int dias);
    static QDateTime addHoras(const QDateTime &fecha, int horas);
    static QDateTime addMinutos(const QDateTime &fecha, int minutos);
    // Same day `meses` later (or earlier); a day the target month lacks becomes its last day.
    static QDateTime addMes(const QDateTime &fecha, int meses);
    static QDate addMes(const QDate &fecha, int meses);
    static QDateTime UnirFechaHora(const QDateTime &fecha, const QDateTime &hora);
    static QDateTime UnirFechaHora(const QDate &fecha, const QTime &hora);
    // Whole months from DataIni to DataFim, one less when the final day is before the first one.
    static int Get_Meses(const QDate &DataFim, const QDate &DataIni);
    // Whole years counted as 365 days.
    static int Edad(const QDateTime &ADate, const QDateTime &CurrentDate);
    static int Edad(const QDateTime &ADate);
    static int Edad(const QDate &ADate, const QDate &CurrentDate);
    // Astronomical Julian date, truncated (1 January 2000 at midnight: 2451544).
    static qint64 FechaJuliana(const QDateTime &Fecha);
    // Minutes between the two times of day (dates and seconds ignored), moved at random within
    // [B - RandomMinuto, B + RandomMinuto).
    static int DiferenciaMinutos(const QDateTime &fini, const QDateTime &ffin, int RandomMinuto);
    // `fecha` moved by a random 0 <= A < |margen| * 60 seconds, backwards for a negative margen.
    static QDateTime RandomMinutos(const QDateTime &fecha, int margen);
    // Last write time of the file. Throws EConversion when the file cannot be opened.
    static QDateTime GetFileDate(const QString &TheFileName);
};
