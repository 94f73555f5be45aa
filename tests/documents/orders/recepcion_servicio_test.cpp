// The goods receipt without a screen: the scanner file (encodings, separators, rejected codes,
// prices confirmed), whole-line fills, the log file and the conversion with its refusals.
#include "TemplateDb.h"
#include "documents/orders/TServicioRecepcion.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"

#include <sys/stat.h>
#include "platform/db/Transaction.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class RecepcionServicioTest : public qvtest::FiscalDbTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FiscalDbTest::SetUp());
        for (const char *s : {"INSERT INTO TPROVEEDOR (CODIGO, RAZONSOCIAL) VALUES (7, 'TEXTIL NORTE')",
                              "INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (1, 'AZUL')",
                              "INSERT INTO TCOLOR (CODIGO, DESCRIPCION) VALUES (2, 'ROJO')",
                              "INSERT INTO TTALLA (CODIGO, DESCRIPCION, DA, DB, DC) VALUES ('SML', 'ROPA', 'S', 'M', 'L')",
                              "INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA) VALUES ('CAM', 'CAMISA', 'SML', 1)",
                              "INSERT INTO TARTICULO (CODIGO, DESCRIPCION, C_TALLA, C_IVA) VALUES ('PAN', 'PANTALON', 'SML', 1)",
                              "INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, ANULADO) VALUES ('8400000000017', 'CAM', 'A', 1, 0)",
                              "INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, ANULADO) VALUES ('8400000000024', 'CAM', 'B', 1, 0)",
                              "INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, ANULADO) VALUES ('8400000000031', 'CAM', 'A', 2, 1)",
                              "INSERT INTO TCODIGOBARRAS (CODIGOBARRAS, C_ARTICULO, C_TALLA, C_COLOR, ANULADO) VALUES ('8400000000048', 'PAN', 'A', 1, 0)",
                              "INSERT INTO TPEDIDOCOMPRA (CODIGO, C_SERIE, C_PROVEEDOR, C_DIVISA) VALUES (1, 'A', 7, 'EURO')",
                              "INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, TB, PRECIO, DESCUENTO, C_IVA) "
                              "VALUES (1, 1, 'CAM', 1, 1, 2, 3, 10, 0, 1)",
                              "INSERT INTO TDETALLEPEDIDOCOMPRA (CODIGO, C_PEDIDOCOMPRA, C_ARTICULO, C_COLOR, C_ALMACEN, TA, PRECIO, C_IVA) "
                              "VALUES (2, 1, 'CAM', 2, 1, 4, 10, 1)"})
            db.executeSql(QString::fromLatin1(s));
    }
    double num(const QString &s) { return db.selectValue(s).toDouble(); }
    QString fichero(const QByteArray &bytes)
    {
        const QString ruta = path(QStringLiteral("recepcion.csv"));
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return ruta;
    }
};

