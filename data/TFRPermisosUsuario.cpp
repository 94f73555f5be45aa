/*
 * Base window for a user's permissions on one kind of item. Two read-only queries on the same
 * connection fill the upper grid (allowed) and the lower grid (refused or without a row), both
 * filtered by NombreUsuario. Each change goes through a virtual hook, asignaCodigo or asignaTodos,
 * and then Refresca reopens both queries. Subclasses supply the SQL, columns and titles in Textos,
 * and may insert widgets into the footer m_pie before its stretch. Every button action runs inside
 * runGuarded.
 */
#include "data/TFRPermisosUsuario.h"

#include "core/TIdioma.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyFilter.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

QPushButton *boton(QWidget *padre, const char *nombre, const QString &texto)
{
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(QString::fromLatin1(nombre));
    // Not auto-default: in a dialog, a focused auto-default button becomes the default, so Enter
    // could trigger a permission change.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFRPermisosUsuario::TFRPermisosUsuario(Connection &db, const Textos &textos, QWidget *parent)
    : QDialog(parent), QConPermiso(db), QSinPermiso(db), m_db(&db), m_textos(textos)
{
    setObjectName(textos.objeto);
    setWindowTitle(textos.caption);
    QConPermiso.setObjectName(QStringLiteral("QConPermiso"));
    QSinPermiso.setObjectName(QStringLiteral("QSinPermiso"));
    // The SQL is only set here. The queries open on the first program-driven showing, through
    // Refresca.
    QConPermiso.setSql(textos.sqlConPermiso);
    QSinPermiso.setSql(textos.sqlSinPermiso);

    m_principal = new QVBoxLayout(this);

    GBConPermiso = new QGroupBox(textos.conPermiso, this);
    GBConPermiso->setObjectName(QStringLiteral("GBConPermiso"));
    DBGConPermiso = new DBGrid(GBConPermiso);
    DBGConPermiso->setObjectName(QStringLiteral("DBGConPermiso"));
    (new QVBoxLayout(GBConPermiso))->addWidget(DBGConPermiso);
    preparaGrid(QConPermiso, DBGConPermiso);

    auto *acciones = new QHBoxLayout;
    BPermitir = boton(this, "BPermitir", QStringLiteral("Permitir"));
    BNoPermitir = boton(this, "BNoPermitir", QStringLiteral("NoPermitir"));
    BCambiarAcceso = boton(this, "BCambiarAcceso", QStringLiteral("Cambiar Acceso"));
    BTodos = boton(this, "BTodos", QStringLiteral("Todos"));
    BNinguno = boton(this, "BNinguno", QStringLiteral("Ninguno"));
    for (QPushButton *b : {BPermitir, BNoPermitir, BCambiarAcceso, BTodos, BNinguno})
        acciones->addWidget(b);
    acciones->addStretch();

    GBSinPermiso = new QGroupBox(textos.sinPermiso, this);
    GBSinPermiso->setObjectName(QStringLiteral("GBSinPermiso"));
    DBGSinPermiso = new DBGrid(GBSinPermiso);
    DBGSinPermiso->setObjectName(QStringLiteral("DBGSinPermiso"));
    (new QVBoxLayout(GBSinPermiso))->addWidget(DBGSinPermiso);
    preparaGrid(QSinPermiso, DBGSinPermiso);

    // The footer starts as a stretch plus the exit button, so widgets that subclasses insert from
    // index 0 sit on its left.
    m_pie = new QHBoxLayout;
    m_pie->addStretch();
    BSalir = boton(this, "BSalir", QStringLiteral("&Salir"));
    m_pie->addWidget(BSalir);

    m_principal->addWidget(GBConPermiso, 1);
    m_principal->addLayout(acciones);
    m_principal->addWidget(GBSinPermiso, 1);
    m_principal->addLayout(m_pie);

    connect(BPermitir, &QPushButton::clicked, this, [this] { runGuarded([this] { Permitir(); }); });
    connect(BNoPermitir, &QPushButton::clicked, this, [this] { runGuarded([this] { NoPermitir(); }); });
    connect(BCambiarAcceso, &QPushButton::clicked, this, [this] { runGuarded([this] { CambiarAcceso(); }); });
    connect(BTodos, &QPushButton::clicked, this, [this] { runGuarded([this] { Todos(); }); });
    connect(BNinguno, &QPushButton::clicked, this, [this] { runGuarded([this] { Ninguno(); }); });
    connect(BSalir, &QPushButton::clicked, this, &QDialog::accept);

    KeyFilter::install(this);
}

TFRPermisosUsuario::~TFRPermisosUsuario()
{
    // The grids hold the queries' rows: let go of them before the queries go.
    DBGConPermiso->setDataSet(nullptr);
    DBGSinPermiso->setDataSet(nullptr);
}

void TFRPermisosUsuario::preparaGrid(Query &q, DBGrid *grid) const
{
    // Both the query and the grid are read-only; permissions change only through the buttons.
    q.setReadOnly(true);
    grid->setReadOnly(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setDataSet(&q);
    grid->dataModel()->setColumns(m_textos.columnas);
}

void TFRPermisosUsuario::showEvent(QShowEvent *e)
{
    // Only showings the program requests count, not ones coming from the window system. Each of
    // them translates, retitles and reopens both queries.
    if (!e->spontaneous()) {
        TIdioma::instancia().DiccionarioFormlario(this);
        // The caption is translated, its trailing blanks and the user's name are not.
        const QString &c = m_textos.captionUsuario;
        qsizetype n = c.size();
        // Trailing blanks are split off. For example, "Permisos sobre Formularios de: " is
        // translated up to the colon, then the blank and NombreUsuario "USR1" are appended, giving
        // "...de: USR1".
        while (n > 0 && c.at(n - 1) == QLatin1Char(' '))
            --n;
        setWindowTitle(TIdioma::instancia().traduce(c.left(n)) + c.mid(n) + NombreUsuario);
        // A failed refresh is shown, and the window still opens.
        runGuarded([this] { Refresca(); });
    }
    QDialog::showEvent(e);
}

void TFRPermisosUsuario::Refresca()
{
    for (auto [q, grid] : {std::pair{&QConPermiso, DBGConPermiso}, std::pair{&QSinPermiso, DBGSinPermiso}}) {
        // The query is closed first so the new NOMBRE parameter is used on reopening.
        // NombreUsuario must already hold the user by then.
        q->close();
        q->setParam(QStringLiteral("NOMBRE"), NombreUsuario);
        q->open();
        // The fields are new after each opening, so the text hook is set again.
        enlazaTipoPermiso(*q);
        DataSetModel *m = grid->dataModel();
        m->setColumns(m_textos.columnas);
        // Titles go by position: title i names column i, translated.
        for (int i = 0; i < m_textos.titulos.size(); ++i)
            m->setHeaderData(i, Qt::Horizontal, TIdioma::instancia().traduce(m_textos.titulos.at(i)));
    }
}

void TFRPermisosUsuario::AsignaPermiso(int codigo, int tipo)
{
    asignaCodigo(codigo, tipo);
    Refresca();
    // After the refresh the item sits in one grid or the other. Locating it in both keeps it
    // current wherever it landed.
    for (Query *q : {&QConPermiso, &QSinPermiso})
        q->locate(QStringLiteral("CODIGO"), codigo);
}

void TFRPermisosUsuario::Todos()
{
    // Every item gets type 0, the same value Permitir gives.
    asignaTodos(0);
    Refresca();
}

void TFRPermisosUsuario::Ninguno()
{
    // Every item gets type 2, the value the lower query lists as refused.
    asignaTodos(2);
    Refresca();
}

int TFRPermisosUsuario::codigoActual(Query &q, bool &hay)
{
    // hay is false for a closed or empty query, and the code is then 0.
    hay = q.active() && !q.isEmpty();
    return hay ? q[QStringLiteral("CODIGO")].asInteger() : 0;
}

void TFRPermisosUsuario::Permitir()
{
    bool hay = false;
    const int codigo = codigoActual(QSinPermiso, hay);
    // The current row of the lower grid gets type 0; nothing happens when that grid is empty.
    if (hay)
        AsignaPermiso(codigo, 0);
}

void TFRPermisosUsuario::NoPermitir()
{
    bool hay = false;
    const int codigo = codigoActual(QConPermiso, hay);
    // The current row of the upper grid gets type 2, which moves it to the lower grid.
    if (hay)
        AsignaPermiso(codigo, 2);
}

void TFRPermisosUsuario::CambiarAcceso()
{
    bool hay = false;
    const int codigo = codigoActual(QConPermiso, hay);
    if (!hay)
        return;
    // This toggles within the upper grid: type 0 becomes 1, and any other type becomes 0.
    const Field &tipo = QConPermiso[QStringLiteral("TIPOPERMISO")];
    AsignaPermiso(codigo, tipo.asInteger() == 0 ? 1 : 0);
}
