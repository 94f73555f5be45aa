#include "pos/TLineaAvisoTBAI.h"

#include "pos/TEstadoEnvioTBAI.h"

TLineaAvisoTBAI::TLineaAvisoTBAI(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("LAvisoTBAI"));
    setWordWrap(true);
    // Its own background in the palette's colours: readable on the counter's dark backdrop too.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setForegroundRole(QPalette::Text);
    setMargin(4);
    setTextFormat(Qt::PlainText);
    connect(&TEstadoEnvioTBAI::instancia(), &TEstadoEnvioTBAI::cambiado, this, &TLineaAvisoTBAI::Actualizar);
    Actualizar();
}

void TLineaAvisoTBAI::Actualizar()
{
    const QString linea = TEstadoEnvioTBAI::instancia().Linea();
    setText(linea);
    setVisible(!linea.isEmpty());
}
