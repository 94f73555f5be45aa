#pragma once
// Browse over an SQL query (its own copy, QDatos) whose edits go to one real table located by the
// row's CODIGO. Filters and ordering are applied to the SQL model (TSQLBrowse) and the query is
// reopened on the same record after each change; a change the database refuses is undone.
//
//   TTFRBrowseQuery b(owner, &dm.QFacturas, &dm.TFactura);
//   b.Origenes.insert("NUMEROFACTURA", "F.NUMEROFACTURA");   // default "A." + field
//   b.TieneFiltrosFecha = true;  b.AddFiltroBoolean("Emitida", "AND A.EMITIDO ", false, 2);
#include "forms/framework/TSQLBrowse.h"
#include "forms/framework/TTFRBrowse.h"

#include <QDate>
#include <QHash>

class QCheckBox;
class QDateEdit;
class QPlainTextEdit;
class Query;

struct TFiltroBoolean {
    int LineaParaMiFiltro = -1;
    QString TextoFiltro;
    int Estado = 0;          // 0 unchecked, 1 checked, 2 grayed
    QString Caption;
    bool TipoFiltro = false; // false: a 0/1 column; true: a null test
};

class TTFRBrowseQuery : public TTFRBrowse
{
    Q_OBJECT
public:
    // QueryGestionar: the prepared query whose SQL and field settings are copied (may be null:
    // the SQL then comes from TFORMULARIO.SQL of the form name). TablaModificar: the real table.
    TTFRBrowseQuery(QWidget *owner, Query *QueryGestionar, DataSet *TablaModificar);
    ~TTFRBrowseQuery() override;

    Query *QDatos;
    DataSet *TablaReal;
    bool TieneFiltrosFecha = false, TieneFiltrosBoolean = false, TieneFiltrosNumerico = false;
    TFiltroBoolean FiltroBoolean[4];
    int NumeroFiltroBoolean = 0;
    // SQL origin of each field ("A.NOMBRE"); a field not listed is AliasPorDefecto + "." + name.
    QHash<QString, QString> Origenes;
    QString AliasPorDefecto = QStringLiteral("A");
    QString Origen(const Field *f) const;
    // Columns of a joined table that the default layout shows right after the column they name (a
    // party's name after its code): column -> the column it follows.
    QHash<QString, QString> Junto;

    void AddFiltroBoolean(const QString &Caption, const QString &textofiltro, bool Tipo, int Estado);
    // Sets the SQL (replacing every filter) as the stored lines of the list.
    void setSQL(const QStringList &lineas);
    const TSQLBrowse &Modelo() const { return m_modelo; }

    void AplicarFiltroRapido() override;
    void OrdenarPor(const QList<Field *> &campos) override;
    using TTFRBrowse::Ordenar;
    void Ordenar(const QList<Field *> &campos) override;
    void DoAlta() override;
    void DoModificacion() override;
    void DoVer() override;
    void DoBorrar() override;
    void Releer() override;
    bool AbrirFormDatos() override;
    int ValidarPermisos(bool lanzar = true) override;
    void CargarColumnas() override;
    void MarcarComoEmitido() override;
    DataSet *DatasetEdicion() const override { return TablaReal; }
    virtual void LocalizarRegistroReal();
    // Closes and opens the query with the model's SQL, back on the same record.
    void Reabrir();
    // Filters of the side groups, as their controls run them.
    void AplicarPeriodo();
    // Sets both dates of the period (a menu choice) and applies the filter once.
    void PonerPeriodo(const QDate &inicio, const QDate &fin, bool reaplicar);
    void AplicarNumerico();
    void AplicarBoolean(int i);

    QGroupBox *GBFiltroPeriodo, *GBFiltroBoolean, *GBFiltroNumerico;
    QCheckBox *CBPorPeriodo;
    QComboBox *CBFiltroFechas, *CBFiltroNumerico;
    QDateEdit *DTPIni, *DTPFin;
    QCheckBox *CBfiltrosBoolean[4];
    QLineEdit *ENumericoInicial, *ENumericoFinal;
    QToolButton *RxSbActivarFiltroNumerico;
    QPlainTextEdit *MQuery;
    QAction *AcQuery;
    QMenu *PMFecha, *PMMes, *PMTrimestre;

protected:
    void FormShow() override;
    void FormCloseQuery(int resultado) override;
    TSQLBrowse *ModeloMD() override { return &m_modelo; }
    void TrasFiltroMD() override;
    void CompletarImpresion(QVariantMap &p) override;

private:
    void construyeGrupos();
    // Runs a change of the model; when the database refuses the new SQL the model goes back.
    void cambia(const std::function<void()> &f);
    void llenaListas();
    // Parameters of the model's SQL and of the master-detail filter, as the list runs them.
    void ponParametros(Query &q) const;
    // Back on the record of `codigo` after a reopen: among the rows already read, or, when it is
    // further on, only once a lookup by that code says the list holds it.
    void vuelveAlCodigo(const QVariant &codigo);
    bool listaContiene(const QVariant &codigo);
    QList<Field *> camposFecha() const;
    QList<Field *> camposNumericos() const;

    TSQLBrowse m_modelo;
    Query *m_origen;
    Query *m_busca = nullptr;   // whether the list holds a code, made on first use
    QVariant LastCode;
    QString GridSelectedField;
    bool activando = false;
    bool m_fijandoPeriodo = false;
    std::pair<QDate, QDate> m_fechasVistas;   // the dates the last change of either edit left
    bool m_primeraCopia = true;
    QList<Field *> m_fechas, m_numericos;
};
