#include "documents/treasury/TValidadorSepa.h"

#include "core/TIdioma.h"
#include "platform/db/DataSetError.h"

#include <QFile>
#include <QMutex>

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

// Outside any namespace: the resource's initialiser is a global function.
static void cargarRecursoSepa()
{
    Q_INIT_RESOURCE(EsquemaSepa);
}

namespace {

// The schema parsed once; libxml2's schema is read-only once built, so it serves every document.
struct EsquemaSepa {
    xmlSchemaPtr esquema = nullptr;
    QString error;

    EsquemaSepa()
    {
        cargarRecursoSepa();
        QFile f(QStringLiteral(":/sepa/pain.008.001.02.xsd"));
        if (!f.open(QIODevice::ReadOnly)) {
            error = f.errorString();
            return;
        }
        const QByteArray xsd = f.readAll();
        xmlSchemaParserCtxtPtr ctx = xmlSchemaNewMemParserCtxt(xsd.constData(), int(xsd.size()));
        if (!ctx) {
            error = QStringLiteral("xmlSchemaNewMemParserCtxt");
            return;
        }
        esquema = xmlSchemaParse(ctx);
        xmlSchemaFreeParserCtxt(ctx);
        if (!esquema)
            error = QStringLiteral("xmlSchemaParse");
    }
    ~EsquemaSepa()
    {
        if (esquema)
            xmlSchemaFree(esquema);
    }
};

EsquemaSepa &esquema()
{
    static EsquemaSepa e;
    return e;
}

// The first structured error of the validation: its line and libxml2's own text.
void primerError(void *datos, const xmlError *e)
{
    auto *texto = static_cast<QString *>(datos);
    if (!texto->isEmpty() || !e)
        return;
    *texto = QStringLiteral("%1: %2").arg(e->line).arg(QString::fromUtf8(e->message ? e->message : "").trimmed());
}

} // namespace

QString TValidadorSepa::Errores(const QByteArray &documento)
{
    static QMutex cerrojo;
    QMutexLocker l(&cerrojo);
    EsquemaSepa &s = esquema();
    if (!s.esquema)
        return s.error;
    // A SEPA document has no DTD: one that brings any is refused before it is read, so no entity
    // can be declared, let alone fetched or expanded, whatever the parser's defaults are.
    if (documento.contains("<!DOCTYPE") || documento.contains("<!ENTITY"))
        return QStringLiteral("1: DOCTYPE");
    // Validated as it is read, without building the document's tree: for a file of 10,000 receipts
    // the tree costs ten times the validation.
    QString primero;
    xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(s.esquema);
    if (!v)
        return QStringLiteral("xmlSchemaNewValidCtxt");
    xmlSchemaSetValidStructuredErrors(v, reinterpret_cast<xmlStructuredErrorFunc>(&primerError), &primero);
    // The parser's own errors (a document that is not well formed) reach the same place; whatever
    // handler the thread had is given back afterwards.
    const xmlStructuredErrorFunc manejador = xmlStructuredError;
    void *const contexto = xmlStructuredErrorContext;
    xmlSetStructuredErrorFunc(&primero, reinterpret_cast<xmlStructuredErrorFunc>(&primerError));
    int r = -1;
    if (xmlParserInputBufferPtr in = xmlParserInputBufferCreateMem(documento.constData(), int(documento.size()), XML_CHAR_ENCODING_NONE))
        r = xmlSchemaValidateStream(v, in, XML_CHAR_ENCODING_NONE, nullptr, nullptr);   // the input is freed with the parser
    xmlSetStructuredErrorFunc(contexto, manejador);
    xmlSchemaFreeValidCtxt(v);
    if (r == 0)
        return QString();
    return primero.isEmpty() ? QString::number(r) : primero;
}

void TValidadorSepa::Validar(const QByteArray &documento)
{
    const QString e = Errores(documento);
    if (!e.isEmpty())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_SEPA_ESQUEMA"), {e}));
}
