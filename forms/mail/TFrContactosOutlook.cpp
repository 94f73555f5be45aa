#include "forms/mail/TFrContactosOutlook.h"

#include "core/EUtilError.h"
#include "core/TIdioma.h"
#include "core/UtilIdentificadores.h"
#include "data/TDM.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/Query.h"
#include "platform/ini/Cp1252.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <cctype>

namespace {

constexpr qint64 kMaxFichero = 8 * 1024 * 1024;

const char *const kCampos[] = {"NOMBRE", "MAIL", "EMPRESA", "TELEFONO"};

// The records of a CSV text, each with the file line it starts on: a quoted field may hold line
// ends (an address of two lines) and a doubled quote; blank lines are no records. The text comes
// in pieces as the file is read (cut anywhere, even between a quote and the next), and each
// record is handed on as soon as it ends: a large file is never held as text or records. The
// separator is the one the first line holds more of (";" or ","). A quote still open at the end
// refuses the file, naming the row where it was opened.
struct RegistroCSV {
    int linea = 0;
    QStringList campos;
};

class RegistrosCSV
{
public:
    explicit RegistrosCSV(std::function<void(const RegistroCSV &)> cada) : m_cada(std::move(cada)) { m_actual.linea = 1; }

    void anade(QStringView trozo)
    {
        if (m_sep.isNull()) {
            // Held until the first line is whole: it says the separator.
            const qsizetype fin = trozo.indexOf(u'\n');
            m_primera += trozo.first(fin < 0 ? trozo.size() : fin);
            if (fin < 0)
                return;
            separador();
            lee(m_primera);
            m_primera = QString();
            trozo = trozo.sliced(fin);
        }
        lee(trozo);
    }

    void termina()
    {
        if (m_sep.isNull()) {
            separador();
            lee(m_primera);
            m_primera = QString();
        }
        if (m_comillas && !m_comillaPendiente)
            throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_CONTACTOS_COMILLAS"), {m_actual.linea}));
        cierra();
    }

    // The text held something other than blanks.
    bool conTexto() const { return m_conTexto; }

private:
    void separador()
    {
        m_sep = m_primera.count(u';') > m_primera.count(u',') ? QChar(u';') : QChar(u',');
    }

    void cierra()
    {
        m_actual.campos << m_campo.trimmed();
        m_campo.clear();
        if (m_conAlgo)
            m_cada(m_actual);
        m_actual = RegistroCSV();
        m_conAlgo = false;
    }

    void lee(QStringView texto)
    {
        for (const QChar c : texto) {
            m_conTexto = m_conTexto || !c.isSpace();
            // A line end "\r\n" is one: the "\n" after a "\r" has been counted.
            const bool trasCR = m_trasCR;
            m_trasCR = false;
            if (m_comillaPendiente) {
                // A quote inside quotes: doubled it is one quote of the text, else it closed them.
                m_comillaPendiente = false;
                if (c == u'"') {
                    m_campo += c;
                    continue;
                }
                m_comillas = false;
            }
            if (m_comillas) {
                if (c == u'"') {
                    m_comillaPendiente = true;
                } else {
                    if (c == u'\n')
                        ++m_linea;
                    m_campo += c;
                }
            } else if (c == u'"') {
                m_comillas = m_conAlgo = true;
            } else if (c == m_sep) {
                m_actual.campos << m_campo.trimmed();
                m_campo.clear();
                m_conAlgo = true;
            } else if (c == u'\n' && trasCR) {
                continue;
            } else if (c == u'\r' || c == u'\n') {
                m_trasCR = c == u'\r';
                cierra();
                m_actual.linea = ++m_linea;
            } else {
                m_campo += c;
                m_conAlgo = m_conAlgo || !c.isSpace();
            }
        }
    }

