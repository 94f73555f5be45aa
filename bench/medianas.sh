#!/usr/bin/env bash
# Runs the benchmarks that are a side of a pair and prints one table of every pair: the program's
# path, its floor (the raw client API or the bare library doing the same work), their medians of wall
# time, the ratio and the target. How often each program runs follows from its pairs: three times,
# for medians of 3 (REPETICIONES), when a pair's sides are two benchmarks; once when every pair of
# the program is measured inside one benchmark (both sides counters of it: the medians of its own
# alternating batches or steps). EJECUCION below names the long cases the table runs apart.
# Benchmarks that are no side of a pair run only with -a, and follow in a second table. The whole
# table runs in under half an hour; run it when the machine is quiet: `uptime` is printed first and
# last, and the time it took.
#
#   bench/medianas.sh                          every program of build/bench that has a pair
#   bench/medianas.sh -b /otro/build/bench     the programs of another build (a "before" table)
#   bench/medianas.sh pos_bench venta_bench    only these programs, long cases included
#   bench/medianas.sh -x venta_bench           all but these (-x may be repeated)
#   bench/medianas.sh -l                       the long cases too (cuatro_cajas_bench: as root, it
#                                              starts its own server)
#   bench/medianas.sh -a arranque_bench        every benchmark of the programs, not only the pairs'
#   bench/medianas.sh -o /tmp/medidas          keep each program's JSON and log there
#   bench/medianas.sh -t /tmp/medidas          only print the table of a kept run
set -u

fuente="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dirBench="$fuente/build/bench"
salida=""
soloTabla=""
excluidos=()
todos=""
largos=""
while getopts "ab:lo:t:x:h" op; do
    case "$op" in
    a) todos=1 ;;
    l) largos=1 ;;
    b) dirBench="$OPTARG" ;;
    o) salida="$OPTARG" ;;
    t) soloTabla="$OPTARG" ;;
    x) excluidos+=("$OPTARG") ;;
    *) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
    esac
done
shift $((OPTIND - 1))

