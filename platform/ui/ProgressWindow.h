#pragma once
// A small window shown while long work runs on the user-interface thread: a text and a bar; each
// step lets the screen repaint. With a cancel button the work can ask whether the user stopped it.
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class ProgressWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressWindow(const QString &title, QWidget *parent = nullptr, bool cancellable = false);

    void setText(const QString &text);
    QString text() const;
    // Maximum 0 shows a busy bar.
    void setRange(int minimum, int maximum);
    void setValue(int value);
    int value() const;
    void step(int by = 1);
    bool cancelled() const { return m_cancelled; }

private:
    void pump();

    QLabel *m_label;
    QProgressBar *m_bar;
    QPushButton *m_cancel = nullptr;
    bool m_cancelled = false;
};
