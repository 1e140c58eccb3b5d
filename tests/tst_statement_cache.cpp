/*
 * Checks, without a server, which kept statement descriptions may be used again and what follows
 * when a statement is refused. Descriptions are built by hand, kept under an origin and looked up
 * by origin and SQL text. A lookup must match both, and keeping under a new origin drops what the
 * old one held. The refusal rules are a static function, tested as a table with no cache at all.
 */
#include "db/firebird/StatementCache.h"

#include <QtTest>

namespace {

// The baseline origin. Data rows change one of its three strings at a time, so a miss comes from
// that part alone.
const StatementOrigin kLoja{QStringLiteral("servidor:/dados/LOJA.FDB"), QStringLiteral("CAIXA"),
                            QStringLiteral("LI-V3.0.11.33703 Firebird 3.0")};
const QString kLookup = QStringLiteral("select PRD_CODIGO from barras where brr_barra = :BARRA");

// The length works as a tag: it is the only thing that differs between descriptions, so reading 80
// or 60 back tells which one the cache returned.
StatementDescription describedAs(unsigned length)
{
    StatementDescription d;
    ColumnDescription barcode;
    barcode.type = 448; // SQL_VARYING
    barcode.length = length;
    barcode.charSet = 53;
    barcode.name = QStringLiteral("BARRA");
    d.inputs.push_back(barcode);
    return d;
}

} // namespace

class TestStatementCache : public QObject {
    Q_OBJECT
private slots:
    void validForItsOriginOnly_data();
    void validForItsOriginOnly();
    void anotherOriginDropsTheOld();
    void afterRefusal_data();
    void afterRefusal();
};

void TestStatementCache::validForItsOriginOnly_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("found");
    QTest::newRow("same") << kLoja.location << kLoja.user << kLoja.server << kLookup << true;
    QTest::newRow("another database") << "servidor:/dados/FILIAL.FDB" << kLoja.user << kLoja.server << kLookup << false;
    QTest::newRow("another user") << kLoja.location << "GERENTE" << kLoja.server << kLookup << false;
    QTest::newRow("server upgraded") << kLoja.location << kLoja.user << "LI-V4.0.5.3140 Firebird 4.0" << kLookup
                                     << false;
    // One trailing space is enough to miss: the text is matched exactly, not trimmed or
    // normalised.
    QTest::newRow("another text") << kLoja.location << kLoja.user << kLoja.server << kLookup + QLatin1Char(' ')
                                  << false;
}

void TestStatementCache::validForItsOriginOnly()
{
    QFETCH(QString, location);
    QFETCH(QString, user);
    QFETCH(QString, server);
    QFETCH(QString, sql);
    QFETCH(bool, found);
    StatementCache cache;
    cache.keep(kLoja, kLookup, describedAs(80));
    // A miss is a null pointer, so the length is read only after a hit.
    const StatementDescription* kept = cache.find({location, user, server}, sql);
    QCOMPARE(kept != nullptr, found);
    if (kept)
        QCOMPARE(kept->inputs.at(0).length, 80u);
}

void TestStatementCache::anotherOriginDropsTheOld()
{
    StatementCache cache;
    cache.keep(kLoja, kLookup, describedAs(80));
    cache.keep(kLoja, QStringLiteral("select 1 from RDB$DATABASE"), describedAs(4));
    QCOMPARE(cache.size(), std::size_t(2));

    StatementOrigin filial = kLoja;
    filial.location = QStringLiteral("servidor:/dados/FILIAL.FDB");
    // The same text under another origin takes the size from 2 to 1: both old entries go,
    // including the one whose text differs, and the new one is in.
    cache.keep(filial, kLookup, describedAs(60));
    QCOMPARE(cache.size(), std::size_t(1));
    QCOMPARE(cache.find(filial, kLookup)->inputs.at(0).length, 60u);
    // Back at the first: asked afresh, nothing of it was kept.
    QVERIFY(!cache.find(kLoja, kLookup));
}

// QFETCH and addColumn carry these enums through QVariant, so both must be declared before the
// first table that uses them.
Q_DECLARE_METATYPE(AfterRefusal)
Q_DECLARE_METATYPE(RefusedBy)

void TestStatementCache::afterRefusal_data()
{
    // True for a description taken over from an earlier connection, false for one this connection
    // asked for itself.
    QTest::addColumn<bool>("adopted");
    QTest::addColumn<bool>("select");
    QTest::addColumn<RefusedBy>("refusedBy");
    QTest::addColumn<AfterRefusal>("after");
    // Described on this connection: current, so the refusal is the statement's.
    QTest::newRow("prepared select, ours") << false << true << RefusedBy::ThisProgram << AfterRefusal::Stands;
    QTest::newRow("prepared select, the server's") << false << true << RefusedBy::Server << AfterRefusal::Stands;
    QTest::newRow("prepared insert, ours") << false << false << RefusedBy::ThisProgram << AfterRefusal::Forget;
    QTest::newRow("prepared insert, the server's") << false << false << RefusedBy::Server << AfterRefusal::Forget;
    // Kept from an earlier connection: perhaps older than the table.
    QTest::newRow("kept select, ours") << true << true << RefusedBy::ThisProgram << AfterRefusal::AskAfresh;
    QTest::newRow("kept select, the server's") << true << true << RefusedBy::Server << AfterRefusal::AskAfresh;
    QTest::newRow("kept insert, ours: a value longer than it knew") << true << false << RefusedBy::ThisProgram << AfterRefusal::AskAfresh;
    // Sent already: run again, it might be written twice.
    QTest::newRow("kept insert, the server's") << true << false << RefusedBy::Server << AfterRefusal::Forget;
}

void TestStatementCache::afterRefusal()
{
    QFETCH(bool, adopted);
    QFETCH(bool, select);
    QFETCH(RefusedBy, refusedBy);
    QFETCH(AfterRefusal, after);
    QCOMPARE(StatementCache::afterRefusal({.adopted = adopted, .select = select, .refusedBy = refusedBy}), after);
}

// No application object is created; nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestStatementCache)
#include "tst_statement_cache.moc"
