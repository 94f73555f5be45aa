#include "forms/framework/RetencionDocumento.h"

#include "core/TIdioma.h"
#include "forms/framework/TFRCustomDatos.h"
#include "platform/db/DataSet.h"

#include <QApplication>

RetencionDocumento::RetencionDocumento(DataSet &cabecera, const QString &titulo)
    : m_transaccion(TFRCustomDatos::TransaccionDe(cabecera))
{
    if (!m_transaccion)
        return;
    m_hold = std::make_unique<Transaction::Hold>(*m_transaccion);
    MuestraEsperas();
    QString nombre = TIdioma::instancia().traduce(titulo.trimmed());
    if (Field *codigo = cabecera.findField(QStringLiteral("CODIGO")); codigo && !codigo->isNull())
        nombre += QLatin1Char(' ') + codigo->asString();
    m_transaccion->setDescription(nombre.trimmed());
}

RetencionDocumento::~RetencionDocumento()
{
    if (!m_transaccion)
        return;
    m_transaccion->setDescription(QString());
    m_hold.reset();
}

void RetencionDocumento::MuestraEsperas()
{
    static const bool avisa = [] {
        Transaction::setWaitNotice([](bool esperando) {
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
