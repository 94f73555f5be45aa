#pragma once
// The bank table TBIC (entity code -> bank name and BIC) and what it completes: replacing it from
// the vendor's "bic.xml", writing it back to a local "bic.xml", and filling IBAN, BIC and country of
// the customers that have a Spanish account but no BIC. Everything runs in the caller's transaction
// on the main connection (the main window wraps the BIC window in one); each step is all or
// nothing inside it.
#include <QString>
#include <QStringList>
#include <functional>

class Connection;

class TServicioBIC
{
public:
    explicit TServicioBIC(Connection &db);

    // The BIC of the TBIC row of that entity code; empty when there is none.
    QString BICDeEntidad(int entidad) const;

    // The largest bank table accepted (UUtilSepa::kMaxFicheroBIC).
    static constexpr qint64 kMaxFichero = 8LL * 1024 * 1024;

    // Replaces TBIC with the rows of the packet file `ruta` (XML form). The packet is read as it
    // goes and each row checked as it comes: a missing file, one over kMaxFichero (refused unread),
    // an empty, binary or malformed packet, or a row that does not fit leaves TBIC as it was.
    // Returns the rows loaded.
    int Importar(const QString &ruta);
    // Writes TBIC as an XML packet to `ruta`; the old file stays until the new one is complete.
    // An empty TBIC raises "La tabla origen está vacía" and writes nothing. Returns the rows.
    int CopiaLocal(const QString &ruta);

    // Called as ActualizarClientes goes through the customers (done, total).
    std::function<void(int hechos, int total)> Progreso;

    // The incident lines of the last ActualizarClientes.
    QStringList Incidencias() const { return m_incidencias; }
    // Completes every customer with account data (DIGITOCONTROL set), an entity of TBIC and no BIC:
    // BIC from TBIC, IBAN from the account and the country (PAIS, "ES" when empty), and the mandate
    // date 31/10/2009 where it has none. An entity whose BIC is empty becomes an incident line. An
    // error undoes every customer of the run, becomes the last incident line and is raised.
    // Returns the customers completed.
    int ActualizarClientes();

private:
    Connection &m_db;
    QStringList m_incidencias;
};
