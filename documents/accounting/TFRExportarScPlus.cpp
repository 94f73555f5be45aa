/*
 * Exports sales and purchases to ScPlus as a single file, Conexion.txt. AbrirExportacion must run
 * first: it creates that file's writer and opens the PEXPORTASCPLUS query, which takes the common
 * parameters plus the two withholding accounts. ExportarDatos then turns each fetched row into a
 * TFilaScPlus, has TLineasContables::Conexion format it, and writes the result. CerrarExportacion
 * releases the query and the writer pointer.
 */
#include "documents/accounting/TFRExportarScPlus.h"

#include "documents/accounting/TExportaUtil.h"
#include "documents/accounting/TLineasContables.h"
#include "platform/db/Statement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

TFRExportarScPlus::TFRExportarScPlus(QWidget *owner) : TFRExportarMasterRec(owner)
{
    setObjectName(QStringLiteral("TFRExportarScPlus"));
    setWindowTitle(QStringLiteral("Exportar datos a ScPlus"));
    // Sales and purchases only; no journal code.
    CBBancos->setVisible(false);
    CBPagos->setVisible(false);
    EDiario->setVisible(false);
    if (auto *l = findChild<QLabel *>(QStringLiteral("LDiario")))
        l->setVisible(false);
}

TFRExportarScPlus::~TFRExportarScPlus() = default;

void TFRExportarScPlus::AbrirExportacion()
{
    asientos = &NuevoFichero(QStringLiteral("Conexion.txt"), QStringLiteral("."));
    QMap<QString, QVariant> p = ParametrosComunes();
    // Empty when no withholding roots were typed or they are all zeros, so the query receives an
    // empty account rather than one made of zeros.
    p[QStringLiteral("subRetencionRepercutida")] = SubcuentaRetencion(true);
    p[QStringLiteral("subRetencionSoportada")] = SubcuentaRetencion(false);
    m_consulta = AbrirConsulta(QStringLiteral("SELECT * FROM PEXPORTASCPLUS (:ventas,:compras,"
                                              ":serieVentas,:serieCompras,:fechaIni,:fechaFin,"
                                              ":subVentas,:subClientes,:subRetencionRepercutida,"
                                              ":subCompras,:subProveedores,:subRetencionSoportada,:divisa)"),
                               p);
}

void TFRExportarScPlus::ExportarDatos()
{
    const QString divisa = CBDivisa->currentText();
    Row r;
    int fila = 0;
    while (m_consulta->fetch(r)) {
        TLineasContables::EsPesetas(divisa);
        TFilaScPlus f;
        f.tipo = r[0].toString();
        f.fecha = r[1].toDate();
        f.cuenta = r[2].toString();
        f.descripcion = r[3].toString();
        f.nif = r[4].toString();
        f.importe = r[5].toString();
        f.concepto = r[6].toString();
        f.nfactura = r[7].toString();
        f.tipoiva = r[8].toString();
        f.tiporecargo = r[9].toString();
        f.impiva = r[10].toString();
        f.imprecargo = r[11].toString();
        f.impretencion = r[12].toString();
        f.contra = r[13].toString();
        f.documento = TLineasContables::NombreDocumento(r.value(14).toString());
        // The row number starts at 1 and is shared with AvanceExportacion, so both see the same
        // count.
        const QString l = TLineasContables::Conexion(*asientos, f, ++fila);
        if (!l.isEmpty())
            asientos->WriteBuffer(l);
        // Progress advances even when Conexion returned an empty line and nothing was written.
        AvanceExportacion(fila);
    }
}

void TFRExportarScPlus::CerrarExportacion()
{
    m_consulta.reset();
    // Only the pointer is cleared here; this method does not destroy the writer that NuevoFichero
    // returned.
    asientos = nullptr;
}
