#pragma once
// The name of the code held by one field, shown beside the code's editor: the caller says how a
// code becomes its name (one read by key). Follows the field like any bound editor; never writes.
//
//   auto *n = new DBNombreCodigo(parent);
//   n->bind(&articulos, "C_FAMILIA", [&](const QVariant &c) { return nombreFamilia(c); });
#include <QLabel>
#include <QVariant>
#include <functional>

class DataLink;
class DataSet;

class DBNombreCodigo : public QLabel
{
    Q_OBJECT
public:
    using Nombre = std::function<QString(const QVariant &codigo)>;
    explicit DBNombreCodigo(QWidget *parent = nullptr);
    void bind(DataSet *ds, const QString &fieldName, Nombre nombre);
    DataLink *dataLink() const { return m_link; }

private:
    void load();

    DataLink *m_link;
    Nombre m_nombre;
    QVariant m_codigo;   // the code whose name is shown: the same code is not read again
    bool m_cargado = false;
};
