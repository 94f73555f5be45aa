#include "forms/printing/TCatalogoImpresos.h"
#include "data/NombresCampo.h"

#include "core/EUtilError.h"
#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TPermisos.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QMetaObject>
#include <QObject>

namespace {

using nombrescampo::kCodigo;

QString listaSql(bool soloFichas, bool permisos)
{
    QString sql = QStringLiteral(
        "select * from reports where c_formulario in "
        "(select codigo from TFORMULARIO where upper(nombreinterno) = upper(:NOMBRE))");
    if (soloFichas)
        sql += QStringLiteral(" and tipo = 1");
    if (permisos)
        sql += QStringLiteral(" and codigo in (select c_report from tpermisoreport "
                              "where upper(nombre) = upper(:USUARIO) and tipopermiso = 0)");
    return sql + QStringLiteral(" order by pordefecto DESC, orden ASC");
}

void abrir(Query &q, const QString &sql, const QString &nombre, const QString &usuario, bool permisos)
{
    q.close();
    q.setSqlText(sql);
    q.clearParams();
    q.setParam(QStringLiteral("NOMBRE"), nombre);
    if (permisos)
        q.setParam(QStringLiteral("USUARIO"), usuario);
    q.open();
}

void localizar(DataSet &impresos, const QVariant &codigo, const QString &clave)
{
    if (codigo.isNull() || !impresos.locate(kCodigo, codigo))
        throw EUtilError(TraduceMensaje(clave));
}

} // namespace

bool TCatalogoImpresos::EsSuperUsuario(const QString &usuario, const QString &clave)
{
    return usuario == QLatin1String("sysdba") && TPermisos::EsClaveMaestra(clave);
}

void TCatalogoImpresos::CargarImpresos(Query &lista, const QString &nombreFormulario, bool soloFichas,
                                       bool soporteUsuario, const QString &usuario, const QString &clave)
{
    const bool permisos = soporteUsuario && !EsSuperUsuario(usuario, clave);
    abrir(lista, listaSql(soloFichas, permisos), nombreFormulario, usuario, permisos);
}

bool TCatalogoImpresos::SeleccionDirecta(Query &q, const QString &nombreFormulario, const QString &nombrePadre,
                                         const QString &usuario, const QString &clave)
{
    // The first report of the window's list, whatever its kind: the default one comes first.
    const bool permisos = !EsSuperUsuario(usuario, clave);
    const QString sql = listaSql(false, permisos);
    abrir(q, sql, nombreFormulario, usuario, permisos);
    if (!q.isEmpty())
        return true;
    if (nombrePadre.isEmpty())
        return false;
    abrir(q, sql, nombrePadre, usuario, permisos);
    return !q.isEmpty();
}

QString TCatalogoImpresos::NombreClasePadre(const QObject *form)
{
    if (!form || !form->metaObject()->superClass())
        return {};
    return QString::fromLatin1(form->metaObject()->superClass()->className()).mid(1);
}

QVariant TCatalogoImpresos::CodigoFormulario(Connection &db, const QString &nombreFormulario)
{
    return db.selectValue(QStringLiteral("SELECT CODIGO FROM TFORMULARIO WHERE UPPER(NOMBREINTERNO) = UPPER(?)"),
                          {nombreFormulario});
}

void TCatalogoImpresos::PermitirAlCreador(Connection &db, int codigo, const QString &usuario)
{
    // Only users of TUSUARIO hold permission rows (the super user needs none).
    db.executeSql(QStringLiteral("INSERT INTO TPERMISOREPORT (NOMBRE, C_REPORT, TIPOPERMISO) "
                                 "SELECT U.NOMBRE, ?, 0 FROM TUSUARIO U WHERE UPPER(U.NOMBRE) = UPPER(?) "
                                 "AND NOT EXISTS (SELECT 1 FROM TPERMISOREPORT P WHERE P.NOMBRE = U.NOMBRE AND P.C_REPORT = ?)"),
                  {codigo, usuario, codigo});
}

static void permitirSiGuardado(DataSet &impresos, Connection &db, const QString &usuario)
{
    if (impresos.isEditing() || impresos.isEmpty())
        return;
    const QVariant codigo = impresos.fieldValue(kCodigo);
    if (!codigo.isNull())
        TCatalogoImpresos::PermitirAlCreador(db, codigo.toInt(), usuario);
}

