#include "pos/TFrCobrarTicket.h"

#include "core/TFnpNumericEdit.h"
#include "core/TIdioma.h"
#include "core/TLocalConfig.h"
#include "core/TUtilMensajes.h"
#include "core/UtilRedondeo.h"
#include "data/DMEnUso.h"
#include "data/TDM.h"
#include "forms/framework/TFrInsertaCantidad.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/Query.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyFilter.h"
#include "pos/TFRTPVPrint.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

qint64 centimosCobrarTicket(double v)
{
    return qint64(UtilRedondeo::escaladoRedondeado(v, 2));
}

} // namespace

TFrCobrarTicket::Cambio TFrCobrarTicket::Calcula(double total, double parcial, double entregado)
{
    // Whole cents: 0,10 + 0,20 must give 0,30, and the change of an exact payment must be 0.
    const qint64 diferencia = centimosCobrarTicket(total) - centimosCobrarTicket(parcial);
    // Nothing handed over is the exact amount: no change.
    const qint64 dado = centimosCobrarTicket(entregado);
    const qint64 cambio = dado == 0 ? 0 : dado - diferencia;
    return {double(diferencia) / 100.0, double(cambio) / 100.0};
}

TFrCobrarTicket::TFrCobrarTicket(QWidget *owner, const TDatosCobro &datos, TDM *dm)
    : QDialog(owner), m_dm(DMEnUso(dm)), m_datos(datos)
{
    setObjectName(QStringLiteral("TFrCobrarTicket"));
    setWindowTitle(QStringLiteral("Cobrar"));
    setModal(true);
    imprimir = true;
    formapagoseleccionado = int(TTipoFormaPagoTicket::Contado);
    modificando = false;

    auto *raiz = new QHBoxLayout(this);
    auto *izquierda = new QVBoxLayout;
    raiz->addLayout(izquierda, 1);

    auto *g = new QGridLayout;
    int fila = 0;
    auto etiqueta = [&](const char *nombre, const char *texto) {
        auto *l = new QLabel(QString::fromUtf8(texto), this);
        l->setObjectName(QString::fromLatin1(nombre));
        g->addWidget(l, fila, 0);
        return l;
    };
    auto numero = [&](TFnpNumericEdit *&e, const char *nombre, int decimales) {
        e = new TFnpNumericEdit(this);
        e->setObjectName(QString::fromLatin1(nombre));
        e->setDecimals(decimales);
        e->setAlignment(Qt::AlignRight);
        QFont f = e->font();
        f.setPointSize(f.pointSize() + 4);
        f.setBold(true);
        e->setFont(f);
        // Refund tickets carry negative amounts.
        e->setMinValue(-99999999);
        e->setMaxValue(99999999);
        e->installEventFilter(this);
        // A key that is no part of an amount is refused where it is typed, saying why.
        connect(e, &TFnpNumericEdit::caracterRechazado, this, [this, e](QChar) { AvisaNoNumero(*e); });
    };
    auto combo = [&](QComboBox *&c, const char *nombre) {
        c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(nombre));
    };

    etiqueta("LTotal", "Total");
    numero(FNETotal, "FNETotal", 2);
    FNETotal->setEnabled(false);
    g->addWidget(FNETotal, fila++, 1, 1, 2);

    etiqueta("LFormaPago", "Forma de Pago");
    combo(dblcbformapago, "dblcbformapago");
    g->addWidget(dblcbformapago, fila++, 1, 1, 2);

    etiqueta("LPagoParcial", "Pago Parcial");
    combo(DBLCPAgoParcial, "DBLCPAgoParcial");
    numero(FNEPagoParcial, "FNEPagoParcial", 2);
    g->addWidget(DBLCPAgoParcial, fila, 1);
    g->addWidget(FNEPagoParcial, fila++, 2);

    etiqueta("LDiferencia", "A Pagar");
    numero(FNEDiferencia, "FNEDiferencia", 2);
    FNEDiferencia->setEnabled(false);
    g->addWidget(FNEDiferencia, fila++, 1, 1, 2);

    etiqueta("LEntregado", "Entregado");
    numero(FNEEntregado, "FNEEntregado", 2);
    g->addWidget(FNEEntregado, fila++, 1, 1, 2);

    etiqueta("LCambio", "Cambio");
    numero(FNCambio, "FNCambio", 2);
    FNCambio->setReadOnly(true);
    FNCambio->setFocusPolicy(Qt::NoFocus);
    g->addWidget(FNCambio, fila++, 1, 1, 2);

    LCPostal = etiqueta("LCPostal", "C.Postal");
    numero(NECPostal, "NECPostal", 0);
    NECPostal->setMinValue(0);
    NECPostal->setMaxValue(99999);
    g->addWidget(NECPostal, fila++, 1, 1, 2);

    // Each amount's caption names it where a refusal is told.
    for (const auto &[rotulo, edit] : {std::pair<const char *, QWidget *>{"LPagoParcial", FNEPagoParcial},
                                        {"LEntregado", FNEEntregado}, {"LCPostal", NECPostal}})
        if (auto *l = findChild<QLabel *>(QString::fromLatin1(rotulo)))
            l->setBuddy(edit);

    CBFormato2 = new QCheckBox(QStringLiteral("Imprimir en formato 2"), this);
    CBFormato2->setObjectName(QStringLiteral("CBFormato2"));
    g->addWidget(CBFormato2, fila++, 1, 1, 2);
    izquierda->addLayout(g);

    // Actions: the kind of ticket payment is the action's data.
    auto accion = [this](QAction *&a, const char *nombre, const char *texto, Qt::Key tecla, int tipo) {
        a = new QAction(QString::fromUtf8(texto), this);
        a->setObjectName(QString::fromLatin1(nombre));
        if (tecla)
            a->setShortcut(tecla);
        a->setData(tipo);
        addAction(a);
    };
    accion(AcTicketContado1, "AcTicketContado1", "F10 - Ticket", Qt::Key_F10, int(TTipoFormaPagoTicket::Contado));
    accion(AcTarjeta2, "AcTarjeta2", "F11 - Tarjeta", Qt::Key_F11, int(TTipoFormaPagoTicket::Tarjeta));
    accion(AcBizum3, "AcBizum3", "F7 - Bizum", Qt::Key_F7, int(TTipoFormaPagoTicket::Bizum));
    accion(AcVale4, "AcVale4", "F6 - Vale", Qt::Key_F6, int(TTipoFormaPagoTicket::Vale));
    accion(AcSinImprmir, "AcSinImprmir", "F12 - Sin Impimir", Qt::Key_F12, 0);
    accion(AcCancelarCobro, "AcCancelarCobro", "Esc - Cancelar", Qt::Key_Escape, -1);
    accion(AcCambiaParcial, "AcCambiaParcial", "F5", Qt::Key_F5, -1);
    // The voucher answers the key it has in the ticket window.
    accion(AcImprimirVALE, "AcImprimirVALE", "Ctrl+F9 - Imprimir VALE", Qt::Key(0), -1);
    AcImprimirVALE->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F9));

    auto *botones = new QGridLayout;
    int b = 0;
    for (QAction *a : {AcTicketContado1, AcTarjeta2, AcBizum3, AcVale4, AcSinImprmir, AcImprimirVALE, AcCancelarCobro}) {
        auto *t = new QToolButton(this);
        t->setObjectName(QStringLiteral("B") + a->objectName().mid(2));
        t->setDefaultAction(a);
        t->setToolButtonStyle(Qt::ToolButtonTextOnly);
        t->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        t->setMinimumHeight(36);
        t->setFocusPolicy(Qt::NoFocus);
        botones->addWidget(t, b / 2, b % 2);
        ++b;
    }
    izquierda->addLayout(botones);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    izquierda->addWidget(StatusBar);

    // The on-screen keypad types into the amount last focused; its keys never take the focus.
    PTecladoNumerico = new QFrame(this);
    PTecladoNumerico->setObjectName(QStringLiteral("PTecladoNumerico"));
    auto *teclas = new QGridLayout(PTecladoNumerico);
    const QStringList rotulos{QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("4"),
                              QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("2"),
                              QStringLiteral("3"), QStringLiteral("0"), QStringLiteral(","), QStringLiteral("←")};
    for (int i = 0; i < rotulos.size(); ++i) {
        auto *k = new QPushButton(rotulos[i], PTecladoNumerico);
        k->setFocusPolicy(Qt::NoFocus);
        k->setMinimumSize(60, 50);
        teclas->addWidget(k, i / 3, i % 3);
        const QString r = rotulos[i];
        connect(k, &QPushButton::clicked, this, [this, r] { tecla(r); });
    }
    raiz->addWidget(PTecladoNumerico);

    connect(AcCancelarCobro, &QAction::triggered, this, &QDialog::reject);
    for (QAction *a : {AcTicketContado1, AcTarjeta2, AcBizum3, AcVale4, AcSinImprmir})
        connect(a, &QAction::triggered, this, [this, a] { runGuarded([&] { AcOKExecute(a); }); });
    connect(AcCambiaParcial, &QAction::triggered, this, [this] { AcCambiaParcialExecute(); });
    connect(AcImprimirVALE, &QAction::triggered, this, [this] { runGuarded([&] { AcImprimirVALEExecute(); }); });
    connect(FNEEntregado, &QLineEdit::editingFinished, this, [this] { runGuarded([&] { CalcularCambio(); }); });
    // What the cashier types is what was handed over: it no longer follows the amount due.
    connect(FNEEntregado, &TFnpNumericEdit::changed, this, [this] {
        if (!modificando)
            m_entregadoPropuesto = false;
    });
    connect(FNEPagoParcial, &QLineEdit::editingFinished, this, [this] { runGuarded([&] { CalcularCambio(); }); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *ahora) {
        if (auto *e = qobject_cast<TFnpNumericEdit *>(ahora); e && e->window() == this && !e->isReadOnly())
            m_ultimoNumero = e;
    });

    const TLocalConfig &cfg = m_dm.config();
    AcSinImprmir->setEnabled(cfg.MostrarBotonSinImprimir.Valor().toBool());

    // The values of the ticket, set by code.
    modificando = true;
    cargaMetodos(m_datos.cFormaPago, m_datos.cFormaPagoParcial);
    FNETotal->setValue(m_datos.total);
    FNEPagoParcial->setValue(m_datos.pagoParcial);
    FNEEntregado->setValue(m_datos.entregado);
    NECPostal->setValue(m_datos.cPostal);
    CBFormato2->setChecked(m_datos.formato2);
    const Cambio c = Calcula(m_datos.total, m_datos.pagoParcial, m_datos.entregado);
    FNEDiferencia->setValue(c.diferencia);
    FNCambio->setValue(c.cambio);
    // The amount the ticket brings is the method's proposal (the amount due) or nothing.
    m_entregadoPropuesto = centimosCobrarTicket(m_datos.entregado) == 0
                           || centimosCobrarTicket(m_datos.entregado) == centimosCobrarTicket(c.diferencia);
    modificando = false;
    connect(dblcbformapago, &QComboBox::currentIndexChanged, this, [this] {
        if (!modificando)
            runGuarded([&] { FormaPagoChange(); });
    });
    connect(DBLCPAgoParcial, &QComboBox::currentIndexChanged, this, [this] {
        if (!modificando)
            runGuarded([&] { FormaPagoParcialChange(); });
    });

    KeyFilter::install(this);
    m_ultimoNumero = FNEEntregado;
    PTecladoNumerico->setVisible(tactil());
}

