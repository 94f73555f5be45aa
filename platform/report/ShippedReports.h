#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class Connection;

namespace report {

// The layouts that ship with the program (resources/reports) and their REPORTS rows.
struct ShippedReport {
    QString reportName, mostrar;
    int tipo = 0, tipoInforme = 0;      // 0: NULL
    QString version;
    QStringList parametros;
    QString formulario;                 // NOMBREINTERNO of the window it is attached to
    int porDefecto = 0, orden = 0;
    QString file;
};

class ShippedReports
{
public:
    static QList<ShippedReport> catalogue();
    static QByteArray layout(const QString &file);    // empty when not shipped
    // Value of REPORTS.FASTREPORT for layouts of this program (0 and 1 are the legacy engines).
    static constexpr int EngineFlag = 2;

    // Inserts the shipped layouts a database does not have yet (by REPORTNAME), each attached to
    // its window (registered when missing); the database's trigger gives every user its permission
    // row. One
    // transaction; returns how many were added.
    static int load(Connection &db);
};

} // namespace report
