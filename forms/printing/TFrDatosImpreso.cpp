#include "forms/printing/TFrDatosImpreso.h"

#include "core/EUtilError.h"
#include "core/TIdioma.h"
#include "data/TDM.h"
#include "forms/printing/TServicioImpresion.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportError.h"
#include "platform/report/ShippedReports.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DBRadioGroup.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyFilter.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
const QString kFiltroDisenos = QStringLiteral("Diseños de informe (*.qvr *.QR2);;Todos los Archivos (*)");
const char *const kGrupos[8] = {"Fechas", "Serie", "Cliente", "Proveedor", "Agente", "Artículo", "Temporada", "Zona"};
const char *const kNombresGrupos[8] = {"CBFechas", "CBSerie", "CBCliente", "CBProveedor", "CBAgente", "CBArticulo",
                                       "CBTemporada", "CBZona"};
}

TFrDatosImpreso::TFrDatosImpreso(DataSet &impresos, QWidget *owner) : QDialog(owner), m_impresos(impresos)
{
    setObjectName(QStringLiteral("FrDatosImpreso"));
    setWindowTitle(QStringLiteral("Impreso"));
    const bool parametrizado = impresos.fieldValue(QStringLiteral("TIPO")).toInt() == 3;
    auto *lay = new QVBoxLayout(this);
    auto *arriba = new QFormLayout;
    auto edit = [&](QWidget *parent, const char *nombre, const char *campo) {
        auto *e = new DBEdit(parent);
        e->setObjectName(QLatin1String(nombre));
        e->bind(&impresos, QLatin1String(campo));
        return e;
    };
    arriba->addRow(QStringLiteral("REPORTNAME"), edit(this, "DBEReportName", "REPORTNAME"));
    auto *codigo = edit(this, "DBECodigo", "CODIGO");
    codigo->setReadOnly(true);
    arriba->addRow(QStringLiteral("Código"), codigo);
    lay->addLayout(arriba);

    m_paginas = new QTabWidget(this);
    m_paginas->setObjectName(QStringLiteral("PCDatos"));
    auto *general = new QWidget;
    general->setObjectName(QStringLiteral("TSGeneral"));
    auto *f = new QFormLayout(general);
    f->addRow(QStringLiteral("Nombre Informe"), edit(general, "DBEMostrar", "MOSTRAR"));
    f->addRow(QStringLiteral("Versión"), edit(general, "DBEVersion", "VERSION"));
    f->addRow(QStringLiteral("NºDialogo"), edit(general, "DBENDialogo", "NDIALOGO"));
    f->addRow(QStringLiteral("Grupo Informe (ordenacion)"), edit(general, "DBETipoInforme", "TIPOINFORME"));
    f->addRow(QStringLiteral("Orden"), edit(general, "DBEOrden", "ORDEN"));
    f->addRow(QStringLiteral("Color"), edit(general, "DBEColor", "COLOR"));
    f->addRow(QStringLiteral("Perfil"), edit(general, "DBEPerfil", "PERFIL"));
    auto *filaFormulario = new QHBoxLayout;
    filaFormulario->addWidget(edit(general, "DBECFormulario", "C_FORMULARIO"));
    if (TDM *d = TDM::Global()) {
        // Its own query: the editor never moves the main module's window table.
        m_formularios = std::make_unique<Query>(d->connection());
        m_formularios->setSqlText(QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TFORMULARIO ORDER BY DESCRIPCION"));
        m_formularios->open();
        auto *combo = new DBLookupCombo(general);
        combo->setObjectName(QStringLiteral("DBLCFormulario"));
        combo->setListSource(m_formularios.get(), QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
        combo->bind(&impresos, QStringLiteral("C_FORMULARIO"));
        combo->setPlaceholderText(QStringLiteral("Ninguna"));
        filaFormulario->addWidget(combo);
    }
    f->addRow(QStringLiteral("C_Formulario"), filaFormulario);
    f->addRow(QStringLiteral("TIPO (1 = Ficha)"), edit(general, "DBETipo", "TIPO"));
    f->addRow(QStringLiteral("PRINCIPAL"), edit(general, "DBEPrincipal", "PRINCIPAL"));
    f->addRow(QStringLiteral("PORDEFECTO"), edit(general, "DBEPorDefecto", "PORDEFECTO"));
    f->addRow(QStringLiteral("Copias"), edit(general, "DBECopias", "COPIAS"));
    f->addRow(QStringLiteral("Seguimiento"), edit(general, "DBESeguimiento", "SEGUIMIENTO"));
    auto *compilador = new DBRadioGroup(general);
    compilador->setObjectName(QStringLiteral("DBRGCompilador"));
    compilador->setTitle(QStringLiteral("Compilador"));
    compilador->setItems({QStringLiteral("Quickreport"), QStringLiteral("FastReport"), QStringLiteral("Informe propio")},
                         {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    compilador->bind(&impresos, QStringLiteral("FASTREPORT"));
    f->addRow(compilador);
    auto *botones = new QHBoxLayout;
    auto boton = [&](QWidget *parent, QBoxLayout *l, const char *nombre, const QString &texto, void (TFrDatosImpreso::*slot)()) {
        auto *b = new QPushButton(texto, parent);
        b->setObjectName(QLatin1String(nombre));
        connect(b, &QPushButton::clicked, this, [this, slot] { runGuarded([&] { (this->*slot)(); }); });
        l->addWidget(b);
        return b;
    };
    boton(general, botones, "BBModificarInforme", QStringLiteral("&Modificar Informe"), &TFrDatosImpreso::ModificarInforme);
    boton(general, botones, "BBImportar", QStringLiteral("Importar QR2"), &TFrDatosImpreso::ImportarInforme);
    boton(general, botones, "BBExportar", QStringLiteral("Exportar QR2"), &TFrDatosImpreso::ExportarInforme);
    f->addRow(botones);
    m_paginas->addTab(general, QStringLiteral("General"));

    auto *parametros = new QWidget;
    parametros->setObjectName(QStringLiteral("TSParametros"));
    auto *pl = new QVBoxLayout(parametros);
    auto *panel = new QGroupBox(QStringLiteral("Form. de parámetros"), parametros);
    panel->setObjectName(QStringLiteral("PParametros"));
    panel->setVisible(parametrizado);
    auto *panelLay = new QVBoxLayout(panel);
    auto *checks = new QHBoxLayout;
    for (int i = 0; i < 8; ++i) {
        m_grupos[size_t(i)] = new QCheckBox(QString::fromUtf8(kGrupos[i]), panel);
        m_grupos[size_t(i)]->setObjectName(QLatin1String(kNombresGrupos[i]));
        checks->addWidget(m_grupos[size_t(i)]);
    }
    panelLay->addLayout(checks);
    auto *dcp = new QHBoxLayout;
    boton(panel, dcp, "BBLeerGrupos", QStringLiteral("D"), &TFrDatosImpreso::LeerGrupos);
    boton(panel, dcp, "BBGuardarGrupos", QStringLiteral("C"), &TFrDatosImpreso::GuardarGrupos);
    boton(panel, dcp, "BBGenerarParametros", QStringLiteral("P"), &TFrDatosImpreso::GenerarParametros);
    panelLay->addLayout(dcp);
    pl->addWidget(panel);
    auto *memo = new DBMemo(parametros);
    memo->setObjectName(QStringLiteral("DBMParametros"));
    memo->bind(&impresos, QStringLiteral("PARAMETROS"));
    pl->addWidget(new QLabel(QStringLiteral("PARAMETROS"), parametros));
    pl->addWidget(memo);
    m_paginas->addTab(parametros, QStringLiteral("Parametros"));

    auto *query = new QWidget;
    query->setObjectName(QStringLiteral("TSQuery"));
    auto *ql = new QVBoxLayout(query);
    auto *sql = new DBMemo(query);
    sql->setObjectName(QStringLiteral("DBMParametrosAdicionales"));
    sql->bind(&impresos, QStringLiteral("PARAMETROSADICIONALES"));
    ql->addWidget(sql);
    m_paginas->addTab(query, QStringLiteral("Query"));
    lay->addWidget(m_paginas);

    auto *bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    bb->setObjectName(QStringLiteral("BBBotones"));
    connect(bb, &QDialogButtonBox::accepted, this, [this] { runGuarded([&] { Aceptar(); }); });
    connect(bb, &QDialogButtonBox::rejected, this, [this] { runGuarded([&] { Cancelar(); }); });
    lay->addWidget(bb);

    // A row its opener put in edit is posted at once so the flags are read from what is stored.
    if (impresos.state() == DataSetState::Edit)
        impresos.post();
    if (const auto g = TGruposParametros::Leer(impresos.fieldValue(QStringLiteral("VERSION")).toString()))
        for (int i = 0; i < 8; ++i)
            m_grupos[size_t(i)]->setChecked((*g)[size_t(i)]);
    m_paginas->setCurrentIndex(0);
    KeyFilter::install(this);
}

TFrDatosImpreso::~TFrDatosImpreso() = default;

bool TFrDatosImpreso::Editar(DataSet &impresos, QWidget *owner)
{
    TFrDatosImpreso w(impresos, owner);
    TIdioma::instancia().DiccionarioFormlario(&w);
    const bool ok = DialogService::instance().execDialog(w) == QDialog::Accepted;
    if (!ok && impresos.isEditing())
        impresos.cancel();
    return ok;
}

void TFrDatosImpreso::postSiEdita()
{
    if (m_impresos.isEditing())
        m_impresos.post();
}

// The buttons of the window change the row being edited only: OK stores it, Cancel drops it (a new
// report included).
void TFrDatosImpreso::editaSiHaceFalta()
{
    if (!m_impresos.isEditing())
        m_impresos.edit();
}

void TFrDatosImpreso::LeerGrupos()
{
    const QString version = m_impresos.fieldValue(QStringLiteral("VERSION")).toString();
    if (version.size() == 7) {
        editaSiHaceFalta();
        m_impresos.setFieldValue(QStringLiteral("VERSION"), TGruposParametros::Completar(version));
    }
    const auto g = TGruposParametros::Leer(version);
    if (!g)
        return;
    for (int i = 0; i < 8; ++i)
        m_grupos[size_t(i)]->setChecked((*g)[size_t(i)]);
}

void TFrDatosImpreso::GuardarGrupos()
{
    TGruposParametros::Grupos g{};
    for (int i = 0; i < 8; ++i)
        g[size_t(i)] = m_grupos[size_t(i)]->isChecked();
    editaSiHaceFalta();
    m_impresos.setFieldValue(QStringLiteral("VERSION"), TGruposParametros::Texto(g));
}

void TFrDatosImpreso::GenerarParametros()
{
    TGruposParametros::Grupos g{};
    for (int i = 0; i < 8; ++i)
        g[size_t(i)] = m_grupos[size_t(i)]->isChecked();
    editaSiHaceFalta();
    m_impresos.setFieldValue(QStringLiteral("PARAMETROS"), TGruposParametros::Parametros(g).join(QLatin1Char('\n')));
}

void TFrDatosImpreso::ModificarInforme()
{
    const QByteArray datos = m_impresos.fieldValue(QStringLiteral("REPORTDATA")).toByteArray();
    const QString nombre = m_impresos.fieldValue(QStringLiteral("REPORTNAME")).toString();
    report::Layout layout;
    if (datos.isEmpty()) {
        layout.name = nombre;
        layout.datasets.append({QStringLiteral("QDatos"), QString(), QString()});
    } else {
        // A legacy layout is kept untouched: it can be exported, never redesigned here.
        layout = report::Layout::parse(datos, nombre);
    }
    report::ReportDesignerDialog dlg(layout, this);
    if (TDM *d = TDM::Global()) {
        dlg.runner = [d, nombre](const report::Layout &l) {
            report::Engine engine(l, nombre);
            engine.setConnection(&d->connection());
            TServicioImpresion::ValoresComunes(engine, d->connection());
            return engine.run();
        };
    }
    dlg.translateCaptions([](const QString &s) { return TIdioma::instancia().traduce(s); });
    if (DialogService::instance().execDialog(dlg) != QDialog::Accepted)
        return;
    editaSiHaceFalta();
    m_impresos.setFieldValue(QStringLiteral("REPORTDATA"), dlg.layout().toText());
    m_impresos.setFieldValue(QStringLiteral("FASTREPORT"), report::ShippedReports::EngineFlag);
}

void TFrDatosImpreso::ImportarInforme()
{
    QFileDialog dlg(this, QStringLiteral("Importar diseño"));
    dlg.setObjectName(QStringLiteral("ODImportar"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilter(kFiltroDisenos);
    if (DialogService::instance().execDialog(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    const QString ruta = dlg.selectedFiles().first();
    QFile in(ruta);
    if (in.size() > 64 * 1024 * 1024 || !in.open(QIODevice::ReadOnly))
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_FICHERO_NO_LEIDO"), {ruta}));
    const QByteArray datos = in.readAll();
    if (!m_impresos.isEditing())
        m_impresos.edit();
    if (m_impresos.fieldValue(QStringLiteral("REPORTNAME")).toString().isEmpty())
        m_impresos.setFieldValue(QStringLiteral("REPORTNAME"), QFileInfo(ruta).fileName());
    // Stored as it is: a legacy blob stays a legacy blob, ours is marked as ours.
    m_impresos.setFieldValue(QStringLiteral("REPORTDATA"), datos);
    if (report::Layout::isOurs(datos))
        m_impresos.setFieldValue(QStringLiteral("FASTREPORT"), report::ShippedReports::EngineFlag);
}

void TFrDatosImpreso::ExportarInforme()
{
    QFileDialog dlg(this, QStringLiteral("Exportar diseño"));
    dlg.setObjectName(QStringLiteral("SDExportar"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilter(kFiltroDisenos);
    const QByteArray datos = m_impresos.fieldValue(QStringLiteral("REPORTDATA")).toByteArray();
    const QString ext = report::Layout::isOurs(datos) ? QStringLiteral(".qvr") : QStringLiteral(".QR2");
    dlg.selectFile(m_impresos.fieldValue(QStringLiteral("REPORTNAME")).toString() + ext);
    if (DialogService::instance().execDialog(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    QString ruta = dlg.selectedFiles().first();
    if (QFileInfo(ruta).suffix().compare(ext.mid(1), Qt::CaseInsensitive) != 0)
        ruta += ext;
    QSaveFile out(ruta);
    if (!out.open(QIODevice::WriteOnly) || out.write(datos) != datos.size() || !out.commit())
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_FICHERO_NO_ESCRITO"), {ruta, out.errorString()}));
}

void TFrDatosImpreso::Aceptar()
{
    postSiEdita();
    accept();
}

void TFrDatosImpreso::Cancelar()
{
    if (m_impresos.isEditing())
        m_impresos.cancel();
    reject();
}
