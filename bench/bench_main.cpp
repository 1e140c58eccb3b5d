// gondola-bench: what a scan costs in Gôndola against the floor, the bare
// client calls, on the private server and on the embedded engine, and how
// the lookup grows with the catalogue. Run through tools/bench.
#include "bench/Catalogue.h"
#include "bench/FloorClient.h"
#include "db/net/ServerReachability.h"
#include "db/components/TIBQuery.h"
#include "db/firebird/ClientLibrary.h"
#include "db/settings/ConnectionSettings.h"
#include "shelf/ProductLookup.h"
#include "shelf/ShelfAddition.h"
#include "shelf/ShelfComponents.h"
#include "tests/support/HeadlessEntryWindow.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestServer.h"
#include "tests/support/WireCapture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <random>

namespace {

// Shared by all the reports below. They flush after their rows, so that a long run shows its
// progress.
QTextStream out(stdout);

struct Stats {
    double median = 0;
    double p99 = 0;
};

// Takes a copy, so sorting leaves the caller's samples in order. There must be at least one
// sample.
Stats summarize(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    Stats s;
    s.median = ms[ms.size() / 2];
    // With 200 samples the median is index 100 and the p99 index 198, the second slowest. With 30,
    // 29.7 is cut to 29, the slowest.
    s.p99 = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
    return s;
}

// Runs f once and returns the elapsed wall time, so waiting on the server counts: 1500000 ns gives
// 1.5.
template <class F>
double timeMs(F&& f)
{
    QElapsedTimer clock;
    clock.start();
    f();
    return double(clock.nsecsElapsed()) / 1e6;
}

// Code 5 gives 0000000000005, the same text that LPAD produces in fillCatalogue.
QString barcodeOf(int code) { return QString::asprintf(kBarcodeFormat, code); }

// Saves the connection that the program's own code will load. For a server database it must run
// before floorFor, which reads the password key back from these settings.
void useSettings(const TestDatabase& db, bool embedded)
{
    ConnectionSettings settings;
    settings.location = db.location();
    settings.user = embedded ? QStringLiteral("SYSDBA") : TestServer::user();
    settings.save();
    if (!embedded)
        settings.storePassword(TestServer::password());
}

// The floor on db with the owner's login; it reads the password from the
// keyring as the settings keep it (none for the embedded engine).
FloorClient floorFor(const TestDatabase& db, bool embedded = false)
{
    // Each entry is name=value. section('=', 1) takes everything after the first equals sign, so a
    // password that contains one stays whole.
    const QStringList params = db.params();
    return FloorClient(ClientLibrary::system().master(), db.location().toStdString(),
                       params.at(0).section('=', 1).toStdString(), params.at(1).section('=', 1).toStdString(),
                       embedded ? std::string() : ConnectionSettings::load().passwordKey().toStdString());
}

struct Pair {
    Stats gondola, floor;
    // Compares medians, so a few slow outliers hardly move it: 2.5 ms against 2.0 ms gives 1.25.
    double ratio() const { return gondola.median / floor.median; }
};

void row(const QString& what, const Pair& p)
{
    out << QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |\n")
               .arg(what)
               .arg(p.gondola.median, 0, 'f', 2)
               .arg(p.gondola.p99, 0, 'f', 2)
               .arg(p.floor.median, 0, 'f', 2)
               .arg(p.floor.p99, 0, 'f', 2)
               .arg(p.ratio(), 0, 'f', 3);
    out.flush();
}

// Lookups and additions, Gôndola and floor taking turns so that both see
// the same machine.
std::pair<Pair, Pair> measureEngine(TestDatabase::Engine engine, int iterations)
{
    const bool embedded = engine == TestDatabase::Engine::Embedded;
    TestDatabase db(QString{}, engine);
    // With 200 iterations this makes 800 products, and the lookups below draw their codes from 1
    // to 800.
    fillCatalogue(db, 4 * iterations);
    useSettings(db, embedded);
    FloorClient floor = floorFor(db, embedded);

    ShelfComponents components;
    HeadlessEntryWindow window;
    // A fixed seed, so every run looks up the same sequence of codes.
    std::mt19937 random(7);
    std::vector<double> gLookup, fLookup, gAdd, fAdd;
    const int warmup = 5;
    // The rounds from -5 to -1 run and are checked like the others, but their times are not kept,
    // so first-use costs stay out of the figures.
    for (int i = -warmup; i < iterations; ++i) {
        const int code = 1 + int(random() % unsigned(4 * iterations));
        // Filling in the barcode happens outside the timing; only the lookup itself is measured.
        window.scan(barcodeOf(code));
        const double g = timeMs([&] { lookupProduct(window, components); });
        const double f = timeMs([&] { floor.lookup(barcodeOf(code).toStdString()); });
        // A lookup that failed could be quicker than a real one and flatter the figures, so the
        // run stops instead.
        if (window.code != QString::number(code) || !window.messages.isEmpty())
            qFatal("lookup went wrong: %s", qPrintable(window.messages.join('|')));
        if (i >= 0) {
            gLookup.push_back(g);
            fLookup.push_back(f);
        }
    }
    // Each addition adds a product not on the list yet: the path that writes.
    for (int i = -warmup; i < iterations; ++i) {
        // Starts at 1000000 for i = -5, far above the catalogue's codes. The floor adds another
        // million, so neither side meets a row the other inserted.
        const int code = 1000000 + warmup + i;
        window.scan(barcodeOf(code));
        // This code has no product to look up, so the fields are filled by hand.
        window.code = QString::number(code);
        window.description = QStringLiteral("Produto");
        window.setPriceValue(9.9);
        const double g = timeMs([&] { addToShelfList(window, components); });
        // Each addition must leave two log entries: 2 after i = -5, 4 after i = -4. This also
        // relies on the lookups above having logged nothing.
        if (window.log.size() != 2 * (i + warmup + 1))
            qFatal("addition went wrong: %s", qPrintable(window.messages.join('|')));
        const double f = timeMs([&] { floor.addition(code + 1000000, 9.9); });
        if (i >= 0) {
            gAdd.push_back(g);
            fAdd.push_back(f);
        }
    }
    // Closes the program's connection while the database under it still exists.
    components.IBDatabase1.Close();
    return {Pair{summarize(gLookup), summarize(fLookup)}, Pair{summarize(gAdd), summarize(fAdd)}};
}

// The lookup half of measureEngine without the floor, since only growth with the catalogue matters
// here. It prints its row and returns the median, from which main forms the ratio.
double catalogueLookupMs(int products, int iterations)
{
    TestDatabase db(QString{}, TestDatabase::Engine::Server);
    fillCatalogue(db, products);
    useSettings(db, false);
    ShelfComponents components;
    HeadlessEntryWindow window;
    std::mt19937 random(11);
    std::vector<double> ms;
    // Five unrecorded rounds come first here too.
    for (int i = -5; i < iterations; ++i) {
        const int code = 1 + int(random() % unsigned(products));
        window.scan(barcodeOf(code));
        const double t = timeMs([&] { lookupProduct(window, components); });
        if (window.code != QString::number(code))
            qFatal("catalogue lookup went wrong");
        if (i >= 0)
            ms.push_back(t);
    }
    const Stats s = summarize(ms);
    out << QStringLiteral("| %1 | %2 | %3 |\n").arg(products).arg(s.median, 0, 'f', 2).arg(s.p99, 0, 'f', 2);
    out.flush();
    return s.median;
}

// Where the time of a scan goes: one connect step by step, and each
// operation through the database layer without the settings.
void breakdown(int iterations)
{
    TestDatabase db(QString{}, TestDatabase::Engine::Server);
    fillCatalogue(db, 10);
    useSettings(db, false);
    std::vector<double> settingsMs, filesMs, passwordMs, probeMs, openCloseMs, layerMs, floorMs, layerAddMs, floorAddMs;
    FloorClient floor = floorFor(db);
    for (int i = 0; i < iterations; ++i) {
        QStringList params;
        settingsMs.push_back(timeMs([&] { params = ConnectionSettings::load().connectionParams(); }));
        // The same read in its two parts.
        ConnectionSettings settings;
        filesMs.push_back(timeMs([&] { settings = ConnectionSettings::load(); }));
        passwordMs.push_back(timeMs([&] { params = settings.connectionParams(); }));
        probeMs.push_back(timeMs([&] { reachServer(db.location(), 15); }));
        TIBDatabase database;
        database.setDatabaseName(db.location());
        database.Params = params;
        openCloseMs.push_back(timeMs([&] {
            database.Open();
            database.Close();
        }));
        // The lookup through the layer, with its probe but without the settings.
        TIBTransaction transaction;
        transaction.Params = {QStringLiteral("read_committed"), QStringLiteral("rec_version")};
        database.setDefaultTransaction(&transaction);
        layerMs.push_back(timeMs([&] {
            database.Open();
            TIBQuery query(&database, &transaction);
            query.SQL.Add(QStringLiteral("select a.prd_codigo, b.prd_descricao, b.prd_venda"));
            query.SQL.Add(QStringLiteral("from barras a left outer join produtos b on (a.prd_codigo = b.prd_codigo)"));
            query.SQL.Add(QStringLiteral("where a.brr_barra = :barra"));
            query.ParamByName(QStringLiteral("barra")).setAsString(barcodeOf(5));
            query.Open();
            query.FetchAll();
            query.Close();
            database.Close();
        }));
        floorMs.push_back(timeMs([&] { floor.lookup(barcodeOf(5).toStdString()); }));

        // The addition's statements through the layer, settings aside.
        ShelfComponents c;
        c.IBDatabase1.setDatabaseName(db.location());
        c.IBDatabase1.Params = params;
        const int code = 3000000 + i;
        layerAddMs.push_back(timeMs([&] {
            c.IBDatabase1.Open();
            c.IBQuery1.SQL.Add(QStringLiteral("SELECT COUNT(*) FROM GONDOLAS WHERE GON_PRDCODIGO = :codigo"));
            c.IBQuery1.ParamByName(QStringLiteral("codigo")).setAsString(QString::number(code));
            c.IBQuery1.Open();
            c.IBDataSet1.Open();
            c.IBDataSet1.Insert();
            c.IBDataSet1GON_PRDCODIGO.setAsString(QString::number(code));
            c.IBDataSet1GON_PRECO.setAsFloat(9.9);
            c.IBDataSet1GON_TIPO.setAsString(QStringLiteral("N"));
            c.IBDataSet1DIG_USUARIO.setAsString(QStringLiteral("DIGIADM"));
            c.IBDataSet1DIG_DATAHORA.setAsDateTime(QDateTime::currentDateTime());
            c.IBDataSet1DIG_ESTACAO.setAsString(QStringLiteral("SERVIDOR"));
            c.IBDataSet1.Post();
            c.IBDataSet1.ApplyUpdates();
            c.IBTransaction1.CommitRetaining();
            c.IBDataSet1.Close();
            c.IBDatabase1.Close();
        }));
        floorAddMs.push_back(timeMs([&] { floor.addition(code + 1000000, 9.9); }));
    }
    out << "\n## One connect, step by step, server on loopback (ms)\n\n| step | median | p99 |\n|---|---|---|\n";
    const auto line = [](const char* what, const std::vector<double>& ms) {
        const Stats s = summarize(ms);
        out << QStringLiteral("| %1 | %2 | %3 |\n").arg(QLatin1String(what)).arg(s.median, 0, 'f', 3).arg(s.p99, 0, 'f', 3);
    };
    line("settings file and password from the keyring", settingsMs);
    line("  of it: the settings files", filesMs);
    line("  of it: the password from the keyring", passwordMs);
    line("reachability probe (TCP connect)", probeMs);
    line("attach, dialect query, detach", openCloseMs);
    line("lookup through the database layer, settings aside", layerMs);
    line("lookup, floor", floorMs);
    line("addition through the database layer, settings aside", layerAddMs);
    line("addition, floor", floorAddMs);
    out.flush();
}

// The network round trips of one lookup, one addition of a product not on
// the list and one of a listed product, counted on the wire. The window
// has run each once before, as it has after the first scan of the day.
QString roundTrips()
{
    TestDatabase db(QString{}, TestDatabase::Engine::Server);
    fillCatalogue(db, 10);
    useSettings(db, false);
    // Product 2 is on the list from the start, so its addition takes the refusal path.
    db.run(QStringLiteral("insert into GONDOLAS (GON_PRDCODIGO, GON_PRECO) values (2, 1); commit;"));
    ShelfComponents components;
    HeadlessEntryWindow window;
    const quint16 port = portOf(db.location());
    // Captures the traffic on the server's port while work runs. The checks inside lookup and add
    // read only the window's fields, so they add no trips to the count.
    const auto count = [&](auto&& work) {
        WireCapture capture(port);
        if (!capture.started())
            qFatal("%s", qPrintable(capture.error()));
        work();
        return capture.stopAndCount();
    };
    const auto lookup = [&](int code) {
        window.scan(barcodeOf(code));
        lookupProduct(window, components);
        if (window.code != QString::number(code))
            qFatal("lookup went wrong: %s", qPrintable(window.messages.join('|')));
    };
    // With a null expected, the addition must succeed: no message and two new log entries.
    // Otherwise that text must be the only message.
    const auto add = [&](const char* expected) {
        const qsizetype logged = window.log.size();
        addToShelfList(window, components);
        const bool ok = expected ? window.messages == QStringList{QString::fromUtf8(expected)}
                                 : window.messages.isEmpty() && window.log.size() == logged + 2;
        if (!ok)
            qFatal("addition went wrong: %s", qPrintable(window.messages.join('|')));
    };
    const char* listed = "Produto já está na lista para emitir etiqueta.";
    // Warms up all three operations. It uses products 3 and 2, so that product 1 is still unlisted
    // when its addition is counted.
    lookup(3);
    add(nullptr);
    lookup(2);
    add(listed);

    // The order matters: the addition counted next takes the product this lookup leaves in the
    // window.
    const int lookupTrips = count([&] { lookup(1); });
    const int newTrips = count([&] { add(nullptr); });
    // Done outside the count, to bring the listed product into the window.
    lookup(2);
    const int listedTrips = count([&] { add(listed); });
    return QStringLiteral("round_trips lookup=%1 addition_new=%2 addition_listed=%3")
        .arg(lookupTrips)
        .arg(newTrips)
        .arg(listedTrips);
}

// The three operations over a delayed link (tools/delayed-link), Gôndola
// and the floor taking turns; the window has run each once before.
void delayed(int iterations)
{
    TestDatabase db(QString{}, TestDatabase::Engine::Server);
    fillCatalogue(db, 4 * iterations);
    useSettings(db, false);
    FloorClient floor = floorFor(db);
    ShelfComponents components;
    HeadlessEntryWindow window;
    std::vector<double> gLookup, fLookup, gNew, fNew, gListed, fListed;
    // The round at -1 uses code 1 and is not recorded; the recorded ones start at code 2.
    for (int i = -1; i < iterations; ++i) {
        const int code = 2 + i;
        window.scan(barcodeOf(code));
        const double lookup = timeMs([&] { lookupProduct(window, components); });
        const double floorLookup = timeMs([&] { floor.lookup(barcodeOf(code).toStdString()); });
        if (window.code != QString::number(code))
            qFatal("lookup went wrong: %s", qPrintable(window.messages.join('|')));
        const QString shown = window.code;
        const double added = timeMs([&] { addToShelfList(window, components); });
        // The floor's own code is new here, so it inserts. The same call further down finds it
        // listed and returns after the count, as the program does.
        const double floorAdded = timeMs([&] { floor.addition(code + 1000000, 9.9); });
        if (!window.messages.isEmpty())
            qFatal("addition went wrong: %s", qPrintable(window.messages.join('|')));
        // Brings the same product back, untimed, so that the next addition finds it already
        // listed.
        window.scan(barcodeOf(code));
        lookupProduct(window, components);
        const double listed = timeMs([&] { addToShelfList(window, components); });
        const double floorListed = timeMs([&] { floor.addition(code + 1000000, 9.9); });
        // Exactly one message is expected, the refusal; none would mean that the row was added
        // twice.
        if (window.messages.size() != 1)
            qFatal("listed addition went wrong");
        if (i < 0)
            continue;
        gLookup.push_back(lookup);
        fLookup.push_back(floorLookup);
        gNew.push_back(added);
        fNew.push_back(floorAdded);
        gListed.push_back(listed);
        fListed.push_back(floorListed);
    }
    components.IBDatabase1.Close();
    row(QStringLiteral("lookup"), Pair{summarize(gLookup), summarize(fLookup)});
    row(QStringLiteral("addition of a new product"), Pair{summarize(gNew), summarize(fNew)});
    row(QStringLiteral("addition of a listed product"), Pair{summarize(gListed), summarize(fListed)});
}

// A wedge scanner's burst into the real window: scans barcodes typed at
// 2 ms a key, each with its Enter and the clerk's Enter on Confirmar at
// once, from the first key to the last row committed, beside the floor's
// same lookups and additions, the database held open by another attachment
// for both, and beside the keys alone: the burst's floor is the longer of
// the two. Needs a display with a window manager.
double burst(int scans, const QString& windowProgram)
{
    TestDatabase db(QString{});
    fillCatalogue(db, 2 * scans);
    useSettings(db, false);
    // Held open by an attachment of its own for the whole run, as a store's
    // own programs hold its database: otherwise the server closes it after
    // each operation that was its only user and opens it again for the
    // next, a pause (about 1 s) that falls on either side at random.
    TestConnection storeProgram(db);
    FloorClient floor = floorFor(db);
    // The floor's products are others than the window's.
    const double floorMs = timeMs([&] {
        for (int code = scans + 1; code <= 2 * scans; ++code) {
            floor.lookup(barcodeOf(code).toStdString());
            floor.addition(code, 9.9);
        }
    });

    // One xdotool a step: its "type" takes the rest of its line.
    QStringList steps;
    for (int code = 1; code <= scans; ++code)
        steps << QStringLiteral("xdotool type --delay 2 ") + barcodeOf(code)
              << QStringLiteral("xdotool key --delay 2 Return Return");
    const auto typeAll = [&](QProcess& keys) { keys.start(QStringLiteral("sh"), {"-c", steps.join(QStringLiteral(" && "))}); };
    // No program ends a burst before its last key has come: the keys alone,
    // typed to no window, are the floor too.
    const double keysMs = timeMs([&] {
        QProcess keys;
        typeAll(keys);
        if (!keys.waitForFinished(120000) || keys.exitCode() != 0)
            qFatal("xdotool failed: %s", keys.readAllStandardError().constData());
    });

    QProcess window;
    window.start(windowProgram, QStringList{});
    QProcess find;
    find.start(QStringLiteral("timeout"), {"60", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Form1$",
                                           "windowactivate", "--sync"});
    if (!find.waitForFinished(70000) || find.exitCode() != 0)
        qFatal("the window did not show");
    const QString listed = QStringLiteral("select count(*) from GONDOLAS where GON_PRDCODIGO <= %1").arg(scans);
    QElapsedTimer clock;
    clock.start();
    QProcess keys;
    typeAll(keys);
    while (db.scalar(listed).toInt() < scans) {
        if (clock.elapsed() > 120000)
            qFatal("the burst's rows did not all arrive: %s of %d", qPrintable(db.scalar(listed)), scans);
        QThread::msleep(20);
    }
    const double windowMs = double(clock.nsecsElapsed()) / 1e6;
    keys.waitForFinished(10000);
    window.terminate();
    if (!window.waitForFinished(10000))
        window.kill();
    window.waitForFinished(10000);
    const double floorOfBurstMs = std::max(keysMs, floorMs);
    out << QStringLiteral("| %1 scans at 2 ms a key | %2 | %3 | %4 | %5 |\n")
               .arg(scans)
               .arg(windowMs, 0, 'f', 0)
               .arg(keysMs, 0, 'f', 0)
               .arg(floorMs, 0, 'f', 0)
               .arg(windowMs / floorOfBurstMs, 0, 'f', 3);
    return windowMs / floorOfBurstMs;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!TestServer::available())
        qFatal("%s", TestServer::kMissing);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--iterations"));
    const int iterations = at > 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : 200;
    const bool quick = args.contains(QStringLiteral("--quick"));
    if (const qsizetype b = args.indexOf(QStringLiteral("--burst")); b > 0 && b + 2 < args.size()) {
        out << "| burst | window, first key to last row (ms) | the keys alone (ms) | floor, the same lookups and "
               "additions (ms) | ratio to the longer |\n"
               "|---|---|---|---|---|\n";
        out.flush();
        const double ratio = burst(args.at(b + 1).toInt(), args.at(b + 2));
        out << QStringLiteral("\nratios burst=%1\n").arg(ratio, 0, 'f', 3);
        return 0;
    }
    if (args.contains(QStringLiteral("--delayed"))) {
        out << "| operation | Gôndola median | Gôndola p99 | floor median | floor p99 | ratio |\n"
               "|---|---|---|---|---|---|\n";
        delayed(std::min(iterations, 30));
        return 0;
    }
    const QString trips = args.contains(QStringLiteral("--operations-only")) ? QString() : roundTrips();
    if (args.contains(QStringLiteral("--round-trips-only"))) {
        out << trips << '\n';
        return 0;
    }

