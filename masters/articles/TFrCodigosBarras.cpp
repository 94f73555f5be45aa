#include "masters/articles/TFrCodigosBarras.h"

#include "core/TIdioma.h"
#include "data/TDM.h"
#include "masters/common/AccionBarra.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
const char *const kSavepoint = "QV_CODIGOSBARRAS";
}

TFrCodigosBarras::TFrCodigosBarras(QWidget *owner, const QString &articulo)
    : QDialog(owner), Codigos(TDM::Global()->connection()), m_articulo(articulo)
{
    setObjectName(QStringLiteral("TFrCodigosBarras"));
    setWindowTitle(QStringLiteral("Codigos de barras"));
    if (m_articulo.isEmpty())
        m_articulo = TDM::Global()->TArticulo.fieldValue(QStringLiteral("CODIGO")).toString().trimmed();
    auto *lay = new QVBoxLayout(this);
    auto *barra = new QToolBar(this);
    auto accion = [&](QAction *&a, const char *nombre, const QString &texto, std::function<void()> fn) {
        a = AccionBarra(barra, nombre, texto, std::move(fn), [this] { AcBorrarUpdate(); });
    };
    accion(AcOk, "AcOk", QStringLiteral("F10-Aceptar"), [this] { AcOkExecute(); });
    AcOk->setShortcut(Qt::Key_F10);
    accion(AcCancel, "AcCancel", QStringLiteral("ESC-Cancelar"), [this] { AcCancelExecute(); });
    accion(AcCompletar, "AcCompletar", QStringLiteral("Completar"), [this] { AcCompletarExecute(); });
    accion(AcBorrar, "AcBorrar", QStringLiteral("Borrar"), [this] { AcBorrarExecute(); });
    accion(AcAutoGenerar, "AcAutoGenerar", QStringLiteral("Auto-Generar"), [this] { AcAutoGenerarExecute(); });
    lay->addWidget(barra);
    LArticulo = new QLabel(this);
    LArticulo->setObjectName(QStringLiteral("LArticulo"));
    LTallaje = new QLabel(this);
    LTallaje->setObjectName(QStringLiteral("LTallaje"));
    lay->addWidget(LArticulo);
    lay->addWidget(LTallaje);
    DBGDatos = new QTableWidget(0, 5, this);
    DBGDatos->setObjectName(QStringLiteral("DBGDatos"));
    DBGDatos->setHorizontalHeaderLabels({QStringLiteral("Color"), QStringLiteral("Talla"), QStringLiteral("Código de barras"),
                                         QStringLiteral("Referencia proveedor"), QStringLiteral("Anulado")});
    lay->addWidget(DBGDatos);
    FormCreate();
    TIdioma::instancia().DiccionarioFormlario(this);
}

TFrCodigosBarras::~TFrCodigosBarras()
{
    if (m_abierta)
        terminar(false);
}

void TFrCodigosBarras::FormCreate()
{
    Connection &db = TDM::Global()->connection();
    Transaction &tx = db.defaultTransaction();
    if (tx.inTransaction()) {
        tx.savepoint(QLatin1String(kSavepoint));
        m_savepoint = true;
    } else {
        tx.start();
    }
    m_abierta = true;
    Statement st(db);
    st.prepare(QStringLiteral("SELECT A.DESCRIPCION, A.C_TALLA, T.DESCRIPCION FROM TARTICULO A LEFT JOIN TTALLA T "
                              "ON T.CODIGO = A.C_TALLA WHERE A.CODIGO = ?"));
    st.setParam(0, m_articulo);
    st.execute();
    Row r;
    if (st.fetch(r)) {
        LArticulo->setText(QStringLiteral("Artículo: ") + m_articulo + QLatin1Char(' ') + r[0].toString());
        LTallaje->setText(QStringLiteral("Tallaje: ") + r[2].toString());
        m_tallaje = r[1].toString().trimmed();
    }
    st.close();
    Codigos.Cargar(m_articulo);
    Pintar();
    AcBorrarUpdate();
}

