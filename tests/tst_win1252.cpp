// The Windows-1252 table, both ways, without a server.
#include "base/DatabaseError.h"
#include "db/firebird/Win1252.h"

#include <QtTest>

// Checks the byte-to-text table by running it in both directions and against fixed strings. One
// test walks all 256 byte values through decode and back through encode; the other takes its rows
// from refused_data, which Qt Test pairs with refused by name. A refusal has to arrive as a
// DatabaseError that lists the characters and names the place the caller passed in.
class TestWin1252 : public QObject {
    Q_OBJECT
private slots:
    void everyByteReadsAndTheDefinedOnesWriteBack();
    void refused_data();
    void refused();
};

void TestWin1252::everyByteReadsAndTheDefinedOnesWriteBack()
{
    // These five bytes have no character in Windows-1252, so their way back must throw; the other
    // 251 must return the same byte.
    const QSet<int> undefined{0x81, 0x8D, 0x8F, 0x90, 0x9D};
    for (int byte = 0; byte < 256; ++byte) {
        const QByteArray one(1, char(byte));
        const QString text = Win1252::decode(one);
        QCOMPARE(text.size(), 1);
        if (undefined.contains(byte)) {
            // Shown as the control character of the same number, never refused.
            QCOMPARE(int(text.at(0).unicode()), byte);
            QVERIFY_THROWS_EXCEPTION(DatabaseError, Win1252::encode(text, QStringLiteral("o valor")));
            continue;
        }
        QCOMPARE(Win1252::encode(text, QStringLiteral("o valor")), one);
    }
    // Fixed pairs catch what the loop cannot: a table wrong the same way in both directions would
    // still round-trip.
    QCOMPARE(Win1252::decode("\x80\x8A\x93\x94\x99\x9F\xE3"), QStringLiteral("€Š“”™Ÿã"));
    // The expected literal is split after \x93 because the F that follows is a hex digit and would
    // be read as part of the escape.
    QCOMPARE(Win1252::encode(QStringLiteral("Pão “Francês” – € 1,99…"), QStringLiteral("o valor")),
             QByteArray("P\xE3o \x93""Franc\xEAs\x94 \x96 \x80 1,99\x85"));
}

void TestWin1252::refused_data()
{
    QTest::addColumn<QString>("text");
    // Carries its article, which the message contracts: "o parâmetro" becomes "no parâmetro", "a
    // coluna" becomes "na coluna".
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message");
    QTest::newRow("one character, a parameter")
        << QStringLiteral("789中1") << QStringLiteral("o parâmetro BARRA")
        << QStringLiteral("O caractere \"中\" (U+4E2D) no parâmetro BARRA não existe no conjunto de caracteres da "
                          "conexão (WIN1252).");
    // ł occurs twice but is listed once, in order of first appearance; ó and d are in the table.
    QTest::newRow("two, each named once, a column")
        << QStringLiteral("łódź ł") << QStringLiteral("a coluna PRD_DESCRICAO")
        << QStringLiteral("Os caracteres \"ł\" (U+0142), \"ź\" (U+017A) na coluna PRD_DESCRICAO não existem no "
                          "conjunto de caracteres da conexão (WIN1252).");
    // One character held as two UTF-16 units; it must be reported whole, not as two surrogates.
    QTest::newRow("beyond the BMP") << QStringLiteral("caf\U0001F600") << QStringLiteral("o comando SQL")
                                    << QStringLiteral("O caractere \"\U0001F600\" (U+1F600) no comando SQL não existe "
                                                      "no conjunto de caracteres da conexão (WIN1252).");
    QTest::newRow("undefined byte's character") << QStringLiteral("a\u0081b") << QStringLiteral("o parâmetro X")
                                                << QStringLiteral("O caractere \"\u0081\" (U+0081) no parâmetro X não "
                                                                  "existe no conjunto de caracteres da conexão (WIN1252).");
}

void TestWin1252::refused()
{
    QFETCH(QString, text);
    QFETCH(QString, what);
    QFETCH(QString, message);
    try {
        Win1252::encode(text, what);
        QFAIL("encoded a character that Windows-1252 does not have");
    } catch (const DatabaseError& e) {
        QCOMPARE(e.message(), message);
        QCOMPARE(e.sqlState(), QStringLiteral("22018"));
    }
}

QTEST_APPLESS_MAIN(TestWin1252)
#include "tst_win1252.moc"
