#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class Connection;
class DataSet;
class TDM;

// The statistical listings catalogue's work on the REPORTS table: groups, moves, order swaps,
// deletion and the exchange file of one listing.
namespace TListadosEstadisticos {

struct Grupo {
    QString seccion, boton, nombre;   // section label, button caption, objectName
    int tipoInforme;
};
const QList<Grupo> &Grupos();         // in the window's order; the first is down at opening
QString FiltroGrupo(int tipoInforme); // " (TIPOINFORME = 5)"

// TFMoverInforme's choices: caption and group.
const QList<QPair<QString, int>> &DestinosMover();

// Moves the current row to `grupo`; the table's filter and position are restored.
void Mover(DataSet &impresos, int grupo);

// Swaps ORDEN of the current row with its neighbour in the filtered, ordered table (previous when
// `subir`). Rows without ORDEN or with equal orders are numbered first, so the swap always shows.
// One transaction; the table is refreshed and stays on the moved row.
void Intercambiar(DataSet &impresos, Connection &db, bool subir);

// Deletes the current listing after asking; listings of group 2 are refused.
void Borrar(DataSet &impresos);

// Unmarks every listing (PERFIL = 0) through the main database's one-statement channel, in a
// transaction of its own; the table is refreshed.
void DesmarcarTodos(TDM &dm, DataSet &impresos);

// Writes the current row as a data packet (XML, the form the data layer reads) of one record.
void Exportar(const DataSet &impresos, const QString &ruta);
// Reads such a file and stores it keyed on MOSTRAR (an existing listing of that name is
// overwritten, its key kept; a new one gets a new key). A binary packet or a file that is not a
// listing is refused and nothing changes. Returns the CODIGO stored.
QVariant Importar(DataSet &impresos, Connection &db, const QString &ruta);

} // namespace TListadosEstadisticos
