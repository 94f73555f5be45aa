#include "forms/framework/TFRCDMasterDetail.h"

#include "core/TUtilMensajes.h"
#include "forms/framework/TamanoVentana.h"
#include "platform/db/SilentAbort.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyFilter.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLayout>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
Q_LOGGING_CATEGORY(lcMasterDetail, "qv.forms.masterdetail")
}

namespace {
Field *campoCodigo(DataSet *ds)
{
    return ds ? ds->findField(QStringLiteral("CODIGO")) : nullptr;
}
} // namespace

TFRCDMasterDetail::TFRCDMasterDetail(QWidget *owner) : TFRCustomDatos(owner)
{
    setObjectName(QStringLiteral("TFRCDMasterDetail"));
    // Every header-and-lines form is a document: its transaction is held while it is open.
    RetenerTransaccion = true;
    auto *l3 = qobject_cast<QVBoxLayout *>(Panel3->layout());
    PAsociado = new QFrame(Panel3);
    PAsociado->setObjectName(QStringLiteral("PAsociado"));
    new QVBoxLayout(PAsociado);
    l3->addWidget(PAsociado);
    PDetail = new QFrame(Panel3);
    PDetail->setObjectName(QStringLiteral("PDetail"));
    auto *ld = new QVBoxLayout(PDetail);
    DBGDetail = new DBGrid(PDetail);
    DBGDetail->setObjectName(QStringLiteral("DBGDetail"));
    // The document's lines are typed as lines: the next one appended from the last cell.
    DBGDetail->setTeclado(DBGrid::Teclado::Lineas);
    DBGDetail->escapeDescartaLineaVacia = true;
    ld->addWidget(DBGDetail, 1);
    Psumario = new QFrame(PDetail);
    Psumario->setObjectName(QStringLiteral("Psumario"));
    new QHBoxLayout(Psumario);
    ld->addWidget(Psumario);
    l3->addWidget(PDetail, 1);

    auto accion = [this](QAction *&a, const char *nombre, const char *texto) {
        a = new QAction(QString::fromUtf8(texto), this);
        a->setObjectName(QString::fromLatin1(nombre));
        addAction(a);
    };
    accion(DataSetCancel1, "DataSetCancel1", "&Cancelar");
    accion(DataSetDelete1, "DataSetDelete1", "&Borrar");
    accion(DataSetEdit1, "DataSetEdit1", "&Editar");
    accion(DataSetFirst1, "DataSetFirst1", "Ir al &Primero");
    accion(DataSetInsert1, "DataSetInsert1", "&Insertar");
    accion(DataSetLast1, "DataSetLast1", "Ir al &Ultimo");
    accion(DataSetNext1, "DataSetNext1", "&Siguiente");
    accion(DataSetPost1, "DataSetPost1", "&Aceptar cambios");
    accion(DataSetPrior1, "DataSetPrior1", "&Anterior");
    accion(DataSetRefresh1, "DataSetRefresh1", "&Releer");
    auto sobreLineas = [this](QAction *a, std::function<void(DataSet &)> f) {
        connect(a, &QAction::triggered, this, [this, f] {
            runGuarded([&] {
                if (TDetail)
                    f(*TDetail);
            });
            ActualizaAcciones();
        });
    };
    sobreLineas(DataSetCancel1, [](DataSet &d) { d.cancel(); });
    sobreLineas(DataSetEdit1, [](DataSet &d) { d.edit(); });
    sobreLineas(DataSetFirst1, [](DataSet &d) { d.first(); });
    sobreLineas(DataSetInsert1, [](DataSet &d) { d.insert(); });
    sobreLineas(DataSetLast1, [](DataSet &d) { d.last(); });
    sobreLineas(DataSetNext1, [](DataSet &d) { d.next(); });
    sobreLineas(DataSetPost1, [](DataSet &d) { d.post(); });
    sobreLineas(DataSetPrior1, [](DataSet &d) { d.prior(); });
    sobreLineas(DataSetRefresh1, [](DataSet &d) { d.refresh(); });
    connect(DataSetDelete1, &QAction::triggered, this, [this] {
        runGuarded([&] { DataSetDelete1Execute(); });
        ActualizaAcciones();
    });
    PopupDetail = new QMenu(this);
    PopupDetail->setObjectName(QStringLiteral("PopupDetail"));
    PopupDetail->addActions({DataSetPost1, DataSetCancel1, DataSetDelete1, DataSetEdit1, DataSetInsert1, DataSetRefresh1});
    DBGDetail->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGDetail, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupDetail->popup(DBGDetail->viewport()->mapToGlobal(p)); });
    UsarTeclasDetalle(DBGDetail);

    // The accept button first takes the focus, so the last edited control hands its value over.
    disconnect(BBTOk, &QPushButton::clicked, nullptr, nullptr);
    connect(BBTOk, &QPushButton::clicked, this, [this] {
        SetSelfFocusClick();
        accept();
    });
    m_conns << connect(qApp, &QApplication::focusChanged, this, &TFRCDMasterDetail::focoCambiado);
}

