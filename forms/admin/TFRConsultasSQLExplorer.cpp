#include "forms/admin/TFRConsultasSQLExplorer.h"

#include "core/IUrlOpener.h"
#include "core/TIdioma.h"
#include "data/TextosMotor.h"
#include "core/TUtilMensajes.h"
#include "data/FormularioPrograma.h"
#include "data/TDM.h"
#include "data/TDMDB.h"
#include "forms/admin/TCatalogoTablas.h"
#include "forms/admin/TConsolaSQL.h"
#include "forms/admin/TCopiaTablas.h"
#include "forms/framework/TFExportarExcel.h"
#include "forms/admin/TFRDialogoPass.h"
#include "forms/admin/TImportadorTabla.h"
#include "forms/admin/TLectorImportacion.h"
#include "forms/admin/TUtilAdministracion.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

// Permission names this file asks under (each one gets its row in the forms list).
namespace {
const FormularioPrograma kFormTFRMantenimiento("TFRMantenimiento");
} // namespace

namespace {
template <typename T>
T *con(T *w, const char *nombre)
{
    w->setObjectName(QLatin1String(nombre));
    return w;
}
} // namespace

std::function<QString(QWidget *)> &TFRConsultasSQLExplorer::PedirFichero()
{
    static std::function<QString(QWidget *)> f = [](QWidget *w) {
        return QFileDialog::getOpenFileName(w, QString(), QString(), QStringLiteral("Datos (*.csv *.txt *.tsv *.xlsx)"));
    };
    return f;
}

TFRConsultasSQLExplorer::TFRConsultasSQLExplorer(QWidget *owner) : QDialog(owner)
{
    TDM &dm = TUtilAdministracion::DM();
    dm.RaisePermisosAccTotal(kFormTFRMantenimiento.nombre());
    setObjectName(QStringLiteral("TFRConsultasSQLExplorer"));
    setWindowTitle(QStringLiteral("Modificación Directa"));
    setModal(true);
    resize(1000, 700);

    auto *raiz = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    EDatabase = con(new QLineEdit(dm.connection().database(), this), "EDatabase");
    BAbrir = con(new QPushButton(QStringLiteral("Abrir"), this), "BAbrir");
    BAbrir->setCheckable(true);
    CHLogIn = con(new QCheckBox(QStringLiteral("LogIn"), this), "CHLogIn");
    g->addWidget(EDatabase, 0, 0, 1, 3);
    g->addWidget(BAbrir, 0, 3);
    g->addWidget(CHLogIn, 0, 4);
    g->addWidget(new QLabel(QStringLiteral("Tablas en origen"), this), 1, 0);
    CBTablasOrigen = con(new QComboBox(this), "CBTablasOrigen");
    CBTablasOrigen->setEditable(true);
    CBTablasOrigen->addItems(TCatalogoTablas::Tablas(dm.connection()));
    BAbreTabla = con(new QPushButton(QStringLiteral("Abre Tabla"), this), "BAbreTabla");
    CBTablasDestino = con(new QComboBox(this), "CBTablasDestino");
    BAbrirDestino = con(new QPushButton(QStringLiteral("Abrir"), this), "BAbrirDestino");
    g->addWidget(CBTablasOrigen, 1, 1);
    g->addWidget(BAbreTabla, 1, 2);
    g->addWidget(CBTablasDestino, 1, 3);
    g->addWidget(BAbrirDestino, 1, 4);
    BStartTransaction = con(new QPushButton(QStringLiteral("StartTransaction"), this), "BStartTransaction");
    BCommit = con(new QPushButton(QStringLiteral("Commit"), this), "BCommit");
    BRollback = con(new QPushButton(QStringLiteral("Rollback"), this), "BRollback");
    BExportar1 = con(new QPushButton(QStringLiteral("Exportar 1"), this), "BExportar1");
    BExportar2 = con(new QPushButton(QStringLiteral("Exportar 2"), this), "BExportar2");
    BManualMove = con(new QPushButton(QStringLiteral("Manual Move"), this), "BManualMove");
    CHCopiarNulos = con(new QCheckBox(QStringLiteral("Copiar nulos"), this), "CHCopiarNulos");
    CHLiveQuery = con(new QCheckBox(QStringLiteral("Live Query"), this), "CHLiveQuery");
    BEjecutaSQL = con(new QPushButton(QStringLiteral("EjecutaSQL"), this), "BEjecutaSQL");
    BImportar = con(new QPushButton(QStringLiteral("Importar"), this), "BImportar");
    int c = 0;
    for (QWidget *w : std::initializer_list<QWidget *>{BStartTransaction, BCommit, BRollback, CHLiveQuery, BExportar1, BExportar2,
                                                       BManualMove, CHCopiarNulos, BEjecutaSQL, BImportar})
        g->addWidget(w, 2, c++);
    raiz->addLayout(g);

    auto *split = new QSplitter(Qt::Vertical, this);
    MSql = con(new QPlainTextEdit(split), "MSql");
    auto *arriba = new QWidget(split);
    auto *la = new QVBoxLayout(arriba);
    GOrigen = con(new DBGrid(arriba), "GOrigen");
    LRecordCount1 = con(new QLabel(QStringLiteral("RecordCount:"), arriba), "LRecordCount1");
    la->addWidget(GOrigen);
    la->addWidget(LRecordCount1);
    auto *abajo = new QWidget(split);
    auto *lb = new QVBoxLayout(abajo);
    GDestino = con(new DBGrid(abajo), "GDestino");
    LRecordCount2 = con(new QLabel(QStringLiteral("RecordCount:"), abajo), "LRecordCount2");
    lb->addWidget(GDestino);
    lb->addWidget(LRecordCount2);
    mlog = con(new QPlainTextEdit(split), "mlog");
    mlog->setReadOnly(true);
    raiz->addWidget(split, 1);

    TOrigen = std::make_unique<Query>(dm.connection());
    TOrigen->setReadOnly(true);
    auto *atajo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this);
    connect(atajo, &QShortcut::activated, BEjecutaSQL, &QPushButton::click);
    connect(BAbrir, &QPushButton::clicked, this, [this] { runGuarded([this] { Conectar(); }); actualiza(); });
    connect(EDatabase, &QLineEdit::returnPressed, BAbrir, &QPushButton::click);
    connect(BAbrirDestino, &QPushButton::clicked, this, [this] { runGuarded([this] { AbreDestino(CBTablasDestino->currentText()); }); });
    connect(BAbreTabla, &QPushButton::clicked, this, [this] { runGuarded([this] { AbreOrigen(CBTablasOrigen->currentText()); }); });
    connect(BEjecutaSQL, &QPushButton::clicked, this, [this] { runGuarded([this] { EjecutaSQL(); }); actualiza(); });
    connect(BStartTransaction, &QPushButton::clicked, this, [this] { runGuarded([this] { Transaccion->start(); }); actualiza(); });
    connect(BCommit, &QPushButton::clicked, this, [this] { runGuarded([this] { Commit(); }); actualiza(); });
    connect(BRollback, &QPushButton::clicked, this, [this] { runGuarded([this] { Rollback(); }); actualiza(); });
    connect(BExportar1, &QPushButton::clicked, this, [this] { runGuarded([this] { if (m_superior) TFExportarExcel::Select(m_superior); }); });
    connect(BExportar2, &QPushButton::clicked, this, [this] { runGuarded([this] { if (TDestino) TFExportarExcel::Select(TDestino.get()); }); });
    connect(BManualMove, &QPushButton::clicked, this, [this] { runGuarded([this] { ManualMove(); }); actualiza(); });
    connect(BImportar, &QPushButton::clicked, this, [this] {
        runGuarded([this] {
            const QString f = PedirFichero()(this);
            if (!f.isEmpty())
                Importar(f);
        });
        actualiza();
    });
    actualiza();
    TUtilAdministracion::Traduce(this);
}

