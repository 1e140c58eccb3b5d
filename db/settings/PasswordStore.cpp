#include "db/settings/PasswordStore.h"

#include "base/DatabaseError.h"
#include "base/Secret.h"
#include "db/settings/SecretService.h"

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

[[noreturn]] void locked();

[[noreturn]] void storeLeft()
{
    // The next call looks for the store afresh.
    SecretService::reconnect();
    throw DatabaseError(QStringLiteral("O cofre de credenciais do sistema encerrou enquanto era consultado, e a "
                                       "senha do Gôndola não foi lida nem gravada. Tente de novo; se repetir, "
                                       "verifique o chaveiro da sessão (Secret Service)."));
}

[[noreturn]] void storeSilent(int timeoutMs)
{
    throw DatabaseError(
        QStringLiteral("O cofre de credenciais do sistema não respondeu em %1 segundos.").arg(timeoutMs / 1000));
}

// Before the job: a locked keyring is unlocked through the desktop's own
// dialog, whose answer is awaited as long as the operator takes (up to
// kUnlockPromptCapMs); every other answer of the store at most timeoutMs.
void unlockFirst(int timeoutMs, SecretService::OwnerWatch& store)
{
    switch (SecretService::unlockDefaultCollection(timeoutMs, kUnlockPromptCapMs, store)) {
    case SecretService::Unlock::Open:
    case SecretService::Unlock::Unlocked:
        return;
    case SecretService::Unlock::Dismissed:
        locked();
    case SecretService::Unlock::ServiceGone:
        storeLeft();
    case SecretService::Unlock::ProgramEnding:
        throw programEnding();
    case SecretService::Unlock::Silent:
        break;
    case SecretService::Unlock::PromptUnanswered:
        throw DatabaseError(QStringLiteral("O pedido para desbloquear o chaveiro da sessão ficou %1 minutos sem "
                                           "resposta e foi fechado. Desbloqueie o chaveiro e tente de novo.")
                                .arg(kUnlockPromptCapMs / 60000));
    }
    storeSilent(timeoutMs);
}

// QtKeychain runs one job at a time, each after the last one finished: a
// job the store never answers would hold every later read until the bus
// gives up on it (25 s), and each of them would time out in turn. The job
// we stopped waiting for is told finished to QtKeychain's queue (its own
// signal, which the queue waits for), and is left to finish, or not, on its
// own: it still deletes itself once the store answers.
void letTheNextJobRun(QKeychain::Job* job, const QMetaObject::Connection& handler)
{
    QObject::disconnect(handler);
    emit job->finished(job);
}

// Runs a job to its end, to the time-out, or until the store leaves the
// bus. The job deletes itself once it finishes, even after we stopped
// waiting for it.
Outcome run(QKeychain::Job* job, int timeoutMs)
{
    if (!QCoreApplication::instance())
        throw DatabaseError(QStringLiteral("O cofre de credenciais precisa de uma aplicação Qt em execução."));
    job->setAutoDelete(true);
    // One watch of the store for the unlock's call and the job.
    SecretService::OwnerWatch store;
    try {
        unlockFirst(timeoutMs, store);
    } catch (...) {
        // Never started: a queued job that is not started is not deleted.
        delete job;
        throw;
    }
    auto outcome = std::make_shared<Outcome>();
    QEventLoop loop;
    const auto onFinished = [outcome, &loop](QKeychain::Job* done) {
        outcome->finished = true;
        outcome->error = done->error();
        outcome->errorText = done->errorString();
        if (auto* reader = qobject_cast<QKeychain::ReadPasswordJob*>(done)) {
            outcome->password = reader->textData();
            // The job's own bytes, shared with this copy of them, are
            // overwritten before the job lets them go.
            const QByteArray bytes = reader->binaryData();
            wipeSecret(reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()));
        }
        loop.quit();
    };
    const QMetaObject::Connection handler = QObject::connect(job, &QKeychain::Job::finished, &loop, onFinished);
    store.setLoop(&loop);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // Every event, user input included: the window holds the keys typed
    // meanwhile itself, and a request to close it (which Qt counts as user
    // input) must reach it and end this wait.
    loop.exec();
    if (!outcome->finished)
        letTheNextJobRun(job, handler);
    if (!outcome->finished && store.programEnding())
        throw programEnding();
    if (!outcome->finished && store.gone())
        storeLeft();
    if (!outcome->finished)
        storeSilent(timeoutMs);
    // The outcome is the finished handler's too, for as long as the job
    // lives: the password leaves it, and the caller is its one holder.
    return std::move(*outcome);
}

