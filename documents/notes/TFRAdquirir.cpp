#include "documents/notes/TFRAdquirir.h"

#include "core/TIdioma.h"
#include "core/TUtilFicheros.h"
#include "core/TUtilMensajes.h"
#include "documents/notes/PesoBalanza.h"
#include "platform/db/DataSetError.h"
#include "platform/ini/AtomicFile.h"
#include "platform/ui/DialogService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {
// The weight sits in the first 97 characters; a little more covers a line end after it.
constexpr qint64 kLecturaMaxima = PesoBalanza::kInicioPeso + PesoBalanza::kLargoPeso + 2;
}

QString &TFRAdquirir::FicheroAjustes()
{
    static QString ruta;
    if (ruta.isEmpty())
        ruta = QDir(TUtilFicheros::RoamingDir()).filePath(QStringLiteral("balanza.ini"));
    return ruta;
}

QString TFRAdquirir::RutaInicioDefecto()
{
    return QDir(TUtilFicheros::RoamingDir()).filePath(QStringLiteral("inicio.txt"));
}

QString TFRAdquirir::RutaFinDefecto()
{
    return QDir(TUtilFicheros::RoamingDir()).filePath(QStringLiteral("fin.txt"));
}

TFRAdquirir::TFRAdquirir(QWidget *owner, bool configurando)
    : QDialog(owner)
    , Configurando(configurando)
{
    setObjectName(QStringLiteral("TFRAdquirir"));
    setWindowTitle(QStringLiteral("Adquirir"));
    auto *v = new QVBoxLayout(this);
    LEstado = new QLabel(QStringLiteral("Enviando petición de pesado..."), this);
    LEstado->setObjectName(QStringLiteral("LEstado"));
    v->addWidget(LEstado);
    auto *rutas = new QFormLayout;
    LFinicio = new QLabel(QStringLiteral("Fichero de inicio"), this);
    LFinicio->setObjectName(QStringLiteral("LFinicio"));
    FEFinicio = new QLineEdit(this);
    FEFinicio->setObjectName(QStringLiteral("FEFinicio"));
    LFFin = new QLabel(QStringLiteral("Fichero de Salida"), this);
    LFFin->setObjectName(QStringLiteral("LFFin"));
    FEFFin = new QLineEdit(this);
    FEFFin->setObjectName(QStringLiteral("FEFFin"));
    rutas->addRow(LFinicio, FEFinicio);
    rutas->addRow(LFFin, FEFFin);
    v->addLayout(rutas);
    auto *botones = new QHBoxLayout;
    BBCancelar = new QPushButton(QStringLiteral("Cancelar Pesado"), this);
    BBCancelar->setObjectName(QStringLiteral("BBCancelar"));
    BBCancelar->setVisible(false);
    BBOk = new QPushButton(QStringLiteral("&Aceptar"), this);
    BBOk->setObjectName(QStringLiteral("BBOk"));
    botones->addWidget(BBCancelar);
    botones->addWidget(BBOk);
    v->addLayout(botones);
    connect(BBCancelar, &QPushButton::clicked, this, [this] { BBCancelarClick(); });
    connect(BBOk, &QPushButton::clicked, this, [this] { accept(); });

    QSettings s(FicheroAjustes(), QSettings::IniFormat);
    FEFinicio->setText(s.value(QStringLiteral("TFRAdquirir/FEFinicio.Text"), RutaInicioDefecto()).toString());
    FEFFin->setText(s.value(QStringLiteral("TFRAdquirir/FEFFin.Text"), RutaFinDefecto()).toString());

    m_espera.setSingleShot(true);
    connect(&m_espera, &QTimer::timeout, this, [this] { ronda(); });
}

bool TFRAdquirir::Pesar(double &peso, QWidget *owner)
{
    TFRAdquirir f(owner);
    if (DialogService::instance().execDialog(f) != QDialog::Accepted)
        return false;
    peso = f.Peso;
    return true;
}

