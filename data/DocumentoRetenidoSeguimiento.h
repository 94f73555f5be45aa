#pragma once

// The follower of a held transaction (DocumentoRetenido::Seguimiento). Internal to data/: one class,
// its parts in one file each:
//   DocumentoRetenidoSeguimiento.cpp  what it keeps, when it lets the engine go;
//   DocumentoRetenidoDiferido.cpp     a new document of a deferrable kind kept across pauses;
//   DocumentoRetenidoStock.cpp        what such a document still moves in the stock, and OK;
//   DocumentoRetenidoBloques.cpp      the plan of a repeat: blocks of kept writes as PSQL;
//   DocumentoRetenidoRepeticion.cpp   taking the engine again and repeating the kept writes.

#include "data/DocumentoRetenido.h"
#include "data/DocumentoRetenidoComun.h"

#include "platform/db/Transaction.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QTimer>
#include <QVariant>

#include <memory>
#include <vector>

class DbError;
class Statement;

// The follower of a held transaction: what it keeps, when it lets the engine go and how it takes
// it again.
class DocumentoRetenido::Seguimiento : public Transaction::Follower
{
public:
    explicit Seguimiento(Transaction &tx) : m_tx(tx) {}
    ~Seguimiento() override { QObject::disconnect(m_antesDeEsperar); }

    void entra(const QString &nombre);
    void sale();
    int ambitos() const { return m_ambitos; }
    bool soltar(bool personaEspera, bool aunDiferida = false);
    int guardadas() const { return int(m_guardadas.size()); }
    bool fijada() const { return m_fijadaEn >= 0 || m_escritoAntes; }

    // Transaction::Follower
    void engineNeeded() override;
    void engineStarted() override;
    void wrote(const Transaction::Write &w) override;
    void ran() override;
    bool conflict(const DbError &error) override;
    void savepoint(Savepoint que, const QString &nombre) override;
    bool ended(bool retaining) override;
    void committing() override;
    void completa();
    QList<double> pendiente(const QString &articulo, int color, int almacen);
    bool readsNeedEngine() const override { return !m_guardadas.isEmpty(); }
    bool busy() const override { return m_ocupado; }
    bool noWait() const override { return m_ambitos > 0; }

private:
    // The engine's statement types (isc_info_sql_stmt_*).
    static constexpr unsigned kSelect = 1, kInsert = 2, kUpdate = 3, kDelete = 4, kProcedimiento = 8,
                              kSelectBloqueo = 12, kPuntoGuardado = 14;
    // One write kept to be run again, or a savepoint made among them.
    struct Guardada {
        QString sql;
        int idTexto = -1;                 // the text's number in the thread's library of blocks
        quint64 numeracion = 0;           // the library's numbering of texts it was numbered in
        bool nombrados = true;
        QList<QVariant> valores;
        unsigned tipo = 0;
        int filas = -1;                   // rows it must touch again; -1: not checked
        QString punto;                    // the savepoint this entry made
        QList<QVariant> salida;           // what it must return again (a dataset's insert)
        std::shared_ptr<const Repetition> repeticion;
    };
    // One round trip of a repeat: kept writes [desde, hasta) as one block, or one alone, prepared
    // while no engine transaction holds anything and kept for the next steps. Blocks of the same
    // text (a run of lines of one kind) share one prepared statement, each with its values.
    struct Paso {
        qsizetype desde = 0, hasta = 0;
        std::shared_ptr<Statement> st;
        bool bloque = false;
        QList<QVariant> valores;   // a block's
    };

