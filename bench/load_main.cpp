// gondola-load: N stations, each its own process, run scan cycles against
// one private server; then the shelf-label list is checked: every addition
// a station reported done must be there exactly once. With --kill-server
// the server is killed in the middle of the run and started again.
#include "bench/Catalogue.h"
#include "db/components/TIBQuery.h"
#include "db/settings/ConnectionSettings.h"
#include "shelf/ShelfComponents.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QSettings>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace {

QTextStream out(stdout);

struct Options {
    int stations = 16;
    int cycles = 60;
    int seconds = 120;
    int products = 5000;
    bool unique = true;
    bool killServer = false;
};

Options parse(const QStringList& args)
{
    Options o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const auto value = [&] { return i + 1 < args.size() ? args.at(++i).toInt() : 0; };
        if (a == QLatin1String("--stations")) o.stations = value();
        else if (a == QLatin1String("--cycles")) o.cycles = value();
        else if (a == QLatin1String("--seconds")) o.seconds = value();
        else if (a == QLatin1String("--products")) o.products = value();
        else if (a == QLatin1String("--no-unique")) o.unique = false;
        else if (a == QLatin1String("--kill-server")) o.killServer = true;
        else qFatal("usage: gondola-load [--stations N] [--cycles N] [--seconds N] [--products N] [--no-unique] [--kill-server]");
    }
    if (o.stations < 1 || o.cycles < 1 || o.seconds < 1 || o.products < 100)
        qFatal("gondola-load: counts must be positive, at least 100 products");
    return o;
}

struct Operation {
    int station;
    QString op, result;
    int code;
    qint64 start;
    double ms;
    QString message;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options o = parse(app.arguments());
    if (!TestServer::available())
        qFatal("%s", TestServer::kMissing);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, qEnvironmentVariable("XDG_CONFIG_HOME"));

    TestDatabase db(QString{});
    fillCatalogue(db, o.products, o.unique);
    ConnectionSettings settings;
    settings.location = db.location();
    settings.user = TestServer::user();
    settings.save();
    settings.storePassword(TestServer::password());

    out << "stations " << o.stations << ", at most " << o.cycles << " cycles or " << o.seconds << " s each, "
        << o.products << " products, " << (o.unique ? "unique rule on GON_PRDCODIGO" : "no unique rule")
        << (o.killServer ? ", server killed mid-run" : "") << '\n';
    out.flush();

    const qint64 startAt = QDateTime::currentMSecsSinceEpoch() + 2000;
    std::vector<std::unique_ptr<QProcess>> stations;
    for (int i = 0; i < o.stations; ++i) {
        auto station = std::make_unique<QProcess>();
        station->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        station->start(QCoreApplication::applicationDirPath() + QStringLiteral("/gondola-station"),
                       {"--seed", QString::number(1000 + i), "--cycles", QString::number(o.cycles), "--seconds",
                        QString::number(o.seconds), "--start-at", QString::number(startAt), "--products",
                        QString::number(o.products), "--hot", "20"});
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
        restartedAt = QDateTime::currentMSecsSinceEpoch();
        out << "server started again at +" << (restartedAt - startAt) << " ms\n";
        out.flush();
    }

    std::vector<Operation> ops;
    qint64 finishedAt = startAt;
    for (int i = 0; i < o.stations; ++i) {
        QProcess& station = *stations[size_t(i)];
        if (!station.waitForFinished((o.seconds + 120) * 1000)) {
            station.kill();
            station.waitForFinished();
            out << "station " << i << " did not finish in time\n";
        }
        const QStringList lines = QString::fromUtf8(station.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            const QStringList f = line.split('\t');
            if (f.size() < 5)
                continue;
            ops.push_back({i, f[0], f[1], f[2].toInt(), f[3].toLongLong(), f[4].toDouble(), f.value(5)});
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
            if (restartedAt && op.start > restartedAt)
                recoveredStations.insert(op.station);
        }
    }
    const double seconds = double(finishedAt - startAt) / 1000.0;
    out << "\n| operation | count | median ms | p99 ms |\n|---|---|---|---|\n";
    for (const auto& [op, ms] : times)
        out << "| " << op << " | " << ms.size() << " | " << QString::number(percentile(ms, 0.5), 'f', 1) << " | "
            << QString::number(percentile(ms, 0.99), 'f', 1) << " |\n";
    out << "\nthroughput: " << QString::number(double(ops.size()) / seconds, 'f', 1) << " operations/s over "
        << QString::number(seconds, 'f', 1) << " s\nresults:";
    for (const auto& [what, n] : results)
        out << ' ' << QString(what).replace(' ', ':') << '=' << n;
    out << '\n';
    std::map<QString, int> errorKinds;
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
    for (const auto& [code, stationsReporting] : reportedAdded) {
        additions += stationsReporting;
        if (countWhere(q, QStringLiteral("select count(*) from GONDOLAS where GON_PRDCODIGO = :C"), code) == 0)
            ++lost;
        if (stationsReporting > 1)
            ++reportedTwice;
    }
    const int doubled = countWhere(q, QStringLiteral("select count(*) from (select GON_PRDCODIGO from GONDOLAS "
                                                     "group by GON_PRDCODIGO having count(*) > 1)"));
    const int rows = countWhere(q, QStringLiteral("select count(*) from GONDOLAS"));
    check.IBDatabase1.Close();
    out << "table: " << rows << " rows; products added by more than one station: " << reportedTwice
        << "; products with more than one row: " << doubled << '\n';

    out << "stations=" << o.stations << " additions=" << additions << " lost=" << lost << " doubled=" << doubled;
    if (o.killServer)
        out << " faults=" << faults << " recovered=" << recoveredStations.size();
    out << '\n';
    out.flush();
    // Duplicates without the unique rule are the race the schema allows:
    // counted and reported above, not a failure of the run.
    return lost == 0 && (!o.unique || doubled == 0) ? 0 : 1;
}
