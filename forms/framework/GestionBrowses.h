#pragma once
// The form launcher: one routine per entity that opens its list window, in management mode or in
// search mode (a picker: anything but OK ends the caller's operation with a silent abort). The
// routines that return a code give the chosen row's CODIGO.
//
//   QVariant codigo = GestionClientes(this, true);          // search mode: the chosen customer
//   GestionFacturas(this, false);                          // management mode
//
// Record forms are opened by class name through TRegistroVentanas; a list whose record form is
// not registered still shows, and its record actions say "No disponible en esta versión". A list's
// own actions are the routines "AccionDocumento.<action>" registered, with their captions and
// rights, by the library that owns them; the list names them and disables those the user may not run.
#include <QString>
#include <QVariant>

class QWidget;

// "Búsqueda de " + entity in search mode, "Gestión de " + entity otherwise.
QString TituloGestion(bool busqueda, const QString &entidad);

QVariant GestionClientes(QWidget *owner, bool busqueda);
QVariant GestionProveedores(QWidget *owner, bool busqueda);
QVariant GestionAgentes(QWidget *owner, bool busqueda);
QVariant GestionMovAlmacen(QWidget *owner, bool busqueda);
QVariant GestionRegularizaciones(QWidget *owner, bool busqueda);
QVariant GestionCierres(QWidget *owner, bool busqueda);
QVariant GestionTemporadas(QWidget *owner, bool busqueda);
QVariant GestionTallas(QWidget *owner, bool busqueda);
// temporada/proveedor -1: no restriction.
QVariant GestionArticulos(QWidget *owner, bool busqueda, int temporada = -1, int proveedor = -1);
QVariant GestionColores(QWidget *owner, bool busqueda);
void GestionPedidosVenta(QWidget *owner);
void GestionPedidosCompra(QWidget *owner);
void GestionPresupuestos(QWidget *owner);
int GestionAlbaranes(QWidget *owner, bool busqueda);
int GestionAlbaranesCompra(QWidget *owner, bool busqueda);
void GestionFacturas(QWidget *owner, bool busqueda);
void GestionFacturasCompra(QWidget *owner, bool busqueda);
int GestionRecibos(QWidget *owner, bool busqueda);
int GestionDocumentosPago(QWidget *owner, bool busqueda);
void GestionCobros(QWidget *owner, bool busqueda);
void GestionPagos(QWidget *owner, bool busqueda);
void GestionTickets(QWidget *owner, bool busqueda);
int GestionEmpresas(QWidget *owner, bool busqueda);
int GestionEjercicios(QWidget *owner, bool busqueda);
int GestionDelegaciones(QWidget *owner, bool busqueda);

// Names of every routine above, as registered in TRegistroVentanas.
QStringList RutinasGestion();
