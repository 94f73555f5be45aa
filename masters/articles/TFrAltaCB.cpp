#include "masters/articles/TFrAltaCB.h"

#include "core/TFnpNumericEdit.h"
#include "core/TIdioma.h"
#include "core/TUtilFicheros.h"
#include "data/TDM.h"
#include "forms/framework/IEntradaCodigoBarras.h"
#include "forms/framework/TFRConsulta.h"
#include "masters/articles/TFRGestionTempEtiquetas.h"
#include "masters/articles/TServicioAltaCB.h"
#include "masters/articles/TServicioArticulos.h"
#include "platform/db/Query.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
TDM &dmAltaCB()
{
    TDM *d = TDM::Global();
    if (!d)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ART_SIN_CONEXION")));
    return *d;
}

// Runs a handler of the window; its errors are shown, never thrown into the event loop.
template <typename F>
void protegidoAltaCB(F &&f)
{
    try {
        f();
    } catch (...) {
        DialogService::showException(std::current_exception());
    }
}
} // namespace

std::function<QString(QWidget *, bool)> &TFrAltaCB::PedirFichero()
{
    static std::function<QString(QWidget *, bool)> f = [](QWidget *w, bool guardar) {
        return guardar ? QFileDialog::getSaveFileName(w, QStringLiteral("Exportar"), QString(),
                                                      QStringLiteral("Texto (*.txt *.csv);;Todos (*)"))
                       : QFileDialog::getOpenFileName(w, QStringLiteral("Importar"), QString(),
                                                      QStringLiteral("Texto (*.txt *.csv);;Todos (*)"));
    };
    return f;
}

TFrAltaCB::TFrAltaCB(QWidget *owner)
    : QDialog(owner)
    , m_servicio(std::make_unique<TServicioAltaCB>(dmAltaCB()))
{
    setObjectName(QStringLiteral("FrAltaCB"));
    setWindowTitle(QStringLiteral("Alta Código de Barras"));
    auto *lay = new QVBoxLayout(this);
    auto *fila = new QHBoxLayout;
    auto *etiqueta = new QLabel(QStringLiteral("Código de Barras"), this);
    etiqueta->setObjectName(QStringLiteral("Label1"));
    fila->addWidget(etiqueta);
    ECB = new QLineEdit(this);
    ECB->setObjectName(QStringLiteral("ECB"));
    fila->addWidget(ECB, 1);
    NECant = new TFnpNumericEdit(this);
    NECant->setObjectName(QStringLiteral("NECant"));
    NECant->setDecimals(0);
    NECant->setValue(1);
    NECant->setFocusPolicy(Qt::ClickFocus);
    fila->addWidget(NECant);
    lay->addLayout(fila);

    auto *barra = new QToolBar(this);
    barra->setObjectName(QStringLiteral("ToolBar1"));
    auto accion = [&](QAction *&a, const char *nombre, const QString &texto, void (TFrAltaCB::*h)()) {
        a = new QAction(texto, this);
        a->setObjectName(QString::fromLatin1(nombre));
        barra->addAction(a);
        connect(a, &QAction::triggered, this, [this, h] { protegidoAltaCB([&] { (this->*h)(); }); });
    };
    // Each button shows the key it answers: the window is reached from the counter's keyboard.
    accion(AcSalir, "AcSalir", QStringLiteral("ESC-Salir"), &TFrAltaCB::AcSalirExecute);
    AcSalir->setShortcut(Qt::Key_Escape);
    accion(AcResumen, "AcResumen", QStringLiteral("F2-Resumen"), &TFrAltaCB::AcResumenExecute);
    AcResumen->setShortcut(Qt::Key_F2);
    accion(AcExportar, "AcExportar", QStringLiteral("F3-Exportar"), &TFrAltaCB::AcExportarExecute);
    AcExportar->setShortcut(Qt::Key_F3);
    accion(AcEtiquetas, "AcEtiquetas", QStringLiteral("F5-Etiquetas"), &TFrAltaCB::AcEtiquetasExecute);
    AcEtiquetas->setShortcut(Qt::Key_F5);
    accion(AcImportar, "AcImportar", QStringLiteral("F6-Importar"), &TFrAltaCB::AcImportarExecute);
    AcImportar->setShortcut(Qt::Key_F6);
    lay->addWidget(barra);
    ECB->installEventFilter(this);
    resize(520, 120);
}

TFrAltaCB::~TFrAltaCB() = default;

void TFrAltaCB::Preparar(DataSet *tabla, TTipoTabla tipo, bool enlazar)
{
    TServicioAltaCB &s = *m_servicio;
    s.tabladatos = tabla;
    s.TipoTabla = tipo;
    if (enlazar)
        s.PrepararEnlace();
}

int TFrAltaCB::Ejecutar(DataSet *tabla)
{
    TFrAltaCB f(QApplication::activeWindow());
    f.Preparar(tabla, TTipoTabla(TServicioAltaCB::Tipo(*tabla)), true);
    return DialogService::instance().execDialog(f);
}

