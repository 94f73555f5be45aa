#pragma once
// A file read in a child process, where a reader that runs away with memory can only end that
// process: the child measures the peak of its own resident memory around the read (the kernel's
// high-water mark, reset just before) and reports it with what the read gave (rows, or the message
// it was refused with). Optionally the child caps its own data memory first, so a reader that
// would not stay bounded fails at once instead of taking the machine.
//
//   Parent:  qvtest::LecturaAislada::Medida m = qvtest::LecturaAislada::ejecuta(programa, argumentos);
//   Child:   return qvtest::LecturaAislada::informa([&] { return lee(fichero); }, limiteMb);
#include <QString>
#include <QStringList>
#include <QList>
#include <QPair>
#include <functional>

namespace qvtest::LecturaAislada {

struct Medida {
    bool informo = false;     // the child got to its report
    int salida = -1;          // exit code (-1: killed or not started)
    qint64 picoKb = 0;        // growth of the resident memory's peak during the read
    qint64 filas = -1;        // what the read gave; -1 when it raised
    QString mensaje;          // the message it raised with
    QString texto;            // everything the child wrote, for a failure's report
};

// Runs `programa` with `argumentos` and `variables` added to its environment, waits at most
// `ms`, and reads its report.
Medida ejecuta(const QString &programa, const QStringList &argumentos,
               const QList<QPair<QString, QString>> &variables = {}, int ms = 600000);

// Child side: with `limiteMb` > 0 the data memory may grow that much at most from here; resets the
// peak, runs `lee` (which returns rows or throws), writes the report on standard output. The
// exception's text is taken from std::exception's what() unless `mensajeDe` gives it.
int informa(const std::function<qint64()> &lee, qint64 limiteMb = 0,
            const std::function<QString(std::exception_ptr)> &mensajeDe = {});

// The process's resident memory peak (VmHWM) in kB, after resetting it when `reinicia`.
qint64 picoKb(bool reinicia);

} // namespace qvtest::LecturaAislada