    void guarda(const Transaction::Write &w);
    bool procedimientoMudo(const Transaction::Write &w) const;
    void fija(const QString &motivo);
    void anotaCaida();
    // One kept write's part of a block (see pieza()).
    struct Pieza {
        bool vale = false;   // it can go in a block
        int id = -1;         // its number in the library
        QString declaraciones, variables, cuerpo;
        int mensaje = 0, marcas = 0, devueltos = 0;
    };
    struct PiezaClave {
        int texto = -1, marcas = 0, devueltos = 0, posicion = 0, filas = -1;
        bool operator==(const PiezaClave &o) const
        {
            return texto == o.texto && marcas == o.marcas && devueltos == o.devueltos && posicion == o.posicion && filas == o.filas;
        }
        friend size_t qHash(const PiezaClave &k, size_t semilla = 0)
        {
            return qHashMulti(semilla, k.texto, k.marcas, k.devueltos, k.posicion, k.filas);
        }
    };
    // What the blocks of the thread's held documents are made of, kept from one document to the
    // next (a document's writes repeat a few texts, and so do the next document's): each text's
    // number and PSQL value types, each piece, each block's text by the pieces it is made of.
    // Forgotten when the schema changes (the statement cache's generation).
    struct Biblioteca {
        quint64 generacion = 0;
        QHash<QString, int> ids;
        QList<QStringList> tipos;
        QHash<PiezaClave, Pieza> piezas;
        QList<Pieza> porNumero;
        QHash<QList<int>, QString> bloques;
        qsizetype texto = 0;   // characters of the pieces and blocks kept
        quint64 vuelta = 0;    // times pieces and blocks were forgotten (a piece's number changes then)
        // Which numbering of texts `ids` is: a new one each time the library starts again. The
        // generation alone does not say it: each connection has its own, and two held documents on
        // two connections of one thread would meet numbers of the other's texts.
        quint64 numeracion = 0;
    };
    Biblioteca &biblioteca();
    int idTexto(const Guardada &g);
    void planifica();
    qsizetype planificaBloque(qsizetype desde);
    Pieza pieza(const Guardada &g, int marcas, int devueltos, int k);
    void invalidaPlanDesde(qsizetype i);
    void repite();
    void compruebaBloques();
    [[noreturn]] void desajuste(const QString &causa);
    QString textoDe(qsizetype i) const;
    void armaInactividad();
    void paraInactividad();
    void muestraEspera(bool si);
    void finTenencia();
    void marcaDiferible(bool conGuardadas = false);
    bool soloPropia();
    bool sigueDiferida();
    // How long the engine transaction may still be kept across pauses.
    qint64 restoDiferida() const
    {
        return m_tenencia.isValid() ? qMax<qint64>(0, DocumentoRetenidoComun::g_retDiferidaMaximaMs - m_tenencia.elapsed()) : DocumentoRetenidoComun::g_retDiferidaMaximaMs;
    }
    void contexto(const QString &sql);

    Transaction &m_tx;
    int m_ambitos = 0;
    QString m_nombre;
    QList<Guardada> m_guardadas;
    std::vector<Paso> m_plan;
    QHash<QList<int>, std::shared_ptr<Statement>> m_bloques;   // prepared blocks by their pieces
    QHash<int, std::shared_ptr<Statement>> m_solas;           // prepared writes run alone, by text
    quint64 m_generacionPlan = 0;
    quint64 m_vueltaPlan = 0;
    quint64 m_numeracionPlan = 0;
    QHash<QString, std::shared_ptr<const Repetition>> m_repeticiones;   // datasets' inserts, by text
    bool m_ocupado = false;
    qsizetype m_fijadaEn = -1;   // kept writes when one that cannot be repeated ran
    bool m_escritoAntes = false;  // it wrote before it was held
    QString m_motivo;
    bool m_caidaAnotada = false;
    int m_cesiones = 0;           // conflicts given way to since the last write went through
    QElapsedTimer m_relojCesion;
    QElapsedTimer m_tenencia;     // since an engine transaction of the held document started
    bool m_esperaMostrada = false;
    std::unique_ptr<QTimer> m_inactiva;
    QMetaObject::Connection m_antesDeEsperar;   // the event loop is about to wait: let go
    // The live engine transaction is marked QV_DIFERIBLE: a new note's own writes keep it across
    // pauses, as long as nothing else was written (m_ajena) and the engine marked nothing shared.
    bool m_diferida = false;
    bool m_ajena = false;
    int m_propias = 0;                 // writes to the note's tables since it was marked
    // Let go for its age or idleness while it held nothing but the new document's own rows: the
    // next engine transaction is marked before the kept writes repeat, so it is kept again.
    bool m_retomaDiferida = false;
    std::unique_ptr<QTimer> m_larga;   // the person stopped long: let go after all
};
