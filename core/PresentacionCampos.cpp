/*
 * Turns database column and table names into the captions shown to the user, and decides which
 * numeric columns are money and how many decimals they show. A caption comes first from a fixed
 * table of Spanish texts, then from name patterns (size letters, tariffs, forecast figures, the C_
 * and FECHA prefixes), and last from TUtilCadena::preety. Rotulo and RotuloTabla pass the result
 * through the TIdioma dictionary, while RotuloCastellano stays in Spanish. The decimals for
 * amounts and for prices are process-wide atomics: setDecimales writes them and they are read each
 * time a mask is built. Instalar registers Rotulo and MascaraImporte with PresentacionCampo as its
 * captioning and masking rules.
 */
#include "core/PresentacionCampos.h"

#include "core/TIdioma.h"
#include "core/TUtilCadena.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/Field.h"
#include "platform/db/PresentacionCampo.h"

#include <QHash>
#include <QRegularExpression>
#include <atomic>

namespace {

// Captions of the column names that are no plain word. A name not here takes its prettified form
// ("CLIENTE" -> "Cliente"), which the dictionary translates.
const QHash<QString, QString> &captions()
{
    // The lambda builds the hash once, on the first call; C++ makes that first initialisation
    // thread-safe, and later calls only read the hash. Keys are upper case with no blanks around
    // them, matching the trimmed, upper-cased name that RotuloCastellano looks up, so a key
    // written in lower case would never be found.
    static const QHash<QString, QString> c = [] {
        QHash<QString, QString> h;
        const struct {
            // Each row pairs a column name with its Spanish caption. The rows stay as literal text
            // and become QStrings only while the hash is filled.
            const char *nombre, *rotulo;
        } filas[] = {
            {"ABIERTO", "Abierto"},
            {"ACCESOPROPIEDADES", "Acceso a propiedades"},
            {"ACCESO_TOTAL", "Acceso total"},
            {"AGENTEDEFECTO", "Agente por defecto"},
            {"ALMACEN", "Almacén"},
            {"ALMACENDEFECTO", "Almacén por defecto"},
            {"ANO", "Año"},
            {"ANOTACIONES", "Anotaciones"},
            {"ANTERIORFECHATBAI", "F. TicketBAI anterior"},
            {"ANTERIORNUMEROTBAI", "Nº TicketBAI anterior"},
            {"ANTERIORSERIETBAI", "Serie TicketBAI anterior"},
            {"ANTERIORSIGNATURETBAI", "Firma TicketBAI anterior"},
            {"APLICARREDONDEO", "Aplicar redondeo"},
            {"ARTICULO", "Artículo"},
            {"ARTICULOESPECIAL", "Sin control de stock"},
            {"ARTICULO_EXT", "Artículo (fichero)"},
            {"ARTICULO_INT", "Artículo (programa)"},
            {"ART_OK", "Artículo correcto"},
            {"ASUNTOALBARAN", "Asunto albarán"},
            {"ASUNTOFACTURA", "Asunto factura"},
            {"ASUNTOPEDIDO", "Asunto albarán de compra"},
            {"ASUNTOPEDIDOCOMPRA", "Asunto pedido de compra"},
            {"ASUNTOPEDIDOVENTA", "Asunto pedido de venta"},
            {"ASUNTOPRESUPUESTO", "Asunto presupuesto"},
            {"AUXILIAR", "Auxiliar"},
            {"AUXILIARFACTURA", "Texto auxiliar factura"},
            {"BASEIMPONIBLE", "Base imponible"},
            {"BIC", "BIC"},
            {"BORRADO", "Borrado"},
            {"BULTOS", "Bultos"},
            {"CAJAS", "Cajas"},
            {"CAMPOFILTRODEFECTO", "Filtro por defecto"},
            {"CANTIDADPATRON", "Cantidad patrón"},
            {"CANTIDADRECEPCION", "Cantidad recibida"},
            {"CANTIDADSERVIDA", "Cantidad servida"},
            {"CASHLOGY", "Cajón automático"},
            {"CATEGORIA", "Categoría"},
            {"CAUSAEXENCION", "Causa exención"},
            {"CAUSANOSUJETA", "Causa no sujeta"},
            {"CAUSARECTIFICATIVA", "Causa rectificativa"},
            {"CBARRAS", "C. Barras"},
            {"CENTROENTREGA", "Centro de entrega"},
            {"CENTROPESAJE", "Agente de compra"},
            {"CLIENTEDEFECTO", "Cliente por defecto"},
            {"CLIENTENIVEL3", "Cliente nivel 3"},
            {"CLIENTENIVEL4", "Cliente nivel 4"},
            {"CODEXTERNO", "Código externo"},
            {"CODEXTERNO1", "Código externo 1"},
            {"CODEXTERNO2", "Código externo 2"},
            {"CODEXTERNO3", "Código externo 3"},
            {"CODEXTERNO4", "Código externo 4"},
            {"CODIGO", "Código"},
            {"CODIGOBARRAS", "Código de barras"},
            {"CODIGOBARRAS_EXT", "Código de barras (fichero)"},
            {"CODIGOCONTABLE", "Código contable"},
            {"CODIGOINTERNO", "Código interno"},
            {"CODIGORECTIFICATIVA", "Código rectificativa"},
            {"CODIGORESPUESTATBAI", "Código respuesta TicketBAI"},
            {"COLOR_EXT", "Color (fichero)"},
            {"COLOR_INT", "Color (programa)"},
            {"COLOR_NEW", "Color nuevo"},
            {"COMFACTURADOS", "Comisión de facturados"},
            {"COMFECHAFIN", "F. fin comisión"},
            {"COMFECHAINI", "F. inicio comisión"},
            {"COMISION", "Comisión"},
            {"COMNOFACTURADOS", "Comisión de no facturados"},
            {"COMPOSICION", "Composición"},
            {"COMPRASNIVEL3", "Compras nivel 3"},
            {"COMPRASNIVEL4", "Compras nivel 4"},
            {"COMPRASNIVEL5", "Compras nivel 5"},
            {"CONFIRMACION", "Confirmación"},
            {"CONTABILIZARSTOCK", "Cuenta en stock"},
            {"CONTINUIDAD", "Continuidad"},
            {"CONTRASENA", "Contraseña"},
            {"CONTRASENA_CENTRAL", "Contraseña central"},
            {"COPIAS", "Copias"},
            {"CORREO", "Correo"},
            {"CORREOPEDIDOS", "Correo de pedidos"},
            {"CPOSTAL", "C. Postal"},
            {"CPOSTALBANCO", "C. Postal banco"},
            {"CREDITOYCAUCION", "CyC"},
            {"CUENTACOMPRAS", "Cuenta de compras"},
            {"CUENTACONTABLE", "Cuenta contable"},
            {"CUENTACORRIENTE", "Cuenta"},
            {"CUENTAVENTAS", "Cuenta de ventas"},
            {"CUERPOMENSAGE", "Cuerpo del mensaje"},
            {"CUOTA", "Cuota"},
            {"CUOTAIVA", "Cuota IVA"},
            {"CUOTARECARGO", "Cuota recargo"},
            {"C_ACABADO", "Temporada"},
            {"C_AGENTE2", "Agente 2"},
            {"C_AGENTEDEFECTO", "Agente por defecto"},
            {"C_ALMACENDEFECTO", "Almacén por defecto"},
            {"C_ALMACENDESTINO", "Almacén destino"},
            {"C_ALMACENORIGEN", "Almacén origen"},
            {"C_ARTICULO_INT", "Artículo interno"},
            {"C_CENTROPESAJE", "Agente de compra"},
            {"C_CLIENTEDEFECTO", "Cliente por defecto"},
            {"C_CLIENTE_CENTRAL", "Cliente en central"},
            {"C_COBRO", "Cobro"},
            {"C_CONTABLE", "Código contable"},
            {"C_CTEPROV", "Cliente/Proveedor"},
            {"C_DELEGACION", "Delegación"},
            {"C_DETALLEPEDIDOCOMPRA", "Línea pedido de compra"},
            {"C_DETALLEPEDIDOVENTA", "Línea pedido de venta"},
            {"C_DOCUMENTO", "Documento"},
            {"C_FACTURA", "Factura"},
            {"C_FACTURAPAGO", "Factura de compra"},
            {"C_FORMAPAGO", "Forma de pago"},
            {"C_FORMAPAGODEFECTO", "Forma de pago por defecto"},
            {"C_FORMAPAGOPARCIAL", "Forma de pago parcial"},
            {"C_LISTADO", "Listado"},
            {"C_MOVIMIENTO", "Movimiento"},
            {"C_PAGO", "Pago"},
            {"C_PATRON", "Patrón"},
            {"C_PEDIDOCOMPRA", "Pedido de compra"},
            {"C_PEDIDOCONFIRMACION", "Pedido de confirmación"},
            {"C_PEDIDOVENTA", "Pedido de venta"},
            {"C_PROCESO", "Proceso"},
            {"C_PROMOCIONPUNTOS", "Promoción por puntos"},
            {"C_PROVEEDOR1", "Proveedor"},
            {"C_PROVEEDOR2", "Proveedor 2"},
            {"C_PROVEEDOR3", "Proveedor 3"},
            {"C_PROVEEDOR4", "Proveedor 4"},
            {"C_PROVEEDORALBARAN", "Proveedor del albarán"},
            {"C_PROVEEDORPEDIDOVENTA", "Proveedor del pedido"},
            {"C_REPORT", "Impreso"},
            {"C_TALLA", "Tallaje"},
            {"C_TALLAINT", "Tallaje interno"},
            {"C_TEMPORADABASE", "Temporada base"},
            {"C_TIPOFORMAPAGOTICKET", "Tipo de cobro en ticket"},
            {"C_TIPOMOVIMIENTO", "Tipo de movimiento"},
            {"DA", "Talla"},
            {"DATADIR", "Carpeta de datos"},
            {"DATADIR_CENTRAL", "Carpeta de datos central"},
            {"DATOSADICIONALESIGUALES", "Datos adicionales iguales"},
            {"DATOSBANCARIOSIGUALES", "Datos bancarios iguales"},
            {"DATOSCLIENTE", "Datos del cliente"},
            {"DATOSIGUALES", "Datos iguales"},
            {"DELEGACION", "Delegación"},
            {"DEPRECIACION", "Depreciación"},
            {"DESCRIPCION", "Descripción"},
            {"DESCRIPCIONFACTURATBAI", "Descripción factura TicketBAI"},
            {"DESCRIPCIONLARGA", "Descripción larga"},
            {"DESCRIPCIONTALLA", "Talla"},
            {"DESCRIPCIONTICKETTBAI", "Descripción ticket TicketBAI"},
            {"DESCRIPCION_EXT", "Descripción (fichero)"},
            {"DESCUENTOREBAJAS", "Dto. rebajas"},
            {"DESTCLIENTE", "Cliente (emisión)"},
            {"DESTCPOSTAL", "C.P. (emisión)"},
            {"DESTDOMICILIO", "Domicilio (emisión)"},
            {"DESTNIF", "NIF (emisión)"},
            {"DESTPOBLACION", "Población (emisión)"},
            {"DESTPROVINCIA", "Provincia (emisión)"},
            {"DESTRAZONSOCIAL", "Razón social (emisión)"},
            {"DETALLEPEDIDOCOMPRA", "Línea pedido de compra"},
            {"DETALLEPEDIDOVENTA", "Línea pedido de venta"},
            {"DG", "Talla G"},
            {"DIA", "Día"},
            {"DIAPAGO", "Día de pago"},
            {"DIAPAGO2", "Día de pago 2"},
            {"DIAS", "Días"},
            {"DIASDIFERIDO", "Días diferido"},
            {"DIFERENCIA", "Diferencia"},
            {"DIGITOCONTROL", "D.C."},
            {"DIGITOSN3", "Dígitos nivel 3"},
            {"DIGITOSN4", "Dígitos nivel 4"},
            {"DIGITOSN5", "Dígitos nivel 5"},
            {"DIRCONTABILIDAD", "Carpeta de contabilidad"},
            {"DIRECCION", "Dirección"},
            {"DIRECCIONBANCO", "Dirección banco"},
            {"DIRECCIONENTRADA", "Dirección de entrada"},
            {"DOCPAGO", "Documento de pago"},
            {"DOCUMENTO", "Documento"},
            {"DTOPRONTOPAGO", "Dto. pronto pago"},
            {"EAT02", "Código AT-02"},
            {"EDITADOAMANO", "Modificado a mano"},
            {"EDITARIMPRESOS", "Editar impresos"},
            {"EFECTIVOTICKET", "Efectivo en ticket"},
            {"EMAIL", "E-mail"},
            {"EMAILAGENTE", "E-mail agente"},
            {"EMITIDAORDEN", "Orden emitida"},
            {"EMITIDOEMAIL", "Env. E-Mail"},
            {"ENCODEBASE64", "Registro TicketBAI"},
            {"ENLACEWEB", "Enlace web"},
            {"ENTORNOPRUEBASTBAI", "Entorno de pruebas TicketBAI"},
            {"ENTREGADO", "Entregado"},
            {"EPIGRAFEIAE", "Epígrafe IAE"},
            {"ESCLIENTE", "Es cliente"},
            {"ESPROVEEDOR", "Es proveedor"},
            {"ESTADOCALC", "Estado"},
            {"EXENTOIMPUESTOS", "Exento de impuestos"},
            {"EXENTORECARGO", "Exento de recargo"},
            {"EXIGIRCLIENTE", "Exigir cliente"},
            {"EXPEDIDORREGIMENSIMPLIFICADO", "Expedidor en régimen simplificado"},
            {"EXPORTABLE", "Exportable"},
            {"E_MAIL", "E-mail"},
            {"E_MAIL_DOCUMENTOS", "E-mail documentos"},
            {"FACTORPUNTOS", "Factor de puntos"},
            {"FACTURAPAGO", "Factura de compra"},
            {"FACTURAPORALBARAN", "Factura por albarán"},
            {"FACTURAPORPEDIDO", "Factura por pedido"},
            {"FACTURAPROVEEDOR", "Factura del proveedor"},
            {"FASE", "Fase"},
            {"FASTREPORT", "Formato de informe"},
            {"FAXBANCO", "Fax banco"},
            {"FECHA", "Fecha"},
            {"FECHAALBARAN", "F. albarán"},
            {"FECHAALTACREDITO", "F. alta crédito"},
            {"FECHAAPLICACION", "F. aplicación"},
            {"FECHACOPIASEGURIDAD", "F. copia de seguridad"},
            {"FECHACYC", "F. CyC"},
            {"FECHADOCUMENTO", "F. documento"},
            {"FECHAEMISION", "F. emisión"},
            {"FECHAEMISIONSEPA", "F. emisión SEPA"},
            {"FECHAENTREGA", "F. de entrega"},
            {"FECHAENTREGAPEDIDOCOMPRA", "F. entrega pedido"},
            {"FECHAENTREGAPEDIDOVENTA", "F. entrega pedido"},
            {"FECHAENTREGAPEDIDOVENTAFIN", "F. entrega pedido hasta"},
            {"FECHAEXPEDICION", "F. expedición"},
            {"FECHAFACTURA", "F. factura"},
            {"FECHAFACTURARECTIFICADA", "F. factura rectificada"},
            {"FECHAFIN", "F. fin"},
            {"FECHAFINAL", "F. final"},
            {"FECHAFINREBAJAS", "F. fin rebajas"},
            {"FECHAFIRMAMANDATO", "F. firma mandato"},
            {"FECHAHORA", "Fecha y hora"},
            {"FECHAHORAAPARCADO", "Aparcado"},
            {"FECHAHORAAPERTURA", "Apertura"},
            {"FECHAHORACIERRE", "Cierre"},
            {"FECHAINICIAL", "F. inicial"},
            {"FECHAINICIO", "F. inicio"},
            {"FECHAINIREBAJAS", "F. inicio rebajas"},
            {"FECHAMODIFICACIONCREDITO", "F. modificación crédito"},
            {"FECHANACIMIENTO", "F. nacimiento"},
            {"FECHAPEDIDO", "F. albarán"},
            {"FECHAPEDIDOCOMPRA", "F. pedido"},
            {"FECHAPEDIDOVENTA", "F. pedido"},
            {"FECHAPRESUPUESTO", "F. presupuesto"},
            {"FECHARESPUESTATBAI", "F. respuesta TicketBAI"},
            {"FECHASERVIR", "F. servir"},
            {"FECHATBAI", "F. TicketBAI"},
            {"FECHAVENCIMIENTO", "F. vencimiento"},
            {"FECHAVENCIMIENTOORIGINAL", "F. vencimiento original"},
            {"FORMAPAGO", "Forma de pago"},
            {"FORMAPAGODEFECTO", "Forma de pago por defecto"},
            {"FORMAPAGOPARCIAL", "Forma de pago parcial"},
            {"FORMAPAGOTICKET", "Forma de pago en ticket"},
            {"F_ALTA", "F. alta"},
            {"GASTOS", "Gastos"},
            {"GESTIONADO_CENTRAL", "Gestionado en central"},
            {"GRUPO", "Grupo"},
            {"HACIENDATBAI", "Hacienda TicketBAI"},
            {"HORA", "Hora"},
            {"HORARIOENTREGA", "Horario de entrega"},
            {"IBAN", "IBAN"},
            {"IBANMODIFICADO", "IBAN modificado"},
            {"IDFICHEROSEPA", "Id. fichero SEPA"},
            {"IDIMG", "Id. imagen"},
            {"IDRESPUESTATBAI", "Respuesta TicketBAI"},
            {"IDTALLA_INT", "Talla (programa)"},
            {"IDTBAI", "Identificador TicketBAI"},
            {"ID_ARTICULO", "Id. artículo"},
            {"IMG", "Imagen"},
            {"IMPORTADO", "Importado"},
            {"IMPORTEFIDELIZA", "Importe fidelización"},
            {"IMPORTELIQUIDAR", "Importe a liquidar"},
            {"IMPORTETOTALFACTURADO", "Total facturado"},
            {"IMPRESOALBARAN", "Impreso de albarán"},
            {"IMPRESOFACTURA", "Impreso de factura"},
            {"IMPRESOPEDIDO", "Impreso de albarán de compra"},
            {"IMPRESOPEDIDOCOMPRA", "Impreso de pedido de compra"},
            {"IMPRESOPEDIDOVENTA", "Impreso de pedido de venta"},
            {"IMPRESOPRESUPUESTO", "Impreso de presupuesto"},
            {"IP", "Dirección IP"},
            {"IVA", "IVA"},
            {"IVABRUTO", "IVA bruto"},
            {"IVAENCLIENTE", "IVA en cliente"},
            {"IVAENPROVEEDOR", "IVA en proveedor"},
            {"IVAEXPORTACION", "IVA exportación"},
            {"IVANIVEL5", "IVA nivel 5"},
            {"IVAREPERCUTIDONIVEL3", "IVA repercutido nivel 3"},
            {"IVAREPERCUTIDONIVEL4", "IVA repercutido nivel 4"},
            {"IVAREPINTRACOMUNITARIO", "IVA repercutido intracomunitario"},
            {"IVASOPINTRACOMUNITARIO", "IVA soportado intracomunitario"},
            {"IVASOPORTADONIVEL3", "IVA soportado nivel 3"},
            {"IVASOPORTADONIVEL4", "IVA soportado nivel 4"},
            {"LINEA", "Línea"},
            {"MAIL_CENTRAL", "E-mail central"},
            {"MARCA_PROVEEDOR", "Marca/Proveedor"},
            {"MARGENTIENDAS", "Margen tiendas"},
            {"MESNOPAGO", "Mes sin pago"},
            {"MODIFICADO", "Modificado"},
            {"MOD_MANDATO", "Mod. mandato"},
            {"MOVIL", "Móvil"},
            {"MOVIMIENTOALMACEN", "Movimiento de almacén"},
            {"NCODEXTERNO", "Nº código externo"},
            {"NCOPIASFACTURA", "Copias de factura"},
            {"NDECIMALES", "Decimales"},
            {"NDECIMALESPRECIO", "Decimales de precio"},
            {"NDIALOGO", "Nº diálogo"},
            {"NIF", "NIF"},
            {"NIFREPRESENTANTE", "NIF representante"},
            {"NOMBREBANCO", "Nombre del banco"},
            {"NOMBRECLIENTE", "Nombre"},
            {"NOMBRECOMERCIAL", "Nombre comercial"},
            {"NOMBREINTERNO", "Nombre interno"},
            {"NOMBREPC", "Puesto"},
            {"NPROVEEDOR", "Nº proveedor"},
            {"NTARIFA", "Tarifa"},
            {"NUMERO", "Número"},
            {"NUMEROALBARAN", "Nº albarán"},
            {"NUMERODOCUMENTO", "Nº documento"},
            {"NUMEROFACTURA", "Nº factura"},
            {"NUMEROFACTURAPAGO", "Nº factura"},
            {"NUMEROFACTURARECTIFICADA", "Nº factura rectificada"},
            {"NUMEROPARTIDA", "Nº partida"},
            {"NUMEROPEDIDO", "Nº pedido"},
            {"NUMEROPLAZO", "Nº plazo"},
            {"NUMEROSERIE", "Serie/Lote"},
            {"NUMEROTICKET", "Nº ticket"},
            {"NUMEROTICKETTBAI", "Nº ticket TicketBAI"},
            {"OBSERVACIONES", "Observaciones"},
            {"OBSERVACIONESPEDIDO", "Observaciones del pedido"},
            {"OBSPEDIDO", "Obs. pedido"},
            {"OBSTEXT", "Observaciones"},
            {"OPERACION", "Operación"},
            {"OTROCOLOR", "Otro color"},
            {"PAGINAWEB", "Página web"},
            {"PAGOPARCIAL", "Pago parcial"},
            {"PAIS", "País"},
            {"PARAMETROS", "Parámetros"},
            {"PARAMETROSADICIONALES", "Parámetros adicionales"},
            {"PASSWORDENLACE", "Contraseña de enlace"},
            {"PATRON", "Patrón"},
            {"PATRONESENCAJADOS", "Patrones encajados"},
            {"PEDIDOCOMPRA", "Pedido de compra"},
            {"PEDIDOGENERADO", "Pedido generado"},
            {"PEDIDOORIGINAL", "Pedido original"},
            {"PEDIDOPROVEEDOR", "Pedido del proveedor"},
            {"PEDIDOVENTA", "Pedido de venta"},
            {"PEDIRCANTIDAD", "Pedir cantidad"},
            {"PEDIRPRECIO", "Pedir precio"},
            {"PERSONAFISICA_APELLIDO1", "Primer apellido"},
            {"PERSONAFISICA_APELLIDO2", "Segundo apellido"},
            {"PERSONAFISICA_NOMBRE", "Nombre (persona física)"},
            {"PESO", "Peso"},
            {"POBLACION", "Población"},
            {"POBLACIONBANCO", "Población banco"},
            {"PORCENTAGE", "Porcentaje"},
            {"PORDEFECTO", "Por defecto"},
            {"PRECIOCOMPRA", "Precio compra"},
            {"PRECIODESC", "PVP Dtado"},
            {"PRINCIPAL", "Principal"},
            {"PRIORIDADSERVICIO", "Prioridad de servicio"},
            {"PROMOCION", "Promoción"},
            {"PROVEEDOR1", "Proveedor"},
            {"PROVEEDORALBARAN", "Proveedor del albarán"},
            {"PROVEEDORNIVEL3", "Proveedor nivel 3"},
            {"PROVEEDORNIVEL4", "Proveedor nivel 4"},
            {"PROVEEDORPEDIDOVENTA", "Proveedor del pedido"},
            {"PUNTOS", "Puntos"},
            {"PVC", "Precio de compra"},
            {"PVP", "PVP"},
            {"PVPTIENDA", "PVP tienda"},
            {"RAZONPENDIENTE", "Motivo pendiente"},
            {"RAZONSOCIAL", "Razón social"},
            {"RECARGOBRUTO", "Recargo bruto"},
            {"RECARGONIVEL5", "Recargo nivel 5"},
            {"RECARGOREPERCUTIDONIVEL3", "Recargo repercutido nivel 3"},
            {"RECARGOREPERCUTIDONIVEL4", "Recargo repercutido nivel 4"},
            {"RECARGOSOPORTADONIVEL3", "Recargo soportado nivel 3"},
            {"RECARGOSOPORTADONIVEL4", "Recargo soportado nivel 4"},
            {"RECTIFICATIVA", "Rectificativa"},
            {"REFERENCIAPROVEEDOR", "Ref. proveedor"},
            {"REFPEDIDOCLIENTE", "Ref. pedido cliente"},
            {"REFPROVEEDOR", "Ref. proveedor"},
            {"REF_PROVEEDOR_EXT", "Ref. proveedor (fichero)"},
            {"REGIMENGENERAL", "Régimen general"},
            {"REGIMENIVA", "Régimen IVA"},
            {"REGIMENIVA_DEFECTO", "Régimen IVA por defecto"},
            {"REPORTDATA", "Datos del informe"},
            {"REPORTNAME", "Nombre del informe"},
            {"REQUIERERECIBO", "Requiere recibo"},
            {"RESPONSABLE", "Responsable"},
            {"RESPUESTATBAI", "Respuesta TicketBAI"},
            {"RESULTADOINTEGER", "Resultado"},
            {"RETENCIONCNIVEL3", "Retención clientes nivel 3"},
            {"RETENCIONCNIVEL4", "Retención clientes nivel 4"},
            {"RETENCIONCNIVEL5", "Retención clientes nivel 5"},
            {"RETENCIONPNIVEL3", "Retención proveedores nivel 3"},
            {"RETENCIONPNIVEL4", "Retención proveedores nivel 4"},
            {"RETENCIONPNIVEL5", "Retención proveedores nivel 5"},
            {"REVISADO", "Revisado"},
            {"RIESGOCYC", "Riesgo CyC"},
            {"RUTACOPIASEGURIDAD", "Carpeta de copias de seguridad"},
            {"RUTANORMA", "Ruta norma"},
            {"RUTAPDF_ALBARAN", "Carpeta PDF albaranes"},
            {"RUTAPDF_FACTURA", "Carpeta PDF facturas"},
            {"RUTAPDF_LISTADOS", "Carpeta PDF listados"},
            {"RUTAPDF_PEDIDO", "Carpeta PDF albaranes de compra"},
            {"RUTAPDF_PEDIDOCOMPRA", "Carpeta PDF pedidos de compra"},
            {"RUTAPDF_PEDIDOVENTA", "Carpeta PDF pedidos de venta"},
            {"RUTAPDF_PRESUPUESTO", "Carpeta PDF presupuestos"},
            {"RUTASOMBRA", "Carpeta de la copia sombra"},
            {"RUTATBAI", "Carpeta TicketBAI"},
            {"SALDOTEORICO", "Saldo teórico"},
            {"SECCION", "Sección"},
            {"SEGUIMIENTO", "Seguimiento"},
            {"SELECCION", "Selección"},
            {"SELECCIONADO", "Seleccionado"},
            {"SELECCIONIMPORTACION", "Sel. importación"},
            {"SEPA", "SEPA"},
            {"SERIEFACTURARECTIFICADA", "Serie factura rectificada"},
            {"SERIENUMERADA", "Serie numerada"},
            {"SIGNATURETBAI", "Firma TicketBAI"},
            {"SINDATOS", "Sin datos"},
            {"SIRVIENDO", "Sirviendo"},
            {"SNUMEROFACTURA", "Siguiente nº factura"},
            {"SNUMEROFACTURAPAGO", "Siguiente nº factura de compra"},
            {"SNUMEROLOTE", "Siguiente nº lote"},
            {"SNUMEROTICKET", "Siguiente nº ticket"},
            {"STOCKACTUAL", "Stock"},
            {"STOCKERROR", "Stock con error"},
            {"STOCKINICIAL", "Stock inicial"},
            {"STOCKMINIMO", "Stock mínimo"},
            {"STOCKRECOMENDADO", "St. Recom."},
            {"STOCKTOTAL", "Stock total"},
            {"STOCK_TALLA", "Stock por talla"},
            {"STORE_PH", "Almacenado (cabecera)"},
            {"STORE_PL", "Almacenado (líneas)"},
            {"SUBTOTAL", "Subtotal"},
            {"SUBTOTALIVA", "Subtotal IVA"},
            {"SUBTOTALRECARGO", "Subtotal recargo"},
            {"SUGERIRENTREGADO", "Sugerir entregado"},
            {"SUJETATBAI", "Sujeta a TicketBAI"},
            {"SUM", "Unidades"},
            {"SUMAACTUAL", "Suma actual"},
            {"SUMACANTIDAD", "Unidades"},
            {"SUMAPOSITIVO", "Suma positivo"},
            {"SUMAREAL", "Suma real"},
            {"SUSTITUCIONSIMPLIFICADA", "Sustituye a simplificada"},
            {"TAG", "Etiqueta"},
            {"TALLAINT", "Talla interna"},
            {"TALLA_EXT", "Talla (fichero)"},
            {"TALLA_OK", "Talla correcta"},
            {"TAORI", "Original A"},
            {"TAS", "Stock talla A"},
            {"TBORI", "Original B"},
            {"TBS", "Stock talla B"},
            {"TCORI", "Original C"},
            {"TCS", "Stock talla C"},
            {"TDORI", "Original D"},
            {"TDS", "Stock talla D"},
            {"TELEFONO", "Teléfono"},
            {"TELEFONO1", "Teléfono 1"},
            {"TELEFONO2", "Teléfono 2"},
            {"TELEFONOBANCO", "Teléfono banco"},
            {"TELEFONOCONTACTO", "Teléfono de contacto"},
            {"TEMPORADA1", "Temporada 1"},
            {"TEMPORADA2", "Temporada 2"},
            {"TEMPORADABASE", "Temporada base"},
            {"TEORI", "Original E"},
            {"TES", "Stock talla E"},
            {"TFORI", "Original F"},
            {"TFS", "Stock talla F"},
            {"TGORI", "Original G"},
            {"TGS", "Stock talla G"},
            {"THORI", "Original H"},
            {"THS", "Stock talla H"},
            {"TIORI", "Original I"},
            {"TIPOADEUDO", "Tipo de adeudo"},
            {"TIPOCUADERNO", "Tipo de cuaderno"},
            {"TIPOEMPRESA", "Tipo de empresa"},
            {"TIPOFORMAPAGO", "Tipo de forma de pago"},
            {"TIPOINFORME", "Tipo de informe"},
            {"TIPOIVA", "Tipo de IVA"},
            {"TIPOMOVIMIENTO", "Tipo de movimiento"},
            {"TIPOPERMISO", "Tipo de permiso"},
            {"TIPORECTIFICATIVA", "Tipo rectificativa"},
            {"TIS", "Stock talla I"},
            {"TJORI", "Original J"},
            {"TJS", "Stock talla J"},
            {"TKORI", "Original K"},
            {"TKS", "Stock talla K"},
            {"TMP_FECHAENTREGA", "F. entrega anterior"},
            {"TMP_FECHAENTREGAPEDIDOVE", "F. entrega pedido anterior"},
            {"TOTALBIZUM", "Total Bizum"},
            {"TOTALBRUTO", "Total bruto"},
            {"TOTALCONTADO", "Total contado"},
            {"TOTALCUOTAS", "Total cuotas"},
            {"TOTALFACTURA", "Total factura"},
            {"TOTALFIDELIZA", "Total fidelización"},
            {"TOTALFINALCAJA", "Final caja"},
            {"TOTALINICIALCAJA", "Inicial caja"},
            {"TOTALIVA", "Total IVA"},
            {"TOTALMOVIMIENTOSCAJA", "Movimientos caja"},
            {"TOTALPEDIDO", "Total pedido"},
            {"TOTALRECARGO", "Total recargo"},
            {"TOTALRESTO", "Total resto"},
            {"TOTALRETENCION", "Total retención"},
            {"TOTALRETIRADO", "Total retirado"},
            {"TOTALTARJETA", "Total tarjeta"},
            {"TOTALVALE", "Total vale"},
            {"TOTALVENTAS", "Total ventas"},
            {"TRANSPORTE", "Transporte"},
            {"ULTIMAFECHATBAI", "F. último TicketBAI"},
            {"ULTIMANUMEROTBAI", "Nº último TicketBAI"},
            {"ULTIMASERIETBAI", "Serie último TicketBAI"},
            {"ULTIMASIGNATURETBAI", "Firma último TicketBAI"},
            {"UNDCRITICAS", "Unidades críticas"},
            {"UNIDADESPORCAJA", "Unidades por caja"},
            {"UNIDADESTRANSFORMACION", "Unidades de transformación"},
            {"UNIDADMEDIDA", "Unidad de medida"},
            {"USADIAPAGO", "Usa día de pago"},
            {"USANSERIE", "Usa serie"},
            {"USARCOLORWINDOWS", "Color del sistema"},
            {"USUARIOENLACE", "Usuario enlace"},
            {"USUARIOQV", "Usuario"},
            {"USUARIO_CENTRAL", "Usuario central"},
            {"VALOR_RIESGO", "Valor del riesgo"},
            {"VENTASNIVEL3", "Ventas nivel 3"},
            {"VENTASNIVEL4", "Ventas nivel 4"},
            {"VENTASNIVEL5", "Ventas nivel 5"},
            {"VERSION", "Versión"},
            {"XMLTBAI", "XML TicketBAI"},
        };
        // Names are plain ASCII and are read as Latin-1. Captions hold accented letters (Almacén,
        // Año) and are read as UTF-8, which relies on the literals being stored that way. If a
        // name were listed twice, its later caption would be kept, because QHash::insert replaces
        // the value.
        for (const auto &f : filas)
            h.insert(QString::fromLatin1(f.nombre), QString::fromUtf8(f.rotulo));
        return h;
    }();
    return c;
}

QString traduce(const QString &texto)
{
    // Every translated caption passes through the TIdioma singleton, so the result follows
    // whatever language it holds at call time. RotuloCastellano never calls this.
    return TIdioma::instancia().traduce(texto);
}

// "Talla %s" and the like: the dictionary gives each language its own order of the words.
QString compuesto(const char *plantilla, const QString &parte)
{
    // The template is translated first and the part is put in afterwards, so one dictionary entry
    // per template serves every letter or number. A translation must keep "%s" where the part
    // goes; if it does not, the part does not appear at all. Example: template "Talla %s" with
    // part "B" gives "Talla B" in Spanish.
    return traduce(QString::fromUtf8(plantilla)).replace(QStringLiteral("%s"), parte);
}

// The purchase forecast's figures per size: in the warehouse, ordered, received, recommended, served.
const QRegularExpression &tallaPrevision()
{
    // The pattern is anchored at both ends. "TB_PED" matches, with captured(1) "B" and captured(2)
    // "PED", while "TB_PEDX" and "TL_ALM" (a letter beyond K) do not. It is compiled once as a
    // function-local static and shared by RotuloCastellano and Rotulo.
    static const QRegularExpression r(QStringLiteral("^T([A-K])_(ALM|PED|RCV|RECOM|SRV)$"));
    return r;
}

// Maps the figure kind captured by the pattern above to its caption template. Anything other than
// ALM, PED, RCV and RECOM falls to "Serv. %s", which under that pattern means SRV only. The
// templates are Spanish; RotuloCastellano uses them as text and Rotulo uses them as dictionary
// keys.
const char *plantillaPrevision(const QString &tipo)
{
    if (tipo == QLatin1String("ALM"))
        return "Alm. %s";
    if (tipo == QLatin1String("PED"))
        return "Ped. %s";
    if (tipo == QLatin1String("RCV"))
        return "Recib. %s";
    if (tipo == QLatin1String("RECOM"))
        return "Rec. %s";
    return "Serv. %s";
}

// These are the decimals shown for amounts and for prices, shared by every caller in the process.
// They are atomic, so setDecimales and the readers may run on different threads without a racy
// read. Both stay at 2 until setDecimales is called.
std::atomic<int> g_decimalesImporte{2};
std::atomic<int> g_decimalesPrecio{2};

} // namespace

