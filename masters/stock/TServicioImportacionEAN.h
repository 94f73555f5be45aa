#pragma once
// Reads a supplier's EAN catalogue and matches it against the articles, colours and size sets of
// the fiscal year, creating what is missing when allowed; then writes the bar codes.
//
//   TServicioImportacionEAN s(dm.connection());     // works in the connection's open transaction
//   s.p = {proveedor, temporada, continuidad, "V26", true, true};
//   TServicioImportacionEAN::DefinirImportados(cds);
//   s.Importar(fichero, cds);                        // one row per line read; errors go to the log
//   s.AsignarCB(cds);                                // rows with TALLA_OK = 1
//
// File values reach SQL only as bound parameters. Articles, colours, size sets, families and
// sections are read once into memory and kept in step with what the import creates; an article's
// stock rows when the catalogue first names it.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class Connection;
class DataSet;
class MemDataSet;
class Statement;

class TServicioImportacionEAN
{
public:
    explicit TServicioImportacionEAN(Connection &c);
    ~TServicioImportacionEAN();

    struct Parametros {
        int proveedor = 0;
        int temporada = 0;
        int continuidad = 0;
        QString idTemporada;
        bool modificarPrecios = true;
        bool permitirAltas = true;
    };
    Parametros p;
    // Log lines ("Articulo creado ...", "Error ...").
    std::function<void(const QString &)> Log;
    // Every 50 lines: the line count and the line (the window repaints).
    std::function<void(int, const QString &)> Progreso;
    // Continuity changes of the last import ("Cambio;<code>;Continuidad;").
    QStringList Continuidad;

    // One line of the file, its twelve columns read.
    struct Linea {
        QString descripcionExt, articuloExt, colorExt, tallaExt, codigoBarrasExt;
        double pvc = 0, pvp = 0, pvpTienda = 0;
        QString refProveedor, familia, seccion, composicion;
    };
    // Raises DataSetError for a line of fewer than eleven fields or a price that is no number.
    static Linea Parsear(QStringView linea);
    static double Numero(const QString &texto, int columna);
    // The text of the file: UTF-8 with its byte order mark, else Windows-1252.
    static QString Decodificar(const QByteArray &bytes);

    // Fields of CDSImportados (leaves it open and empty).
    static void DefinirImportados(MemDataSet &cds);
    // The parameter checks, then every line. Returns the lines read.
    int Importar(const QString &fichero, MemDataSet &cds);
    // Matching of the current row (the row is in insert or edit state).
    void ProcesarLinea(DataSet &cds);
    // 2 when the row's article has no size set, 1 with IDTALLA_INT set when TALLA_EXT is one of
    // its captions, else 0.
    int BuscarTalla(DataSet &cds);
    void AsignarColor(DataSet &cds);
    // The code a new article from DESCRIPCION_EXT gets (first free of the candidates); empty when
    // all 36 are taken.
    QString CodigoNuevo(const QString &descripcionExt) const;
    // Sets the article's size set and re-evaluates every row of that article.
    void AsignarTallaje(MemDataSet &cds, const QString &articulo, const QString &talla);
    // Deletes an article the import created; its rows get ART_OK = 0, TALLA_OK = 0.
    void BorrarArticulo(MemDataSet &cds, const QString &articulo);
    // Writes the bar code of every visible row of `ok`; returns the rows written.
    int AsignarCB(DataSet &ok);

    bool ExisteTalla(const QString &talla) const;

private:
    struct Articulo {
        QString codigo;
        int acabado = 0;
        QString talla;
        double precioCompra = 0, tarifa1 = 0;
    };
    struct ColorArticulo {
        int color = 0;
        QVariant temporada;
    };
    void cargarMapas();
    // Fills m_colorArticulo with the article's stock rows the first time it is asked for.
    void leerFilasArticulo(const QString &articulo);
    void log(const QString &s) const { if (Log) Log(s); }
    int siguiente(const QString &procedimiento);
    int buscaOCrea(const QString &tabla, const QString &procedimiento, QHash<QString, int> &mapa, const QString &desc,
                   bool &creada);
    // The matching on one row of CDSImportados's columns.
    void procesar(QVector<QVariant> &fila);
    int buscarTalla(QVector<QVariant> &fila);
    void asignarColor(QVector<QVariant> &fila);
    void crearArticulo(QVector<QVariant> &fila, const QString &articuloExt);
    void actualizarPrecios(Articulo &a, double pvc, double pvp);
    QString clave(const QString &articulo, const QString &color) const { return articulo + QChar(1) + color; }

    Connection &m_c;
    bool m_cargado = false;
    QHash<QString, Articulo> m_articulos;          // by DESCRIPCION
    QSet<QString> m_codigos;                       // every article code
    QHash<QString, int> m_colores;                 // by DESCRIPCION
    QHash<QString, ColorArticulo> m_colorArticulo; // by article + colour description
    QSet<QString> m_articulosLeidos;               // articles whose stock rows are in m_colorArticulo
    QHash<int, QString> m_descripcionColor;        // colour code -> DESCRIPCION
    QHash<QString, QStringList> m_tallas;          // size set -> captions DA..DK
    QHash<QString, int> m_familias, m_secciones;   // by DESCRIPCION
    int m_iva = 1;
    QString m_divisa;
    std::unique_ptr<Statement> m_codigo, m_altaArticulo, m_precios, m_continuidad, m_temporadaStock, m_filasArticulo;
};
