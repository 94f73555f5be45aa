#pragma once

// The multi-company database (qvmultiemp.gdb in the data folder): the companies (TEmpresa), their
// fiscal years (TEjercicio, a detail of TEmpresa), and the connection of a chosen fiscal year.
//
//   TDMEmp emp(dmdb, &datosEmpresa);
//   emp.AbrirModuloPrincipal = [&] { dm.inicializarDB(); };   // the main data module, when it exists
//   emp.AbrirEmpresas();                     // the selection window's opening
//   emp.conectar_ejercicio(emp.DataDir() + emp.TEjercicio["RUTA"].asString());
//   emp.CerrarEmpresas();
//
// The multi-company database is open only while the selection window is.

#include "platform/db/Connection.h"
#include "platform/db/Table.h"

#include <QString>
#include <functional>
#include <memory>

class DataSet;
class Field;
class PrecargaMotor;
class TConstantes;
class TDMDB;
struct TDatosEmpresa;

class TDMEmp
{
    // First member: the tables below are built on it.
    std::unique_ptr<Connection> m_multi;

public:
    static constexpr const char *kFicheroMultiEmpresa = "qvmultiemp.gdb";

    // `datos`: the base data module's company record, filled at each connection.
    TDMEmp(TDMDB &dmdb, TDatosEmpresa *datos, TConstantes *constantes = nullptr);
    ~TDMEmp();
    TDMEmp(const TDMEmp &) = delete;
    TDMEmp &operator=(const TDMEmp &) = delete;

    static TDMEmp *Global();
    static void SetGlobal(TDMEmp *e);

    // The data folder, "SERVER:/folder/" or "/folder/" (ACCESO/DataDir, read at each call).
    QString DataDir() const;
    QString NombreUser() const;            // ACCESO/PreguntaUser upper-cased
    QString PasswordNipreguntes() const;   // ACCESO/NiPreguntes

    Connection &DBMultiEmp() { return *m_multi; }
    Table TEmpresa;
    Table TEjercicio;

    // Opens the multi-company database and both tables. Raises "No se ha podido conectar a las
    // empresas.Error: ..." or "No se ha creado ninguna empresa. No podrá seleccionar ningún
    // ejercicio" (the tables stay open then).
    void AbrirEmpresas();
    void CerrarEmpresas();
    // The start's attachment made in advance (PrecargaMotor): the next AbrirEmpresas waits for it
    // and takes it over as its own.
    void AdelantaApertura(std::unique_ptr<PrecargaMotor> precarga);
    // What the attachment made in advance does first, in its own thread: the companies' database
    // brought up to date and both tables read once as AbrirEmpresas reads them, so that it finds
    // their statements prepared.
    static void PreparaApertura(Connection &conexion);
    // With an attachment made in advance: waits until the engine has attached (the thread may still
    // be reading the tables) and returns true. Without one, false at once.
    bool EsperaMotor();
    // Positions both tables on the connected company and year (when one is connected); any
    // failure disconnects the current year and is raised again.
    void PosicionaEjercicioActual();

    // Puts both tables on the connected company and year when they hold them; otherwise leaves them
    // where they are. Never raises and never touches the connected year (the lists of companies and
    // years open from the main window while a year is in use).
    void SituaEnEjercicioActual();

    // Connects the fiscal year whose database is `ruta` ("server:path" or a path).
    void conectar_ejercicio(const QString &ruta);
    // Rolls back and closes the fiscal-year connections.
    void desconectar_ejercicio();

    // Hooks of the main data module (set when it exists):
    // opens the main data module on the connected year (reopen, log-in, tables).
    std::function<void()> AbrirModuloPrincipal;
    // opens it again on a year it had open, without asking for the user (a cancelled login of
    // another year goes back to the one before).
    std::function<void()> ReabrirModuloPrincipal;
    // its TEMPRESA_EJERCICIO table; unset: an own table over the year database.
    std::function<DataSet *()> TablaEmpresaEjercicio;

    // Field handlers.
    void mayusculasSetText(Field &f, const QString &text);
    void TEjercicioCalcFields(DataSet &d);
    void NuevoCodigoAfterInsert(DataSet &d);

private:
    // What decides how both tables are read: their names, order and the years' link to the company.
    static void configuraTablas(Table &empresa, Table &ejercicio);
    int maximoCodigo(Table &t);
    void enlazaCampos(DataSet &d);
    // Whether the row was written (its values differed or it did not exist).
    bool copiaEmpresaEjercicio(DataSet &destino);
    void llenaDatosEmpresa();
    void reconectaPrevio(const QString &ruta);
    void terminaActualizacion(const QString &ruta);

    TDMDB &m_dmdb;
    TDatosEmpresa *m_datos;
    TConstantes *m_constantes;
    std::unique_ptr<PrecargaMotor> m_precarga;
};
