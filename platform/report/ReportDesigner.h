#pragma once

#include "platform/report/ReportDocument.h"
#include "platform/report/ReportLayout.h"

#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QDoubleSpinBox;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;
class QTabWidget;

namespace report {

// The design canvas: bands stacked as on a page, their objects as boxes that can be selected,
// dragged and resized (bottom-right corner). Works on a Layout it owns; the property panel of
// ReportDesignerDialog edits the selected object.
class DesignCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit DesignCanvas(QWidget *parent = nullptr);

    void setLayout(const Layout &layout);
    Layout &layoutRef() { return m_layout; }
    const Layout &layout() const { return m_layout; }

    int selectedBand() const { return m_band; }
    int selectedObject() const { return m_object; }
    void select(int band, int object);
    ReportObject *selected();
    double scale() const { return m_scale; }   // pixels per millimetre
    void refresh();

    // Band and object at a canvas point (-1 when none).
    std::pair<int, int> hit(const QPointF &pos) const;
    QRectF bandRect(int band) const;           // pixels

signals:
    void selectionChanged();
    void layoutChanged();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    Layout m_layout;
    double m_scale = 3.0;
    int m_band = -1, m_object = -1;
    bool m_dragging = false, m_resizing = false;
    QPointF m_dragStart;
    QRectF m_startRect;
};

// The designer window: canvas, band and object tools, property panel, datasets and their SQL,
// and a preview through the host's runner (the live data of the calling window or the database).
class ReportDesignerDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ReportDesignerDialog(const Layout &layout, QWidget *parent = nullptr);

    Layout layout() const;
    DesignCanvas *canvas() const { return m_canvas; }

    // Lays the layout out with real data for the preview; unset: the preview button is hidden.
    std::function<std::shared_ptr<Document>(const Layout &)> runner;

    void addObject(ObjectKind kind);
    void addBand(BandKind kind);
    void deleteSelected();
    void showPreview();

    // Puts every caption (title, tool bar, property labels, tabs, alignments, data columns)
    // through `lookup`, which gives it in the workstation's language.
    void translateCaptions(const std::function<QString(const QString &)> &lookup);

private:
    void loadProperties();
    void storeProperties();
    void loadDatasets();
    void storeDatasets();

    DesignCanvas *m_canvas = nullptr;
    QLineEdit *m_name = nullptr, *m_text = nullptr, *m_expr = nullptr, *m_format = nullptr;
    QDoubleSpinBox *m_x = nullptr, *m_y = nullptr, *m_w = nullptr, *m_h = nullptr, *m_size = nullptr,
                   *m_bandHeight = nullptr;
    QCheckBox *m_bold = nullptr, *m_keepTogether = nullptr, *m_newPage = nullptr;
    QComboBox *m_align = nullptr, *m_barcode = nullptr, *m_pageKind = nullptr;
    QLineEdit *m_bandDataset = nullptr, *m_bandGroup = nullptr, *m_bandPrintIf = nullptr;
    QTableWidget *m_datasets = nullptr;
    QTabWidget *m_tabs = nullptr;
    QString m_layoutName;
    bool m_loading = false;
};

} // namespace report
