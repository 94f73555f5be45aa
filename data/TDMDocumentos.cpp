// Document and master-data services of the main data module: tariff names, province lookup,
#include "data/NombresCampo.h"
// units per box, remembered names, series colours, sign of refund lines, pack patterns, and the
// calls of the document procedures.
#include "data/TDM.h"
#include "core/TIdioma.h"

#include "core/TUtilMensajes.h"
#include "data/TFRiesgo.h"
#include "data/UUtil2.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Statement.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QDate>
#include <QPalette>
#include <QRegularExpression>
#include <QSettings>
#include <cmath>

namespace {

using nombrescampo::kCodigo;

} // namespace

// ---- document utilities ----

void TDM::IniciarTarifas()
{
    // Four fixed tariff names; LeerNombreTarifa reads them by a 1-based number.
    Starifas = {QStringLiteral("Tarifa 1"), QStringLiteral("Tarifa 2"), QStringLiteral("Tarifa 3"),
                QStringLiteral("Tarifa 4")};
}

QString TDM::LeerNombreTarifa(int numero) const
{
    // Valid numbers run from 1 to the list's size. Anything else raises the index message with the
    // zero-based index, so a 0 reports -1.
    if (numero < 1 || numero > Starifas.size())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_INDICE_LISTA"), {numero - 1}));
    return Starifas.at(numero - 1);
}

QString TDM::ProvinciaCorrespondiente(const QString &CPostal, Field *CampoProvincia)
{
    QString resultado;
    if (!QProvincia.active())
        QProvincia.open();
    // At least three characters are needed. The first two are read as the province code, so
    // "28001" looks up province 28. A shorter code, a non-numeric prefix or an unknown province
    // returns an empty text and leaves the field untouched.
    if (CPostal.size() > 2) {
        bool ok = false;
        const int codigo = CPostal.left(2).toInt(&ok);
        if (ok && QProvincia.locate(kCodigo, codigo)) {
            resultado = QProvincia[QStringLiteral("PROVINCIA")].asString();
            if (CampoProvincia)
                CampoProvincia->setValue(resultado);
        }
    }
    return resultado;
}

quint16 TDM::CPostalCorrespondiente(const QString &NombreProvincia)
{
    if (!QProvincia.active())
        QProvincia.open();
    // A case-insensitive, partial match on the name, so a prefix finds the first province starting
    // with it. The province code is returned as the postal prefix, and 0 when none matches.
    if (QProvincia.locate(QStringLiteral("PROVINCIA"), NombreProvincia, CaseInsensitive | PartialKey))
        return quint16(QProvincia[kCodigo].asInteger());
    return 0;
}

double TDM::UnidadesPorCaja(const QString &c_articulo)
{
    if (!TArticulo.active())
        TArticulo.open();
    // An unknown article raises an error rather than returning a default number of units.
    if (!TArticulo.locate(kCodigo, c_articulo))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_NO_LOCALIZA_ARTICULO"), {c_articulo}));
    return TArticulo[QStringLiteral("UNIDADESPORCAJA")].asFloat();
}

namespace {
// An empty file name means the per-user INI settings. Otherwise the given INI file is used. Each
// call builds its own QSettings object, and a value stored through it is written out when that
// object is destroyed at the end of the calling statement.
std::unique_ptr<QSettings> registro(const QString &fichero)
{
    if (!fichero.isEmpty())
        return std::make_unique<QSettings>(fichero, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Arvelo"),
                                       QStringLiteral("QV40"));
}
} // namespace

QString TDM::LeerResponsablePresupuesto() const
{
    return registro(FicheroRegistro)->value(QStringLiteral("ResponsablePresupuesto")).toString();
}

void TDM::GuardarResponsablePresupuesto(const QString &valor) const
{
    registro(FicheroRegistro)->setValue(QStringLiteral("ResponsablePresupuesto"), valor);
}

QString TDM::LeerResponsableTransformacion() const
{
    return registro(FicheroRegistro)->value(QStringLiteral("ResponsableTransformacion")).toString();
}

void TDM::GuardarResponsableTransformacion(const QString &valor) const
{
    registro(FicheroRegistro)->setValue(QStringLiteral("ResponsableTransformacion"), valor);
}

// Series "P" is shown green, "N" red, and every other series keeps the palette's base colour.
QColor TDM::colorSegunSerie(const QString &c_serie)
{
    if (c_serie == QLatin1String("P"))
        return QColor(0, 128, 0);
    if (c_serie == QLatin1String("N"))
        return QColor(255, 0, 0);
    return QApplication::palette().color(QPalette::Base);
}

