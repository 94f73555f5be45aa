/*
 * Edits one user row of a dataset that the caller passes in and keeps positioned. Name,
 * description, agent, two season filters and supplier brand are DBEdits bound to that row. Each
 * code field also has a lookup combo on the same field, fed by a read-only table opened on the
 * given connection and ordered by CODIGO. The password is typed twice in unbound boxes and written
 * to CLAVE, as TPermisos::ClaveParaGuardar produces it, only when OK is pressed. The e-mail
 * changes only through a prompt that validates it. aceptar puts the row into edit when needed but
 * never posts it; posting or cancelling is left to the caller.
 */
#include "data/TFrDatosUsuario.h"

#include "core/TIdioma.h"
#include "data/TPermisos.h"
#include "data/UUtil2.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Table.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyFilter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

QLabel *etiqueta(QWidget *padre, const char *nombre, const QString &texto)
{
    auto *l = new QLabel(texto, padre);
    l->setObjectName(QString::fromLatin1(nombre));
    return l;
}

DBEdit *editor(QWidget *padre, const char *nombre, DataSet *ds, const char *campo)
{
    auto *e = new DBEdit(padre);
    e->setObjectName(QString::fromLatin1(nombre));
    e->bind(ds, QString::fromLatin1(campo));
    return e;
}

DBLookupCombo *lista(QWidget *padre, const char *nombre)
{
    auto *c = new DBLookupCombo(padre);
    c->setObjectName(QString::fromLatin1(nombre));
    return c;
}

// The table is opened at once and owned by the dialog, so the combo keeps its list source for as
// long as the dialog lives.
std::unique_ptr<Table> tablaLista(Connection &db, const char *tabla)
{
    auto t = std::make_unique<Table>(db);
    t->setTableName(QString::fromLatin1(tabla));
    t->setIndexFieldNames(QStringLiteral("CODIGO"));
    t->setReadOnly(true);
    t->open();
    return t;
}

} // namespace

