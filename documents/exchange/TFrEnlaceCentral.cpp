/*
 * Shows a modal dialog that imports one central-office sales note into the shop, with a connect
 * button, a note-number field, a "PVP Central" box and a read-only log. Transferring checks the
 * note, asks for confirmation and connects if needed. It then runs TServicioEnlaceCentral inside
 * one transaction of the shop database, streaming the service's log lines into the memo. The log
 * is saved to disk after success and also after a failure, before the error is rethrown.
 */
#include "documents/exchange/TFrEnlaceCentral.h"

#include "core/EUtilError.h"
#include "core/TFnpNumericEdit.h"
#include "core/TIdioma.h"
#include "core/TUtilFicheros.h"
#include "core/TUtilMensajes.h"
#include "data/TDMDB.h"
#include "data/UUtil2.h"
#include "documents/exchange/TServicioEnlaceCentral.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Transaction.h"
#include "platform/ini/AtomicFile.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Construction fails with RSE_SIN_EJERCICIO when no global data module is set, rather than binding
// the reference member to null.
TDMDB &dmdbGlobal()
{
    TDMDB *d = TDMDB::Global();
    if (!d)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_EJERCICIO")));
    return *d;
}

} // namespace

TFrEnlaceCentral::TFrEnlaceCentral(QWidget *owner) : QDialog(owner), m_dmdb(dmdbGlobal())
{
    setObjectName(QStringLiteral("TFrEnlaceCentral"));
    setWindowTitle(QStringLiteral("Enlace Central/Tienda"));
    setModal(true);
    // Actions are parented to the dialog, so they are deleted with it.
    auto accion = [this](QAction *&a, const char *nombre, const char *texto) {
        a = new QAction(QString::fromUtf8(texto), this);
        a->setObjectName(QString::fromLatin1(nombre));
    };
    accion(AcConectar, "AcConectar", "Conectar");
    accion(AcTraspasarAlbaran, "AcTraspasarAlbaran", "Traspasar Albarán");
    accion(AcVerificarAlbaran, "AcVerificarAlbaran", "Verificar Albarán");
    accion(AcTraspasar, "AcTraspasar", "Traspasar");
    accion(AcSeleccionar, "AcSeleccionar", "Seleccionar");
    accion(AcGuardar, "AcGuardar", "Guardar");
    accion(AcCancelar, "AcCancelar", "Cancelar");
    accion(AcAceptar, "AcAceptar", "Aceptar");
    // Conectar and Traspasar Albarán run inside runGuarded; Cancelar and Aceptar close the dialog
    // directly.
    connect(AcConectar, &QAction::triggered, this, [this] { runGuarded([&] { AcConectarExecute(); }); });
    connect(AcTraspasarAlbaran, &QAction::triggered, this, [this] { runGuarded([&] { AcTraspasarAlbaranExecute(); }); });
    connect(AcCancelar, &QAction::triggered, this, &QDialog::reject);
    connect(AcAceptar, &QAction::triggered, this, &QDialog::accept);

    auto *raiz = new QVBoxLayout(this);
    auto *fila = new QHBoxLayout;
    raiz->addLayout(fila);
    auto boton = [&](QAction *a) {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("B") + a->objectName());
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        fila->addWidget(b);
    };
    boton(AcConectar);
    auto *l = new QLabel(QStringLiteral("Albarán Venta"), this);
    l->setObjectName(QStringLiteral("LAlbaranVenta"));
    fila->addWidget(l);
    fnealbaran = new TFnpNumericEdit(this);
    fnealbaran->setObjectName(QStringLiteral("fnealbaran"));
    fnealbaran->setDecimals(0);
    fila->addWidget(fnealbaran);
    boton(AcTraspasarAlbaran);
    CBPVPDirecto = new QCheckBox(QStringLiteral("PVP Central"), this);
    CBPVPDirecto->setObjectName(QStringLiteral("CBPVPDirecto"));
    // Checked by default, so the central price is kept unless the user clears the box.
    CBPVPDirecto->setChecked(true);
    fila->addWidget(CBPVPDirecto);
    fila->addStretch(1);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    raiz->addWidget(Memo1, 1);
    auto *pie = new QHBoxLayout;
    raiz->addLayout(pie);
    pie->addStretch(1);
    auto *aceptar = new QToolButton(this);
    aceptar->setObjectName(QStringLiteral("BAcAceptar"));
    aceptar->setDefaultAction(AcAceptar);
    aceptar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    pie->addWidget(aceptar);
    actualizaAcciones();
    resize(720, 480);
    TIdioma::instancia().DiccionarioFormlario(this);
}

