#pragma once
// What the user has typed into a record form since it was shown: any value of the record or of
// its lines set by hand (or by a tool the user ran). Escape and the window's close box ask
// before such work is thrown away; the Cancel button asks when lines were typed (a document's
// lines are the work a stray Alt+C would lose), and cancels a header alone at once.
#include <QObject>
#include <QPointer>

class DataSet;
class QKeyEvent;

class TCambiosFormulario : public QObject
{
    Q_OBJECT
public:
    explicit TCambiosFormulario(QObject *parent = nullptr);

    // Starts watching `cabecera` and `lineas` (either may be null); what happened before counts
    // for nothing. Calling it again re-arms it (a new record in repeat mode).
    void Vigilar(DataSet *cabecera, DataSet *lineas);
    bool HayCambios() const { return m_cambios; }
    // True when nothing was typed, or the user agrees to lose it.
    bool PuedeDescartar() const;
    // Escape in the form: true when the user keeps working (the key is then taken). A view
    // (`consultando`) never asks.
    bool RetieneEscape(const QKeyEvent *e, bool consultando) const;
    // The close box of a shown form: true when the user keeps working (the close is refused).
    bool RetieneCierre(bool visible, bool consultando) const;
    // The Cancel button: true when lines were typed and the user keeps working.
    bool RetieneCancelar(bool consultando) const;

private:
    void conecta(DataSet *ds, bool *lineas);

    QPointer<DataSet> m_cabecera, m_lineas;
    bool m_cambios = false;
    bool m_cambiosLineas = false;
};