# program | program's benchmark | floor's benchmark | target (at most this ratio, at least with ">=";
# "-" reported) | what
# A side written BENCHMARK@COUNTER is a counter of a benchmark that measures both sides in one run
# (a time per message ending in _us, _ms or _ns; its CPU time in the counter with _cpu before the
# unit); when both sides are counters of one benchmark and it has a counter "ratio" (the median of
# its per-batch ratios), that is the pair's ratio.
read -r -d '' PAREJAS <<'EOF'
actualizador_bench|BM_DescargarFTPActualizador|BM_DescargaLibcurl|1.2|descarga del actualizador / libcurl
articulos_bench|BM_RejillaAlbaranIntercalada@programa_ms|BM_RejillaAlbaranIntercalada@suelo_ms|1.5|rejilla talla x color a albaran
articulos_bench|BM_RejillaEtiquetasIntercalada@programa_ms|BM_RejillaEtiquetasIntercalada@suelo_ms|1.5|rejilla talla x color a etiquetas
articulos_bench|BM_EscaneoAgrupado|BM_EscaneoSqlDirecto|1.5|escaneo agrupado en ticket de 500 lineas
articulos_bench|BM_RellenoIntercalado@programa_ms|BM_RellenoIntercalado@suelo_ms|1.2|etiquetas de una nota de 500 lineas
articulos_bench|BM_ActualizacionStock/0|BM_ActualizacionStock/1|-|10.000 stocks con triggers / sin
browse_bench|BM_BrowsePrimeraPagina|BM_RawPrimeraPagina|1.5|lista: primera pagina
browse_bench|BM_BrowseFiltroRapido|BM_RawFiltroRapido|1.5|lista: filtro rapido
browse_bench|BM_ExportarXlsx|BM_RawXlsx|1.5|lista: 100.000 filas a xlsx
caja_bench|BM_CerrarCajaPrograma|BM_CerrarCajaSQL|1.2|cierre de 10.000 tickets
cuatro_cajas_bench|BM_Escalado@cuatro_ms|BM_Escalado@una_ms|0.333|4 cajas / 1 caja, cada una en su caja: tiempo por venta, rondas
cuatro_cajas_bench|BM_Escalado@cuatro_mesa_ms|BM_Escalado@una_ms|0.5|4 cajas en una caja / 1 caja: tiempo por venta, rondas
cuatro_cajas_bench|BM_Escalado@ocho_ms|BM_Escalado@cuatro_ms|1|8 cajas / 4 cajas, cada una en su caja
cuatro_cajas_bench|BM_Escalado@ocho_mesa_ms|BM_Escalado@cuatro_mesa_ms|1|8 cajas / 4 cajas en una caja
cuatro_cajas_bench|BM_Escalado@crudo_cuatro_ms|BM_Escalado@crudo_una_ms|-|4 / 1 clientes crudos (lo que deja el disco)
cuatro_cajas_bench|BM_Escalado@crudo_ocho_ms|BM_Escalado@crudo_cuatro_ms|-|8 / 4 clientes crudos (lo que deja el disco)
cuatro_cajas_bench|BM_Escalado@ocho_ms|BM_Escalado@crudo_ocho_ms|-|8 cajas / 8 clientes crudos
cuatro_cajas_bench|BM_CajasYDocumentos/4/2@con_ventanas_ms|BM_CajasYDocumentos/4/2@solas_ms|>=0.9|4 cajas con 2 ventanas / solas: ventas/s, parejas intercaladas
confirmacion_bench|BM_PrecioReposicion|BM_PrecioReposicionCrudo|1.5|precio de reposicion
confirmacion_bench|BM_UltimosPreciosF8Intercalado@programa_us|BM_UltimosPreciosF8Intercalado@suelo_us|1.5|F8 ultimos precios
confirmacion_bench|BM_PesoIntercalado@programa_us|BM_PesoIntercalado@suelo_us|1.5|peso de la balanza a linea
confirmacion_bench|BM_DividirPedido|BM_DividirScriptDesnudo|1.2|dividir pedido de 1.000 lineas
dataset_bench|BM_FetchIntercalado@programa_ms|BM_FetchIntercalado@suelo_ms|1.15|fetch de 100.000 filas, lotes alternos
dataset_bench|BM_PostTable|BM_PostRaw|1.5|post de 10.000 filas
documentos_abiertos_bench|BM_VentaIntercalada@programa_ms|BM_VentaIntercalada@suelo_ms|1.2|venta con documentos abiertos, lotes alternos
documentos_abiertos_bench|BM_AceptarAlbaran/2000@programa_ms|BM_AceptarAlbaran/2000@suelo_ms|1.5|OK de albaran de 2.000 lineas / las mismas escrituras en bruto
documentos_abiertos_bench|BM_PasoEnNotaRetenida/0@larga_ms|BM_PasoEnNotaRetenida/0@corta_ms|3|paso tras una pausa, albaran de venta nuevo: 2.000 / 200 lineas
documentos_abiertos_bench|BM_PasoEnNotaRetenida/1@larga_ms|BM_PasoEnNotaRetenida/1@corta_ms|3|paso tras una pausa, albaran de compra nuevo: 2.000 / 200 lineas
documentos_abiertos_bench|BM_PasoEnNotaRetenida/2@larga_ms|BM_PasoEnNotaRetenida/2@corta_ms|3|paso tras una pausa, albaran pasado de su edad: 2.000 / 200 lineas
documentos_abiertos_bench|BM_PasoEnNotaConLineasMovidas@larga_sin_lectura_ms|BM_PasoEnNotaConLineasMovidas@corta_sin_lectura_ms|3|paso tras una pausa, albaran con lineas movidas (sin releer sus lineas): 2.000 / 200
documentos_abiertos_bench|BM_PasoEnPedidoRetenido@larga_ms|BM_PasoEnPedidoRetenido@corta_ms|3|paso tras una pausa, pedido de venta nuevo: 2.000 / 200 lineas
documentos_abiertos_bench|BM_PasoEnDocumentoEditado/0@larga_sin_lectura_ms|BM_PasoEnDocumentoEditado/0@corta_sin_lectura_ms|3|paso tras una pausa, factura nueva (sin leer sus lineas): 2.000 / 200
documentos_abiertos_bench|BM_PasoEnDocumentoEditado/1@larga_sin_lectura_ms|BM_PasoEnDocumentoEditado/1@corta_sin_lectura_ms|3|paso tras una pausa, albaran guardado y editado (sin leer sus lineas): 2.000 / 200
documentos_abiertos_bench|BM_PasoEnAbono@larga_ms|BM_PasoEnAbono@corta_ms|3|paso tras una pausa, abono: 200 / 20 lineas
exportacion_contable_bench|BM_XDiarioExportaUtil|BM_XDiarioSnprintf|-|XDiario de 100.000 filas
exportacion_contable_bench|BM_XDiarioVeinteMilFacturas|BM_XDiarioVeinteMilFacturasEnBruto|-|XDiario de 20.000 facturas
factura_tbai_bench|BM_AceptarFacturaTicketBAI|BM_FirmaYUpdatesEnBruto|2|factura TicketBAI de 10 lineas
facturacion_bench|BM_FacturacionIntercalada@programa_ms|BM_FacturacionIntercalada@suelo_ms|1.2|facturar 10.000 albaranes
facturas_bench|BM_NotaVentaTabla|BM_NotaVentaInsercionesCrudas|1.5|albaran de venta de 500 lineas
facturas_bench|BM_FacturaAbrirLineas|BM_FacturaFetchCrudo|1.5|lineas de factura de 5.000 lineas
facturas_bench|BM_FacturaAnadirAlbaranIntercalado@programa_ms|BM_FacturaAnadirAlbaranIntercalado@suelo_ms|1.2|anadir albaran a factura
fichas_bench|BM_CSVEnlaceVentana|BM_CSVEnlaceConsultasCrudas|1.5|CSV de la tienda web
fichas_bench|BM_TraspasoServicio|BM_TraspasoSentenciasCrudas|1.2|traspaso de articulo
fichas_bench|BM_AutoGenerarServicio|BM_AutoGenerarCrudo|1.5|auto-generar 110 codigos
herramientas_bench|BM_ImportacionEANIntercalada@programa_ms|BM_ImportacionEANIntercalada@suelo_ms|1.5|importacion EAN de 50.000 lineas
herramientas_bench|BM_EscaneosCuentaIntercalado@programa_ms|BM_EscaneosCuentaIntercalado@suelo_ms|1.5|10.000 escaneos en recuento
herramientas_bench|BM_RegularizarIntercalado@programa_ms|BM_RegularizarIntercalado@suelo_ms|1.5|regularizar 5.000 filas
herramientas_bench|BM_ScriptCierreIntercalado@programa_ms|BM_ScriptCierreIntercalado@suelo_ms|1.2|script de cierre
importacion_bench|BM_ImportacionCsvIntercalada@programa_ms|BM_ImportacionCsvIntercalada@suelo_ms|1.5|importar CSV de 100.000 lineas, lotes alternos
pedidos_bench|BM_NotaCompraTabla|BM_NotaCompraInsercionesCrudas/0|1.5|albaran de compra de 500 lineas
pedidos_bench|BM_Recepcion|BM_RecepcionScriptDesnudo|1.5|recepcion de pedido de 1.000 lineas
pedidos_bench|BM_EntregaIntercalada@programa_ms|BM_EntregaIntercalada@suelo_ms|1.5|entrega de pedido de 1.000 lineas
pedidos_bench|BM_FicheroRecepcion|BM_FicheroConsultasCrudas|1.5|fichero de recepcion de 10.000 lineas
pos_bench|BM_PrecalcularCierre|BM_SumasSelectDirecto|1.2|precalcular cierre
pos_bench|BM_ImprimirTicket50Lineas|BM_TicketAMano|1.5|impresion de ticket de 50 lineas
prevision_bench|BM_ActClientesIntercalado@programa_ms|BM_ActClientesIntercalado@suelo_ms|1.5|act. clientes (BIC)
prevision_bench|BM_ImportarAlbaranIntercalado@programa_ms|BM_ImportarAlbaranIntercalado@suelo_ms|1.5|albaran de la central
prevision_bench|BM_DelegacionesCentral|BM_DelegacionesDesnudo|-|300.000 delegaciones
remesas_bench|BM_SepaFichero@programa_ms|BM_SepaFichero@suelo_ms|1.5|SEPA de 10.000 recibos (esquema y guardado)
remesas_bench|BM_GeneraCobroProcedimiento|BM_GeneraCobroUpdate|-|PGENERACOBRO
report_bench|BM_ListadoMotorPdf|BM_ListadoBuclePdf|-|listado a PDF
report_bench|BM_EtiquetasMotorPdf|BM_EtiquetasBuclePdf|-|etiquetas a PDF
tarifas_bench|BM_MultiplicarConRedondeo|BM_UpdatesDirectos|1.2|multiplicar tarifas
tbai_envio_bench|BM_Reenviar200|BM_CurlEnBruto200|-|reenviar 200 registros
tbai_envio_bench|BM_LoteLROE1000|BM_LibxmlZlibEnBruto1000|-|lote LROE de 1.000
terceros_bench|BM_ReasignarAgente|BM_ReasignarUpdatesDesnudos|-|reasignar agente
terceros_bench|BM_PActualizarAgentes|BM_ProcedimientoDesnudo|-|reconstruir enlaces
ticketbai_bench|BM_RegistroCompleto|BM_FirmaYUpdatesEnBruto|-|registro TicketBAI de un ticket
venta_bench|BM_EscaneoIntercalado@programa_ms|BM_EscaneoIntercalado@suelo_ms|1.2|escaneo a linea, lotes alternos de un ticket
venta_bench|BM_EscaneoConHistorial|BM_EscaneoSinHistorial|1.1|escaneo con 2.000 tickets / sin, en el mismo punto del proceso
venta_bench|BM_EscaneoMismasSentenciasConHistorial|BM_EscaneoMismasSentenciasSinHistorial|-|escaneo en bruto con 2.000 tickets / sin
venta_bench|BM_VentaDiezLineas|BM_VentaEnBruto|2|venta de 10 lineas
venta_bench|BM_VentaConTienda|BM_VentaDiezLineas|1.1|venta con 100.000 tickets / sin
venta_bench|BM_VentaEnBrutoConTienda|BM_VentaEnBruto|-|venta en bruto con 100.000 tickets / sin
EOF