TFRConsultasSQLExplorer::~TFRConsultasSQLExplorer()
{
    TDestino.reset();
    QSQL.reset();
    if (Transaccion && Transaccion->inTransaction())
        Transaccion->rollback();
    Transaccion.reset();
    if (Database1)
        Database1->disconnect();
}

void TFRConsultasSQLExplorer::actualiza()
{
    const bool conectada = Database1 && Database1->connected();
    const bool enTransaccion = conectada && Transaccion && Transaccion->inTransaction();
    BAbrir->setChecked(conectada);
    BStartTransaction->setEnabled(conectada && !enTransaccion);
    BCommit->setEnabled(enTransaccion);
    BRollback->setEnabled(enTransaccion);
    for (QWidget *w : std::initializer_list<QWidget *>{BAbrirDestino, BEjecutaSQL})
        w->setEnabled(conectada);
    const bool destino = TDestino && TDestino->active();
    BManualMove->setEnabled(destino && m_superior && m_superior->active());
    BImportar->setEnabled(destino);
    BExportar2->setEnabled(destino);
    BExportar1->setEnabled(m_superior && m_superior->active());
    LRecordCount2->setText(TIdioma::instancia().traduce(QStringLiteral("RecordCount:")) + u' ' + (destino ? QString::number(TDestino->recordCount()) : QString()));
}

