// How long check takes to read a whole catalogue, against its one
// statement run bare in isql (the floor): catalogues of 100 000, 500 000
// and 1 000 000 products, each with a barcode, only the indexes docs/deploying.md names
// and produtos' key, on the private server. Prints a table, then
//   ratios check_catalogue=R   (the largest catalogue's)
#include "bench/Catalogue.h"
#include "config/CatalogueCheck.h"
#include "db/components/TIBDatabase.h"
#include "db/components/TIBTransaction.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

QTextStream out(stdout);

// Takes its own copy, so sorting leaves the caller's list in run order. The list must not be
// empty. Three runs give index 1, the middle one; an even count gives the upper of the two middle
// values.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The statement's own time as isql's SET STATS gives it (execution and
// fetch), in seconds.
double isqlSeconds(const TestDatabase& db, const QString& sql)
{
    // close() below flushes the text but leaves the file on disk until script is destroyed, so
    // isql can still open it by name.
    QTemporaryFile script;
    script.open();
    // With ^ as the terminator, any semicolon inside sql stays part of the statement instead of
    // ending it early.
    script.write(("SET STATS ON;\nSET TERM ^ ;\n" + sql + "^\nSET TERM ; ^\n").toUtf8());
    script.close();
    const QStringList params = db.params();
    QProcess isql;
    // Relies on params holding the user first and the password second, each as name=value.
    // section('=', 1) keeps everything after the first equals sign, so a password that contains
    // one arrives whole.
    isql.start(QStringLiteral("isql-fb"), {"-q", "-user", params.at(0).section('=', 1), "-password",
                                            params.at(1).section('=', 1), db.location(), "-i", script.fileName()});
    // The wait is ten minutes. A program that could not be started also ends here, since
    // waitForFinished then returns false.
    if (!isql.waitForFinished(600000) || isql.exitCode() != 0)
        qFatal("isql failed: %s", isql.readAllStandardError().constData());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Elapsed time= *([0-9.]+) sec")).match(QString::fromLocal8Bit(isql.readAll()));
    if (!m.hasMatch())
        qFatal("isql gave no elapsed time");
    return m.captured(1).toDouble();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!TestServer::available())
        qFatal("%s", TestServer::kMissing);
    std::vector<int> sizes{100000, 500000, 1000000};
    if (app.arguments().contains(QStringLiteral("--quick")))
        sizes = {100000};
    out << "| products | check's reading (s) | the same statement in isql (s) | ratio |\n|---|---|---|---|\n";
    out.flush();
    // Overwritten for each size. As sizes ascends, the value left after the loop is the largest
    // catalogue's ratio.
    double last = 0;
    for (const int size : sizes) {
        TestDatabase db(QString{}, TestDatabase::Engine::Server);
        fillCatalogue(db, size);
        TIBDatabase database;
        TIBTransaction transaction;
        transaction.Params = {QStringLiteral("read_committed"), QStringLiteral("rec_version")};
        database.setDefaultTransaction(&transaction);
        database.setDatabaseName(db.location());
        database.Params = db.params();
        database.Open();
        std::vector<double> gondola, floor;
        // The two readings take turns within a run, so a slow spell on the machine tends to touch
        // both sides and not just one.
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer clock;
            clock.start();
            const CatalogueReport report = checkCatalogue(database, transaction, false, {});
            gondola.push_back(double(clock.nsecsElapsed()) / 1e9);
            if (!report.errors.isEmpty())
                qFatal("%s", qPrintable(report.errors.join('\n')));
            floor.push_back(isqlSeconds(db, catalogueProbe(false)));
        }
        database.Close();
        // A ratio of medians, not a median of ratios: 1.20 s against 1.00 s gives 1.200.
        last = median(gondola) / median(floor);
        out << QStringLiteral("| %1 | %2 | %3 | %4 |\n")
                   .arg(size)
                   .arg(median(gondola), 0, 'f', 2)
                   .arg(median(floor), 0, 'f', 2)
                   .arg(last, 0, 'f', 3);
        out.flush();
    }
    out << QStringLiteral("\nratios check_catalogue=%1\n").arg(last, 0, 'f', 3);
    return 0;
}
