#include "core/TUtilFormularios.h"

#include "platform/db/MemDataSet.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QSettings>

QString TUtilFormularios::NombreClasePadre(const QObject *form)
{
    if (!form || !form->metaObject()->superClass())
        return QString();
    return QString::fromLatin1(form->metaObject()->superClass()->className()).mid(1);
}

bool TUtilFormularios::EsEquipoDesarrollo()
{
    const QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Embarcadero"),
                      QStringLiteral("BDS"));
    return QFileInfo::exists(s.fileName());
}

bool TUtilFormularios::IndiceOrden(DataSet &dataSet, const QString &campo)
{
    auto *m = qobject_cast<MemDataSet *>(&dataSet);
    const Field *f = dataSet.findField(campo);
    if (!m || !f)
        return false;
    if (f->dataType() == FieldType::Blob || f->dataType() == FieldType::Memo || f->kind() == FieldKind::Aggregate)
        return false;
    const QString nombre = f->fieldName();
    const QString ascendente = nombre + QStringLiteral("__IdxA");
    const bool descendente = m->indexName() == ascendente;
    const QString indice = descendente ? nombre + QStringLiteral("__IdxD") : ascendente;
    if (!m->hasIndex(indice))
        m->addIndex(indice, nombre, descendente ? MemDataSet::IndexDescending : 0);
    m->setIndexName(indice);
    return true;
}
