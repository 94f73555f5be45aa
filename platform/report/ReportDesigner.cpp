#include "platform/report/ReportDesigner.h"
#include "platform/text/Textos.h"

#include "platform/report/ReportError.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/DialogService.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace report {

namespace {
constexpr double kBandGap = 6;   // mm between bands on the canvas, for the band's caption
}

DesignCanvas::DesignCanvas(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DesignCanvas"));
    setMouseTracking(true);
}

void DesignCanvas::setLayout(const Layout &layout)
{
    m_layout = layout;
    m_band = m_object = -1;
    refresh();
}

void DesignCanvas::refresh()
{
    double h = 0;
    for (const Band &b : m_layout.bands)
        h += b.height + kBandGap;
    resize(int(m_layout.page.pageWidth() * m_scale) + 2, int((h + kBandGap) * m_scale) + 2);
    update();
}

QRectF DesignCanvas::bandRect(int band) const
{
    double y = 0;
    for (int i = 0; i < m_layout.bands.size(); ++i) {
        y += kBandGap;
        if (i == band)
            return QRectF(0, y * m_scale, m_layout.page.pageWidth() * m_scale, m_layout.bands[i].height * m_scale);
        y += m_layout.bands[i].height;
    }
    return {};
}

std::pair<int, int> DesignCanvas::hit(const QPointF &pos) const
{
    for (int b = 0; b < m_layout.bands.size(); ++b) {
        const QRectF br = bandRect(b);
        const QRectF area = br.adjusted(0, -kBandGap * m_scale, 0, 0);
        if (!area.contains(pos))
            continue;
        const auto &objs = m_layout.bands[b].objects;
        for (int o = objs.size() - 1; o >= 0; --o) {
            const QRectF r = objs[o].rect;
            const QRectF px((m_layout.page.marginLeft + r.x()) * m_scale, br.y() + r.y() * m_scale,
                            qMax(1.0, r.width()) * m_scale, qMax(1.0, r.height()) * m_scale);
            if (px.adjusted(-2, -2, 2, 2).contains(pos))
                return {b, o};
        }
        return {b, -1};
    }
    return {-1, -1};
}

void DesignCanvas::select(int band, int object)
{
    m_band = band;
    m_object = object;
    update();
    emit selectionChanged();
}

ReportObject *DesignCanvas::selected()
{
    if (m_band < 0 || m_band >= m_layout.bands.size())
        return nullptr;
    auto &objs = m_layout.bands[m_band].objects;
    return m_object >= 0 && m_object < objs.size() ? &objs[m_object] : nullptr;
}

void DesignCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xe8, 0xe8, 0xe8));
    QFont small = font();
    small.setPointSizeF(7);
    for (int b = 0; b < m_layout.bands.size(); ++b) {
        const Band &band = m_layout.bands[b];
        const QRectF br = bandRect(b);
        p.setFont(small);
        p.setPen(Qt::darkGray);
        p.drawText(QPointF(2, br.y() - 3), QStringLiteral("%1: %2%3").arg(bandKindName(band.kind), band.name,
                                                                         band.dataset.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(band.dataset)));
        p.fillRect(br, b == m_band ? QColor(0xff, 0xff, 0xf0) : Qt::white);
        p.setPen(QPen(Qt::gray, 0, Qt::DashLine));
        p.drawRect(br);
        for (int o = 0; o < band.objects.size(); ++o) {
            const ReportObject &ob = band.objects[o];
            const QRectF r((m_layout.page.marginLeft + ob.rect.x()) * m_scale, br.y() + ob.rect.y() * m_scale,
                           ob.rect.width() * m_scale, ob.rect.height() * m_scale);
            p.setPen(QPen(b == m_band && o == m_object ? Qt::blue : Qt::black, 0));
            switch (ob.kind) {
            case ObjectKind::Line:
                p.drawLine(r.topLeft(), r.bottomRight());
                break;
            case ObjectKind::Text: {
                QFont f(ob.fontFamily);
                f.setPixelSize(qMax(6, int(ob.fontSize * 25.4 / 72 * m_scale)));
                f.setBold(ob.bold);
                p.setFont(f);
                const QString t = ob.expr.isEmpty() ? ob.text : QLatin1Char('[') + ob.expr + QLatin1Char(']');
                p.drawText(r, Qt::AlignVCenter | (ob.align == 1 ? Qt::AlignHCenter : ob.align == 2 ? Qt::AlignRight : Qt::AlignLeft), t);
                if (b == m_band && o == m_object)
                    p.drawRect(r);
                break;
            }
            default:
                p.drawRect(r);
                p.setFont(small);
                p.drawText(r, Qt::AlignCenter, ob.kind == ObjectKind::Barcode ? barcodeKindName(ob.barcode) : objectKindName(ob.kind));
                break;
            }
        }
    }
}

