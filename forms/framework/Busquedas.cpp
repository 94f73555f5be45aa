#include "forms/framework/Busquedas.h"

#include "data/FormularioPrograma.h"
#include "forms/framework/TextosBrowse.h"
#include "core/TIdioma.h"
#include "data/TDM.h"
#include "forms/framework/GestionBrowses.h"
#include "forms/framework/TFrBusquedaRapida.h"
#include "forms/framework/TTFRBrowseTable.h"
#include "platform/db/DataSetError.h"
#include "platform/db/SilentAbort.h"

// Permission names this file asks under (each one gets its row in the forms list).
namespace {
const FormularioPrograma kFormFRBProveedoresQVA("FRBProveedoresQVA");
const FormularioPrograma kFormFRBAgentes("FRBAgentes");
const FormularioPrograma kFormFRBusquedaFormaPago("FRBusquedaFormaPago");
} // namespace

namespace {

TDM &dm()
{
    TDM *d = TDM::Global();
    if (!d)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_EJERCICIO")));
    return *d;
}

void soloLectura(bool Consultando)
{
    if (Consultando)
        throw SilentAbort();
}

void buscaEnTabla(QWidget *form, Table &tabla, const char *ficha, const char *nombre, const char *impreso,
                  const QString &titulo, Field *destino)
{
    TTFRBrowseTable b(form, &tabla);
    b.TformDeDatos = QString::fromLatin1(ficha);
    b.UsarEsteNombreDeFormulario = QString::fromLatin1(nombre);
    b.OpcionesImpresos.insert(QStringLiteral("TablaImpreso"), QString::fromLatin1(impreso));
    b.setTitulo(titulo);
    b.setModoBusqueda(true);
    if (TTFRBrowse::Mostrar(b) != QDialog::Accepted)
        throw SilentAbort();
    AsignaCampo(tabla.fieldByName(QStringLiteral("CODIGO")), destino);
}

} // namespace

void AsignaCampo(Field *origen, Field *destino)
{
    if (!destino)
        return;
    DataSet *d = destino->dataSet();
    if (!d->isEditing())
        d->edit();
    destino->setValue(origen->value());
}

void BuscaArticulo(QWidget *form, bool Consultando, Field *destino, int proveedor, int temporada)
{
    soloLectura(Consultando);
    GestionArticulos(form, true, temporada, proveedor);
    AsignaCampo(dm().TArticulo.fieldByName(QStringLiteral("CODIGO")), destino);
}

void BuscaProveedor(QWidget *form, bool Consultando, Field *destino)
{
    soloLectura(Consultando);
    buscaEnTabla(form, dm().TProveedores, "TFRCDatosProveedorQVA", kFormFRBProveedoresQVA.c_str(), "TProveedor_Tabla1",
                 QStringLiteral("Buscar Proveedor"), destino);
}

void BuscaCliente(QWidget *form, bool Consultando, Field *destino)
{
    soloLectura(Consultando);
    GestionClientes(form, true);
    AsignaCampo(dm().TCliente.fieldByName(QStringLiteral("CODIGO")), destino);
}

void BuscaClienteRapido(QWidget *form, bool Consultando, Field *destino, bool full)
{
    soloLectura(Consultando);
    if (full) {
        BuscaCliente(form, Consultando, destino);
        return;
    }
    Table &t = dm().TCliente;
    const QVariant codigo = TFrBusquedaRapida::Ejecutar(QStringLiteral("Clientes"), &t,
                                                        {QStringLiteral("CODIGO"), QStringLiteral("RAZONSOCIAL"), QStringLiteral("MOVIL")},
                                                        QStringLiteral("RAZONSOCIAL"), QString());
    if (codigo.isNull())
        throw SilentAbort();
    if (!t.active())
        t.open();
    if (!t.locate(QStringLiteral("CODIGO"), codigo))
        throw DataSetError(TextoRSE("RSE_SIN_CLIENTE"));
    AsignaCampo(t.fieldByName(QStringLiteral("CODIGO")), destino);
}

void BuscaAgente(QWidget *form, bool Consultando, Field *destino)
{
    soloLectura(Consultando);
    buscaEnTabla(form, dm().TAgente, "TFRCDatosAgente", kFormFRBAgentes.c_str(), "TAgente_Tabla1", QStringLiteral("Buscar Agente"),
                 destino);
}

void BuscaRecibo(QWidget *form, bool Consultando, Field *destino)
{
    soloLectura(Consultando);
    GestionRecibos(form, true);
    AsignaCampo(dm().TRecibo.fieldByName(QStringLiteral("CODIGO")), destino);
}

void BuscaFormaPago(QWidget *form, Table &formasPago, Field *destino)
{
    TTFRBrowseTable b(form, &formasPago);
    b.UsarEsteNombreDeFormulario = kFormFRBusquedaFormaPago.nombre();
    b.SoloLectura = true;
    b.OpcionesImpresos.insert(QStringLiteral("NOImprimir"), true);
    b.setTitulo(TIdioma::instancia().traduce(QStringLiteral("Formas de Pago")));
    b.setModoBusqueda(true);
    if (TTFRBrowse::Mostrar(b) != QDialog::Accepted || formasPago.isEmpty())
        throw SilentAbort();
    AsignaCampo(formasPago.fieldByName(QStringLiteral("CODIGO")), destino);
}