void TCatalogoImpresos::Nuevo(DataSet &impresos, Connection &db, const QString &nombreFormulario,
                              const QString &usuario, const AbrirEditor &editor)
{
    const QVariant formulario = CodigoFormulario(db, nombreFormulario);
    impresos.append();
    if (!formulario.isNull())
        impresos.setFieldValue(QStringLiteral("C_FORMULARIO"), formulario);
    if (editor())
        permitirSiGuardado(impresos, db, usuario);
}

void TCatalogoImpresos::Modificar(DataSet &impresos, const QVariant &codigo, const AbrirEditor &editor)
{
    localizar(impresos, codigo, QStringLiteral("RSE_NO_FORMULARIO"));
    impresos.edit();
    editor();
}

void TCatalogoImpresos::Anadir(DataSet &impresos, Connection &db, const QString &nombreFormulario,
                               const std::function<QVariant()> &elegir)
{
    const QVariant formulario = CodigoFormulario(db, nombreFormulario);
    if (formulario.isNull())
        throw EUtilError(TraduceMensaje(QStringLiteral("RSE_NO_FORMULARIO")) + nombreFormulario);
    const QVariant elegido = elegir();
    if (elegido.isNull())
        return;
    localizar(impresos, elegido, QStringLiteral("MSG_FALTA_IMPRESO"));
    impresos.edit();
    impresos.setFieldValue(QStringLiteral("C_FORMULARIO"), formulario);
    impresos.post();
}

void TCatalogoImpresos::Quitar(DataSet &impresos, const QVariant &codigo)
{
    localizar(impresos, codigo, QStringLiteral("MSG_FALTA_IMPRESO"));
    if (!TUtilMensajes::Pregunta(QStringLiteral("MSG_BORRAR_REGISTRO")))
        return;
    impresos.edit();
    impresos.setFieldValue(QStringLiteral("C_FORMULARIO"), QVariant());
    impresos.post();
}

void TCatalogoImpresos::Duplicar(DataSet &impresos, Connection &db, const QVariant &codigo, const QString &usuario,
                                 const AbrirEditor &editor)
{
    localizar(impresos, codigo, QStringLiteral("MSG_FALTA_IMPRESO"));
    QList<QPair<QString, QVariant>> valores;
    for (int i = 0; i < impresos.fieldCount(); ++i) {
        const Field *f = impresos.field(i);
        if (f->kind() == FieldKind::Data && f->fieldName().compare(kCodigo, Qt::CaseInsensitive) != 0)
            valores.append({f->fieldName(), f->value()});
    }
    impresos.append();
    for (const auto &v : valores)
        impresos.setFieldValue(v.first, v.second);
    const QString copia = QStringLiteral("Copia de ");
    impresos.setFieldValue(QStringLiteral("REPORTNAME"),
                           (copia + impresos.fieldValue(QStringLiteral("REPORTNAME")).toString()).left(40));
    impresos.setFieldValue(QStringLiteral("MOSTRAR"),
                           (copia + impresos.fieldValue(QStringLiteral("MOSTRAR")).toString()).left(50));
    if (editor())
        permitirSiGuardado(impresos, db, usuario);
}

TCatalogoImpresos::ListadoPantalla TCatalogoImpresos::LeerListadoPantalla(Connection &db, const QString &nombreFormulario)
{
    Query q(db);
    q.setSqlText(QStringLiteral("SELECT CODIGO, REPORTDATA FROM TFORMULARIO WHERE UPPER(NOMBREINTERNO) = UPPER(:NOMBRE)"));
    q.setParam(QStringLiteral("NOMBRE"), nombreFormulario);
    q.open();
    if (q.isEmpty())
        throw EUtilError(TraduceMensaje(QStringLiteral("RSE_NO_FORMULARIO")));
    return {q.fieldValue(QStringLiteral("CODIGO")), q.fieldValue(QStringLiteral("REPORTDATA")).toByteArray()};
}

void TCatalogoImpresos::GuardarListadoPantalla(Connection &db, const QVariant &codigo, const QByteArray &datos)
{
    db.executeSql(QStringLiteral("UPDATE TFORMULARIO SET REPORTDATA = ? WHERE CODIGO = ?"), {datos, codigo}, Writes::Repeatable);
}