void TFrCodigosBarras::Pintar()
{
    DBGDatos->setRowCount(0);
    const auto &filas = Codigos.Filas();
    const QColor verde(204, 255, 204);
    TDM *dm = TDM::Global();
    for (int k = 0; k < filas.size(); ++k) {
        const auto &f = filas.at(k);
        DBGDatos->insertRow(k);
        const QVariant color = dm->TColor.active() ? dm->TColor.lookup(QStringLiteral("CODIGO"), f.color, QStringLiteral("DESCRIPCION"))
                                                   : QVariant();
        const QStringList celdas{color.isNull() ? QString::number(f.color) : color.toString(), f.descripcionTalla, f.codigo,
                                 f.referenciaProveedor, f.anulado ? QStringLiteral("1") : QStringLiteral("0")};
        for (int c = 0; c < celdas.size(); ++c) {
            auto *item = new QTableWidgetItem(celdas.at(c));
            // The colour is fixed; the size caption, code, supplier's reference and annulled flag are the user's.
            if (c == 0)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (f.anulado)
                item->setBackground(verde);
            DBGDatos->setItem(k, c, item);
        }
    }
    // The codes are read whole: each column as wide as what it holds (a handful of rows).
    DBGDatos->resizeColumnsToContents();
}

void TFrCodigosBarras::leerRejilla()
{
    auto &filas = Codigos.Filas();
    for (int k = 0; k < filas.size() && k < DBGDatos->rowCount(); ++k) {
        const QString codigo = DBGDatos->item(k, 2)->text();
        if (codigo != filas[k].codigo)
            Codigos.CambiarCodigo(k, codigo);
        const QString ref = DBGDatos->item(k, 3)->text().trimmed().toUpper();
        if (ref != filas[k].referenciaProveedor) {
            filas[k].referenciaProveedor = ref;
            filas[k].modificada = true;
        }
        const QString descripcion = DBGDatos->item(k, 1)->text().trimmed();
        if (descripcion != filas[k].descripcionTalla) {
            filas[k].descripcionTalla = descripcion;
            filas[k].modificada = true;
        }
        // 1 annuls the code; anything else leaves it active.
        const int anulado = DBGDatos->item(k, 4)->text().trimmed() == QLatin1String("1") ? 1 : 0;
        if (anulado != filas[k].anulado) {
            filas[k].anulado = anulado;
            filas[k].modificada = true;
        }
    }
}

void TFrCodigosBarras::AcBorrarUpdate()
{
    const bool hay = !Codigos.Filas().isEmpty();
    AcBorrar->setEnabled(hay);
    AcAutoGenerar->setEnabled(hay);
}

void TFrCodigosBarras::AcCompletarExecute()
{
    leerRejilla();
    QStringList captions;
    const QVariant r = TDM::Global()->connection().selectValue(
        QStringLiteral("SELECT COALESCE(DA,'')||'|'||COALESCE(DB,'')||'|'||COALESCE(DC,'')||'|'||COALESCE(DD,'')||'|'||"
                       "COALESCE(DE,'')||'|'||COALESCE(DF,'')||'|'||COALESCE(DG,'')||'|'||COALESCE(DH,'')||'|'||"
                       "COALESCE(DI,'')||'|'||COALESCE(DJ,'')||'|'||COALESCE(DK,'') FROM TTALLA WHERE CODIGO = ?"),
        {m_tallaje});
    captions = r.toString().split(QLatin1Char('|'));
    Codigos.Completar(captions);
    Pintar();
}

void TFrCodigosBarras::AcBorrarExecute()
{
    leerRejilla();
    Codigos.Borrar(DBGDatos->currentRow());
    Pintar();
}

void TFrCodigosBarras::AcAutoGenerarExecute()
{
    leerRejilla();
    TDM *dm = TDM::Global();
    try {
        Codigos.AutoGenerar([dm] { return dm->Tallas.nuevoCodigoBarras(); });
    } catch (...) {
        Pintar();   // codes given before the error stay in the list
        throw;
    }
    Codigos.Aplicar();
    Codigos.Ordenar();
    Pintar();
}

void TFrCodigosBarras::AcOkExecute()
{
    leerRejilla();
    if (Codigos.HayCambios())
        Codigos.Aplicar();   // a duplicate code raises here and the window stays open
    terminar(true);
    accept();
}

void TFrCodigosBarras::AcCancelExecute()
{
    terminar(false);
    reject();
}

void TFrCodigosBarras::terminar(bool aceptar)
{
    if (!m_abierta)
        return;
    m_abierta = false;
    Connection &db = TDM::Global()->connection();
    Transaction &tx = db.defaultTransaction();
    if (m_savepoint) {
        if (!aceptar)
            tx.rollbackToSavepoint(QLatin1String(kSavepoint));
        tx.releaseSavepoint(QLatin1String(kSavepoint));
    } else if (tx.inTransaction()) {
        aceptar ? tx.commit() : tx.rollback();
    }
}
