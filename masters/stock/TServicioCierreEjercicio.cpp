#include "masters/stock/TServicioCierreEjercicio.h"

#include "core/TIdioma.h"
#include "data/TDMEmp.h"
#include "platform/db/Connection.h"
#include "platform/db/CopiaServicio.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/ScriptRunner.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ini/Cp1252.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace {

QString mensajeDeCierreEjercicio(const std::exception &e)
{
    if (auto *d = dynamic_cast<const DbError *>(&e))
        return d->message();
    if (auto *d = dynamic_cast<const DataSetError *>(&e))
        return d->message();
    return QString::fromUtf8(e.what());
}

// Reads the script: UTF-8 with its byte order mark, else Windows-1252.
QString leeScript(const QString &fichero)
{
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_FICHERO_NO_EXISTE"), {fichero}));
    const QByteArray b = f.readAll();
    if (b.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(b.mid(3));
    return Cp1252::decode(b);
}

} // namespace

TServicioCierreEjercicio::TServicioCierreEjercicio(TDMEmp &emp, const QString &rutaDatos, const QString &dataDir,
                                                   const QString &usuario, const QString &password)
    : m_emp(emp), m_rutaDatos(rutaDatos), m_dataDir(dataDir), m_usuario(usuario), m_password(password)
{
}

TServicioCierreEjercicio::Origen TServicioCierreEjercicio::Localizar(int c_ejercicio)
{
    Table &ej = m_emp.TEjercicio;
    Table &em = m_emp.TEmpresa;
    if (!em.active())
        em.open();
    if (!ej.active())
        ej.open();
    // The year may belong to a company the master is not on: ask the whole table for it.
    const QVariant empresa = m_emp.DBMultiEmp().selectValue(
        QStringLiteral("SELECT C_EMPRESA FROM TEJERCICIO WHERE CODIGO = ? AND BORRADO = 0 AND VISIBLE = 1"), {c_ejercicio});
    if (empresa.isNull())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_EJERCICIO_ORIGEN")));
    if (!em.locate(QStringLiteral("CODIGO"), empresa))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_EMPRESA_ORIGEN")));
    if (!ej.locate(QStringLiteral("CODIGO"), c_ejercicio))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_EJERCICIO_ORIGEN")));
    Origen o;
    o.ejercicio = c_ejercicio;
    o.empresa = empresa.toInt();
    o.nombreEmpresa = em[QStringLiteral("NOMBRE")].asString();
    o.descripcion = ej[QStringLiteral("DESCRIPCION")].asString();
    o.ruta = ej[QStringLiteral("RUTA")].asString();
    return o;
}

QString TServicioCierreEjercicio::NombreFichero(int codigo, const QString &rutaDatos)
{
    int n = codigo;
    QString nombre;
    do {
        nombre = QStringLiteral("qv%1.fdb").arg(n++);
    } while (QFileInfo::exists(rutaDatos + nombre));
    return nombre;
}

QStringList TServicioCierreEjercicio::BloqueError(const QString &mensaje, int linea)
{
    return {mensaje, QString::number(linea), QString(23, QLatin1Char('*')), QString(23, QLatin1Char(' '))};
}

void TServicioCierreEjercicio::copiarEmpresa()
{
    Table &em = m_emp.TEmpresa;
    const Row valores = em.currentValues();
    const QList<FieldDef> defs = em.fieldDefs();
    em.append();
    for (int i = 0; i < defs.size(); ++i) {
        const QString n = defs.at(i).name;
        if (n == QLatin1String("CODIGO"))
            continue;
        Field *f = em.findField(n);
        if (f && !f->isCalculated() && !f->isLookup())
            f->setValue(valores.value(i));
    }
    // Assigned values longer than the column are cut to its width.
    for (const char *c : {"NOMBRE", "RAZONSOCIAL"}) {
        Field &f = em[QString::fromLatin1(c)];
        f.setValue(QStringLiteral("COPIA DE ") + f.asString());
    }
    em.post();
}

