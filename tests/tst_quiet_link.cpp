// A link to the server that goes quiet in the middle of an operation, as a
// branch office's link does: every wait for the server is bounded, the
// entry is kept, nothing is lost or doubled, and the next operation works
// once the link is back.
#include "shelf/ProductLookup.h"
#include "shelf/ShelfAddition.h"
#include "shelf/ShelfComponents.h"
#include "tests/support/HeadlessEntryWindow.h"
#include "tests/support/QuietProxy.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSettingsScope.h"

#include <QElapsedTimer>
#include <QtTest>
#include <memory>

namespace {

constexpr int kShortBound = 2;
const QString kBarcode = QStringLiteral("7891000100103");

} // namespace

class TestQuietLink : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void lookupGivesUpAfterTheDefaultBound();
    void everyWaitOfTheLookupIsBounded();
    void everyWaitOfTheAdditionIsBounded();

private:
    int rows() { return m_db->scalar(QStringLiteral("select count(*) from GONDOLAS;")).toInt(); }
    // The client bursts one whole operation takes through the proxy.
    template <class Operation>
    int burstsOf(Operation operation)
    {
        m_proxy->setQuietAfter(-1);
        operation();
        return m_proxy->lastConnectionBursts();
    }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<QuietProxy> m_proxy;
    std::unique_ptr<TestSettingsScope> m_settings;
    std::unique_ptr<ShelfComponents> m_components;
    HeadlessEntryWindow m_window;
};

void TestQuietLink::initTestCase()
{
    if (!TestServer::available())
        QFAIL(TestServer::kMissing);
    QLocale::setDefault(QLocale(QStringLiteral("pt_BR")));
}

void TestQuietLink::init()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("retail.sql"));
    m_proxy = std::make_unique<QuietProxy>(TestServer::address());
    m_settings = std::make_unique<TestSettingsScope>(*m_db, TestServer::password(),
                                                     m_proxy->address() + m_db->location().mid(TestServer::address().size()));
    m_components = std::make_unique<ShelfComponents>();
    m_components->IBDatabase1.setWaitPolicy(WaitPolicy{.answerSeconds = kShortBound});
    // The server's own wait for a held row, shortened alike.
    m_components->IBTransaction1.Params = {QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                           QStringLiteral("lock_timeout=1")};
    m_window = HeadlessEntryWindow();
}

void TestQuietLink::cleanup()
{
    m_components.reset();
    m_settings.reset();
    m_proxy.reset();
    m_db.reset();
}

void TestQuietLink::lookupGivesUpAfterTheDefaultBound()
{
    ShelfComponents fresh;
    // The first answer comes through; the attach's own waits find silence.
    m_proxy->setQuietAfter(1);
    m_window.scan(kBarcode);
    QElapsedTimer clock;
    clock.start();
    lookupProduct(m_window, fresh);
    const qint64 waited = clock.elapsed();
    QVERIFY2(waited >= 15000 && waited < 20000, qPrintable(QString::number(waited)));
    QCOMPARE(m_window.messages.size(), 1);
    QVERIFY2(m_window.messages.first().startsWith(QStringLiteral("Erro :O servidor 127.0.0.1 (porta %1) não respondeu em "
                                                                 "15 segundos: parou de responder")
                                                      .arg(m_proxy->address().section('/', 1))),
             qPrintable(m_window.messages.first()));
    QVERIFY(m_window.focusOnBarcode);
    QVERIFY(!fresh.IBDatabase1.Connected());
}

