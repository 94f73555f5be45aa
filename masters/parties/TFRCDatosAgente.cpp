#include "masters/parties/TFRCDatosAgente.h"

#include "data/DMEnUso.h"
#include "data/TDM.h"
#include "masters/common/TConstructorCampos.h"
#include "masters/parties/TListadoTercero.h"
#include "masters/parties/TReglasTercero.h"
#include "masters/parties/TServicioAgente.h"
#include "platform/db/DataSetError.h"
#include "platform/db/MemDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"

#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

TFRCDatosAgente::TFRCDatosAgente(QWidget *owner, TDM *dm) : TFRCustomDatos(owner), m_dm(DMEnUso(dm))
{
    setObjectName(QStringLiteral("TFRCDatosAgente"));
    setWindowTitle(QStringLiteral("Datos del Agente"));
    TablaDatos = &m_dm.TAgente;
    DBECodigo->bind(TablaDatos, QStringLiteral("CODIGO"));
    auto *raiz = qobject_cast<QVBoxLayout *>(Panel3->layout());
    auto *cabecera = new QWidget(Panel3);
    raiz->addWidget(cabecera);
    TConstructorCampos cab(cabecera, TablaDatos);
    cab.edit(QStringLiteral("DBENombre"), QStringLiteral("Nombre"), QStringLiteral("NOMBRE"));
    cab.edit(QStringLiteral("DBENIF"), QStringLiteral("NIF"), QStringLiteral("NIF"));
    cab.edit(QStringLiteral("DBEDomicilio"), QStringLiteral("Domicilio"), QStringLiteral("DOMICILIO"));
    cab.edit(QStringLiteral("DBECPostal"), QStringLiteral("C. Postal"), QStringLiteral("CPOSTAL"));
    cab.edit(QStringLiteral("DBEPoblacion"), QStringLiteral("Población"), QStringLiteral("POBLACION"));
    cab.edit(QStringLiteral("DBEProvincia"), QStringLiteral("Provincia"), QStringLiteral("PROVINCIA"));
    cab.edit(QStringLiteral("DBETelefono"), QStringLiteral("Teléfono"), QStringLiteral("TELEFONO"));
    cab.edit(QStringLiteral("DBETelefono2"), QStringLiteral("Teléfono 2"), QStringLiteral("TELEFONO2"));
    cab.edit(QStringLiteral("DBEMovil"), QStringLiteral("Móvil"), QStringLiteral("MOVIL"));
    cab.edit(QStringLiteral("DBEFax"), QStringLiteral("Fax"), QStringLiteral("FAX"));
    cab.edit(QStringLiteral("DBEEmail"), QStringLiteral("E-Mail"), QStringLiteral("EMAIL"));

    PageControl1 = new QTabWidget(Panel3);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    raiz->addWidget(PageControl1, 1);
    auto pagina = [this](QWidget *&p, const char *nombre, const char *titulo) {
        p = new QWidget(PageControl1);
        p->setObjectName(QString::fromLatin1(nombre));
        PageControl1->addTab(p, QString::fromUtf8(titulo));
    };
    pagina(TSDatos, "TSDatos", "&Datos del Agente");
    pagina(TSBancarios, "TSBancarios", "Datos &Bancarios");
    pagina(TSComisiones, "TSComisiones", "C&omisiones");

    TConstructorCampos dat(TSDatos, TablaDatos);
    auto *porcentaje = dat.edit(QStringLiteral("DBEPorcentaje"), QStringLiteral("Porcentaje"), QStringLiteral("PORCENTAGE"));
    dat.memo(QStringLiteral("DBMObservaciones"), QStringLiteral("Observaciones"), QStringLiteral("OBSERVACIONES"));
    BAlbaranesAgente = dat.boton(QStringLiteral("BAlbaranesAgente"), QStringLiteral("Albaranes del Agente"));

    TConstructorCampos ban(TSBancarios, TablaDatos);
    auto *nombreBanco = ban.edit(QStringLiteral("DBENombreBanco"), QStringLiteral("Banco"), QStringLiteral("NOMBREBANCO"));
    ban.edit(QStringLiteral("DBEDireccionBanco"), QStringLiteral("Dirección"), QStringLiteral("DIRECCIONBANCO"));
    ban.edit(QStringLiteral("DBEPoblacionBanco"), QStringLiteral("Población"), QStringLiteral("POBLACIONBANCO"));
    ban.edit(QStringLiteral("DBECPostalBanco"), QStringLiteral("C. Postal"), QStringLiteral("CPOSTALBANCO"));
    ban.edit(QStringLiteral("DBETelefonoBanco"), QStringLiteral("Teléfono"), QStringLiteral("TELEFONOBANCO"));
    ban.edit(QStringLiteral("DBEFaxBanco"), QStringLiteral("Fax"), QStringLiteral("FAXBANCO"));
    ban.edit(QStringLiteral("DBEEntidad"), QStringLiteral("Entidad"), QStringLiteral("ENTIDAD"));
    ban.edit(QStringLiteral("DBEAgencia"), QStringLiteral("Agencia"), QStringLiteral("AGENCIA"));
    ban.edit(QStringLiteral("DBEDigitoControl"), QStringLiteral("D.C."), QStringLiteral("DIGITOCONTROL"))->setReadOnly(true);
    ban.edit(QStringLiteral("DBECuentaCorriente"), QStringLiteral("Cuenta"), QStringLiteral("CUENTACORRIENTE"));

    TConstructorCampos com(TSComisiones, TablaDatos);
    auto *hint = new QLabel(QStringLiteral("Introduzca los datos como filtro de los albaranes  que desea incluir en el "
                                           "cálculo de comisiones"),
                            TSComisiones);
    hint->setObjectName(QStringLiteral("LHintComisiones"));
    hint->setWordWrap(true);
    com.layout()->addRow(hint);
    auto *inicio = com.fecha(QStringLiteral("DBEComFechaIni"), QStringLiteral("Desde"), QStringLiteral("COMFECHAINI"));
    com.fecha(QStringLiteral("DBEComFechaFin"), QStringLiteral("Hasta"), QStringLiteral("COMFECHAFIN"));
    com.layout()->addRow(com.etiqueta(QStringLiteral("LIncluirAlbaranes"), QStringLiteral("Incluir albaranes:")));
    com.check(QStringLiteral("DBCBFacturados"), QStringLiteral("Facturados"), QStringLiteral("COMFACTURADOS"));
    com.check(QStringLiteral("DBCBNoFacturados"), QStringLiteral("No Facturados"), QStringLiteral("COMNOFACTURADOS"));
    BCalcular = com.boton(QStringLiteral("BCalcular"), QStringLiteral("Calc&ular"));
    CDSComisiones = new MemDataSet(this);
    DBGComisiones = new DBGrid(TSComisiones);
    DBGComisiones->setObjectName(QStringLiteral("DBGComisiones"));
    DBGComisiones->setReadOnly(true);
    com.layout()->addRow(DBGComisiones);

    connect(PageControl1, &QTabWidget::currentChanged, this, [=] {
        QWidget *p = PageControl1->currentWidget();
        QWidget *foco = p == TSDatos ? static_cast<QWidget *>(porcentaje)
                        : p == TSBancarios ? static_cast<QWidget *>(nombreBanco) : static_cast<QWidget *>(inicio);
        if (foco->isEnabled())
            foco->setFocus();
    });
    connect(BAlbaranesAgente, &QPushButton::clicked, this, [this] { runGuarded([this] { AlbaranesAgenteClick(); }); });
    connect(BCalcular, &QPushButton::clicked, this, [this] { runGuarded([this] { CalcularClick(); }); });

    FormCreate();
    DevolverCodigoCon(QStringLiteral("PRETRASACONTADORAGENTE"));
    BAlbaranesAgente->setEnabled(EstadoOriginal != DataSetState::Insert);
    // The commission only reads: it stays usable when the agent is only viewed.
    BCalcular->setEnabled(true);
}

