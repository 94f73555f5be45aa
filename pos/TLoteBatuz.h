#pragma once

// The Bizkaia LROE batch: the stored records of a date range listed as Base64 in one LROE
// document, compressed with gzip and posted to the Bizkaia reception service. Its answer is read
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
    static QString EspacioNombresLROE();
    // At most this many records in one batch.
    static constexpr int kMaxRegistros = 1000;

    // Settings read from the fiscal-year row.
    QString ruta;
    QString EmisorNIF;
    QString EmisorRazonSocial;
    int TipoEmpresa = 1;
    QString Nombre, Apellido1, Apellido2;
    bool EntornoPruebas = false;
    QString ejercicio;   // year of the batch, set by GenerarLROE

    struct Registro {
        int tipo = 1;   // 1 ticket, 0 invoice
        int codigo = 0;
    };
    // The records of the last GenerarLROE, in the order of the document.
    QList<Registro> registros;

private:
    Entorno m_entorno;
};
