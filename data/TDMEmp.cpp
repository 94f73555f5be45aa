#include "data/TDMEmp.h"

#include "core/TConstantes.h"
#include "data/ActualizacionEmpresas.h"
#include "data/PrecargaMotor.h"
#include "core/TIdioma.h"
#include "data/SchemaBuilder.h"
#include "data/TDMDB.h"
#include "data/TFrActualizar.h"
#include "data/TDMPadre.h"
#include "data/TDatosEmpresa.h"
#include "data/TextosMotor.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/DbError.h"
#include "platform/db/SilentAbort.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DialogService.h"
#include "core/TLocalConfig.h"
#include "core/TUtilFicheros.h"
#include "platform/db/TransactionGuard.h"
#include "platform/text/Textos.h"

#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>

namespace {

TDMEmp *g_dmemp = nullptr;
constexpr qint64 kConflictoActualizacion = 335544451;   // isc_update_conflict

QString textoError(const std::exception &e)
{
    if (auto *db = dynamic_cast<const DbError *>(&e))
        return TextosMotor::TextoConexion(*db);
    if (auto *c = dynamic_cast<const TErrorConexion *>(&e))
        return c->message();
    if (auto *d = dynamic_cast<const DataSetError *>(&e))
        return d->message();
    return QString::fromUtf8(e.what());
}

} // namespace

TDMEmp *TDMEmp::Global() { return g_dmemp; }
void TDMEmp::SetGlobal(TDMEmp *e) { g_dmemp = e; }

TDMEmp::TDMEmp(TDMDB &dmdb, TDatosEmpresa *datos, TConstantes *constantes)
    : m_multi(std::make_unique<Connection>()), TEmpresa(*m_multi), TEjercicio(*m_multi), m_dmdb(dmdb),
      m_datos(datos), m_constantes(constantes ? constantes : TConstantes::Global())
{
    TEmpresa.setObjectName(QStringLiteral("TEmpresa"));
    TEjercicio.setObjectName(QStringLiteral("TEjercicio"));
    configuraTablas(TEmpresa, TEjercicio);
    TEjercicio.addCalculatedField(QStringLiteral("ESTADOCALC"), FieldType::String, 10);
    TEjercicio.onCalcFields = [this](DataSet &d) { TEjercicioCalcFields(d); };
    for (Table *t : {&TEmpresa, &TEjercicio}) {
        t->afterOpen = [this](DataSet &d) { enlazaCampos(d); };
        t->afterInsert = [this](DataSet &d) { NuevoCodigoAfterInsert(d); };
        // MAX + 1 can collide with another workstation's new row: take the next maximum and retry.
        t->onPostError = [this, t](DataSet &, const std::exception &e, DataAction &action) {
            auto *db = dynamic_cast<const DbError *>(&e);
            if (db && db->constraintName().startsWith(QLatin1String("PK_")) && t->state() == DataSetState::Insert) {
                (*t)[QStringLiteral("CODIGO")].setAsInteger(maximoCodigo(*t) + 1);
                action = DataAction::Retry;
            }
        };
    }
}

void TDMEmp::configuraTablas(Table &empresa, Table &ejercicio)
{
    empresa.setTableName(QStringLiteral("TEMPRESA"));
    empresa.setIndexFieldNames(QStringLiteral("CODIGO"));
    ejercicio.setTableName(QStringLiteral("TEJERCICIO"));
    ejercicio.setIndexFieldNames(QStringLiteral("CODIGO"));
    ejercicio.setMasterSource(&empresa);
    ejercicio.setMasterFields(QStringLiteral("CODIGO"));
    ejercicio.setDetailFields(QStringLiteral("C_EMPRESA"));
    ejercicio.setFilter(QStringLiteral("BORRADO = 0 and VISIBLE = 1"));
    ejercicio.setFiltered(true);
}

TDMEmp::~TDMEmp()
{
    CerrarEmpresas();
    if (g_dmemp == this)
        g_dmemp = nullptr;
}

QString TDMEmp::DataDir() const
{
    return m_constantes ? m_constantes->DataDir() : QString();
}

QString TDMEmp::NombreUser() const
{
    return m_dmdb.UsuarioBD().toUpper();
}

QString TDMEmp::PasswordNipreguntes() const
{
    return m_dmdb.PasswordBD();
}

void TDMEmp::enlazaCampos(DataSet &d)
{
    for (const char *nombre : {"NOMBRE", "DESCRIPCION"})
        if (Field *f = d.findField(QString::fromLatin1(nombre)))
            f->onSetText = [this](Field &campo, const QString &text) { mayusculasSetText(campo, text); };
}

void TDMEmp::mayusculasSetText(Field &f, const QString &text)
{
    TDMPadre::AsignaMayusculas(f, text);
}

