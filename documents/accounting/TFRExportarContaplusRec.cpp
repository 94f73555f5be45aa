/*
 * Exports the journal and the sub-accounts to two fixed-width files, XDiario.txt and XSubcta.txt,
 * both with "." as decimal separator. AbrirExportacion makes both writers through the base class
 * and opens two queries in the base class's snapshot. ExportarDatos turns each journal row into an
 * XDiario line and each auxiliary row into an XSubcta line, numbering each file's lines from 1 and
 * reporting one running count to the progress window. CerrarExportacion releases the queries and
 * forgets the writers, which the base class still owns and later completes and publishes, or
 * drops.
 */
#include "documents/accounting/TFRExportarContaplusRec.h"

#include "documents/accounting/TExportaUtil.h"
#include "documents/accounting/TLineasContables.h"
#include "platform/db/Statement.h"

#include <QComboBox>
#include <QLineEdit>

TFRExportarContaplusRec::TFRExportarContaplusRec(QWidget *owner) : TFRExportarMasterRec(owner)
{
    setObjectName(QStringLiteral("TFRExportarContaplusRec"));
    setWindowTitle(QStringLiteral("Exportar datos a Contaplus"));
}

TFRExportarContaplusRec::~TFRExportarContaplusRec() = default;

void TFRExportarContaplusRec::AbrirExportacion()
{
    // The writers belong to the base class's list; these pointers only reach them and stay valid
    // until the base class finishes the files.
    subcuentas = &NuevoFichero(QStringLiteral("XSubcta.txt"), QStringLiteral("."));
    asientos = &NuevoFichero(QStringLiteral("XDiario.txt"), QStringLiteral("."));
    QMap<QString, QVariant> p = ParametrosComunes();
    // No withholding roots give no account (never one of zeros): ComprobarCuentas has made sure
    // no document of the run needs it.
    p[QStringLiteral("subRetencionVentas")] = SubcuentaRetencion(true);
    p[QStringLiteral("subRetencionCompras")] = SubcuentaRetencion(false);
    // Both queries run in the one snapshot transaction that AbrirConsulta opens on its first call,
    // so the journal and the sub-accounts read the same state of the database.
    m_diario = AbrirConsulta(QStringLiteral(
        "SELECT * FROM PEXPORTACONTAPLUS (:ventas,:compras,:bancos,:pagos,:par_tpv,:par_caja,:serieVentas,:serieCompras,"
        ":serieBancos,:fechaIni,:fechaFin,:diario,:subVentas,:subClientes,:subIvaRepercutido,:subRecargoRepercutido,"
        ":subRetencionVentas,:subCompras,:subProveedores,:subIvaSoportado,:subRecargoSoportado,:subRetencionCompras,"
        ":divisa,:subVentasTpv,:subClienteTPV,:subCajaTPV)"), p);
    // The auxiliary query gets tpv 0 and sub-accounts built from the roots 700, 430 and 570 with
    // zeros for levels 4 and 5. CreaSubcuenta pads each part to the company's digits: with 3, 2
    // and 4 digits, "700", "0", "0" gives "700" + "00" + "0000" = "700000000".
    p[QStringLiteral("tpv")] = 0;
    p[QStringLiteral("subVentasTpv")] = CreaSubcuenta(QStringLiteral("700"), QStringLiteral("0"), QStringLiteral("0"));
    p[QStringLiteral("subClienteTPV")] = CreaSubcuenta(QStringLiteral("430"), QStringLiteral("0"), QStringLiteral("0"));
    p[QStringLiteral("subCajaTPV")] = CreaSubcuenta(QStringLiteral("570"), QStringLiteral("0"), QStringLiteral("0"));
    m_auxiliar = AbrirConsulta(QStringLiteral(
        "SELECT * FROM PAUXILIARCONTAPRO (:ventas,:compras,:bancos,:pagos,:tpv,:serieVentas,:serieCompras,"
        ":serieBancos,:fechaIni,:fechaFin,:diario,:subVentas,:subClientes,:subIvaRepercutido,:subRecargoRepercutido,"
        ":subRetencionVentas,:subCompras,:subProveedores,:subIvaSoportado,:subRecargoSoportado,:subRetencionCompras,"
        ":divisa,:subVentasTpv,:subClienteTPV,:subCajaTPV)"), p);
}

void TFRExportarContaplusRec::ExportarDatos()
{
    const QString divisa = CBDivisa->currentText().trimmed().toUpper();
    TLineasContables::EsPesetas(divisa);
    Row r;
    int fila = 0, escritas = 0;
    // Journal rows are read by column position: 0 entry, 1 date, 2 account, 3 contra-account, 4
    // debit or credit mark, 5 amount, 6 concept, 7 invoice number kept as a variant, 8 VAT, 9
    // surcharge, 10 base; column 14 names the document.
    while (m_diario->fetch(r)) {
        TFilaDiario f;
        f.asiento = r[0].toInt();
        f.fecha = r[1].toDate();
        f.cuenta = r[2].toString().trimmed();
        f.contrapartida = r[3].toString().trimmed();
        f.dh = r[4].toString();
        f.importe = r[5].toDouble();
        f.concepto = r[6].toString();
        f.nfactura = r[7];
        f.iva = r[8].toDouble();
        f.recargo = r[9].toDouble();
        f.base = r[10].toDouble();
        f.documento = TLineasContables::NombreDocumento(r.value(14).toString());
        // ++fila numbers the XDiario lines from 1. escritas keeps counting across both loops, so
        // the base class finds a run empty only when both queries returned no rows.
        asientos->WriteBuffer(TLineasContables::XDiario(*asientos, f, divisa, ++fila));
        AvanceExportacion(++escritas);
    }
    // The sub-account file numbers its own lines from 1 again, while escritas goes on.
    fila = 0;
    while (m_auxiliar->fetch(r)) {
        const QString cuenta = r[0].toString().trimmed();
        const TFilaSubcuenta s{cuenta, r[1].toString(), r[2].toString(), r[3].toString(), r[4].toString(),
                               r[5].toString(), r[6].toString(), r[7].toString(), r[8].toString(),
                               TLineasContables::NombreDocumento(QStringLiteral("SC:") + cuenta)};
        subcuentas->WriteBuffer(TLineasContables::XSubcta(*subcuentas, s, CBDivisa->currentText().trimmed(), ++fila));
        AvanceExportacion(++escritas);
    }
}

void TFRExportarContaplusRec::CerrarExportacion()
{
    // The statements are released here, before the base class rolls back the snapshot they run in.
    // The writers are not closed; they are only forgotten.
    m_diario.reset();
    m_auxiliar.reset();
    asientos = subcuentas = nullptr;
}
