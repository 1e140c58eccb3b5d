/*
 * Reads, writes and deletes passwords in the system's credential store through QtKeychain, turning
 * its asynchronous jobs into calls that block until an answer comes. Each public function builds a
 * job, sets its key and hands it to run, which spins a local event loop and returns an Outcome.
 * Errors become DatabaseError, but a missing entry is an ordinary answer: read gives nullopt and
 * remove counts it as done.
 */
#include "PasswordStore.h"

#include "DatabaseError.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace PasswordStore {

namespace {

const QString kService = QStringLiteral("gondola");

struct Outcome {
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString password;
};

// Runs a job to its end or to the time-out. The job deletes itself once it
// finishes, even after we stopped waiting for it.
Outcome run(QKeychain::Job* job, int timeoutMs)
{
    if (!QCoreApplication::instance())
        throw DatabaseError(QStringLiteral("O cofre de credenciais precisa de uma aplicação Qt em execução."));
    auto outcome = std::make_shared<Outcome>();
    QEventLoop loop;
    // The loop is the connection's context, so after a time-out the connection dies with it and a
    // job that finishes late cannot reach the dead loop through this lambda.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [outcome, &loop](QKeychain::Job* done) {
        outcome->finished = true;
        outcome->error = done->error();
        outcome->errorText = done->errorString();
        // Write and delete jobs make the cast null and leave password empty.
        if (auto* reader = qobject_cast<QKeychain::ReadPasswordJob*>(done))
            outcome->password = reader->textData();
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->setAutoDelete(true);
    job->start();
    // User input is held back so that a click or key cannot re-enter the program while the caller
    // waits.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Both the answer and the timer end the loop; finished tells which one did. The division drops
    // fractions, so 2500 ms is reported as 2 seconds.
    if (!outcome->finished)
        throw DatabaseError(QStringLiteral("O cofre de credenciais do sistema não respondeu em %1 segundos.")
                                .arg(timeoutMs / 1000));
    return *outcome;
}

[[noreturn]] void fail(const Outcome& outcome)
{
    throw DatabaseError(QStringLiteral("O cofre de credenciais do sistema não está disponível: %1. "
                                       "Verifique se o chaveiro da sessão (Secret Service) está em execução "
                                       "e desbloqueado.")
                            .arg(outcome.errorText));
}

} // namespace

std::optional<QString> read(const QString& key, int timeoutMs)
{
    auto* job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(key);
    const Outcome outcome = run(job, timeoutMs);
    if (outcome.error == QKeychain::EntryNotFound)
        return std::nullopt;
    if (outcome.error != QKeychain::NoError)
        fail(outcome);
    return outcome.password;
}

void write(const QString& key, const QString& password, int timeoutMs)
{
    auto* job = new QKeychain::WritePasswordJob(kService);
    job->setKey(key);
    job->setTextData(password);
    const Outcome outcome = run(job, timeoutMs);
    if (outcome.error != QKeychain::NoError)
        fail(outcome);
}

void remove(const QString& key, int timeoutMs)
{
    auto* job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(key);
    const Outcome outcome = run(job, timeoutMs);
    if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound)
        fail(outcome);
}

} // namespace PasswordStore
