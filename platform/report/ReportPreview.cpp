/*
 * A preview dialog that shows one page at a time of a report document, scaled by a zoom factor,
 * with toolbar actions to move between pages, zoom, and hand the finished document to the host's
 * print and PDF callbacks. PageView is the scroll area's widget; as a friend it reads the owner's
 * current page and zoom and paints the page of shownDocument(). That is the finished document when
 * one is set, and otherwise the partial one the engine is still building. Each change of page,
 * zoom or document calls relayout and then updateStatus, so the widget size and the page label
 * follow.
 */
#include "platform/report/ReportPreview.h"

#include "platform/report/ReportEngine.h"
#include "platform/text/Textos.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

namespace report {

class PageView : public QWidget
{
public:
    explicit PageView(ReportPreview *owner) : QWidget(owner), m_owner(owner) {}
    // Logical dpi / 25.4 times the zoom: 96 dpi at zoom 1.25 is about 4.72 pixels per millimetre.
    double pxPerMm() const { return logicalDpiX() / 25.4 * m_owner->m_zoom; }
    void relayout()
    {
        const Document *doc = m_owner->shownDocument();
        if (!doc || doc->pageCount() == 0) {
            resize(1, 1);
            return;
        }
        // m_page stays in range because goToPage clamps it and every new document resets it to 0.
        QSizeF mm = doc->pages[size_t(m_owner->m_page)].size;
        // A page with no height, one that grows with its content, is shown as 297 mm tall.
        if (mm.height() <= 0)
            mm.setHeight(297);
        // One extra pixel keeps the page's last row and column inside the widget after truncation.
        resize(int(mm.width() * pxPerMm()) + 1, int(mm.height() * pxPerMm()) + 1);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (const Document *doc = m_owner->shownDocument())
            doc->paintPage(p, m_owner->m_page, pxPerMm());
    }

private:
    ReportPreview *m_owner;
};

ReportPreview::ReportPreview(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(Textos::rotulo(QStringLiteral("Vista previa")));
    resize(900, 1000);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("TBVistaPrevia"));
    // Each action gets an object name, and its slot is bound with the dialog as context.
    auto add = [&](const char *name, const QString &text, auto slot) {
        QAction *a = bar->addAction(text, this, slot);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    add("AcPrimera", QStringLiteral("|<"), [this] { goToPage(0); });
    // goToPage clamps, so "<" on the first page and ">" on the last page leave the page as it is.
    add("AcAnterior", QStringLiteral("<"), [this] { goToPage(m_page - 1); });
    add("AcSiguiente", QStringLiteral(">"), [this] { goToPage(m_page + 1); });
    add("AcUltima", QStringLiteral(">|"), [this] {
        if (const Document *d = shownDocument())
            goToPage(d->pageCount() - 1);
    });
    // Each step multiplies or divides by 1.25, within the 0.2–8 range setZoom enforces.
    add("AcAcercar", QStringLiteral("+"), [this] { setZoom(m_zoom * 1.25); });
    add("AcAlejar", QStringLiteral("-"), [this] { setZoom(m_zoom / 1.25); });
    add("AcImprimir", Textos::rotulo(QStringLiteral("Imprimir")), [this] {
        // Print and PDF act only on a finished document and only when the host has set the
        // callback; a partial document is never handed over.
        if (m_doc && m_doc->complete && onPrint)
            onPrint(*m_doc);
    });
    add("AcPDF", QStringLiteral("PDF"), [this] {
        if (m_doc && m_doc->complete && onPdf)
            onPdf(*m_doc);
    });
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("LPagina"));
    bar->addWidget(m_status);
    layout->addWidget(bar);
    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new PageView(this);
    m_scroll->setWidget(m_view);
    layout->addWidget(m_scroll);
}

ReportPreview::~ReportPreview() = default;

const Document *ReportPreview::shownDocument() const
{
    return m_doc ? m_doc.get() : m_partial;
}

void ReportPreview::runEngine(Engine &engine)
{
    bool shown = false;
    // The engine's own handler is kept and put back on both exits; the new handler captures locals
    // by reference and is valid only during run.
    auto previous = engine.onPage;
    // Called for each page laid out. The first call resets to page 0 and shows the dialog;
    // processEvents without user input repaints during layout without running clicks on the
    // toolbar.
    engine.onPage = [&](const Document &doc) {
        m_partial = &doc;
        if (!shown) {
            shown = true;
            m_page = 0;
            m_view->relayout();
            show();
        }
        updateStatus();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    try {
        std::shared_ptr<Document> doc = engine.run();
        // m_partial points into the engine's document, so it is cleared before the finished shared
        // document takes over, and also on the error path before rethrowing.
        engine.onPage = previous;
        m_partial = nullptr;
        setDocument(std::move(doc));
    } catch (...) {
        engine.onPage = previous;
        m_partial = nullptr;
        throw;
    }
}

void ReportPreview::setDocument(std::shared_ptr<Document> doc)
{
    m_doc = std::move(doc);
    // A null document clears the preview and leaves the title unchanged.
    if (m_doc)
        setWindowTitle(Textos::rotulo(QStringLiteral("Vista previa")) + QStringLiteral(": ") + m_doc->name);
    m_page = 0;
    m_view->relayout();
    updateStatus();
}

void ReportPreview::goToPage(int index)
{
    const Document *d = shownDocument();
    if (!d || d->pageCount() == 0)
        return;
    m_page = qBound(0, index, d->pageCount() - 1);
    m_view->relayout();
    updateStatus();
}

void ReportPreview::setZoom(double zoom)
{
    // Zoom is clamped to 0.2–8 times actual size.
    m_zoom = qBound(0.2, zoom, 8.0);
    m_view->relayout();
    updateStatus();
}

void ReportPreview::updateStatus()
{
    const Document *d = shownDocument();
    const int n = d ? d->pageCount() : 0;
    // With no pages it reads page 0 of 0; an ellipsis marks a document still being laid out.
    m_status->setText(Textos::texto("RSE_INF_PAGINA", {QString::number(n ? m_page + 1 : 0), QString::number(n)})
                      + (d && !d->complete ? QStringLiteral("…") : QString()));
}

} // namespace report
