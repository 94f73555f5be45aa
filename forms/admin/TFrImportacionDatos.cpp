#include "forms/admin/TFrImportacionDatos.h"
#include "core/PresentacionCampos.h"

#include "core/TIdioma.h"
#include "data/TextosMotor.h"
#include "core/TUtilMensajes.h"
#include "data/FormularioPrograma.h"
#include "data/TCanalSQL.h"
#include "data/TDM.h"
#include "data/TDMDB.h"
#include "forms/admin/TConsolaSQL.h"
#include "forms/framework/TFExportarExcel.h"
#include "forms/admin/TUtilAdministracion.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QStringListModel>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Permission names this file asks under (each one gets its row in the forms list).
namespace {
const FormularioPrograma kFormTFRMantenimientoImportacionDatos("TFRMantenimiento");
} // namespace

namespace {
template <typename T>
T *conImportacionDatos(T *w, const char *nombre)
{
    w->setObjectName(QLatin1String(nombre));
    return w;
}
} // namespace

Connection &TFrImportacionDatos::db() const
{
    return TUtilAdministracion::Ejercicio();
}

TFrImportacionDatos::TFrImportacionDatos(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TFrImportacionDatos"));
    setWindowTitle(QStringLiteral("Importación de Datos"));
    setModal(true);
    resize(900, 640);
    TUtilAdministracion::DM().RaisePermisosAccTotal(kFormTFRMantenimientoImportacionDatos.nombre());
    TUtilAdministracion::DM().Canal.CommitAllTransactions();

    auto *raiz = new QVBoxLayout(this);
    auto *arriba = new QHBoxLayout;
    arriba->addWidget(conImportacionDatos(new QLabel(QStringLiteral("Tabla Destino"), this), "LTablaDestino"));
    CBTDestino = conImportacionDatos(new QComboBox(this), "CBTDestino");
    // Each table shown by the entity it holds; its name is the entry's data.
    for (const char *tabla : {"TCLIENTE", "TPROVEEDOR", "TARTICULO", "TFORMAPAGO", "TAGENTE", "TBANCO"})
        CBTDestino->addItem(PresentacionCampos::RotuloTabla(QString::fromLatin1(tabla)), QString::fromLatin1(tabla));
    arriba->addWidget(CBTDestino);
    arriba->addWidget(conImportacionDatos(new QLabel(QStringLiteral("Manual"), this), "LManual"));
    ETablaManual = conImportacionDatos(new QLineEdit(this), "ETablaManual");
    arriba->addWidget(ETablaManual);
    lregistros = conImportacionDatos(new QLabel(QStringLiteral("Registros afectados"), this), "lregistros");
    arriba->addWidget(lregistros, 1);
    raiz->addLayout(arriba);

    PC = conImportacionDatos(new QTabWidget(this), "PC");
    auto *datos = conImportacionDatos(new QWidget(PC), "TSDatos");
    auto *ld = new QVBoxLayout(datos);
    auto *fichero = new QFormLayout;
    auto *lf = new QHBoxLayout;
    EFichero = conImportacionDatos(new QLineEdit(datos), "EFichero");
    auto *bFichero = conImportacionDatos(new QToolButton(datos), "BFichero");
    bFichero->setText(QStringLiteral("..."));
    lf->addWidget(EFichero);
    lf->addWidget(bFichero);
    fichero->addRow(QStringLiteral("Fichero"), lf);
    auto *opciones = new QHBoxLayout;
    CBCodificacion = conImportacionDatos(new QComboBox(datos), "CBCodificacion");
    CBCodificacion->addItems({QStringLiteral("UTF-8"), QStringLiteral("Windows-1252 (ANSI)")});
    CBSeparador = conImportacionDatos(new QComboBox(datos), "CBSeparador");
    CBSeparador->addItems({QStringLiteral(";"), QStringLiteral(","), TIdioma::instancia().traduce(QStringLiteral("Tabulador"))});
    CHComaDecimal = conImportacionDatos(new QCheckBox(QStringLiteral("Coma decimal"), datos), "CHComaDecimal");
    CHComaDecimal->setChecked(true);
    CHTitulos = conImportacionDatos(new QCheckBox(QStringLiteral("Primera fila con títulos"), datos), "CHTitulos");
    CHTitulos->setChecked(true);
    CBModo = conImportacionDatos(new QComboBox(datos), "CBModo");
    CBModo->addItems({TIdioma::instancia().traduce(QStringLiteral("Añadir")),
                      TIdioma::instancia().traduce(QStringLiteral("Añadir o actualizar por clave"))});
    opciones->addWidget(CBCodificacion);
    opciones->addWidget(CBSeparador);
    opciones->addWidget(CHComaDecimal);
    opciones->addWidget(CHTitulos);
    opciones->addWidget(CBModo);
    fichero->addRow(QStringLiteral("Opciones"), opciones);
    auto *perfiles = new QHBoxLayout;
    CBPerfil = conImportacionDatos(new QComboBox(datos), "CBPerfil");
    CBPerfil->setEditable(true);
    CBPerfil->setMinimumWidth(200);
    BGuardarPerfil = conImportacionDatos(new QPushButton(QStringLiteral("Guardar"), datos), "BGuardarPerfil");
    BCargarPerfil = conImportacionDatos(new QPushButton(QStringLiteral("Cargar"), datos), "BCargarPerfil");
    BBorrarPerfil = conImportacionDatos(new QPushButton(QStringLiteral("Borrar"), datos), "BBorrarPerfil");
    perfiles->addWidget(CBPerfil);
    perfiles->addWidget(BGuardarPerfil);
    perfiles->addWidget(BCargarPerfil);
    perfiles->addWidget(BBorrarPerfil);
    perfiles->addStretch(1);
    fichero->addRow(QStringLiteral("Perfil"), perfiles);
    ld->addLayout(fichero);
    auto *split = new QSplitter(Qt::Vertical, datos);
    TMapeo = conImportacionDatos(new QTableWidget(0, 2, split), "TMapeo");
    TMapeo->setHorizontalHeaderLabels({QStringLiteral("Columna destino"), QStringLiteral("Columna del fichero")});
    TMapeo->horizontalHeader()->setStretchLastSection(true);
    GDatos = conImportacionDatos(new DBGrid(split), "GDatos");
    MLog = conImportacionDatos(new QPlainTextEdit(split), "MLog");
    MLog->setReadOnly(true);
    ld->addWidget(split, 1);
    PC->addTab(datos, QStringLiteral("Datos"));

    auto *pSql = conImportacionDatos(new QWidget(PC), "TSSql");
    auto *ls = new QVBoxLayout(pSql);
    auto *splitSql = new QSplitter(Qt::Vertical, pSql);
    MSQL = conImportacionDatos(new QPlainTextEdit(splitSql), "MSQL");
    GSql = conImportacionDatos(new DBGrid(splitSql), "GSql");
    ls->addWidget(splitSql);
    PC->addTab(pSql, QStringLiteral("SQL"));
    raiz->addWidget(PC, 1);

    auto *barra = conImportacionDatos(new QToolBar(this), "ToolBar1");
    barra->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto accion = [&](QAction *&a, const char *n, const QString &t, const QKeySequence &k = {}) {
        a = conImportacionDatos(new QAction(t, this), n);
        if (!k.isEmpty()) {
            a->setShortcut(k);
            addAction(a);
        }
    };
    accion(AcSalir, "AcSalir", QStringLiteral("Salir"));
    accion(AcAbrirDestino, "AcAbrirDestino", QStringLiteral("Abrir"));
    accion(AcImportar, "AcImportar", QStringLiteral("Importar"));
    accion(AcEjecutaSQL, "AcEjecutaSQL", QStringLiteral("SQL"), QKeySequence(Qt::CTRL | Qt::Key_E));
    accion(AcExportar, "AcExportar", QStringLiteral("Exportar"));
    accion(AcAplicarCambios, "AcAplicarCambios", QStringLiteral("Aplicar"));
    accion(AcCancelarCambios, "AcCancelarCambios", QStringLiteral("Cancelar"));
    accion(AcAtrasSQL, "AcAtrasSQL", QString(), QKeySequence(Qt::CTRL | Qt::Key_P));
    accion(AcAlanteSQL, "AcAlanteSQL", QString(), QKeySequence(Qt::CTRL | Qt::Key_N));
    barra->addActions({AcSalir, AcAbrirDestino, AcImportar});
    barra->addSeparator();
    barra->addActions({AcEjecutaSQL, AcExportar});
    barra->addSeparator();
    barra->addActions({AcAplicarCambios, AcCancelarCambios});
    raiz->addWidget(barra);

    FDTransaction1 = std::make_unique<Transaction>(db());
    TDestino = std::make_unique<Query>(db());
    TDestino->setTransaction(FDTransaction1.get());
    TDestino->setObjectName(QStringLiteral("TDestino"));
    QSQL = std::make_unique<Query>(db());
    QSQL->setTransaction(FDTransaction1.get());
    QSQL->setObjectName(QStringLiteral("QSQL"));
    GDatos->setDataSet(TDestino.get());
    GSql->setDataSet(QSQL.get());
    TDestino->afterPost = [this](DataSet &) { m_pendiente = true; };
    TDestino->afterDelete = [this](DataSet &) { m_pendiente = true; };
    FDTransaction1->start();

    connect(AcSalir, &QAction::triggered, this, [this] { close(); });
    connect(AcAbrirDestino, &QAction::triggered, this, [this] {
        runGuarded([this] {
            AbreTablaDestino(ETablaManual->text().trimmed().isEmpty() ? CBTDestino->currentData().toString() : ETablaManual->text());
        });
    });
    connect(bFichero, &QToolButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Fichero a importar"), EFichero->text(),
                                                       QStringLiteral("Datos (*.csv *.txt *.tsv *.xlsx);;Todos (*)"));
        if (!f.isEmpty()) {
            EFichero->setText(f);
            runGuarded([this] { PreparaFichero(); });
        }
    });
    connect(AcImportar, &QAction::triggered, this, [this] {
        runGuarded([this] {
            Importar();
            TUtilMensajes::Aviso(QStringLiteral("WRN_PROCESO_TERMINADO"), 48);
        });
    });
    connect(AcEjecutaSQL, &QAction::triggered, this, [this] { runGuarded([this] { EjecutaSQL(); }); });
    connect(AcExportar, &QAction::triggered, this, [this] {
        runGuarded([this] { TFExportarExcel::Select(PC->currentIndex() == 1 ? QSQL.get() : TDestino.get()); });
    });
    connect(AcAplicarCambios, &QAction::triggered, this, [this] { runGuarded([this] { AplicaCambios(); }); });
    connect(AcCancelarCambios, &QAction::triggered, this, [this] {
        runGuarded([this] {
            CancelaCambios();
            if (!m_tabla.isEmpty())
                AbreTablaDestino(m_tabla);
        });
    });
    connect(AcAtrasSQL, &QAction::triggered, this, [this] { MSQL->setPlainText(m_historial.Atras()); });
    connect(AcAlanteSQL, &QAction::triggered, this, [this] { MSQL->setPlainText(m_historial.Adelante()); });
    connect(BGuardarPerfil, &QPushButton::clicked, this,
            [this] { runGuarded([this] { GuardaPerfil(CBPerfil->currentText()); }); });
    connect(BCargarPerfil, &QPushButton::clicked, this,
            [this] { runGuarded([this] { CargaPerfil(CBPerfil->currentText()); }); });
    connect(BBorrarPerfil, &QPushButton::clicked, this, [this] {
        runGuarded([this] {
            TPerfilesImportacion(FicheroPerfiles()).Borra(CBPerfil->currentText());
            CBPerfil->removeItem(CBPerfil->currentIndex());
        });
    });
    runGuarded([this] { CBPerfil->addItems(TPerfilesImportacion(FicheroPerfiles()).Nombres()); });
    actualizaAcciones();
    PC->setCurrentIndex(0);
    TUtilAdministracion::Traduce(this);
}

