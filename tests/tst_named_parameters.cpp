/*
 * Checks the rewriting of SQL with :name parameters into SQL with ? markers plus the list of
 * names, in the order of the markers. Each row gives the input, the exact text expected and the
 * names; rewrite() passes the input through toPositional() and compares both results.
 */
#include "db/firebird/NamedParameters.h"

#include <QtTest>

class TestNamedParameters : public QObject {
    Q_OBJECT
private slots:
    void rewrite_data();
    void rewrite();
};

void TestNamedParameters::rewrite_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("positional");
    QTest::addColumn<QStringList>("names");

    // Names come back in upper case, and digits and underscores belong to them: :b_2 gives B_2.
    QTest::newRow("plain") << "select * from t where a = :A and b = :b_2"
                           << "select * from t where a = ? and b = ?" << QStringList{"A", "B_2"};
    // One entry for each marker, not for each distinct name: the value of X has to be bound at
    // both positions.
    QTest::newRow("repeated name") << "values (:X, :x)" << "values (?, ?)" << QStringList{"X", "X"};
    QTest::newRow("colon in literal") << "select 'a:b' || :P from r" << "select 'a:b' || ? from r"
                                      << QStringList{"P"};
    // The doubled quote does not end the literal, so :no is still text and :yes is the first
    // parameter.
    QTest::newRow("doubled quote in literal") << "select 'it''s :no' , :yes from r"
                                              << "select 'it''s :no' , ? from r" << QStringList{"YES"};
    QTest::newRow("quoted identifier") << "select \"A:B\" from t where c = :C"
                                       << "select \"A:B\" from t where c = ?" << QStringList{"C"};
    // The comment ends at the line break, so :a on the next line counts again.
    QTest::newRow("line comment") << "select 1 -- :not\nfrom t where a = :a"
                                  << "select 1 -- :not\nfrom t where a = ?" << QStringList{"A"};
    QTest::newRow("block comment") << "select /* :not */ :a from t" << "select /* :not */ ? from t"
                                   << QStringList{"A"};
    QTest::newRow("unclosed literal") << "select ':x" << "select ':x" << QStringList{};
    // A colon with no name right after it is left as it stands.
    QTest::newRow("lone and double colon") << "select a :: b, ': ' from t" << "select a :: b, ': ' from t"
                                           << QStringList{};
    QTest::newRow("multi-line insert") << "insert into GONDOLAS\n  (GON_PRDCODIGO)\nvalues\n  (:GON_PRDCODIGO)"
                                       << "insert into GONDOLAS\n  (GON_PRDCODIGO)\nvalues\n  (?)"
                                       << QStringList{"GON_PRDCODIGO"};
}

void TestNamedParameters::rewrite()
{
    QFETCH(QString, sql);
    QFETCH(QString, positional);
    QFETCH(QStringList, names);
    const PositionalSql result = toPositional(sql);
    // The whole text is compared, so spaces, line breaks and comments must come through unchanged.
    QCOMPARE(result.sql, positional);
    QCOMPARE(result.names, names);
}

QTEST_APPLESS_MAIN(TestNamedParameters)
#include "tst_named_parameters.moc"