void DesignCanvas::mousePressEvent(QMouseEvent *e)
{
    const auto [b, o] = hit(e->position());
    select(b, o);
    if (ReportObject *ob = selected()) {
        m_dragStart = e->position();
        m_startRect = ob->rect;
        const QRectF br = bandRect(b);
        const QPointF corner((m_layout.page.marginLeft + ob->rect.right()) * m_scale, br.y() + ob->rect.bottom() * m_scale);
        m_resizing = QLineF(corner, e->position()).length() < 6;
        m_dragging = !m_resizing;
    }
}

void DesignCanvas::mouseMoveEvent(QMouseEvent *e)
{
    ReportObject *ob = selected();
    if (!ob || (!m_dragging && !m_resizing))
        return;
    // Half-millimetre grid: positions stay round numbers in the stored text.
    auto snap = [](double v) { return std::round(v * 2) / 2; };
    const QPointF d = (e->position() - m_dragStart) / m_scale;
    if (m_dragging)
        ob->rect.moveTopLeft(QPointF(qMax(0.0, snap(m_startRect.x() + d.x())), qMax(0.0, snap(m_startRect.y() + d.y()))));
    else
        ob->rect.setSize(QSizeF(qMax(0.0, snap(m_startRect.width() + d.x())), qMax(0.0, snap(m_startRect.height() + d.y()))));
    update();
    emit layoutChanged();
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = m_resizing = false;
}

// ---- the dialog ----

