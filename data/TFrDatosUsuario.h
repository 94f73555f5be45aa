#pragma once

// The user record: edits the current row of the users table through bound editors. It neither
// posts nor cancels that row: the users list that opened it does, after an accepted close.
//
//   TFrDatosUsuario w(dm.TUsuario, dm.connection());
//   if (DialogService::instance().execDialog(w) == QDialog::Accepted) dm.TUsuario.post();
//
// Passwords are stored only as salted hashes, so the two password boxes start empty: left empty,
// the stored password stays; typed (twice, the same), it replaces it. A new user accepted with both
// boxes empty gets the empty password, as it had before hashing.

#include <QDialog>
#include <memory>

class Connection;
class DataSet;
class DBCheckBox;
class DBEdit;
class DBLookupCombo;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class Table;

class TFrDatosUsuario : public QDialog
{
    Q_OBJECT
public:
    TFrDatosUsuario(DataSet &usuario, Connection &db, QWidget *parent = nullptr);
    ~TFrDatosUsuario() override;

    DataSet &TUsuario() const { return *m_usuario; }
    Connection &connection() const { return *m_db; }

    // "OK": the typed editors' text goes to the row, the password boxes must agree (else "La
    // comprobación de la clave es incorrecta. No puede realizar cambios." and the window stays
    // open), a typed password is stored hashed, and the window closes with Accepted.
    void aceptar();
    // The e-mail button: asks for the address; one ValidaEmail rejects raises "Dirección de correo
    // incorrecta" and changes nothing; an empty answer empties the field.
    void editarEmail();

    QLabel *LNombre;
    DBEdit *DBENombre;
    QLabel *LClave;
    QLineEdit *EClave;
    QLabel *LDescripcion;
    DBEdit *DBEDescripcion;
    QLabel *LConfirmar;
    QLineEdit *Edit1;
    QLabel *LAgente;
    DBEdit *DBEAgente;
    DBLookupCombo *DBLCAgente;
    QLabel *LTemporada1;
    DBEdit *DBETemporada1;
    DBLookupCombo *DBLCTemporada1;
    QLabel *LTemporada2;
    DBEdit *DBETemporada2;
    DBLookupCombo *DBLCTemporada2;
    QLabel *LMarca;
    DBEdit *DBEMarca;
    DBLookupCombo *DBLCMarca;
    QLabel *LEmail;
    DBEdit *DBEEmail;
    QPushButton *BEmail;
    QPushButton *BOK;
    QPushButton *BCancelar;

protected:
    void showEvent(QShowEvent *e) override;
    // Runs once per show, before the window appears (derived windows add their own steps).
    virtual void FormShow();

    // Lists the lookups show (agents, seasons, suppliers), opened on the window's connection.
    Table &TAgente() const { return *m_agentes; }

    QGridLayout *m_rejilla;       // label / editor rows; derived windows append rows
    QHBoxLayout *m_botones;       // the bottom buttons

    // A code editor and a lookup combo on the same field, in one row of the grid.
    void filaCodigo(int fila, QLabel *etiqueta, DBEdit *codigo, DBLookupCombo *lista, const QString &campo,
                    DataSet *fuente, const QString &clave, const QString &mostrado);

private:
    DataSet *m_usuario;
    Connection *m_db;
    std::unique_ptr<Table> m_agentes;
    std::unique_ptr<Table> m_temporadas;
    std::unique_ptr<Table> m_proveedores;
};