void TFrEnlaceCentral::actualizaAcciones()
{
    // One action toggles the connection: its text reads Desconectar while connected, and the note
    // actions are enabled only then.
    const bool conectada = m_dmdb.FDCentral().connected();
    AcConectar->setText(TIdioma::instancia().traduce(conectada ? QStringLiteral("Desconectar") : QStringLiteral("Conectar")));
    AcTraspasarAlbaran->setEnabled(conectada);
    AcVerificarAlbaran->setEnabled(conectada);
}

void TFrEnlaceCentral::anota(const QString &linea)
{
    Memo1->appendPlainText(linea);
    // The log repaints while the import runs.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString TFrEnlaceCentral::FicheroLog(int n)
{
    // A log of the program: in the user's data folder, which is always writable.
    const QString dir = TUtilFicheros::RoamingDir();
    QDir().mkpath(dir);
    // E.g. note 1234 gives Importacion_1234.txt in that folder, created first when missing.
    return QDir(dir).filePath(QStringLiteral("Importacion_%1.txt").arg(n));
}

void TFrEnlaceCentral::guardaLog(int n)
{
    QString error;
    // Memo line breaks become CRLF and one more CRLF ends the file; e.g. "a\nb" is written as
    // "a\r\nb\r\n". A failed write becomes an EUtilError carrying AtomicFile's message.
    const QByteArray texto = Memo1->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toUtf8() + "\r\n";
    if (!AtomicFile::write(FicheroLog(n), texto, &error))
        throw EUtilError(error);
}

void TFrEnlaceCentral::AcConectarExecute()
{
    // Disconnects when connected, otherwise connects through ConectarDelegacion; the actions are
    // refreshed either way.
    if (m_dmdb.FDCentral().connected())
        m_dmdb.FDCentral().disconnect();
    else
        m_dmdb.ConectarDelegacion(false);
    actualizaAcciones();
}

void TFrEnlaceCentral::AcTraspasarAlbaranExecute()
{
    Memo1->clear();
    // The memo is cleared so the saved log holds only this import; the field's value is truncated
    // toward zero, e.g. 12.9 gives 12.
    TraspasaPedidoCompra(int(std::trunc(fnealbaran->Value())));
}

void TFrEnlaceCentral::TraspasaPedidoCompra(int n)
{
    Connection &local = m_dmdb.DBFArvelo.connection();
    TServicioEnlaceCentral s(local, m_dmdb.FDCentral());
    s.PVPCentral = CBPVPDirecto->isChecked();
    s.Log = [this](const QString &l) { anota(l); };
    // Checked before the question, so a note already in the shop is refused without asking.
    s.CompruebaNoExiste(n);
    if (!TUtilMensajes::PreguntaFmt(QStringLiteral("MSG_ENLACE_TRASPASAR"), {n}))
        return;
    // Connects only after the user confirms; declining returns without connecting or writing a
    // log.
    if (!m_dmdb.FDCentral().connected()) {
        m_dmdb.ConectarDelegacion(false);
        actualizaAcciones();
    }
    // One import, one transaction of the shop's database: what the window's opener had started is
    // committed first (it holds nothing of this window), the import commits at its end.
    Transaction &tx = m_dmdb.DBFArvelo.transaction();
    if (tx.inTransaction())
        tx.commit();
    tx.start();
    try {
        s.TraspasaPedidoCompra(n);
        tx.commit();
    } catch (const std::exception &e) {
        if (tx.inTransaction())
            tx.rollback();
        const QString motivo = MensajeError(e);
        // The reason goes into the memo before the log is saved, so the file ends with why the
        // import stopped; only std::exception is caught here.
        anota(TraduceMensajeFmt(QStringLiteral("RSE_ENLACE_CANCELADA"), {motivo}));
        guardaLog(n);
        // Rethrown as EUtilError with the same text as the logged line.
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_ENLACE_CANCELADA"), {motivo}));
    }
    // On success the notice is shown first, then the timestamped closing line is logged and the
    // log saved.
    TUtilMensajes::Aviso(QStringLiteral("WRN_IMPORTACION_COMPLETA"));
    anota(QStringLiteral("Importación finalizada %1").arg(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))));
    guardaLog(n);
}
