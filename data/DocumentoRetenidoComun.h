#pragma once

// What the parts of a held document share (DocumentoRetenido.md): the settings and figures of every
// held document, the marks left in the engine transaction, and the retry of a step that meets another
// workstation's rows. Internal to data/; callers use DocumentoRetenido.h.

#include "data/DocumentoRetenido.h"

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class Connection;

namespace DocumentoRetenidoComun {

Q_DECLARE_LOGGING_CATEGORY(lcRetDocumento)

// Settings and figures (DocumentoRetenido's statics); defined in DocumentoRetenido.cpp.
extern int g_retSueltaTrasMs;
extern int g_retEsperaMaximaMs;
extern std::function<void(bool)> g_retAviso;
extern DocumentoRetenido::Cifras g_retCifras;
// Rows met and given way to, counted where another thread may read them (DocumentoRetenido::encuentros).
extern std::atomic<quint64> g_retEncuentros;
extern QString g_retDesajuste;
extern quint64 g_retCaidas;
extern QStringList g_retUltimasCaidas;
extern int g_retDiferidaInactivaMs;
extern qint64 g_retDiferidaMaximaMs;
bool retRechazaSinDeclarar();

// A step that has waited this long for another workstation shows that it waits.
constexpr int kRetAvisoTrasMs = 400;

// The transaction context variable a block of repeated writes leaves when one of them does not
// write what it wrote the first time: "write;rows;column".
const char *const kRetDesajuste = "QV_REPETICION";

// One statement that clears every mark of the engine transaction (DocumentoRetenidoDiferido.cpp).
QString retBorraMarcas();

// A step met a row another workstation holds for the `intento`-th time in a row: the pause before it
// runs again. Random, so the tries do not land together right after a till's commit; capped low, so
// the step ends soon after the rows are free.
void retPausa(int intento);

// Runs `intento` until it goes through without meeting a row another workstation holds: after
// each such conflict `cede` lets go of what the try took, then a short random pause, and the
// person is shown that it waits once it has waited a moment; past esperaMaximaMs the conflict is
// shown, with nothing written. Any other error goes up at once (after `cede`).
void retReintenta(Connection &conexion, const std::function<void()> &intento, const std::function<void()> &cede = {});

} // namespace DocumentoRetenidoComun