void TFRConsultasSQLExplorer::Conectar()
{
    if (Transaccion && Transaccion->inTransaction() && !Commit())
        return;
    TDestino.reset();
    QSQL.reset();
    Transaccion.reset();
    if (Database1)
        Database1->disconnect();
    GDestino->setDataSet(nullptr);
    if (m_superior != TOrigen.get()) {
        GOrigen->setDataSet(nullptr);
        m_superior = nullptr;
    }
    TDM &dm = TUtilAdministracion::DM();
    QString usuario = dm.dmdb().UsuarioBD(), clave = dm.dmdb().PasswordBD();
    if (CHLogIn->isChecked()) {
        if (!DialogService::pideTexto(QStringLiteral("LogIn"), TIdioma::instancia().traduce(QStringLiteral("Usuario")),
                                                 usuario))
            return;
        clave = TFRDialogoPass::Ejecutar();
    }
    const QString ruta = EDatabase->text().trimmed();
    if (ruta.isEmpty())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ADM_SIN_BASE_DATOS")));
    if (Connection::isLocalPath(ruta) && !QFileInfo::exists(ruta))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_ADM_NO_EXISTE_BASE_DATOS"), {ruta}));
    auto db = std::make_unique<Connection>(ruta, usuario, clave);
    db->connect();
    Database1 = std::move(db);
    Transaccion = std::make_unique<Transaction>(*Database1);
    CBTablasDestino->clear();
    CBTablasDestino->addItems(TCatalogoTablas::Tablas(*Database1));
}

void TFRConsultasSQLExplorer::AbreDestino(const QString &tabla)
{
    if (!Database1 || !Database1->connected())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ADM_ABRA_DESTINO")));
    const auto t = TCatalogoTablas::Describe(*Database1, tabla, Transaccion->inTransaction() ? Transaccion.get() : nullptr);
    GDestino->setDataSet(nullptr);
    TDestino = std::make_unique<Query>(*Database1);
    TDestino->setTransaction(Transaccion.get());
    TDestino->setSqlText(QStringLiteral("SELECT * FROM ") + TCatalogoTablas::Cita(t.nombre));
    TDestino->setUpdateTable(t.nombre);
    TDestino->open();
    GDestino->setDataSet(TDestino.get());
    actualiza();
}

void TFRConsultasSQLExplorer::AbreOrigen(const QString &tabla)
{
    const auto t = TCatalogoTablas::Describe(TUtilAdministracion::Ejercicio(), tabla);
    TOrigen->close();
    TOrigen->setSqlText(QStringLiteral("SELECT * FROM ") + TCatalogoTablas::Cita(t.nombre));
    TOrigen->open();
    m_superior = TOrigen.get();
    GOrigen->setDataSet(TOrigen.get());
    LRecordCount1->setText(TIdioma::instancia().traduce(QStringLiteral("RecordCount:")) + u' ' + QString::number(TOrigen->recordCount()));
    actualiza();
}