    std::function<void(const RegistroCSV &)> m_cada;
    QString m_primera;
    QChar m_sep;
    RegistroCSV m_actual;
    QString m_campo;
    bool m_comillas = false, m_comillaPendiente = false, m_conAlgo = false, m_trasCR = false, m_conTexto = false;
    int m_linea = 1;
};

qint64 contactosCSV(const std::function<void(RegistrosCSV &)> &alimenta, const std::function<void(const TContacto &)> &cada,
                    bool &conTexto);

// vCard text is UTF-8 unless its property says otherwise (2.1's CHARSET=): each line (up to and
// including its "\n") is decoded as its property says, a folded line as the property it
// continues. A card that is not what it says is refused, naming it, never read as garbled names.
class TextoVCard
{
public:
    QString linea(QByteArrayView linea)
    {
        if (!linea.startsWith(' ') && !linea.startsWith('\t')) {
            const qsizetype dp = linea.indexOf(':');
            const QByteArray nombre = linea.first(dp < 0 ? 0 : dp).toByteArray().toUpper();
            const QList<QByteArray> partes = nombre.split(';');
            if (partes.value(0).trimmed().endsWith("BEGIN"))
                ++m_tarjeta;
            m_juego.clear();
            for (const QByteArray &p : partes)
                if (p.trimmed().startsWith("CHARSET="))
                    m_juego = p.trimmed().mid(8);
        }
        if (m_juego.isEmpty() || m_juego == "UTF-8" || m_juego == "UTF8") {
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QString texto = utf8.decode(linea);
            if (utf8.hasError())
                throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_CONTACTOS_NO_UTF8"), {std::max(m_tarjeta, 1)}));
            return texto;
        }
        if (m_juego == "ISO-8859-1" || m_juego == "LATIN1" || m_juego == "WINDOWS-1252" || m_juego == "CP1252" || m_juego == "US-ASCII")
            return Cp1252::decode(linea.toByteArray());
        throw EUtilError(
            TraduceMensajeFmt(QStringLiteral("RSE_CONTACTOS_JUEGO"), {std::max(m_tarjeta, 1), QString::fromLatin1(m_juego.left(40))}));
    }

private:
    int m_tarjeta = 0;
    QByteArray m_juego;   // of the property being read; empty: UTF-8
};

// The lines of vCard text that comes in pieces, each piece ending where a line ends (or the text
// does): a line ends at "\r\n", "\n" or "\r"; a line that follows a "\n" and starts with a blank
// continues the one before (folding), so one line is looked at ahead.
class LineasVCard
{
public:
    explicit LineasVCard(std::function<bool(QString &)> trozo) : m_trozo(std::move(trozo)) {}

    bool siguiente(QString &linea)
    {
        Fisica f;
        if (!fisica(f))
            return false;
        linea = f.texto;
        bool trasLF = f.lf;
        Fisica mas;
        while (trasLF && fisica(mas)) {
            if (!mas.texto.startsWith(u' ') && !mas.texto.startsWith(u'\t')) {
                m_pendiente = mas;
                m_hayPendiente = true;
                break;
            }
            linea += QStringView(mas.texto).mid(1);
            trasLF = mas.lf;
        }
        return true;
    }

private:
    struct Fisica {
        QString texto;
        bool lf = false;   // ended by "\n" (alone or after "\r")
    };

    bool fisica(Fisica &f)
    {
        if (m_hayPendiente) {
            m_hayPendiente = false;
            f = m_pendiente;
            return true;
        }
        while (m_pos >= m_texto.size()) {
            m_texto.clear();
            m_pos = 0;
            if (!m_trozo(m_texto))
                return false;
        }
        const qsizetype total = m_texto.size();
        qsizetype fin = m_pos;
        while (fin < total && m_texto.at(fin) != u'\r' && m_texto.at(fin) != u'\n')
            ++fin;
        f.texto = m_texto.mid(m_pos, fin - m_pos);
        const bool crlf = fin + 1 < total && m_texto.at(fin) == u'\r' && m_texto.at(fin + 1) == u'\n';
        f.lf = crlf || (fin < total && m_texto.at(fin) == u'\n');
        m_pos = crlf ? fin + 2 : fin + 1;
        return true;
    }

