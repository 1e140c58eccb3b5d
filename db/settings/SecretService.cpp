#include "db/settings/SecretService.h"

#include "base/ProgramEnd.h"

#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>

#include <optional>

namespace {

// A loop given after the program's end was asked for is quit as soon as it
// runs: the ended signal came before it.
void quitIfEnded(QEventLoop* loop)
{
    if (loop && ProgramEnd::program().requested())
        QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
}

} // namespace

#ifdef GONDOLA_SECRET_SERVICE

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <dlfcn.h>

namespace SecretService {

namespace {

const QString kService = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
// The default collection under its well-known alias, as the Secret Service names it.
const QString kDefaultAliasPath = QStringLiteral("/org/freedesktop/secrets/aliases/default");

QDBusMessage method(const QString& path, const QString& interface, const QString& name, const QVariantList& args = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, interface, name);
    call.setArguments(args);
    return call;
}

// Error covers a missing session bus as well as an error reply.
enum class Answer { Reply, Error, Silent, Gone, Ending };

// The reply has usable arguments only when answer is Reply; on some other ways out it is an empty
// message.
struct Call {
    Answer answer;
    QDBusMessage reply;
};

// One call, awaited in a local loop at most silentMs, and no longer than
// the service stays on the bus (as shared tells, when given: the caller's
// watch, which then watches this loop).
Call callWithin(const QDBusMessage& call, int silentMs, OwnerWatch* shared = nullptr)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return {Answer::Error, {}};
    QEventLoop loop;
    std::optional<OwnerWatch> own;
    OwnerWatch& owner = shared ? *shared : own.emplace();
    owner.setLoop(&loop);
    const auto forget = qScopeGuard([&] { owner.setLoop(nullptr); });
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
    // The whole call is returned because an empty path alone is ambiguous: it stands for a failed
    // call as well as for no default collection.
    const Call alias = callWithin(method(kServicePath, kServiceInterface, QStringLiteral("ReadAlias"),
                                         {QStringLiteral("default")}),
                                  silentMs);
    path = alias.answer == Answer::Reply ? alias.reply.arguments().value(0).value<QDBusObjectPath>().path() : QString();
    // An object path cannot be empty in D-Bus, so the service says "none" with "/".
    if (path == QLatin1String("/"))
        path.clear();
    return alias;
}

