#pragma once
// What the bar-code entry window does apart from its window: the scan step into each kind of
// destination, the summary by size, the labels of the lines, and the ";" export and import.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

class DataSet;
class Query;
class Statement;
class TDM;
class TLocalConfig;

class TServicioAltaCB
{
public:
    explicit TServicioAltaCB(TDM &dm);
    ~TServicioAltaCB();

    // Destination and its context (TFrAltaCB::TTipoTabla in TipoTabla).
    DataSet *tabladatos = nullptr;
    DataSet *tablamaestra = nullptr;
    int TipoTabla = 0;
    int c_proveedorTabla = 0;
    int c_temporadaTabla = 0;
    int c_almacen = 0;
    QString TablaEnlace, campoEnlace, campofecha;
    // Set by an owner that has written everything else before each scan (the till posts its head
    // and pending line first): the scan's one statement is all-or-nothing by itself, so it takes
    // no savepoint.
    bool escrituraSola = false;
    // Set by an owner whose new point-of-sale lines ask nothing of the user once filled: the values
    // a new line starts with (what its OnNewRecord sets, a code taken included). A scanned line
    // that asks nothing is then written at once with them (DataSet::appendWritten), with no edit
    // buffer: the same statement and values as an append and its post.
    std::function<QVector<QVariant>()> lineaNueva;

    // Kind of a document destination: C_TICKET point of sale; C_PEDIDO or C_PEDIDOCOMPRA purchases;
    // else sales.
    static int Tipo(const DataSet &destino);
    // Link of a document destination: its table, link column and header with its date column.
    void PrepararEnlace();

    // One scan. "*n" only sets `cantidad` to n. Otherwise the code's row is written (new line or
    // grouped into one) inside one batch, and `cantidad` goes back to 1. False when the user
    // stopped it (annulled code refused, a number dialog cancelled); errors raise, nothing written.
    bool Escanear(const QString &codigo, double &cantidad);

    // The summary of the destination's document by size (bound values), opened on `q`.
    void AbrirResumen(Query &q) const;
    QString TextoResumen() const;
    // Empties the label queue and fills it from the summary, in one transaction. Rows written.
    int Etiquetas();
    // Lines of the export file (fifteen fields each, ";").
    QStringList LineasExportacion();
    // Writes the export in Windows-1252 with CRLF (whole file or nothing); the error of a row is
    // raised after what was read before it is saved. `escrito` tells whether this call wrote the file.
    void Exportar(const QString &fichero, bool *escrito = nullptr);
    // Reads the import file and scans every code; returns the log lines. `logimp.txt` is written to
    // `ficheroLog`. A number that cannot be read stops the import (the log is still saved) and raises.
    QStringList Importar(const QString &fichero, const QString &ficheroLog);

private:
    struct Lectura;
    class IndiceCuenta;
    // Moves the destination to the row of the code's article and colour, as locate() would;
    // `porIndice` tells whether the destination's index answered.
    bool situar(DataSet &d, const Lectura &l, bool &porIndice);
    void lineasExportacion(QStringList &lineas);
    void escribirLinea(const Lectura &l, double cantidad, bool &seguir);
    void escribirLineaDirecta(const Lectura &l, double cantidad);
    void regularizar(const Lectura &l, double cantidad);
    int tarifaCliente() const;
    bool avisoAnulado();
    bool agrupaLineas();

    TDM &m_dm;
    // Prepared once and kept for the service's life: the code's lookup (one row by primary key,
    // read as a bare statement), and the stock row a new count row starts from.
    std::unique_ptr<Statement> m_codigo;
    std::unique_ptr<Query> m_filaStock;
    QVariantList m_filaCodigo;   // the lookup's row, its storage kept from scan to scan
    // The destination's fields a new line writes, each found by name once and checked against
    // the destination at every use (a reopened table may have made its fields anew).
    struct Campos;
    std::unique_ptr<Campos> m_campos;
    // The destination's, owned by it; kept between scans while it lives (looked up once).
    QPointer<QObject> m_indiceObjeto;
    IndiceCuenta *m_indice = nullptr;
    // The workstation's settings a scan reads, each read at the first scan that needs it and held
    // for the service's life: its window is modal, so they cannot change meanwhile.
    struct Ajustes {
        const TLocalConfig *config = nullptr;
        std::optional<bool> avisoAnulado, agrupa;
    } m_ajustes;
};