    std::function<bool(QString &)> m_trozo;
    QString m_texto;
    qsizetype m_pos = 0;
    Fisica m_pendiente;
    bool m_hayPendiente = false;
};

void contactosVCard(LineasVCard &lineas, const std::function<void(const TContacto &)> &cada);

bool esVCard(QStringView texto)
{
    return texto.trimmed().startsWith(u"BEGIN:VCARD", Qt::CaseInsensitive);
}

} // namespace

TFrContactosOutlook::TFrContactosOutlook(QWidget *owner) : QDialog(owner), cds(std::make_unique<MemDataSet>())
{
    setObjectName(QStringLiteral("FrContactosOutlook"));
    setWindowTitle(QStringLiteral("Contactos de Outlook"));
    cds->setObjectName(QStringLiteral("CDSMail"));
    cds->addFieldDef(QStringLiteral("ID"), FieldType::Integer);
    for (const char *c : {"NOMBRE", "EMPRESA", "MAIL", "TELEFONO"})
        cds->addFieldDef(QLatin1String(c), FieldType::String, 80);
    cds->createDataSet();
    cds->fieldByName(QStringLiteral("NOMBRE"))->setDisplayLabel(QStringLiteral("Nombre"));
    cds->fieldByName(QStringLiteral("EMPRESA"))->setDisplayLabel(QStringLiteral("Empresa"));
    cds->fieldByName(QStringLiteral("MAIL"))->setDisplayLabel(QStringLiteral("Mail"));
    cds->fieldByName(QStringLiteral("TELEFONO"))->setDisplayLabel(QStringLiteral("Teléfono"));

    auto *lay = new QVBoxLayout(this);
    auto *fila = new QHBoxLayout;
    auto *l1 = new QLabel(QStringLiteral("Buscar Contacto"), this);
    l1->setObjectName(QStringLiteral("LBuscar"));
    fila->addWidget(l1);
    EBuscar = new QLineEdit(this);
    EBuscar->setObjectName(QStringLiteral("EBuscar"));
    connect(EBuscar, &QLineEdit::returnPressed, this, [this] { Buscar(); });
    fila->addWidget(EBuscar);
    auto *l2 = new QLabel(QStringLiteral("Campo de búsqueda"), this);
    l2->setObjectName(QStringLiteral("LCampo"));
    fila->addWidget(l2);
    RGCampo = new QComboBox(this);
    RGCampo->setObjectName(QStringLiteral("RGCampo"));
    RGCampo->addItems({QStringLiteral("Nombre"), QStringLiteral("Correo electrónico"), QStringLiteral("Empresa"),
                       QStringLiteral("Teléfono")});
    fila->addWidget(RGCampo);
    auto *buscar = new QPushButton(QStringLiteral("Buscar"), this);
    buscar->setObjectName(QStringLiteral("BBuscar"));
    buscar->setAutoDefault(false);
    connect(buscar, &QPushButton::clicked, this, [this] { Buscar(); });
    fila->addWidget(buscar);
    auto *fichero = new QPushButton(QStringLiteral("Fichero"), this);
    fichero->setObjectName(QStringLiteral("BFichero"));
    fichero->setAutoDefault(false);
    connect(fichero, &QPushButton::clicked, this, [this] { runGuarded([this] { ImportarFichero(); }); });
    fila->addWidget(fichero);
    lay->addLayout(fila);

    DBGContactos = new DBGrid(this);
    DBGContactos->setObjectName(QStringLiteral("DBGContactos"));
    DBGContactos->setDataSet(cds.get());
    DBGContactos->dataModel()->setColumns({QStringLiteral("NOMBRE"), QStringLiteral("MAIL"), QStringLiteral("EMPRESA"),
                                           QStringLiteral("TELEFONO")});
    DBGContactos->setReadOnly(true);
    connect(DBGContactos, &QAbstractItemView::doubleClicked, this, [this] {
        EContacto->setText(cds->fieldValue(QStringLiteral("MAIL")).toString());
    });
    lay->addWidget(DBGContactos);

    EContacto = new QLineEdit(this);
    EContacto->setObjectName(QStringLiteral("EContacto"));
    lay->addWidget(EContacto);
    auto *botones = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("&Aceptar"), this);
    ok->setObjectName(QStringLiteral("BAceptar"));
    auto *cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancel->setObjectName(QStringLiteral("BCancelar"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    botones->addStretch();
    botones->addWidget(ok);
    botones->addWidget(cancel);
    lay->addLayout(botones);
    TIdioma::instancia().DiccionarioFormlario(this);
}

TFrContactosOutlook::~TFrContactosOutlook() = default;

QString TFrContactosOutlook::Contacto() const
{
    return EContacto->text();
}

void TFrContactosOutlook::CargarContactos()
{
    if (TDM *d = TDM::Global())
        Anadir(LeerContactosBD(d->connection()));
}

void TFrContactosOutlook::Anadir(const TListaContactos &lista)
{
    for (const TContacto &c : lista) {
        if (c.correoelectronico.trimmed().isEmpty())
            continue;
        cds->append();
        cds->setFieldValue(QStringLiteral("ID"), int(siguienteId++));
        cds->setFieldValue(QStringLiteral("NOMBRE"), c.Nombre);
        cds->setFieldValue(QStringLiteral("MAIL"), c.correoelectronico.trimmed());
        cds->setFieldValue(QStringLiteral("TELEFONO"), c.telefono);
        cds->setFieldValue(QStringLiteral("EMPRESA"), c.Empresa);
        cds->post();
    }
    cds->first();
}

void TFrContactosOutlook::Buscar()
{
    const QString campo = QLatin1String(kCampos[qBound(0, RGCampo->currentIndex(), 3)]);
    cds->setIndexFieldNames(campo);
    cds->locate(campo, EBuscar->text(), CaseInsensitive | PartialKey);
}

void TFrContactosOutlook::ImportarFichero()
{
    QFileDialog dlg(this, QStringLiteral("Contactos"));
    dlg.setObjectName(QStringLiteral("ODContactos"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilter(QStringLiteral("Contactos (*.vcf *.csv)"));
    if (DialogService::instance().execDialog(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    const QString ruta = dlg.selectedFiles().first();
    // Only contacts with an address are listed (and kept while the file is read): a file with none
    // would add nothing in silence. A refused file adds nothing.
    TListaContactos leidos;
    LeerContactosFichero(ruta, [&](const TContacto &c) {
        if (!c.correoelectronico.trimmed().isEmpty())
            leidos << c;
    });
    if (leidos.isEmpty())
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_CONTACTOS_SIN_DIRECCION"), {ruta}));
    Anadir(leidos);
}

TListaContactos TFrContactosOutlook::LeerContactosBD(Connection &db)
{
    TListaContactos r;
    static const char *const consultas[] = {
        "SELECT COALESCE(TITULAR, RAZONSOCIAL), RAZONSOCIAL, E_MAIL_DOCUMENTOS, TELEFONO FROM TCLIENTE "
        "WHERE E_MAIL_DOCUMENTOS IS NOT NULL AND E_MAIL_DOCUMENTOS <> '' ORDER BY 2",
        "SELECT RAZONSOCIAL, RAZONSOCIAL, E_MAIL_DOCUMENTOS, TELEFONO FROM TPROVEEDOR "
        "WHERE E_MAIL_DOCUMENTOS IS NOT NULL AND E_MAIL_DOCUMENTOS <> '' ORDER BY 2"};
    for (const char *sql : consultas) {
        Query q(db);
        q.setSqlText(QLatin1String(sql));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            TContacto c;
            c.id = unsigned(r.size() + 1);
            c.Nombre = q.field(0)->value().toString().trimmed();
            c.Empresa = q.field(1)->value().toString().trimmed();
            c.correoelectronico = q.field(2)->value().toString().trimmed();
            c.telefono = q.field(3)->value().toString().trimmed();
            r << c;
        }
    }
    return r;
}

TListaContactos TFrContactosOutlook::LeerContactosFichero(const QString &ruta)
{
    TListaContactos r;
    LeerContactosFichero(ruta, [&](const TContacto &c) { r << c; });
    return r;
}

void TFrContactosOutlook::LeerContactosFichero(const QString &ruta, const std::function<void(const TContacto &)> &cada)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFichero)
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_CONTACTOS_NO_LEIDO"), {ruta}));
    const auto ilegible = [&] { return EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_CONTACTOS_NO_LEIDO"), {ruta})); };
    const auto cadaUno = [&](const TListaContactos &l) {
        for (const TContacto &c : l)
            cada(c);
    };
    // Pieces of this size are read at a time where the text has no lines to read by.
    constexpr qint64 kTrozo = 64 * 1024;
    const QByteArray marca = f.peek(3);
    bool conTexto = false;
    qint64 contactos = 0;
    // Address books are exported in UTF-16 (with its mark), UTF-8 or the Windows code page.
    if (marca.startsWith("\xFF\xFE") || marca.startsWith("\xFE\xFF")) {
        f.read(2);
        if ((f.size() - 2) % 2 != 0)
            throw ilegible();
        QStringDecoder dec(marca.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        QString inicio = dec.decode(f.read(kTrozo));
        if (dec.hasError())
            throw ilegible();
        if (inicio.startsWith(QChar(0xFEFF)))
            inicio.remove(0, 1);
        if (esVCard(inicio)) {
            // A card's text is read whole: its lines join across folds.
            QString texto = inicio + dec.decode(f.readAll());
            if (dec.hasError())
                throw ilegible();
            cadaUno(LeerVCard(texto));
            return;
        }
        contactos = contactosCSV(
            [&](RegistrosCSV &l) {
                l.anade(inicio);
                inicio = QString();
                while (!f.atEnd()) {
                    l.anade(QString(dec.decode(f.read(kTrozo))));
                    if (dec.hasError())
                        throw ilegible();
                }
            },
            cada, conTexto);
        if (dec.hasError() || f.error() != QFileDevice::NoError)
            throw ilegible();
    } else {
        if (marca == "\xEF\xBB\xBF")
            f.read(3);
        const qint64 desde = f.pos();
        // A vCard file starts with its first card; "BEGIN:VCARD" inside a CSV field is just text.
        if (esVCard(QString::fromLatin1(f.peek(kTrozo)))) {
            // Line by line from the file, each decoded as its property says.
            TextoVCard texto;
            LineasVCard lineas([&](QString &trozo) {
                if (f.atEnd())
                    return false;
                trozo = texto.linea(f.readLine());
                if (f.error() != QFileDevice::NoError)
                    throw ilegible();
                return true;
            });
            contactosVCard(lineas, cada);
            return;
        }
        // UTF-8 when the whole file is, else the Windows code page: checked line by line first (a
        // line end is never inside a UTF-8 character), then read again line by line.
        bool utf8 = true;
        while (utf8 && !f.atEnd()) {
            QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString linea = dec.decode(f.readLine());
            utf8 = !dec.hasError();
        }
        if (f.error() != QFileDevice::NoError || !f.seek(desde))
            throw ilegible();
        contactos = contactosCSV(
            [&](RegistrosCSV &l) {
                while (!f.atEnd()) {
                    const QByteArray linea = f.readLine();
                    l.anade(utf8 ? QString::fromUtf8(linea) : Cp1252::decode(linea));
                }
            },
            cada, conTexto);
        if (f.error() != QFileDevice::NoError)
            throw ilegible();
    }
    if (contactos == 0 && conTexto)
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_CONTACTOS_SIN_FORMATO"), {ruta}));
}

namespace {

// Quoted-printable (vCard 2.1): "=C3=B1" are bytes, "=" at a line's end was a soft break.
QByteArray decodificaQP(const QString &valor)
{
    const QByteArray in = valor.toLatin1();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '=' && i + 2 < in.size() + 0 && std::isxdigit(uchar(in[i + 1])) && std::isxdigit(uchar(in[i + 2]))) {
            out += char(QByteArray(in.mid(i + 1, 2)).toInt(nullptr, 16));
            i += 2;
        } else if (in[i] != '=') {
            out += in[i];
        }
    }
    return out;
}

// vCard 3.0/4.0 escapes in a text value.
QString sinEscapes(const QString &v)
{
    QString r;
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == QLatin1Char('\\') && i + 1 < v.size()) {
            const QChar n = v[++i];
            r += (n == QLatin1Char('n') || n == QLatin1Char('N')) ? QChar(QLatin1Char('\n')) : n;
        } else {
            r += v[i];
        }
    }
    return r;
}

// The address kept, as a mail header will carry it: one address and nothing around it. A line
// end (a header of its own slipped in), a second address or a display name is no address: the
// file is refused naming the card or row (`clave` says which), so nothing of it is imported.
QString direccion(const QString &valor, const char *clave, int numero)
{
    QString v = valor.trimmed();
    if (v.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        v = v.mid(7);
    if (v.isEmpty())
        return v;
    bool valida = UtilIdentificadores::validaEMail(v);
    for (QChar c : v)
        valida = valida && c.unicode() >= 0x20 && c.unicode() != 0x7F && !QStringView(u"<>(),;:\"[]\\").contains(c);
    if (valida)
        return v;
    QString visible = v.left(60);
    for (QChar &c : visible)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QChar(u'?');
    throw EUtilError(TraduceMensajeFmt(QString::fromLatin1(clave), {numero, visible}));
}

} // namespace

TListaContactos TFrContactosOutlook::LeerVCard(const QString &texto)
{
    TListaContactos r;
    bool dado = false;
    LineasVCard lineas([&](QString &trozo) {
        if (dado)
            return false;
        dado = true;
        trozo = texto;
        return true;
    });
    contactosVCard(lineas, [&](const TContacto &c) { r << c; });
    return r;
}

namespace {

// The cards of the lines, each contact handed to `cada` as its card ends.
void contactosVCard(LineasVCard &lineas, const std::function<void(const TContacto &)> &cada)
{
    const auto siguiente = [&](QString &linea) { return lineas.siguiente(linea); };
    unsigned n = 0;
    TContacto c;
    QString correo;
    bool dentro = false;
    int tarjeta = 0;
    QString linea;
    while (siguiente(linea)) {
        const int dp = linea.indexOf(QLatin1Char(':'));
        if (dp < 0)
            continue;
        const QStringList parametros = linea.left(dp).toUpper().split(QLatin1Char(';'));
        const QString clave = parametros.value(0).trimmed().section(QLatin1Char('.'), -1);   // "item1.EMAIL"
        const bool qp = parametros.contains(QStringLiteral("ENCODING=QUOTED-PRINTABLE"))
                        || parametros.contains(QStringLiteral("QUOTED-PRINTABLE"));
        // A quoted-printable value ending in "=" goes on in the next line.
        QString mas;
        while (qp && linea.endsWith(QLatin1Char('=')) && siguiente(mas))
            linea = linea.chopped(1) + mas;
        QString valor = linea.mid(dp + 1);
        if (qp) {
            QString juego;
            for (const QString &p : parametros)
                if (p.startsWith(QStringLiteral("CHARSET=")))
                    juego = p.mid(8);
            const QByteArray b = decodificaQP(valor);
            if (juego.isEmpty() || juego == QLatin1String("UTF-8")) {
                // Bytes that are no UTF-8 would be kept as replacement marks: the card is refused.
                QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                valor = utf8.decode(b);
                if (utf8.hasError())
                    throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_CONTACTOS_QP_NO_UTF8"), {std::max(tarjeta, 1)}));
            } else {
                valor = Cp1252::decode(b);
            }
        } else {
            valor = sinEscapes(valor);
        }
        valor = valor.trimmed();
        if (clave == QLatin1String("BEGIN")) {
            if (dentro)
                throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_CONTACTOS_VCARD_SIN_FIN"), {tarjeta}));
            c = TContacto();
            correo.clear();
            dentro = true;
            ++tarjeta;
        } else if (!dentro) {
            continue;
        } else if (clave == QLatin1String("END")) {
            c.correoelectronico = direccion(correo, "RSE_CONTACTOS_CORREO_TARJETA", tarjeta);
            c.id = ++n;
            cada(c);
            dentro = false;
        } else if (clave == QLatin1String("FN")) {
            c.Nombre = valor;
        } else if (clave == QLatin1String("ORG")) {
            c.Empresa = valor.section(QLatin1Char(';'), 0, 0);
        } else if (clave == QLatin1String("EMAIL") && correo.isEmpty()) {
            correo = valor;
        } else if (clave == QLatin1String("TEL") && c.telefono.isEmpty()) {
            c.telefono = valor.startsWith(QStringLiteral("tel:"), Qt::CaseInsensitive) ? valor.mid(4) : valor;
        }
    }
    // A card cut short (no END): the file is incomplete, never read as fewer contacts in silence.
    if (dentro)
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_CONTACTOS_VCARD_SIN_FIN"), {tarjeta}));
}

} // namespace

namespace {

// The contacts of a CSV text that `alimenta` gives to the reader piece by piece, each handed to
// `cada` as its row ends. The header row says which column is which; without a mail column there
// are none. Returns how many; `conTexto` says whether the text held anything but blanks.
qint64 contactosCSV(const std::function<void(RegistrosCSV &)> &alimenta, const std::function<void(const TContacto &)> &cada,
                    bool &conTexto)
{
    int iNombre = -1, iMail = -1, iEmpresa = -1, iTel = -1;
    bool cabecera = true;
    qint64 n = 0;
    RegistrosCSV lector([&](const RegistroCSV &registro) {
        if (cabecera) {
            cabecera = false;
            const QStringList &cab = registro.campos;
            for (int i = 0; i < cab.size(); ++i) {
                const QString h = cab[i].toLower();
                if (iMail < 0 && (h.contains(QStringLiteral("mail")) || h.contains(QStringLiteral("correo"))))
                    iMail = i;
                else if (iEmpresa < 0 && (h.contains(QStringLiteral("empresa")) || h.contains(QStringLiteral("company")) || h.contains(QStringLiteral("organi"))))
                    iEmpresa = i;
                else if (iTel < 0 && (h.contains(QStringLiteral("tel")) || h.contains(QStringLiteral("phone"))))
                    iTel = i;
                else if (iNombre < 0 && (h.contains(QStringLiteral("nombre")) || h.contains(QStringLiteral("name"))))
                    iNombre = i;
            }
            return;
        }
        if (iMail < 0)
            return;
        const QStringList &v = registro.campos;
        TContacto c;
        c.id = unsigned(++n);
        c.Nombre = iNombre >= 0 ? v.value(iNombre) : QString();
        c.correoelectronico = direccion(v.value(iMail), "RSE_CONTACTOS_CORREO_FILA", registro.linea);
        c.Empresa = iEmpresa >= 0 ? v.value(iEmpresa) : QString();
        c.telefono = iTel >= 0 ? v.value(iTel) : QString();
        cada(c);
    });
    alimenta(lector);
    lector.termina();
    conTexto = lector.conTexto();
    return n;
}

} // namespace

TListaContactos TFrContactosOutlook::LeerCSV(const QString &texto)
{
    TListaContactos r;
    bool conTexto = false;
    contactosCSV([&](RegistrosCSV &l) { l.anade(texto); }, [&](const TContacto &c) { r << c; }, conTexto);
    return r;
}
