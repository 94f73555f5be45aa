#pragma once

// The invoice base with its breakdown query (QsumarioEx, text given by the concrete form), the
// article card of a line (F9) and the size-by-colour grid of a searched article (F6); and what the
// customer and supplier sides do alike, told apart by the names the concrete form sets: header
// checks, the header copied into the notes, a line's new article, storing the header before a
// step, the last prices and the "X" key of the lines.

#include "documents/invoices/TFRCDMDFacturaPadre.h"

#include <functional>
#include <optional>

class QKeyEvent;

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
    // The lines' size columns titled after the current line's article's sizes.
    void TitulaTallas();

    // "X" or "x" in a size column of the lines (a field whose name starts with T) moves to the
    // price; true when the key was taken.
    bool SaltoAPrecio(QKeyEvent *e);

    // The series and the party, then the base's checks; the texts are the concrete form's.
    void ComprobarFactura() override;
    // Series, party and date of the header into the current note.
    void CabeceraANotas() override;

protected:
    // ---- set by the concrete form before FormCreateFacturaSumario() ----
    QString CampoFechaDetail;          // FECHAALBARAN, FECHAPEDIDO
    QString ClaveSerieIncorrecta;      // message key of an empty series
    QString ClaveParteIncorrecta;      // message key of an unknown party

    // The breakdown source's text: "select * from psumariofactura(:codigo)" and the like.
    void FormCreateFacturaSumario(const QString &sqlSumario);
    // The invoice is stored before a step that works on the database: the line being typed and
    // the header are posted, the header goes back into edit.
    void grabaCabecera();
    // A tool that writes every line (discount, VAT) refreshes once at its end, also on failure.
    void SobreTodasLasLineas(const std::function<void()> &f);
    // The last prices of the current line's article for the invoice's party: `sql` binds
    // :C_ARTICULO and the party column's name.
    void MostrarUltimosPrecios(const QString &sql);
    // The lines grid's columns (ColumnasLineas::Tallas for TA..TK); every column but the article's
    // has the "..." button that opens the size-by-colour grid (F6).
    void ColumnasDeLineas(const QList<QPair<QString, QString>> &columnas);

    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // A line's new article fills description, price, VAT, colour and the first size.
    void nuevoArticuloLinea(Field *campo);
    // F9 follows the line in hand: there while it has an article.
    void actualizaFicha();
    bool m_enLinea = false;
    std::optional<QString> m_articuloTallas;   // the article the size titles belong to (none yet)
};