TFRCDMasterDetail::~TFRCDMasterDetail()
{
    for (const auto &c : m_conns)
        disconnect(c);
    if (TDetail && m_creado) {
        TDetail->afterPost = m_afterPostPrevio;
        TDetail->beforePost = m_beforePostPrevio;
        // Relinking reopens the lines; a read the transaction refuses now (another workstation
        // changed the document) must not leave a destructor, maybe run while unwinding.
        restauraEnlaceSinError();
    }
}

void TFRCDMasterDetail::FormCreate()
{
    fOnException = false;
    if (TDetail)
        GuardaMasterdetail(*TDetail);
    TFRCustomDatos::FormCreate();
    if (TDetail) {
        m_beforePostPrevio = CompruebaLineasAlGrabar(*TDetail);
        m_afterPostPrevio = TDetail->afterPost;
        TDetail->afterPost = [this](DataSet &d) {
            // A line that finally posts lifts the suspension a failed one set.
            fOnException = false;
            if (m_afterPostPrevio)
                m_afterPostPrevio(d);
        };
    }
    DBECodigo->setEnabled(true);
    DBECodigo->setBackgroundRole(QPalette::Base);
    m_masterExist = EstadoOriginal != DataSetState::Insert;
    acabado = true;
    if (Field *c = campoCodigo(TablaDatos))
        AnteriorCodigo = c->value();
    if (TDetail)
        DBGDetail->setDataSet(TDetail);
    if (!Consultando)
        DBGDetail->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_conns << connect(TablaDatos, &DataSet::recordChanged, this, [this](Field *f) {
        if (!f || !acabado || !TablaDatos->isEditing())
            return;
        if (!DSVerificarCampos.contains(f->fieldName(), Qt::CaseInsensitive))
            return;
        runGuarded([&] { DSVerificarCamposDataChange(f); });
    });
    if (TDetail)
        m_conns << connect(TDetail, &DataSet::stateChanged, this, &TFRCDMasterDetail::ActualizaAcciones);
    ActualizaAcciones();
}

void TFRCDMasterDetail::showEvent(QShowEvent *e)
{
    if (!m_tamanoPuesto) {
        m_tamanoPuesto = true;
        TamanoVentana::Documento(*this, RejillaDocumento ? *RejillaDocumento : *DBGDetail);
    }
    FormShow();
    QDialog::showEvent(e);
    // After the header's last field Enter goes to the lines; the form opens on its first field.
    KeyFilter::setLinesGrid(this, RejillaDocumento ? RejillaDocumento : DBGDetail);
    KeyFilter::focusFirstField(this);
    // Again once the window is up: its fitting may have moved the fields, and its activation may
    // have given the focus to a button.
    QMetaObject::invokeMethod(this, [this] { KeyFilter::focusFirstField(this, false); }, Qt::QueuedConnection);
    if (!m_vigilando)
        VigilaCambios();
}

void TFRCDMasterDetail::FormShow()
{
    TFRCustomDatos::FormShow();
    if (EstadoOriginal != DataSetState::Insert) {
        runGuarded([&] {
            if (TablaDatos && TablaDatos->active() && !TablaDatos->isEditing())
                TablaDatos->refresh();
            if (TDetail && TDetail->active() && !TDetail->isEditing())
                TDetail->refresh();
        });
    }
}

void TFRCDMasterDetail::setMasterExist(bool v)
{
    if (v == m_masterExist)
        return;
    if (v) {
        if (TablaDatos->state() == DataSetState::Insert) {
            TablaDatos->post();
            TablaDatos->edit();
        }
        m_masterExist = true;
        HabilitarDetalle(true);
    } else {
        m_masterExist = false;
        HabilitarDetalle(false);
    }
}