TServicioCierreEjercicio::Resultado TServicioCierreEjercicio::Cerrar(const Origen &origen, const QString &ficheroScript,
                                                                     const QString &nombre, bool nuevaEmpresa,
                                                                     const std::function<void(const QString &)> &progreso)
{
    if (!QFileInfo::exists(ficheroScript))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_FICHERO_NO_EXISTE"), {ficheroScript}));
    if (m_rutaDatos.isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_RUTADATOS")));
    const QString fuente = m_rutaDatos + origen.ruta;
    if (origen.ruta.isEmpty() || !QFileInfo::exists(fuente))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_SIN_FICHERO_EJERCICIO"), {fuente}));
    const QString script = leeScript(ficheroScript);

    Table &em = m_emp.TEmpresa;
    Table &ej = m_emp.TEjercicio;
    Connection &multi = m_emp.DBMultiEmp();
    Resultado r;
    QString destinoLocal;
    bool copiado = false;
    TransactionGuard g(multi.defaultTransaction());
    try {
        if (!em.locate(QStringLiteral("CODIGO"), origen.empresa))
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_EMPRESA_ORIGEN")));
        if (nuevaEmpresa)
            copiarEmpresa();
        r.empresa = em[QStringLiteral("CODIGO")].asInteger();
        ej.append();
        r.ejercicio = ej[QStringLiteral("CODIGO")].asInteger();
        r.fichero = NombreFichero(r.ejercicio, m_rutaDatos);
        ej[QStringLiteral("C_EMPRESA")].setAsInteger(r.empresa);
        ej[QStringLiteral("DESCRIPCION")].setValue(nombre.toUpper());
        ej[QStringLiteral("RUTA")].setValue(r.fichero);
        ej[QStringLiteral("ESTADO")].setAsInteger(1);
        ej[QStringLiteral("FECHACOPIASEGURIDAD")].setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
        ej[QStringLiteral("VISIBLE")].setAsInteger(1);
        ej[QStringLiteral("BORRADO")].setAsInteger(0);
        ej.post();
        r.ejercicio = ej[QStringLiteral("CODIGO")].asInteger();

        destinoLocal = m_rutaDatos + r.fichero;
        if (QFileInfo::exists(destinoLocal))
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_NO_SE_PUEDE_COPIAR"), {fuente, destinoLocal}));
        try {
            CopiaServicio::copiar(m_dataDir + origen.ruta, m_dataDir + r.fichero, m_usuario, m_password, progreso);
        } catch (const std::exception &e) {
            QFile::remove(destinoLocal + QStringLiteral(".fbk"));
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_NO_SE_PUEDE_COPIAR"), {fuente, destinoLocal})
                               + QStringLiteral("\n") + mensajeDeCierreEjercicio(e));
        }
        copiado = true;
        // A backup file the server left beside the copy (remote servers).
        QFile::remove(destinoLocal + QStringLiteral(".fbk"));

        Connection nueva;
        nueva.setDatabase(m_dataDir + r.fichero);
        nueva.setUser(m_usuario);
        nueva.setPassword(Connection::isLocalPath(m_dataDir) ? QString() : m_password);
        try {
            nueva.connect();
        } catch (const std::exception &e) {
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_CONEXION_NUEVO_EJERCICIO")) + mensajeDeCierreEjercicio(e));
        }
        QMap<int, QStringList> errores;
        ScriptRunner runner(nueva);
        runner.setErrorHandler([&](const QString &, int linea, const DbError &e) {
            errores[linea] += BloqueError(e.message(), linea);
            return ScriptRunner::ErrorAction::Continue;
        });
        runner.run(script);
        for (const ScriptRunner::Item &it : ScriptRunner::split(script)) {
            r.memo << it.text;
            r.memo << errores.take(it.lineIndex);
            ++r.sentencias;
        }
        for (const QStringList &resto : std::as_const(errores))
            r.memo << resto;   // a fault of the script itself
        r.fallos = runner.errorCount();
        nueva.disconnect();
        g.commit();
    } catch (...) {
        if (em.isEditing())
            em.cancel();
        if (ej.isEditing())
            ej.cancel();
        g.rollback();
        if (copiado)
            QFile::remove(destinoLocal);
        try {
            em.refresh();
            ej.refresh();
            em.locate(QStringLiteral("CODIGO"), origen.empresa);
            ej.locate(QStringLiteral("CODIGO"), origen.ejercicio);
        } catch (...) {
        }
        throw;
    }
    em.refresh();
    em.locate(QStringLiteral("CODIGO"), r.empresa);
    ej.refresh();
    ej.locate(QStringLiteral("CODIGO"), r.ejercicio);
    return r;
}
