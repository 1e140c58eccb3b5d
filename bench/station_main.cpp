// gondola-station: one store station for the load test. It runs scan
// cycles through the same lookup and addition as the window, on the
// settings of its environment, and prints one line per operation:
//   lookup|add <TAB> result <TAB> product <TAB> start (ms since epoch) <TAB> duration (ms) [<TAB> message]
// results: found, notfound, added, listed, refused, error.
#include "bench/Catalogue.h"
#include "shelf/ProductLookup.h"
#include "shelf/ShelfAddition.h"
#include "shelf/ShelfComponents.h"
#include "tests/support/HeadlessEntryWindow.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTextStream>
#include <QThread>

#include <random>

namespace {

struct Options {
    int seed = 1;
    int cycles = 100;
    int seconds = 120;
    qint64 startAt = 0;
    int products = 5000;
    int hot = 20;
};

Options parse(const QStringList& args)
{
    Options o;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const QString& name = args.at(i);
        const qint64 value = args.at(i + 1).toLongLong();
        if (name == QLatin1String("--seed")) o.seed = int(value);
        else if (name == QLatin1String("--cycles")) o.cycles = int(value);
        else if (name == QLatin1String("--seconds")) o.seconds = int(value);
        else if (name == QLatin1String("--start-at")) o.startAt = value;
        else if (name == QLatin1String("--products")) o.products = int(value);
        else if (name == QLatin1String("--hot")) o.hot = int(value);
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

    const auto report = [&](const char* op, const char* result, int code, qint64 start, double ms) {
        out << op << '\t' << result << '\t' << code << '\t' << start << '\t' << QString::number(ms, 'f', 3);
        if (!window.messages.isEmpty())
            out << '\t' << QString(window.messages.join(QLatin1Char(' '))).replace(QLatin1Char('\n'), QLatin1Char(' '));
        out << '\n';
        out.flush();
    };

    sleepUntil(o.startAt);
    QElapsedTimer run;
    run.start();
    for (int cycle = 0; cycle < o.cycles && run.elapsed() < qint64(o.seconds) * 1000; ++cycle) {
        int code = 1 + int(random() % unsigned(o.products));
        if (cycle % 10 == 9) {
            // Every station reaches for the same product at the same moment.
            const qint64 tick = (QDateTime::currentMSecsSinceEpoch() / 250 + 1) * 250;
            sleepUntil(tick);
            code = 1 + int((tick / 250) % o.hot);
        }
        window.scan(QString::asprintf(kBarcodeFormat, code));
        qint64 start = QDateTime::currentMSecsSinceEpoch();
        QElapsedTimer clock;
        clock.start();
        lookupProduct(window, components);
        double ms = double(clock.nsecsElapsed()) / 1e6;
        const bool failed = !window.messages.isEmpty() && window.messages.first().startsWith(QLatin1String("Erro :"));
        report("lookup", failed ? "error" : window.code.isEmpty() ? "notfound" : "found", code, start, ms);
        if (failed || window.code.isEmpty()) {
            // The operator reads the box and dismisses it before scanning again.
            QThread::msleep(failed ? 1000 : 100);
            continue;
        }

        window.messages.clear();
        const qsizetype logged = window.log.size();
        start = QDateTime::currentMSecsSinceEpoch();
        clock.restart();
        addToShelfList(window, components);
        ms = double(clock.nsecsElapsed()) / 1e6;
        const char* result = window.log.size() > logged ? "added"
                             : window.messages.value(0).startsWith(QStringLiteral("Produto já")) ? "listed"
                             : window.messages.value(0).startsWith(QLatin1String("Erro :"))    ? "error"
                                                                                               : "refused";
        report("add", result, code, start, ms);
        if (qstrcmp(result, "error") == 0)
            QThread::msleep(1000);
    }
    return 0;
}
