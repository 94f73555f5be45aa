#pragma once

// Size naming and the internal bar code of the main data module: the size column names (TA..TK,
// TAR..TKR), the captions of an article's size range (TTALLA.DESCRIPCION, DA..DK) for grid
// columns and single sizes, decoding the program's own bar code (internal article code, separator
// "X" or "P", size letter A..K, colour number: 1234XB5) and new EAN-13 codes for articles.
// The main data module owns one and delegates to it under the same names. Reads run inside the
// caller's open transaction, else in a short read-only one; values are bound as parameters.

#include <QString>
#include <QStringList>

class DataSet;
class DataSetModel;
class DBGrid;
class DbContext;

class TTallas
{
public:
    explicit TTallas(DbContext *contexto = nullptr);   // null: the global context at each call

    static constexpr int NumeroTallas = 11;

    // "T" + the letter of size `numero` (1 = A ... 11 = K), plus "R" for the received set.
    static QString NombreCampoTalla(int numero, bool CamposRecividas);
    // The 11 names of a range description: each name is the text up to and including the next
    // blank (the rest when there is none), the blanks after it skipped; empty names become "--".
    static QStringList NombresTallas(const QString &Descripciones);
    // Titles the size columns of a grid (by field name) with the names of `Descripciones`.
    static void NombraTallaColumnasGrid(DataSetModel &modelo, const QString &Descripciones, bool CamposRecividas);
    // In a grid the sizes the range lacks ("--") are also passed by when Tab or Enter move on.
    static void NombraTallaColumnasGrid(DBGrid &dbgrid, const QString &Descripciones, bool CamposRecividas);
    // Gives the size columns of a grid back their own titles ("Talla A"...) and skips none of them:
    // a line with no article yet has no sizes of its own to show.
    static void QuitaNombresTallas(DBGrid &dbgrid, bool CamposRecividas);
    // Titles a document's lines grid after the article of its current line; a line without one
    // (a new line, a concept line) has no sizes to title.
    void TitulaLinea(DBGrid &dbgrid, const QString &c_articulo);

    // The size-range description of an article; empty when the article or its range is missing.
    QString NombreTallas(const QString &c_articulo);
    // The same, read apart from the caller's open transaction (in the connection's read
    // transaction): titling a window's columns is no step of the document it holds, and must not
    // take back a transaction let go while the person pauses.
    QString NombreTallasAparte(const QString &c_articulo);
    // Titles the grid's size columns after the article (C_ARTICULO) of its dataset's current row.
    void vertallas(DBGrid &dbg);
    // Caption of one size column ("TC" -> the range's "DC") of an article. Raises "No se encuentra
    // el articulo (descripción talla)" for a missing article; empty when its range is missing.
    QString DescripcionTalla(const QString &c_articulo, const QString &Campo);
    // Caption of the first size (A..K) with a quantity (a return's is negative) on a sales line
    // (C_ARTICULO, TA..TK).
    QString DescripcionTallaLineaVenta(DataSet &TablaVenta);

    // Decodes an internal bar code: returns the internal article code, or "-1" when it cannot be
    // decoded; numTalla 1..11 (0 for a letter outside A..K), c_color (0 when absent). Out values
    // keep what was set before a failure; `tallaje` is not changed.
    static QString ExtraerInfoCBarras(const QString &CBarra, int &tallaje, int &numTalla, int &c_color);
    // Finds the article of an internal bar code: leyenda := "CODIGO DESCRIPCION[ colour][ Talla:caption]".
    // A code that is no internal one of an article is looked up as a manufacturer's code in the
    // articles' bar-code list (then the article's own bar code). False (leyenda untouched) when
    // nothing has it. A size letter outside A..K on an article with a size range raises a Spanish
    // error naming the letter; with no fiscal year open a Spanish error says so.
    bool EncuentraCbarras(const QString &cod, QString &leyenda);
    // A new EAN-13 code ("4" + the last 11 characters of PC_BARRASSIGUIENTE + check digit) that no
    // article uses yet.
    QString nuevoCodigoBarras();

private:
    DbContext &contexto() const;
    bool EncuentraCbarrasExterno(DbContext &ctx, const QString &cod, QString &leyenda);

    DbContext *m_contexto;
};