// A terminal outside the user's desktop session (SSH, su): there is no
// session bus, and QtKeychain's own words are D-Bus's ("Cannot autolaunch
// D-Bus without X11 $DISPLAY").
bool outsideTheDesktopSession()
{
#ifdef Q_OS_LINUX
    return qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") && qEnvironmentVariableIsEmpty("DISPLAY")
           && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return false;
#endif
}

void locked()
{
    throw DatabaseError(QStringLiteral("O cofre de credenciais do sistema está bloqueado, e a senha do Gôndola "
                                       "não pode ser lida nem gravada. Desbloqueie o chaveiro da sessão (entre "
                                       "de novo na sessão, ou abra-o em \"Senhas e chaves\") e tente de novo."));
}

[[noreturn]] void fail(const Outcome& outcome)
{
    if (outsideTheDesktopSession())
        throw DatabaseError(QStringLiteral("O cofre de credenciais do sistema não está disponível: este terminal está "
                                           "fora da sessão da área de trabalho do usuário (por SSH, ou depois de su), "
                                           "e o cofre só abre dentro dela. Rode o comando num terminal aberto na "
                                           "sessão gráfica do próprio usuário."));
    if (SecretService::defaultCollectionLocked(kCredentialStoreLockQueryMs))
        locked();
#ifdef Q_OS_WIN
    throw DatabaseError(QStringLiteral("O cofre de credenciais do sistema não está disponível: %1. "
                                       "Verifique o Gerenciador de Credenciais do Windows deste usuário "
                                       "(Painel de Controle, Gerenciador de Credenciais).")
                            .arg(outcome.errorText));
#else
    throw DatabaseError(QStringLiteral("O cofre de credenciais do sistema não está disponível: %1. "
                                       "Verifique se o chaveiro da sessão (Secret Service) está em execução "
                                       "e desbloqueado.")
                            .arg(outcome.errorText));
#endif
}

bool failed(const Outcome& outcome)
{
    return outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound;
}

// Runs the job that makeJob builds; once more on a failure, over a new
// connection to the store, which may have been restarted since the last call.
template <class MakeJob>
Outcome runWithReconnect(MakeJob makeJob, int timeoutMs)
{
    Outcome outcome = run(makeJob(), timeoutMs);
    if (failed(outcome)) {
        SecretService::reconnect();
        outcome = run(makeJob(), timeoutMs);
    }
    return outcome;
}

} // namespace

std::optional<QString> read(const QString& key, int timeoutMs)
{
    const Outcome outcome = runWithReconnect(
        [&] {
            auto* job = new QKeychain::ReadPasswordJob(kService);
            job->setKey(key);
            return job;
        },
        timeoutMs);
    if (failed(outcome))
        fail(outcome);
    // A locked store finds nothing; that is not "no password".
    if (outcome.error == QKeychain::EntryNotFound) {
        if (SecretService::defaultCollectionLocked(kCredentialStoreLockQueryMs))
            locked();
        return std::nullopt;
    }
    return outcome.password;
}

void write(const QString& key, const QString& password, int timeoutMs)
{
    const Outcome outcome = runWithReconnect(
        [&] {
            auto* job = new QKeychain::WritePasswordJob(kService);
            job->setKey(key);
            job->setTextData(password);
            return job;
        },
        timeoutMs);
    if (failed(outcome))
        fail(outcome);
}

void remove(const QString& key, int timeoutMs)
{
    const Outcome outcome = runWithReconnect(
        [&] {
            auto* job = new QKeychain::DeletePasswordJob(kService);
            job->setKey(key);
            return job;
        },
        timeoutMs);
    if (failed(outcome))
        fail(outcome);
}

} // namespace PasswordStore