ReportDesignerDialog::ReportDesignerDialog(const Layout &layout, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    m_layoutName = layout.name;
    setWindowTitle(QStringLiteral("Diseño del informe: %1").arg(layout.name));
    resize(1200, 800);
    auto *lay = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("TBDiseno"));
    auto add = [&](const char *name, const QString &text, std::function<void()> fn) {
        QAction *a = bar->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [fn] { runGuarded([&] { fn(); }); });
        return a;
    };
    add("AcTexto", QStringLiteral("Texto"), [this] { addObject(ObjectKind::Text); });
    add("AcLinea", QStringLiteral("Línea"), [this] { addObject(ObjectKind::Line); });
    add("AcRectangulo", QStringLiteral("Rectángulo"), [this] { addObject(ObjectKind::Rect); });
    add("AcImagen", QStringLiteral("Imagen"), [this] { addObject(ObjectKind::Image); });
    add("AcCodigoBarras", QStringLiteral("Código de barras"), [this] { addObject(ObjectKind::Barcode); });
    bar->addSeparator();
    auto *bandKind = new QComboBox(this);
    bandKind->setObjectName(QStringLiteral("CBTipoBanda"));
    for (BandKind k : {BandKind::Title, BandKind::PageHeader, BandKind::GroupHeader, BandKind::Master, BandKind::Detail,
                       BandKind::SubDetail, BandKind::Child, BandKind::GroupFooter, BandKind::Summary, BandKind::PageFooter})
        bandKind->addItem(bandKindName(k), int(k));
    bar->addWidget(bandKind);
    add("AcBanda", QStringLiteral("Añadir banda"), [this, bandKind] { addBand(BandKind(bandKind->currentData().toInt())); });
    add("AcBorrar", QStringLiteral("Borrar"), [this] { deleteSelected(); });
    QAction *prev = add("AcVistaPrevia", QStringLiteral("Vista previa"), [this] { showPreview(); });
    lay->addWidget(bar);

    auto *split = new QSplitter(this);
    auto *scroll = new QScrollArea(split);
    m_canvas = new DesignCanvas;
    scroll->setWidget(m_canvas);
    split->addWidget(scroll);

    auto *tabs = new QTabWidget(split);
    tabs->setObjectName(QStringLiteral("PCDiseno"));
    m_tabs = tabs;
    auto *props = new QWidget;
    auto *form = new QFormLayout(props);
    // Named, so the captions can be translated.
    auto caption = [&](const char *name, const QString &text) {
        auto *l = new QLabel(text, props);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto line = [&](const char *name) {
        auto *e = new QLineEdit(props);
        e->setObjectName(QLatin1String(name));
        connect(e, &QLineEdit::editingFinished, this, [this] { storeProperties(); });
        return e;
    };
    auto num = [&](const char *name, double max) {
        auto *s = new QDoubleSpinBox(props);
        s->setObjectName(QLatin1String(name));
        s->setRange(0, max);
        s->setDecimals(1);
        s->setSingleStep(0.5);
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { storeProperties(); });
        return s;
    };
    m_pageKind = new QComboBox(props);
    m_pageKind->setObjectName(QStringLiteral("CBPagina"));
    m_pageKind->addItems({QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("custom"), QStringLiteral("roll80"), QStringLiteral("labels")});
    form->addRow(caption("LPagina", QStringLiteral("Página")), m_pageKind);
    m_bandHeight = num("EAlturaBanda", 1000);
    form->addRow(caption("LAlturaBanda", QStringLiteral("Altura de la banda")), m_bandHeight);
    m_bandDataset = line("EDatosBanda");
    form->addRow(caption("LDatosBanda", QStringLiteral("Datos de la banda")), m_bandDataset);
    m_bandGroup = line("EGrupoBanda");
    form->addRow(caption("LGrupoBanda", QStringLiteral("Grupo")), m_bandGroup);
    m_bandPrintIf = line("EImprimirSi");
    form->addRow(caption("LImprimirSi", QStringLiteral("Imprimir si")), m_bandPrintIf);
    auto flag = [&](const char *name, const char *labelName, const QString &label) {
        auto *c = new QCheckBox(props);
        c->setObjectName(QLatin1String(name));
        connect(c, &QCheckBox::toggled, this, [this] { storeProperties(); });
        form->addRow(caption(labelName, label), c);
        return c;
    };
    m_keepTogether = flag("CBMantenerJunto", "LMantenerJunto", QStringLiteral("Mantener junto"));
    m_newPage = flag("CBNuevaPagina", "LNuevaPagina", QStringLiteral("Nueva página"));
    m_name = line("ENombre");
    form->addRow(caption("LNombre", QStringLiteral("Nombre")), m_name);
    m_text = line("ETexto");
    form->addRow(caption("LTexto", QStringLiteral("Texto")), m_text);
    m_expr = line("EExpresion");
    form->addRow(caption("LExpresion", QStringLiteral("Expresión")), m_expr);
    m_format = line("EFormato");
    form->addRow(caption("LFormato", QStringLiteral("Formato")), m_format);
    m_x = num("EX", 2000);
    form->addRow(caption("LX", QStringLiteral("X (mm)")), m_x);
    m_y = num("EY", 2000);
    form->addRow(caption("LY", QStringLiteral("Y (mm)")), m_y);
    m_w = num("EAncho", 2000);
    form->addRow(caption("LAncho", QStringLiteral("Ancho (mm)")), m_w);
    m_h = num("EAlto", 2000);
    form->addRow(caption("LAlto", QStringLiteral("Alto (mm)")), m_h);
    m_size = num("ETamano", 200);
    form->addRow(caption("LTamano", QStringLiteral("Tamaño de letra")), m_size);
    m_bold = new QCheckBox(props);
    m_bold->setObjectName(QStringLiteral("CBNegrita"));
    connect(m_bold, &QCheckBox::toggled, this, [this] { storeProperties(); });
    form->addRow(caption("LNegrita", QStringLiteral("Negrita")), m_bold);
    m_align = new QComboBox(props);
    m_align->setObjectName(QStringLiteral("CBAlineacion"));
    m_align->addItems({QStringLiteral("Izquierda"), QStringLiteral("Centro"), QStringLiteral("Derecha")});
    connect(m_align, &QComboBox::currentIndexChanged, this, [this] { storeProperties(); });
    form->addRow(caption("LAlineacion", QStringLiteral("Alineación")), m_align);
    m_barcode = new QComboBox(props);
    m_barcode->setObjectName(QStringLiteral("CBCodigoBarras"));
    for (BarcodeKind k : {BarcodeKind::Ean13, BarcodeKind::Code128, BarcodeKind::Code39, BarcodeKind::Qr, BarcodeKind::Auto})
        m_barcode->addItem(barcodeKindName(k), int(k));
    connect(m_barcode, &QComboBox::currentIndexChanged, this, [this] { storeProperties(); });
    form->addRow(caption("LCodigoBarras", QStringLiteral("Código de barras")), m_barcode);
    connect(m_pageKind, &QComboBox::currentIndexChanged, this, [this] { storeProperties(); });
    tabs->addTab(props, QStringLiteral("Propiedades"));

    m_datasets = new QTableWidget(0, 3);
    m_datasets->setObjectName(QStringLiteral("TWDatos"));
    m_datasets->setHorizontalHeaderLabels({QStringLiteral("Nombre"), QStringLiteral("Maestro"), QStringLiteral("SQL")});
    m_datasets->horizontalHeader()->setStretchLastSection(true);
    auto *dsPage = new QWidget;
    auto *dsLay = new QVBoxLayout(dsPage);
    dsLay->addWidget(m_datasets);
    auto *dsAdd = new QToolBar(dsPage);
    QAction *addDs = dsAdd->addAction(QStringLiteral("Añadir datos"));
    addDs->setObjectName(QStringLiteral("AcAnadirDatos"));
    connect(addDs, &QAction::triggered, this, [this] { m_datasets->insertRow(m_datasets->rowCount()); });
    dsLay->addWidget(dsAdd);
    connect(m_datasets, &QTableWidget::cellChanged, this, [this] { storeDatasets(); });
    tabs->addTab(dsPage, QStringLiteral("Datos"));
    split->addWidget(tabs);
    split->setStretchFactor(0, 3);
    lay->addWidget(split);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("BBBotones"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        try {
            // What is accepted must load again: checked by the same parser the engine uses.
            Layout::parse(m_canvas->layout().toText(), m_canvas->layout().name);
            accept();
        } catch (const ReportError &e) {
            DialogService::instance().messageBox(Textos::rotulo(QStringLiteral("Atención")), e.message(), MsgBox::IconWarning);
        }
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);

    m_canvas->setLayout(layout);
    connect(m_canvas, &DesignCanvas::selectionChanged, this, [this] { loadProperties(); });
    connect(m_canvas, &DesignCanvas::layoutChanged, this, [this] { loadProperties(); });
    loadProperties();
    loadDatasets();
    prev->setVisible(true);
}