void TDMEmp::TEjercicioCalcFields(DataSet &d)
{
    d[QStringLiteral("ESTADOCALC")].setValue(TIdioma::instancia().traduce(
        d[QStringLiteral("ESTADO")].asInteger() == 1 ? QStringLiteral("ABIERTO") : QStringLiteral("CERRADO")));
}

int TDMEmp::maximoCodigo(Table &t)
{
    // The whole table, not only the rows the filter or the master link show.
    return m_multi->selectValue(QStringLiteral("SELECT MAX(CODIGO) FROM %1").arg(t.tableName())).toInt();
}

void TDMEmp::NuevoCodigoAfterInsert(DataSet &d)
{
    auto &t = static_cast<Table &>(d);
    d[QStringLiteral("CODIGO")].setAsInteger(maximoCodigo(t) + 1);
}

void TDMEmp::AdelantaApertura(std::unique_ptr<PrecargaMotor> precarga)
{
    m_precarga = std::move(precarga);
}

void TDMEmp::PreparaApertura(Connection &conexion)
{
    // Before any table is used on this attachment, as AbrirEmpresas does.
    ActualizacionEmpresas::aplica(conexion);
    // Closed again before the hand-over, which takes no open work: their statements stay prepared
    // in the connection's cache.
    Table empresa(conexion), ejercicio(conexion);
    configuraTablas(empresa, ejercicio);
    empresa.open();
    ejercicio.open();
    ejercicio.close();
    empresa.close();
    Transaction &tx = conexion.defaultTransaction();
    if (tx.inTransaction())
        tx.commit();
}

bool TDMEmp::EsperaMotor()
{
    if (!m_precarga)
        return false;
    m_precarga->esperaAdjunto();
    return true;
}

void TDMEmp::AbrirEmpresas()
{
    CerrarEmpresas();
    const QString ruta = DataDir() + QString::fromLatin1(kFicheroMultiEmpresa);
    {
        // The attachment made in advance becomes this one; one that cannot (another file, or it
        // failed) is let go here, before the upgrade below alters any table.
        const auto soltarPrecarga = qScopeGuard([this] { m_precarga.reset(); });
        try {
            if (Connection::isLocalPath(ruta) && !QFileInfo::exists(ruta))
                throw TErrorConexion(TraduceMensajeFmt(QStringLiteral("RSE_ADM_NO_EXISTE_BASE_DATOS"), {ruta}));
            m_multi->setDatabase(ruta);
            m_multi->setUser(QStringLiteral("SYSDBA"));
            m_multi->setPassword(Connection::isLocalPath(ruta) ? QString() : m_dmdb.ClaveAdministrador());
            if (m_precarga)
                m_precarga->entrega(*m_multi);
            m_multi->connect();
        } catch (const std::exception &e) {
            m_multi->disconnect();
            throw TErrorConexion(TraduceMensajeFmt(QStringLiteral("RSE_NO_CONECTA_EMPRESAS"), {textoError(e)}));
        }
    }
    // Before the tables open: the engine refuses to alter a table this attachment has used.
    ActualizacionEmpresas::aplica(*m_multi);
    TEmpresa.open();
    TEjercicio.open();
    if (TEmpresa.isEmpty())
        throw TErrorConexion(TraduceMensaje(QStringLiteral("RSE_EMPRESAS_NINGUNA")));
}

void TDMEmp::CerrarEmpresas()
{
    TEjercicio.close();
    TEmpresa.close();
    m_multi->disconnect();
}

void TDMEmp::PosicionaEjercicioActual()
{
    try {
        TEjercicio.refresh();
        if (m_datos && m_datos->CodigoEmpresa != 0 && m_datos->CodigoEjercicio != 0) {
            if (!TEmpresa.locate(QStringLiteral("CODIGO"), m_datos->CodigoEmpresa))
                throw TErrorConexion(TraduceMensaje(QStringLiteral("RSE_EMPRESA_ACTUAL_SIN_ACCESO")));
            if (!TEjercicio.locate(QStringLiteral("CODIGO"), m_datos->CodigoEjercicio))
                throw TErrorConexion(TraduceMensaje(QStringLiteral("RSE_EJERCICIO_ACTUAL_SIN_ACCESO")));
        }
    } catch (...) {
        desconectar_ejercicio();
        throw;
    }
}

void TDMEmp::SituaEnEjercicioActual()
{
    if (!m_datos || m_datos->CodigoEmpresa == 0 || m_datos->CodigoEjercicio == 0 || !TEmpresa.active())
        return;
    try {
        if (TEmpresa.locate(QStringLiteral("CODIGO"), m_datos->CodigoEmpresa) && TEjercicio.active())
            TEjercicio.locate(QStringLiteral("CODIGO"), m_datos->CodigoEjercicio);
    } catch (...) {
        // A failed search leaves the tables where they are.
    }
}