// Calculated and lookup fields have no column to sort on, and blob and memo columns are excluded
// from ordering as well.
bool TDM::CanOrderBy(const Field &f)
{
    return !f.isCalculated() && !f.isLookup() && f.dataType() != FieldType::Blob && f.dataType() != FieldType::Memo;
}

void TDM::cambiarSigno(DataSet &d)
{
    // A pending edit is posted first so the loop's moves start from a stored row.
    if (d.isEditing())
        d.post();
    // Controls stay disabled during the whole pass and are enabled again on both the normal and
    // the exception path.
    d.disableControls();
    try {
        for (d.first(); !d.eof(); d.next()) {
            d.edit();
            for (int i = 1; i <= TTallas::NumeroTallas; ++i) {
                Field &f = d[TTallas::NombreCampoTalla(i, false)];
                // Null sizes stay null; only quantities that are present are negated, so 3 becomes
                // -3 and -2 becomes 2.
                if (!f.isNull())
                    f.setAsFloat(-f.asFloat());
            }
            d.post();
        }
    } catch (...) {
        d.enableControls();
        throw;
    }
    d.enableControls();
}

// Returns 0 when the line does not match the pattern. For example, line {4,6,0} with pattern
// {2,3,0} gives 2. Line {4,5,0} with pattern {2,3,0} gives 0, because 5/3 is not whole. Missing
// list entries count as 0.
int TDM::FactorPack(const QList<double> &linea, const QList<double> &patron)
{
    // One common whole factor for every size: a size the pattern leaves at 0 stays at 0 on the line.
    int factor = 0;
    for (int i = 0; i < TTallas::NumeroTallas; ++i) {
        const double p = patron.value(i), q = linea.value(i);
        // A size with no units in the pattern must also be empty on the line. A pattern of all
        // zeros never sets a factor, so it returns 0.
        if (p == 0) {
            if (q != 0)
                return 0;
            continue;
        }
        const double cociente = q / p;
        const int entero = int(std::lround(cociente));
        // The quotient must be a whole number of at least 1, within a small tolerance for
        // floating-point division.
        if (entero < 1 || std::fabs(cociente - entero) > 1e-9)
            return 0;
        // Every size must give the same factor. Line {4,9} with pattern {2,3} gives 2 and then 3,
        // so the result is 0.
        if (factor != 0 && entero != factor)
            return 0;
        factor = entero;
    }
    return factor;
}

void TDM::AsignaPacks(DataSet &ds)
{
    // A pending edit is posted so that the loop's first() and each line's own edit() work on
    // stored rows.
    if (ds.isEditing())
        ds.post();
    // Prepared once with the :ART parameter, then closed and reopened for each line's article.
    Query patrones(connection());
    patrones.sql() << QStringLiteral("SELECT P.* FROM TARTICULOPATRON AP JOIN TPATRON P ON P.CODIGO = AP.C_PATRON")
                   << QStringLiteral("WHERE AP.C_ARTICULO = :ART ORDER BY P.CODIGO");
    for (ds.first(); !ds.eof(); ds.next()) {
        // The article as stored now, read by its key.
        const QVariant patron = connection().selectValue(QStringLiteral("SELECT COALESCE(PATRON, 0) FROM TARTICULO WHERE CODIGO = ?"),
                                                         {ds[QStringLiteral("C_ARTICULO")].value()});
        // A null result means the article row does not exist, because COALESCE turns an empty
        // PATRON into 0.
        if (patron.isNull())
            throw DataSetError(TraduceMensaje(QStringLiteral("RSE_SIN_ARTICULO")));
        const Field &patronLinea = ds[QStringLiteral("C_PATRON")];
        // Only lines that have no pattern yet and whose article has PATRON = 1 are matched. Lines
        // that already have a pattern keep it.
        if ((!patronLinea.isNull() && !patronLinea.asString().trimmed().isEmpty()) || patron.toInt() != 1)
            continue;
        QList<double> cantidades;
        for (int i = 1; i <= TTallas::NumeroTallas; ++i)
            cantidades << ds[TTallas::NombreCampoTalla(i, false)].asFloat();
        // The patterns of this article only, read by its key.
        patrones.close();
        patrones.setParam(QStringLiteral("ART"), ds[QStringLiteral("C_ARTICULO")].value());
        patrones.open();
        // Patterns are tried in code order; the first one giving a positive factor is stored with
        // that factor, and the rest are skipped.
        for (patrones.first(); !patrones.eof(); patrones.next()) {
            QList<double> tallas;
            for (int i = 1; i <= TTallas::NumeroTallas; ++i)
                tallas << patrones[TTallas::NombreCampoTalla(i, false)].asFloat();
            const int factor = FactorPack(cantidades, tallas);
            if (factor > 0) {
                ds.edit();
                ds[QStringLiteral("C_PATRON")].setValue(patrones[kCodigo].value());
                ds[QStringLiteral("CANTIDADPATRON")].setAsInteger(factor);
                ds.post();
                break;
            }
        }
    }
}

