#include "masters/parties/TServicioBIC.h"

#include "core/EUtilError.h"
#include "core/TIdioma.h"
#include "core/UUtilSepa.h"
#include "data/UUtil2.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/DataPacket.h"
#include "platform/db/Statement.h"

#include <QDate>
#include <QFileInfo>
#include <QSet>

namespace {

constexpr int kAnchoBanco = 80;
constexpr int kAnchoBIC = 11;

int columna(const DataPacket &p, const char *nombre)
{
    for (int i = 0; i < p.fields.size(); ++i)
        if (p.fields[i].def.name.compare(QLatin1String(nombre), Qt::CaseInsensitive) == 0)
            return i;
    throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_BIC_SIN_CAMPO"), {QString::fromLatin1(nombre)}));
}

// An account part as the plain digits FormatearIBAN takes; a part wider than its place would give
// another account's IBAN, so it is refused.
QString parte(const QVariant &v, int ancho, const QString &nombre)
{
    const QString t = v.typeId() == QMetaType::Double ? UUtilSepa::CuentaComoTexto(v.toDouble()) : QString::number(v.toLongLong());
    if (t.startsWith(QLatin1Char('-')) || t.size() > ancho)
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_BIC_CUENTA_MAL"), {nombre}));
    return t;
}

} // namespace

TServicioBIC::TServicioBIC(Connection &db) : m_db(db) {}

QString TServicioBIC::BICDeEntidad(int entidad) const
{
    return m_db.selectValue(QStringLiteral("SELECT BIC FROM TBIC WHERE CODIGO = ?"), {entidad}).toString().trimmed();
}

int TServicioBIC::Importar(const QString &ruta)
{
    const QFileInfo info(ruta);
    if (!info.exists())
        throw EUtilError(TraduceMensaje(QStringLiteral("RSE_BIC_NO_IMPORTA")));
    // Ten thousand entities at most (their codes are four digits): a larger file is no bank table
    // and is refused before it is read.
    if (info.size() > kMaxFichero)
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_BIC_GRANDE"), {QString::number(kMaxFichero / (1024 * 1024))}));
    // A fault the row checks find, told as it is.
    struct Rechazo {
        QString mensaje;
    };
    int cCodigo = -1, cBanco = -1, cBIC = -1;
    QList<Row> filas;
    QSet<int> codigos;
    try {
        // Every row is checked as it is read, before the table is touched.
        DataPacket::readFile(
            ruta,
            [&](const DataPacket &p) {
                try {
                    cCodigo = columna(p, "CODIGO");
                    cBanco = columna(p, "BANCO");
                    cBIC = columna(p, "BIC");
                } catch (const EUtilError &e) {
                    throw Rechazo{e.message()};
                }
            },
            [&](Row &&r) {
                bool ok = false;
                const int codigo = r.value(cCodigo).toInt(&ok);
                const QString banco = r.value(cBanco).toString();
                const QString bic = r.value(cBIC).toString().trimmed();
                if (!ok || r.value(cCodigo).isNull() || codigo < 0 || codigo > 9999 || banco.size() > kAnchoBanco
                    || bic.size() > kAnchoBIC)
                    throw Rechazo{TraduceMensajeFmt(QStringLiteral("RSE_BIC_FILA_MAL"), {r.value(cCodigo).toString()})};
                // An entity may lack its BIC; one it has is taken only in its ISO 9362 form.
                if (!bic.isEmpty() && !UUtilSepa::ValidarBIC(r.value(cBIC).toString()))
                    throw Rechazo{TraduceMensajeFmt(QStringLiteral("RSE_BIC_FILA_BIC"), {codigo, r.value(cBIC).toString()})};
                for (const QChar c : banco)
                    if (c.category() == QChar::Other_Control)
                        throw Rechazo{TraduceMensajeFmt(QStringLiteral("RSE_BIC_FILA_MAL"), {codigo})};
                if (codigos.contains(codigo))
                    throw Rechazo{TraduceMensajeFmt(QStringLiteral("RSE_BIC_REPETIDA"), {codigo})};
                codigos.insert(codigo);
                filas << Row{codigo, banco, bic};
            });
    } catch (const Rechazo &e) {
        throw EUtilError(e.mensaje);
    }
    if (filas.isEmpty())
        throw EUtilError(TraduceMensaje(QStringLiteral("RSE_TABLA_ORIGEN_VACIA")));
    ConflictRetry::Ejecutar(m_db.defaultTransaction(), [&] {
        m_db.executeSql(QStringLiteral("DELETE FROM TBIC"));
        for (const Row &r : std::as_const(filas))
            m_db.executeSql(QStringLiteral("INSERT INTO TBIC (CODIGO, BANCO, BIC) VALUES (?, ?, ?)"), {r.at(0), r.at(1), r.at(2)});
    }, ConflictRetry::UnaVez());
    return int(filas.size());
}

