#pragma once

// The Bizkaia LROE batch: the stored records of a date range listed as Base64 in one LROE
// document (model 240 for a legal person; model 140, income with its activity, for a natural one), compressed with gzip and posted to the Bizkaia reception service. Its answer is read
// per record: accepted records (and those the service already held) get state "00" and their answer,
// so a later batch leaves them out; rejected ones keep RESPUESTATBAI empty and carry the code and
// text of the rejection.
//
//   TLoteBatuz::GenerarBatuz(fechaFinal, fechaInicial);   // throws ETicketBAI
//
// Files, under the TicketBAI folder: LogBATUZ_<yymmdd today>/LROE_<ini>_<fin>.xml, .gz and the
// answer files rs_LROE_<ini>_<fin>.log (response headers) and .xml (response body).

#include "pos/TEnvioTBAI.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

class Connection;

class TLoteBatuz
{
public:
    struct Entorno {
        Connection *conexion = nullptr;
        TEnvioTBAI::Config config;
        std::function<QDate()> hoy;   // default: today
        static Entorno Global();
    };

    // The batch of a range: note the order, final date first.
    static void GenerarBatuz(const QDate &fechaFinal, const QDate &fechaInicial);
    static void GenerarBatuz(const Entorno &entorno, const QDate &fechaFinal, const QDate &fechaInicial);

    // Loads the fiscal-year settings the batch needs.
    explicit TLoteBatuz(const Entorno &entorno);

    // Builds and saves the batch document; its path in `fichero`.
    void GenerarLROE(QString &fichero, const QDate &fechaFinal, const QDate &fechaInicial);
    // A gzip archive of the file beside it, extension ".gz".
    static void ComprimirGZ(const QString &fichero, QString &archivo);
    // Posts the archive, writes the answer files and stores the answer of every record.
    void EnviarBatuz(const QString &archivo);
    // The sender's description for the "eus-bizkaia-n3-data" header: compact JSON, non-ASCII
    // as \uXXXX escapes.
    QString DatosCabeceraBatuz() const;
    static QString LeerFicheroTexto(const QString &fichero);

    // Published reception address of the batch service and the namespace of the LROE schema.
    static QString Direccion(bool entornoPruebas);
    static QString EspacioNombresLROE();      // model 240, legal persons
    static QString EspacioNombresLROE140();   // model 140, natural persons (income with invoice)
    // At most this many records in one batch.
    static constexpr int kMaxRegistros = 1000;
    // The service's answer to a batch: a few hundred bytes a record. A larger one is given up
    // while it arrives, before it is read (it is read whole into a tree).
    static constexpr qint64 kMaxRespuesta = 4LL * 1024 * 1024;

    // Settings read from the fiscal-year row.
    QString ruta;
    QString EmisorNIF;
    QString EmisorRazonSocial;
    int TipoEmpresa = 1;
    QString Nombre, Apellido1, Apellido2;
    bool EntornoPruebas = false;
    QString Epigrafe;    // activity (IAE heading) of a natural person's income
    QString ejercicio;   // year of the batch, set by GenerarLROE

    struct Registro {
        int tipo = 1;   // 1 ticket, 0 invoice
        int codigo = 0;
    };
    // The records of the last GenerarLROE, in the order of the document.
    QList<Registro> registros;

    // Rows in the order they were chained: each row follows the one whose signature it names as
    // its predecessor. The dates do not give that order (an invoice carries its day at midnight,
    // a ticket its moment of sale). Rows come in by date; a row whose predecessor is not among
    // them starts a run, runs in the order of their first row.
    template <typename T, typename Firma, typename Anterior>
    static QList<T> OrdenEncadenado(const QList<T> &filas, Firma firma, Anterior anterior)
    {
        QHash<QString, int> porFirma;
        for (int i = 0; i < filas.size(); ++i)
            if (!firma(filas[i]).isEmpty())
                porFirma.insert(firma(filas[i]), i);
        QList<int> siguiente(filas.size(), -1);
        QList<bool> tienePrevia(filas.size(), false);
        for (int i = 0; i < filas.size(); ++i) {
            const int p = porFirma.value(anterior(filas[i]), -1);
            if (p >= 0 && p != i && siguiente[p] < 0) {
                siguiente[p] = i;
                tienePrevia[i] = true;
            }
        }
        QList<T> out;
        QList<bool> puesta(filas.size(), false);
        for (int i = 0; i < filas.size(); ++i) {
            if (tienePrevia[i])
                continue;
            for (int j = i; j >= 0 && !puesta[j]; j = siguiente[j]) {
                puesta[j] = true;
                out << filas[j];
            }
        }
        // A closed loop cannot come from a chain; should one appear, its rows still go, by date.
        for (int i = 0; i < filas.size(); ++i)
            if (!puesta[i])
                out << filas[i];
        return out;
    }

private:
    Entorno m_entorno;
};
