#pragma once

#include <thread>

// Reads the fonts' configuration (fontconfig: some sixty files under /etc/fonts) in a thread of its
// own while the program starts, instead of on the interface thread when the first window measures
// its first text (6 ms of the start here). The toolkit finds it read and does not read it again.
//
//   int main() { FuentesAdelantadas fuentes; QApplication app(...); ... }
//   ...
//   FuentesAdelantadas::espera();   // before the first window with text is built
//
// Only the interface thread creates, waits for and destroys it.
class FuentesAdelantadas
{
public:
    FuentesAdelantadas();
    ~FuentesAdelantadas();
    FuentesAdelantadas(const FuentesAdelantadas &) = delete;
    FuentesAdelantadas &operator=(const FuentesAdelantadas &) = delete;

    // Waits until the living instance, if there is one, has read the configuration. A window built
    // without waiting still works (fontconfig reads it for itself), at the cost of reading it twice.
    static void espera();

private:
    std::thread m_hilo;
};