void TFRCDatosAgente::AlbaranesAgenteClick()
{
    TListadoTercero::Mostrar(QStringLiteral("Albaranes del Agente ") + TReglasTercero::Titulo(*TablaDatos, QStringLiteral("NOMBRE")),
                             TListadoTercero::AlbaranesAgente(), TablaDatos->fieldValue(QStringLiteral("CODIGO")));
}

void TFRCDatosAgente::CalcularClick()
{
    if (TablaDatos->isEditing())
        emit TablaDatos->updateRecordRequested();
    TServicioAgente::Periodo p;
    p.inicio = TablaDatos->fieldValue(QStringLiteral("COMFECHAINI")).toDate();
    p.fin = TablaDatos->fieldValue(QStringLiteral("COMFECHAFIN")).toDate();
    p.facturados = TablaDatos->fieldValue(QStringLiteral("COMFACTURADOS")).toInt() == 1;
    p.noFacturados = TablaDatos->fieldValue(QStringLiteral("COMNOFACTURADOS")).toInt() == 1;
    p.porcentaje = TablaDatos->fieldValue(QStringLiteral("PORCENTAGE")).toDouble();
    DBGComisiones->setDataSet(nullptr);
    TServicioAgente::CalcularComision(TablaDatos->fieldValue(QStringLiteral("CODIGO")).toInt(), p, *CDSComisiones);
    const QList<QPair<const char *, const char *>> titulos = {{"NALBARANES", "Nº albaranes"},
                                                              {"SUMA", "Suma"},
                                                              {"DIVISA", "Divisa"},
                                                              {"PORCENTAJE", "%"},
                                                              {"IMPORTEAGENTE", "Importe Agente"}};
    for (const auto &t : titulos)
        CDSComisiones->fieldByName(QString::fromLatin1(t.first))->setDisplayLabel(QString::fromUtf8(t.second));
    DBGComisiones->setDataSet(CDSComisiones);
}