# How a program runs for the table when its pairs alone do not say it: program | runs ("-": as its
# pairs say; "aparte": only when named, or with -l) | environment (NAME=value separated by spaces) |
# its long benchmarks that run only when named, or with -l (a regular expression) | why. The pairs
# left out show "sin medir" in the table.
read -r -d '' EJECUCION <<'EOF'
cuatro_cajas_bench|aparte|||a server and till processes: 30 shops of 8 s and 6 of 60 s, and its figures need a quiet machine
prevision_bench|-||^BM_Delegaciones|300.000 delegaciones: 25 s a pasada, sin objetivo
EOF

# Runs of a program some pair of which has two benchmarks for sides: the median of 3 (of 5 the
# whole table took over an hour on the shared machine).
REPETICIONES=3

# The benchmarks of program $1 that are a side of a pair, one a line.
lados() {
    awk -F'|' -v p="$1" '$1 == p { split($2, a, "@"); split($3, b, "@"); print a[1]; print b[1] }' <<<"$PAREJAS" | sort -u
}

# Succeeds when every pair of program $1 is measured inside one benchmark (both sides counters of it).
unaVez() {
    awk -F'|' -v p="$1" 'BEGIN { n = 0; m = 0 }
        $1 == p { n++; split($2, a, "@"); split($3, b, "@"); if (a[2] != "" && b[2] != "" && a[1] == b[1]) m++ }
        END { exit !(n > 0 && n == m) }' <<<"$PAREJAS"
}

