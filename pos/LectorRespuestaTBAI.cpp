#include "pos/LectorRespuestaTBAI.h"

#include "pos/TTicketBAI.h"

#include <QSet>
#include <QXmlStreamReader>

namespace respuesta_tbai {

[[noreturn]] void invalida(const QString &motivo)
{
    throw ETicketBAI(TEnvioTBAI::Texto("RSE_TBAI_RESPUESTA_NO_VALIDA",
                                       "La respuesta del servicio TicketBAI no es válida (%s); el registro queda "
                                       "pendiente de envío.",
                                       {motivo}));
}

class Lector
{
public:
    explicit Lector(const QByteArray &cuerpo) : m_x(cuerpo) {}

    TEnvioTBAI::Resultado lee()
    {
        TEnvioTBAI::Resultado r;
        // The prolog: declaration, comments, processing instructions; never a DTD.
        while (siguiente() != QXmlStreamReader::StartElement) {
            if (m_x.atEnd())
                fallo();
        }
        elemento(QStringLiteral("TicketBaiResponse"), QString::fromLatin1(LectorRespuestaTBAI::kEspacio), QString());
        bool salida = false;
        while (hijo(QStringLiteral("TicketBaiResponse"))) {
            elemento(QStringLiteral("Salida"), QString(), QStringLiteral("TicketBaiResponse"));
            if (salida)
                repetido(QStringLiteral("Salida"));
            salida = true;
            leeSalida(r);
        }
        if (!salida)
            falta(QStringLiteral("Salida"));
        // Only comments and blanks may follow the root; the reader refuses a second root itself.
        while (!m_x.atEnd())
            siguiente();
        if (m_x.hasError())
            fallo();
        return r;
    }

private:
    QXmlStreamReader::TokenType siguiente()
    {
        const QXmlStreamReader::TokenType t = m_x.readNext();
        if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference)
            invalida(TEnvioTBAI::Texto("RSE_TBAI_RESP_DTD", "trae una declaración DTD o entidades"));
        if (t == QXmlStreamReader::Invalid)
            fallo();
        return t;
    }

    [[noreturn]] void fallo()
    {
        invalida(TEnvioTBAI::Texto("RSE_TBAI_RESP_XML", "no es un XML bien formado, línea %s",
                                   {QString::number(m_x.lineNumber())}));
    }
    [[noreturn]] void repetido(const QString &nombre)
    {
        invalida(TEnvioTBAI::Texto("RSE_TBAI_RESP_REPETIDO", "el elemento %s está repetido", {nombre}));
    }
    [[noreturn]] void falta(const QString &nombre)
    {
        invalida(TEnvioTBAI::Texto("RSE_TBAI_RESP_FALTA", "falta el elemento %s", {nombre}));
    }

    // The current start element must be `nombre` in namespace `espacio` ("" = unqualified); `padre`
    // names where it stands ("" for the root).
    void elemento(const QString &nombre, const QString &espacio, const QString &padre)
    {
        const QString leido = m_x.name().toString();
        const QString suEspacio = m_x.namespaceUri().toString();
        if (leido != nombre) {
            if (padre.isEmpty())
                invalida(TEnvioTBAI::Texto("RSE_TBAI_RESP_RAIZ", "el elemento raíz es %s y no %s", {leido, nombre}));
            noPrevisto(leido, padre);
        }
        if (suEspacio == espacio)
            return;
        if (espacio.isEmpty())
            invalida(TEnvioTBAI::Texto("RSE_TBAI_RESP_CUALIFICADO", "el elemento %s no debe llevar espacio de nombres (lleva %s)",
                                       {leido, suEspacio}));
        if (suEspacio.isEmpty())
            invalida(TEnvioTBAI::Texto("RSE_TBAI_RESP_SIN_ESPACIO", "el elemento %s no lleva el espacio de nombres %s",
                                       {leido, espacio}));
        invalida(TEnvioTBAI::Texto("RSE_TBAI_RESP_OTRO_ESPACIO", "el elemento %s es del espacio de nombres %s y no de %s",
                                   {leido, suEspacio, espacio}));
    }

    [[noreturn]] void noPrevisto(const QString &nombre, const QString &padre)
    {
        invalida(TEnvioTBAI::Texto("RSE_TBAI_RESP_NO_PREVISTO", "el elemento %s no está previsto dentro de %s",
                                   {nombre, padre}));
    }