void TDMEmp::desconectar_ejercicio()
{
    m_dmdb.DesconectarEjercicio();
}

void TDMEmp::llenaDatosEmpresa()
{
    if (!m_datos)
        return;
    TDatosEmpresa d = *m_datos;
    auto s = [this](const char *n) { return TEmpresa[QString::fromLatin1(n)].asString(); };
    d.CodigoEmpresa = TEmpresa[QStringLiteral("CODIGO")].asInteger();
    d.CodigoEjercicio = TEjercicio[QStringLiteral("CODIGO")].asInteger();
    d.DigitosN3 = TEmpresa[QStringLiteral("DIGITOSN3")].asInteger();
    d.DigitosN4 = TEmpresa[QStringLiteral("DIGITOSN4")].asInteger();
    d.DigitosN5 = TEmpresa[QStringLiteral("DIGITOSN5")].asInteger();
    d.NombreEmpresa = s("RAZONSOCIAL");
    d.AliasEmpresa = s("NOMBRE");
    d.DescripcionEjercicio = TEjercicio[QStringLiteral("DESCRIPCION")].asString();
    d.NifEmpresa = s("NIF");
    d.Direccion = s("DOMICILIO");
    d.Poblacion = s("POBLACION");
    d.Provincia = s("PROVINCIA");
    d.cp = s("CPOSTAL");
    d.telf = s("TELEFONO");
    // A company without a logo must not show the previous company's.
    d.Logotipo = QImage();
    if (!TEmpresa[QStringLiteral("LOGOTIPO")].isNull())
        d.Logotipo.loadFromData(TEmpresa[QStringLiteral("LOGOTIPO")].asBytes());
    d.DirectorioContabilidad = s("DIRCONTABILIDAD");
    *m_datos = d;
}