// Gives the Spanish caption of a column name, trying the fixed table, then the size, recommended,
// tariff and forecast patterns, then the C_ and FECHA prefixes, and last the prettified name.
// Because the table comes first, a listed name wins over any pattern or prefix it would also fit.
QString PresentacionCampos::RotuloCastellano(const QString &nombre)
{
    // Blanks around the name and letter case are ignored, so " cliente " and "CLIENTE" get the
    // same caption.
    const QString n = nombre.trimmed().toUpper();
    if (const auto it = captions().constFind(n); it != captions().constEnd())
        return *it;
    // The patterns are compiled once as function-local statics. Examples: "TC" gives "Talla C",
    // "TCR" gives "Rec. C", "T7" gives "Tarifa 7" and "TARIFA12" gives "Tarifa 12". "T123" matches
    // none of them, because the tariff pattern takes one or two digits only.
    static const QRegularExpression talla(QStringLiteral("^T([A-K])$"));
    static const QRegularExpression recomendada(QStringLiteral("^T([A-K])R$"));
    static const QRegularExpression tarifa(QStringLiteral("^(?:T|TARIFA)(\\d{1,2})$"));
    if (const auto m = talla.match(n); m.hasMatch())
        return QStringLiteral("Talla ") + m.captured(1);
    if (const auto m = recomendada.match(n); m.hasMatch())
        return QStringLiteral("Rec. ") + m.captured(1);
    if (const auto m = tarifa.match(n); m.hasMatch())
        return QStringLiteral("Tarifa ") + m.captured(1);
    // Example: "TD_RCV" gives "Recib. D". Here the Spanish template is filled without translation,
    // unlike in Rotulo.
    if (const auto m = tallaPrevision().match(n); m.hasMatch())
        return QString::fromUtf8(plantillaPrevision(m.captured(2))).replace(QStringLiteral("%s"), m.captured(1));
    // A C_ prefix is dropped and the rest is captioned by the same rules, one prefix per call.
    // "C_TEMPORADA" is not in the table, so it gets the caption of "TEMPORADA". The size check
    // keeps a bare "C_" from recursing on an empty name, and each call works on a shorter name, so
    // the recursion ends.
    if (n.startsWith(QLatin1String("C_")) && n.size() > 2)
        return RotuloCastellano(n.mid(2));
    // A date column gets "F." joined to the caption of the rest of its name, which is worked out
    // by all the rules again. For example, "FECHACOBRO" gives "F." followed by the caption of
    // "COBRO". A name that is only FECHA never gets here, since this branch needs more than five
    // letters.
    if (n.startsWith(QLatin1String("FECHA")) && n.size() > 5)
        return QStringLiteral("F.") + RotuloCastellano(n.mid(5));
    if (n == QLatin1String("FECHA"))
        return QStringLiteral("Fecha");
    // Anything left unmatched falls to TUtilCadena::preety on the upper-cased name.
    return TUtilCadena::preety(n);
}

