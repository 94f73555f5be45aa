#include "pos/TFrDebugModeTBAI.h"

#include "core/TIdioma.h"
#include "core/TUtilMensajes.h"
#include "data/TDM.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ini/AtomicFile.h"
#include "platform/ui/DialogService.h"
#include "pos/TEnvioTBAI.h"
#include "pos/TTicketBAI.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

std::function<QString(QWidget *)> &TFrDebugModeTBAI::PedirFichero()
{
    static std::function<QString(QWidget *)> f = [](QWidget *padre) {
        QFileDialog d(padre);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix(QStringLiteral("xml"));
        d.setNameFilter(QStringLiteral("XML (*.xml)"));
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
    };
    return f;
}

TFrDebugModeTBAI::TFrDebugModeTBAI(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TFrDebugModeTBAI"));
    setWindowTitle(QStringLiteral("Depuración TicketBAI"));
    setModal(true);
    resize(800, 600);
    auto *raiz = new QVBoxLayout(this);
    auto *campos = new QFormLayout;
    auto edit = [this, campos](QLineEdit *&e, const char *nombre, const QString &etiqueta) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nombre));
        e->setReadOnly(true);
        auto *l = new QLabel(etiqueta, this);
        l->setObjectName(QStringLiteral("L") + QString::fromLatin1(nombre).mid(1));
        campos->addRow(l, e);
    };
    edit(EQRTBAI, "EQRTBAI", QStringLiteral("QRTBAI"));
    edit(EIDRESPUESTATBAI, "EIDRESPUESTATBAI", QStringLiteral("Respuesta"));
    ECODIGORESPUESTATBAI = new QLineEdit(this);
    ECODIGORESPUESTATBAI->setObjectName(QStringLiteral("ECODIGORESPUESTATBAI"));
    ECODIGORESPUESTATBAI->setReadOnly(true);
    campos->addRow(QString(), ECODIGORESPUESTATBAI);
    edit(EANTERIORNUMEROTBAI, "EANTERIORNUMEROTBAI", QStringLiteral("Ant. Factura"));
    edit(EANTERIORSERIETBAI, "EANTERIORSERIETBAI", QStringLiteral("Ant. Serie"));
    raiz->addLayout(campos);
    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    MRESPUESTATBAI = new QPlainTextEdit(Splitter1);
    MRESPUESTATBAI->setObjectName(QStringLiteral("MRESPUESTATBAI"));
    MXMLTBAI = new QPlainTextEdit(Splitter1);
    MXMLTBAI->setObjectName(QStringLiteral("MXMLTBAI"));
    for (QPlainTextEdit *m : {MRESPUESTATBAI, MXMLTBAI}) {
        m->setReadOnly(true);
        m->viewport()->installEventFilter(this);
    }
    Splitter1->setStretchFactor(1, 3);
    raiz->addWidget(Splitter1, 1);
    auto *pie = new QHBoxLayout;
    pie->addStretch(1);
    BSalir = new QPushButton(QStringLiteral("Esc - Salir"), this);
    BSalir->setObjectName(QStringLiteral("BSalir"));
    pie->addWidget(BSalir);
    raiz->addLayout(pie);
    AcSalir = new QAction(QStringLiteral("Esc - Salir"), this);
    AcSalir->setObjectName(QStringLiteral("AcSalir"));
    AcSalir->setShortcut(Qt::Key_Escape);
    addAction(AcSalir);
    connect(AcSalir, &QAction::triggered, this, &QDialog::reject);
    connect(BSalir, &QPushButton::clicked, AcSalir, &QAction::trigger);
}

void TFrDebugModeTBAI::Cargar(Connection &c, int codigo, bool esTicket)
{
    Transaction tx(c);
    TransactionGuard guard(tx);
    Statement st(c, &tx);
    st.prepare(QStringLiteral("SELECT QRTBAI, IDRESPUESTATBAI, CODIGORESPUESTATBAI, ANTERIORNUMEROTBAI, ANTERIORSERIETBAI, "
                              "RESPUESTATBAI, XMLTBAI FROM %1 WHERE CODIGO = ?")
                   .arg(esTicket ? QStringLiteral("TTICKET") : QStringLiteral("TFACTURA")));
    st.setParam(0, codigo);
    st.execute();
    Row r;
    const bool hay = st.fetch(r);
    st.close();
    guard.commit();
    if (!hay)
        return;
    EQRTBAI->setText(r.at(0).toString());
    EIDRESPUESTATBAI->setText(r.at(1).toString());
    ECODIGORESPUESTATBAI->setText(r.at(2).toString());
    EANTERIORNUMEROTBAI->setText(r.at(3).toString());
    EANTERIORSERIETBAI->setText(r.at(4).toString());
    respuesta = r.at(5).isNull() ? QByteArray() : TEnvioTBAI::Bytes(r.at(5));
    xml = r.at(6).isNull() ? QByteArray() : TEnvioTBAI::Bytes(r.at(6));
    MRESPUESTATBAI->setPlainText(QString::fromUtf8(respuesta));
    MXMLTBAI->setPlainText(QString::fromUtf8(xml));
}

bool TFrDebugModeTBAI::GuardarMemo(QPlainTextEdit *memo)
{
    const QString fichero = PedirFichero()(this);
    if (fichero.isEmpty())
        return false;
    // The stored bytes, not the memo's lines: a signed record must stay byte for byte.
    QString error;
    if (!AtomicFile::write(fichero, memo == MXMLTBAI ? xml : respuesta, &error))
        throw ETicketBAI(TEnvioTBAI::Texto("RSE_BATUZ_FICHERO", "No se pudo guardar el fichero %s: %s", {fichero, error}));
    return true;
}

bool TFrDebugModeTBAI::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonDblClick) {
        QPlainTextEdit *memo = o == MXMLTBAI->viewport() ? MXMLTBAI : o == MRESPUESTATBAI->viewport() ? MRESPUESTATBAI : nullptr;
        if (memo) {
            runGuarded([&] { GuardarMemo(memo); });
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFrDebugModeTBAI::showEvent(QShowEvent *e)
{
    TIdioma::instancia().DiccionarioFormlario(this);
    QDialog::showEvent(e);
}

void TFrDebugModeTBAI::createFromTicket(int codigo, bool esTicket)
{
    TDM *dm = TDM::Global();
    if (!dm)
        return;
    TFrDebugModeTBAI f(QApplication::activeWindow());
    f.Cargar(dm->connection(), codigo, esTicket);
    DialogService::instance().execDialog(f);
}
