#pragma once
// Shows the picture held in a blob field, scaled to fit; an empty or unreadable blob shows nothing.
#include "platform/ui/DataLink.h"

#include <QLabel>

class DBImage : public QLabel, public DataAware
{
    Q_OBJECT
public:
    explicit DBImage(QWidget *parent = nullptr);
    void bind(DataSet *ds, const QString &fieldName);
    DataLink *dataLink() const override { return m_link; }
    void setDataReadOnly(bool r) override { m_link->setReadOnly(r); }
    // Stores image file bytes in the field (edit first).
    void setImageData(const QByteArray &bytes);
    bool hasImage() const { return !m_image.isNull(); }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void load();
    void paintImage();

    DataLink *m_link;
    QPixmap m_image;
};