    // Moves to the next child element of the element being read: true on it, false on the
    // element's end. Text between children is no part of the schema.
    bool hijo(const QString &padre)
    {
        for (;;) {
            switch (siguiente()) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::EndElement:
                return false;
            case QXmlStreamReader::Characters:
                if (!m_x.isWhitespace())
                    invalida(TEnvioTBAI::Texto("RSE_TBAI_RESP_TEXTO", "hay texto suelto dentro de %s", {padre}));
                break;
            case QXmlStreamReader::EndDocument:
            case QXmlStreamReader::NoToken:
                fallo();
            default:
                break;
            }
        }
    }

    // The text of the current element, which must hold text alone.
    QString texto(const QString &nombre)
    {
        QString t;
        for (;;) {
            switch (siguiente()) {
            case QXmlStreamReader::Characters:
                t += m_x.text();
                break;
            case QXmlStreamReader::EndElement:
                return t.trimmed();
            case QXmlStreamReader::StartElement:
                invalida(TEnvioTBAI::Texto("RSE_TBAI_RESP_CONTENIDO", "el elemento %s contiene otros elementos", {nombre}));
            case QXmlStreamReader::EndDocument:
            case QXmlStreamReader::NoToken:
                fallo();
            default:
                break;
            }
        }
    }

    // A simple child of `padre`, named one of `nombres`, unqualified and not seen before in it.
    QString simple(const QString &padre, const QStringList &nombres, QSet<QString> &vistos)
    {
        const QString nombre = m_x.name().toString();
        if (!nombres.contains(nombre))
            noPrevisto(nombre, padre);
        elemento(nombre, QString(), padre);
        if (vistos.contains(nombre))
            repetido(nombre);
        vistos.insert(nombre);
        return texto(nombre);
    }

    void leeSalida(TEnvioTBAI::Resultado &r)
    {
        static const QStringList campos{QStringLiteral("IdentificadorTBAI"), QStringLiteral("FechaRecepcion"),
                                        QStringLiteral("Estado"),            QStringLiteral("Descripcion"),
                                        QStringLiteral("Azalpena"),          QStringLiteral("CSV")};
        static const QStringList validacion{QStringLiteral("Codigo"), QStringLiteral("Descripcion"), QStringLiteral("Azalpena")};
        const QString salida = QStringLiteral("Salida");
        QSet<QString> vistos;
        bool conEstado = false;
        while (hijo(salida)) {
            if (m_x.name() == u"ResultadosValidacion") {
                elemento(QStringLiteral("ResultadosValidacion"), QString(), salida);
                QSet<QString> suyos;
                QString codigo, descripcion;
                while (hijo(QStringLiteral("ResultadosValidacion"))) {
                    const QString nombre = m_x.name().toString();
                    const QString t = simple(QStringLiteral("ResultadosValidacion"), validacion, suyos);
                    if (nombre == u"Codigo")
                        codigo = t;
                    else if (nombre == u"Descripcion")
                        descripcion = t;
                }
                if (codigo.isEmpty())
                    continue;
                r.codigos << codigo;
                if (r.descripcion.isEmpty())
                    r.descripcion = (codigo + u' ' + descripcion).trimmed();
                continue;
            }
            const QString nombre = m_x.name().toString();
            const QString t = simple(salida, campos, vistos);
            if (nombre == u"Estado") {
                // The schema's two states: received (with or without warnings) and refused.
                if (t != u"00" && t != u"01")
                    invalida(TEnvioTBAI::Texto("RSE_TBAI_RESP_ESTADO", "el estado %s no es 00 ni 01", {t.left(20)}));
                r.estado = t;
                conEstado = true;
            } else if (nombre == u"CSV") {
                r.csv = t;
            }
        }
        if (!conEstado)
            falta(QStringLiteral("Estado"));
    }

    QXmlStreamReader m_x;
};

} // namespace respuesta_tbai

TEnvioTBAI::Resultado LectorRespuestaTBAI::Lee(const QByteArray &cuerpo)
{
    if (cuerpo.size() > TEnvioTBAI::kMaxRespuesta)
        respuesta_tbai::invalida(TEnvioTBAI::Texto("RSE_TBAI_RESP_GRANDE", "ocupa más de %s KB",
                                   {QString::number(TEnvioTBAI::kMaxRespuesta / 1024)}));
    if (cuerpo.trimmed().isEmpty())
        respuesta_tbai::invalida(TEnvioTBAI::Texto("RSE_TBAI_RESP_VACIA", "está vacía"));
    TEnvioTBAI::Resultado r = respuesta_tbai::Lector(cuerpo).lee();
    r.respuesta = QString::fromUtf8(cuerpo);
    return r;
}