TEST(RecepcionLinea, ReadsFieldsSeparatorsAndBadNumbers)
{
    struct Caso {
        const char *texto;
        bool ok;
        const char *codigo;
        double cantidad, precio, descuento;
    } casos[] = {
        {"8400000000017;2;9,5;10", true, "8400000000017", 2, 9.5, 10},
        {"8400000000017;2;9.5;10;\r", true, "8400000000017", 2, 9.5, 10},
        {"  abc ;;;", true, "ABC", 0, 0, 0},
        {"8400000000017", true, "8400000000017", 0, 0, 0},
        {"8400000000017;dos;1;0", false, "8400000000017", 0, 0, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        TServicioRecepcion::LineaFichero l;
        QString error;
        EXPECT_EQ(TServicioRecepcion::LeerLinea(QString::fromLatin1(c.texto), l, &error), c.ok);
        EXPECT_EQ(l.codigo, QString::fromLatin1(c.codigo));
        if (c.ok) {
            EXPECT_DOUBLE_EQ(l.cantidad, c.cantidad);
            EXPECT_DOUBLE_EQ(l.precio, c.precio);
            EXPECT_DOUBLE_EQ(l.descuento, c.descuento);
        } else {
            EXPECT_TRUE(error.contains(QStringLiteral("no es un número")) && error.contains(QStringLiteral("dos"))) << error.toStdString();
        }
    }
    const QString e = QString::fromUtf8("CAMIÑA");
    EXPECT_EQ(TServicioRecepcion::Decodificar(QByteArray("\xEF\xBB\xBF") + e.toUtf8()), e);
    EXPECT_EQ(TServicioRecepcion::Decodificar(QByteArray("CAMI\xD1""A")), e);
}

// Codes add to their size (twice when scanned twice); over the order logs a warning; unknown,
// annulled (answered No), not in the order and quoted codes are rejected; codes reach SQL bound.
TEST_F(RecepcionServicioTest, ImportsTheFileAndLogsEveryCode)
{
    TServicioRecepcion s(db);
    QStringList preguntas;
    const QString ruta = fichero("8400000000017;1;12,5;5;\r\n"
                                 "8400000000017;2;12,5;5;\r\n"
                                 "8400000000024;3;12.5;5\r\n"
                                 "8400000000031;1;;\r\n"
                                 "8400000000048;1;;\r\n"
                                 "9999;1;;\r\n"
                                 "' OR 1=1 --;1;;\r\n"
                                 ";5;;\r\n");
    const auto r = s.ImportarFichero(ruta, 1, true, true, [&](const QString &c) {
        preguntas << c;
        return false;
    });
    EXPECT_EQ(r.confirmados, 3);
    EXPECT_EQ(r.rechazados, 4);
    EXPECT_EQ(preguntas, QStringList{QStringLiteral("8400000000031")});
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT TAR FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 1")), 3);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT TBR FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 1")), 3);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT TAR FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 2")), 0);
    // Prices confirmed: the line takes the file's price and discount.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT PRECIO FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 1")), 12.5);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT DESCUENTO FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 1")), 5);
    EXPECT_TRUE(r.log.at(0).startsWith(QStringLiteral("OK - CB:8400000000017 Artículo:CAM Color:1")));
    EXPECT_TRUE(r.log.at(1).startsWith(QStringLiteral("WARNING (Linea: 2)"))) << r.log.at(1).toStdString();
    EXPECT_TRUE(r.log.at(1).contains(QStringLiteral("confirmado en mayor cantidad (3) que la pedida (2). Confirmado.")))
        << r.log.at(1).toStdString();
    for (const char *c : {"8400000000031", "8400000000048", "9999", "' OR 1=1 --"})
        EXPECT_TRUE(r.log.contains(QStringLiteral("Error: ") + QString::fromLatin1(c))) << c;
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TCODIGOBARRAS")).toInt(), 4);

    QString error;
    ASSERT_TRUE(TServicioRecepcion::GuardarLog(path(QStringLiteral("datos")), r.log, &error)) << error.toStdString();
    QFile log(path(QStringLiteral("datos/logimp.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts), r.log);

    EXPECT_THROW(s.ImportarFichero(path(QStringLiteral("no.csv")), 1, false, true, {}), DataSetError);
}

// A long file's log is written as it goes, never held: the result keeps its first lines and the
// count, the file gets every line in order, and the old log stays whole until the new one is put
// in place (a log never finished is no log: the old one stays, no piece of the new is left).
TEST_F(RecepcionServicioTest, ALongFilesLogGoesToTheFileAsItIsMadeAndReplacesTheOldOneWhenDone)
{
    // Every third read unknown, the last one too.
    const int lecturas = (TServicioRecepcion::MaxLogEnMemoria / 3 + 100) * 3;
    QByteArray bytes;
    for (int i = 0; i < lecturas; ++i)
        bytes += i % 3 == 2 ? "9999;1\r\n" : "8400000000024;1\r\n";
    const QString ruta = fichero(bytes);
    const QString carpeta = path(QStringLiteral("datos"));
    ASSERT_TRUE(QDir().mkpath(carpeta));
    const QString logimp = QDir(carpeta).filePath(QStringLiteral("logimp.txt"));
    const auto escribeViejo = [&] {
        QFile viejo(logimp);
        ASSERT_TRUE(viejo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        viejo.write("el de ayer\r\n");
    };
    const auto lee = [&] {
        QFile f(logimp);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    };
    ASSERT_NO_FATAL_FAILURE(escribeViejo());
    TServicioRecepcion s(db);
    {
        // Not closed: dropped.
        TServicioRecepcion::LogEnFichero log(carpeta);
        s.ImportarFichero(ruta, 1, false, true, {}, {}, log.registro());
    }
    EXPECT_EQ(lee(), QStringList{QStringLiteral("el de ayer")});
    EXPECT_EQ(QDir(carpeta).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("logimp.txt")});

    TServicioRecepcion::LogEnFichero log(carpeta);
    const auto r = s.ImportarFichero(ruta, 1, false, true, {}, {}, log.registro());
    EXPECT_EQ(lee(), QStringList{QStringLiteral("el de ayer")});
    QString error;
    ASSERT_TRUE(log.Cierra(&error)) << error.toStdString();
    const QStringList escrito = lee();
    const int rechazos = lecturas / 3;
    EXPECT_EQ(r.confirmados, lecturas - rechazos);
    EXPECT_EQ(r.rechazados, rechazos);
    // A rejected read logs two lines: the code, then why.
    EXPECT_EQ(r.lineasLog, lecturas + rechazos);
    EXPECT_EQ(escrito.size(), r.lineasLog);
    ASSERT_EQ(r.log.size(), TServicioRecepcion::MaxLogEnMemoria);
    EXPECT_EQ(escrito.mid(0, r.log.size()), r.log);
    EXPECT_TRUE(escrito.last().startsWith(QStringLiteral("ERROR (Linea: %1) - ").arg(lecturas))) << escrito.last().toStdString();
    EXPECT_EQ(escrito.at(escrito.size() - 2), QStringLiteral("Error: 9999"));
}

// Fills, then the conversion: a supplier number over 12 characters and a series without flag
// refuse with nothing written; a good one makes the note and empties the quantities to receive.
TEST_F(RecepcionServicioTest, FillsAndAcceptsAllOrNothing)
{
    TServicioRecepcion s(db);
    s.LineaCompleta(2);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT TAR FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 2")), 4);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT TAR FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 1")), 0);
    s.PedidoCompleto(1);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT TBR FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 1")), 3);

    db.executeSql(QStringLiteral("INSERT INTO TSERIE (CODIGO, DESCRIPCION, CONTABILIZARSTOCK) VALUES ('X', 'SIN MARCA', NULL)"));
    EXPECT_THROW(s.Aceptar(1, QStringLiteral("A"), QDate(2026, 12, 1), QStringLiteral("1234567890123")), DataSetError);
    Transaction &tx = db.defaultTransaction();
    tx.start();
    EXPECT_THROW(s.Aceptar(1, QStringLiteral("X"), QDate(2026, 12, 1), QStringLiteral("AB")), DbError);
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TPEDIDO")).toInt(), 0);
    const int nota = s.Aceptar(1, QStringLiteral("A"), QDate(2026, 12, 1), QStringLiteral("123456789012"));
    tx.commit();
    EXPECT_GT(nota, 0);
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM TDETALLEPEDIDO WHERE C_PEDIDO = ?"), {nota}).toInt(), 2);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT SUM(CANTIDADRECEPCION) FROM TDETALLEPEDIDOCOMPRA")), 0);
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT FINALIZADO FROM TPEDIDOCOMPRA WHERE CODIGO = 1")).toInt(), 1);
}

