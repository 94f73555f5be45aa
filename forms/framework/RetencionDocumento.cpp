#include "forms/framework/RetencionDocumento.h"

#include "core/TIdioma.h"
#include "data/DocumentoRetenido.h"
#include "forms/framework/TFRCustomDatos.h"
#include "platform/db/DataSet.h"
#include "platform/db/Transaction.h"

#include <QApplication>

RetencionDocumento::RetencionDocumento(DataSet &cabecera, const QString &titulo)
    : m_transaccion(TFRCustomDatos::TransaccionDe(cabecera))
{
    if (!m_transaccion)
        return;
    MuestraEsperas();
    QString nombre = TIdioma::instancia().traduce(titulo.trimmed());
    if (Field *codigo = cabecera.findField(QStringLiteral("CODIGO")); codigo && !codigo->isNull())
        nombre += QLatin1Char(' ') + codigo->asString();
    m_retenido = std::make_unique<DocumentoRetenido>(*m_transaccion, nombre.trimmed());
}

RetencionDocumento::~RetencionDocumento() = default;

void RetencionDocumento::MuestraEsperas()
{
    static const bool avisa = [] {
        DocumentoRetenido::setAvisoEspera([](bool esperando) {
            if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
                return;
            if (esperando)
                QApplication::setOverrideCursor(Qt::WaitCursor);
            else
                QApplication::restoreOverrideCursor();
        });
        return true;
    }();
    Q_UNUSED(avisa);
}
