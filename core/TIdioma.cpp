#include "core/TIdioma.h"
#include "core/PresentacionCampos.h"
#include "platform/text/Textos.h"

#include "platform/db/DataPacket.h"
#include "platform/db/DataSet.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QWidget>

static void initDictionaryResource()
{
    // The packets live in a static library: make sure its resource initialiser is linked and run.
    Q_INIT_RESOURCE(dictionary);
}

namespace {

const QString kEsp = QStringLiteral("ESP");

// Reads a client-dataset XML data packet into a table; false with a Spanish reason on failure.
bool leerPaquete(const QByteArray &xml, TIdioma::Tabla &t, QString *error)
{
    try {
        const DataPacket p = DataPacket::fromXml(xml);
        QStringList columnas;
        for (const auto &f : p.fields)
            columnas.append(f.def.name);
        if (columnas.isEmpty()) {
            *error = QStringLiteral("el paquete de datos no tiene campos");
            return false;
        }
        QList<QHash<QString, QString>> filas;
        filas.reserve(p.rows.size());
        for (const Row &r : p.rows) {
            QHash<QString, QString> fila;
            for (int i = 0; i < r.size() && i < columnas.size(); ++i)
                if (!r.at(i).isNull())
                    fila.insert(columnas.at(i), r.at(i).toString());
            filas.append(fila);
        }
        t.columnas = columnas;
        t.filas = filas;
        return true;
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
}

QString columnaClaveDe(const QString &paquete)
{
    if (paquete == QLatin1String("msg"))
        return QStringLiteral("MSG");
    if (paquete == QLatin1String("wrn"))
        return QStringLiteral("WRN");
    if (paquete == QLatin1String("rse"))
        return QStringLiteral("RSE");
    return kEsp;
}

// `normalizar`: keys in capitals without outer blanks, as label lookups build theirs, so a row
// written "Fecha Inicial" answers as "FECHA INICIAL" does. Accents are kept: a row written with them
// never matched a caption and still does not.
void indexar(TIdioma::Tabla &t, const QString &columna, bool normalizar)
{
    QHash<QString, int> &ix = t.indices[columna];
    for (int i = 0; i < t.filas.size(); ++i) {
        const auto it = t.filas.at(i).constFind(columna);
        if (it == t.filas.at(i).constEnd())
            continue;
        const QString clave = normalizar ? it->toUpper().trimmed() : *it;
        if (!ix.contains(clave))
            ix.insert(clave, i);
    }
}

void agruparVariantes(TIdioma::Tabla &t, const QString &columna)
{
    static const QRegularExpression numerada(QStringLiteral("^(.+)_\\d+$"));
    for (int i = 0; i < t.filas.size(); ++i) {
        const QString clave = t.filas.at(i).value(columna);
        if (clave.isEmpty())
            continue;
        const QRegularExpressionMatch m = numerada.match(clave);
        t.variantes[m.hasMatch() ? m.captured(1) : clave].append(i);
    }
}

// A menu item that is not bound to an action: the menu created it, so the menu is its parent.
bool itemSinAccion(const QAction *a)
{
    return qobject_cast<QMenu *>(a->parent()) || qobject_cast<QMenuBar *>(a->parent());
}

QObject *raizDe(QObject *o)
{
    while (o->parent())
        o = o->parent();
    return o;
}

bool esSubmenu(QMenu *m)
{
    QObject *root = raizDe(m);
    QAction *propio = m->menuAction();
    for (QMenu *otro : root->findChildren<QMenu *>())
        if (otro != m && otro->actions().contains(propio))
            return true;
    for (QMenuBar *bar : root->findChildren<QMenuBar *>())
        if (bar->actions().contains(propio))
            return true;
    if (auto *bar = qobject_cast<QMenuBar *>(root); bar && bar->actions().contains(propio))
        return true;
    return false;
}

// Position of the accelerator letter of a caption ("&Aceptar" -> 1); -1 without one ("&&" is a
// plain ampersand).
int posicionAcelerador(const QString &texto)
{
    for (int i = 0; i + 1 < texto.size(); ++i) {
        if (texto.at(i) != QLatin1Char('&'))
            continue;
        if (texto.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return -1;
}

// A translated button keeps an accelerator when its caption had one: the same letter when the
// translation has it, else its first letter or digit, so Alt and a letter still press it.
QString conAcelerador(const QString &original, const QString &traduccion)
{
    const int p = posicionAcelerador(original);
    if (p < 0 || traduccion == original || posicionAcelerador(traduccion) >= 0)
        return traduccion;
    const QChar letra = original.at(p).toLower();
    int destino = -1;
    for (int i = 0; i < traduccion.size() && destino < 0; ++i)
        if (traduccion.at(i).toLower() == letra)
            destino = i;
    for (int i = 0; i < traduccion.size() && destino < 0; ++i)
        if (traduccion.at(i).isLetterOrNumber())
            destino = i;
    if (destino < 0)
        return traduccion;
    QString r = traduccion;
    r.insert(destino, QLatin1Char('&'));
    return r;
}

} // namespace

// ---------------------------------------------------------------------------------------------

QString TIdioma::Tabla::buscar(const QString &columnaClave, const QString &clave, const QString &columnaTexto,
                               bool *encontrado) const
{
    *encontrado = false;
    const auto ix = indices.constFind(columnaClave);
    if (ix == indices.constEnd())
        return QString();
    const auto it = ix->constFind(clave);
    if (it == ix->constEnd())
        return QString();
    *encontrado = true;
    const QHash<QString, QString> &fila = filas.at(*it);
    // A table without the language's column answers in Spanish.
    if (columnas.contains(columnaTexto))
        return fila.value(columnaTexto);
    return fila.value(kEsp);
}

TIdioma::TIdioma(const QString &idioma, const QString &carpetaPrograma)
{
    initDictionaryResource();
    m_carpeta = carpetaPrograma.isEmpty() ? QCoreApplication::applicationDirPath() : carpetaPrograma;
    // A shop's own packet file is read now: a file that cannot be read is reported with the start-up.
    for (int p = 0; p < NumPaquetes; ++p)
        if (QFileInfo::exists(QDir(m_carpeta).filePath(archivoReemplazo(nombrePaquete(Paquete(p))))))
            leida(Paquete(p));

    const QString codigo = idioma.trimmed().toUpper();
    // Spanish is the column every table has; another language is looked for among the labels' columns.
    if (codigo.isEmpty() || codigo == QLatin1String("CODIGO") || (codigo != kEsp && !leida(Labels).columnas.contains(codigo))) {
        if (codigo != kEsp)
            m_incidencias.append(QStringLiteral("El idioma \"%1\" no existe en el diccionario; se usa el castellano.")
                                     .arg(idioma));
        m_idioma = kEsp;
    } else {
        m_idioma = codigo;
    }
}

TIdioma::~TIdioma() = default;

QString TIdioma::archivoReemplazo(const QString &paquete)
{
    if (paquete == QLatin1String("label"))
        return QStringLiteral("QVMultiLeng.XML");
    if (paquete == QLatin1String("msg"))
        return QStringLiteral("msgMultiLeng.XML");
    if (paquete == QLatin1String("wrn"))
        return QStringLiteral("wrnMultiLeng.XML");
    if (paquete == QLatin1String("rse"))
        return QStringLiteral("raiseMultiLeng.XML");
    return QString();
}

QString TIdioma::nombrePaquete(Paquete p)
{
    static const char *const nombres[NumPaquetes] = {"label", "msg", "wrn", "rse"};
    return QString::fromLatin1(nombres[p]);
}

const TIdioma::Tabla &TIdioma::leida(Paquete p) const
{
    std::call_once(m_leida[p], [&] { cargar(m_tablas[p], nombrePaquete(p), m_carpeta); });
    return m_tablas[p];
}

void TIdioma::cargar(Tabla &t, const QString &paquete, const QString &carpeta) const
{
    t.nombre = paquete;
    const QString claveCol = columnaClaveDe(paquete);
    auto valida = [&](Tabla &x, QString *error) {
        if (!x.columnas.contains(claveCol) || !x.columnas.contains(kEsp)) {
            *error = QStringLiteral("faltan las columnas %1 o ESP").arg(claveCol);
            return false;
        }
        return true;
    };

    const QString ruta = QDir(carpeta).filePath(archivoReemplazo(paquete));
    bool hecho = false;
    if (QFileInfo::exists(ruta)) {
        QFile f(ruta);
        QString error;
        Tabla deFichero;
        if (!f.open(QIODevice::ReadOnly))
            error = f.errorString();
        else if (leerPaquete(f.readAll(), deFichero, &error) && valida(deFichero, &error)) {
            deFichero.nombre = paquete;
            t = deFichero;
            hecho = true;
        }
        if (!hecho)
            m_incidencias.append(QStringLiteral("No se ha podido leer el diccionario \"%1\" (%2); se usa el diccionario incorporado.")
                                     .arg(QDir::toNativeSeparators(ruta), error));
    }
    if (!hecho) {
        QFile f(QStringLiteral(":/dictionary/") + paquete);
        QString error;
        if (!f.open(QIODevice::ReadOnly) || !leerPaquete(f.readAll(), t, &error) || !valida(t, &error))
            throw std::runtime_error(QStringLiteral("Falta el diccionario incorporado \"%1\": %2")
                                         .arg(paquete, error.isEmpty() ? f.errorString() : error)
                                         .toStdString());
    }
    t.indices.clear();
    indexar(t, claveCol, paquete == QLatin1String("label"));
    t.variantes.clear();
    if (paquete != QLatin1String("label"))
        agruparVariantes(t, claveCol);
}

const TIdioma::Tabla &TIdioma::tabla(const QString &paquete) const
{
    if (paquete == QLatin1String("msg"))
        return leida(Msg);
    if (paquete == QLatin1String("wrn"))
        return leida(Wrn);
    if (paquete == QLatin1String("rse"))
        return leida(Rse);
    return leida(Labels);
}

bool TIdioma::VerificaIdioma() const
{
    return m_idioma != kEsp;
}

bool TIdioma::VerificaIdiomaMSG() const
{
    return !leida(Msg).columnas.isEmpty();
}

QString TIdioma::buscarClave(const Tabla &t, const QString &columnaClave, const QString &clave, bool *encontrado) const
{
    return t.buscar(columnaClave, clave, m_idioma, encontrado);
}

QString TIdioma::BuscarDiccionario(const QString &texto) const
{
    if (!VerificaIdioma())
        return texto;
    bool ok = false;
    const QString r = buscarEtiqueta(texto, &ok);
    return ok ? r : texto;
}

bool TIdioma::TieneEtiqueta(const QString &texto) const
{
    bool ok = false;
    buscarEtiqueta(texto, &ok);
    return ok;
}

namespace {
// Captions share a row with the same word in a sentence ("Factura" and "factura" are one key): a
// caption that starts with a capital shows its translation with one too.
QString comoElOriginal(const QString &original, QString traduccion)
{
    // Only a translation that begins with a word takes the capital: "%s neurria" or "1. tarifa"
    // keep the case their words have inside the phrase.
    const auto inicio = [](const QString &s) {
        qsizetype i = 0;
        while (i < s.size() && s.at(i).isSpace())
            ++i;
        return i < s.size() && s.at(i).isLetter() ? i : qsizetype(-1);
    };
    const QString sinAtajo = QString(original).remove(QLatin1Char('&'));
    const qsizetype o = inicio(sinAtajo), t = inicio(traduccion);
    if (o >= 0 && t >= 0 && sinAtajo.at(o).isUpper() && traduccion.at(t).isLower())
        traduccion[t] = traduccion.at(t).toUpper();
    return traduccion;
}
} // namespace

QString TIdioma::buscarEtiqueta(const QString &texto, bool *encontrado) const
{
    QString t = texto;
    QString sufijo;
    if (!t.isEmpty() && (t.endsWith(QLatin1Char('.')) || t.endsWith(QLatin1Char(';')) || t.endsWith(QLatin1Char(':')))) {
        sufijo = t.right(1);
        t.chop(1);
    }
    QString clave = t;
    clave.remove(QLatin1Char('&'));
    clave = QuitaAcentos(clave).toUpper().trimmed();
    QString r = comoElOriginal(t, buscarClave(leida(Labels), kEsp, clave, encontrado));
    if (*encontrado)
        // A translation that already ends in the text's final point or colon does not get it twice.
        return r + (r.endsWith(sufijo) ? QString() : sufijo);
    const QString inicio = t.left(2);
    if (inicio == QLatin1String("F.") || inicio == QLatin1String("C.")) {
        r = comoElOriginal(t.mid(2), buscarClave(leida(Labels), kEsp, clave.mid(2), encontrado));
        if (*encontrado)
            return r + (inicio == QLatin1String("F.") ? QStringLiteral(" D.") : QStringLiteral(" K.")) + sufijo;
    }
    return texto;
}

QString TIdioma::traduce(const QString &texto) const
{
    return VerificaIdioma() ? BuscarDiccionario(texto) : texto;
}

QString TIdioma::BuscarDiccionarioMSG(const QString &texto) const
{
    if (!texto.startsWith(QLatin1String("MSG_")))
        return texto;
    bool ok = false;
    const QString r = buscarClave(leida(Msg), QStringLiteral("MSG"), texto, &ok);
    return ok ? r : texto;
}

QString TIdioma::BuscarDiccionarioWRN(const QString &texto) const
{
    if (!texto.startsWith(QLatin1String("WRN_")))
        return texto;
    bool ok = false;
    const QString r = buscarClave(leida(Wrn), QStringLiteral("WRN"), texto, &ok);
    return ok ? r : texto;
}

QString TIdioma::TraduceFormat(const QString &mensaje, const QVariantList &argumentos) const
{
    QString resultado = Formatea(mensaje, argumentos);
    if (!VerificaIdiomaMSG())
        return resultado;
    const Tabla *tabla = nullptr;
    QString col;
    if (mensaje.startsWith(QLatin1String("WRN_")))
        tabla = &leida(Wrn), col = QStringLiteral("WRN");
    else if (mensaje.startsWith(QLatin1String("MSG_")))
        tabla = &leida(Msg), col = QStringLiteral("MSG");
    else if (mensaje.startsWith(QLatin1String("RSE_")))
        tabla = &leida(Rse), col = QStringLiteral("RSE");
    if (!tabla)
        return resultado;
    bool ok = false;
    const QString texto = buscarClave(*tabla, col, mensaje, &ok);
    return ok ? Formatea(texto, argumentos) : resultado;
}

// ---------------------------------------------------------------------------------------------

void TIdioma::DiccionarioFormlario(QWidget *form) const
{
    if (!form || !VerificaIdioma())
        return;
    const QList<QObject *> hijos = form->findChildren<QObject *>();
    for (QObject *o : hijos) {
        const QString n = o->objectName();
        // Only the window's own named components; Qt's inner parts of compound widgets are left alone.
        if (n.isEmpty() || n.startsWith(QLatin1String("qt_")))
            continue;
        DiccionarioComponentes(o);
    }
    form->setWindowTitle(traduce(form->windowTitle()));
}

void TIdioma::DiccionarioComponentes(QObject *c) const
{
    if (!c)
        return;
    auto tr = [this](const QString &s) { return s.isEmpty() ? s : BuscarDiccionario(s); };
    // A hint is read like a caption. An action's own hint only: without one it shows its caption.
    if (auto *a = qobject_cast<QAction *>(c)) {
        if (a->toolTip() != QString(a->text()).remove(QLatin1Char('&')))
            a->setToolTip(tr(a->toolTip()));
    } else if (auto *w = qobject_cast<QWidget *>(c); w && !w->toolTip().isEmpty()) {
        w->setToolTip(tr(w->toolTip()));
    }
    if (auto *l = qobject_cast<QLabel *>(c)) {
        l->setText(tr(l->text()));
    } else if (auto *tabs = qobject_cast<QTabWidget *>(c)) {
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setTabText(i, tr(tabs->tabText(i)));
    } else if (auto *a = qobject_cast<QAction *>(c)) {
        if (!itemSinAccion(a))
            DiccionarioActionList({a});
    } else if (auto *b = qobject_cast<QAbstractButton *>(c)) {
        auto *tb = qobject_cast<QToolButton *>(b);
        if (!tb || !tb->defaultAction())
            b->setText(conAcelerador(b->text(), tr(b->text())));
    } else if (auto *g = qobject_cast<QGroupBox *>(c)) {
        g->setTitle(tr(g->title()));
        // The items of a radio group that the group made itself carry no name of their own.
        for (QRadioButton *r : g->findChildren<QRadioButton *>(QString(), Qt::FindDirectChildrenOnly))
            if (r->objectName().isEmpty())
                r->setText(tr(r->text()));
    } else if (auto *bar = qobject_cast<QMenuBar *>(c)) {
        for (QAction *a : bar->actions())
            if (itemSinAccion(a))
                a->setText(tr(a->text()));
    } else if (auto *m = qobject_cast<QMenu *>(c)) {
        if (!esSubmenu(m))
            for (QAction *a : m->actions())
                if (itemSinAccion(a) && !a->isSeparator())
                    a->setText(tr(a->text()));
    }
}

void TIdioma::DiccionarioActionList(const QList<QAction *> &acciones) const
{
    for (QAction *a : acciones)
        if (a && !a->text().isEmpty())
            a->setText(BuscarDiccionario(a->text()));
}

void TIdioma::DiccionarioDataSet(DataSet &dataSet) const
{
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        Field *f = dataSet.field(i);
        f->setDisplayLabel(BuscarDiccionario(f->displayLabel()));
    }
}

void TIdioma::DiccionarioDBGrid(const QList<QTableView *> &grids) const
{
    if (!VerificaIdioma())
        return;
    for (QTableView *g : grids) {
        QAbstractItemModel *m = g ? g->model() : nullptr;
        if (!m)
            continue;
        for (int c = 0; c < m->columnCount(); ++c) {
            const QString t = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            m->setHeaderData(c, Qt::Horizontal, BuscarDiccionario(t), Qt::DisplayRole);
        }
    }
}

// ---------------------------------------------------------------------------------------------

QString TIdioma::QuitaAcentos(const QString &texto)
{
    QString r;
    r.reserve(texto.size());
    for (const QChar ch : texto) {
        if (ch.unicode() < 128) {
            r.append(ch);
            continue;
        }
        const QString d = QString(ch).normalized(QString::NormalizationForm_KD);
        QString plano;
        for (const QChar x : d)
            if (x.unicode() < 128)
                plano.append(x);
            else if (x.category() != QChar::Mark_NonSpacing)
                plano.append(QLatin1Char('?'));
        r.append(plano.isEmpty() ? QStringLiteral("?") : plano);
    }
    return r;
}

QString TIdioma::Formatea(const QString &texto, const QVariantList &args, bool *ok)
{
    if (ok)
        *ok = true;
    auto fallo = [&] {
        if (ok)
            *ok = false;
    };
    QLocale loc;
    QLocale sinGrupos = loc;
    sinGrupos.setNumberOptions(QLocale::OmitGroupSeparator);
    QString out;
    int siguiente = 0;
    const int n = int(texto.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = texto.at(i);
        if (c != QLatin1Char('%')) {
            out.append(c);
            continue;
        }
        if (i + 1 < n && texto.at(i + 1) == QLatin1Char('%')) {
            out.append(QLatin1Char('%'));
            ++i;
            continue;
        }
        // %[index:][-][width][.prec]type
        int j = i + 1;
        auto numero = [&](int &valor) {
            int start = j;
            valor = 0;
            while (j < n && texto.at(j).isDigit())
                valor = valor * 10 + texto.at(j++).digitValue();
            return j > start;
        };
        int indice = -1, ancho = -1, prec = -1, v = 0;
        bool izquierda = false;
        const int antes = j;
        if (numero(v) && j < n && texto.at(j) == QLatin1Char(':'))
            indice = v, ++j;
        else
            j = antes;
        if (j < n && texto.at(j) == QLatin1Char('-'))
            izquierda = true, ++j;
        if (numero(v))
            ancho = v;
        if (j < n && texto.at(j) == QLatin1Char('.')) {
            ++j;
            if (numero(v))
                prec = v;
            else
                prec = 0;
        }
        const QChar tipo = j < n ? texto.at(j).toLower() : QChar();
        static const QString tipos = QStringLiteral("duefgnmspx");
        if (tipo.isNull() || !tipos.contains(tipo)) {
            // Not a placeholder ("100% de"): the percent sign stands as written.
            out.append(c);
            continue;
        }
        const QString original = texto.mid(i, j - i + 1);
        const int k = indice >= 0 ? indice : siguiente;
        if (k >= args.size()) {
            fallo();
            out.append(original);
            i = j;
            continue;
        }
        siguiente = k + 1;
        const QVariant &a = args.at(k);
        QString s;
        bool convertido = true;
        const char t = char(tipo.unicode());
        switch (t) {
        case 'd':
        case 'u': {
            qlonglong x = a.toLongLong(&convertido);
            if (!convertido) {
                const double dx = a.toDouble(&convertido);
                convertido = convertido && dx == double(qlonglong(dx));
                x = qlonglong(dx);
            }
            s = QString::number(qAbs(x));
            if (prec > 0)
                s = s.rightJustified(prec, QLatin1Char('0'));
            if (x < 0)
                s.prepend(QLatin1Char('-'));
            break;
        }
        case 'x': {
            const qlonglong x = a.toLongLong(&convertido);
            s = QString::number(x, 16).toUpper();
            if (prec > 0)
                s = s.rightJustified(prec, QLatin1Char('0'));
            break;
        }
        case 'f':
        case 'm':
            s = sinGrupos.toString(a.toDouble(&convertido), 'f', prec < 0 ? 2 : prec);
            break;
        case 'n': {
            // Thousands grouped from the first thousand, as the format routine does.
            s = sinGrupos.toString(a.toDouble(&convertido), 'f', prec < 0 ? 2 : prec);
            const QString dp = loc.decimalPoint();
            int fin = int(s.indexOf(dp));
            if (fin < 0)
                fin = int(s.size());
            const int inicio = s.startsWith(loc.negativeSign()) ? int(loc.negativeSign().size()) : 0;
            for (int p = fin - 3; p > inicio; p -= 3)
                s.insert(p, loc.groupSeparator());
            break;
        }
        case 'e':
            s = sinGrupos.toString(a.toDouble(&convertido), 'e', prec < 0 ? 15 : prec);
            break;
        case 'g':
            s = sinGrupos.toString(a.toDouble(&convertido), 'g', prec < 0 ? 15 : prec);
            break;
        case 's':
        case 'p':
            s = a.toString();
            if (prec >= 0)
                s.truncate(prec);
            break;
        }
        if (!convertido) {
            fallo();
            out.append(original);
            i = j;
            continue;
        }
        if (ancho > s.size())
            s = izquierda ? s.leftJustified(ancho) : s.rightJustified(ancho);
        out.append(s);
        i = j;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

namespace {
std::unique_ptr<TIdioma> &global()
{
    static std::unique_ptr<TIdioma> g;
    return g;
}
} // namespace

namespace {
// The platform layer's texts come from this dictionary too, in its language.
void conectaTextosPlataforma()
{
    static const bool conectado = [] {
        Textos::instalar([](const QString &clave, const QStringList &argumentos) {
            // A text asked for while the dictionary itself is being loaded is given in Spanish.
            static thread_local bool dentro = false;
            if (dentro)
                return QString();
            dentro = true;
            struct Sale {
                ~Sale() { dentro = false; }
            } sale;
            QVariantList a;
            for (const QString &s : argumentos)
                a << s;
            const QString t = TIdioma::instancia().TraduceFormat(clave, a);
            return t == clave ? QString() : t;
        });
        Textos::instalarRotulos([](const QString &texto) { return TIdioma::instancia().traduce(texto); });
        Textos::instalarIdioma([] {
            return TIdioma::instancia().Idioma() == QLatin1String("EUS") ? QLocale(QLocale::Basque, QLocale::Spain)
                                                                        : QLocale(QLocale::Spanish, QLocale::Spain);
        });
        PresentacionCampos::Instalar();
        return true;
    }();
    (void)conectado;
}
} // namespace

TIdioma &TIdioma::instancia()
{
    auto &g = global();
    if (!g) {
        g = std::make_unique<TIdioma>(kEsp);
        conectaTextosPlataforma();
    }
    return *g;
}

std::unique_ptr<TIdioma> TIdioma::instalar(std::unique_ptr<TIdioma> idioma)
{
    auto previo = std::move(global());
    global() = std::move(idioma);
    conectaTextosPlataforma();
    return previo;
}

QString TraduceMensaje(const QString &clave)
{
    return TIdioma::instancia().TraduceFormat(clave);
}

QString TraduceMensajeFmt(const QString &clave, const QVariantList &argumentos)
{
    return TIdioma::instancia().TraduceFormat(clave, argumentos);
}
