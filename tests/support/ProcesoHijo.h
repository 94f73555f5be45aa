#pragma once
// Tests that run this test program again as child processes (tills on one database) and talk to
// them through small files in a shared folder.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

namespace qvtest {

// Writes a whole file at once (a child's report or signal), replacing what was there.
void escribeAviso(const QString &ruta, const QByteArray &datos);

// Starts this test program again running only the disabled test `prueba` ("Suite.DISABLED_Name"),
// with `variables` added to its environment and its output merged. The caller frees it.
QProcess *lanzaHijo(const QString &prueba, const QList<QPair<QString, QString>> &variables);

// Waits until `hecho()` holds, woken by the kernel at every file created, written, closed or renamed
// in `carpeta` (where the other process says what it did), never by a clock. False when `limiteMs`
// passed first: a bound for a process that died, not a synchronisation; negative waits for ever.
bool esperaEnCarpeta(const QString &carpeta, const std::function<bool()> &hecho, int limiteMs);

// Child side: says "<carpeta>/<nombre>.listo" and waits for the parent's "<carpeta>/adelante".
void esperaSalida(const QString &carpeta, const QString &nombre);

// Parent side: waits up to `ms` until every child named has said it is ready, then lets them go.
void daSalida(const QString &carpeta, const QStringList &nombres, int ms);

} // namespace qvtest