// The generator's next value is returned as text, for use as a negative note code.
QString TDM::GeneradorNegativoAlbaran()
{
    return QString::number(SiguienteCodigo(QStringLiteral("PC_ALBARANNEGATIVOSIGUIENTE")));
}

QString TDM::GeneradorNegativoPedido()
{
    return QString::number(SiguienteCodigo(QStringLiteral("PC_PEDIDONEGATIVOSIGUIENTE")));
}

int TDM::Sig_codPartida()
{
    return SiguienteCodigo(QStringLiteral("PC_DETALLEPARTIDASIGUIENTE"));
}

void TDM::IntercambiaCodigoString(const QString &T, int Codigo1, int Codigo2)
{
    // The name reaches the statement text, so only a plain name of a table of this database passes
    // (dialect 1 has no quoted identifiers).
    static const QRegularExpression identificador(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    // Trimming and the identifier test come first, so text that is not a plain name never reaches
    // the catalogue query. The catalogue then accepts only user tables, not views or system
    // relations. Its upper-cased name is what gets spliced into the statements.
    const QVariant tabla = !identificador.match(T.trimmed()).hasMatch() ? QVariant() : connection().selectValue(
        QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ? "
                       "AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL"),
        {T.trimmed().toUpper()});
    if (tabla.isNull())
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_DOC_TABLA_NO_EXISTE"), {T}));
    const QString nombre = tabla.toString();
    // Where the rows are ordered by ORDEN (a document's lines), each code keeps its place, so the
    // rows trade places as they trade codes.
    const bool conOrden = connection().selectValue(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? "
                                                                  "AND RDB$FIELD_NAME = 'ORDEN'"),
                                                   {nombre}).toInt() > 0;
    // A failure half-way would leave a row on its negative code: the three go together.
    Transaction &tx = connection().defaultTransaction();
    TransactionGuard guard(tx);
    QVariant orden1, orden2;
    // Both ORDEN values are read before any code changes, while each code still names its original
    // row.
    if (conOrden) {
        orden1 = connection().selectValue(QStringLiteral("SELECT ORDEN FROM %1 WHERE CODIGO = ?").arg(nombre), {Codigo1});
        orden2 = connection().selectValue(QStringLiteral("SELECT ORDEN FROM %1 WHERE CODIGO = ?").arg(nombre), {Codigo2});
    }
    // Each write names its values alone (never a column read from its own row) and its table: run
    // again it writes the same, and a held new document knows its own lines moved, so it is kept
    // across the next pause.
    const auto escribe = [&](const QString &sql, const QVariantList &valores) {
        Statement st(connection(), &tx);
        st.prepare(sql.arg(nombre));
        st.declare(Writes::Repeatable);
        st.declareTable(nombre);
        for (int i = 0; i < valores.size(); ++i)
            st.setParam(i, valores.at(i));
        st.execute();
        st.close();
    };
    // The swap goes through -Codigo2 as a temporary code. With 5 and 9: 9 becomes -9, 5 becomes 9,
    // then -9 becomes 5.
    escribe(QStringLiteral("UPDATE %1 SET CODIGO = ? WHERE CODIGO = ?"), {-Codigo2, Codigo2});
    escribe(QStringLiteral("UPDATE %1 SET CODIGO = ? WHERE CODIGO = ?"), {Codigo2, Codigo1});
    escribe(QStringLiteral("UPDATE %1 SET CODIGO = ? WHERE CODIGO = ?"), {Codigo1, -Codigo2});
    // After the swap, each code is given back its own ORDEN. The two rows therefore trade
    // positions in the document's order as well as their codes.
    if (conOrden) {
        escribe(QStringLiteral("UPDATE %1 SET ORDEN = ? WHERE CODIGO = ?"), {orden1, Codigo1});
        escribe(QStringLiteral("UPDATE %1 SET ORDEN = ? WHERE CODIGO = ?"), {orden2, Codigo2});
    }
    // The commit comes only after all the writes have succeeded.
    guard.commit();
}