// Gives the caption in the current language, preferring a label stored for the field when that
// label adds something to the name. A label judged derived, or an empty one, is set aside. The
// caption is then built from the name: for the patterns, the template is translated before the
// letter or number goes in; everything else is translated from RotuloCastellano's text.
QString PresentacionCampos::Rotulo(const QString &nombre, const QString &etiqueta)
{
    // The name is normalised here as in RotuloCastellano, so the pattern checks and the
    // derived-label tests below see the same upper-case form.
    const QString n = nombre.trimmed().toUpper();
    // A label that is the name itself, or made from it by the field conventions (prettified,
    // "F." and the prettified rest of a date's name), says nothing more than the name.
    const bool derivada = etiqueta.compare(n, Qt::CaseInsensitive) == 0 || etiqueta == TUtilCadena::preety(n)
                          || (n.startsWith(QLatin1String("FECHA")) && n.size() > 5
                              && etiqueta == QStringLiteral("F.") + TUtilCadena::preety(n.mid(5)));
    // Example for "FECHAALTA": the labels "fechaalta", preety("FECHAALTA") and "F." followed by
    // preety("ALTA") are all derived and fall through. A label such as "Alta en la empresa" is the
    // field's own and is translated as it stands.
    const bool propia = !etiqueta.isEmpty() && !derivada;
    if (propia)
        return traduce(etiqueta);
    // These are the same patterns as in RotuloCastellano. They are checked here, before the
    // general path, so that the translated template fixes the word order instead of the dictionary
    // being asked for a finished text such as "Talla A".
    static const QRegularExpression talla(QStringLiteral("^T([A-K])$"));
    static const QRegularExpression recomendada(QStringLiteral("^T([A-K])R$"));
    static const QRegularExpression tarifa(QStringLiteral("^(?:T|TARIFA)(\\d{1,2})$"));
    // Example: a field "TA" with an empty label gives the translation of "Talla %s" with A put in
    // its place.
    if (const auto m = talla.match(n); m.hasMatch())
        return compuesto("Talla %s", m.captured(1));
    if (const auto m = recomendada.match(n); m.hasMatch())
        return compuesto("Rec. %s", m.captured(1));
    if (const auto m = tarifa.match(n); m.hasMatch())
        return compuesto("Tarifa %s", m.captured(1));
    // Forecast figures follow the same route: "TK_ALM" gives the translation of "Alm. %s" with K
    // put in.
    if (const auto m = tallaPrevision().match(n); m.hasMatch())
        return compuesto(plantillaPrevision(m.captured(2)), m.captured(1));
    // Names that fit no pattern take their Spanish caption from RotuloCastellano, which also
    // handles the C_ and FECHA prefixes, and that text is the dictionary key. So a C_ or FECHA
    // name whose rest fits a pattern is looked up with the pattern caption already filled in:
    // "C_TA" is looked up as "Talla A".
    return traduce(RotuloCastellano(n));
}

