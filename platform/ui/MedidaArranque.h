#pragma once

// For the start-up benchmark only: with the environment variable QV_MIDE_ARRANQUE set, the first
// painting of the window named `ventana` (object name) writes the line "QV_VENTANA_MOSTRADA" to the
// standard output, where the benchmark stops its clock, and that window is then closed as its close
// box would. Without the variable nothing is installed.
//
//   MedidaArranque medida(QStringLiteral("TFRMDSelEmpresas"));
//   ...
//   if (medida.vista()) return 0;   // the start was measured: nothing else to run
//
// Header only: the bare program of the benchmark uses it too without linking any of the libraries.

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>

class MedidaArranque : public QObject
{
public:
    static constexpr const char *kVariable = "QV_MIDE_ARRANQUE";
    static constexpr const char *kMarca = "QV_VENTANA_MOSTRADA";

    explicit MedidaArranque(QString ventana) : m_ventana(std::move(ventana))
    {
        if (qEnvironmentVariableIsSet(kVariable))
            qApp->installEventFilter(this);
    }
    ~MedidaArranque() override
    {
        if (qApp)
            qApp->removeEventFilter(this);
    }

    // The window was painted (and closed since).
    bool vista() const { return m_vista; }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (m_vista || e->type() != QEvent::Paint || !o->isWidgetType() || o->objectName() != m_ventana)
            return false;
        m_vista = true;
        auto *w = static_cast<QWidget *>(o);
        // Once this painting is over.
        QMetaObject::invokeMethod(
            w,
            [w] {
                std::fputs(kMarca, stdout);
                std::fputc('\n', stdout);
                std::fflush(stdout);
                w->close();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QString m_ventana;
    bool m_vista = false;
};
