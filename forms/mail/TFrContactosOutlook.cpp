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
// ends (an address of two lines) and a doubled quote; blank lines are no records. A quote still
// open at the end of the text refuses the file, naming the row where it was opened.
struct RegistroCSV {
    int linea = 0;
    QStringList campos;
};

// Each record is handed to `cada` as it is read: a large file is never held as records too.
void registrosCSV(const QString &texto, QChar sep, const std::function<void(const RegistroCSV &)> &cada)
{
    RegistroCSV actual;
    QString campo;
    bool comillas = false, conAlgo = false;
    int linea = 1;
    actual.linea = 1;
    const auto cierra = [&] {
        actual.campos << campo.trimmed();
        campo.clear();
        if (conAlgo)
            cada(actual);
        actual = RegistroCSV();
        conAlgo = false;
    };
    for (qsizetype i = 0, n = texto.size(); i < n; ++i) {
        const QChar c = texto.at(i);
        if (comillas) {
            if (c == u'"' && i + 1 < n && texto.at(i + 1) == u'"') {
                campo += c;
                ++i;
            } else if (c == u'"') {
                comillas = false;
            } else {
                if (c == u'\n')
                    ++linea;
                campo += c;
            }
        } else if (c == u'"') {
            comillas = conAlgo = true;
        } else if (c == sep) {
            actual.campos << campo.trimmed();
            campo.clear();
            conAlgo = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && texto.at(i + 1) == u'\n')
                ++i;
            cierra();
            actual.linea = ++linea;
        } else {
            campo += c;
            conAlgo = conAlgo || !c.isSpace();
        }
    }
    if (comillas)
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_CONTACTOS_COMILLAS"), {actual.linea}));
    cierra();
}

// vCard text is UTF-8 unless its property says otherwise (2.1's CHARSET=): each line is decoded
// as its property says, a folded line as the property it continues. A card that is not what it
// says is refused, naming it, never read as garbled names.
QString textoVCard(const QByteArray &bytes)
{
    QString texto;
    int tarjeta = 0;
    QByteArray juego;   // of the property being read; empty: UTF-8
    for (qsizetype i = 0, n = bytes.size(); i < n;) {
        qsizetype fin = bytes.indexOf('\n', i);
        fin = fin < 0 ? n : fin + 1;
        const QByteArrayView linea(bytes.constData() + i, fin - i);
        i = fin;
        if (!linea.startsWith(' ') && !linea.startsWith('\t')) {
            const qsizetype dp = linea.indexOf(':');
            const QByteArray nombre = linea.first(dp < 0 ? 0 : dp).toByteArray().toUpper();
            const QList<QByteArray> partes = nombre.split(';');
            if (partes.value(0).trimmed().endsWith("BEGIN"))
                ++tarjeta;
            juego.clear();
            for (const QByteArray &p : partes)
                if (p.trimmed().startsWith("CHARSET="))
                    juego = p.trimmed().mid(8);
        }
        if (juego.isEmpty() || juego == "UTF-8" || juego == "UTF8") {
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            texto += utf8.decode(linea);
            if (utf8.hasError())
                throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_CONTACTOS_NO_UTF8"), {std::max(tarjeta, 1)}));
        } else if (juego == "ISO-8859-1" || juego == "LATIN1" || juego == "WINDOWS-1252" || juego == "CP1252"
                   || juego == "US-ASCII") {
            texto += Cp1252::decode(linea.toByteArray());
        } else {
            throw EUtilError(
                TraduceMensajeFmt(QStringLiteral("RSE_CONTACTOS_JUEGO"), {std::max(tarjeta, 1), QString::fromLatin1(juego.left(40))}));
        }
    }
    return texto;
}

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
    const TListaContactos leidos = LeerContactosFichero(ruta);
    // Only contacts with an address are listed: a file with none would add nothing in silence.
    if (std::none_of(leidos.cbegin(), leidos.cend(), [](const TContacto &c) { return !c.correoelectronico.trimmed().isEmpty(); }))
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
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFichero)
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_CONTACTOS_NO_LEIDO"), {ruta}));
    QByteArray bytes = f.readAll();
    QString texto;
    // Address books are exported in UTF-16 (with its mark), UTF-8 or the Windows code page.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                           QStringDecoder::Flag::Stateless);
        texto = dec.decode(bytes.mid(2));
        if (dec.hasError())
            throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_CONTACTOS_NO_LEIDO"), {ruta}));
        if (texto.startsWith(QChar(0xFEFF)))
            texto.remove(0, 1);
    } else {
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        // A vCard file starts with its first card; "BEGIN:VCARD" inside a CSV field is just text.
        if (esVCard(QString::fromLatin1(bytes.left(64)))) {
            texto = textoVCard(bytes);
            bytes = QByteArray();   // the text is read without the file's bytes beside it
            return LeerVCard(texto);
        }
        QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        texto = dec.decode(bytes);
        if (dec.hasError())
            texto = Cp1252::decode(bytes);
    }
    bytes = QByteArray();
    if (esVCard(texto))
        return LeerVCard(texto);
    const TListaContactos r = LeerCSV(texto);
    if (r.isEmpty() && !texto.trimmed().isEmpty())
        throw EUtilError(TraduceMensajeFmt(QStringLiteral("RSE_CONTACTOS_SIN_FORMATO"), {ruta}));
    return r;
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
    // The lines are taken one at a time from the text, never all at once (a large file would be
    // held twice more). A folded line (the next starting with a blank) is joined to the one before.
    const qsizetype total = texto.size();
    qsizetype pos = 0;
    const auto fisica = [&](QStringView &l) {
        if (pos >= total)
            return false;
        qsizetype fin = pos;
        while (fin < total && texto.at(fin) != u'\r' && texto.at(fin) != u'\n')
            ++fin;
        l = QStringView(texto).mid(pos, fin - pos);
        pos = fin < total && texto.at(fin) == u'\r' && fin + 1 < total && texto.at(fin + 1) == u'\n' ? fin + 2 : fin + 1;
        return true;
    };
    const auto siguiente = [&](QString &linea) {
        QStringView l;
        if (!fisica(l))
            return false;
        linea = l.toString();
        while (pos < total && (texto.at(pos) == u' ' || texto.at(pos) == u'\t') && pos > 0 && texto.at(pos - 1) == u'\n') {
            fisica(l);
            linea += l.mid(1);
        }
        return true;
    };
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
            c.id = unsigned(r.size() + 1);
            r << c;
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
    return r;
}

TListaContactos TFrContactosOutlook::LeerCSV(const QString &texto)
{
    TListaContactos r;
    const QString primera = texto.section(QLatin1Char('\n'), 0, 0);
    const QChar sep = primera.count(QLatin1Char(';')) > primera.count(QLatin1Char(',')) ? QLatin1Char(';') : QLatin1Char(',');
    int iNombre = -1, iMail = -1, iEmpresa = -1, iTel = -1;
    bool cabecera = true;
    // At most a contact a line: the list is made once at its size, not copied as it grows.
    r.reserve(texto.count(QLatin1Char('\n')) + 1);
    registrosCSV(texto, sep, [&](const RegistroCSV &registro) {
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
        c.id = unsigned(r.size() + 1);
        c.Nombre = iNombre >= 0 ? v.value(iNombre) : QString();
        c.correoelectronico = direccion(v.value(iMail), "RSE_CONTACTOS_CORREO_FILA", registro.linea);
        c.Empresa = iEmpresa >= 0 ? v.value(iEmpresa) : QString();
        c.telefono = iTel >= 0 ? v.value(iTel) : QString();
        r << c;
    });
    return r;
}
