#pragma once

// Brings an existing multi-company database (qvmultiemp.gdb) up to what a new one declares. Each
// later change of that database adds its statements here, written so that running them on a
// database that already has them does nothing.
//
//   ActualizacionEmpresas::aplica(emp.DBMultiEmp());   // right after connecting, before any table opens

class Connection;

class ActualizacionEmpresas
{
public:
    // Applies what is missing in one short transaction that never waits. Never raises: a database
    // that cannot be changed now (another workstation changing it at the same moment, a read-only
    // database, no rights) is logged and keeps working as it is; the next opening tries again.
    // Returns whether it is up to date.
    static bool aplica(Connection &db);
};
