#pragma once

#include <QDialog>
#include <QStringList>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class Connection;
class DBGrid;
class MemDataSet;
class QComboBox;
class QLineEdit;

struct TContacto
{
    unsigned id = 0;
    QString Empresa, Nombre, correoelectronico, telefono, fax, movil, domicilio, cpostal, poblacion, provincia;
};
using TListaContactos = QList<TContacto>;

// "Contactos de Outlook": picks a recipient among the customers' and suppliers' document addresses
// and, when the user opens one, the contacts of a vCard or CSV file.
class TFrContactosOutlook : public QDialog
{
    Q_OBJECT
public:
    explicit TFrContactosOutlook(QWidget *owner);
    ~TFrContactosOutlook() override;

    // The contacts of the open company (nothing when no company is open).
    void CargarContactos();
    void Anadir(const TListaContactos &lista);
    // Locates the first row whose chosen field begins with the text (any case) and orders by it.
    void Buscar();
    void ImportarFichero();
    QString Contacto() const;

    static TListaContactos LeerContactosBD(Connection &db);
    // vCard (.vcf, 2.1 to 4.0: folding, quoted-printable, escapes; UTF-8 unless a property names
    // its character set) or CSV with a header row (UTF-8 or Windows-1252), either in UTF-16 with
    // its mark. Throws EUtilError, naming the card or row, on a file that is neither, a card cut
    // short, text not in its character set, a quote never closed or an address that is not one
    // address alone: all of the file or nothing.
    static TListaContactos LeerContactosFichero(const QString &ruta);
    // The same, each contact handed to `cada` as it is read: the file is read record by record
    // (a CSV row, a card's line), never held whole as text or contacts (only a vCard file in UTF-16
    // is read whole). On a refusal, what was handed on is to be dropped.
    static void LeerContactosFichero(const QString &ruta, const std::function<void(const TContacto &)> &cada);
    static TListaContactos LeerVCard(const QString &texto);
    static TListaContactos LeerCSV(const QString &texto);

    MemDataSet &CDSMail() { return *cds; }

private:
    std::unique_ptr<MemDataSet> cds;
    QLineEdit *EBuscar, *EContacto;
    QComboBox *RGCampo;
    DBGrid *DBGContactos;
    unsigned siguienteId = 1;
};
