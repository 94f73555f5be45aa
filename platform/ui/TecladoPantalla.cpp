#include "platform/ui/TecladoPantalla.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QToolButton>

namespace {

struct Tecla {
    QString texto;   // caption, and what it types when `tecla` is 0
    int tecla;       // Qt key for the keys that type nothing
    int columnas;    // width in keys
};

} // namespace

TecladoPantalla::TecladoPantalla(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TecladoPantalla"));
    QFont f = font();
    f.setPointSize(16);
    setFont(f);
    auto *rejilla = new QGridLayout(this);
    rejilla->setSpacing(4);
    rejilla->setContentsMargins(4, 4, 4, 4);
    const auto fila = [](const char *letras) {
        QList<Tecla> r;
        for (const QChar c : QString::fromUtf8(letras))
            r.append({QString(c), 0, 1});
        return r;
    };
    QList<QList<Tecla>> filas = {fila("1234567890"), fila("QWERTYUIOP"), fila("ASDFGHJKLÑ"), fila("ZXCVBNM,.-")};
    filas[0].append({QStringLiteral("Borrar"), Qt::Key_Backspace, 2});
    filas[2].append({QStringLiteral("Intro"), Qt::Key_Return, 2});
    filas.append({{QStringLiteral("Espacio"), Qt::Key_Space, 6}});
    for (int i = 0; i < filas.size(); ++i) {
        // The space bar sits under the middle of the letters.
        int columna = i == filas.size() - 1 ? 2 : 0;
        for (const Tecla &t : filas.at(i)) {
            auto *b = new QToolButton(this);
            b->setText(t.texto);
            b->setObjectName(QStringLiteral("Tecla") + (t.tecla ? t.texto : QString::number(t.texto.at(0).unicode())));
            // The focus stays in the field being typed into.
            b->setFocusPolicy(Qt::NoFocus);
            b->setMinimumSize(kAnchoTecla * t.columnas + rejilla->spacing() * (t.columnas - 1), kAltoTecla);
            b->setAutoRepeat(t.tecla == Qt::Key_Backspace);
            const int tecla = t.tecla;
            const QString texto = t.tecla == Qt::Key_Space ? QStringLiteral(" ") : t.tecla ? QString() : t.texto;
            connect(b, &QToolButton::clicked, this, [this, tecla, texto] {
                pulsa(tecla ? tecla : int(texto.at(0).toUpper().unicode()), texto);
            });
            rejilla->addWidget(b, i, columna, 1, t.columnas);
            columna += t.columnas;
        }
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TecladoPantalla::pulsa(int tecla, const QString &texto)
{
    QWidget *destino = window() ? window()->focusWidget() : nullptr;
    if (!destino)
        destino = QApplication::focusWidget();
    if (!destino || destino == this || isAncestorOf(destino))
        return;
    QKeyEvent pulsada(QEvent::KeyPress, tecla, Qt::NoModifier, texto);
    QApplication::sendEvent(destino, &pulsada);
    QKeyEvent soltada(QEvent::KeyRelease, tecla, Qt::NoModifier, texto);
    QApplication::sendEvent(destino, &soltada);
}