void TFRCDMasterDetail::HabilitarDetalle(bool habilitar)
{
    DBGDetail->setEnabled(habilitar);
    DBGDetail->setBackgroundRole(habilitar ? QPalette::Base : QPalette::Window);
}

void TFRCDMasterDetail::DespuesDeConfirmar() {}

bool TFRCDMasterDetail::dentroDeRejilla(QWidget *w) const
{
    if (!w)
        return false;
    if (w == DBGDetail || DBGDetail->isAncestorOf(w))
        return true;
    for (const auto &g : m_otrasRejillasLineas)
        if (g && (w == g || g->isAncestorOf(w)))
            return true;
    return false;
}

void TFRCDMasterDetail::RejillaDeLineas(QAbstractItemView *grid)
{
    if (grid && !m_otrasRejillasLineas.contains(grid))
        m_otrasRejillasLineas << grid;
}

void TFRCDMasterDetail::focoCambiado(QWidget *antes, QWidget *ahora)
{
    if (!m_creado || !isVisible() || m_cerrada)
        return;
    const bool estaba = dentroDeRejilla(antes), esta = dentroDeRejilla(ahora);
    if (!estaba && esta)
        runGuarded([&] { DBGDetailEnter(); });
    else if (estaba && !esta)
        runGuarded([&] { DBGDetailExit(); });
}

void TFRCDMasterDetail::DBGDetailEnter()
{
    if (fOnException || !TDetail)
        return;
    if (TablaDatos->isEditing())
        TablaDatos->post();
    if (EstadoOriginal == DataSetState::Edit || EstadoOriginal == DataSetState::Insert) {
        if (!TablaDatos->isEditing())
            TablaDatos->edit();
        if (Field *c = campoCodigo(TablaDatos))
            AnteriorCodigo = c->value();
    }
    if (TDetail->active() && TDetail->isEmpty() && !TDetail->isEditing() && !Consultando)
        TDetail->append();
}

void TFRCDMasterDetail::DBGDetailExit()
{
    if (fOnException || !TDetail || !TDetail->isEditing())
        return;
    try {
        TDetail->checkBrowseMode();
    } catch (...) {
        fOnException = true;
        focusNextChild();
        throw;
    }
}

void TFRCDMasterDetail::DSVerificarCamposDataChange(Field *)
{
    acabado = false;
    try {
        if (TablaDatos->state() != DataSetState::Browse) {
            TablaDatos->post();
            TablaDatos->edit();
        }
    } catch (...) {
        if (Field *c = campoCodigo(TablaDatos); c && TablaDatos->isEditing())
            c->setValue(AnteriorCodigo);
        if (QWidget *w = QApplication::focusWidget())
            w->setFocus();
        acabado = true;
        throw;
    }
    if (Field *c = campoCodigo(TablaDatos))
        AnteriorCodigo = c->value();
    if (TDetail && TDetail->active() && !TDetail->isEditing())
        TDetail->refresh();
    acabado = true;
}

void TFRCDMasterDetail::DataSetDelete1Execute()
{
    if (!TDetail || Consultando)
        return;
    if (!TUtilMensajes::Pregunta(QStringLiteral("MSG_BORRAR_REGISTRO")))
        throw SilentAbort();
    TDetail->deleteRecord();
}

void TFRCDMasterDetail::ActualizaAcciones()
{
    for (QAction *a : {DataSetDelete1, DataSetEdit1, DataSetInsert1})
        a->setEnabled(ReadOnlyUpdate());
    DataSetPost1->setEnabled(PostUpdate(TDetail));
}

void TFRCDMasterDetail::UsarTeclasDetalle(QAbstractItemView *grid)
{
    if (!grid || m_rejillas.contains(grid))
        return;
    m_rejillas << grid;
    grid->installEventFilter(this);
}

// ---- master link ----

void TFRCDMasterDetail::GuardaMasterdetail(DataSet &tabla)
{
    FAntDetailSouce = tabla.masterSource();
    FAntDetailMasterField = tabla.masterFields();
    FAntDetailDetailField = tabla.detailFields();
    FAntDetailIndexName = tabla.indexFieldNames();
}

void TFRCDMasterDetail::RestauraMasterdetail(DataSet &tabla)
{
    if (tabla.masterSource() == FAntDetailSouce.data() && tabla.masterFields() == FAntDetailMasterField
        && tabla.detailFields() == FAntDetailDetailField && tabla.indexFieldNames() == FAntDetailIndexName)
        return;
    tabla.setMasterSource(nullptr);
    tabla.setMasterFields(FAntDetailMasterField);
    tabla.setDetailFields(FAntDetailDetailField);
    tabla.setIndexFieldNames(FAntDetailIndexName);
    tabla.setMasterSource(FAntDetailSouce.data());
}

