#pragma once

// Base of the documents made of a header (TablaDatos) and lines (TDetail, linked to the header).
// Lines need their header stored, so the header is posted early (entering the lines grid, or a
// change of a watched header field) and kept in edit. The early post happens in the form's
// transaction (see TFRCustomDatos), which is held while the form is open (RetencionDocumento):
// no row stays locked while the person types, and Cancel rolls the header back and gives its
// number back. In repeat mode each accepted document is committed and a new header
// is inserted and posted at once, so its lines can be entered.
//
// A line that cannot be posted on leaving the grid sets fOnException, which suspends the grid's
// enter/exit posting; it clears itself on the next successful post of a line.

#include "forms/framework/TFRCustomDatos.h"

#include <QPointer>
#include <QStringList>

class DBGrid;
class DataSet;
class QAbstractItemView;
class QAction;
class QKeyEvent;
class QMenu;

class TFRCDMasterDetail : public TFRCustomDatos
{
    Q_OBJECT
public:
    explicit TFRCDMasterDetail(QWidget *owner = nullptr);
    ~TFRCDMasterDetail() override;


    QVariant AnteriorCodigo;
    bool acabado = true;
    QString DetailIndexName, DetailMasterField;   // for concrete forms
    DataSet *TDetail = nullptr;                   // set by the concrete form before FormCreate()
    DataSet *TAsociado = nullptr;                 // for concrete forms
    QString CampoAsociacion;                      // for concrete forms
    // The header fields whose change posts the header and refreshes the lines: CODIGO, and what a
    // concrete form adds (series, customer, currency, payment method, date...), at any time.
    QStringList DSVerificarCampos{QStringLiteral("CODIGO")};

    // ---- components ----
    QFrame *PAsociado;
    QFrame *PDetail;
    DBGrid *DBGDetail;
    QFrame *Psumario;
    QMenu *PopupDetail;
    // The grid the document's lines are typed in (DBGDetail unless the concrete form has its own):
    // the window opens with at least ten of its lines in sight.
    DBGrid *RejillaDocumento = nullptr;
    QAction *DataSetCancel1, *DataSetDelete1, *DataSetEdit1, *DataSetFirst1, *DataSetInsert1, *DataSetLast1,
        *DataSetNext1, *DataSetPost1, *DataSetPrior1, *DataSetRefresh1;

    bool MasterExist() const { return m_masterExist; }
    void setMasterExist(bool v);

    // ---- virtual operations ----
    virtual void HabilitarDetalle(bool habilitar);
    virtual void DespuesDeConfirmar();

    // ---- routines ----
    void FormCreate();
    void FormShow();
    bool FormCloseQuery(int resultado) override;
    // A view never counts as accepted.
    void done(int r) override { TFRCustomDatos::done(Consultando ? int(QDialog::Rejected) : r); }
    void DBGDetailEnter();
    void DBGDetailExit();
    // A change reported for a watched header field.
    void DSVerificarCamposDataChange(Field *campo);
    void DataSetDelete1Execute();
    void ActualizaAcciones();
    // Enabled state of the actions that write lines: not while viewing; accepting changes also
    // needs the dataset in edit or insert.
    bool ReadOnlyUpdate() const { return !Consultando; }
    bool PostUpdate(const DataSet *ds) const { return ReadOnlyUpdate() && ds && ds->isEditing(); }
    // A lines grid whose keys the concrete form sees first (its eventFilter); Enter, Tab and the
    // line keys are the grid's own (DBGrid's line mode).
    void UsarTeclasDetalle(QAbstractItemView *grid);
    // Another grid over the same lines (served quantities): entering it is entering the lines.
    void RejillaDeLineas(QAbstractItemView *grid);

    void GuardaMasterdetail(DataSet &tabla);
    void RestauraMasterdetail(DataSet &tabla);
    static void PonerEnMasterDetail(DataSet &tabla, DataSet *masterSource, const QString &indexFieldNames,
                                    const QString &masterFields);
    static bool ExisteEnTabla(const Field *campo, DataSet &tabla, const QString &campoClave);
    static bool CampoConValor(const Field *campo);
    // Run at OK before anything is stored: the party (CampoAsociacion) must exist, and a new
    // document with no line is stored only when the user says so (SilentAbort otherwise).
    virtual void ComprobarDocumento();
    void SetOnException(bool valor) { fOnException = valor; }
    bool OnException() const { return fOnException; }

protected:
    DataSet *LineasVigiladas() const override { return TDetail; }
    void showEvent(QShowEvent *e) override;

private:
    void focoCambiado(QWidget *antes, QWidget *ahora);
    bool dentroDeRejilla(QWidget *w) const;
    void restauraEnlace();
    void restauraEnlaceSinError();

    bool m_masterExist = false;
    bool m_tamanoPuesto = false;
    bool fOnException = false;
    QPointer<DataSet> FAntDetailSouce;
    QString FAntDetailMasterField, FAntDetailDetailField, FAntDetailIndexName;
    DataSet::Event m_afterPostPrevio;
    DataSet::Event m_beforePostPrevio;
    QList<QMetaObject::Connection> m_conns;
    QList<QPointer<QAbstractItemView>> m_rejillas;
    QList<QPointer<QAbstractItemView>> m_otrasRejillasLineas;
};