    out << "## Per operation (ms)\n\n"
           "| operation | Gôndola median | Gôndola p99 | floor median | floor p99 | ratio |\n"
           "|---|---|---|---|---|---|\n";
    out.flush();
    const auto server = measureEngine(TestDatabase::Engine::Server, iterations);
    row(QStringLiteral("lookup, server on loopback"), server.first);
    row(QStringLiteral("addition, server on loopback"), server.second);
    const auto embedded = measureEngine(TestDatabase::Engine::Embedded, iterations);
    row(QStringLiteral("lookup, embedded"), embedded.first);
    row(QStringLiteral("addition, embedded"), embedded.second);

    breakdown(iterations);
    // What a change to a scan's own steps needs measured, without the
    // catalogue's sizes.
    if (args.contains(QStringLiteral("--operations-only"))) {
        out << QStringLiteral("\nratios lookup=%1 addition=%2\n")
                   .arg(server.first.ratio(), 0, 'f', 3)
                   .arg(server.second.ratio(), 0, 'f', 3);
        return 0;
    }

    out << "\n## Lookup by catalogue size, server on loopback (ms)\n\n"
           "| products | median | p99 |\n|---|---|---|\n";
    const double small = catalogueLookupMs(1000, iterations);
    catalogueLookupMs(100000, iterations);
    const double large = catalogueLookupMs(quick ? 200000 : 1000000, iterations);

    out << '\n' << trips << '\n';
    out << QStringLiteral("\nratios lookup=%1 addition=%2 catalogue=%3\n")
               .arg(server.first.ratio(), 0, 'f', 3)
               .arg(server.second.ratio(), 0, 'f', 3)
               .arg(large / small, 0, 'f', 3);
    return 0;
}