Layout ReportDesignerDialog::layout() const { return m_canvas->layout(); }

void ReportDesignerDialog::addObject(ObjectKind kind)
{
    Layout &l = m_canvas->layoutRef();
    int b = m_canvas->selectedBand();
    if (b < 0) {
        if (l.bands.isEmpty())
            addBand(BandKind::Detail);
        b = 0;
    }
    ReportObject o;
    o.kind = kind;
    o.name = QStringLiteral("%1%2").arg(objectKindName(kind)).arg(l.bands[b].objects.size() + 1);
    o.rect = kind == ObjectKind::Line ? QRectF(0, 1, 50, 0) : kind == ObjectKind::Barcode ? QRectF(0, 0, 40, 15) : QRectF(0, 0, 40, 5);
    if (kind == ObjectKind::Text)
        o.text = QStringLiteral("Texto");
    l.bands[b].objects.append(o);
    if (l.bands[b].height < o.rect.bottom())
        l.bands[b].height = o.rect.bottom();
    m_canvas->refresh();
    m_canvas->select(b, l.bands[b].objects.size() - 1);
}

void ReportDesignerDialog::addBand(BandKind kind)
{
    Layout &l = m_canvas->layoutRef();
    Band b;
    b.kind = kind;
    b.name = QStringLiteral("%1%2").arg(bandKindName(kind)).arg(l.bands.size() + 1);
    b.height = 10;
    if ((kind == BandKind::Master || kind == BandKind::Detail || kind == BandKind::SubDetail) && !l.datasets.isEmpty())
        b.dataset = l.datasets.first().name;
    if (kind == BandKind::GroupHeader)
        b.group = QStringLiteral("''");
    l.bands.append(b);
    m_canvas->refresh();
    m_canvas->select(l.bands.size() - 1, -1);
}

void ReportDesignerDialog::deleteSelected()
{
    Layout &l = m_canvas->layoutRef();
    const int b = m_canvas->selectedBand(), o = m_canvas->selectedObject();
    if (b < 0)
        return;
    if (o >= 0)
        l.bands[b].objects.removeAt(o);
    else
        l.bands.removeAt(b);
    m_canvas->refresh();
    m_canvas->select(-1, -1);
}

void ReportDesignerDialog::showPreview()
{
    if (!runner)
        throw ReportError(Textos::texto("RSE_INF_VISTA_SIN_DATOS"));
    const auto doc = runner(layout());
    ReportPreview preview(this);
    preview.setDocument(doc);
    DialogService::instance().execDialog(preview);
}

