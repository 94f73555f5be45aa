/*
 * Turns message keys into user-facing text and keeps three replaceable hooks: a text lookup, a
 * label translator and a locale provider. texto() asks the installed lookup first and, when there
 * is none or it answers with an empty string, falls back to the built-in Spanish table below,
 * filling its "%s" placeholders from the arguments in order. The three hooks share one mutex;
 * installers swap a hook under it, and readers copy the hook under it and then call the copy after
 * releasing it. espanol() exposes the built-in table itself, untouched by any installed lookup.
 */
#include "platform/text/Textos.h"

#include <QHash>
#include <QMutex>

namespace {

// One row of the built-in table. The key is read as Latin-1 and the text as UTF-8, since the texts
// carry accented letters and "¿" while the keys are plain ASCII names; the texts use "%s" for each
// argument, filled in order by rellena().
struct Fila {
    const char *clave;
    const char *espanol;
};

// Kept in step with resources/dictionary/rse.xml (a test compares them).
const Fila kFilas[] = {
    {"RSE_FICHERO_NO_ESCRIBE", "No se puede escribir el fichero \"%s\": %s"},
    {"RSE_INI_NO_LEE", "No se puede leer el fichero \"%s\": %s"},
    {"RSE_INI_NOMBRE_MAL", "Nombre de %s no válido en el fichero \"%s\": \"%s\""},
    {"RSE_INI_VALOR_VARIAS_LINEAS", "El valor de \"%s\" no puede ocupar varias líneas en el fichero \"%s\""},
    {"RSE_INI_CARACTER_CLAVE", "El carácter \"%s\" de \"%s\" no se puede guardar en el fichero \"%s\""},
    {"RSE_INI_NO_GUARDA_SIN_LEER", "No se guarda el fichero \"%s\" porque no se pudo leer"},
    {"RSE_INI_CARACTER", "El carácter \"%s\" no se puede guardar en el fichero \"%s\""},
    {"RSE_CLAVES_NO_LEE", "No se puede leer el fichero de claves \"%s\": %s"},
    {"RSE_CLAVES_NO_UTF8", "El fichero de claves \"%s\" tiene caracteres que no son UTF-8 en la línea %s; vuelva a escribir esa contraseña"},
    {"RSE_CARPETA_NO_CREA", "No se puede crear la carpeta \"%s\""},
    {"RSE_CLAVES_NOMBRE_MAL", "Nombre de clave no válido: \"%s\""},
    {"RSE_RED_NO_INICIA", "No se ha podido iniciar la transferencia"},
    {"RSE_RED_NO_EXISTE", "El fichero %s no existe en el servidor %s"},
    {"RSE_RED_CANCELADA", "Descarga de %s cancelada"},
    {"RSE_RED_ERROR_DESCARGA", "Error al descargar %s del servidor %s: %s"},
    {"RSE_RED_SIN_CARPETA", "No existe la carpeta de destino %s"},
    {"RSE_RED_NO_TEMPORAL", "No se puede crear un fichero temporal en %s"},
    {"RSE_RED_NO_ESCRIBE", "No se ha podido escribir el fichero %s"},
    {"RSE_RED_SHA256", "El fichero descargado %s no coincide con su suma SHA-256 publicada; no se ha instalado"},
    {"RSE_RED_NO_RENOMBRA", "No se ha podido renombrar %s a %s"},
    {"RSE_HTTP_NO_INICIA", "No se puede iniciar la descarga"},
    {"RSE_HTTP_RESPUESTA_GRANDE", "La respuesta de %s es demasiado grande"},
    {"RSE_HTTP_NO_DESCARGA", "No se puede descargar %s: %s"},
    {"RSE_HTTP_NO_ENCUENTRA", "No se encuentra %s en el servidor"},
    {"RSE_HTTP_ESTADO", "El servidor respondió %s a %s"},
    {"RSE_HTTPS_NO_INICIA", "No se pudo iniciar la conexión HTTPS"},
    {"RSE_SERVICIO_SIN_RESPUESTA", "El servicio no ha respondido a tiempo"},
    {"RSE_SERVICIO_SIN_RESPUESTA_DETALLE", "El servicio no ha respondido a tiempo (%s)"},
    {"RSE_SERVICIO_NO_CONECTA", "No se puede conectar con el servicio (%s)"},
    {"RSE_SERVICIO_TLS", "La conexión segura con el servicio ha fallado (%s)"},
    {"RSE_SERVICIO_RESPUESTA_GRANDE", "La respuesta del servicio es demasiado grande"},
    {"RSE_SERVICIO_COMUNICACION", "Error de comunicación con el servicio (%s)"},
    {"RSE_SERVICIO_SIN_NOMBRE", "No se encuentra el servidor %s: revise la conexión a Internet"},
    {"RSE_CORREO_NO_COMPONE", "No se puede componer el mensaje de correo"},
    {"RSE_CORREO_NO_ES_MENSAJE", "El fichero no contiene un mensaje de correo"},
    {"RSE_CORREO_SIN_DESTINATARIO", "El correo no tiene destinatario"},
    {"RSE_CORREO_SIN_SERVIDOR", "No está definido el servidor de correo"},
    {"RSE_CORREO_SIN_TLS", "El envío de correo por este método no usa TLS: la contraseña no se envía sin cifrar. Elija un método con TLS."},
    {"RSE_CORREO_NO_INICIA", "No se puede iniciar la conexión de correo"},
    {"RSE_CORREO_NO_CONECTA", "No se puede conectar con el servidor de correo %s: %s"},
    {"RSE_CORREO_NO_ACEPTADO", "El servidor de correo no ha aceptado el mensaje: %s"},
    {"RSE_INF_DISENO_NO_VALIDO", "El diseño del informe \"%s\" no es válido: %s"},
    {"RSE_INF_DISENO_ANTIGUO", "El informe \"%s\" no tiene un diseño de este programa (diseño antiguo o vacío): no se puede ejecutar."},
    {"RSE_INF_DISENO_VERSION", "El diseño del informe \"%s\" es de una versión desconocida (%s)."},
    {"RSE_INF_NO_TERMINADO", "El informe \"%s\" no está terminado."},
    {"RSE_INF_PAGINA", "Página %s de %s"},
    {"RSE_INF_PDF_NO_ESCRIBE", "No se puede escribir el PDF \"%s\" del informe \"%s\": %s"},
    {"RSE_INF_PDF_NO_ESCRIBE_SIN_MOTIVO", "No se puede escribir el PDF \"%s\" del informe \"%s\"."},
    {"RSE_INF_IMPRESORA_NO_DISPONIBLE", "La impresora \"%s\" no existe o no está disponible: el informe \"%s\" no se ha impreso."},
    {"RSE_INF_NO_IMPRIME", "No se puede imprimir el informe \"%s\" en \"%s\"."},
    {"RSE_INF_IMPRESION_FALLA", "La impresión del informe \"%s\" ha fallado."},
    {"RSE_INF_SIN_IMPRESORAS", "No hay ninguna impresora instalada: el informe \"%s\" no se ha impreso."},
    {"RSE_INF_IMPRESORA_NO_EXISTE", "La impresora \"%s\" no existe: el informe \"%s\" no se ha impreso."},
    {"RSE_IMPRESORA_NO_DISPONIBLE", "La impresora \"%s\" no está disponible."},
    {"RSE_IMPRESORA_ERROR_DOCUMENTO", "Error al imprimir el documento \"%s\"."},
    {"RSE_IMPRESORA_SIN_PREDETERMINADA", "No hay ninguna impresora predeterminada."},
    {"RSE_PAQUETE_TIPO", "Tipo de campo desconocido en el paquete de datos: \"%s\""},
    {"RSE_PAQUETE_GRANDE", "Paquete de datos demasiado grande (%s MB)"},
    {"RSE_PAQUETE_INCORRECTO", "Paquete de datos incorrecto: %s"},
    {"RSE_PAQUETE_ANCHURA", "Paquete de datos incorrecto: anchura \"%s\" del campo %s"},
    {"RSE_PAQUETE_CAMPO_SIN_NOMBRE", "Paquete de datos incorrecto: un campo no tiene nombre"},
    {"RSE_PAQUETE_CAMPO_REPETIDO", "Paquete de datos incorrecto: el campo %s está repetido"},
    {"RSE_PAQUETE_VALOR", "Paquete de datos incorrecto: fila %s, campo %s: %s"},
    {"RSE_PAQUETE_LINEA", "Paquete de datos incorrecto (línea %s): %s"},
    {"RSE_PAQUETE_NO_ES", "El contenido no es un paquete de datos"},
    {"RSE_FICHERO_NO_ABRE", "No se puede abrir el fichero \"%s\": %s"},
    {"RSE_PAQUETE_FICHERO_GRANDE", "El fichero \"%s\" es demasiado grande para un paquete de datos"},
    {"RSE_PAQUETE_XML_BINARIO", "El fichero \"%s\" no es un paquete de datos XML (el formato binario no se admite)"},
    {"RSE_PAQUETE_CAMPOS_REPETIDOS", "No se puede guardar el paquete de datos: hay dos campos con el mismo nombre"},
    {"RSE_PAQUETE_PARAMETRO", "No se puede guardar el parámetro \"%s\" del paquete de datos: el nombre no es válido"},
    {"RSE_PAQUETE_NO_GUARDA_VALOR", "No se puede guardar el paquete de datos: fila %s, campo %s: %s"},
    {"RSE_BD_SIN_NOMBRE", "No se ha indicado la base de datos"},
    {"RSE_NO_ES_ENTERO", "'%s' no es un valor entero válido"},
    {"RSE_NO_ES_VALOR_NUMERICO", "'%s' no es un valor numérico válido"},
    {"RSE_CELDA_SOLO_CIFRAS", "'%s' no es una cifra: en esta columna solo se escriben números"},
    {"RSE_CAMPO_SOLO_CIFRAS", "'%s' no es una cifra: en este campo solo se escriben números"},
    {"RSE_CELDA_NO_SE_TECLEA", "En la columna '%s' no se escribe: su valor lo pone el programa"},
    {"RSE_NO_ES_FECHA", "'%s' no es una fecha válida"},
    {"RSE_NO_ES_HORA", "'%s' no es una hora válida"},
    {"RSE_NO_ES_FECHA_HORA", "'%s' no es una fecha y hora válida"},
    {"RSE_NO_ES_LOGICO", "'%s' no es un valor lógico válido"},
    {"RSE_BD_SIN_CONEXION", "No hay conexión con la base de datos"},
    {"RSE_INF_CICLO", "Informe \"%s\": los maestros de \"%s\" forman un ciclo."},
    {"RSE_INF_DATOS_CERRADOS", "Informe \"%s\": el conjunto de datos \"%s\" no está abierto."},
    {"RSE_INF_DATOS_SIN_CONSULTA", "Informe \"%s\": el conjunto de datos \"%s\" no tiene consulta ni datos enlazados."},
    {"RSE_INF_SIN_CONEXION", "Informe \"%s\": no hay conexión para el conjunto de datos \"%s\"."},
    {"RSE_INF_CONSULTA_NO_ADMITIDA", "Informe \"%s\", conjunto de datos \"%s\": la consulta no se admite (%s). Un informe solo puede leer datos con una única SELECT."},
    {"RSE_INF_DATOS_NO_ABRE", "Informe \"%s\": no se puede abrir el conjunto de datos \"%s\": %s"},
    {"RSE_INF_LIMITE_FILAS", "Informe \"%s\": detenido, la consulta \"%s\" pasa de %s filas, el máximo que se lee para un informe"},
    {"RSE_INF_LIMITE_TIEMPO", "Informe \"%s\": detenido, leer sus datos pasa de %s segundos, el máximo que se espera"},
    {"RSE_INF_CANCELADO", "Informe \"%s\": cancelado por el usuario mientras se leían sus datos"},
    {"RSE_INF_BANDA_SIN_DATOS", "Informe \"%s\", banda \"%s\": una banda de datos necesita un conjunto de datos."},
    {"RSE_INF_BANDA", "Informe \"%s\", banda \"%s\""},
    {"RSE_INF_OBJETO", "Informe \"%s\", objeto \"%s\""},
    {"RSE_INF_HIJA_SUELTA", "Informe \"%s\": la banda hija \"%s\" no sigue a ninguna banda."},
    {"RSE_INF_GRUPO_SIN_DATOS", "Informe \"%s\": el grupo \"%s\" no corresponde a ninguna banda de datos."},
    {"RSE_INF_PIE_SIN_CABECERA", "Informe \"%s\": el pie de grupo \"%s\" no tiene cabecera de grupo."},
    {"RSE_INF_IMAGEN", "Informe \"%s\", objeto \"%s\": la imagen no se puede leer."},
    {"RSE_INF_CODIGO_BARRAS", "Informe \"%s\", objeto \"%s\": código de barras no válido: %s"},
    {"RSE_INF_BANDA_NO_CABE", "Informe \"%s\", banda \"%s\": la banda (%s mm) no cabe en una página con su título, cabeceras y pie; revise el diseño."},
    {"RSE_INF_ERROR_DATOS", "Informe \"%s\": error al leer los datos: %s"},
    {"RSE_RED_NO_CONECTA_SERVIDOR", "No se ha podido conectar con el servidor %s"},
    {"RSE_RED_NO_CONECTA_NODO", "No se ha podido conectar con el nodo %s"},
    {"RSE_CONFLICTO_PUESTOS", "Otro puesto está grabando en el mismo registro y no ha terminado. No se ha grabado nada; inténtelo de nuevo en unos segundos."},
    {"RSE_ERROR_DESCONOCIDO", "Error desconocido"},
    {"RSE_BD_CALCULADOS_ABIERTO", "Los campos calculados se añaden con el conjunto de datos cerrado"},
    {"RSE_BD_CAMPO_NO_MODIFICABLE", "El campo '%s' no se puede modificar"},
    {"RSE_BD_CAMPO_NO_MODIFICABLE_CALCULO", "El campo '%s' no se puede modificar al calcular"},
    {"RSE_BD_CAMPO_CALCULADO", "El campo '%s' es calculado y no se puede modificar"},
    {"RSE_BD_ANADIR_CAMPOS_ABIERTO", "No se pueden añadir campos a un conjunto de datos abierto"},
    {"RSE_BD_QUITAR_CAMPOS_ABIERTO", "No se pueden quitar campos de un conjunto de datos abierto"},
    {"RSE_BD_SIN_CAMPOS", "No se puede crear el conjunto de datos: no tiene campos definidos"},
    {"RSE_BD_ORIGEN_CERRADO", "El conjunto de datos de origen está cerrado"},
    {"RSE_BD_INDICE_EXISTE", "Ya existe un índice llamado '%s'"},
    {"RSE_BD_INDICE_SIN_CAMPOS", "El índice '%s' no tiene campos"},
    {"RSE_BD_INDICE_NO_ENCONTRADO", "Índice '%s' no encontrado"},
    {"RSE_BD_CLONAR_CERRADO", "No se puede clonar un conjunto de datos cerrado"},
    {"RSE_BD_AGREGADO_NO_VALIDO", "Expresión de agregado no válida: %s"},
    {"RSE_BD_AISLAMIENTO_ACTIVA", "No se puede cambiar el aislamiento de una transacción activa"},
    {"RSE_BD_TRANSACCION_ACTIVA", "La transacción ya está activa"},
    {"RSE_BD_SIN_TRANSACCION", "No hay ninguna transacción activa"},
    {"RSE_BD_TIPO_PARAMETRO", "Tipo de parámetro no admitido"},
    {"RSE_BD_SENTENCIA_NO_PREPARADA", "La sentencia no está preparada"},
    {"RSE_BD_PARAMETRO_FUERA_RANGO", "Parámetro fuera de rango: %s"},
    {"RSE_BD_PARAMETRO_NO_ENCONTRADO", "Parámetro no encontrado: %s"},
    {"RSE_BD_CAMBIAR_TABLA_ABIERTA", "No se puede cambiar la tabla de un conjunto abierto"},
    {"RSE_BD_TABLA_SIN_CAMPO", "La tabla %s no tiene el campo %s"},
    {"RSE_BD_SIN_TABLA", "No se ha indicado la tabla"},
    {"RSE_BD_CONSULTA_SIN_CAMBIOS", "Esta consulta no admite cambios"},
    {"RSE_BD_CONSULTA_SIN_SQL", "La consulta no tiene texto SQL"},
    {"RSE_BD_CONSULTA_SIN_FILAS", "La consulta no devuelve filas"},
    {"RSE_BD_CAMPO_OBLIGATORIO", "El campo '%s' debe tener un valor"},
    {"RSE_BD_SOLO_LECTURA", "No se puede modificar un conjunto de datos de solo lectura"},
    {"RSE_BD_SIN_REGISTRO_ACTUAL", "No hay un registro actual"},
    {"RSE_REJILLA_BORRAR_LINEA", "¿Está seguro de que quiere borrar esta línea?"},
    {"RSE_BD_CONJUNTO_VACIO", "No se puede realizar esta operación con un conjunto de datos vacío"},
    {"RSE_BD_NO_EXISTE_TABLA", "No existe la tabla %s"},
    {"RSE_BD_MODIFICAR_SIN_CLAVE", "No se puede modificar %s: no tiene clave"},
    {"RSE_BD_MODIFICAR_FALTA_CLAVE", "No se puede modificar %s: falta su clave"},
    {"RSE_BD_MODIFICADO_OTRO", "El registro ha sido modificado por otro usuario"},
    {"RSE_BD_PUNTO_NOMBRE_MAL", "Nombre de punto de guardado no válido: \"%s\""},
    {"RSE_BD_DOCUMENTO_CAMBIADO", "Otro puesto ha cambiado o borrado este documento mientras estaba abierto aquí. No se ha grabado nada de lo hecho en esta ventana; cancélela y vuelva a abrir el documento."},
    {"RSE_CONFLICTO_DOCUMENTO", "%s, abierto en otro puesto, está grabando en el mismo registro y no ha terminado. No se ha grabado nada; inténtelo de nuevo en unos segundos."},
    {"RSE_BD_BORRAR_SIN_CLAVE", "No se puede borrar en %s: no tiene clave"},
    {"RSE_BD_BORRAR_FALTA_CLAVE", "No se puede borrar en %s: falta su clave"},
    {"RSE_BD_CAMBIAR_PROC_ABIERTO", "No se puede cambiar el procedimiento de un conjunto abierto"},
    {"RSE_BD_SIN_PROCEDIMIENTO", "No se ha indicado el procedimiento"},
    {"RSE_BD_NO_EXISTE_PROC", "No existe el procedimiento %s"},
    {"RSE_BD_FILTRO_INCORRECTO", "Filtro incorrecto \"%s\": %s"},
    {"RSE_BD_CAMPO_NO_ENCONTRADO", "Campo '%s' no encontrado"},
    {"RSE_BD_SCRIPT_INCORRECTO", "Script incorrecto: %s; no se ha ejecutado ninguna sentencia"},
    {"RSE_BD_COPIA_OTRO_SERVIDOR", "El origen y el destino de la copia deben estar en el mismo servidor"},
    {"RSE_BD_SIN_CAMPOS_BUSQUEDA", "No se ha indicado ningún campo"},
    {"RSE_BD_REGISTRO_NO_ENCONTRADO", "Registro no encontrado"},
    {"RSE_INF_SUMA_NO_NUMERO", "%s: SUM(%s) necesita números y el valor \"%s\" no lo es"},
    {"RSE_EXPR_SOBRA", "sobra \"%s\""},
    {"RSE_EXPR_NUMERO_MAL", "número mal escrito"},
    {"RSE_EXPR_TEXTO_ABIERTO", "falta cerrar un texto"},
    {"RSE_EXPR_CORCHETE_ABIERTO", "falta cerrar \"[\""},
    {"RSE_EXPR_CARACTER", "carácter \"%s\" no esperado"},
    {"RSE_EXPR_ANIDAMIENTO", "demasiados niveles de paréntesis, NOT, signos o funciones (máximo %s)"},
    {"RSE_EXPR_CADENA", "la expresión encadena demasiadas operaciones (máximo %s)"},
    {"RSE_EXPR_FALTA_PARENTESIS", "falta \")\""},
    {"RSE_EXPR_SUMA_ANIDADA", "un SUM no puede ir dentro de otro SUM"},
    {"RSE_EXPR_FALTA_PARENTESIS_ARGUMENTOS", "falta \")\" tras los argumentos de %s"},
    {"RSE_INF_EXPRESION_NO_VALIDA", "%s: la expresión \"%s\" no es válida: %s"},
    {"RSE_DISENO_DEBE_NUMERO", "%s: \"%s\" debe ser un número"},
    {"RSE_DISENO_DEBE_TEXTO", "%s: \"%s\" debe ser un texto"},
    {"RSE_DISENO_DEBE_LOGICO", "%s: \"%s\" debe ser true o false"},
    {"RSE_DISENO_COLOR", "%s: color \"%s\" desconocido"},
    {"RSE_DISENO_MAL_FORMADO", "texto mal formado (%s, posición %s)"},
    {"RSE_DISENO_GRANDE", "ocupa más de %s MB"},
    {"RSE_DISENO_DEMASIADOS_OBJETOS", "tiene más de %s objetos"},
    {"RSE_DISENO_PROFUNDO", "anida más de %s niveles"},
    {"RSE_DISENO_TIPO_PAGINA", "tipo de página \"%s\" desconocido"},
    {"RSE_DISENO_MARGENES_CUATRO", "los márgenes son cuatro números (izquierda, arriba, derecha, abajo)"},
    {"RSE_DISENO_MARGENES_NUMEROS", "los márgenes deben ser números"},
    {"RSE_DISENO_ETIQUETAS_DATOS", "la hoja de etiquetas necesita columnas, filas y tamaño de etiqueta"},
    {"RSE_DISENO_TAMANO_PAGINA", "tamaño de página fuera de rango"},
    {"RSE_DISENO_MARGENES_RANGO", "los márgenes deben estar entre 0 y 1000 mm"},
    {"RSE_DISENO_MARGENES_SITIO", "los márgenes no dejan sitio en la página"},
    {"RSE_DISENO_ETIQUETAS_NO_CABEN", "las etiquetas (tamaño, separación, columnas y filas) no caben en la página"},
    {"RSE_DISENO_CONJUNTO_SIN_NOMBRE", "un conjunto de datos no tiene nombre"},
    {"RSE_DISENO_MAESTRO_NO_EXISTE", "el maestro \"%s\" del conjunto \"%s\" no existe"},
    {"RSE_DISENO_TIPO_BANDA", "tipo de banda \"%s\" desconocido"},
    {"RSE_DISENO_ALTURA", "%s: altura fuera de rango"},
    {"RSE_DISENO_BANDA_SIN_CONJUNTO", "%s: el conjunto de datos \"%s\" no existe"},
    {"RSE_DISENO_GRUPO_SIN_EXPRESION", "%s: la cabecera de grupo necesita una expresión de grupo"},
    {"RSE_DISENO_TIPO_OBJETO", "%s: tipo de objeto \"%s\" desconocido"},
    {"RSE_DISENO_FUERA_PAGINA", "%s: posición o tamaño fuera de la página (%s x %s mm)"},
    {"RSE_DISENO_LETRA", "%s: tamaño de letra fuera de rango"},
    {"RSE_DISENO_GROSOR", "%s: grosor de línea fuera de rango (0 a 10 mm)"},
    {"RSE_DISENO_TIPO_CODIGO", "%s: tipo de código de barras \"%s\" desconocido"},
    {"RSE_INF_IMAGEN_NO_LEE", "%s: no se puede leer la imagen \"%s\": %s"},
    {"RSE_BD_FUERA_RANGO", "%s no es un valor válido para el campo '%s'. El rango permitido es de %s a %s"},
    {"RSE_BD_REGISTRO_BORRADO", "%s: el registro ya no existe en la base de datos; lo ha borrado otro usuario"},
    {"RSE_BD_CONJUNTO_SIN_CAMPO", "%s: Campo '%s' no encontrado"},
    {"RSE_BD_NO_EDICION", "%s: el conjunto de datos no está en edición ni en inserción"},
    {"RSE_BD_CONJUNTO_CERRADO", "%s: no se puede realizar esta operación con el conjunto de datos cerrado"},
    {"RSE_BD_SIN_DATOS", "%s: no hay datos; cree el conjunto de datos o cárguelo de un fichero"},
    {"RSE_PAQUETE_TEXTO_LARGO", "texto de %s caracteres en un campo de %s"},
    {"RSE_FILTRO_SE_ESPERABA_FIN", "se esperaba el final y se encontró '%s'"},
    {"RSE_FILTRO_COMILLA", "falta cerrar una comilla"},
    {"RSE_FILTRO_CORCHETE", "falta cerrar un corchete"},
    {"RSE_FILTRO_CARACTER", "carácter inesperado '%s'"},
    {"RSE_FILTRO_ANIDAMIENTO", "demasiados niveles de paréntesis o NOT (máximo %s)"},
    {"RSE_FILTRO_PARENTESIS_IN", "se esperaba '(' tras IN"},
    {"RSE_FILTRO_CIERRA_PARENTESIS", "se esperaba ')'"},
    {"RSE_FILTRO_NOT", "NOT fuera de lugar"},
    {"RSE_FILTRO_NULL_IS", "se esperaba NULL tras IS"},
    {"RSE_FILTRO_NUMERO", "número incorrecto '%s'"},
    {"RSE_BD_CONJUNTO_DATOS", "Conjunto de datos"},
    {"RSE_PAQUETE_NO_CABE", "el valor %s no cabe en el campo"},
    {"RSE_PAQUETE_NO_NUMERO", "el valor no es un número"},
    {"RSE_PAQUETE_CARACTER", "el carácter de código %s no se puede guardar"},
    {"RSE_FICHERO_ES_CARPETA", "es una carpeta"},
    {"RSE_FICHERO_SOLO_LECTURA", "es de solo lectura"},
    {"RSE_INF_VISTA_SIN_DATOS", "La vista previa necesita los datos de la ventana que imprime."},
    {"RSE_FIRMA_CLAVE_NO_ADMITIDA", "clave privada no admitida"},
    {"RSE_FIRMA_NO_PREPARA_CLAVE", "no se pudo preparar la clave"},
    {"RSE_FIRMA_NO_PREPARA_CERTIFICADO", "no se pudo preparar el certificado"},
    {"RSE_FIRMA_NO_CREA", "no se pudo crear la firma"},
    {"RSE_FIRMA_NO_REFERENCIA_DOCUMENTO", "no se pudo crear la referencia al documento"},
    {"RSE_FIRMA_NO_REFERENCIA_PROPIEDADES", "no se pudo crear la referencia a las propiedades"},
    {"RSE_FIRMA_NO_KEYINFO", "no se pudo crear KeyInfo"},
    {"RSE_FIRMA_NO_OBJETO", "no se pudo crear el objeto de la firma"},
    {"RSE_FIRMA_NO_CONTEXTO", "no se pudo crear el contexto de firma"},
    {"RSE_FIRMA_FALLA", "la firma falló"},
    {"RSE_FIRMA_NO_GUARDA", "no se pudo guardar el documento firmado"},
    {"RSE_FIRMA_SIN_VALOR", "la firma no tiene valor"},
    {"RSE_RED_LISTA_NO_PUBLICADA", "El servidor %s no publica la lista firmada de sumas SHA-256 (SHA256SUMS) de la carpeta %s; no se ha descargado %s."},
    {"RSE_RED_FIRMA_NO_PUBLICADA", "El servidor %s no publica la firma (SHA256SUMS.sig) de la lista de sumas de la carpeta %s; no se ha descargado %s."},
    {"RSE_RED_FIRMA_NO_VALIDA", "La lista de sumas de la carpeta %s del servidor %s no lleva una firma válida del proveedor (está alterada o firmada con otra clave); no se ha descargado %s."},
    {"RSE_RED_LISTA_MAL", "La lista firmada de sumas de la carpeta %s no es válida (línea %s); no se ha descargado %s."},
    {"RSE_RED_NO_EN_LISTA", "El fichero %s no figura en la lista firmada de sumas de la carpeta %s; no se ha descargado."},
    {"RSE_RED_CLAVE_PUBLICA", "La clave pública del proveedor no es válida; no se descarga nada."},
    {"RSE_RED_CLAVE_FICHERO", "No se confía en el fichero de clave del proveedor %s: %s. No se descarga nada."},
    {"RSE_RED_CLAVE_CARPETA", "la carpeta %s no es solo del administrador (permisos %s)"},
    {"RSE_RED_CLAVE_ENLACE", "es un enlace simbólico"},
    {"RSE_RED_CLAVE_NO_FICHERO", "no es un fichero normal"},
    {"RSE_RED_CLAVE_DUENO", "pertenece al usuario %s y no al administrador"},
    {"RSE_RED_CLAVE_PERMISOS", "otros usuarios pueden modificarlo (permisos %s)"},
    {"RSE_RED_CLAVE_CONTENIDO", "no contiene una sola clave pública válida"},
    {"RSE_RED_SIN_TLS", "El servidor %s no ofrece conexión cifrada (TLS) y la configuración la exige; no se ha descargado nada."},
    {"RSE_RED_TLS", "La conexión cifrada (TLS) con el servidor %s ha fallado: %s"},
    {"RSE_RED_LENTA", "La descarga de %s desde el servidor %s se ha detenido: menos de %s bytes por segundo durante %s segundos. No se ha cambiado nada."},
    {"RSE_RED_CORTADA", "La descarga de %s desde el servidor %s se ha cortado antes de terminar. No se ha cambiado nada."},
    {"RSE_RED_LIMITE", "El fichero %s del servidor %s supera el tamaño máximo admitido (%s KB); no se ha descargado."},
    {"RSE_FECHA_TECLEADA", "\"%s\" no es una fecha válida. Escríbala como día, mes y año: 13/12/2026, 13/12/26 o 131226."},
};

// The single lock for every installed hook (lookup, labels, locale). As a function-local static it
// is built on first use, so an installer or reader running during another file's static
// initialization still finds it constructed, and C++11 makes that first construction thread-safe.
QMutex &cerrojo()
{
    static QMutex m;
    return m;
}
// Holds the lookup set by instalar(). Default-constructed it tests false, and texto() then goes
// straight to the Spanish table; it is only read or written while cerrojo() is held.
Textos::Busqueda &busqueda()
{
    static Textos::Busqueda b;
    return b;
}

// Looks up a key's Spanish template. The hash is built once, on the first call from any thread,
// from every row of kFilas; if two rows shared a key, QHash::insert would keep the later one. An
// unknown key comes back as the key itself, so texto("RSE_NO_EXISTE") with no lookup installed
// shows "RSE_NO_EXISTE" rather than an empty message.
QString espanolDe(const char *clave)
{
    static const QHash<QString, QString> tabla = [] {
        QHash<QString, QString> t;
        for (const Fila &f : kFilas)
            t.insert(QString::fromLatin1(f.clave), QString::fromUtf8(f.espanol));
        return t;
    }();
    // The key doubles as the default value, so a missing key still yields readable text; it then
    // also runs through rellena(), which only touches any "%" it contains.
    return tabla.value(QString::fromLatin1(clave), QString::fromLatin1(clave));
}

// Fills a template in one left-to-right pass. "%s" and "%d" both take the next argument as text,
// "%%" gives a single "%", and any other "%" is copied as is. For "Página %s de %s" with {"2",
// "5"} the result is "Página 2 de 5"; with only {"2"} QStringList::value returns an empty string
// for the missing one, giving "Página 2 de ", and surplus arguments are ignored. Inserted
// arguments are not scanned again, so a "%s" inside an argument stays literal.
QString rellena(const QString &texto, const QStringList &argumentos)
{
    QString r;
    int siguiente = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        // The bound check keeps a "%" that ends the template from reading past it; such a "%"
        // falls through and is copied.
        if (texto.at(i) == u'%' && i + 1 < texto.size()) {
            const QChar c = texto.at(i + 1);
            if (c == u's' || c == u'd') {
                // siguiente counts placeholders consumed, so arguments match placeholders strictly
                // by position, whatever letter follows the "%".
                r += argumentos.value(siguiente++);
                // Skips the placeholder letter as well as the "%" the loop is on.
                ++i;
                continue;
            }
            // "%%" must be handled here or the second "%" would start a placeholder of its own on
            // the next pass.
            if (c == u'%') {
                r += u'%';
                ++i;
                continue;
            }
        }
        r += texto.at(i);
    }
    return r;
}

} // namespace

