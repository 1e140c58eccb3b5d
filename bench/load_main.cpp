// gondola-load: N stations, each its own process, run scan cycles against
// one private server; then the shelf-label list is checked: every addition
// a station reported done must be there exactly once. With --kill-server
// the server is killed in the middle of the run and started again. With
// --floor each run is made twice, by the program's stations and by bare
// client programs making the same calls (the floor), alternated, and the
// two are set side by side. --stations takes a list ("16,64,128"); --pace
// MS makes each station start a scan every MS ms on average; --csv FILE
// keeps the figures for tools/plot-load.
#include "bench/Catalogue.h"
#include "db/components/TIBQuery.h"
#include "db/settings/ConnectionSettings.h"
#include "shelf/ShelfComponents.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace {

QTextStream out(stdout);

struct Options {
    std::vector<int> stations{16};
    int cycles = 60;
    int seconds = 120;
    int products = 5000;
    int paceMs = 0;
    // -1 leaves the database's linger setting alone; 0 is a real value and is sent to the server.
    int lingerSeconds = -1;
    bool unique = true;
    bool killServer = false;
    bool floor = false;
    QString csv;
};

[[noreturn]] void usage()
{
    qFatal("usage: gondola-load [--stations N[,N...]] [--cycles N] [--seconds N] [--products N] [--pace MS] "
           "[--floor] [--csv FILE] [--linger S] [--no-unique] [--kill-server]");
}

Options parse(const QStringList& args)
{
    Options o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // Moves i on to the option's value, so the loop does not read that value as the next
        // option. An option that stands last without its value ends in usage().
        const auto text = [&] {
            if (i + 1 >= args.size())
                usage();
            return args.at(++i);
        };
        // toInt gives 0 for text that is not a number; for cycles, seconds and products the range
        // check after the loop then turns it down.
        const auto value = [&] { return text().toInt(); };
        if (a == QLatin1String("--stations")) {
            // Drops the default of 16, and whatever an earlier --stations gave, so only the last
            // list counts. "16,64,128" becomes three runs.
            o.stations.clear();
            for (const QString& n : text().split(QLatin1Char(',')))
                o.stations.push_back(n.toInt());
        } else if (a == QLatin1String("--cycles")) o.cycles = value();
        else if (a == QLatin1String("--seconds")) o.seconds = value();
        else if (a == QLatin1String("--products")) o.products = value();
        else if (a == QLatin1String("--pace")) o.paceMs = value();
        else if (a == QLatin1String("--csv")) o.csv = text();
        else if (a == QLatin1String("--linger")) o.lingerSeconds = value();
        else if (a == QLatin1String("--floor")) o.floor = true;
        else if (a == QLatin1String("--no-unique")) o.unique = false;
        else if (a == QLatin1String("--kill-server")) o.killServer = true;
        else usage();
    }
    const bool countsPositive = std::all_of(o.stations.begin(), o.stations.end(), [](int n) { return n > 0; });
    // paceMs may be 0, which means back to back. lingerSeconds is not checked because a negative
    // value means leave it alone.
    if (o.stations.empty() || !countsPositive || o.cycles < 1 || o.seconds < 1 || o.products < 100 || o.paceMs < 0)
        qFatal("gondola-load: counts must be positive, at least 100 products");
    if (o.killServer && (o.floor || o.stations.size() > 1))
        qFatal("gondola-load: --kill-server runs one count of the program's stations only");
    return o;
}

// One line of a station's output after parsing. code is the product, start is in milliseconds
// since the epoch, ms is the duration, and message is empty when the station printed none.
struct Operation {
    int station;
    QString op, result;
    int code;
    qint64 start;
    double ms;
    QString message;
};

// Picks the value at index n * p of the sorted copy, without interpolation: 10 values at 0.5 give
// index 5, the sixth smallest. The min keeps a p of 1 inside the list, and an empty list gives 0
// so that a run without such operations still prints.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

// Runs a query whose first row and first field hold a count. q is reused between calls, so it is
// closed before its text changes. The code is bound only when the text contains :C, as the other
// counts have no parameter.
int countWhere(TIBQuery& q, const QString& sql, int code = 0)
{
    q.Close();
    q.SQL.Clear();
    q.SQL.Add(sql);
    if (sql.contains(QLatin1String(":C")))
        q.ParamByName(QStringLiteral("C")).setAsInteger(code);
    q.Open();
    return int(q.Fields(0).AsInteger());
}

