#include "data/UUtil2.h"
#include "core/PresentacionCampos.h"
#include "platform/db/ConflictRetry.h"
#include "core/TIdioma.h"

#include "core/TConstantes.h"
#include "data/DbContext.h"
#include "data/EDBNoTienePermisos.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Statement.h"
#include "platform/db/Table.h"

#include <firebird/Interface.h>

#include <QRegularExpression>

namespace {

[[noreturn]] void LanzaUUtil2(const QString &mensaje)
{
    throw DataSetError(mensaje);
}

void Vincula(Statement &st, const QVariantList &params)
{
    for (int i = 0; i < params.size() && i < st.paramCount(); ++i)
        st.setParam(i, params[i]);
}

// Names that code puts into SQL text (tables, columns): plain identifiers only.
QString Identificador(const QString &nombre)
{
    static const QRegularExpression valido(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    const QString n = nombre.trimmed();
    if (!valido.match(n).hasMatch())
        LanzaUUtil2(TraduceMensajeFmt(QStringLiteral("RSE_NOMBRE_TABLA_CAMPO"), {nombre}));
    return n.toUpper();
}

Transaction *TransaccionDe(const Table &tabla)
{
    return tabla.transaction() ? tabla.transaction() : &tabla.connection().defaultTransaction();
}

QVariant PrimerValor(const Table &tabla, const QString &sql, const QVariantList &params)
{
    QVariant v;
    DbContext::enTransaccion(tabla.connection(), TransaccionDe(tabla), Transaction::Isolation::ReadOnly, false,
                             [&](Transaction &t) {
                                 Statement st(tabla.connection(), &t);
                                 st.prepare(sql);
                                 Vincula(st, params);
                                 st.execute();
                                 Row fila;
                                 if (st.fetch(fila) && !fila.isEmpty())
                                     v = fila.first();
                                 st.close();
                             });
    return v;
}

QString Ruta(const QString &fichero)
{
    TConstantes *c = TConstantes::Global();
    return (c ? c->DirIni() : QString()) + fichero;
}

} // namespace

// ---------------------------------------------------------------- query helpers

void CargaResultado(Connection &conexion, Transaction &transaccion, const QString &sql,
                    const QVariantList &params, MemDataSet &destino)
{
    Statement st(conexion, &transaccion);
    st.prepare(sql);
    Vincula(st, params);
    st.execute();
    QList<Row> filas;
    QList<FieldDef> campos;
    if (st.isSelect()) {
        campos = st.fields();
        st.fetchRows(filas, -1);
        st.close();
    } else if (!st.outputRow().isEmpty()) {
        // EXECUTE PROCEDURE with outputs: one row of them.
        campos = st.fields();
        filas << st.outputRow();
    }
    destino.close();
    destino.loadRows(campos, filas);
    destino.first();
}

QString ValorCampoConsulta(const QString &sql, int Index, const QVariantList &params)
{
    DbContext &ctx = DbContext::Actual();
    MemDataSet resultado;
    ctx.enTransaccion(Transaction::Isolation::ReadOnly, false, [&](Transaction &t) {
        CargaResultado(ctx.conexion(), t, sql, params, resultado);
    });
    if (Index < 0 || resultado.fieldCount() < Index + 1)
        LanzaUUtil2(TraduceMensaje(QStringLiteral("RSE_NO_HAY_TANTOS_CAMPOS")));
    if (resultado.isEmpty())
        return QString();
    return resultado.field(Index)->asString();
}

int EjecutaSQLBaseDatos(const QString &baseDatos, const QStringList &lineas, const QVariantList &params)
{
    Q_UNUSED(baseDatos);
    Connection &db = DbContext::Actual().conexion();
    // The main connection's default transaction: joined when started, else the statement commits
    // by itself.
    Statement st(db);
    st.prepare(lineas.join(QLatin1Char('\n')));
    Vincula(st, params);
    st.execute();
    const int filas = st.rowsAffected();
    st.close();
    return filas;
}

int EjecutaSQL(const QString &sql, const QVariantList &params)
{
    return EjecutaSQLBaseDatos(QString(), QStringList{sql}, params);
}

void EjecutaSQLTransaccion(const QString &database, const QString &sql, const QVariantList &params)
{
    Q_UNUSED(database);
    DbContext &ctx = DbContext::Actual();
    ctx.enTransaccion(Transaction::Isolation::ReadCommitted, true, [&](Transaction &t) {
        Statement st(ctx.conexion(), &t);
        st.prepare(sql);
        Vincula(st, params);
        st.execute();
        st.close();
    });
}

int MaximoCampo(const Table &tabla, const QString &campo)
{
    const QString sql = QStringLiteral("select Max(%1) from %2").arg(Identificador(campo), Identificador(tabla.tableName()));
    const QVariant v = PrimerValor(tabla, sql, {});
    return v.isNull() ? 0 : v.toInt();
}

int CuentaRegistros(const Table &tabla, const QString &campo, int valor)
{
    const QString sql = QStringLiteral("Select count(*) from %1 where %2 = ?")
                            .arg(Identificador(tabla.tableName()), Identificador(campo));
    return PrimerValor(tabla, sql, {valor}).toInt();
}

// ---------------------------------------------------------------- error translation

namespace {

bool EsCodigo(qint64 c, std::initializer_list<qint64> lista)
{
    for (qint64 x : lista)
        if (c == x)
            return true;
    return false;
}

// The references a till writes at every sale (ticket to series, line to article) are checked by
// triggers, not declared keys, so a till never waits for another till's series or article row.
// Their refusal is this exception, raised with the words of the key it stands for (its INTEG_
// number, "references are present" on a parent's delete): the user hears what the key said.
bool EsClaveDeTrigger(const DbError &e)
{
    return e.exceptionName() == QLatin1String("ECLAVEAJENA");
}

// The access layer's entry for the engine's first error code.
int CodigoCapa(const DbError &e)
{
    if (EsClaveDeTrigger(e))
        return CodigoErrorBD::ClaveAjena;
    const qint64 c = e.code();
    if (EsCodigo(c, {isc_unique_key_violation, isc_no_dup}))
        return CodigoErrorBD::ClaveDuplicada;
    if (c == isc_foreign_key)
        return CodigoErrorBD::ClaveAjena;
    if (c == isc_not_valid)
        return CodigoErrorBD::ValorNoValido;
    if (c == isc_no_priv)
        return CodigoErrorBD::SinPermisos;
    return CodigoErrorBD::ErrorSQL;
}

// Native code of the server's entry: lost connections count as -903 whatever the engine says.
int CodigoNativo(const DbError &e)
{
    if (e.connectionLost())
        return -903;
    if (EsClaveDeTrigger(e))
        return -530;
    if (EsCodigo(e.code(), {isc_deadlock, isc_lock_conflict, isc_update_conflict}))
        return -913;
    return e.sqlCode();
}

} // namespace

QList<EntradaErrorBD> EntradasErrorBD(const std::exception &E)
{
    const auto *db = dynamic_cast<const DbError *>(&E);
    if (!db || db->entries().isEmpty())
        return {};
    const bool deTrigger = EsClaveDeTrigger(*db);
    const QString texto = deTrigger ? db->exceptionMessage() : db->message();
    const QString primera = deTrigger ? texto : db->entries().first().message;
    QList<EntradaErrorBD> r;
    const int capa = CodigoCapa(*db);
    r.append(EntradaErrorBD{capa, 0, capa == CodigoErrorBD::ErrorSQL ? QStringLiteral("General SQL error.") : primera});
    r.append(EntradaErrorBD{CodigoErrorBD::ErrorSQL, CodigoNativo(*db), texto});
    return r;
}

QString MensajeError(const std::exception &E)
{
    if (const auto *db = dynamic_cast<const DbError *>(&E))
        return db->message();
    if (const auto *ds = dynamic_cast<const DataSetError *>(&E))
        return ds->message();
    return QString::fromUtf8(E.what());
}

QString ExtraeTexto(const QString &texto, const QString &prefijo, const QString &terminadores)
{
    const int p = texto.indexOf(prefijo);
    int i = p >= 0 ? p + int(prefijo.size()) : int(prefijo.size()) - 1;
    if (i < 0)
        i = 0;
    QString r;
    while (i < texto.size() - 1 && !terminadores.contains(texto.at(i))) {
        r += texto.at(i);
        ++i;
    }
    return r;
}

int NumeroRestriccion(const QString &mensaje)
{
    bool ok = false;
    const int n = ExtraeTexto(mensaje, QStringLiteral("INTEG_"), QStringLiteral(" \"")).toInt(&ok);
    return ok ? n : -1;
}

QString TextoRestriccion(int n, const QString &mensajeMotor)
{
    auto en = [n](std::initializer_list<int> lista) {
        for (int x : lista)
            if (x == n)
                return true;
        return false;
    };
    auto entre = [n](int a, int b) { return n >= a && n <= b; };

    if (n == -11)
        return QStringLiteral("El código interno de la forma de pago ya existe");
    if (n == -4)
        return QStringLiteral("El tipo de IVA del artículo no es correcto o está sin definir");
    if (n == -2)
        return QStringLiteral("La Fecha de vencimiento no puede ser anterior a la Fecha de expedición");
    if (n == -1)
        return QStringLiteral("El código primario interno del informe ya existe o es incorrecto");
    if (n == 2)
        return QStringLiteral("El código interno del informe ya existe");
    if (en({3, 5, 12, 13, 115, 167, 168, 176, 177, 187, 192, 196, 197, 202, 222, 225}) || entre(8, 10)
        || entre(15, 19) || entre(21, 24) || entre(27, 32) || entre(34, 43) || entre(46, 49))
        return QStringLiteral("El código ya existe");
    if (n == 4)
        return QStringLiteral("El número de albarán ya existe");
    if (en({6, 58, 78, 101, 105, 114, 174, 185, 188, 193}) || entre(137, 139))
        return QStringLiteral("El código del artículo no es correcto");
    if (n == 7)
        return QStringLiteral("Este código de artículo ya existe");
    if (n == 14)
        return QStringLiteral("El código interno de la línea de detalle ya existe");
    if (en({51, 53, 57, 70, 76, 83, 104, 171, 180, 205, 229}))
        return QStringLiteral("La forma de pago no es correcta o está sin definir");
    if (en({52, 55, 99, 102, 179, 204, 228}))
        return QStringLiteral("El cliente no es correcto");
    if (en({54, 62, 121, 169, 178, 217, 227}))
        return QStringLiteral("La serie no es correcta");
    if (en({56, 60, 75}))
        return QStringLiteral("El código interno de factura no es correcto, verifique los datos de la factura");
    if (en({59, 79, 100, 106, 113, 173, 184}))
        return QStringLiteral("Esta línea de detalle no se corresponde con un número válido");
    if (en({61, 80, 122}))
        return QStringLiteral("El Banco no es correcto");
    if (en({64, 65, 71, 133, 140, 175, 186}))
        return QStringLiteral("El tipo de IVA no es correcto o está sin definir");
    if (en({66, 68, 69, 73, 77, 81, 84, 103, 123, 172, 182}))
        return QStringLiteral("La divisa no es correcta");
    if (en({72, 87}))
        return QStringLiteral("El código de listado no es correcto");
    if (en({74, 82, 170}))
        return QStringLiteral("El proveedor no es correcto");
    if (n == 85)
        return QStringLiteral("El Tipo de Movimiento no es correcto o está sin definir");
    if (en({88, 90, 91, 110, 111, 181, 207, 216, 231}))
        return QStringLiteral("El Agente no es correcto");
    if (en({89, 92}))
        return QStringLiteral("La Zona no es correcta");
    if (n == 97)
        return QStringLiteral("Debe seleccionar un banco/caja para cada forma de pago");
    if (n == 98)
        return QStringLiteral("El código de cobro no es correcto");
    if (en({194, 212}) || entre(127, 131))
        return QStringLiteral("El artículo no está dado de alta en este almacén");
    if (n == 132)
        return QStringLiteral("El código externo debe estar entre 1 y 4");
    if (n == 150)
        return QStringLiteral("La agencia no puede tener mas de 4 dígitos");
    if (n == 151)
        return QStringLiteral("La entidad no puede tener mas de 4 dígitos");
    if (n == 152)
        return QStringLiteral("El dígito de control no puede tener mas de 2 dígitos");
    if (n == 160)
        return QStringLiteral("La tarifa debe encontrarse entre 1 y 10");
    if (n == 189)
        return QStringLiteral("El artículo no esta dado de alta en el Almacén de Origen");
    if (n == 191)
        return QStringLiteral("El artículo no esta dado de alta en el Almacén de Destino");
    if (en({223, 226}))
        return QStringLiteral("El código de cierre no es correcto");
    const QString frase = TextoRechazoMotor(mensajeMotor);
    if (!frase.isEmpty())
        return frase;
    return QStringLiteral("Error sin definir: \"") + mensajeMotor + QLatin1Char('"');
}

QList<QPair<QString, QString>> ValoresProblematicos(const QString &mensaje)
{
    // "Problematic key value is ("C_ALMACENDEFECTO" = 99)", several columns joined by ", ".
    static const QRegularExpression valor(QStringLiteral("\"([^\"]+)\"\\s*=\\s*('(?:[^']|'')*'|[^,)]*)"));
    QList<QPair<QString, QString>> r;
    const int p = int(mensaje.indexOf(QLatin1String("Problematic key value is (")));
    if (p < 0)
        return r;
    for (auto it = valor.globalMatch(mensaje, p); it.hasNext();) {
        const auto m = it.next();
        QString v = m.captured(2).trimmed();
        if (v.size() >= 2 && v.startsWith(u'\'') && v.endsWith(u'\''))
            v = v.mid(1, v.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        r.append({m.captured(1), v});
    }
    return r;
}

QString RotuloColumnaMotor(const QString &columna)
{
    // The engine names a column as "TABLE"."COLUMN": the user knows it by its caption.
    const QString c = columna.section(QLatin1Char('.'), -1).remove(QLatin1Char('"')).trimmed();
    return PresentacionCampos::Rotulo(c, QString());
}

QString TextoRechazoMotor(const QString &mensaje)
{
    const QList<QPair<QString, QString>> valores = ValoresProblematicos(mensaje);
    QStringList campos, datos;
    for (const auto &v : valores) {
        campos << RotuloColumnaMotor(v.first);
        datos << v.second;
    }
    const QString campo = campos.join(QStringLiteral(", "));
    const QString dato = datos.join(QStringLiteral(", "));
    if (mensaje.contains(QLatin1String("FOREIGN KEY"), Qt::CaseInsensitive)) {
        if (mensaje.contains(QLatin1String("references are present"), Qt::CaseInsensitive))
            return valores.isEmpty() ? TraduceMensaje(QStringLiteral("RSE_REGISTRO_RELACIONADO"))
                                     : TraduceMensajeFmt(QStringLiteral("RSE_BD_REGISTRO_RELACIONADO_VALOR"), {campo, dato});
        return valores.isEmpty() ? TraduceMensaje(QStringLiteral("RSE_BD_CLAVE_AJENA"))
                                 : TraduceMensajeFmt(QStringLiteral("RSE_BD_CLAVE_AJENA_VALOR"), {dato, campo});
    }
    if (mensaje.contains(QLatin1String("UNIQUE KEY"), Qt::CaseInsensitive) && !valores.isEmpty())
        return TraduceMensajeFmt(QStringLiteral("RSE_BD_UNICO_VALOR"), {dato, campo});
    // The engine's first line names all three ("numeric overflow, or string truncation"): the
    // line after it says which one happened.
    if (mensaje.contains(QLatin1String("numeric value is out of range"), Qt::CaseInsensitive)
        || mensaje.contains(QLatin1String("numeric overflow"), Qt::CaseInsensitive)
               && !mensaje.contains(QLatin1String("string right truncation"), Qt::CaseInsensitive))
        return TraduceMensaje(QStringLiteral("RSE_BD_NUMERO_GRANDE"));
    if (mensaje.contains(QLatin1String("string right truncation"), Qt::CaseInsensitive)
        || mensaje.contains(QLatin1String("string truncation"), Qt::CaseInsensitive)) {
        static const QRegularExpression longitud(QStringLiteral("expected length (\\d+), actual (\\d+)"));
        const auto m = longitud.match(mensaje);
        if (m.hasMatch())
            return TraduceMensajeFmt(QStringLiteral("RSE_BD_TEXTO_LARGO"), {m.captured(2), m.captured(1)});
        return TraduceMensaje(QStringLiteral("RSE_BD_TEXTO_LARGO_SIN_DATOS"));
    }
    if (mensaje.contains(QLatin1String("validation error for column"), Qt::CaseInsensitive)) {
        const QString columna = ExtraeTexto(mensaje, QStringLiteral("column "), QStringLiteral(" ,"));
        const QString v = ExtraeTexto(mensaje, QStringLiteral("value \""), QStringLiteral("\""));
        if (v == QLatin1String("*** null ***"))
            return TraduceMensajeFmt(QStringLiteral("RSE_BD_CAMPO_OBLIGATORIO"), {RotuloColumnaMotor(columna)});
        return TraduceMensajeFmt(QStringLiteral("RSE_VALOR_CAMPO"), {v, RotuloColumnaMotor(columna)});
    }
    return QString();
}

int NumeroExcepcion(const QString &mensaje)
{
    bool ok = false;
    const int n = ExtraeTexto(mensaje, QStringLiteral("exception "), QStringLiteral("\n")).trimmed().toInt(&ok);
    return ok ? n : -1;
}

QString TextoExcepcion(int numero, const QString &mensajeMotor)
{
    switch (numero) {
    case 1: return QStringLiteral("El artículo no es válido");
    case 2: return QStringLiteral("El albarán ya está contenido en una factura y no se puede modificar");
    case 3: return QStringLiteral("El pedido ya está contenido en una factura y no se puede modificar");
    case 4:
        return QStringLiteral("Al modificar la factura ha intentado borrar un Documento de cobro que ya se encuentra "
                              "en un cobro. Modifique el cobro para poder realizar los cambios");
    case 5: return QStringLiteral("El Cliente no existe");
    case 6: return QStringLiteral("El Proveedor no existe");
    default: return mensajeMotor;
    }
}

void TraduceErrorServidor(const QList<EntradaErrorBD> &entradas)
{
    if (entradas.isEmpty())
        return;
    const EntradaErrorBD &e1 = entradas.first();
    const bool hay2 = entradas.size() > 1;
    const QString m2 = hay2 ? entradas[1].Mensaje : QString();

    if (e1.SubCodigo() == 3 && hay2) {
        const int nativo = entradas[1].Nativo;
        if (nativo == -903) {
            // Not every network error names the host ("Error writing data to the connection."):
            // without one the user hears of the lost server, never a cut piece of the engine's text.
            if (!m2.contains(QStringLiteral("host ")))
                LanzaUUtil2(TraduceMensaje(QStringLiteral("RSE_CONEXION_PERDIDA_SERVIDOR")));
            QString host = ExtraeTexto(m2, QStringLiteral("host "), QStringLiteral(" "));
            host.remove(QLatin1Char('"'));
            while (host.endsWith(QLatin1Char('.')) || host.endsWith(QLatin1Char(',')))
                host.chop(1);
            LanzaUUtil2(TraduceMensajeFmt(QStringLiteral("RSE_CANALIZACION_CERRANDO"), {host}));
        }
        if (nativo == -836)
            LanzaUUtil2(TextoExcepcion(NumeroExcepcion(m2), m2));
        if (nativo == -913)
            LanzaUUtil2(TraduceMensaje(QStringLiteral("RSE_REGISTRO_BLOQUEADO")));
        // A refusal the user caused (a text too long, a number too big) is told as what it is,
        // whatever constraint number rule would say of a message without one.
        const int numero = NumeroRestriccion(m2);
        if (numero < 0) {
            const QString frase = TextoRechazoMotor(m2);
            if (!frase.isEmpty())
                LanzaUUtil2(frase);
        }
        LanzaUUtil2(TextoRestriccion(numero, m2));
    }
    if (e1.Categoria() == 38 && hay2) {
        switch (e1.SubCodigo()) {
        case 1: {
            const QString nombre = ExtraeTexto(m2, QStringLiteral("constraint \""), QStringLiteral(" \""));
            if (nombre == QLatin1String("FACTUNICA"))
                LanzaUUtil2(TraduceMensaje(QStringLiteral("RSE_FACTURA_EXISTE_SERIE")));
            LanzaUUtil2(TextoRestriccion(NumeroRestriccion(m2), m2));
        }
        case 4: {
            const QString valor = ExtraeTexto(m2, QStringLiteral("value \""), QStringLiteral("\""));
            const QString columna = ExtraeTexto(m2, QStringLiteral("column "), QStringLiteral(" ,"));
            // An empty required column is no wrong value: the user is told to fill it.
            if (valor == QLatin1String("*** null ***"))
                LanzaUUtil2(TraduceMensajeFmt(QStringLiteral("RSE_BD_CAMPO_OBLIGATORIO"), {RotuloColumnaMotor(columna)}));
            LanzaUUtil2(TraduceMensajeFmt(QStringLiteral("RSE_VALOR_CAMPO"), {valor, RotuloColumnaMotor(columna)}));
        }
        case 5:
            LanzaUUtil2(TextoRestriccion(NumeroRestriccion(m2), m2));
        default:
            break;
        }
    }
    if (e1.Categoria() == 34 && e1.SubCodigo() == 4)
        LanzaUUtil2(TraduceMensaje(QStringLiteral("RSE_REGISTRO_MOVIDO")));
    if (e1.Codigo == CodigoErrorBD::SinPermisos)
        throw EDBNoTienePermisos();
}

int TraduceErrorBD(const std::exception &E)
{
    return TraduceErrorBD(E, EntradasErrorBD(E));
}

int TraduceErrorBD(const std::exception &E, const QList<EntradaErrorBD> &entradas)
{
    if (entradas.isEmpty())
        return -1;
    // Inside a retried step a conflict is the retry's: translated, it would stop the step as an error.
    if (ConflictRetry::EnPaso() && ConflictRetry::EsConflicto(E))
        if (const auto *motor = dynamic_cast<const DbError *>(&E))
            throw *motor;
    DbContext *ctx = DbContext::Global();
    // A row another workstation held past the wait: the user is told which document holds it
    // when its holder named one.
    if (ctx && ctx->Complete() && ConflictRetry::EsConflicto(E)) {
        const QString titular = ConflictRetry::TitularBloqueo(ctx->conexion(), E);
        if (!titular.isEmpty())
            LanzaUUtil2(TraduceMensajeFmt(QStringLiteral("RSE_CONFLICTO_DOCUMENTO"), {titular}));
    }
    // An article sold on an emitted ticket or invoice keeps its reference: the user is told why.
    if (const auto *motor = dynamic_cast<const DbError *>(&E); motor && motor->exceptionName() == QLatin1String("EREFERENCIAEMITIDA"))
        LanzaUUtil2(TraduceMensaje(QStringLiteral("RSE_REFERENCIA_EMITIDA_TBAI")));
    // An invoice's new total would rebuild receipts changed by hand: they are named.
    if (const auto *motor = dynamic_cast<const DbError *>(&E); motor && motor->exceptionName() == QLatin1String("ERECIBOSEDITADOS")) {
        const QString m = motor->exceptionMessage();
        LanzaUUtil2(TraduceMensajeFmt(QStringLiteral("RSE_FRA_RECIBOS_EDITADOS"), {m.mid(m.lastIndexOf(QLatin1Char(':')) + 1).trimmed()}));
    }
    if (ctx && !ctx->Complete()) {
        QStringList lineas;
        for (const EntradaErrorBD &e : entradas)
            lineas << QString::asprintf("%.4x [Cat:%d Sub:%d ]- (%d)  : ", e.Codigo, e.Categoria(), e.SubCodigo(), e.Nativo)
                          + e.Mensaje;
        LanzaUUtil2(lineas.join(QLatin1Char('\r')));
    }
    for (int i = 0; i < entradas.size(); ++i) {
        const EntradaErrorBD &e = entradas[i];
        if (e.Codigo == CodigoErrorBD::Omitido)
            continue;
        if (e.Codigo == CodigoErrorBD::Capacidad)
            LanzaUUtil2(QString::number(e.Codigo) + QLatin1Char(' ') + e.Mensaje);
        if (e.Nativo == 0) {
            TraduceErrorServidor(entradas.mid(i));
            return e.Codigo;
        }
    }
    return -1;
}

// ---------------------------------------------------------------- defaults

QString DivisaPorDefecto(DataSet *TDivisa)
{
    if (TDivisa) {
        if (!TDivisa->active())
            TDivisa->open();
        if (TDivisa->locate(QStringLiteral("PORDEFECTO"), 1))
            return TDivisa->fieldByName(QStringLiteral("CODIGO"))->asString();
        return QStringLiteral("PTAS");
    }
    const QString c = ValorCampoConsulta(QStringLiteral("SELECT FIRST 1 CODIGO FROM TDIVISA WHERE PORDEFECTO = 1"), 0);
    return c.isEmpty() ? QStringLiteral("PTAS") : c;
}

int IvaPorDefecto(DataSet *TIva)
{
    if (TIva) {
        if (!TIva->active())
            TIva->open();
        if (TIva->locate(QStringLiteral("PORDEFECTO"), 1))
            return TIva->fieldByName(QStringLiteral("CODIGO"))->asInteger();
        return 1;
    }
    const QString c = ValorCampoConsulta(QStringLiteral("SELECT FIRST 1 CODIGO FROM TIVA WHERE PORDEFECTO = 1"), 0);
    bool ok = false;
    const int n = c.toInt(&ok);
    return ok ? n : 1;
}

// ---------------------------------------------------------------- paths

QString RutaFicheroTicket() { return Ruta(QStringLiteral("iTicket.txt")); }
QString RutaFicheroTicket2() { return Ruta(QStringLiteral("iTicket2.txt")); }
QString RutaFicheroVale() { return Ruta(QStringLiteral("iVale.txt")); }
QString RutaFicheroCierre() { return Ruta(QStringLiteral("iCierre.txt")); }
QString RutaFicheroMovCaja() { return Ruta(QStringLiteral("iMovCaja.txt")); }
QString RutaFicheroPromocion() { return Ruta(QStringLiteral("iPromocion.txt")); }
QString RutaFicheroECP() { return Ruta(QStringLiteral("ECP.ini")); }

// ---------------------------------------------------------------- text

bool ValidaEmail(const QString &texto)
{
    if (texto.isEmpty())
        return true;
    const int arroba = int(texto.indexOf(QLatin1Char('@')));
    if (arroba < 1)
        return false;
    const QString dominio = texto.mid(arroba + 1);
    const int punto = int(dominio.indexOf(QLatin1Char('.')));
    return punto > 0 && punto < dominio.size() - 1;
}

namespace {
// Drops everything up to and including the first character of the next delimiter (nothing when
// the delimiter does not occur).
QString QuitaHastaDelimitador(const QString &s, const QString &d)
{
    const int p = int(s.indexOf(d));
    return p < 0 ? s : s.mid(p + 1);
}
} // namespace

QString CampoDelimitado(const QString &texto, const QString &delimitador, int n)
{
    if (delimitador.isEmpty())
        return QString();
    QString s = texto;
    for (int i = 1; i < n; ++i)
        s = QuitaHastaDelimitador(s, delimitador);
    const int p = int(s.indexOf(delimitador));
    if (p < 0)
        return QString();
    // 1-based position minus the delimiter's length.
    const int k = p + 1 - int(delimitador.size());
    return k > 0 ? s.left(k) : QString();
}

QString RestoTrasDelimitador(const QString &texto, const QString &delimitador, int n)
{
    if (delimitador.isEmpty())
        return texto;
    QString s = texto;
    for (int i = 0; i < n; ++i)
        s = QuitaHastaDelimitador(s, delimitador);
    return s;
}

int NumeroCampos(const QString &texto, const QString &delimitador)
{
    if (delimitador.isEmpty())
        return 0;
    const int n = int(texto.count(delimitador));
    return n == 0 ? 0 : n + 1;
}

// ---------------------------------------------------------------- dataset helpers

void OrdenarTabla(DataSet &tabla, const QString &campos)
{
    tabla.setIndexFieldNames(campos);
}

bool CampoNoNulo(const Field &campo)
{
    return !campo.isNull();
}

bool ExisteValorCampo(const Field &campo, DataSet &tabla, const QString &campoClave)
{
    if (campo.isNull())
        return false;
    if (!tabla.active())
        tabla.open();
    // A lookup: the table stays on its row (a form's header checks must not move its grids).
    return !tabla.lookup(campoClave, campo.value(), campoClave).isNull();
}