int TFrAltaCB::EjecutarCB(DataSet *tabla, const QString &cb)
{
    // The window would never be shown: the scan runs on its service alone (a scanner types fast).
    if (!tabla)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ART_SIN_DESTINO")));
    TServicioAltaCB s(dmAltaCB());
    s.tabladatos = tabla;
    s.TipoTabla = TServicioAltaCB::Tipo(*tabla);
    s.PrepararEnlace();
    // Never activated: the warehouse stays 0 and the line takes warehouse 1.
    double cantidad = 1;
    s.Escanear(cb, cantidad);
    return 0;
}

int TFrAltaCB::EjecutarEnlaceWEB(DataSet *tabla)
{
    TFrAltaCB f(QApplication::activeWindow());
    f.Preparar(tabla, esEnlaceWEB, false);
    return DialogService::instance().execDialog(f);
}

int TFrAltaCB::EjecutarRegularizaciones(DataSet *tabla, int c_prov, int c_temp, int c_alm)
{
    TFrAltaCB f(QApplication::activeWindow());
    f.Preparar(tabla, esRegularizaciones, false);
    f.Servicio().c_proveedorTabla = c_prov;
    f.Servicio().c_temporadaTabla = c_temp;
    f.Servicio().c_almacen = c_alm;
    return DialogService::instance().execDialog(f);
}

void TFrAltaCB::FormActivate()
{
    if (m_servicio->TipoTabla != esRegularizaciones)
        m_servicio->c_almacen = TServicioArticulos::AlmacenDefecto();
}

void TFrAltaCB::FormShow()
{
    ECB->setFocus();
    TIdioma::instancia().DiccionarioFormlario(this);
}

void TFrAltaCB::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
    try {
        FormActivate();
    } catch (...) {
        // A bad warehouse setting: said once, and nothing can be scanned into a wrong warehouse.
        DialogService::showException(std::current_exception());
        ECB->setEnabled(false);
    }
}

void TFrAltaCB::Escanear()
{
    double cantidad = NECant->Value();
    try {
        m_servicio->Escanear(ECB->text(), cantidad);
    } catch (...) {
        DialogService::showException(std::current_exception());
        ECB->selectAll();
        return;
    }
    ECB->clear();
    NECant->setValue(cantidad);
}

bool TFrAltaCB::eventFilter(QObject *o, QEvent *e)
{
    if (o == ECB && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            Escanear();
            return true;
        }
        // The decimal-point rule of every edit: "." typed is "," where the separator is ",".
        if (k->text() == QLatin1String(".") && QLocale().decimalPoint() == QLatin1String(",")) {
            ECB->insert(QStringLiteral(","));
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFrAltaCB::AcSalirExecute() { close(); }

void TFrAltaCB::AcResumenExecute()
{
    Query q(dmAltaCB().connection());
    m_servicio->AbrirResumen(q);
    QApplication::clipboard()->setText(m_servicio->TextoResumen());
    q.setReadOnly(true);
    TFRConsulta::CreateFromDataset(QStringLiteral("Lista de artículos"), q);
}

void TFrAltaCB::AcEtiquetasExecute()
{
    m_servicio->Etiquetas();
    TFRGestionTempEtiquetas g(this);
    DialogService::instance().execDialog(g);
}

void TFrAltaCB::AcExportarExecute()
{
    const QString fichero = PedirFichero()(this, true);
    if (fichero.isEmpty())
        return;
    // Opened only when this export wrote it, also when the walk stopped on an error after some lines;
    // after a refused or failed export the file there is an older one.
    bool escrito = false;
    try {
        m_servicio->Exportar(fichero, &escrito);
    } catch (...) {
        if (escrito)
            TUtilFicheros::ShellOpen(fichero);
        throw;
    }
    TUtilFicheros::ShellOpen(fichero);
}

void TFrAltaCB::AcImportarExecute()
{
    const QString fichero = PedirFichero()(this, false);
    if (fichero.isEmpty())
        return;
    const QString log = TUtilFicheros::RoamingDir() + QStringLiteral("logimp.txt");
    if (!QFile::exists(fichero))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ART_FICHERO_NO_EXISTE")));
    struct Abre {
        QString f;
        ~Abre()
        {
            if (QFile::exists(f))
                TUtilFicheros::ShellOpen(f);
        }
    } abre{log};
    QFile::remove(log);
    m_servicio->Importar(fichero, log);
}

namespace {
// The scanner entry of the record forms: a silent scan into the form's lines.
class EntradaCodigoBarras : public IEntradaCodigoBarras
{
public:
    void EjecutarCB(DataSet &lineas, const QString &codigo) override { TFrAltaCB::EjecutarCB(&lineas, codigo); }
};
} // namespace

std::unique_ptr<IEntradaCodigoBarras> CrearEntradaCodigoBarras() { return std::make_unique<EntradaCodigoBarras>(); }