void TDM::IntercambiaCodigo(Table &T, int Codigo1, int Codigo2)
{
    IntercambiaCodigoString(T.tableName(), Codigo1, Codigo2);
    // An open table is refreshed so that it shows the swapped codes.
    if (T.active())
        T.refresh();
}

// Every caller shares SPGeneral. The name and parameters are reset on each call, so outputs must
// be read before the next call to procedimiento.
StoredProc &TDM::procedimiento(const QString &nombre)
{
    SPGeneral.setStoredProcName(nombre);
    SPGeneral.clearParams();
    return SPGeneral;
}

int TDM::CopiarPresupuesto()
{
    StoredProc &sp = procedimiento(QStringLiteral("PDUPLICAPRESUPUESTO"));
    // The quote duplicated is the current row of TPresupuesto; the procedure returns the new
    // quote's code.
    sp.setParam(QStringLiteral("PARC_PRESUPUESTO"), TPresupuesto[kCodigo].value());
    sp.execProc();
    return sp.param(QStringLiteral("RC_PRESUPUESTO")).toInt();
}

int TDM::CrearAlbaranIncompleto(int C_albaran, bool Completar, const QString &NuevaSerie)
{
    if (!TSerie.active())
        TSerie.open();
    // The series table is refreshed so that a series created since it was opened is also found.
    TSerie.refresh();
    if (!TSerie.locate(kCodigo, NuevaSerie))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_SIN_SERIE_ALBARANES"), {NuevaSerie}));
    StoredProc &sp = procedimiento(QStringLiteral("PCREARALBARANINCOMPLETO"));
    sp.setParam(QStringLiteral("PARC_ALBARAN"), C_albaran);
    sp.setParam(QStringLiteral("PARCREAPEDIDO"), Completar ? 1 : 0);
    sp.setParam(QStringLiteral("PARC_NUEVASERIE"), NuevaSerie);
    sp.execProc();
    return sp.param(QStringLiteral("C_NUEVOALBARAN")).toInt();
}