void ReportDesignerDialog::loadProperties()
{
    m_loading = true;
    const Layout &l = m_canvas->layout();
    m_pageKind->setCurrentIndex(int(l.page.kind));
    const int b = m_canvas->selectedBand();
    const Band *band = b >= 0 && b < l.bands.size() ? &l.bands[b] : nullptr;
    for (QWidget *w : std::initializer_list<QWidget *>{m_bandHeight, m_bandDataset, m_bandGroup, m_bandPrintIf, m_keepTogether, m_newPage})
        w->setEnabled(band);
    if (band) {
        m_keepTogether->setChecked(band->keepTogether);
        m_newPage->setChecked(band->newPage);
        m_bandHeight->setValue(band->height);
        m_bandDataset->setText(band->dataset);
        m_bandGroup->setText(band->group);
        m_bandPrintIf->setText(band->printIf);
    }
    const ReportObject *o = m_canvas->selected();
    for (QWidget *w : std::initializer_list<QWidget *>{m_name, m_text, m_expr, m_format, m_x, m_y, m_w, m_h, m_size, m_bold, m_align, m_barcode})
        w->setEnabled(o);
    if (o) {
        m_name->setText(o->name);
        m_text->setText(o->text);
        m_expr->setText(o->expr);
        m_format->setText(o->format);
        m_x->setValue(o->rect.x());
        m_y->setValue(o->rect.y());
        m_w->setValue(o->rect.width());
        m_h->setValue(o->rect.height());
        m_size->setValue(o->fontSize);
        m_bold->setChecked(o->bold);
        m_align->setCurrentIndex(o->align);
        m_barcode->setCurrentIndex(m_barcode->findData(int(o->barcode)));
    }
    m_loading = false;
}

void ReportDesignerDialog::storeProperties()
{
    if (m_loading)
        return;
    Layout &l = m_canvas->layoutRef();
    l.page.kind = PageKind(m_pageKind->currentIndex());
    const int b = m_canvas->selectedBand();
    if (b >= 0 && b < l.bands.size()) {
        Band &band = l.bands[b];
        band.height = m_bandHeight->value();
        band.dataset = m_bandDataset->text().trimmed();
        band.group = m_bandGroup->text();
        band.printIf = m_bandPrintIf->text();
        band.keepTogether = m_keepTogether->isChecked();
        band.newPage = m_newPage->isChecked();
    }
    if (ReportObject *o = m_canvas->selected()) {
        o->name = m_name->text().trimmed();
        o->text = m_text->text();
        o->expr = m_expr->text();
        o->format = m_format->text();
        o->rect = QRectF(m_x->value(), m_y->value(), m_w->value(), m_h->value());
        o->fontSize = qMax(1.0, m_size->value());
        o->bold = m_bold->isChecked();
        o->align = m_align->currentIndex();
        o->barcode = BarcodeKind(m_barcode->currentData().toInt());
    }
    m_canvas->refresh();
}

void ReportDesignerDialog::loadDatasets()
{
    m_loading = true;
    const Layout &l = m_canvas->layout();
    m_datasets->setRowCount(l.datasets.size());
    for (int i = 0; i < l.datasets.size(); ++i) {
        m_datasets->setItem(i, 0, new QTableWidgetItem(l.datasets[i].name));
        m_datasets->setItem(i, 1, new QTableWidgetItem(l.datasets[i].master));
        m_datasets->setItem(i, 2, new QTableWidgetItem(l.datasets[i].sql));
    }
    m_loading = false;
}

void ReportDesignerDialog::storeDatasets()
{
    if (m_loading)
        return;
    Layout &l = m_canvas->layoutRef();
    l.datasets.clear();
    for (int i = 0; i < m_datasets->rowCount(); ++i) {
        auto text = [&](int c) { return m_datasets->item(i, c) ? m_datasets->item(i, c)->text().trimmed() : QString(); };
        if (text(0).isEmpty())
            continue;
        l.datasets.append({text(0), text(2), text(1)});
    }
}

void ReportDesignerDialog::translateCaptions(const std::function<QString(const QString &)> &lookup)
{
    if (!lookup)
        return;
    setWindowTitle(QStringLiteral("%1: %2").arg(lookup(QStringLiteral("Diseño del informe")), m_layoutName));
    for (QLabel *l : findChildren<QLabel *>())
        if (!l->objectName().isEmpty())
            l->setText(lookup(l->text()));
    for (QAction *a : findChildren<QAction *>())
        if (!a->objectName().isEmpty())
            a->setText(lookup(a->text()));
    for (QAbstractButton *b : findChildren<QAbstractButton *>())
        if (!b->text().isEmpty() && !qobject_cast<QToolButton *>(b))
            b->setText(lookup(b->text()));
    for (int i = 0; i < m_tabs->count(); ++i)
        m_tabs->setTabText(i, lookup(m_tabs->tabText(i)));
    for (int i = 0; i < m_align->count(); ++i)
        m_align->setItemText(i, lookup(m_align->itemText(i)));
    for (int c = 0; c < m_datasets->columnCount(); ++c)
        if (QTableWidgetItem *h = m_datasets->horizontalHeaderItem(c))
            h->setText(lookup(h->text()));
}

} // namespace report