TFrImportacionDatos::~TFrImportacionDatos()
{
    // Reached without closing (the owner went away): nothing is committed behind the user's back.
    TDestino.reset();
    QSQL.reset();
    if (FDTransaction1 && FDTransaction1->inTransaction())
        FDTransaction1->rollback();
}

void TFrImportacionDatos::actualizaAcciones()
{
    AcImportar->setEnabled(TDestino->active());
}

bool TFrImportacionDatos::AplicaCambios()
{
    if (TDestino->active())
        TDestino->checkBrowseMode();
    for (;;) {
        try {
            if (FDTransaction1->inTransaction())
                FDTransaction1->commit();
            break;
        } catch (const DbError &e) {
            // A failed commit is never dropped: retry, undo, or keep the work pending.
            const int r = DialogService::instance().messageBox(
                TIdioma::instancia().traduce(QStringLiteral("Atención")),
                TIdioma::instancia().TraduceFormat(QStringLiteral("MSG_REINTENTAR_COMMIT"), {TextosMotor::TextoError(e)}),
                MsgBox::YesNoCancel | MsgBox::IconWarning);
            if (r == MsgBox::IdYes)
                continue;
            if (r == MsgBox::IdNo) {
                FDTransaction1->rollback();
                break;
            }
            return false;
        }
    }
    m_pendiente = false;
    FDTransaction1->start();
    return true;
}