int TDM::TransformacionPlantilla(int CodigoProceso, double factor)
{
    if (!TProceso.active())
        TProceso.open();
    // When the current row is already that process, no locate is needed.
    if ((TProceso.isEmpty() || TProceso[kCodigo].asInteger() != CodigoProceso)
        && !TProceso.locate(kCodigo, CodigoProceso))
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_SIN_PROCESO_PLANTILLA"), {CodigoProceso}));
    StoredProc &sp = procedimiento(QStringLiteral("PCREAMOVIMIENTOPROCESO"));
    sp.setParam(QStringLiteral("PARC_PROCESO"), TProceso[kCodigo].value());
    // The reference is the movement type followed by today's date in yyyy/MM/dd form.
    sp.setParam(QStringLiteral("PARREFERENCIA"), TProceso[QStringLiteral("C_TIPOMOVIMIENTO")].asString()
                                                     + QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    sp.setParam(QStringLiteral("PARFECHA"), QDateTime::currentDateTime());
    sp.setParam(QStringLiteral("PARRESPONSABLE"), QString());
    sp.setParam(QStringLiteral("PARANOTACIONES"), QString());
    sp.setParam(QStringLiteral("PARFACTOR"), factor);
    sp.execProc();
    const int movimiento = sp.param(QStringLiteral("C_MOVIMIENTO")).toInt();
    if (!TTransformaciones.active())
        TTransformaciones.open();
    TTransformaciones.refresh();
    // TTransformaciones is refreshed and left positioned on the new movement. A movement that
    // cannot be found there raises an error.
    if (!TTransformaciones.locate(kCodigo, movimiento))
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_TRANSFORMACION_SIN_MOVIMIENTO")));
    return movimiento;
}

void TDM::ConfeccionAuto()
{
    // Declining the question does nothing.
    if (!TUtilMensajes::Pregunta(TraduceMensaje(QStringLiteral("MSG_CONFECCION_AUTOMATICA"))))
        return;
    procedimiento(QStringLiteral("PCONFECCIONAUTOMATICA")).execProc();
    TUtilMensajes::Aviso(QStringLiteral("WRN_CONFECCION_REALIZADA"));
}

void TDM::CalculoRiesgo(int c_cliente)
{
    if (!TCliente.active())
        TCliente.open();
    // An unknown customer is skipped silently, and so is one without credit insurance or without a
    // risk limit.
    if (!TCliente.locate(kCodigo, c_cliente))
        return;
    Field *caucion = TCliente.findField(QStringLiteral("CREDITOYCAUCION"));
    if (!caucion || caucion->asInteger() == 0 || TCliente[QStringLiteral("RIESGO")].asFloat() == 0)
        return;
    StoredProc &sp = procedimiento(QStringLiteral("PCALCULORIESGO"));
    sp.setParam(QStringLiteral("PARC_CLIENTE"), c_cliente);
    sp.execProc();
    const QVariant riesgo = sp.param(QStringLiteral("RRIESGO"));
    const QVariant consumido = sp.param(QStringLiteral("RRIESGOCONSUMIDO"));
    // The window appears only when the consumed amount exceeds the limit. With a limit of 1000 and
    // 1250 consumed, it shows an excess of 250.
    if (riesgo.toDouble() >= consumido.toDouble())
        return;
    // Only informs: the document goes on whatever the user does with the window.
    TFRiesgo ventana;
    ventana.setValores(riesgo.toDouble(), sp.param(QStringLiteral("RCONSUMIDOALBARANES")).toDouble(),
                       sp.param(QStringLiteral("RCONSUMIDORECIBOS")).toDouble(), consumido.toDouble(),
                       consumido.toDouble() - riesgo.toDouble());
    DialogService::instance().execDialog(ventana);
}

void TDM::PasarPresupuestoAlbaran()
{
    if (!TAlbaran.active())
        TAlbaran.open();
    if (!TDtAlbaran.active())
        TDtAlbaran.open();
    // A new note is dated today at midnight and given the default currency, the quote's customer
    // and series "A".
    TAlbaran.append();
    TAlbaran[QStringLiteral("FECHAALBARAN")].setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
    TAlbaran[QStringLiteral("C_DIVISA")].setValue(DivisaPorDefecto(&TDivisa));
    const int cliente = TPresupuesto[QStringLiteral("C_CLIENTE")].asInteger();
    TAlbaran[QStringLiteral("C_CLIENTE")].setAsInteger(cliente);
    TAlbaran[QStringLiteral("C_SERIE")].setValue(QStringLiteral("A"));
    // Customer defaults are filled while the new note is still being inserted, and then the note
    // is posted before its lines are added.
    DoAlbaranNewCliente(cliente);
    TAlbaran.post();
    const QString divisa = TAlbaran[QStringLiteral("C_DIVISA")].asString();
    // Lines are copied from the quote lines' current row to the end; positioning at the first line
    // is the caller's.
    for (; !TDtPresupuesto.eof(); TDtPresupuesto.next()) {
        TDtAlbaran.append();
        const QString articulo = TDtPresupuesto[QStringLiteral("C_ARTICULO")].asString();
        TDtAlbaran[QStringLiteral("C_ARTICULO")].setValue(articulo);
        int talla = 0, defecto = 0, color = 0;
        // The article defaults come first, and then the quoted values below overwrite every field
        // the note line also has.
        DoDtAlbaranNewArticulo(articulo, divisa, cliente, TDtAlbaran, talla, defecto, color);
        // What was quoted is what is delivered: its colour, sizes, price and VAT type; the
        // quote's warehouse when it names one.
        for (const char *c : {"DESCRIPCION", "DESCRIPCIONLARGA", "CANTIDAD", "PRECIO", "DESCUENTO", "C_COLOR", "TA", "TB", "TC",
                              "TD", "TE", "TF", "TG", "TH", "TI", "TJ", "TK"}) {
            const QString campo = QString::fromLatin1(c);
            if (Field *f = TDtAlbaran.findField(campo))
                f->setValue(TDtPresupuesto[campo].value());
        }
        // The VAT type and warehouse override the article's defaults only when the quote line has
        // them.
        for (const char *c : {"C_IVA", "C_ALMACEN"}) {
            const QString campo = QString::fromLatin1(c);
            if (!TDtPresupuesto[campo].isNull())
                TDtAlbaran[campo].setValue(TDtPresupuesto[campo].value());
        }
        TDtAlbaran.post();
    }
    // The refresh shows what the database holds after the note and its lines were posted.
    TAlbaran.refresh();
}