if [ -n "$soloTabla" ]; then
    salida="$soloTabla"
else
    if [ ! -d "$dirBench" ]; then
        echo "No existe la carpeta de benchmarks: $dirBench" >&2
        exit 1
    fi
    if [ -z "$salida" ]; then
        salida="$(mktemp -d "${TMPDIR:-/tmp}/medianas.XXXXXX")"
    fi
    mkdir -p "$salida" || exit 1
    nombrados=""
    if [ $# -gt 0 ]; then
        programas=("$@")
        nombrados=1
    else
        programas=()
        for p in "$dirBench"/*_bench; do
            [ -x "$p" ] || continue
            p="$(basename "$p")"
            # Without -a, a program that is no side of any pair has nothing for the table.
            [ -z "$todos" ] && [ -z "$(lados "$p")" ] && continue
            programas+=("$p")
        done
    fi
    echo "Carga al empezar: $(uptime)"
    empiezaTodo=$(date +%s)
    fallos=0
    for p in "${programas[@]}"; do
        for x in "${excluidos[@]+"${excluidos[@]}"}"; do
            [ "$p" = "$x" ] && continue 2
        done
        if [ ! -x "$dirBench/$p" ]; then
            echo "  $p: no esta en $dirBench" >&2
            fallos=1
            continue
        fi
        repeticiones=$REPETICIONES
        unaVez "$p" && repeticiones=1
        entorno=()
        aparte='^$'
        linea="$(awk -F'|' -v p="$p" '$1 == p' <<<"$EJECUCION")"
        if [ -n "$linea" ]; then
            r="$(cut -d'|' -f2 <<<"$linea")"
            if [ "$r" = "aparte" ]; then
                [ -z "$largos" ] && [ -z "$nombrados" ] && continue
            elif [ "$r" != "-" ]; then
                repeticiones="$r"
            fi
            read -r -a entorno <<<"$(cut -d'|' -f3 <<<"$linea")"
            a="$(cut -d'|' -f4 <<<"$linea")"
            [ -n "$a" ] && [ -z "$largos" ] && [ -z "$nombrados" ] && aparte="$a"
        fi
        # Only the sides of its pairs, unless -a: ^(A|B)(/|$) matches each name and its arguments.
        filtro=()
        if [ -z "$todos" ]; then
            l="$(lados "$p" | grep -Ev "$aparte" | paste -sd'|')"
            if [ -z "$l" ]; then
                [ -n "$(lados "$p")" ] && continue   # every pair of it is a long case
            else
                filtro=("--benchmark_filter=^($l)(/|\$)")
            fi
        fi
        printf '  %-28s ' "$p"
        inicio=$(date +%s)
        # Each program in its own folder: some write files next to where they run.
        (cd "$salida" && env QV_SOURCE_DIR="${QV_SOURCE_DIR:-$fuente}" QT_QPA_PLATFORM=offscreen "${entorno[@]+"${entorno[@]}"}" \
            "$dirBench/$p" --benchmark_repetitions=$repeticiones --benchmark_report_aggregates_only=true \
            "${filtro[@]+"${filtro[@]}"}" --benchmark_out="$salida/$p.json" --benchmark_out_format=json >"$salida/$p.log" 2>&1)
        rc=$?
        echo "$(( $(date +%s) - inicio )) s$([ "$repeticiones" = 1 ] && echo " (una vez: medianas propias)")$([ $rc -ne 0 ] && echo "  FALLO (salida $rc, ver $salida/$p.log)")"
        [ $rc -ne 0 ] && fallos=1
    done
    total=$(( $(date +%s) - empiezaTodo ))
    echo "En total: $(( total / 60 )) min $(( total % 60 )) s"
    echo "Carga al terminar: $(uptime)"
    echo "Medidas en $salida"
fi

PAREJAS="$PAREJAS" python3 - "$salida" <<'EOF'
import glob, json, os, sys

carpeta = sys.argv[1]
escala = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
medianas = {}   # (program, benchmark) -> ms of wall time
cpu = {}        # (program, benchmark) -> ms of CPU time of the benchmark's thread
contadores = {} # (program, benchmark) -> the user counters of its median
for fichero in sorted(glob.glob(os.path.join(carpeta, "*_bench.json"))):
    programa = os.path.basename(fichero)[:-5]
    try:
        with open(fichero) as f:
            datos = json.load(f)
    except (OSError, ValueError):
        continue   # a program that died before writing its results
    sueltas = {}
    sueltosContadores = {}
    for b in datos.get("benchmarks", []):
        if b.get("error_occurred"):
            continue
        nombre = b.get("run_name", b["name"])
        # Aggregates of benchmarks that fix their own iterations keep the /iterations:N suffix.
        nombre = nombre.split("/iterations:")[0].split("/repeats:")[0].split("/min_time:")[0]
        nombre = nombre.replace("/real_time", "")
        factor = escala.get(b.get("time_unit", "ns"), 1e-6)
        ms, msCpu = b["real_time"] * factor, b["cpu_time"] * factor
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medianas[(programa, nombre)] = ms
                cpu[(programa, nombre)] = msCpu
                contadores[(programa, nombre)] = b
        else:
            sueltas.setdefault(nombre, []).append((ms, msCpu))
            sueltosContadores.setdefault(nombre, []).append(b)
    # Runs reported one by one (repetitions not aggregated): their median.
    def mediana(v):
        v = sorted(v)
        n = len(v)
        return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2
    for nombre, v in sueltas.items():
        if (programa, nombre) not in medianas:
            medianas[(programa, nombre)] = mediana([x[0] for x in v])
            cpu[(programa, nombre)] = mediana([x[1] for x in v])
            runs = sueltosContadores[nombre]
            contadores[(programa, nombre)] = {k: mediana([r[k] for r in runs]) for k in runs[0]
                                              if isinstance(runs[0][k], (int, float)) and all(k in r for r in runs)}

def ms(v):
    return "-" if v is None else ("%.3f" % v if v < 10 else "%.1f" % v)

unidades = {"_us": 1e-3, "_ms": 1.0, "_ns": 1e-6}
def contador(prog, lado, campo):
    # BENCHMARK@COUNTER: the counter in ms; campo "cpu" reads its CPU twin.
    nombre, c = lado.split("@", 1)
    b = contadores.get((prog, nombre), {})
    unidad = c[-3:]
    if campo == "cpu":
        c = c[:-3] + "_cpu" + unidad
    v = b.get(c)
    return None if v is None else v * unidades.get(unidad, 1.0)

def valor(prog, lado, campo):
    if "@" in lado:
        return contador(prog, lado, campo)
    return (medianas if campo == "real" else cpu).get((prog, lado))

filas, usados = [], set()
for linea in os.environ["PAREJAS"].splitlines():
    if not linea.strip():
        continue
    prog, lado, suelo, objetivo, que = linea.split("|")
    a, b = valor(prog, lado, "real"), valor(prog, suelo, "real")
    usados.update({(prog, lado.split("@")[0]), (prog, suelo.split("@")[0])})
    if a is None and b is None:
        # Left out of this run (a long case run apart, see EJECUCION, or a program not run).
        filas.append((prog.replace("_bench", "") + ": " + que, lado + " / " + suelo, "-", "-", "-",
                      objetivo if objetivo == "-" else ((">= " + objetivo[2:]) if objetivo.startswith(">=") else "<= " + objetivo),
                      "sin medir", "-"))
        continue
    ratio = a / b if a is not None and b else None
    if "@" in lado and "@" in suelo and lado.split("@")[0] == suelo.split("@")[0]:
        # The benchmark's own median of its per-batch ratios: "ratio", or "ratio_sin_lectura" for
        # larga_sin_lectura_ms / corta_sin_lectura_ms (the sides' common ending from its first "_").
        x, y = lado.split("@")[1][:-3], suelo.split("@")[1][:-3]
        comun = os.path.commonprefix([x[::-1], y[::-1]])[::-1]
        comun = comun[comun.index("_"):] if "_" in comun else ""
        ratio = contadores.get((prog, lado.split("@")[0]), {}).get("ratio" + comun, ratio)
    # A held document's steps: how many of its pauses let it go (0: every step a kept one).
    sueltas = contadores.get((prog, lado.split("@")[0]), {}).get("sueltas/paso")
    if sueltas is not None:
        que += ", sueltas/paso %.2g" % sueltas
    ca, cb = valor(prog, lado, "cpu"), valor(prog, suelo, "cpu")
    ratioCpu = ca / cb if ca is not None and cb else None
    # ">=" marks a ratio of rates (sales/s), where more is better.
    alMenos = objetivo.startswith(">=")
    limite = objetivo[2:] if alMenos else objetivo
    if ratio is None or objetivo == "-":
        estado = ""
    else:
        estado = "si" if (ratio >= float(limite) if alMenos else ratio <= float(limite)) else "NO"
    filas.append((prog.replace("_bench", "") + ": " + que, lado + " / " + suelo, ms(a), ms(b),
                  "-" if ratio is None else "%.2f" % ratio, ((">= " if alMenos else "<= ") + limite) if objetivo != "-" else "-", estado,
                  "-" if ratioCpu is None else "%.2f" % ratioCpu))

# The ratio is of wall time (what a user waits); the CPU ratio beside it tells a loaded machine's
# waits from the program's own work.
cab = ("pareja", "programa / suelo", "programa ms", "suelo ms", "ratio", "objetivo", "cumple", "ratio cpu")
anchos = [max(len(str(f[i])) for f in filas + [cab]) for i in range(len(cab))]
def imprime(f):
    print("  ".join(str(c).ljust(anchos[i]) if i < 2 else str(c).rjust(anchos[i]) for i, c in enumerate(f)))
print()
print("Medianas (de 3 pasadas, o de los lotes o pasos de una sola; tiempo real)")
imprime(cab)
imprime(tuple("-" * w for w in anchos))
for f in filas:
    imprime(f)

resto = sorted((k, v) for k, v in medianas.items() if k not in usados)
if resto:
    print()
    print("Sin suelo (con -a; medianas, tiempo real)")
    w = max(len(p.replace("_bench", "") + ": " + n) for (p, n), _ in resto)
    for (p, n), v in resto:
        print((p.replace("_bench", "") + ": " + n).ljust(w) + "  " + ms(v).rjust(10) + " ms")
EOF
exit ${fallos:-0}
