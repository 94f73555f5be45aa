#pragma once
// The workstation settings (CONFIG section of the ini file, secrets in the secrets file) and the
// per-company document, mail and TicketBAI fields of TEMPRESA_EJERCICIO. The row is edited in memory
// and no transaction is held while the window is open. OK validates every box first and then writes
// everything: the files as a whole (put back if any write fails) and the row in one short
// transaction. Cancel leaves the files as they were when the window opened and drops the row's edit;
// the central-office test stores the row before it connects, and a generator is changed and
// committed where it is changed: neither is undone by Cancel.
#include <QDialog>
#include <QHash>
#include <functional>
#include <memory>

class DataSet;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QWidget;
class TInstantaneaConfig;
class TLocalConfig;
class TDM;

class TFrConfiguracionLocal : public QDialog
{
    Q_OBJECT
public:
    explicit TFrConfiguracionLocal(QWidget *owner = nullptr);
    ~TFrConfiguracionLocal() override;

    QTabWidget *PageControl1;
    QComboBox *CBRegimenIva = nullptr;
    QButtonGroup *RGMetodoEnvio, *RGTipoPrueba;
    QTableWidget *TGeneradores;
    QPushButton *BOk, *BCancel, *BPrueba, *BPruebaOutlook, *BCambiarGenerador, *BFicheroConfig, *BPruebaCentral;
    QList<QLabel *> LVerificacion;
    QPushButton *BFicherosTBAI = nullptr;
    QLabel *LEnlaceTBAI = nullptr;   // opens PaginaTicketBAI()
    // The certification authority's TicketBAI page.
    static QString PaginaTicketBAI();

    // The box editing a setting, by the setting's name ("DefaultCaja", "SmtpAuthType", ...).
    QWidget *Control(const QString &ajuste) const { return m_controles.value(ajuste); }
    // Every box checked, then everything written; raises the first problem with nothing written.
    void guardarValoresConfiguracionLocal();
    // The values on screen for the mail sender (never the stored ones).
    QVariantMap ValoresCorreo() const;
    void PruebaCorreo();
    void CargaGeneradores();
    void CambiaGenerador(int fila);
    // Valid: empty, or an at sign at position 2 or later followed by a "." that is neither the
    // first character after it nor the last.
    static bool CorreoValido(const QString &correo);

    // Hooks for the file, folder and printer pickers (tests answer them).
    static std::function<QString(QWidget *, const QString &)> &PedirCarpeta();
    static std::function<QString(QWidget *, const QString &)> &PedirCertificado();

protected:
    void done(int r) override;

private:
    struct Ajuste;
    static const QList<Ajuste> &ajustes();
    void construye();
    // Puts a "..." button beside `campo` on its row of `pagina`.
    QToolButton *conBoton(QWidget *pagina, QWidget *campo, const QString &nombre);
    // A folder picked for the row's field `campo` (without its trailing separator).
    void eligeCarpeta(const QString &campo);
    // The row being edited stored at once, committed.
    void guardaFila();
    QWidget *pagina(const QString &titulo);
    void carga();
    void campoEmpresa(QWidget *pagina, const QString &campo, const QString &etiqueta, int tipo = 0);
    TDM &m_dm;
    TLocalConfig &m_cfg;
    std::unique_ptr<TInstantaneaConfig> m_inicial;
    QHash<QString, QWidget *> m_controles;
    QHash<QString, QWidget *> m_paginas;
    bool m_transaccionPropia = false;
};
