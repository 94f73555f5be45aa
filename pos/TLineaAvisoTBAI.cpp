/*
 * Builds the counter's TicketBAI notice line. It takes the shared counter look, redraws from
 * TEstadoEnvioTBAI's current line each time that state signals a change, and hides itself while
 * the line is empty.
 */
#include "pos/TLineaAvisoTBAI.h"

#include "pos/TEstadoEnvioTBAI.h"

void EstiloLineaMostrador(QLabel &linea)
{
    linea.setWordWrap(true);
    linea.setAutoFillBackground(true);
    linea.setBackgroundRole(QPalette::Base);
    linea.setForegroundRole(QPalette::Text);
    linea.setMargin(4);
    linea.setTextFormat(Qt::PlainText);
}

TLineaAvisoTBAI::TLineaAvisoTBAI(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("LAvisoTBAI"));
    EstiloLineaMostrador(*this);
    connect(&TEstadoEnvioTBAI::instancia(), &TEstadoEnvioTBAI::cambiado, this, &TLineaAvisoTBAI::Actualizar);
    Actualizar();
}

void TLineaAvisoTBAI::Actualizar()
{
    const QString linea = TEstadoEnvioTBAI::instancia().Linea();
    setText(linea);
    setVisible(!linea.isEmpty());
}
