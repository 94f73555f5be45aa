#include "masters/articles/TImagenWeb.h"
#include "core/TIdioma.h"

#include "platform/net/HttpDescarga.h"

#include <FreeImage.h>
#include <memory>
#include <stdexcept>

QImage TImagenWeb::Decodificar(const QByteArray &datos, const QString &nombre)
{
    auto falla = [&] { return std::runtime_error(TraduceMensajeFmt(QStringLiteral("RSE_NO_ES_IMAGEN"), {nombre}).toStdString()); };
    if (datos.isEmpty())
        throw falla();
    std::unique_ptr<FIMEMORY, decltype(&FreeImage_CloseMemory)> mem(
        FreeImage_OpenMemory(reinterpret_cast<BYTE *>(const_cast<char *>(datos.constData())), DWORD(datos.size())),
        FreeImage_CloseMemory);
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromMemory(mem.get(), 0);
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif))
        throw falla();
    std::unique_ptr<FIBITMAP, decltype(&FreeImage_Unload)> bmp(FreeImage_LoadFromMemory(fif, mem.get(), 0), FreeImage_Unload);
    if (!bmp)
        throw falla();
    std::unique_ptr<FIBITMAP, decltype(&FreeImage_Unload)> b32(FreeImage_ConvertTo32Bits(bmp.get()), FreeImage_Unload);
    if (!b32)
        throw falla();
    const int w = int(FreeImage_GetWidth(b32.get()));
    const int h = int(FreeImage_GetHeight(b32.get()));
    QImage img(w, h, QImage::Format_ARGB32);
    // FreeImage keeps rows bottom-up, in BGRA order on little-endian machines like ARGB32.
    for (int y = 0; y < h; ++y)
        memcpy(img.scanLine(h - 1 - y), FreeImage_GetScanLine(b32.get(), y), size_t(w) * 4);
    return img;
}

QImage TImagenWeb::Cargar(const QString &url)
{
    return Decodificar(HttpDescarga::Get(url), url);
}