namespace Textos {

// Replaces the lookup used by texto(). Installing an empty one sends every later call back to the
// built-in Spanish table; calls already holding a copy finish with the old lookup.
void instalar(Busqueda b)
{
    QMutexLocker l(&cerrojo());
    busqueda() = std::move(b);
}

// Gives the text for a key with its arguments. The installed lookup receives the key and the raw
// arguments and must fill them itself; an empty answer means "not found" and the built-in template
// is filled by rellena() instead.
QString texto(const char *clave, const QStringList &argumentos)
{
    // Working on a local copy lets the lookup run without the lock held. QMutex is not recursive,
    // so a lookup that itself called texto(), rotulo() or idioma() would otherwise deadlock, and a
    // slow lookup would stall every other thread asking for text.
    Busqueda b;
    {
        QMutexLocker l(&cerrojo());
        b = busqueda();
    }
    if (b) {
        const QString t = b(QString::fromLatin1(clave), argumentos);
        // An empty string cannot be a deliberate translation: it always falls through to the
        // Spanish table.
        if (!t.isEmpty())
            return t;
    }
    return rellena(espanolDe(clave), argumentos);
}

namespace {
// Holds the label translator set by instalarRotulos(); guarded by the same cerrojo() as the text
// lookup and empty until one is installed.
Rotulador &rotulador()
{
    static Rotulador r;
    return r;
}
} // namespace

// Replaces the label translator under the shared lock; an empty one makes rotulo() return every
// label unchanged.
void instalarRotulos(Rotulador r)
{
    QMutexLocker l(&cerrojo());
    rotulador() = std::move(r);
}

// Translates a label through the installed translator, copied out under the lock and called after
// it is released, for the same reasons as in texto().
QString rotulo(const QString &texto)
{
    Rotulador r;
    {
        QMutexLocker l(&cerrojo());
        r = rotulador();
    }
    // An empty label is returned without calling the translator, and with no translator installed
    // any label comes back exactly as given.
    return r && !texto.isEmpty() ? r(texto) : texto;
}

namespace {
// Holds the locale provider set by instalarIdioma(); guarded by cerrojo() like the other hooks.
Idioma &idiomaInstalado()
{
    static Idioma i;
    return i;
}
} // namespace

// Replaces the locale provider under the shared lock; an empty one restores the Spanish (Spain)
// default in idioma().
void instalarIdioma(Idioma i)
{
    QMutexLocker l(&cerrojo());
    idiomaInstalado() = std::move(i);
}

// Returns the locale from the installed provider, called on a copy taken under the lock so the
// provider may itself use the other functions here.
QLocale idioma()
{
    Idioma i;
    {
        QMutexLocker l(&cerrojo());
        i = idiomaInstalado();
    }
    // Without a provider the answer is always Spanish as used in Spain, matching the language of
    // the built-in table.
    return i ? i() : QLocale(QLocale::Spanish, QLocale::Spain);
}

// Lists the built-in table as key and Spanish text pairs, built fresh on each call in the row
// order of kFilas. Unlike espanolDe(), which keeps one text per key, any repeated key would appear
// here as separate pairs, and no installed lookup is consulted.
QList<QPair<QString, QString>> espanol()
{
    QList<QPair<QString, QString>> r;
    for (const Fila &f : kFilas)
        r.append({QString::fromLatin1(f.clave), QString::fromUtf8(f.espanol)});
    return r;
}

} // namespace Textos