// The file is read line by line: the progress names each line's code against the line count
// known first; a file without final line end counts its last line; a line over the cap refuses
// the whole file before anything is written.
TEST_F(RecepcionServicioTest, FileIsReadLineByLineWithProgressAndALineCap)
{
    TServicioRecepcion s(db);
    QStringList pasos;
    const auto r = s.ImportarFichero(fichero("\xEF\xBB\xBF" "8400000000017;1\r\n\r\n8400000000024;2"), 1, false, true, {},
                                     [&](int leidas, int total, const QString &codigo) {
                                         pasos << QStringLiteral("%1/%2 %3").arg(leidas).arg(total).arg(codigo);
                                     });
    EXPECT_EQ(pasos, (QStringList{QStringLiteral("1/3 8400000000017"), QStringLiteral("2/3 "), QStringLiteral("3/3 8400000000024")}));
    EXPECT_EQ(r.confirmados, 2);
    QByteArray largo = "8400000000017;1\r\n" + QByteArray(TServicioRecepcion::MaxLinea + 1, 'X') + "\r\n";
    try {
        s.ImportarFichero(fichero(largo), 1, false, true, {});
        ADD_FAILURE() << "a line over the cap was read";
    } catch (const DataSetError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::number(TServicioRecepcion::MaxLinea))) << e.what();
    }
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT TAR FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 1")), 1);
}

