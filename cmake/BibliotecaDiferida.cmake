# Libraries loaded at first use instead of at the program's start.
#
# Every shared library a program links is loaded, relocated and initialised before main() runs,
# with all the libraries it needs in turn: curl, the XML signer, the mail builder, CUPS, the
# spreadsheet writer, the bar-code and image libraries brought some seventy libraries into every
# start, used (if at all) long after the company selection. Linking a library through
# qv_biblioteca_diferida() gives the program one small entry point per function the library
# exports, hidden inside the program; the first call of any opens the library (dlopen) and binds
# that function (platform/load/CargaDiferida.cpp), later calls jump straight to it. The library's
# headers are used as before; its variables cannot be reached this way, and the link says so.
#
# x86-64 only (the entry points are assembly); elsewhere the library is linked as usual.

enable_language(ASM)

set(_qv_dif_arquitectura FALSE)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(_qv_dif_arquitectura TRUE)
endif()
option(QV_CARGA_DIFERIDA "Open the optional libraries at their first use, not at start" ${_qv_dif_arquitectura})

if(NOT TARGET qv_carga_diferida)
  add_library(qv_carga_diferida STATIC ${PROJECT_SOURCE_DIR}/platform/load/CargaDiferida.cpp
                                       ${PROJECT_SOURCE_DIR}/platform/load/CargaDiferida.h)
  target_include_directories(qv_carga_diferida PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(qv_carga_diferida PUBLIC ${CMAKE_DL_LIBS})
endif()

# qv_biblioteca_diferida(<target> <library file> [SONAME <name> FUNCIONES <functions...>])
# Static library <target> standing for the shared library <library file> (a path; links followed):
# one entry point per exported function. With SONAME and FUNCIONES the library is not read: it is
# opened by that name (a path, for a library not installed) and has those functions.
function(qv_biblioteca_diferida target fichero)
  cmake_parse_arguments(QB "" "SONAME" "FUNCIONES" ${ARGN})
  if(NOT QV_CARGA_DIFERIDA)
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${fichero})
    return()
  endif()
  if(QB_SONAME)
    set(_real "${QB_SONAME}")
    set(_soname "${QB_SONAME}")
    set(_nombres ${QB_FUNCIONES})
  else()
    get_filename_component(_real "${fichero}" REALPATH)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_real}")
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${_real}" OUTPUT_VARIABLE _cabecera RESULT_VARIABLE _r1)
    string(REGEX MATCH "SONAME +([^\n ]+)" _ "${_cabecera}")
    set(_soname "${CMAKE_MATCH_1}")
    execute_process(COMMAND ${CMAKE_NM} -D --defined-only --without-symbol-versions "${_real}"
                    OUTPUT_VARIABLE _simbolos RESULT_VARIABLE _r2)
    if(NOT _r1 EQUAL 0 OR NOT _r2 EQUAL 0 OR _soname STREQUAL "")
      message(FATAL_ERROR "No se pueden leer las funciones de ${fichero}")
    endif()
    # Functions only (T text, W weak, i indirect); the loader's own _init/_fini are not the library's.
    string(REGEX MATCHALL "[0-9a-fA-F]+ [TWi] [A-Za-z_][A-Za-z0-9_]*" _nombres "${_simbolos}")
    list(TRANSFORM _nombres REPLACE "^[0-9a-fA-F]+ [TWi] " "")
    list(FILTER _nombres EXCLUDE REGEX "^_(init|fini)$")
  endif()
  list(REMOVE_DUPLICATES _nombres)
  list(LENGTH _nombres _cuantas)
  list(TRANSFORM _nombres PREPEND "\tENTRADA\t")
  list(JOIN _nombres "\n" _entradas)

  # Each entry point loads its slot and jumps; an empty slot sends the entry's index to the binding.
  # The assembler numbers the entries and lays out the names and their offsets (no relocation).
  set(_s "/* Generated from ${_real} (${_soname}): ${_cuantas} functions. Do not edit. */
	.set	.Lindice, 0
	.macro	ENTRADA nombre
	.globl	\\nombre
	.hidden	\\nombre
	.type	\\nombre, @function
	.p2align 4
\\nombre:
	movq	.Lranuras+8*.Lindice(%rip), %r11
	testq	%r11, %r11
	jz	1f
	jmpq	*%r11
1:	movl	$.Lindice, %r11d
	jmp	.Llenta
	.size	\\nombre, .-\\nombre
	.pushsection .rodata.qv_nombres
2:	.asciz	\"\\nombre\"
	.popsection
	.pushsection .rodata.qv_desplazamientos
	.long	2b - .Lnombres
	.popsection
	.set	.Lindice, .Lindice+1
	.endm

	.pushsection .rodata.qv_nombres
.Lnombres:
	.popsection
	.pushsection .rodata.qv_desplazamientos
	.p2align 2
.Ldesplazamientos:
	.popsection

	.text
${_entradas}

/* The first call of an entry: every argument register is kept across the binding (%al counts the
   vector registers of a variadic call), then the call goes on as if made directly. */
	.p2align 4
.Llenta:
	subq	$184, %rsp
	movdqu	%xmm0, 0(%rsp)
	movdqu	%xmm1, 16(%rsp)
	movdqu	%xmm2, 32(%rsp)
	movdqu	%xmm3, 48(%rsp)
	movdqu	%xmm4, 64(%rsp)
	movdqu	%xmm5, 80(%rsp)
	movdqu	%xmm6, 96(%rsp)
	movdqu	%xmm7, 112(%rsp)
	movq	%rdi, 128(%rsp)
	movq	%rsi, 136(%rsp)
	movq	%rdx, 144(%rsp)
	movq	%rcx, 152(%rsp)
	movq	%r8, 160(%rsp)
	movq	%r9, 168(%rsp)
	movq	%rax, 176(%rsp)
	leaq	.Lbiblioteca(%rip), %rdi
	movq	%r11, %rsi
	call	qv_carga_diferida_resuelve@PLT
	movq	%rax, %r11
	movq	128(%rsp), %rdi
	movq	136(%rsp), %rsi
	movq	144(%rsp), %rdx
	movq	152(%rsp), %rcx
	movq	160(%rsp), %r8
	movq	168(%rsp), %r9
	movq	176(%rsp), %rax
	movdqu	0(%rsp), %xmm0
	movdqu	16(%rsp), %xmm1
	movdqu	32(%rsp), %xmm2
	movdqu	48(%rsp), %xmm3
	movdqu	64(%rsp), %xmm4
	movdqu	80(%rsp), %xmm5
	movdqu	96(%rsp), %xmm6
	movdqu	112(%rsp), %xmm7
	addq	$184, %rsp
	jmpq	*%r11

/* The library as CargaDiferida.cpp reads it; the slots start empty. */
	.data
	.p2align 3
.Lbiblioteca:
	.quad	.Lsoname
	.quad	.Lranuras
	.quad	.Lnombres
	.quad	.Ldesplazamientos
	.quad	.Lindice
	.quad	0
	.section qv_bibliotecas_diferidas, \"aw\"
	.p2align 3
	.quad	.Lbiblioteca
	.bss
	.p2align 3
.Lranuras:
	.zero	8*.Lindice
	.section .rodata
.Lsoname:
	.asciz	\"${_soname}\"
	.section .note.GNU-stack,\"\",@progbits
")
  set(_fuente "${CMAKE_BINARY_DIR}/diferidas/${target}.S")
  file(CONFIGURE OUTPUT "${_fuente}" CONTENT "${_s}" @ONLY)
  add_library(${target} STATIC "${_fuente}")
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(${target} PUBLIC qv_carga_diferida)
endfunction()

# qv_enlace_diferido(<name> [CABECERAS <targets>] [DIFERIDAS <library files>] [ENLAZADAS <libraries>])
# INTERFACE target <name>: the include folders and compile options of the CABECERAS targets, the
# DIFERIDAS libraries opened at first use, the ENLAZADAS ones linked as usual.
function(qv_enlace_diferido name)
  cmake_parse_arguments(QE "" "" "CABECERAS;DIFERIDAS;ENLAZADAS" ${ARGN})
  add_library(${name} INTERFACE)
  foreach(_t IN LISTS QE_CABECERAS)
    foreach(_prop INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_DEFINITIONS)
      get_target_property(_v ${_t} ${_prop})
      if(_v)
        set_property(TARGET ${name} APPEND PROPERTY ${_prop} ${_v})
      endif()
    endforeach()
  endforeach()
  foreach(_f IN LISTS QE_DIFERIDAS)
    get_filename_component(_base "${_f}" NAME_WE)
    string(MAKE_C_IDENTIFIER "qv_dif_${_base}" _t)
    if(NOT TARGET ${_t})
      qv_biblioteca_diferida(${_t} "${_f}")
    endif()
    target_link_libraries(${name} INTERFACE ${_t})
  endforeach()
  target_link_libraries(${name} INTERFACE ${QE_ENLAZADAS})
endfunction()
