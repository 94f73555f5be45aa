#include "masters/articles/TServicioFichaArticulo.h"

#include "core/TIdioma.h"
#include "masters/articles/TServicioStocksArticulo.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QVariant>
#include <cstdio>
#include <stdexcept>

namespace {

[[noreturn]] void falla(const QString &texto, const QVariantList &args = {})
{
    const TIdioma &i = TIdioma::instancia();
    throw std::runtime_error(TIdioma::Formatea(i.traduce(texto), args).toStdString());
}

} // namespace

void TServicioFichaArticulo::CompruebaReferencia(const QString &referencia)
{
    if (referencia.size() > LongitudReferencia)
        falla(QStringLiteral("La longitud máxima de la referencia ha de ser menor de 20."));
}

void TServicioFichaArticulo::CompruebaTemporadaTallaje(const QVariant &temporada, const QVariant &tallaje)
{
    if (temporada.isNull() || tallaje.isNull() || tallaje.toString().trimmed().isEmpty())
        falla(QStringLiteral("Es necesario vincular una temporada y tallaje por defecto"));
}

int TServicioFichaArticulo::AlmacenTecleado(const QString &texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok)
        falla(QStringLiteral("Valor incorrecto para el C.Almacén"));
    return n;
}

int TServicioFichaArticulo::OcultarMostrar(const QString &articulo, int color, int visibleActual)
{
    const int nuevo = std::abs(visibleActual - 1);
    TServicioStocksArticulo::PasoRepetible(m_db, [&] {
        m_db.executeSql(QStringLiteral("UPDATE TARTICULOALMACEN SET VISIBLE = ? WHERE C_ARTICULO = ? AND C_COLOR = ?"),
                        {nuevo, articulo, color});
    });
    return nuevo;
}

void TServicioFichaArticulo::Anular(const QString &articulo, int color, int valor)
{
    TServicioStocksArticulo::PasoRepetible(m_db, [&] {
        m_db.executeSql(QStringLiteral("UPDATE TCODIGOBARRAS SET ANULADO = ? WHERE C_ARTICULO = ? AND C_COLOR = ?"),
                        {valor, articulo, color});
    });
}

void TServicioFichaArticulo::RegenerarStock(const QString &articulo, int almacen, const QList<int> &colores)
{
    TServicioStocksArticulo::PasoRepetible(m_db, [&] {
        for (int color : colores)
            m_db.executeSql(QStringLiteral("EXECUTE PROCEDURE PREGENERARSTOCKARTICULO (?, ?, ?)"), {almacen, articulo, color});
    });
}

int TServicioFichaArticulo::CompruebaImportacion(QString &origen, const QString &destino)
{
    origen = origen.trimmed().toUpper();
    if (origen.isEmpty())
        falla(QStringLiteral("Valor incorrecto para el C.Artículo"));
    const int n = m_db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TCODIGOBARRAS WHERE C_ARTICULO = ?"), {origen}).toInt();
    if (n == 0)
        falla(QStringLiteral("El articulo %s no tiene códigos de barra asociados"), {origen});
    // A size letter means another size under another size set.
    const QString sql = QStringLiteral("SELECT C_TALLA FROM TARTICULO WHERE CODIGO = ?");
    if (m_db.selectValue(sql, {origen}).toString().trimmed() != m_db.selectValue(sql, {destino}).toString().trimmed())
        falla(QStringLiteral("Origen y Destino deben tener asignado el mismo tallaje"));
    return n;
}

int TServicioFichaArticulo::ImportarCB(const QString &origen, const QString &destino)
{
    // Run again at the next step it moves the same codes, or stops with a message when another
    // workstation changed the source's codes meanwhile (the rows it touches are counted).
    int n = 0;
    TServicioStocksArticulo::PasoRepetible(m_db, [&] {
        n = m_db.executeSql(QStringLiteral("UPDATE TCODIGOBARRAS SET C_ARTICULO = ? WHERE C_ARTICULO = ?"), {destino, origen});
    });
    return n;
}

QString TServicioFichaArticulo::RutaImagen(const QString &rutaImg, const QString &articulo)
{
    if (articulo.isEmpty() || articulo.contains(QLatin1Char('/')) || articulo.contains(QLatin1Char('\\'))
        || articulo.contains(QStringLiteral("..")))
        falla(QStringLiteral("La referencia %s no puede dar nombre a una imagen"), {articulo});
    return QDir(rutaImg).filePath(articulo + QStringLiteral(".jpg"));
}

QString TServicioFichaArticulo::CargarImagen(const QString &rutaImg, const QString &articulo, const QString &fichero)
{
    const QString destino = RutaImagen(rutaImg, articulo);
    QImageReader lector(fichero);
    if (!lector.canRead())
        falla(QStringLiteral("El fichero %s no es una imagen"), {fichero});
    const QString temporal = destino + QStringLiteral(".tmp");
    QFile::remove(temporal);
    if (!QFile::copy(fichero, temporal))
        falla(QStringLiteral("No se puede copiar la imagen en %s"), {rutaImg});
    // The old picture is replaced in one step, only once the copy is whole.
    if (std::rename(QFile::encodeName(temporal).constData(), QFile::encodeName(destino).constData()) != 0) {
        QFile::remove(temporal);
        falla(QStringLiteral("No se puede copiar la imagen en %s"), {rutaImg});
    }
    return destino;
}

void TServicioFichaArticulo::QuitarImagen(const QString &rutaImg, const QString &articulo)
{
    const QString ruta = RutaImagen(rutaImg, articulo);
    if (QFileInfo::exists(ruta))
        QFile::remove(ruta);
}