void TFRCDMasterDetail::restauraEnlace()
{
    if (TDetail && m_creado)
        RestauraMasterdetail(*TDetail);
}

void TFRCDMasterDetail::restauraEnlaceSinError()
{
    // Cancelled or closing: the caller's transaction, refused by another workstation's change,
    // ends with its rollback and the lines are read again when next opened; the user was told at
    // OK, and Cancel closes whatever the reopen meets.
    try {
        restauraEnlace();
    } catch (const std::exception &e) {
        qCWarning(lcMasterDetail, "lines not reopened on closing: %s", e.what());
    }
}

void TFRCDMasterDetail::PonerEnMasterDetail(DataSet &tabla, DataSet *masterSource, const QString &indexFieldNames,
                                            const QString &masterFields)
{
    tabla.setMasterSource(nullptr);
    tabla.setMasterFields(masterFields);
    tabla.setIndexFieldNames(indexFieldNames);
    tabla.setMasterSource(masterSource);
}

bool TFRCDMasterDetail::ExisteEnTabla(const Field *campo, DataSet &tabla, const QString &campoClave)
{
    if (!CampoConValor(campo))
        return false;
    return !tabla.lookup(campoClave, campo->value(), campoClave).isNull();
}

bool TFRCDMasterDetail::CampoConValor(const Field *campo)
{
    return campo && !campo->isNull();
}

// ---- close ----

void TFRCDMasterDetail::ComprobarDocumento()
{
    CompruebaParte(*TablaDatos, CampoAsociacion);
    if (EstadoOriginal == DataSetState::Insert)
        ConfirmaSinLineas((RejillaDocumento ? RejillaDocumento : DBGDetail)->dataSet());
}

bool TFRCDMasterDetail::FormCloseQuery(int resultado)
{
    if (!TablaDatos || !m_creado)
        return true;
    if (Consultando) {
        // A view changes nothing: whatever put a table in edit is undone, never posted later.
        runGuarded([&] {
            if (TDetail && TDetail->isEditing())
                TDetail->cancel();
            if (TablaDatos->isEditing())
                TablaDatos->cancel();
        });
        restauraEnlace();
        return true;
    }
    if (resultado != QDialog::Accepted) {
        // What a cell holds half-typed goes with the cancelled line, never into it afterwards.
        DBGDetail->discardEdit();
        const bool ok = runGuarded([&] {
            if (TDetail && TDetail->isEditing())
                TDetail->cancel();
            if (TablaDatos->isEditing())
                TablaDatos->cancel();
            DeshaceTransaccionPropia();
            if (!ValorSugerido.isNull())
                DevolverCodigoSugerido(ValorSugerido);
            ValorSugerido = QVariant();
        });
        if (ok)
            restauraEnlaceSinError();
        return ok;
    }
    bool cerrar = false;
    runGuarded([&] {
        if (BeforeAceptarCambios)
            BeforeAceptarCambios();
        ComprobarDocumento();
        // A line still being typed belongs to the document being accepted.
        if (TDetail && TDetail->isEditing())
            TDetail->checkBrowseMode();
        if (TablaDatos->isEditing())
            TablaDatos->post();
        Field *codigo = campoCodigo(TablaDatos);
        if (!ValorSugerido.isNull() && codigo && codigo->value() != ValorSugerido)
            DevolverCodigoSugerido(ValorSugerido);
        if (!repetible) {
            ConfirmaTransaccionPropia();
            CompruebaTransaccionAjena(*TablaDatos, TransaccionPropia());
            cerrar = true;
            return;
        }
        ConfirmaParaRepetir();
        DespuesDeConfirmar();
        acabado = false;
        try {
            NuevoRegistro();
            ValorSugerido = codigo ? codigo->value() : QVariant();
            TablaDatos->post();
            TablaDatos->edit();
        } catch (...) {
            acabado = true;
            throw;
        }
        acabado = true;
        AnteriorCodigo = codigo ? codigo->value() : QVariant();
        m_masterExist = true;
        VigilaCambios();
    });
    if (cerrar)
        restauraEnlace();
    return cerrar;
}