void TFrImportacionDatos::CancelaCambios()
{
    if (TDestino->active() && TDestino->isEditing())
        TDestino->cancel();
    if (FDTransaction1->inTransaction())
        FDTransaction1->rollback();
    m_pendiente = false;
    FDTransaction1->start();
}

void TFrImportacionDatos::AbreTablaDestino(const QString &tabla)
{
    const TCatalogoTablas::Tabla t = TCatalogoTablas::Describe(db(), tabla, FDTransaction1.get());
    if (!AplicaCambios())
        return;
    TDestino->close();
    TDestino->setSqlText(QStringLiteral("SELECT * FROM ") + TCatalogoTablas::Cita(t.nombre));
    TDestino->setUpdateTable(t.nombre);
    TDestino->open();
    m_tabla = t.nombre;
    rellenaMapeo();
    actualizaAcciones();
}

TLectorImportacion::Opciones TFrImportacionDatos::opciones() const
{
    TLectorImportacion::Opciones o;
    o.codificacion = CBCodificacion->currentIndex() == 1 ? TLectorImportacion::Codificacion::Cp1252
                                                         : TLectorImportacion::Codificacion::Utf8;
    o.separador = CBSeparador->currentIndex() == 2 ? QLatin1Char('\t') : CBSeparador->currentText().at(0);
    return o;
}