// What one run of N stations measured.
struct Figures {
    double operationsPerSecond = 0;
    double lookupMedian = 0, lookupP99 = 0, addMedian = 0, addP99 = 0;
    bool sound = true;  // nothing lost, nothing doubled under the unique rule
};

// Makes one complete run: fills a new database, saves the settings, starts the station processes,
// gathers their lines, then compares what they reported with the rows in GONDOLAS. The table is
// read only after the stations have ended or been killed, so no station is still adding while it
// is counted.
Figures runStations(const Options& o, int count, bool floor)
{
    TestDatabase db(QString{});
    fillCatalogue(db, o.products, o.unique);
    // The server keeps the database open for S seconds after its last
    // connection ends, instead of closing it at once (a store's setting).
    if (o.lingerSeconds >= 0)
        db.run(QStringLiteral("ALTER DATABASE SET LINGER TO %1;").arg(o.lingerSeconds));
    // The connection is not on the stations' command line: they load it from the saved settings
    // and the stored password. Both must therefore be in place before the first process starts.
    ConnectionSettings settings;
    settings.location = db.location();
    settings.user = TestServer::user();
    settings.save();
    settings.storePassword(TestServer::password());

    out << "\n## " << count << (floor ? " floor stations" : " stations") << ", at most " << o.cycles << " cycles or "
        << o.seconds << " s each, " << (o.paceMs ? QStringLiteral("a scan every %1 ms on average").arg(o.paceMs)
                                                   : QStringLiteral("back to back"))
        << ", " << o.products << " products, " << (o.unique ? "unique rule on GON_PRDCODIGO" : "no unique rule")
        << (o.lingerSeconds >= 0 ? QStringLiteral(", database linger %1 s").arg(o.lingerSeconds) : QString())
        << (o.killServer ? ", server killed mid-run" : "") << '\n';
    out.flush();

    // Two seconds ahead, so the processes have time to load. Each sleeps until this moment, which
    // makes them begin together and keeps their start-up out of the figures.
    const qint64 startAt = QDateTime::currentMSecsSinceEpoch() + 2000;
    std::vector<std::unique_ptr<QProcess>> stations;
    for (int i = 0; i < count; ++i) {
        auto station = std::make_unique<QProcess>();
        // Errors go straight to this program's own error output, while standard output stays in
        // the pipe to be parsed below.
        station->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The seed depends only on the station's index, so stations differ from each other but
        // station i draws from the same random sequence in the floor's run as in the program's.
        // With --hot 20 each station's every tenth cycle picks among the first 20 products, which
        // makes stations collide on purpose.
        QStringList args{"--seed", QString::number(1000 + i), "--cycles", QString::number(o.cycles),
                         "--seconds", QString::number(o.seconds), "--start-at", QString::number(startAt),
                         "--products", QString::number(o.products), "--hot", "20",
                         "--pace", QString::number(o.paceMs)};
        if (floor)
            args << QStringLiteral("--floor");
        station->start(QCoreApplication::applicationDirPath() + QStringLiteral("/gondola-station"), args);
        stations.push_back(std::move(station));
    }

    qint64 restartedAt = 0;
    if (o.killServer) {
        // A third into a run of 16 stations is a few seconds in.
        QThread::msleep(quint64(std::max<qint64>(0, startAt - QDateTime::currentMSecsSinceEpoch()) + 4000));
        TestServer::kill();
        out << "server killed at +" << (QDateTime::currentMSecsSinceEpoch() - startAt) << " ms\n";
        QThread::msleep(2000);
        TestServer::start();
        // Taken after start() returns. It stays 0 in a run without a kill, and the count of
        // recovered stations below uses that to tell the two apart.
        restartedAt = QDateTime::currentMSecsSinceEpoch();
        out << "server started again at +" << (restartedAt - startAt) << " ms\n";
        out.flush();
    }

    std::vector<Operation> ops;
    qint64 finishedAt = startAt;
    for (int i = 0; i < count; ++i) {
        QProcess& station = *stations[size_t(i)];
        // The limit is the run's own length plus two minutes, counted from when this station's
        // turn comes in the loop, not from startAt.
        if (!station.waitForFinished((o.seconds + 120) * 1000)) {
            station.kill();
            // Waits for the killed process to end before its output is read. The lines it had
            // already printed still count.
            station.waitForFinished();
            out << "station " << i << " did not finish in time\n";
        }
        const QStringList lines = QString::fromUtf8(station.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            const QStringList f = line.split('\t');
            // Skips what is not a whole record, such as a line cut short by the kill. The sixth
            // field, the message, is optional: value(5) gives an empty string when it is absent.
            if (f.size() < 5)
                continue;
            ops.push_back({i, f[0], f[1], f[2].toInt(), f[3].toLongLong(), f[4].toDouble(), f.value(5)});
            // The run ends when the last operation ends, not when the last process exits, so
            // shutting down does not lower the throughput. A start of 5000 lasting 12.7 ms gives
            // 5012.
            finishedAt = std::max(finishedAt, f[3].toLongLong() + qint64(f[4].toDouble()));
        }
    }

    std::map<QString, std::vector<double>> times;
    std::map<QString, int> results;
    std::map<int, int> reportedAdded;  // product -> stations that reported it added
    std::set<int> recoveredStations;
    int faults = 0;
    for (const Operation& op : ops) {
        times[op.op].push_back(op.ms);
        ++results[op.op + QLatin1Char(' ') + op.result];
        if (op.result == QLatin1String("error"))
            ++faults;
        if (op.op == QLatin1String("add") && op.result == QLatin1String("added")) {
            ++reportedAdded[op.code];
            // Only an addition begun after the restart shows that the station reached the new
            // server. The set counts a station once however many additions follow.
            if (restartedAt && op.start > restartedAt)
                recoveredStations.insert(op.station);
        }
    }
    const double seconds = double(finishedAt - startAt) / 1000.0;
    Figures figures;
    // Lookups and additions both count, whatever their result: 1200 lines over 60 s give 20
    // operations/s.
    figures.operationsPerSecond = seconds > 0 ? double(ops.size()) / seconds : 0;
    // Indexing with [] creates an empty list when no such operation ran. percentile then gives 0,
    // and the table below still gets a row for it.
    figures.lookupMedian = percentile(times["lookup"], 0.5);
    figures.lookupP99 = percentile(times["lookup"], 0.99);
    figures.addMedian = percentile(times["add"], 0.5);
    figures.addP99 = percentile(times["add"], 0.99);
    out << "\n| operation | count | median ms | p99 ms |\n|---|---|---|---|\n";
    for (const auto& [op, ms] : times)
        out << "| " << op << " | " << ms.size() << " | " << QString::number(percentile(ms, 0.5), 'f', 1) << " | "
            << QString::number(percentile(ms, 0.99), 'f', 1) << " |\n";
    out << "\nthroughput: " << QString::number(figures.operationsPerSecond, 'f', 1) << " operations/s over "
        << QString::number(seconds, 'f', 1) << " s\nresults:";
    // Keys are built as operation, space, result; the colon makes each a single word, as in
    // add:added=12.
    for (const auto& [what, n] : results)
        out << ' ' << QString(what).replace(' ', ':') << '=' << n;
    out << '\n';
    std::map<QString, int> errorKinds;
    // Groups errors by the first six words of their message, so texts that differ only further on
    // are counted as one kind.
    for (const Operation& op : ops)
        if (op.result == QLatin1String("error"))
            ++errorKinds[op.message.section(QLatin1Char(' '), 0, 5)];
    for (const auto& [kind, n] : errorKinds)
        out << "  " << n << " x " << kind << '\n';

    // The table, through a connection of its own.
    ShelfComponents check;
    check.IBDatabase1.setDatabaseName(db.location());
    check.IBDatabase1.Params = db.params();
    check.IBDatabase1.Open();
    TIBQuery q(&check.IBDatabase1, &check.IBTransaction1);
    int lost = 0;
    int additions = 0;
    int reportedTwice = 0;
    // lost counts products, not additions: a product reported by three stations and missing from
    // the table adds 3 to additions but 1 to lost.
    for (const auto& [code, stationsReporting] : reportedAdded) {
        additions += stationsReporting;
        if (countWhere(q, QStringLiteral("select count(*) from GONDOLAS where GON_PRDCODIGO = :C"), code) == 0)
            ++lost;
        if (stationsReporting > 1)
            ++reportedTwice;
    }
    // The inner query leaves one row per product that has several, so a product with three rows
    // counts once here.
    const int doubled = countWhere(q, QStringLiteral("select count(*) from (select GON_PRDCODIGO from GONDOLAS "
                                                     "group by GON_PRDCODIGO having count(*) > 1)"));
    const int rows = countWhere(q, QStringLiteral("select count(*) from GONDOLAS"));
    check.IBDatabase1.Close();
    out << "table: " << rows << " rows; products added by more than one station: " << reportedTwice
        << "; products with more than one row: " << doubled << '\n';

    out << "stations=" << count << " additions=" << additions << " lost=" << lost << " doubled=" << doubled;
    if (o.killServer)
        out << " faults=" << faults << " recovered=" << recoveredStations.size();
    out << '\n';
    out.flush();
    // Duplicates without the unique rule are the race the schema allows:
    // counted and reported above, not a failure of the run.
    figures.sound = lost == 0 && (!o.unique || doubled == 0);
    return figures;
}