bool TFrCobrarTicket::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *n = qobject_cast<TFnpNumericEdit *>(o);
        auto *k = static_cast<QKeyEvent *>(e);
        if (n && k->text() == QLatin1String(".") && n->decimalSeparator() != QLatin1Char('.')) {
            n->typeChar(n->decimalSeparator());
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

bool TFrCobrarTicket::tactil() const
{
    return m_dm.config().TPVTactil.Valor().toBool();
}

void TFrCobrarTicket::cargaMetodos(int actual, int parcial)
{
    // The counter's methods; the ticket's own ones too, so a method the desk proposes is shown.
    Query q(m_dm.connection());
    q.setSql({QStringLiteral("SELECT CODIGO, DESCRIPCION, SUGERIRENTREGADO FROM TFORMAPAGO"),
              QStringLiteral("WHERE FORMAPAGOTICKET = 1 OR CODIGO = :ACTUAL OR CODIGO = :PARCIAL"),
              QStringLiteral("ORDER BY CODIGO")});
    q.setParam(QStringLiteral("ACTUAL"), actual);
    q.setParam(QStringLiteral("PARCIAL"), parcial);
    q.open();
    m_metodos.clear();
    for (q.first(); !q.eof(); q.next())
        m_metodos.append({q[QStringLiteral("CODIGO")].asInteger(), q[QStringLiteral("DESCRIPCION")].asString(),
                          q[QStringLiteral("SUGERIRENTREGADO")].asInteger() == 1});
    q.close();

    dblcbformapago->clear();
    DBLCPAgoParcial->clear();
    DBLCPAgoParcial->addItem(QString(), 0);
    for (const Metodo &m : m_metodos) {
        dblcbformapago->addItem(m.descripcion, m.codigo);
        DBLCPAgoParcial->addItem(m.descripcion, m.codigo);
    }
    selecciona(dblcbformapago, actual);
    selecciona(DBLCPAgoParcial, parcial);
}

int TFrCobrarTicket::codigoDe(const QComboBox *c) const
{
    return c->currentIndex() < 0 ? 0 : c->currentData().toInt();
}

void TFrCobrarTicket::selecciona(QComboBox *c, int codigo)
{
    const bool previo = modificando;
    modificando = true;
    c->setCurrentIndex(c->findData(codigo));
    modificando = previo;
}

void TFrCobrarTicket::showEvent(QShowEvent *e)
{
    resize(tactil() ? 650 : 360, height());
    PTecladoNumerico->setVisible(tactil());
    TIdioma::instancia().DiccionarioFormlario(this);
    QDialog::showEvent(e);
    if (m_activado)
        return;
    m_activado = true;
    runGuarded([&] { CalcularCambio(); });
    const bool cpostal = m_dm.config().cpostalTPV.Valor().toBool();
    LCPostal->setVisible(cpostal);
    NECPostal->setVisible(cpostal);
    QWidget *foco = cpostal ? static_cast<QWidget *>(NECPostal) : FNEEntregado;
    foco->setFocus();
    if (auto *n = qobject_cast<TFnpNumericEdit *>(foco))
        n->selectAll();
}

bool TFrCobrarTicket::CalcularCambio()
{
    if (m_calculando)
        return true;
    m_calculando = true;
    bool valido = true;
    try {
        const bool hayParcial = centimosCobrarTicket(FNEPagoParcial->Value()) != 0;
        const int parcial = codigoDe(DBLCPAgoParcial);
        if (hayParcial && parcial == 0) {
            FNEPagoParcial->setValue(0);
            valido = false;
            TUtilMensajes::Aviso(QStringLiteral("WRN_FORMAPAGO"));
        } else if (hayParcial && parcial == codigoDe(dblcbformapago)) {
            FNEPagoParcial->setValue(0);
            valido = false;
            TUtilMensajes::Aviso(QStringLiteral("WRN_FORMAPAGO_INCOHERENTE"));
        }
        Cambio c = Calcula(FNETotal->Value(), FNEPagoParcial->Value(), FNEEntregado->Value());
        // A proposed amount follows the amount due when a partial payment changes it.
        if (m_entregadoPropuesto && centimosCobrarTicket(FNEEntregado->Value()) != 0) {
            const bool previo = modificando;
            modificando = true;
            FNEEntregado->setValue(c.diferencia);
            modificando = previo;
            c = Calcula(FNETotal->Value(), FNEPagoParcial->Value(), FNEEntregado->Value());
        }
        FNEDiferencia->setValue(c.diferencia);
        FNCambio->setValue(c.cambio);
    } catch (...) {
        m_calculando = false;
        throw;
    }
    m_calculando = false;
    return valido;
}

void TFrCobrarTicket::FormaPagoChange()
{
    CalcularCambio();
    const int codigo = codigoDe(dblcbformapago);
    bool sugerir = false;
    for (const Metodo &m : m_metodos)
        if (m.codigo == codigo)
            sugerir = m.sugerirEntregado;
    modificando = true;
    FNEEntregado->setValue(sugerir ? FNEDiferencia->Value() : 0);
    m_entregadoPropuesto = true;
    modificando = false;
    CalcularCambio();
    FNEEntregado->setFocus();
    FNEEntregado->selectAll();
}

void TFrCobrarTicket::FormaPagoParcialChange()
{
    FNEPagoParcial->setFocus();
    FNEPagoParcial->selectAll();
}

void TFrCobrarTicket::AcCambiaParcialExecute()
{
    DBLCPAgoParcial->setFocus();
    DBLCPAgoParcial->showPopup();
}

void TFrCobrarTicket::AvisaNoNumero(TFnpNumericEdit &e)
{
    QString campo;
    for (QLabel *l : findChildren<QLabel *>())
        if (l->buddy() == &e)
            campo = l->text();
    StatusBar->showMessage(TraduceMensajeFmt(QStringLiteral("WRN_TPV_SOLO_NUMEROS"), {campo.remove(QLatin1Char('&'))}), 5000);
    QApplication::beep();
}

bool TFrCobrarTicket::EntregadoCubre(int tipo)
{
    // Cash must cover what is due (a refund, with nothing due, is paid out): a shortfall is no sale.
    if (tipo != int(TTipoFormaPagoTicket::Contado))
        return true;
    // Nothing typed is the exact amount; only a typed amount that falls short is refused.
    const Cambio c = Calcula(FNETotal->Value(), FNEPagoParcial->Value(), FNEEntregado->Value());
    if (c.diferencia <= 0 || c.cambio >= 0)
        return true;
    TUtilMensajes::AvisoFmt(QStringLiteral("WRN_TPV_ENTREGADO_INSUFICIENTE"),
                            {DisplayFormat::formatAmount(FNEEntregado->Value()), DisplayFormat::formatAmount(c.diferencia)});
    FNEEntregado->setFocus();
    FNEEntregado->selectAll();
    return false;
}

void TFrCobrarTicket::AcOKExecute(QAction *accion)
{
    if (!accion->isEnabled())
        return;
    // A charge key pressed while typing: what was typed counts, and a partial payment that the
    // check takes back keeps the dialog open so the cashier sees the new amount due.
    if (!CalcularCambio())
        return;
    const int tipo = accion->data().toInt();
    if (!EntregadoCubre(tipo > 0 ? tipo : formapagoseleccionado))
        return;
    imprimir = tipo != 0;
    if (tipo > 0)
        formapagoseleccionado = tipo;
    accept();
}

void TFrCobrarTicket::AcImprimirVALEExecute()
{
    const double importe = TFrInsertaCantidad::Ejecutar(QStringLiteral("Introduzca el valor a imprimir en el vale:"), 2,
                                                        999, FNCambio->Value());
    m_dm.importeVale = importe;
    TFRTPVPrint::Imprimir(QStringLiteral("iVale.txt"), 1);
}

void TFrCobrarTicket::tecla(const QString &t)
{
    TFnpNumericEdit *e = m_ultimoNumero ? m_ultimoNumero.data() : FNEEntregado;
    if (t == QStringLiteral("←"))
        e->pressDelete();
    else
        e->typeChar(t.at(0));
}

TDatosCobro TFrCobrarTicket::resultado() const
{
    TDatosCobro r = m_datos;
    r.cFormaPago = codigoDe(dblcbformapago);
    r.cFormaPagoParcial = codigoDe(DBLCPAgoParcial);
    r.pagoParcial = FNEPagoParcial->Value();
    // Nothing handed over (an empty or zero amount) is the exact amount due.
    const Cambio c = Calcula(FNETotal->Value(), FNEPagoParcial->Value(), FNEEntregado->Value());
    r.entregado = centimosCobrarTicket(FNEEntregado->Value()) == 0 ? c.diferencia : FNEEntregado->Value();
    r.cambio = c.cambio;
    const int cp = NECPostal->AsInteger();
    r.cPostal = cp > 0 ? cp : 0;
    r.formato2 = CBFormato2->isChecked();
    r.imprimir = imprimir;
    r.formapagoseleccionado = formapagoseleccionado;
    return r;
}