void TFrImportacionDatos::PreparaFichero()
{
    m_primera.clear();
    m_filasFichero = -1;
    const auto r = TLectorImportacion::Comprueba(EFichero->text(), opciones());
    m_primera = r.primera;
    m_filasFichero = r.filas;
    rellenaMapeo();
}

void TFrImportacionDatos::rellenaMapeo()
{
    TMapeo->setRowCount(0);
    if (m_tabla.isEmpty())
        return;
    const auto t = TCatalogoTablas::Describe(db(), m_tabla, FDTransaction1.get());
    QStringList origen{QString()};
    const QStringList &primera = m_primera;
    for (int i = 0; i < primera.size(); ++i)
        origen << (CHTitulos->isChecked() ? primera.at(i) : TLectorImportacion::ColumnaDeReferencia(i));
    // One list of the file's columns for every destination column: a row reaching the sheet's last
    // column (16,384) costs that list once, not once per column of the table.
    if (m_columnasOrigen)
        m_columnasOrigen->deleteLater();   // the lists of the rows just removed go the same way
    m_columnasOrigen = new QStringListModel(origen, this);
    for (const auto &c : t.columnas) {
        if (c.calculada)
            continue;
        const int r = TMapeo->rowCount();
        TMapeo->insertRow(r);
        TMapeo->setItem(r, 0, new QTableWidgetItem(c.nombre));
        auto *cb = new QComboBox(TMapeo);
        // Its width from a few characters, not from measuring every entry.
        cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        cb->setMinimumContentsLength(20);
        cb->setModel(m_columnasOrigen);
        // By title when the file has titles, else by position.
        int elegido = 0;
        for (int i = 0; i < primera.size(); ++i)
            if (CHTitulos->isChecked() ? primera.at(i).trimmed().compare(c.nombre, Qt::CaseInsensitive) == 0 : i == r)
                elegido = i + 1;
        // A loaded profile decides alone: a column it leaves out stays unassigned.
        if (!m_mapeoGuardado.isEmpty())
            elegido = m_mapeoGuardado.contains(c.nombre) ? std::min(m_mapeoGuardado.value(c.nombre) + 1, int(cb->count()) - 1) : 0;
        cb->setCurrentIndex(elegido);
        TMapeo->setCellWidget(r, 1, cb);
    }
}

