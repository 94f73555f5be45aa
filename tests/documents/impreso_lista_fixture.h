#pragma once
// A shipped list layout run on one document, written to PDF and read back as text with pdftotext.
#include "forms/FormsFixture.h"
#include "forms/printing/TOpcionesImpresosForm.h"
#include "forms/printing/TServicioImpresion.h"
#include "platform/db/Query.h"
#include "platform/report/ReportOutput.h"

#include <QProcess>

class ImpresoListaTest : public FormsDbTest
{
protected:
    // The default card of the list window `formulario`, run on the row `codigo` of `tabla`, as text.
    QString imprime(const QString &formulario, const QString &tabla, int codigo)
    {
        Query fila(db());
        fila.setSqlText(QStringLiteral("SELECT R.* FROM REPORTS R JOIN TFORMULARIO F ON F.CODIGO = R.C_FORMULARIO "
                                       "WHERE UPPER(F.NOMBREINTERNO) = UPPER(:F) AND R.PORDEFECTO = 1"));
        fila.setParam(QStringLiteral("F"), formulario);
        fila.open();
        EXPECT_EQ(fila.recordCount(), 1) << formulario.toStdString();
        Query docs(db());
        docs.setSqlText(QStringLiteral("SELECT * FROM ") + tabla);
        docs.open();
        EXPECT_TRUE(docs.locate(QStringLiteral("CODIGO"), codigo));
        TOpcionesImpresosForm opciones(nullptr, &docs);
        opciones.CampoCodigo = docs.findField(QStringLiteral("CODIGO"));
        auto engine = TServicioImpresion::Preparar(TImpresoFila::DeRegistro(fila), db(), &opciones);
        const auto doc = engine->run();
        EXPECT_EQ(doc->pageCount(), 1);
        const QString ruta = tmp.filePath(formulario + QStringLiteral(".pdf"));
        report::writePdf(*doc, ruta);
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), ruta, QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};
