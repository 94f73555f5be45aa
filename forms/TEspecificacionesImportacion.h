#pragma once
// Saved import specifications: the options and the column mapping of an import under a name, kept
// in one small JSON file of the user's data folder, so a repeated import needs no setting up.
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

class TEspecificacionesImportacion
{
public:
    struct Especificacion {
        QString tabla;
        bool utf8 = true;
        QString separador = QStringLiteral(";");
        bool comaDecimal = true;
        bool titulos = true;
        bool actualizar = false;
        QHash<QString, int> mapeo;   // destination column -> file column
    };
    explicit TEspecificacionesImportacion(const QString &fichero);
    // A missing file is an empty list; an unreadable one raises a Spanish message.
    QStringList Nombres() const;
    Especificacion Lee(const QString &nombre) const;
    // Written whole (temporary file renamed), so a failure leaves the old file.
    void Guarda(const QString &nombre, const Especificacion &e);
    void Borra(const QString &nombre);

private:
    QMap<QString, Especificacion> carga() const;
    void escribe(const QMap<QString, Especificacion> &todas) const;
    QString m_fichero;
};
