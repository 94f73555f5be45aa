#pragma once
// The on-screen keyboard of touch mode: keys big enough for a finger that type into the field
// that has the focus in their window (the keys never take the focus themselves). Digits, the
// Spanish letters, ", . -", "Espacio", "Borrar" (back space) and "Intro" (Enter, which applies a
// quick filter as the real key does). Fits a 1366-pixel-wide screen at type size 16.
#include <QWidget>

class TecladoPantalla : public QWidget
{
    Q_OBJECT
public:
    explicit TecladoPantalla(QWidget *parent = nullptr);

    // Sends a key press and release to the focused field of the keyboard's window.
    void pulsa(int tecla, const QString &texto);

    static constexpr int kAnchoTecla = 64;
    static constexpr int kAltoTecla = 52;
};
