#pragma once

// The invoice base with its breakdown query (QsumarioEx, text given by the concrete form), the
// article card of a line (F9) and the size-by-colour grid of a searched article (F6).

#include "documents/invoices/TFRCDMDFacturaPadre.h"

class TFRCDMDFactura : public TFRCDMDFacturaPadre
{
    Q_OBJECT
public:
    explicit TFRCDMDFactura(QWidget *owner = nullptr);
    ~TFRCDMDFactura() override;

    Query *QsumarioEx = nullptr;
    QAction *AcVerArticulo, *AcArticuloColor;

    // F9: the card of the line's article.
    void VerArticulo();
    // F6: an article searched, then its sizes by colour typed into the lines.
    void ArticuloColor();

protected:
    // The breakdown source's text: "select * from psumariofactura(:codigo)" and the like.
    void FormCreateFacturaSumario(const QString &sqlSumario);
};
