// gondola-station: one store station for the load test. It runs scan
// cycles through the same lookup and addition as the window, on the
// settings of its environment (--floor: through the fewest client calls
// for the same work instead), back to back or, with --pace MS, starting a
// scan every MS milliseconds on average at random moments, as clerks scan.
// It prints one line per operation:
//   lookup|add <TAB> result <TAB> product <TAB> start (ms since epoch) <TAB> duration (ms) [<TAB> message]
// results: found, notfound, added, listed, refused, error.
#include "bench/Catalogue.h"
#include "bench/FloorClient.h"
#include "db/firebird/ClientLibrary.h"
#include "db/firebird/FirebirdApi.h"
#include "db/settings/ConnectionSettings.h"
#include "db/settings/PasswordStore.h"
#include "shelf/ProductLookup.h"
#include "shelf/ShelfAddition.h"
#include "shelf/ShelfComponents.h"
#include "tests/support/HeadlessEntryWindow.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTextStream>
#include <QThread>

#include <memory>
#include <random>

namespace {

struct Options {
    int seed = 1;
    int cycles = 100;
    int seconds = 120;
    qint64 startAt = 0;
    int products = 5000;
    int hot = 20;
    int paceMs = 0;
    bool floor = false;
};

Options parse(const QStringList& args)
{
    Options o;
    for (qsizetype i = 1; i < args.size(); i += 2) {
        const QString& name = args.at(i);
        if (name == QLatin1String("--floor")) {
            o.floor = true;
            --i;
            continue;
        }
        if (i + 1 >= args.size())
            break;
        const qint64 value = args.at(i + 1).toLongLong();
        if (name == QLatin1String("--seed")) o.seed = int(value);
        else if (name == QLatin1String("--cycles")) o.cycles = int(value);
        else if (name == QLatin1String("--seconds")) o.seconds = int(value);
        else if (name == QLatin1String("--start-at")) o.startAt = value;
        else if (name == QLatin1String("--products")) o.products = int(value);
        else if (name == QLatin1String("--hot")) o.hot = int(value);
        else if (name == QLatin1String("--pace")) o.paceMs = int(value);
    }
    return o;
}

void sleepUntil(qint64 epochMs)
{
    const qint64 wait = epochMs - QDateTime::currentMSecsSinceEpoch();
    if (wait > 0)
        QThread::msleep(quint64(wait));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options o = parse(app.arguments());
    std::mt19937 random(unsigned(o.seed));
    QTextStream out(stdout);
    ShelfComponents components;
    HeadlessEntryWindow window;
    std::unique_ptr<FloorClient> floor;
    if (o.floor) {
        const ConnectionSettings settings = ConnectionSettings::load();
        floor = std::make_unique<FloorClient>(ClientLibrary::system().master(), settings.location.toStdString(),
                                              settings.user.toStdString(),
                                              PasswordStore::read(settings.passwordKey()).value_or(QString()).toStdString(),
                                              qEnvironmentVariableIsSet("GONDOLA_FLOOR_NO_KEYRING")
                                                  ? std::string()
                                                  : settings.passwordKey().toStdString());
    }

    const auto report = [&](const char* op, const char* result, int code, qint64 start, double ms) {
        out << op << '\t' << result << '\t' << code << '\t' << start << '\t' << QString::number(ms, 'f', 3);
        if (!window.messages.isEmpty())
            out << '\t' << QString(window.messages.join(QLatin1Char(' '))).replace(QLatin1Char('\n'), QLatin1Char(' '));
        out << '\n';
        out.flush();
    };
    // Each operation through the program's own code, or the floor's calls;
    // a failure of the floor is reported as the window shows one.
    const auto floorCall = [&](const auto& call) -> const char* {
        try {
            return call();
        } catch (const Firebird::FbException& e) {
            char text[512];
            ClientLibrary::system().master()->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
            window.messages = {QStringLiteral("Erro :") + QString::fromUtf8(text)};
            return "error";
        } catch (const std::exception& e) {
            window.messages = {QStringLiteral("Erro :") + QString::fromUtf8(e.what())};
            return "error";
        }
    };
    const auto lookup = [&](int code) -> const char* {
        if (floor)
            return floorCall([&] { return floor->lookup(QString::asprintf(kBarcodeFormat, code).toStdString()) ? "found" : "notfound"; });
        lookupProduct(window, components);
        const bool failed = !window.messages.isEmpty() && window.messages.first().startsWith(QLatin1String("Erro :"));
        return failed ? "error" : window.code.isEmpty() ? "notfound" : "found";
    };
    const auto add = [&](int code) -> const char* {
        if (floor)
            return floorCall([&] { return floor->addition(code, 9.9) ? "added" : "listed"; });
        const qsizetype logged = window.log.size();
        addToShelfList(window, components);
        return window.log.size() > logged ? "added"
               : window.messages.value(0).startsWith(QStringLiteral("Produto já")) ? "listed"
               : window.messages.value(0).startsWith(QLatin1String("Erro :"))    ? "error"
                                                                                 : "refused";
    };

    sleepUntil(o.startAt);
    // Paced: the moments a scan starts, at random with the mean given
    // (a Poisson process); a scan that starts late starts at once.
    std::exponential_distribution<double> gap(o.paceMs > 0 ? 1.0 / o.paceMs : 1.0);
    double nextStart = double(o.startAt);
    QElapsedTimer run;
    run.start();
    for (int cycle = 0; cycle < o.cycles && run.elapsed() < qint64(o.seconds) * 1000; ++cycle) {
        int code = 1 + int(random() % unsigned(o.products));
        if (o.paceMs > 0) {
            nextStart += gap(random);
            sleepUntil(qint64(nextStart));
            if (cycle % 10 == 9)
                code = 1 + int(random() % unsigned(o.hot));
        } else if (cycle % 10 == 9) {
            // Every station reaches for the same product at the same moment.
            const qint64 tick = (QDateTime::currentMSecsSinceEpoch() / 250 + 1) * 250;
            sleepUntil(tick);
            code = 1 + int((tick / 250) % o.hot);
        }
        window.scan(QString::asprintf(kBarcodeFormat, code));
        qint64 start = QDateTime::currentMSecsSinceEpoch();
        QElapsedTimer clock;
        clock.start();
        const char* found = lookup(code);
        double ms = double(clock.nsecsElapsed()) / 1e6;
        report("lookup", found, code, start, ms);
        if (qstrcmp(found, "found") != 0) {
            // The operator reads the box and dismisses it before scanning again.
            if (o.paceMs == 0)
                QThread::msleep(qstrcmp(found, "error") == 0 ? 1000 : 100);
            continue;
        }

        window.messages.clear();
        start = QDateTime::currentMSecsSinceEpoch();
        clock.restart();
        const char* result = add(code);
        ms = double(clock.nsecsElapsed()) / 1e6;
        report("add", result, code, start, ms);
        if (qstrcmp(result, "error") == 0 && o.paceMs == 0)
            QThread::msleep(1000);
    }
    return 0;
}