// Only pointers are kept, so the dataset and the connection must outlive the dialog.
TFrDatosUsuario::TFrDatosUsuario(DataSet &usuario, Connection &db, QWidget *parent)
    : QDialog(parent), m_usuario(&usuario), m_db(&db)
{
    setObjectName(QStringLiteral("TFrDatosUsuario"));
    setWindowTitle(QStringLiteral("Datos del Usuario"));

    // The lookup tables are opened before the rows are built, because filaCodigo hands them to the
    // combos as list sources.
    m_agentes = tablaLista(db, "TAGENTE");
    m_temporadas = tablaLista(db, "TACABADO");
    m_proveedores = tablaLista(db, "TPROVEEDOR");

    auto *principal = new QVBoxLayout(this);
    m_rejilla = new QGridLayout;
    principal->addLayout(m_rejilla);

    LNombre = etiqueta(this, "LNombre", QStringLiteral("Nombre"));
    DBENombre = editor(this, "DBENombre", m_usuario, "NOMBRE");
    LClave = etiqueta(this, "LClave", QStringLiteral("Clave"));
    EClave = new QLineEdit(this);
    EClave->setObjectName(QStringLiteral("EClave"));
    EClave->setEchoMode(QLineEdit::Password);
    LDescripcion = etiqueta(this, "LDescripcion", QStringLiteral("Descripción"));
    DBEDescripcion = editor(this, "DBEDescripcion", m_usuario, "DESCRIPCION");
    LConfirmar = etiqueta(this, "LConfirmar", QStringLiteral("Confirmar Clave"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);

    m_rejilla->addWidget(LNombre, 0, 0);
    m_rejilla->addWidget(DBENombre, 0, 1, 1, 2);
    m_rejilla->addWidget(LClave, 1, 0);
    m_rejilla->addWidget(EClave, 1, 1, 1, 2);
    m_rejilla->addWidget(LConfirmar, 2, 0);
    m_rejilla->addWidget(Edit1, 2, 1, 1, 2);
    m_rejilla->addWidget(LDescripcion, 3, 0);
    m_rejilla->addWidget(DBEDescripcion, 3, 1, 1, 2);

    // The "&" makes Alt+T a mnemonic. filaCodigo sets the code edit as the label's buddy, so that
    // key moves focus to the code edit.
    LAgente = etiqueta(this, "LAgente", QStringLiteral("Agen&te"));
    DBEAgente = editor(this, "DBEAgente", m_usuario, "C_AGENTE");
    DBLCAgente = lista(this, "DBLCAgente");
    filaCodigo(4, LAgente, DBEAgente, DBLCAgente, QStringLiteral("C_AGENTE"), m_agentes.get(),
               QStringLiteral("CODIGO"), QStringLiteral("NOMBRE"));

    LTemporada1 = etiqueta(this, "LTemporada1", QStringLiteral("Filtro Temp. 1"));
    DBETemporada1 = editor(this, "DBETemporada1", m_usuario, "TEMPORADA1");
    DBLCTemporada1 = lista(this, "DBLCTemporada1");
    filaCodigo(5, LTemporada1, DBETemporada1, DBLCTemporada1, QStringLiteral("TEMPORADA1"), m_temporadas.get(),
               QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
    LTemporada2 = etiqueta(this, "LTemporada2", QStringLiteral("Filtro Temp. 2"));
    DBETemporada2 = editor(this, "DBETemporada2", m_usuario, "TEMPORADA2");
    DBLCTemporada2 = lista(this, "DBLCTemporada2");
    filaCodigo(6, LTemporada2, DBETemporada2, DBLCTemporada2, QStringLiteral("TEMPORADA2"), m_temporadas.get(),
               QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
    // An empty season filter means that every season is allowed.
    for (QWidget *w : {static_cast<QWidget *>(DBETemporada1), static_cast<QWidget *>(DBLCTemporada1),
                       static_cast<QWidget *>(DBETemporada2), static_cast<QWidget *>(DBLCTemporada2)})
        w->setToolTip(QStringLiteral("Vacio => Todas"));

    LMarca = etiqueta(this, "LMarca", QStringLiteral("Marca (C.Prov.Act.)"));
    DBEMarca = editor(this, "DBEMarca", m_usuario, "MARCA_PROVEEDOR");
    DBLCMarca = lista(this, "DBLCMarca");
    filaCodigo(7, LMarca, DBEMarca, DBLCMarca, QStringLiteral("MARCA_PROVEEDOR"), m_proveedores.get(),
               QStringLiteral("CODIGO"), QStringLiteral("RAZONSOCIAL"));

    LEmail = etiqueta(this, "LEmail", QStringLiteral("E-Mail de Envío y confirmación"));
    DBEEmail = editor(this, "DBEEmail", m_usuario, "EMAILAGENTE");
    // Changed only through the button, which checks the address.
    DBEEmail->setDataReadOnly(true);
    BEmail = new QPushButton(QStringLiteral("..."), this);
    BEmail->setObjectName(QStringLiteral("BEmail"));
    BEmail->setAutoDefault(false);
    m_rejilla->addWidget(LEmail, 8, 0);
    m_rejilla->addWidget(DBEEmail, 8, 1);
    m_rejilla->addWidget(BEmail, 8, 2);

    m_botones = new QHBoxLayout;
    m_botones->addStretch();
    BOK = new QPushButton(QStringLiteral("OK"), this);
    BOK->setObjectName(QStringLiteral("BOK"));
    // None of the buttons is auto-default, so pressing Enter in an edit does not click OK or the
    // e-mail button.
    BOK->setAutoDefault(false);
    BCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BCancelar->setObjectName(QStringLiteral("BCancelar"));
    BCancelar->setAutoDefault(false);
    m_botones->addWidget(BOK);
    m_botones->addWidget(BCancelar);
    principal->addLayout(m_botones);

    // runGuarded catches a DataSetError thrown by aceptar or editarEmail and shows it. The dialog
    // then stays open.
    connect(BOK, &QPushButton::clicked, this, [this] { runGuarded([this] { aceptar(); }); });
    connect(BCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(BEmail, &QPushButton::clicked, this, [this] { runGuarded([this] { editarEmail(); }); });

    KeyFilter::install(this);
}

TFrDatosUsuario::~TFrDatosUsuario() = default;

// The code edit and the combo are bound to the same field of the user row, so both show and change
// one value. The combo lists `fuente` by `clave` and displays `mostrado`.
void TFrDatosUsuario::filaCodigo(int fila, QLabel *etiquetaFila, DBEdit *codigo, DBLookupCombo *combo,
                                 const QString &campo, DataSet *fuente, const QString &clave, const QString &mostrado)
{
    etiquetaFila->setBuddy(codigo);
    combo->bind(m_usuario, campo);
    combo->setListSource(fuente, clave, mostrado);
    m_rejilla->addWidget(etiquetaFila, fila, 0);
    m_rejilla->addWidget(codigo, fila, 1);
    m_rejilla->addWidget(combo, fila, 2);
}

void TFrDatosUsuario::showEvent(QShowEvent *e)
{
    // Spontaneous show events come from the window system, for example when the window is
    // restored. Only a show made by the program translates the dialog and clears the password
    // boxes.
    if (!e->spontaneous())
        FormShow();
    QDialog::showEvent(e);
}

void TFrDatosUsuario::FormShow()
{
    TIdioma::instancia().DiccionarioFormlario(this);
    // The stored value is a hash, never a password to put back into the boxes.
    EClave->clear();
    Edit1->clear();
}

void TFrDatosUsuario::aceptar()
{
    // If any edit refuses its text, OK stops there and the dialog does not close.
    for (DBEdit *e : findChildren<DBEdit *>())
        if (!e->commit())
            return;
    // The two boxes must match exactly. Two empty boxes match, and for an existing user that means
    // the password is left as it is.
    if (EClave->text() != Edit1->text())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_CLAVE_COMPROBACION")));
    DataSet &u = *m_usuario;
    const bool nuevo = u.state() == DataSetState::Insert;
    // A new row always gets a stored password, even when the box is empty. An existing row gets a
    // new one only when something was typed.
    if (nuevo || !EClave->text().isEmpty()) {
        const QString guardada = TPermisos::ClaveParaGuardar(EClave->text());
        // A year whose users table is older than the hashes (a column of 20) cannot keep one.
        const int ancho = u[QStringLiteral("CLAVE")].size();
        if (ancho > 0 && guardada.size() > ancho)
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_CLAVE_NO_CABE"), {QString::number(ancho)}));
        if (!u.isEditing())
            u.edit();
        u[QStringLiteral("CLAVE")].setValue(guardada);
    }
    // The boxes are emptied so that the typed password does not remain in the dialog after OK.
    EClave->clear();
    Edit1->clear();
    accept();
}

void TFrDatosUsuario::editarEmail()
{
    DataSet &u = *m_usuario;
    Field &email = u[QStringLiteral("EMAILAGENTE")];
    // The prompt starts from the stored address. If it is cancelled, the field is left as it was
    // and the row is not put into edit.
    QString respuesta = email.asString();
    if (!DialogService::pideTexto(QStringLiteral("Introduce el correo electrónico"), QStringLiteral("E-MAIL"),
                                             respuesta))
        return;
    // An invalid address throws before edit(), so the row's state is unchanged.
    if (!ValidaEmail(respuesta))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_CORREO_INCORRECTO")));
    if (!u.isEditing())
        u.edit();
    // An empty answer, if ValidaEmail lets it through, clears the field instead of storing an
    // empty string.
    if (respuesta.isEmpty())
        email.clear();
    else
        email.setValue(respuesta);
}
