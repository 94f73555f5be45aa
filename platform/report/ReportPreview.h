#pragma once

#include "platform/report/ReportDocument.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QScrollArea;

namespace report {

class Engine;
class PageView;

// Preview of a laid-out report: page moves, zoom, print and PDF. Printing and the PDF go through
// the host's callbacks (printer choice, copies and folders are the host's).
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    explicit ReportPreview(QWidget *parent = nullptr);
    ~ReportPreview() override;

    // Lays `engine`'s report out, showing page 1 as soon as it is ready; the rest follows.
    // Throws ReportError as Engine::run does.
    void runEngine(Engine &engine);
    void setDocument(std::shared_ptr<Document> doc);
    std::shared_ptr<Document> document() const { return m_doc; }

    int currentPage() const { return m_page; }   // 0-based
    void goToPage(int index);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);

    std::function<void(const Document &)> onPrint;
    std::function<void(const Document &)> onPdf;

private:
    void updateStatus();
    const Document *shownDocument() const;

    std::shared_ptr<Document> m_doc;
    const Document *m_partial = nullptr;         // while the engine is still laying out
    PageView *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_status = nullptr;
    int m_page = 0;
    double m_zoom = 1.0;
    friend class PageView;
};

} // namespace report
