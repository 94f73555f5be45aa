#include "documents/orders/TServicioRecepcion.h"

#include "core/TIdioma.h"
#include "platform/db/ConflictRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/DisplayFormat.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/ini/AtomicWriter.h"
#include "platform/ini/Cp1252.h"
#include "platform/ini/RegularFile.h"
#include "data/TValoresExternos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

const QString kTallasRecepcion = QStringLiteral("ABCDEFGHIJK");

bool leerNumero(const QString &texto, double &valor)
{
    QString t = texto.trimmed();
    if (t.isEmpty()) {
        valor = 0;
        return true;
    }
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    valor = t.toDouble(&ok);
    return ok;
}

} // namespace

TServicioRecepcion::TServicioRecepcion(Connection &db)
    : TServicioMaterialPedido(db, Compra)
{
}

TServicioRecepcion::~TServicioRecepcion() = default;

bool TServicioRecepcion::LeerLinea(const QString &texto, LineaFichero &linea, QString *error)
{
    QString t = texto;
    while (t.endsWith(QLatin1Char('\r')) || t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    if (t.endsWith(QLatin1Char(';')))
        t.chop(1);
    const QStringList campos = t.split(QLatin1Char(';'));
    linea = LineaFichero();
    linea.codigo = campos.value(0).left(120).trimmed().toUpper();
    double *destinos[] = {&linea.cantidad, &linea.precio, &linea.descuento};
    for (int i = 0; i < 3; ++i) {
        if (!leerNumero(campos.value(i + 1), *destinos[i])) {
            if (error)
                *error = TraduceMensajeFmt(QStringLiteral("RSE_PED_NO_NUMERO"), {campos.value(i + 1).trimmed()});
            return false;
        }
    }
    return true;
}

QString TServicioRecepcion::Decodificar(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    return Cp1252::decode(bytes);
}

QString TServicioRecepcion::CompruebaLinea(const LineaFichero &l, bool confirmarPrecios, int largoCodigo)
{
    // A quantity, price or discount that no receipt can have refuses the file: nothing of it is
    // guessed. Price and discount count only when they are to be confirmed.
    auto malo = [](double v, double maximo) { return !std::isfinite(v) || v < 0 || v > maximo; };
    const double maximo = TValoresExternos::kMaximoNumero;
    if (largoCodigo > 0 && l.codigo.size() > largoCodigo)
        return TraduceMensajeFmt(QStringLiteral("RSE_PED_CODIGO_LARGO"), {l.codigo.left(40), largoCodigo});
    if (malo(l.cantidad, maximo))
        return TraduceMensajeFmt(QStringLiteral("RSE_PED_CANTIDAD_NO_VALIDA"), {QString::number(l.cantidad)});
    if (confirmarPrecios && malo(l.precio, maximo))
        return TraduceMensajeFmt(QStringLiteral("RSE_PED_PRECIO_NO_VALIDO"), {QString::number(l.precio)});
    if (confirmarPrecios && malo(l.descuento, 100))
        return TraduceMensajeFmt(QStringLiteral("RSE_PED_DESCUENTO_NO_VALIDO"), {QString::number(l.descuento)});
    return {};
}

TServicioRecepcion::Resultado TServicioRecepcion::ImportarFichero(const QString &ruta, int pedido, bool confirmarPrecios,
                                                                  bool avisoAnulado, const PreguntaAnulado &pregunta,
                                                                  const Progreso &progreso, const Registro &registro)
{
    QFile f;
    QString motivo;
    switch (RegularFile::open(f, ruta, &motivo)) {
    case RegularFile::Result::Ok:
        break;
    case RegularFile::Result::Missing:
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_ART_FICHERO_NO_EXISTE")));
    case RegularFile::Result::NotRegular:
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_PED_FICHERO_NO_REGULAR"), {ruta}));
    case RegularFile::Result::Unreadable:
        throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_PED_FICHERO_ILEGIBLE"), {ruta, motivo}));
    }
    auto ilegible = [&] {
        if (f.error() != QFileDevice::NoError)
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_PED_FICHERO_ILEGIBLE"), {ruta, f.errorString()}));
    };
    const bool utf8 = f.peek(3) == QByteArrayLiteral("\xEF\xBB\xBF");
    // One line at a time, never longer than the cap.
    auto siguiente = [&](int numero) {
        const QByteArray b = f.readLine(MaxLinea + 2);
        ilegible();
        if (b.size() > MaxLinea && !b.endsWith('\n'))
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_PED_LINEA_LARGA"), {numero, MaxLinea}));
        return utf8 ? QString::fromUtf8(b) : Cp1252::decode(b);
    };
    auto desdeElPrincipio = [&] {
        if (!f.seek(utf8 ? 3 : 0))
            ilegible();
    };
    const int largoCodigo = sentenciaCodigo().paramDefs().value(0).size;

    // First pass: the line count (shown before the work starts) and every value checked, so a bad
    // line refuses the file before anything of it is applied.
    int total = 0;
    desdeElPrincipio();
    while (!f.atEnd()) {
        const QString texto = siguiente(total + 1);
        ++total;
        LineaFichero l;
        QString error;
        if (!LeerLinea(texto, l, &error) || (!l.codigo.isEmpty() && !(error = CompruebaLinea(l, confirmarPrecios, largoCodigo)).isEmpty()))
            throw DataSetError(TraduceMensajeFmt(QStringLiteral("RSE_PED_FICHERO_LINEA"), {total, error}));
    }

    // Second pass, whole or nothing: a failure at any line undoes the lines before it.
    Resultado r;
    ConflictRetry::Opciones unaVez = ConflictRetry::UnaVez();
    unaVez.intentos = 1;
    // One try only: the log lines already handed on are never taken back.
    ConflictRetry::Ejecutar(m_db.defaultTransaction(), [&] {
        r = Resultado();
        const auto anota = [&](const QString &linea) {
            if (r.log.size() < MaxLogEnMemoria)
                r.log << linea;
            ++r.lineasLog;
            if (registro)
                registro(linea);
        };
        desdeElPrincipio();
        for (int n = 0; n < total; ++n) {
            LineaFichero l;
            LeerLinea(siguiente(n + 1), l, nullptr);
            if (progreso)
                progreso(n + 1, total, l.codigo);
            if (l.codigo.isEmpty())
                continue;
            const Confirmacion c = ConfirmarCodigoBarras(l, pedido, confirmarPrecios, avisoAnulado, pregunta, n + 1);
            if (c.confirmado) {
                anota(c.texto);
                ++r.confirmados;
            } else {
                anota(QStringLiteral("Error: ") + l.codigo);
                anota(c.texto);
                ++r.rechazados;
            }
        }
    }, unaVez);
    return r;
}

Statement &TServicioRecepcion::sentenciaCodigo()
{
    if (!m_codigo) {
        m_codigo = std::make_unique<Statement>(m_db);
        m_codigo->prepare(QStringLiteral("SELECT C_ARTICULO, C_TALLA, C_COLOR, ANULADO FROM TCODIGOBARRAS WHERE CODIGOBARRAS = ?"));
    }
    return *m_codigo;
}

Statement &TServicioRecepcion::sentencia(std::vector<std::unique_ptr<Statement>> &lista, int talla, const QString &sql)
{
    // Prepared on first use and kept: a file of many thousand lines costs its bound lookups and
    // updates only, a single code only the statements it needs.
    if (lista.empty())
        lista.resize(kTallasRecepcion.size());
    auto &st = lista[talla];
    if (!st) {
        st = std::make_unique<Statement>(m_db);
        st->prepare(sql.arg(kTallasRecepcion.at(talla)));
    }
    return *st;
}

TServicioRecepcion::Confirmacion TServicioRecepcion::ConfirmarCodigoBarras(const LineaFichero &l, int pedido, bool confirmarPrecios,
                                                                           bool avisoAnulado, const PreguntaAnulado &pregunta, int numero)
{
    const QString donde = numero > 0 ? QStringLiteral("(Linea: %1) ").arg(numero) : QString();
    auto rechaza = [&](const QString &motivo) { return Confirmacion{false, QStringLiteral("ERROR ") + donde + QStringLiteral("- ") + motivo}; };
    if (l.codigo.isEmpty())
        return rechaza(TraduceMensaje(QStringLiteral("RSE_CONF_CB_VACIO")));
    Statement &codigo = sentenciaCodigo();
    codigo.setParam(0, l.codigo);
    codigo.execute();
    Row cb;
    const bool hay = codigo.fetch(cb);
    codigo.close();
    if (!hay)
        return rechaza(TraduceMensajeFmt(QStringLiteral("RSE_CONF_CB_NO_EXISTE"), {l.codigo}));
    const QString articulo = cb[0].toString();
    const QString letra = cb[1].toString().trimmed().toUpper();
    const int talla = letra.size() == 1 ? int(kTallasRecepcion.indexOf(letra)) : -1;
    const int color = cb[2].toInt();
    if (avisoAnulado && cb[3].toInt() == 1 && !(pregunta && pregunta(l.codigo)))
        return rechaza(TraduceMensajeFmt(QStringLiteral("RSE_CONF_CB_ANULADO"), {l.codigo}));
    if (talla < 0)
        return rechaza(TraduceMensajeFmt(QStringLiteral("RSE_ART_CB_TALLA"), {l.codigo}));
    // The first line of the article and colour, with only the size the code is for.
    Statement &linea = sentencia(m_linea, talla,
                                 QStringLiteral("SELECT FIRST 1 CODIGO, T%1, T%1R FROM TDETALLEPEDIDOCOMPRA "
                                                "WHERE C_PEDIDOCOMPRA = ? AND C_ARTICULO = ? AND C_COLOR = ? ORDER BY CODIGO"));
    linea.setParam(0, pedido);
    linea.setParam(1, articulo);
    linea.setParam(2, color);
    linea.execute();
    Row lp;
    const bool enPedido = linea.fetch(lp);
    linea.close();
    if (!enPedido)
        return rechaza(TraduceMensajeFmt(QStringLiteral("RSE_CONF_CB_NO_EN_PEDIDO"), {l.codigo, articulo, color}));
    const int codLinea = lp[0].toInt();
    const double pedida = lp[1].toDouble();
    const double recibir = lp[2].toDouble() + l.cantidad;
    Statement &st = confirmarPrecios
                        ? sentencia(m_sumaPrecio, talla,
                                    QStringLiteral("UPDATE TDETALLEPEDIDOCOMPRA SET T%1R = COALESCE(T%1R, 0) + ?, PRECIO = ?, "
                                                   "DESCUENTO = ? WHERE CODIGO = ?"))
                        : sentencia(m_suma, talla, QStringLiteral("UPDATE TDETALLEPEDIDOCOMPRA SET T%1R = COALESCE(T%1R, 0) + ? WHERE CODIGO = ?"));
    st.setParam(0, l.cantidad);
    if (confirmarPrecios) {
        st.setParam(1, l.precio);
        st.setParam(2, l.descuento);
        st.setParam(3, codLinea);
    } else {
        st.setParam(1, codLinea);
    }
    st.execute();
    // Confirmed above what was ordered: confirmed all the same, and the log says by how much.
    if (recibir > pedida)
        return {true, QStringLiteral("WARNING %1- CB:%2 Artículo:%3 Color:%4 confirmado en mayor cantidad (%5) que la pedida (%6). Confirmado.")
                          .arg(donde, l.codigo, articulo)
                          .arg(color)
                          .arg(DisplayFormat::floatToStr(recibir), DisplayFormat::floatToStr(pedida))};
    return {true, QStringLiteral("OK - CB:%1 Artículo:%2 Color:%3 Confirmado.").arg(l.codigo, articulo).arg(color)};
}

TServicioRecepcion::LogEnFichero::LogEnFichero(const QString &carpeta)
{
    QDir().mkpath(carpeta);
    m_ruta = QDir(carpeta).filePath(QStringLiteral("logimp.txt"));
    m_escritor = std::make_unique<AtomicWriter>(m_ruta);
}

TServicioRecepcion::LogEnFichero::~LogEnFichero() = default;

TServicioRecepcion::Registro TServicioRecepcion::LogEnFichero::registro()
{
    return [this](const QString &linea) {
        m_escritor->write(linea.toUtf8());
        m_escritor->write("\r\n");
    };
}

bool TServicioRecepcion::LogEnFichero::Cierra(QString *error)
{
    return m_escritor->commit(error);
}

bool TServicioRecepcion::GuardarLog(const QString &carpeta, const QStringList &log, QString *error)
{
    LogEnFichero f(carpeta);
    const Registro r = f.registro();
    for (const QString &l : log)
        r(l);
    return f.Cierra(error);
}

int TServicioRecepcion::Aceptar(int pedido, const QString &serie, const QDate &fecha, const QString &suAlbaran)
{
    if (suAlbaran.size() > 12)
        throw DataSetError(TraduceMensaje(QStringLiteral("RSE_PED_SU_ALBARAN_LARGO")));
    return Convierte(pedido, serie, fecha, {suAlbaran});
}