// Gives the list caption of a table. Known tables get their plural name; any other gets the
// prettified name with one leading T removed ("TMARCA" is captioned from "MARCA"). Either way the
// result goes through the dictionary. Case and blanks around the name are ignored, and a name not
// starting with T is prettified whole.
QString PresentacionCampos::RotuloTabla(const QString &tabla)
{
    // The table is built once, on first use. Its keys are upper case to match the normalised name
    // below.
    static const QHash<QString, QString> tablas{
        {QStringLiteral("TCLIENTE"), QStringLiteral("Clientes")},
        {QStringLiteral("TPROVEEDOR"), QStringLiteral("Proveedores")},
        {QStringLiteral("TAGENTE"), QStringLiteral("Agentes")},
        {QStringLiteral("TACABADO"), QStringLiteral("Temporadas")},
        {QStringLiteral("TTALLA"), QStringLiteral("Tallas")},
        {QStringLiteral("TSECCION"), QStringLiteral("Secciones")},
        {QStringLiteral("TFAMILIA"), QStringLiteral("Familias")},
        {QStringLiteral("TSERIE"), QStringLiteral("Series")},
        {QStringLiteral("TFORMAPAGO"), QStringLiteral("Formas de pago")},
        {QStringLiteral("TBANCO"), QStringLiteral("Bancos")},
        {QStringLiteral("TLISTADO"), QStringLiteral("Listados")},
        {QStringLiteral("TCOBRO"), QStringLiteral("Remesas")},
        {QStringLiteral("TPAGO"), QStringLiteral("Pagos")},
        {QStringLiteral("TCENTROPESAJE"), QStringLiteral("Agentes de compra")},
        {QStringLiteral("TZONA"), QStringLiteral("Zonas")},
        {QStringLiteral("TALMACEN"), QStringLiteral("Almacenes")},
        {QStringLiteral("TCOLOR"), QStringLiteral("Colores")},
        {QStringLiteral("TARTICULO"), QStringLiteral("Artículos")},
    };
    const QString t = tabla.trimmed().toUpper();
    // A name outside this table falls to the prettified form.
    const auto it = tablas.constFind(t);
    // A dictionary text may carry a menu accelerator ("S&erieak"): a list entry has none.
    const QString r = traduce(it != tablas.constEnd() ? *it : TUtilCadena::preety(t.startsWith(u'T') ? t.mid(1) : t));
    // remove() changes the string in place, hence the copy of the const r; every '&' in it is
    // taken out.
    return QString(r).remove(u'&');
}