void TestQuietLink::everyWaitOfTheLookupIsBounded()
{
    const int bursts = burstsOf([&] {
        m_window.scan(kBarcode);
        lookupProduct(m_window, *m_components);
    });
    QCOMPARE(m_window.code, QStringLiteral("101"));
    for (int quietAfter = 0; quietAfter < bursts; ++quietAfter) {
        const QString phase = QStringLiteral("quiet after %1 of %2 round trips").arg(quietAfter).arg(bursts);
        m_proxy->setQuietAfter(quietAfter);
        m_window.scan(kBarcode);
        QElapsedTimer clock;
        clock.start();
        lookupProduct(m_window, *m_components);
        QVERIFY2(clock.elapsed() < (kShortBound + 3) * 1000, qPrintable(phase));
        QVERIFY2(!m_components->IBDatabase1.Connected(), qPrintable(phase));
        // Either the product came through before the silence, or the
        // lookup says the server stopped answering.
        if (m_window.messages.isEmpty()) {
            QCOMPARE(m_window.code, QStringLiteral("101"));
        } else {
            QCOMPARE(m_window.messages.size(), 1);
            QVERIFY2(m_window.messages.first().contains(QStringLiteral("parou de responder")),
                     qPrintable(phase + ": " + m_window.messages.first()));
            QVERIFY2(m_window.focusOnBarcode, qPrintable(phase));
        }
        // The link is back: the next scan works.
        m_proxy->setQuietAfter(-1);
        m_window.scan(kBarcode);
        lookupProduct(m_window, *m_components);
        QVERIFY2(m_window.messages.isEmpty(), qPrintable(phase + ": " + m_window.messages.join('|')));
        QCOMPARE(m_window.code, QStringLiteral("101"));
    }
}

void TestQuietLink::everyWaitOfTheAdditionIsBounded()
{
    m_window.scan(kBarcode);
    lookupProduct(m_window, *m_components);
    const int bursts = burstsOf([&] { addToShelfList(m_window, *m_components); });
    QCOMPARE(m_window.log.size(), 2);
    for (int quietAfter = 0; quietAfter < bursts; ++quietAfter) {
        const QString phase = QStringLiteral("quiet after %1 of %2 round trips").arg(quietAfter).arg(bursts);
        m_db->run(QStringLiteral("delete from GONDOLAS; commit;"));
        m_window = HeadlessEntryWindow();
        m_window.scan(kBarcode);
        lookupProduct(m_window, *m_components);
        QCOMPARE(m_window.code, QStringLiteral("101"));

        m_proxy->setQuietAfter(quietAfter);
        QElapsedTimer clock;
        clock.start();
        addToShelfList(m_window, *m_components);
        QVERIFY2(clock.elapsed() < (kShortBound + 1 + 3) * 1000, qPrintable(phase));
        QVERIFY2(!m_components->IBDatabase1.Connected(), qPrintable(phase));
        if (m_window.messages.isEmpty()) {
            // The silence came after the commit's answer: the row is there.
            QCOMPARE(m_window.log.size(), 2);
            QCOMPARE(rows(), 1);
            continue;
        }
        QCOMPARE(m_window.messages.size(), 1);
        QVERIFY2(m_window.messages.first().contains(QStringLiteral("parou de responder")),
                 qPrintable(phase + ": " + m_window.messages.first()));
        // The entry is kept for the next Confirmar, and nothing was logged.
        QCOMPARE(m_window.code, QStringLiteral("101"));
        QCOMPARE(m_window.price, QStringLiteral("15,9"));
        QVERIFY2(m_window.log.isEmpty(), qPrintable(phase));
        QVERIFY2(rows() <= 1, qPrintable(phase));

        // The link is back: Confirmar again ends with the row there once,
        // whether the commit had reached the server or not.
        m_proxy->setQuietAfter(-1);
        const int before = rows();
        m_window.messages.clear();
        addToShelfList(m_window, *m_components);
        QCOMPARE(rows(), 1);
        const QStringList expected =
            before == 1 ? QStringList{QStringLiteral("Produto já está na lista para emitir etiqueta.")} : QStringList{};
        QVERIFY2(m_window.messages == expected, qPrintable(phase + ": " + m_window.messages.join('|')));
        QCOMPARE(m_window.log.size(), before == 1 ? 0 : 2);
    }
}

QTEST_GUILESS_MAIN(TestQuietLink)
#include "tst_quiet_link.moc"