QString TFRConsultasSQLExplorer::tablaEditable(const QString &sql) const
{
    static const QRegularExpression unaTabla(
        QStringLiteral("^\\s*SELECT\\s.+?\\sFROM\\s+([A-Z_][A-Z0-9_$]*)(?:\\s+(?:AS\\s+)?(?!WHERE\\b|ORDER\\b)[A-Z_][A-Z0-9_$]*)?"
                       "\\s*(?:WHERE\\b.*|ORDER\\s+BY\\b.*)?;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = unaTabla.match(sql);
    if (!m.hasMatch() || sql.contains(QRegularExpression(QStringLiteral("\\bJOIN\\b|\\bUNION\\b|\\(\\s*SELECT\\b"),
                                                          QRegularExpression::CaseInsensitiveOption)))
        return {};
    // Only a table the database really has (the name is compared with its catalogue).
    const QString nombre = m.captured(1).toUpper();
    for (const QString &t : TCatalogoTablas::Tablas(*Database1, Transaccion.get()))
        if (t.compare(nombre, Qt::CaseInsensitive) == 0)
            return t;
    return {};
}

void TFRConsultasSQLExplorer::EjecutaSQL()
{
    if (!Database1 || !Database1->connected())
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ADM_ABRA_DESTINO")));
    if (!QSQL) {
        QSQL = std::make_unique<Query>(*Database1);
        QSQL->setTransaction(Transaccion.get());
    }
    GOrigen->setDataSet(nullptr);
    // "Live Query": the rows of a select over one table can be edited in the grid and are written
    // back to that table, by key, in the explorer's transaction; any other result stays read-only.
    QSQL->close();
    const QString tabla = CHLiveQuery->isChecked() ? tablaEditable(MSql->toPlainText()) : QString();
    QSQL->setUpdateTable(tabla);
    QSQL->setReadOnly(tabla.isEmpty());
    TConsolaSQL consola(*Database1, *Transaccion);
    const auto r = consola.Ejecutar(MSql->toPlainText(), *QSQL);
    if (r.tipo == TConsolaSQL::Tipo::Consulta) {
        m_superior = QSQL.get();
        GOrigen->setDataSet(QSQL.get());
        LRecordCount1->setText(TIdioma::instancia().traduce(QStringLiteral("RecordCount:")) + u' ' + QString::number(r.filas));
    } else if (r.ejecutada) {
        LRecordCount1->setText(TIdioma::instancia().traduce(QStringLiteral("RowsAffected:")) + u' ' + QString::number(r.filas));
    }
}

void TFRConsultasSQLExplorer::ManualMove()
{
    if (!TDestino || !TDestino->active() || !m_superior)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ADM_ABRA_TABLAS")));
    TDestino->checkBrowseMode();
    QStringList incidencias;
    try {
        const auto r = TCopiaTablas::Copia(*m_superior, *Database1, *Transaccion, TDestino->updateTable(),
                                           CHCopiarNulos->isChecked());
        incidencias = r.incidencias;
    } catch (const std::exception &e) {
        // The report is written even when the run stops, then the error reaches the user.
        incidencias << QString::fromUtf8(e.what());
        const QString ruta = TCopiaTablas::GuardaInforme(incidencias, TUtilAdministracion::CarpetaDatos());
        TUtilAdministracion::Abridor().open(QUrl::fromLocalFile(ruta));
        throw;
    }
    const QString ruta = TCopiaTablas::GuardaInforme(incidencias, TUtilAdministracion::CarpetaDatos());
    TUtilAdministracion::Abridor().open(QUrl::fromLocalFile(ruta));
    TDestino->refresh();
}

void TFRConsultasSQLExplorer::Importar(const QString &fichero)
{
    if (!TDestino || !TDestino->active())
        throw TUtilAdministracion::Error("RSE_ABRA_DESTINO");
    TDestino->checkBrowseMode();
    // Read a row at a time; a fault found on the way undoes what was written (the importer's savepoint).
    TLectorImportacion lector(fichero, {});
    TFilaImportacion titulos;
    if (!lector.Siguiente(titulos))
        throw TUtilAdministracion::Error("RSE_IMP_SIN_FILAS");
    TImportadorTabla imp(*Database1, *Transaccion, TDestino->updateTable());
    imp.MapeoPorTitulos(titulos.toList());
    imp.setCompletarFilasCortas(QFileInfo(fichero).suffix().compare(QStringLiteral("xlsx"), Qt::CaseInsensitive) == 0);
    imp.setComaDecimal(true);
    const auto r = imp.Importar(lector, 2, TImportadorTabla::Modo::Anadir);
    for (const QString &e : r.errores)
        mlog->appendPlainText(e);
    TDestino->refresh();
    TUtilMensajes::Aviso(QStringLiteral("WRN_PROCESO_TERMINADO"), TUtilMensajes::IconoInfo);
}

bool TFRConsultasSQLExplorer::Commit()
{
    if (TDestino && TDestino->active())
        TDestino->checkBrowseMode();
    for (;;) {
        try {
            Transaccion->commit();
            return true;
        } catch (const DbError &e) {
            const int r = DialogService::instance().messageBox(
                TIdioma::instancia().traduce(QStringLiteral("Atención")), TIdioma::instancia().TraduceFormat(QStringLiteral("MSG_REINTENTAR_COMMIT"), {TextosMotor::TextoError(e)}),
                MsgBox::YesNoCancel | MsgBox::IconWarning);
            if (r == MsgBox::IdYes)
                continue;
            if (r == MsgBox::IdNo) {
                Rollback();
                return true;
            }
            return false;
        }
    }
}

void TFRConsultasSQLExplorer::Rollback()
{
    if (TDestino && TDestino->active() && TDestino->isEditing())
        TDestino->cancel();
    if (Transaccion->inTransaction())
        Transaccion->rollback();
}

void TFRConsultasSQLExplorer::reject()
{
    close();
}

void TFRConsultasSQLExplorer::closeEvent(QCloseEvent *e)
{
    if (m_cerrando) {
        e->accept();
        return;
    }
    bool cerrar = true;
    runGuarded([&] {
        if (Transaccion && Transaccion->inTransaction()) {
            const int r = TUtilMensajes::PreguntaCancelar(QStringLiteral("MSG_TRANSACCION_PENDIENTE"));
            if (r == MsgBox::IdYes)
                cerrar = Commit();
            else if (r == MsgBox::IdNo)
                Rollback();
            else
                cerrar = false;
        }
    });
    TUtilMensajes::Aviso(QStringLiteral("WRN_MODIFICACION_BD"));
    if (!cerrar) {
        e->ignore();
        return;
    }
    m_cerrando = true;
    e->accept();
    done(QDialog::Accepted);
}
