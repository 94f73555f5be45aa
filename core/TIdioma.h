#pragma once
// The translation dictionary: labels, captions and column titles in the workstation's language, and
// the texts of the message keys (MSG_ questions, WRN_ warnings, RSE_ errors). Four tables read from
// the XML data packets built into the program; a packet file of the same name beside the program
// replaces its built-in table as a whole. A built-in table is read the first time it is asked (the
// start-up window of a Spanish workstation needs none of them); a replacing file is read at once, so
// that its problems are known when the dictionary is made.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <mutex>

class QAction;
class QObject;
class QTableView;
class QWidget;
class DataSet;

class TIdioma
{
public:
    // One dictionary table: its columns and rows, and for each searched column the first row holding
    // a value (a later row never overrides an earlier one).
    struct Tabla {
        QString nombre;          // built-in packet name: label, msg, wrn, rse
        QStringList columnas;
        QList<QHash<QString, QString>> filas;
        QHash<QString, QHash<QString, int>> indices;
        // Rows of each key and of its numbered variants ("K", "K_2", "K_3"...), grouped under "K" in
        // table order: the wordings of one engine exception, for one look-up.
        QHash<QString, QList<int>> variantes;
        QString buscar(const QString &columnaClave, const QString &clave, const QString &columnaTexto,
                       bool *encontrado) const;
    };

    // `idioma` is the column of the translations ("ESP" or "EUS"); an unknown code falls back to
    // Spanish. `carpetaPrograma` is where replacing packet files are looked for (default: the
    // program's folder).
    explicit TIdioma(const QString &idioma = QStringLiteral("ESP"), const QString &carpetaPrograma = QString());
    ~TIdioma();

    QString Idioma() const { return m_idioma; }
    // True when labels need translating (the language is not Spanish).
    bool VerificaIdioma() const;
    bool VerificaIdiomaMSG() const;

    QString BuscarDiccionario(const QString &texto) const;
    // Whether the label table holds a row for the text, by the rules of BuscarDiccionario, whatever
    // the language.
    bool TieneEtiqueta(const QString &texto) const;
    QString traduce(const QString &texto) const;
    QString BuscarDiccionarioMSG(const QString &texto) const;
    QString BuscarDiccionarioWRN(const QString &texto) const;
    // Text of a key chosen by its prefix (WRN_, MSG_, RSE_), filled with the arguments. Never throws
    // for a bad placeholder: what cannot be filled stays as written.
    QString TraduceFormat(const QString &mensaje, const QVariantList &argumentos = {}) const;

    // Translates the captions of the window's named components and its title.
    void DiccionarioFormlario(QWidget *form) const;
    void DiccionarioComponentes(QObject *componente) const;
    void DiccionarioActionList(const QList<QAction *> &acciones) const;
    // Field display labels of a dataset, and the column titles of grids.
    void DiccionarioDataSet(DataSet &dataSet) const;
    void DiccionarioDBGrid(const QList<QTableView *> &grids) const;

    // Problems met while loading (a replacing file that could not be read, an unknown language), in
    // Spanish, for the start-up to show or log. Empty when everything loaded.
    QStringList incidencias() const { return m_incidencias; }

    // Fills a text the way the program's format routine does: %s %d %u %f %n %g %e %m %x with
    // optional index "n:", "-", width and ".precision", and %% for a percent sign. Sets *ok to false
    // (when given) if a placeholder has no argument or cannot be read; the unreadable part is kept.
    static QString Formatea(const QString &texto, const QVariantList &argumentos, bool *ok = nullptr);
    // Folds accented letters to plain ASCII ("Ñ" -> "N"); characters with no plain form become "?".
    static QString QuitaAcentos(const QString &texto);

    // Names of the built-in packets and of the files that replace them.
    static QString archivoReemplazo(const QString &paquete);

    // The global dictionary. Until one is installed a Spanish one on the built-in packets is made.
    static TIdioma &instancia();
    static std::unique_ptr<TIdioma> instalar(std::unique_ptr<TIdioma> idioma);

    const Tabla &tabla(const QString &paquete) const;

private:
    enum Paquete { Labels, Msg, Wrn, Rse, NumPaquetes };
    static QString nombrePaquete(Paquete p);
    // The table, read on first use.
    const Tabla &leida(Paquete p) const;
    void cargar(Tabla &tabla, const QString &paquete, const QString &carpeta) const;
    QString buscarEtiqueta(const QString &texto, bool *encontrado) const;
    QString buscarClave(const Tabla &t, const QString &columnaClave, const QString &clave, bool *encontrado) const;

    QString m_idioma;
    QString m_carpeta;
    mutable Tabla m_tablas[NumPaquetes];
    mutable std::once_flag m_leida[NumPaquetes];
    mutable QStringList m_incidencias;
};

// The unit routines used to raise RSE_ texts: TraduceFormat on the global dictionary.
QString TraduceMensaje(const QString &clave);
QString TraduceMensajeFmt(const QString &clave, const QVariantList &argumentos);