// Recognises price columns by name alone: PRECIO, PVP or COSTE followed by any letters, digits or
// underscores, or a tariff T or TARIFA with one or two digits. "PVPTIENDA", "COSTEMEDIO" and "T12"
// match. "T123" and "TOTALPVP" do not, since the whole name must fit.
bool PresentacionCampos::EsPrecio(const QString &nombre)
{
    static const QRegularExpression precio(QStringLiteral("^(PRECIO\\w*|PVP\\w*|COSTE\\w*|TARIFA\\d{1,2}|T\\d{1,2})$"));
    return precio.match(nombre.trimmed().toUpper()).hasMatch();
}

// Decides by substrings of the upper-cased name, and the order matters. A price name is always an
// amount. Next, any of the non-money words excludes the column before the money words are looked
// at. So "IMPORTEPUNTOS" is no amount although it contains IMPORTE, and "TOTALLINEAS" is none
// although it starts with TOTAL.
bool PresentacionCampos::EsImporte(const QString &nombre)
{
    const QString n = nombre.trimmed().toUpper();
    // Prices come before the exclusions, so "PRECIOCANTIDAD" is an amount even though it contains
    // CANTIDAD.
    if (EsPrecio(n))
        return true;
    // Totals of units, lines, points or stock are no money.
    for (const char *no : {"CANTIDAD", "UNIDADES", "STOCK", "LINEAS", "PUNTOS", "PORC", "DESCUENTO"})
        if (n.contains(QLatin1String(no)))
            return false;
    // Matching is by containment, so "SALDOTEORICO", "RIESGOCYC" and "TOTALBRUTO" all qualify.
    for (const char *si : {"IMPORTE", "SUBTOTAL", "BASEIMPONIBLE", "CUOTA", "ENTREGADO", "PORTES", "GASTOS", "SALDO",
                           "RIESGO", "BRUTO", "DINERO"})
        if (n.contains(QLatin1String(si)))
            return true;
    // These count only as whole names. "BASE" is an amount, "BASEIMPONIBLE" qualifies through the
    // substring list above, and a name that merely contains BASE, such as "BASEX", does not.
    static const QSet<QString> sueltos{QStringLiteral("BASE"),   QStringLiteral("R_BASE"),      QStringLiteral("R_CIVA"),
                                       QStringLiteral("R_CREC"), QStringLiteral("CONTADO"),     QStringLiteral("TARJETA"),
                                       QStringLiteral("BIZUM"),  QStringLiteral("VALE"),        QStringLiteral("PAGOPARCIAL"),
                                       QStringLiteral("VIMPIVA"), QStringLiteral("VIMPRECARGO"), QStringLiteral("SUMIVA"),
                                       QStringLiteral("SUMREC"), QStringLiteral("TIVA"),        QStringLiteral("TREC"),
                                       QStringLiteral("TRET"),   QStringLiteral("VENTAS")};
    // The TOTAL prefix is only reached after the exclusions, so "TOTALVENTAS" counts but
    // "TOTALUNIDADES" does not.
    return n.startsWith(QLatin1String("TOTAL")) || sueltos.contains(n);
}