namespace {

bool mismoValor(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

} // namespace

bool TDMEmp::copiaEmpresaEjercicio(DataSet &destino)
{
    // The row as it is now: another workstation may have written it since it was read.
    if (destino.isEditing())
        destino.cancel();
    if (!destino.active())
        destino.open();
    else
        destino.refresh();
    const bool nueva = destino.isEmpty();
    if (nueva)
        destino.append();
    else
        destino.edit();
    bool cambia = nueva;
    const auto copia = [&](Field &g, const QVariant &valor) {
        const QVariant antes = g.value();
        g.setValue(valor);
        if (!mismoValor(antes, g.value()))
            cambia = true;
    };
    // Year first, then company: where both have a column the company's value wins.
    for (Table *origen : {&TEjercicio, &TEmpresa})
        for (int i = 0; i < origen->fieldCount(); ++i) {
            Field *f = origen->field(i);
            if (f->kind() != FieldKind::Data)
                continue;
            if (Field *g = destino.findField(f->fieldName()))
                copia(*g, f->value());
        }
    copia(destino[QStringLiteral("C_EJERCICIO")], TEjercicio[QStringLiteral("CODIGO")].value());
    // Every TicketBAI record of a till locks this row as its chain head: a log-in that has nothing
    // new to say leaves it alone.
    if (!cambia) {
        destino.cancel();
        return false;
    }
    try {
        destino.post();
    } catch (const DbError &e) {
        destino.cancel();
        // Another workstation wrote the row between the reading above and this writing: the same
        // meeting as an engine's update conflict, and retried as one.
        if (e.entries().isEmpty() && e.message() == Textos::texto("RSE_BD_MODIFICADO_OTRO"))
            throw DbError(e.message(), {DbStatusEntry{kConflictoActualizacion, {}, e.message()}});
        throw;
    }
    return true;
}

void TDMEmp::reconectaPrevio(const QString &ruta)
{
    try {
        m_dmdb.ConectarEjercicio(ruta, NombreUser(), PasswordNipreguntes());
        if (ReabrirModuloPrincipal)
            ReabrirModuloPrincipal();
    } catch (const std::exception &e) {
        m_dmdb.DesconectarEjercicio();
        throw TErrorConexion(TraduceMensajeFmt(QStringLiteral("RSE_NO_REABRE_EJERCICIO"), {ruta, textoError(e)}));
    }
}

// A year whose upgrade did not finish (a cut run, or scripts of this version not applied) is
// finished here, before anything of it is opened and over a connection of the upgrade's own, since
// tables in use could not be changed. A schema that is still not the current one is said and kept
// in TDMDB, which refuses sales on it.
void TDMEmp::terminaActualizacion(const QString &ruta)
{
    m_dmdb.DiferenciasEsquema.clear();
    TActualizadorDB::Estado estado;
    try {
        estado = TActualizadorDB::estado(m_dmdb.Ejercicio(), SchemaBuilder::upgradeCodes());
    } catch (const DbError &e) {
        // Not a year of this program (no versions table): said, not opened.
        m_dmdb.DesconectarEjercicio();
        throw TErrorConexion(TraduceMensajeFmt(QStringLiteral("RSE_ACT_TVERSIONES"), {ruta, e.message()}));
    }
    if (estado == TActualizadorDB::Estado::AlDia)
        return;
    const QString atencion = TIdioma::instancia().traduce(QStringLiteral("Atención"));
    DialogService::instance().messageBox(
        atencion,
        TraduceMensaje(estado == TActualizadorDB::Estado::Cortada ? QStringLiteral("RSE_ACT_CORTADA")
                                                                   : QStringLiteral("RSE_ACT_ATRASADA")),
        MsgBox::Ok | MsgBox::IconInformation);
    m_dmdb.DesconectarEjercicio();
    TActualizadorDB act;
    act.leerCredenciales(TLocalConfig::Global());
    act.alAnotarError = [](const QString &l) { TUtilFicheros::log(QStringLiteral("Actualización: ") + l); };
    act.actualizarEjercicio(ruta);
    m_dmdb.ConectarEjercicio(ruta, NombreUser(), PasswordNipreguntes());
    m_dmdb.DiferenciasEsquema = act.diferenciasEsquema;
    auto lista = [](const QStringList &l) {
        const int n = 20;
        QString r = QStringLiteral("\n\n") + l.mid(0, n).join(QLatin1Char('\n'));
        if (l.size() > n)
            r += QStringLiteral("\n...");
        return r;
    };
    if (!act.diferenciasEsquema.isEmpty())
        DialogService::instance().messageBox(
            atencion, TraduceMensajeFmt(QStringLiteral("RSE_ACT_ESQUEMA_SIN_VENTAS"), {lista(act.diferenciasEsquema)}),
            MsgBox::Ok | MsgBox::IconError);
    else if (!act.lineasError.isEmpty())
        DialogService::instance().messageBox(
            atencion, TraduceMensajeFmt(QStringLiteral("RSE_ACT_TERMINADA_CON_ERRORES"), {lista(act.lineasError)}),
            MsgBox::Ok | MsgBox::IconWarning);
}

void TDMEmp::conectar_ejercicio(const QString &ruta)
{
    // What a cancelled login goes back to.
    const QString previa = m_dmdb.EjercicioConectado() ? m_dmdb.Ejercicio().database() : QString();
    const TDatosEmpresa datosPrevios = m_datos ? *m_datos : TDatosEmpresa();
    // Failures of the connection itself are raised unchanged.
    m_dmdb.ConectarEjercicio(ruta, NombreUser(), PasswordNipreguntes());
    terminaActualizacion(ruta);
    // The login's audit row and everything the main module opens already name the year being
    // entered; a failure puts the previous company record back.
    try {
        if (!TEmpresa.active() || !TEjercicio.active() || TEjercicio.isEmpty())
            throw TErrorConexion(TraduceMensaje(QStringLiteral("RSE_SIN_EJERCICIO_SELECCIONADO")));
        llenaDatosEmpresa();
        if (AbrirModuloPrincipal)
            AbrirModuloPrincipal();
        Transaction &tx = m_dmdb.DBFArvelo.transaction();
        TransactionGuard guard(tx);
        std::unique_ptr<Table> propia;
        DataSet *destino = TablaEmpresaEjercicio ? TablaEmpresaEjercicio() : nullptr;
        if (!destino) {
            propia = std::make_unique<Table>(m_dmdb.Ejercicio());
            propia->setTableName(QStringLiteral("TEMPRESA_EJERCICIO"));
            destino = propia.get();
        }
        try {
            // Workstations starting together, or a till's sale holding the row, meet here.
            ConflictRetry::Ejecutar(tx, [&] { copiaEmpresaEjercicio(*destino); }, ConflictRetry::Repetible());
        } catch (...) {
            if (destino->isEditing())
                destino->cancel();
            throw;
        }
        guard.commit();
    } catch (const SilentAbort &) {
        // The user cancelled the login: the year that was open before stays open, its user logged in.
        m_dmdb.DesconectarEjercicio();
        if (m_datos)
            *m_datos = datosPrevios;
        if (!previa.isEmpty())
            reconectaPrevio(previa);
        throw;
    } catch (const std::exception &e) {
        if (m_datos)
            *m_datos = datosPrevios;
        const QString texto = QStringLiteral("Error al intentar conectar al ejercicio.\"%1\"\nDebido al error :\n\n%2")
                                  .arg(ruta, textoError(e));
        // Nothing stays half-connected: the year is either fully open or closed.
        m_dmdb.DesconectarEjercicio();
        throw TErrorConexion(texto);
    }
}