Call lockedProperty(const QString& collection, int silentMs, OwnerWatch* shared = nullptr)
{
    return callWithin(method(collection, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                             {QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")}),
                      silentMs, shared);
}

// Properties.Get wraps its value in a variant, hence the double unwrapping. Check for
// Answer::Reply first: anything else yields false here, which would read as unlocked.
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
    // The parameters must match the SLOT string in awaitPrompt: the connection is made by name at
    // run time, and the compiler does not compare them.
    void onCompleted(bool wasDismissed, const QDBusVariant&)
    {
        // The flag outlasts the quit, which has no effect when the signal arrives before m_loop is
        // running.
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
    // Subscribed before Prompt is called, or a quick answer could be lost.
    bus.connect(kService, path, kPromptInterface, QStringLiteral("Completed"), &answer, slot);
    const Call shown = callWithin(method(path, kPromptInterface, QStringLiteral("Prompt"), {QString()}), silentMs);
    Unlock outcome = Unlock::Dismissed; // a dialog that could not show leaves it locked
    if (shown.answer == Answer::Gone || shown.answer == Answer::Silent || shown.answer == Answer::Ending) {
        outcome = unlockOutcomeOf(shown.answer);
    } else if (shown.answer == Answer::Reply) {
        QTimer cap;
        cap.setSingleShot(true);
        QObject::connect(&cap, &QTimer::timeout, &loop, &QEventLoop::quit);
        // The operator's time starts only once the service has accepted the call, apart from
        // silentMs.
        cap.start(promptCapMs);
        // Any of the three may have happened inside callWithin's own loop. Entering this one after
        // a completed answer would wait out the whole cap for a signal already spent.
        if (!answer.completed && !owner.gone() && !owner.programEnding())
            loop.exec();
        // An answer already given counts even if the service left or the program began to end
        // right after it.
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

// What the service last said of the default collection: open. Kept only
// while a watch of the service's signals stands, and forgotten at any of
// them: a collection changed (locked, unlocked, made, removed), a property
// changed, another owner of the name. A scan then asks nothing before its
// read; the service's signal of a lock is in the program before the Lock
// call returns to whoever locked it, so only a lock in the same
// microseconds as a scan could go unseen (the read would then meet the
// store's own prompt, and its 10 s).
class LockMemory : public QObject {
    Q_OBJECT
public:
    LockMemory()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        const char* slot = SLOT(forget());
        m_watching = bus.isConnected();
        for (const char* signal : {"CollectionChanged", "CollectionCreated", "CollectionDeleted"})
            m_watching = bus.connect(kService, kServicePath, kServiceInterface, QLatin1String(signal), this, slot)
                         && m_watching;
        m_watching = bus.connect(kService, QString(), QStringLiteral("org.freedesktop.DBus.Properties"),
                                 QStringLiteral("PropertiesChanged"), this, slot)
                     && m_watching;
        m_owner.setConnection(bus);
        m_owner.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
        m_owner.addWatchedService(kService);
        connect(&m_owner, &QDBusServiceWatcher::serviceOwnerChanged, this, &LockMemory::forget);
    }
    // Whether the collection is open as last said; the signals that came
    // meanwhile are taken first.
    bool knownOpen()
    {
        QCoreApplication::sendPostedEvents(this);
        return m_open;
    }
    // The changes seen so far, so that an answer is kept only when none
    // came while it was asked.
    quint64 changes() const { return m_changes; }
    void answeredOpen(quint64 changesBefore)
    {
        QCoreApplication::sendPostedEvents(this);
        m_open = m_watching && m_changes == changesBefore;
    }

public slots:
    void forget()
    {
        m_open = false;
        ++m_changes;
    }

private:
    QDBusServiceWatcher m_owner;
    bool m_watching = false;
    bool m_open = false;
    quint64 m_changes = 0;
};

LockMemory& lockMemory()
{
    static LockMemory* memory = new LockMemory; // for the program's life: its match rules stand
    return *memory;
}

} // namespace

struct OwnerWatch::State {
    QDBusServiceWatcher watcher;
    QEventLoop* loop = nullptr;
    bool gone = false;
};

OwnerWatch::OwnerWatch(QEventLoop* loop)
    : m_state(std::make_unique<State>())
{
    // A watch of its own, made now: a change of owner that came before
    // this wait is no reason to give it up.
    m_state->watcher.setConnection(QDBusConnection::sessionBus());
    m_state->watcher.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    m_state->watcher.addWatchedService(kService);
    State* state = m_state.get();
    state->loop = loop;
    QObject::connect(&state->watcher, &QDBusServiceWatcher::serviceOwnerChanged, &state->watcher,
                     [state](const QString&, const QString& oldOwner, const QString&) {
                         // A service started by the call itself had no owner before.
                         if (oldOwner.isEmpty())
                             return;
                         state->gone = true;
                         if (state->loop)
                             state->loop->quit();
                     });
    // The program's end, asked for on another thread, arrives queued.
    QObject::connect(&ProgramEnd::program(), &ProgramEnd::ended, &state->watcher, [state] {
        if (state->loop)
            state->loop->quit();
    });
    quitIfEnded(loop);
}

OwnerWatch::~OwnerWatch() = default;

void OwnerWatch::setLoop(QEventLoop* loop)
{
    m_state->loop = loop;
    quitIfEnded(loop);
}

bool OwnerWatch::gone() const { return m_state->gone; }

bool OwnerWatch::programEnding() const { return ProgramEnd::program().requested(); }

Unlock unlockDefaultCollection(int silentMs, int promptCapMs, OwnerWatch& watch)
{
    LockMemory& memory = lockMemory();
    if (memory.knownOpen())
        return Unlock::Open;
    // The alias path answers in one call; a service without it
    // (or with no default collection there) is asked the long way.
    const quint64 changes = memory.changes();
    const Call byAlias = lockedProperty(kDefaultAliasPath, silentMs, &watch);
    if (byAlias.answer == Answer::Reply && !lockedIn(byAlias)) {
        memory.answeredOpen(changes);
        return Unlock::Open;
    }
    if (byAlias.answer != Answer::Reply && byAlias.answer != Answer::Error)
        return unlockOutcomeOf(byAlias.answer);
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

// False also covers a failed or unanswered query, so it does not prove the collection open. It can
// wait twice silentMs.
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
    lockMemory().forget();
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
    QObject context;
    QEventLoop* loop = nullptr;
};
OwnerWatch::OwnerWatch(QEventLoop* loop)
    : m_state(std::make_unique<State>())
{
    State* state = m_state.get();
    state->loop = loop;
    QObject::connect(&ProgramEnd::program(), &ProgramEnd::ended, &state->context, [state] {
        if (state->loop)
            state->loop->quit();
    });
    quitIfEnded(loop);
}
OwnerWatch::~OwnerWatch() = default;
void OwnerWatch::setLoop(QEventLoop* loop)
{
    m_state->loop = loop;
    quitIfEnded(loop);
}
bool OwnerWatch::gone() const { return false; }
bool OwnerWatch::programEnding() const { return ProgramEnd::program().requested(); }
Unlock unlockDefaultCollection(int, int, OwnerWatch&) { return Unlock::Open; }
bool defaultCollectionLocked(int) { return false; }
void reconnect() {}
} // namespace SecretService

#endif