int TServicioBIC::CopiaLocal(const QString &ruta)
{
    DataPacket p;
    const std::tuple<const char *, FieldType, int> campos[] = {
        {"CODIGO", FieldType::Integer, 0}, {"BANCO", FieldType::String, kAnchoBanco}, {"BIC", FieldType::String, kAnchoBIC}};
    for (const auto &[nombre, tipo, ancho] : campos) {
        DataPacket::FieldInfo fi;
        fi.def.name = QString::fromLatin1(nombre);
        fi.def.type = tipo;
        fi.def.size = ancho;
        p.fields << fi;
    }
    Statement st(m_db);
    st.prepare(QStringLiteral("SELECT CODIGO, BANCO, BIC FROM TBIC ORDER BY CODIGO"));
    st.execute();
    Row f;
    while (st.fetch(f))
        p.rows << f;
    if (p.rows.isEmpty())
        throw EUtilError(TraduceMensaje(QStringLiteral("RSE_TABLA_ORIGEN_VACIA")));
    p.saveFile(ruta);
    return int(p.rows.size());
}

int TServicioBIC::ActualizarClientes()
{
    m_incidencias.clear();
    int hechos = 0;
    QString actual;
    try {
        ConflictRetry::Ejecutar(m_db.defaultTransaction(), [&] {
            m_incidencias.clear();
            hechos = 0;
            // The customers and their entity's BIC in one read, so no row is looked up one by one.
            Statement st(m_db);
            st.prepare(QStringLiteral(
                "SELECT C.CODIGO, C.RAZONSOCIAL, C.ENTIDAD, C.AGENCIA, C.DIGITOCONTROL, C.CUENTACORRIENTE, C.PAIS, B.BIC "
                "FROM TCLIENTE C JOIN TBIC B ON B.CODIGO = C.ENTIDAD "
                "WHERE (C.BIC IS NULL OR C.BIC = '') AND C.DIGITOCONTROL IS NOT NULL ORDER BY C.RAZONSOCIAL"));
            st.execute();
            Row f;
            QList<Row> filas;
            while (st.fetch(f))
                filas << f;
            const QString actualiza = QStringLiteral(
                "UPDATE TCLIENTE SET BIC = ?, IBAN = ?, PAIS = ?, FECHAFIRMAMANDATO = COALESCE(FECHAFIRMAMANDATO, ?) "
                "WHERE CODIGO = ?");
            const QDateTime mandato(QDate(2009, 10, 31), QTime(0, 0));
            int vistos = 0;
            for (const Row &r : filas) {
                if (Progreso && vistos % 100 == 0)
                    Progreso(vistos, int(filas.size()));
                ++vistos;
                actual = r.value(1).toString();
                const QString bic = r.value(7).toString().trimmed();
                if (bic.isEmpty()) {
                    m_incidencias << QStringLiteral("El cliente %1 tiene una entidad %2 que no se encuentra en la tabla BIC")
                                         .arg(actual)
                                         .arg(r.value(2).toInt(), 4, 10, QLatin1Char('0'));
                    continue;
                }
                QString pais = r.value(6).toString().trimmed();
                if (pais.isEmpty())
                    pais = QStringLiteral("ES");
                const QString entidad = QStringLiteral("%1").arg(r.value(2).toInt(), 4, 10, QLatin1Char('0'));
                // A table loaded before BICs were checked may still hold a malformed one.
                if (!UUtilSepa::ValidarBIC(bic)) {
                    m_incidencias << TraduceMensajeFmt(QStringLiteral("RSE_BIC_CLIENTE_BIC"), {actual, entidad, bic});
                    continue;
                }
                const QString iban = UUtilSepa::FormatearIBAN(parte(r.value(2), 4, QStringLiteral("Entidad")),
                                                              parte(r.value(3), 4, QStringLiteral("Agencia")),
                                                              parte(r.value(4), 2, QStringLiteral("D.C.")),
                                                              parte(r.value(5), 10, QStringLiteral("Cuenta corriente")), pais);
                // Wrong account control digits give an IBAN no bank takes: the customer is left as it was.
                if (!UUtilSepa::ValidarIBAN(iban)) {
                    m_incidencias << TraduceMensajeFmt(QStringLiteral("RSE_BIC_CLIENTE_IBAN"), {actual, iban});
                    continue;
                }
                if (m_db.executeSql(actualiza, {bic, iban, pais, mandato, r.value(0)}) == 0)
                    m_incidencias << QStringLiteral("No se encuentra el cliente %1 ").arg(actual);
                else
                    ++hechos;
            }
        }, ConflictRetry::UnaVez());
    } catch (const std::exception &e) {
        const QString motivo = MensajeError(e);
        m_incidencias << TraduceMensajeFmt(QStringLiteral("RSE_BIC_ERROR_CLIENTE"), {actual, motivo});
        throw EUtilError(m_incidencias.last());
    }
    return hechos;
}