// Values no receipt can have refuse the whole file, naming the line, before anything is applied
// (a good first line included); price and discount count only when they are to be confirmed.
TEST_F(RecepcionServicioTest, BadValuesRefuseTheWholeFileNamingTheLine)
{
    TServicioRecepcion s(db);
    const struct {
        const char *linea;   // the file's second line
        bool precios;
        const char *dice;    // empty: the file is taken
    } casos[] = {
        {"8400000000017;NaN", false, "cantidad \"nan\""},
        {"8400000000017;1e308", false, "cantidad"},
        {"8400000000017;-3", false, "cantidad \"-3\""},
        {"8400000000017;inf", false, "cantidad"},
        {"8400000000017;dos", false, "\"dos\" no es un número"},
        {"8400000000017;1;NaN;0", true, "precio \"nan\""},
        {"8400000000017;1;-10;0", true, "precio \"-10\""},
        {"8400000000017;1;10;250", true, "descuento \"250\""},
        {"8400000000017;1;10;-1", true, "descuento"},
        {"84000000000171234;1", false, "\"84000000000171234\" tiene más de 13 caracteres"},
        {"8400000000017;1;NaN;250", false, ""},   // prices not confirmed: not read
    };
    double esperado = 0;
    const double precio = num(QStringLiteral("SELECT COALESCE(PRECIO, 0) FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 1"));
    for (const auto &c : casos) {
        SCOPED_TRACE(c.linea);
        const QString ruta = fichero(QByteArray("8400000000017;1\r\n") + c.linea + "\r\n");
        if (!*c.dice) {
            EXPECT_EQ(s.ImportarFichero(ruta, 1, c.precios, true, {}).confirmados, 2);
            esperado += 2;
        } else {
            try {
                s.ImportarFichero(ruta, 1, c.precios, true, {});
                ADD_FAILURE() << "taken";
            } catch (const DataSetError &e) {
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("Línea 2 del fichero"))) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.dice))) << e.message().toStdString();
            }
        }
        EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT COALESCE(TAR, 0) FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 1")), esperado);
        EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT COALESCE(PRECIO, 0) FROM TDETALLEPEDIDOCOMPRA WHERE CODIGO = 1")), precio);
    }
}

// Only a regular file is read: a named pipe (no writer) or a folder is refused at once.
TEST_F(RecepcionServicioTest, OnlyARegularFileIsRead)
{
    TServicioRecepcion s(db);
    const QString tuberia = path(QStringLiteral("tuberia.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(tuberia).constData(), 0600), 0);
    for (const QString &ruta : {tuberia, path(QString())}) {
        try {
            s.ImportarFichero(ruta, 1, false, true, {});
            ADD_FAILURE() << "read " << ruta.toStdString();
        } catch (const DataSetError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("no es un fichero normal"))) << e.message().toStdString();
        }
    }
}

} // namespace
