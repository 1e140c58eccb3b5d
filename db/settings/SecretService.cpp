#include "db/settings/SecretService.h"

#include "db/net/ServerWatchdog.h"

#include <QEventLoop>
#include <QTimer>

#ifdef GONDOLA_SECRET_SERVICE

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>

#include <dlfcn.h>

namespace SecretService {

namespace {

const QString kService = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");

QDBusMessage method(const QString& path, const QString& interface, const QString& name, const QVariantList& args = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, interface, name);
    call.setArguments(args);
    return call;
}

enum class Answer { Reply, Error, Silent, Gone, Ending };

struct Call {
    Answer answer;
    QDBusMessage reply;
};

// One call, awaited in a local loop at most silentMs, and no longer than
// the service stays on the bus.
Call callWithin(const QDBusMessage& call, int silentMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return {Answer::Error, {}};
    QEventLoop loop;
    OwnerWatch owner(&loop);
    QElapsedTimer clock;
    clock.start();
    QDBusPendingCallWatcher pending(bus.asyncCall(call, silentMs));
    QObject::connect(&pending, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    if (!pending.isFinished())
        loop.exec();
    if (owner.programEnding())
        return {Answer::Ending, {}};
    if (owner.gone())
        return {Answer::Gone, {}};
    const QDBusMessage reply = pending.reply();
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {Answer::Reply, reply};
    // The bus answers NoReply both when the time is up (Qt's coarse timer
    // may end it up to 5 % early) and, at once, when the service left
    // without answering, which its name's owner change may not have told yet.
    const QString error = reply.errorName();
    if (error == QLatin1String("org.freedesktop.DBus.Error.NoReply")
        || error == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
        return {clock.elapsed() < silentMs * 9 / 10 ? Answer::Gone : Answer::Silent, reply};
    return {Answer::Error, reply};
}

// The default collection's object path; empty when there is none.
Call defaultCollection(int silentMs, QString& path)
{
    const Call alias = callWithin(method(kServicePath, kServiceInterface, QStringLiteral("ReadAlias"),
                                         {QStringLiteral("default")}),
                                  silentMs);
    path = alias.answer == Answer::Reply ? alias.reply.arguments().value(0).value<QDBusObjectPath>().path() : QString();
    if (path == QLatin1String("/"))
        path.clear();
    return alias;
}

Call lockedProperty(const QString& collection, int silentMs)
{
    return callWithin(method(collection, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                             {QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")}),
                      silentMs);
}

bool lockedIn(const Call& property) { return property.reply.arguments().value(0).value<QDBusVariant>().variant().toBool(); }

// What a call that got no reply means for the unlock; Error: let the
// store's own call say what is wrong.
Unlock unlockOutcomeOf(Answer answer)
{
    switch (answer) {
    case Answer::Gone:
        return Unlock::ServiceGone;
    case Answer::Ending:
        return Unlock::ProgramEnding;
    case Answer::Silent:
        return Unlock::Silent;
    default:
        return Unlock::Open;
    }
}

// The prompt's Completed signal, through Qt's slots by name.
class PromptAnswer : public QObject {
    Q_OBJECT
public:
    explicit PromptAnswer(QEventLoop& loop) : m_loop(loop) {}
    bool completed = false;
    bool dismissed = false;

public slots:
    void onCompleted(bool wasDismissed, const QDBusVariant&)
    {
        completed = true;
        dismissed = wasDismissed;
        m_loop.quit();
    }

private:
    QEventLoop& m_loop;
};

// Shows the service's unlock dialog and waits for the operator's answer.
Unlock awaitPrompt(const QString& path, int silentMs, int promptCapMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QEventLoop loop;
    OwnerWatch owner(&loop);
    PromptAnswer answer(loop);
    const char* slot = SLOT(onCompleted(bool, QDBusVariant));
    bus.connect(kService, path, kPromptInterface, QStringLiteral("Completed"), &answer, slot);
    const Call shown = callWithin(method(path, kPromptInterface, QStringLiteral("Prompt"), {QString()}), silentMs);
    Unlock outcome = Unlock::Dismissed; // a dialog that could not show leaves it locked
    if (shown.answer == Answer::Gone || shown.answer == Answer::Silent || shown.answer == Answer::Ending) {
        outcome = unlockOutcomeOf(shown.answer);
    } else if (shown.answer == Answer::Reply) {
        QTimer cap;
        cap.setSingleShot(true);
        QObject::connect(&cap, &QTimer::timeout, &loop, &QEventLoop::quit);
        cap.start(promptCapMs);
        if (!answer.completed && !owner.gone() && !owner.programEnding())
            loop.exec();
        if (answer.completed)
            outcome = answer.dismissed ? Unlock::Dismissed : Unlock::Unlocked;
        else if (owner.programEnding())
            outcome = Unlock::ProgramEnding;
        else if (owner.gone())
            outcome = Unlock::ServiceGone;
        else {
            // Nobody answered: the dialog is closed rather than left behind.
            bus.asyncCall(method(path, kPromptInterface, QStringLiteral("Dismiss")));
            outcome = Unlock::PromptUnanswered;
        }
    }
    bus.disconnect(kService, path, kPromptInterface, QStringLiteral("Completed"), &answer, slot);
    return outcome;
}

} // namespace

struct OwnerWatch::State {
    QDBusServiceWatcher watcher;
    QTimer endingWatch;
    bool gone = false;
};

OwnerWatch::OwnerWatch(QEventLoop* loop)
    : m_state(std::make_unique<State>())
{
    m_state->watcher.setConnection(QDBusConnection::sessionBus());
    m_state->watcher.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    m_state->watcher.addWatchedService(kService);
    State* state = m_state.get();
    QObject::connect(&state->watcher, &QDBusServiceWatcher::serviceOwnerChanged, &state->watcher,
                     [state, loop](const QString&, const QString& oldOwner, const QString&) {
                         // A service started by the call itself had no owner before.
                         if (oldOwner.isEmpty())
                             return;
                         state->gone = true;
                         if (loop)
                             loop->quit();
                     });
    // The program's end is told by a flag other threads set.
    QObject::connect(&state->endingWatch, &QTimer::timeout, &state->endingWatch, [loop] {
        if (loop && ServerWatchdog::program().givingUp())
            loop->quit();
    });
    state->endingWatch.start(100);
}

OwnerWatch::~OwnerWatch() = default;

bool OwnerWatch::gone() const { return m_state->gone; }

bool OwnerWatch::programEnding() const { return ServerWatchdog::program().givingUp(); }

Unlock unlockDefaultCollection(int silentMs, int promptCapMs)
{
    QString collection;
    const Call alias = defaultCollection(silentMs, collection);
    if (alias.answer != Answer::Reply)
        return unlockOutcomeOf(alias.answer);
    if (collection.isEmpty())
        return Unlock::Open;
    const Call locked = lockedProperty(collection, silentMs);
    if (locked.answer != Answer::Reply)
        return unlockOutcomeOf(locked.answer);
    if (!lockedIn(locked))
        return Unlock::Open;
    const Call unlock = callWithin(method(kServicePath, kServiceInterface, QStringLiteral("Unlock"),
                                          {QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(collection)})}),
                                   silentMs);
    if (unlock.answer != Answer::Reply)
        return unlock.answer == Answer::Error ? Unlock::Dismissed : unlockOutcomeOf(unlock.answer);
    const QString prompt = unlock.reply.arguments().value(1).value<QDBusObjectPath>().path();
    if (prompt.isEmpty() || prompt == QLatin1String("/"))
        return Unlock::Unlocked;
    return awaitPrompt(prompt, silentMs, promptCapMs);
}

bool defaultCollectionLocked(int silentMs)
{
    QString collection;
    if (defaultCollection(silentMs, collection).answer != Answer::Reply || collection.isEmpty())
        return false;
    const Call locked = lockedProperty(collection, silentMs);
    return locked.answer == Answer::Reply && lockedIn(locked);
}

void reconnect()
{
    // libsecret is the credential store library's own, loaded by it at run
    // time; only an already loaded one is of interest.
    void* library = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return;
    if (auto disconnect = reinterpret_cast<void (*)()>(dlsym(library, "secret_service_disconnect")))
        disconnect();
    dlclose(library);
}

} // namespace SecretService

#include "SecretService.moc"

#else

namespace SecretService {
struct OwnerWatch::State {
    QTimer endingWatch;
};
OwnerWatch::OwnerWatch(QEventLoop* loop)
    : m_state(std::make_unique<State>())
{
    QObject::connect(&m_state->endingWatch, &QTimer::timeout, &m_state->endingWatch, [loop] {
        if (loop && ServerWatchdog::program().givingUp())
            loop->quit();
    });
    m_state->endingWatch.start(100);
}
OwnerWatch::~OwnerWatch() = default;
bool OwnerWatch::gone() const { return false; }
bool OwnerWatch::programEnding() const { return ServerWatchdog::program().givingUp(); }
Unlock unlockDefaultCollection(int, int) { return Unlock::Open; }
bool defaultCollectionLocked(int) { return false; }
void reconnect() {}
} // namespace SecretService

#endif
