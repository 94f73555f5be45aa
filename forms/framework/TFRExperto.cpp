#include "forms/framework/TFRExperto.h"

#include "core/TIdioma.h"
#include "platform/db/DataSetError.h"
#include "platform/ui/DialogService.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

TFRExperto::TFRExperto(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TFRExperto"));
    setModal(true);
    auto *raiz = new QVBoxLayout(this);
    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    raiz->addWidget(Notebook, 1);
    PPie = new QFrame(this);
    PPie->setObjectName(QStringLiteral("PPie"));
    auto *pie = new QHBoxLayout(PPie);
    pie->addStretch(1);
    BBAnterior = new QPushButton(QStringLiteral("&Anterior"), PPie);
    BBAnterior->setObjectName(QStringLiteral("BBAnterior"));
    BBSiguiente = new QPushButton(QStringLiteral("&Siguiente"), PPie);
    BBSiguiente->setObjectName(QStringLiteral("BBSiguiente"));
    BBSiguiente->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    BBSiguiente->setLayoutDirection(Qt::RightToLeft);   // glyph on the right
    BBCancelar = new QPushButton(QStringLiteral("&Cancelar"), PPie);
    BBCancelar->setObjectName(QStringLiteral("BBCancelar"));
    // Enter goes forward: "Siguiente" is the default and "Anterior" never takes it, also when it
    // holds the focus on a page without fields of its own.
    BBSiguiente->setDefault(true);
    BBAnterior->setAutoDefault(false);
    pie->addWidget(BBAnterior);
    pie->addWidget(BBSiguiente);
    pie->addWidget(BBCancelar);
    raiz->addWidget(PPie);
    connect(BBSiguiente, &QPushButton::clicked, this, [this] { runGuarded([&] { BBSiguienteClick(); }); });
    connect(BBAnterior, &QPushButton::clicked, this, [this] { runGuarded([&] { BBAnteriorClick(); }); });
    connect(BBCancelar, &QPushButton::clicked, this, [this] { BBCancelarClick(); });
}

void TFRExperto::showEvent(QShowEvent *e)
{
    if (!m_mostrado) {
        m_mostrado = true;
        if (Notebook->count() > 0)
            Notebook->setCurrentIndex(0);
        TIdioma::instancia().DiccionarioFormlario(this);
    }
    QDialog::showEvent(e);
}

int TFRExperto::PaginasAvanzar(int)
{
    return 1;
}

int TFRExperto::PaginasRetroceder(int)
{
    return 1;
}

void TFRExperto::BBSiguienteClick()
{
    const int actual = Notebook->currentIndex();
    const int n = PaginasAvanzar(actual);
    if (actual >= Notebook->count() - 1)
        Terminar();
    else
        AvanzarPaginas(actual, n);
}

void TFRExperto::BBAnteriorClick()
{
    const int actual = Notebook->currentIndex();
    RetrocederPaginas(actual, PaginasRetroceder(actual));
}

void TFRExperto::BBCancelarClick()
{
    Cancelar();
}

void TFRExperto::AvanzarPaginas(int paginaActual, int n)
{
    const int ultima = Notebook->count() - 1;
    if (ultima < 0)
        return;
    if (paginaActual == 0)
        EstadoPrimeraPagina(false);
    const int destino = std::clamp(paginaActual + std::max(n, 0), 0, ultima);
    Notebook->setCurrentIndex(destino);
    if (destino == ultima)
        EstadoUltimaPagina(true);
}

void TFRExperto::RetrocederPaginas(int paginaActual, int n)
{
    const int ultima = Notebook->count() - 1;
    if (ultima < 0)
        return;
    if (paginaActual == ultima)
        EstadoUltimaPagina(false);
    const int destino = std::clamp(paginaActual - std::max(n, 0), 0, ultima);
    try {
        Notebook->setCurrentIndex(destino);
    } catch (...) {
        throw DataSetError(TIdioma::instancia().TraduceFormat(QStringLiteral("RSE_CAMBIO_PAGINA")));
    }
    if (destino == 0)
        EstadoPrimeraPagina(true);
}

void TFRExperto::Terminar()
{
    accept();
}

void TFRExperto::Cancelar()
{
    reject();
}

void TFRExperto::EstadoUltimaPagina(bool activo)
{
    BBSiguiente->setIcon(QIcon());
    const QString texto = activo ? QStringLiteral("Terminar") : QStringLiteral("Siguiente");
    BBSiguiente->setText(TIdioma::instancia().traduce(texto));
}

void TFRExperto::EstadoPrimeraPagina(bool activo)
{
    BBAnterior->setEnabled(!activo);
}
