#pragma once

#include <QImage>
#include <QString>

// The company and fiscal year the program works on. Filled when a fiscal year is connected;
// codes 0 mean that none has been connected yet.
struct TDatosEmpresa {
    int CodigoEmpresa = 0;
    int CodigoEjercicio = 0;
    int DigitosN3 = 0;   // digits of the accounting sub-account levels 3 to 5 (0: level unused)
    int DigitosN4 = 0;
    int DigitosN5 = 0;
    QString NombreEmpresa;
    QString AliasEmpresa;
    QString DescripcionEjercicio;
    QString NifEmpresa;
    QString Direccion;
    QString Poblacion;
    QString Provincia;
    QString cp;
    QString telf;
    QImage Logotipo;     // null image when the company has no logo
    QString DirectorioContabilidad;
    QString RepresentanteAlmazara;
    QString AlmazaraNumero;
    QString NIFRepresentante;
};
