/*
 * Prepares each TicketBAI sending test against a local reception server. The fiscal-year row gets
 * a NIF, a record folder and test-environment flags, series A becomes subject to TicketBAI, and
 * one article is added. The server's URL and CA file go into a Config that is installed with
 * SetConfigPrueba. The Entorno built here, with a fixed clock and a counting signature id, is what
 * ticket() hands to createFromTicket, so stored records get the same dates and ids on every run.
 * TearDown clears the installed config and both static TTicketBAI hooks before stopping the
 * server, so no test passes them on to the next.
 */
#pragma once
// A fiscal-year database with subject series, one article and stored TicketBAI records, and the
// local reception services the submissions go to.
#include "data/TemplateDb.h"
#include "platform/db/Connection.h"
#include "pos/TEnvioTBAI.h"
#include "pos/TTicketBAI.h"
#include "support/TbaiServer.h"
#include "ticketbai_pruebas.h"

#include <QDir>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

class TbaiEnvioTest : public qvtest::FiscalDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FiscalDbTest::SetUp());
        carpeta = path(QStringLiteral("tbai"));
        QDir().mkpath(carpeta);
        ASSERT_TRUE(servidor.start(path(QStringLiteral("servidor")))) << servidor.error().toStdString();
        db.executeSql(QStringLiteral("UPDATE TEMPRESA_EJERCICIO SET NIF = 'B12345674', RAZONSOCIAL = 'Denda Proba SL', "
                                     "RUTATBAI = ?, HACIENDATBAI = 0, ENTORNOPRUEBASTBAI = 1, TIPOEMPRESA = 1"),
                      {carpeta});
        db.executeSql(QStringLiteral("UPDATE TSERIE SET SUJETATBAI = 1 WHERE CODIGO = 'A'"));
        db.executeSql(QStringLiteral("INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_IVA, CAUSAEXENCION) VALUES ('CAM', 'CAMISETA', 1, 'E1')"));
        entorno.conexion = &db;
        entorno.ajustes.HabilitarTBAI = true;
        entorno.ajustes.CertificadoTBAI = tbai::fixture(QStringLiteral("firmante.p12"));
        entorno.ajustes.PassCertTBAI = tbai::clave();
        entorno.ajustes.NumeroSerieDispositivoTBAI = QStringLiteral("TPV-01");
        entorno.ajustes.LicenciaTBAI = QStringLiteral("TBAIQV40ZEV000000000");
        entorno.ajustes.LicenciaTBAIPruebas = QStringLiteral("TBAIQV40ZEVPRUEBAS00");
        entorno.ajustes.NIFDesarrolladorTBAI = QStringLiteral("B00000000");
        entorno.ajustes.Version = QStringLiteral("V4.0.0.0");
        entorno.reloj = [] { return QDateTime(QDate(2022, 2, 5), QTime(10, 0, 0)); };
        // The counter sits behind a shared_ptr, so every copy of the lambda (and of entorno) draws
        // from one sequence: the first id is Signature-1, the next Signature-2.
        auto n = std::make_shared<std::atomic<int>>(0);
        entorno.idFirma = [n] { return QStringLiteral("Signature-%1").arg(++*n); };
        config.certificado = tbai::fixture(QStringLiteral("firmante.p12"));
        config.clave = tbai::clave();
        config.baseUrl = servidor.baseUrl();
        config.ficheroCA = servidor.caFile();
        config.sinDatosMs = 2000;
        TEnvioTBAI::SetConfigPrueba(&config);
    }
    void TearDown() override
    {
        // Cleared before the server stops, so a later test never posts to a stopped address
        // through a config that has gone out of scope.
        TEnvioTBAI::SetConfigPrueba(nullptr);
        TTicketBAI::EnvioTrasCommit() = nullptr;
        TTicketBAI::VisorDepuracion() = nullptr;
        servidor.stop();
        FiscalDbTest::TearDown();
    }
    // A ticket of one line, stored as a record (not sent).
    void ticket(int codigo, const QDateTime &fecha, bool registrar = true, const char *descripcion = "Camiseta")
    {
        // The ticket number is 100 plus the code, so ticket(3, …) stores number 103; the one
        // line's 12.10 matches the ticket subtotal.
        db.executeSql(QStringLiteral("INSERT INTO TTICKET (CODIGO, NUMEROTICKET, C_SERIE, FECHAHORA, SUBTOTAL, RECTIFICATIVA) "
                                     "VALUES (?, ?, 'A', ?, 12.10, 0)"),
                      {codigo, 100 + codigo, fecha});
        db.executeSql(QStringLiteral("INSERT INTO TDETALLETICKET (CODIGO, C_TICKET, C_ARTICULO, DESCRIPCION, CANTIDAD, "
                                     "PRECIO, DESCUENTO, SUBTOTAL) VALUES (?, ?, 'CAM', ?, 1, 12.10, 0, 12.10)"),
                      {codigo, codigo, QString::fromUtf8(descripcion)});
        // With registrar false only the ticket rows exist, and the test creates the record itself,
        // for example with sending enabled.
        if (registrar)
            ASSERT_FALSE(TTicketBAI::createFromTicket(entorno, codigo, false).isEmpty());
    }
    QVariant columna(const char *col, int codigo, const char *tabla = "TTICKET")
    {
        // Column and table are spliced into the text and only the code is bound, so callers pass
        // fixed literals.
        return db.selectValue(QStringLiteral("SELECT %1 FROM %2 WHERE CODIGO = ?").arg(QString::fromLatin1(col), QString::fromLatin1(tabla)),
                              {codigo});
    }
    QString carpeta;
    qvtest::TbaiServer servidor;
    TTicketBAI::Entorno entorno;
    TEnvioTBAI::Config config;
};