// A column counts only when fieldtype::isFloat accepts its data type, so an integer column named
// TOTAL... is never an amount, whatever its name.
bool PresentacionCampos::EsImporte(const Field &campo)
{
    return fieldtype::isFloat(campo.dataType()) && EsImporte(campo.fieldName());
}

// Both values are clamped to 0..6, so setDecimales(8, -1) stores 6 for amounts and 0 for prices.
// The new values apply to masks built afterwards; mask texts already returned keep their decimals.
void PresentacionCampos::setDecimales(int importes, int precios)
{
    g_decimalesImporte = qBound(0, importes, 6);
    g_decimalesPrecio = qBound(0, precios, 6);
}

// These read the atomics on every call, so they always report the latest setDecimales.
int PresentacionCampos::DecimalesImporte() { return g_decimalesImporte; }
int PresentacionCampos::DecimalesPrecio() { return g_decimalesPrecio; }

// Builds the display mask for a field. Anything EsImporte rejects gets an empty text. Otherwise
// the mask comes from DisplayFormat::amountMask, with the price decimals for a price name and the
// amount decimals for the rest. With setDecimales(2, 4), a float "PVP" gets amountMask(4) and a
// float "TOTALFACTURA" gets amountMask(2).
QString PresentacionCampos::MascaraImporte(const Field &campo)
{
    if (!EsImporte(campo))
        return QString();
    return DisplayFormat::amountMask(EsPrecio(campo.fieldName()) ? DecimalesPrecio() : DecimalesImporte());
}

// Registers the captioning and masking rules with PresentacionCampo. The lambdas capture nothing
// and call Rotulo and MascaraImporte on each use, so later setDecimales calls and language changes
// still take effect after installation.
void PresentacionCampos::Instalar()
{
    PresentacionCampo::Reglas r;
    r.rotulo = [](const QString &nombre, const QString &etiqueta) { return Rotulo(nombre, etiqueta); };
    r.mascaraImporte = [](const Field &campo) { return MascaraImporte(campo); };
    PresentacionCampo::instalar(std::move(r));
}
