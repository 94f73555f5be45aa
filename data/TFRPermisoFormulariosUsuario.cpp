/*
 * Fills the shared permissions window with the form queries and texts, and adds two coloured
 * legends to its footer. The upper grid's rows are painted by TIPOPERMISO. The base class calls
 * the overrides below to write permissions through TPermisos and to give TIPOPERMISO its display
 * text after each opening.
 */
#include "data/TFRPermisoFormulariosUsuario.h"

#include "data/TPermisos.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

const QColor kLima(0, 255, 0);
const QColor kRojo(255, 0, 0);

// Makes a label filled with the given colour behind its text, with a 3-pixel margin, used as a
// colour key.
QLabel *leyenda(QWidget *padre, const char *nombre, const QString &texto, const QColor &color)
{
    auto *l = new QLabel(texto, padre);
    l->setObjectName(QString::fromLatin1(nombre));
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, color);
    l->setPalette(p);
    l->setMargin(3);
    return l;
}

} // namespace

// The upper query is an inner join: it lists only forms that have a row for this user with a type
// other than 2. The lower query joins on the user's rows and keeps type 2 and forms with no row.
// Columns and titles pair by position, so CODIGO is titled Código, NOMBREINTERNO Nombre Interno,
// and so on.
TFRPermisoFormulariosUsuario::TFRPermisoFormulariosUsuario(Connection &db, QWidget *parent)
    : TFRPermisosUsuario(
          db,
          Textos{QStringLiteral("TFRPermisoFormulariosUsuario"),
                 QStringLiteral("Permisos sobre Formularios"),
                 QStringLiteral("Permisos sobre Formularios de: "),
                 QStringLiteral("Formularios con permiso"),
                 QStringLiteral("Formularios sin permiso"),
                 {QStringLiteral("select A.CODIGO, A.NOMBREINTERNO, A.DESCRIPCION, B.NOMBRE, B.C_FORMULARIO, "
                                 "B.TIPOPERMISO from tformulario a, tPERMISO b"),
                  QStringLiteral("where a.codigo=b.c_formulario and"),
                  QStringLiteral("b.nombre = :NOMBRE and tipopermiso<>2"),
                  QStringLiteral("order by a.codigo")},
                 // The user's own row only, so a form without one is listed once, not once per
                 // other user's row.
                 {QStringLiteral("select A.CODIGO, A.NOMBREINTERNO, A.DESCRIPCION, B.NOMBRE, B.C_FORMULARIO, "
                                 "B.TIPOPERMISO from tformulario a left outer join tpermiso b"),
                  QStringLiteral("on a.codigo=b.c_formulario and b.nombre = :NOMBRE"),
                  QStringLiteral("where B.TIPOPERMISO = 2 or B.NOMBRE is null"),
                  QStringLiteral("order by a.codigo")},
                 {QStringLiteral("CODIGO"), QStringLiteral("NOMBREINTERNO"), QStringLiteral("DESCRIPCION"),
                  QStringLiteral("TIPOPERMISO")},
                 {QStringLiteral("Código"), QStringLiteral("Nombre Interno"), QStringLiteral("Descripción"),
                  QStringLiteral("Permiso")}},
          parent)
{
    LLectEscritura = leyenda(this, "LLectEscritura", QStringLiteral("Lect./Escritura"), kLima);
    LSoloLectura = leyenda(this, "LSoloLectura", QStringLiteral("Solo Lectura"), kRojo);
    // Indexes 0 and 1 put the legends before the footer's stretch and exit button.
    m_pie->insertWidget(0, LLectEscritura);
    m_pie->insertWidget(1, LSoloLectura);

    // Only the upper grid is coloured; the lower one holds refused rows and missing ones.
    DBGConPermiso->dataModel()->rowColor = [](DataSet &d) {
        return ColorPermiso(d[QStringLiteral("TIPOPERMISO")].value());
    };
}

QColor TFRPermisoFormulariosUsuario::ColorPermiso(const QVariant &tipo)
{
    // A null type, as from a missing row, gives an invalid QColor. So does any type other than the
    // two handled.
    if (tipo.isNull())
        return QColor();
    switch (tipo.toInt()) {
    case TPermisos::Todo:
        return kLima;
    case TPermisos::SoloLectura:
        return kRojo;
    default:
        return QColor();
    }
}

void TFRPermisoFormulariosUsuario::asignaCodigo(int codigo, int tipo)
{
    // The base class refreshes both grids after this call and positions them on the code.
    TPermisos::AsignaPermiso(connection(), NombreUsuario, codigo, tipo);
}

void TFRPermisoFormulariosUsuario::asignaTodos(int tipo)
{
    TPermisos::PermisoTodosFormularios(connection(), NombreUsuario, tipo);
}

void TFRPermisoFormulariosUsuario::enlazaTipoPermiso(Query &q)
{
    // Refresca calls this after each opening, so the fresh field gets its text hook. A query
    // without the field is left as it is.
    if (Field *f = q.findField(QStringLiteral("TIPOPERMISO")))
        f->onGetText = &TPermisos::TPermisoTIPOPERMISOGetText;
}
