#pragma once

#include <QByteArray>
#include <QString>
#include <ctime>
#include <sys/types.h>

// What tells a cache that a file it read is still the same, without reading it: the file was
// replaced whole (another device or inode) or written in place (its size, modification and change
// times to the nanosecond). A missing file has a signature too.
//
// Times have a grain (a file system may keep seconds only), so a file written in the same tick
// as the reading could show an equal signature: an equal signature counts only once settled
// (both times at least kAsentadaMs old); before that the bytes decide.
//
//   if (!FirmaFichero::sigueIgual(ruta, firma, bytes)) { bytes = FirmaFichero::contenido(ruta); ...parse...; firma = FirmaFichero::de(ruta); }
class FirmaFichero
{
public:
    static constexpr qint64 kAsentadaMs = 2000;

    static FirmaFichero de(const QString &fichero);
    bool existe() const { return m_existe; }
    bool operator==(const FirmaFichero &o) const;
    bool operator!=(const FirmaFichero &o) const { return !(*this == o); }
    // Last changed at least kAsentadaMs before `ahoraMs` (ms since the epoch); a missing file is settled.
    bool asentada(qint64 ahoraMs) const;

    // The bytes of a file: empty when it is missing, null when it cannot be read.
    static QByteArray contenido(const QString &fichero);
    // Whether `fichero` still holds what was read when `firma` was taken and its bytes were `bytes`:
    // an equal, settled signature, or else the same bytes (then `firma` takes the file's new one).
    static bool sigueIgual(const QString &fichero, FirmaFichero &firma, const QByteArray &bytes);
    // Tests age every file by `ms` instead of waiting for the clock (0: the real clock).
    static void setAdelantoMs(qint64 ms);

private:
    bool m_existe = false;
    dev_t m_dispositivo = 0;
    ino_t m_inodo = 0;
    off_t m_tamano = 0;
    timespec m_modificado{}, m_cambiado{};
};
