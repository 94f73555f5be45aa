#include "platform/ui/DBImage.h"

#include "platform/db/DataSet.h"

#include <QResizeEvent>

DBImage::DBImage(QWidget *parent)
    : QLabel(parent), m_link(new DataLink(this))
{
    setAlignment(Qt::AlignCenter);
    setMinimumSize(16, 16);
    connect(m_link, &DataLink::reload, this, &DBImage::load);
}

void DBImage::bind(DataSet *ds, const QString &fieldName)
{
    m_link->setFieldName(fieldName);
    m_link->setDataSet(ds);
}

void DBImage::setImageData(const QByteArray &bytes)
{
    m_link->writeValue(bytes.isEmpty() ? QVariant() : QVariant(bytes));
    load();
}

void DBImage::load()
{
    Field *f = m_link->field();
    m_image = QPixmap();
    if (f && !f->isNull())
        m_image.loadFromData(f->asBytes());
    paintImage();
}

void DBImage::paintImage()
{
    if (m_image.isNull())
        clear();
    else
        setPixmap(m_image.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void DBImage::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e);
    paintImage();
}
