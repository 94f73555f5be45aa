#include "forms/mail/TFrMailImpreso.h"

#include "core/TIdioma.h"
#include "core/TUtilFicheros.h"
#include "forms/mail/TFrContactosOutlook.h"
#include "platform/ini/AtomicFile.h"
#include "platform/ui/DialogService.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

TFrMailImpreso::TFrMailImpreso(QWidget *owner, int metodoEnvio) : QDialog(owner), metodo(metodoEnvio)
{
    setObjectName(QStringLiteral("FrMailImpreso"));
    setWindowTitle(QStringLiteral("Correo destino"));
    auto *lay = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    QAction *aceptar = bar->addAction(QStringLiteral("&Aceptar"));
    aceptar->setObjectName(QStringLiteral("AcAceptar"));
    QAction *cancelar = bar->addAction(QStringLiteral("&Cancelar"));
    cancelar->setObjectName(QStringLiteral("AcCancelar"));
    QAction *contactos = bar->addAction(QStringLiteral("Contactos"));
    contactos->setObjectName(QStringLiteral("AcContactos"));
    connect(aceptar, &QAction::triggered, this, &QDialog::accept);
    connect(cancelar, &QAction::triggered, this, &QDialog::reject);
    connect(contactos, &QAction::triggered, this, [this] { runGuarded([this] { Contactos(); }); });
    lay->addWidget(bar);

    auto *form = new QFormLayout;
    auto *fila = new QHBoxLayout;
    ECorreoDestino = new QLineEdit(this);
    ECorreoDestino->setObjectName(QStringLiteral("ECorreoDestino"));
    fila->addWidget(ECorreoDestino);
    auto *p = new QPushButton(QStringLiteral("P"), this);
    p->setObjectName(QStringLiteral("BParrafo"));
    p->setAutoDefault(false);
    // The body is HTML only when sent through Outlook (method 1); otherwise it is plain text.
    connect(p, &QPushButton::clicked, this, [this] {
        if (metodo == 1)
            InsertarTexto(QStringLiteral("<p></p>"));
    });
    fila->addWidget(p);
    auto *l1 = new QLabel(QStringLiteral("Correo destino"), this);
    l1->setObjectName(QStringLiteral("LCorreoDestino"));
    form->addRow(l1, fila);
    EAsunto = new QLineEdit(this);
    EAsunto->setObjectName(QStringLiteral("EAsunto"));
    auto *l2 = new QLabel(QStringLiteral("Asunto"), this);
    l2->setObjectName(QStringLiteral("LAsunto"));
    form->addRow(l2, EAsunto);
    lay->addLayout(form);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl1"));
    MCuerpoMSG = new QPlainTextEdit(this);
    MCuerpoMSG->setObjectName(QStringLiteral("MCuerpoMSG"));
    MCuerpoMSG->installEventFilter(this);
    PageControl->addTab(MCuerpoMSG, QStringLiteral("Texto"));
    WBVistaPrevia = new QTextBrowser(this);
    WBVistaPrevia->setObjectName(QStringLiteral("WBVistaPrevia"));
    WBVistaPrevia->setOpenLinks(false);
    PageControl->addTab(WBVistaPrevia, QStringLiteral("Vista Pevia"));
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 1)
            runGuarded([this] { VistaPrevia(); });
    });
    lay->addWidget(PageControl);

    PAdjuntar = new QWidget(this);
    PAdjuntar->setObjectName(QStringLiteral("PAdjuntar"));
    auto *fa = new QHBoxLayout(PAdjuntar);
    auto *l3 = new QLabel(QStringLiteral("Adjuntar"), PAdjuntar);
    l3->setObjectName(QStringLiteral("LAdjuntar"));
    fa->addWidget(l3);
    FNAdjunto = new QLineEdit(PAdjuntar);
    FNAdjunto->setObjectName(QStringLiteral("FNAdjunto"));
    fa->addWidget(FNAdjunto);
    auto *buscar = new QPushButton(QStringLiteral("..."), PAdjuntar);
    buscar->setObjectName(QStringLiteral("BAdjunto"));
    buscar->setAutoDefault(false);
    connect(buscar, &QPushButton::clicked, this, [this] {
        QFileDialog dlg(this, QStringLiteral("Adjuntar"));
        dlg.setObjectName(QStringLiteral("ODAdjunto"));
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setFileMode(QFileDialog::ExistingFile);
        if (DialogService::instance().execDialog(dlg) == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
            FNAdjunto->setText(dlg.selectedFiles().first());
    });
    fa->addWidget(buscar);
    PAdjuntar->hide();
    lay->addWidget(PAdjuntar);
    TIdioma::instancia().DiccionarioFormlario(this);
}

void TFrMailImpreso::Cargar(const QString &destino, const QString &asunto, const QStringList &cuerpo,
                            const QString &adjunto, bool mostrarAdjunto)
{
    ECorreoDestino->setText(destino);
    MCuerpoMSG->setPlainText(cuerpo.join(QLatin1Char('\n')));
    EAsunto->setText(asunto);
    PAdjuntar->setVisible(mostrarAdjunto);
    FNAdjunto->setText(adjunto);
}

void TFrMailImpreso::Recoger(QString &destino, QString &asunto, QStringList &cuerpo, QString &adjunto) const
{
    destino = ECorreoDestino->text();
    const QString texto = MCuerpoMSG->toPlainText();
    cuerpo = texto.isEmpty() ? QStringList() : texto.split(QLatin1Char('\n'));
    asunto = EAsunto->text();
    adjunto = FNAdjunto->text();
}

void TFrMailImpreso::InsertarTexto(const QString &texto)
{
    QTextCursor c = MCuerpoMSG->textCursor();
    const int fin = c.selectionEnd();
    c.clearSelection();
    c.setPosition(fin);
    c.insertText(texto);
    MCuerpoMSG->setTextCursor(c);
    FIgnoreIt = true;
}

bool TFrMailImpreso::eventFilter(QObject *o, QEvent *e)
{
    if (o == MCuerpoMSG && e->type() == QEvent::KeyPress && metodo == 1) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter)
            InsertarTexto(QStringLiteral("<br>"));   // the key itself still breaks the line
    }
    return QDialog::eventFilter(o, e);
}

void TFrMailImpreso::VistaPrevia()
{
    const QString ruta = TUtilFicheros::GetQV40TempDir() + QStringLiteral("tmp.html");
    QString err;
    if (!AtomicFile::write(ruta, MCuerpoMSG->toPlainText().toUtf8(), &err))
        throw std::runtime_error(err.toStdString());
    WBVistaPrevia->setSource(QUrl());
    WBVistaPrevia->setSource(QUrl::fromLocalFile(ruta), QTextDocument::HtmlResource);
}

void TFrMailImpreso::Contactos()
{
    TFrContactosOutlook dlg(this);
    dlg.CargarContactos();
    if (DialogService::instance().execDialog(dlg) != QDialog::Accepted)
        return;
    ECorreoDestino->setText(dlg.Contacto());
}