QString fixed(double v, int decimals = 1) { return QString::number(v, 'f', decimals); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options o = parse(app.arguments());
    if (!TestServer::available())
        qFatal("%s", TestServer::kMissing);

    // Without --floor the floor figures keep their defaults: zeros, and sound set to true.
    struct Row {
        int stations;
        Figures gondola, floor;
    };
    std::vector<Row> rows;
    bool sound = true;
    for (size_t i = 0; i < o.stations.size(); ++i) {
        Row row{o.stations[i], {}, {}};
        // Alternated: neither always has the server first.
        const bool floorFirst = o.floor && i % 2 == 1;
        if (floorFirst)
            row.floor = runStations(o, row.stations, true);
        row.gondola = runStations(o, row.stations, false);
        if (o.floor && !floorFirst)
            row.floor = runStations(o, row.stations, true);
        // One unsound run, of either kind, makes the exit code 1, but the remaining counts are
        // still run and printed.
        sound = sound && row.gondola.sound && (!o.floor || row.floor.sound);
        rows.push_back(row);
    }

    if (o.floor) {
        out << "\n## Gôndola against the floor"
            << (o.paceMs ? QStringLiteral(", a scan every %1 ms on average").arg(o.paceMs) : QString()) << "\n\n"
            << "| stations | operations/s | floor | ratio | add p99 ms | floor | ratio | add median ms | floor | "
               "lookup p99 ms | floor |\n|---|---|---|---|---|---|---|---|---|---|---|\n";
        // The two ratios read in opposite directions: above 1, the program does more operations
        // per second than the floor, but its slowest additions take longer.
        for (const Row& r : rows)
            out << "| " << r.stations << " | " << fixed(r.gondola.operationsPerSecond) << " | "
                << fixed(r.floor.operationsPerSecond) << " | "
                << fixed(r.gondola.operationsPerSecond / r.floor.operationsPerSecond, 2) << " | "
                << fixed(r.gondola.addP99) << " | " << fixed(r.floor.addP99) << " | "
                << fixed(r.gondola.addP99 / r.floor.addP99, 2) << " | " << fixed(r.gondola.addMedian) << " | "
                << fixed(r.floor.addMedian) << " | " << fixed(r.gondola.lookupP99) << " | "
                << fixed(r.floor.lookupP99) << " |\n";
        if (o.paceMs) {
            // The capacity a chain plans with: the most stations whose
            // additions keep their p99 under 300 ms at this pace.
            const auto capacity = [&](auto figuresOf) {
                // Stays 0 when no count qualifies. The largest qualifying count wins: p99 values
                // of 120, 250 and 410 ms at 16, 64 and 128 stations give 64.
                int most = 0;
                for (const Row& r : rows)
                    if (figuresOf(r).addP99 < 300)
                        most = std::max(most, r.stations);
                return most;
            };
            out << "\ncapacity (add p99 < 300 ms): Gôndola "
                << capacity([](const Row& r) { return r.gondola; }) << " stations, floor "
                << capacity([](const Row& r) { return r.floor; }) << " stations (of those run)\n";
        }
    }
    if (!o.csv.isEmpty()) {
        QFile file(o.csv);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("gondola-load: cannot write %s", qPrintable(o.csv));
        // Declared after file, so it is destroyed first and flushes its text while the file is
        // still open.
        QTextStream csv(&file);
        csv << "stations,ops,floor_ops,add_p99,floor_add_p99,add_median,floor_add_median,lookup_p99,floor_lookup_p99\n";
        // The order of the values must match the header above: after stations, each measure comes
        // as a pair, the program's and then the floor's. Without --floor the second of each pair
        // is 0.0.
        for (const Row& r : rows)
            csv << r.stations << ',' << fixed(r.gondola.operationsPerSecond) << ','
                << fixed(r.floor.operationsPerSecond) << ',' << fixed(r.gondola.addP99) << ','
                << fixed(r.floor.addP99) << ',' << fixed(r.gondola.addMedian) << ',' << fixed(r.floor.addMedian)
                << ',' << fixed(r.gondola.lookupP99) << ',' << fixed(r.floor.lookupP99) << '\n';
    }
    out.flush();
    // Tells a calling script whether the shelf-label list held up; slow figures alone do not
    // change it.
    return sound ? 0 : 1;
}