void TFRAdquirir::Configurar(QWidget *owner)
{
    TFRAdquirir f(owner, true);
    DialogService::instance().execDialog(f);
}

void TFRAdquirir::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!PrimeraVez)
        return;
    PrimeraVez = false;
    LEstado->setVisible(!Configurando);
    for (QWidget *w : {static_cast<QWidget *>(LFinicio), static_cast<QWidget *>(FEFinicio), static_cast<QWidget *>(LFFin),
                       static_cast<QWidget *>(FEFFin), static_cast<QWidget *>(BBOk)})
        w->setVisible(Configurando);
    RutaFInicio = FEFinicio->text().trimmed();
    RutaFFin = FEFFin->text().trimmed();
    if (!Configurando)
        QTimer::singleShot(0, this, [this] { empezar(); });
}

void TFRAdquirir::empezar()
{
    LEstado->setText(QStringLiteral("Enviando petición de pesado..."));
    const bool ok = runGuarded([this] {
        if (QFileInfo::exists(RutaFFin) && !QFile::remove(RutaFFin))
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_BAL_NO_BORRA"), {RutaFFin}));
        QString error;
        if (!AtomicFile::write(RutaFInicio, PesoBalanza::Peticion(), &error))
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_BAL_PETICION"), {RutaFInicio, error}));
    });
    if (!ok) {
        LEstado->setText(QStringLiteral("Cancelado"));
        reject();
        return;
    }
    BBCancelar->setVisible(true);
    repeticiones = 2147483640;
    m_ronda = 0;
    LEstado->setText(QStringLiteral("Esperando resultado del peso..."));
    m_espera.start(150);
}

void TFRAdquirir::ronda()
{
    if (QFileInfo::exists(RutaFFin)) {
        procesar();
        return;
    }
    ++m_ronda;
    if (repeticiones < m_ronda) {
        LEstado->setText(QStringLiteral("Cancelado"));
        reject();
        return;
    }
    LEstado->setText(QStringLiteral("Esperando resultado del peso") + QString(m_ronda % 4, QLatin1Char('.')));
    m_espera.start(intervaloMs);
}

void TFRAdquirir::BBCancelarClick()
{
    BBCancelar->setVisible(false);
    repeticiones = 0;
    m_espera.stop();
    LEstado->setText(QStringLiteral("Cancelado"));
    reject();
}

void TFRAdquirir::procesar()
{
    LEstado->setText(QStringLiteral("Procesando"));
    QFile f(RutaFFin);
    QByteArray contenido;
    QString error;
    bool leido = false;
    if (f.open(QIODevice::ReadOnly)) {
        contenido = f.read(kLecturaMaxima);
        leido = f.error() == QFileDevice::NoError;
        if (!leido)
            error = f.errorString();
        f.close();
    } else {
        error = f.errorString();
    }
    // Used or not, the result is not read twice.
    QFile::remove(RutaFFin);
    double peso = 0;
    if (!leido || !PesoBalanza::LeerResultado(contenido, peso, &error)) {
        BBCancelar->setVisible(false);
        LEstado->setText(error);
        TUtilMensajes::Aviso(error, TUtilMensajes::IconoError);
        return;   // open until the user closes it, which counts as Cancel
    }
    Peso = peso;
    LEstado->setText(QStringLiteral("Ok"));
    accept();
}

void TFRAdquirir::done(int r)
{
    m_espera.stop();
    if (Configurando && r == QDialog::Accepted) {
        QSettings s(FicheroAjustes(), QSettings::IniFormat);
        s.setValue(QStringLiteral("TFRAdquirir/FEFinicio.Text"), FEFinicio->text().trimmed());
        s.setValue(QStringLiteral("TFRAdquirir/FEFFin.Text"), FEFFin->text().trimmed());
        s.sync();
    }
    QDialog::done(r);
}