TImportadorTabla::Resultado TFrImportacionDatos::Importar()
{
    if (!TDestino->active())
        throw TUtilAdministracion::Error("RSE_ABRA_DESTINO");
    if (m_filasFichero <= 0)
        PreparaFichero();
    TDestino->checkBrowseMode();
    TImportadorTabla imp(db(), *FDTransaction1, m_tabla);
    QHash<QString, int> mapeo;
    for (int r = 0; r < TMapeo->rowCount(); ++r) {
        auto *cb = qobject_cast<QComboBox *>(TMapeo->cellWidget(r, 1));
        if (cb && cb->currentIndex() > 0)
            mapeo.insert(TMapeo->item(r, 0)->text(), cb->currentIndex() - 1);
    }
    imp.setMapeo(mapeo);
    imp.setComaDecimal(CHComaDecimal->isChecked());
    const bool xlsx = QFileInfo(EFichero->text()).suffix().compare(QStringLiteral("xlsx"), Qt::CaseInsensitive) == 0;
    imp.setCompletarFilasCortas(xlsx);
    // The file is read again a row at a time: only the row being written is in memory.
    TLectorImportacion lector(EFichero->text(), opciones());
    int primera = 1;
    if (CHTitulos->isChecked() && m_filasFichero > 0) {
        if (!xlsx)
            imp.setColumnasEsperadas(int(m_primera.size()));
        TFilaImportacion titulos;
        lector.Siguiente(titulos);
        primera = 2;
    }
    const auto r = imp.Importar(lector, primera,
                                CBModo->currentIndex() == 1 ? TImportadorTabla::Modo::AnadirOActualizar
                                                            : TImportadorTabla::Modo::Anadir,
                                {}, m_filasFichero - (primera - 1));
    for (const QString &e : r.errores)
        MLog->appendPlainText(e);
    if (r.anadidos > 0)
        m_pendiente = true;
    lregistros->setText(QStringLiteral("%1 %2").arg(TIdioma::instancia().traduce(QStringLiteral("Registros afectados:"))).arg(r.anadidos));
    TDestino->refresh();
    return r;
}

void TFrImportacionDatos::EjecutaSQL()
{
    const QString texto = MSQL->toPlainText();
    TConsolaSQL consola(db(), *FDTransaction1);
    const auto r = consola.Ejecutar(texto, *QSQL);
    if (!r.ejecutada)
        return;
    if (r.tipo != TConsolaSQL::Tipo::Consulta) {
        m_pendiente = true;
        lregistros->setText(TIdioma::instancia().traduce(QStringLiteral("Registros afectados:")) + u' '
                            + QString::number(r.filas));
    }
    m_historial.Guarda(texto);
}

void TFrImportacionDatos::reject()
{
    close();
}

void TFrImportacionDatos::closeEvent(QCloseEvent *e)
{
    if (m_cerrando) {
        e->accept();
        return;
    }
    bool cerrar = true;
    runGuarded([&] {
        if (TDestino->active())
            TDestino->checkBrowseMode();
        if (m_pendiente) {
            const int r = TUtilMensajes::PreguntaCancelar(QStringLiteral("MSG_APLICAR_PENDIENTES"));
            if (r == MsgBox::IdCancel)
                cerrar = false;
            else if (r == MsgBox::IdYes)
                cerrar = AplicaCambios();
            else
                CancelaCambios();
        }
    });
    if (!cerrar) {
        e->ignore();
        return;
    }
    m_cerrando = true;
    e->accept();
    done(QDialog::Accepted);
}

QString TFrImportacionDatos::FicheroPerfiles()
{
    return QDir(TUtilAdministracion::CarpetaDatos()).filePath(QStringLiteral("PerfilesImportacion.json"));
}

void TFrImportacionDatos::GuardaPerfil(const QString &nombre)
{
    TPerfilesImportacion::Perfil e;
    e.tabla = m_tabla;
    e.utf8 = CBCodificacion->currentIndex() == 0;
    e.separador = QString(opciones().separador);
    e.comaDecimal = CHComaDecimal->isChecked();
    e.titulos = CHTitulos->isChecked();
    e.actualizar = CBModo->currentIndex() == 1;
    for (int r = 0; r < TMapeo->rowCount(); ++r) {
        auto *cb = qobject_cast<QComboBox *>(TMapeo->cellWidget(r, 1));
        if (cb && cb->currentIndex() > 0)
            e.mapeo.insert(TMapeo->item(r, 0)->text(), cb->currentIndex() - 1);
    }
    TPerfilesImportacion(FicheroPerfiles()).Guarda(nombre, e);
    if (CBPerfil->findText(nombre.trimmed()) < 0)
        CBPerfil->addItem(nombre.trimmed());
}

void TFrImportacionDatos::CargaPerfil(const QString &nombre)
{
    const auto e = TPerfilesImportacion(FicheroPerfiles()).Lee(nombre);
    CBCodificacion->setCurrentIndex(e.utf8 ? 0 : 1);
    CBSeparador->setCurrentIndex(e.separador == u"\t" ? 2 : e.separador == u"," ? 1 : 0);
    CHComaDecimal->setChecked(e.comaDecimal);
    CHTitulos->setChecked(e.titulos);
    CBModo->setCurrentIndex(e.actualizar ? 1 : 0);
    m_mapeoGuardado = e.mapeo;
    if (!e.tabla.isEmpty()) {
        ETablaManual->setText(e.tabla);
        AbreTablaDestino(e.tabla);
    } else {
        rellenaMapeo();
    }
}
