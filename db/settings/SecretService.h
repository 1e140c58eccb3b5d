#pragma once

#include <memory>

class QEventLoop;

// What the credential store library does not tell about Linux's Secret
// Service, asked without blocking: each call waits in a local event loop
// that goes on delivering every event (the window holds the keys typed
// meanwhile itself, and a request to close it ends the wait), never in a
// blocking D-Bus call. Elsewhere these do nothing.
//
// Over Qt D-Bus, not libsecret's own asynchronous calls (which a
// GCancellable could bound as well): libsecret is QtKeychain's, loaded by it
// at run time, and would become a second library of the window's own, with
// GLib's types in this layer; and its answers come on GLib's main context,
// which Qt's loop serves only while Qt runs on its GLib dispatcher (not with
// QT_NO_GLIB), where the wait would last to its cap. The calls are four
// messages (the Locked property, Unlock, Prompt and its Completed signal),
// each waited for as every other wait of the window is.
namespace SecretService {

// What came of unlocking the default collection before a call to the store.
enum class Unlock {
    Open,             // not locked, or no Secret Service to ask: go on
    Unlocked,         // the operator unlocked it at the desktop's dialog
    Dismissed,        // the operator dismissed the dialog: it stays locked
    ServiceGone,      // the service that was asked left the bus meanwhile
    ProgramEnding,    // the program was asked to end meanwhile
    Silent,           // the service left a call unanswered for silentMs
    PromptUnanswered, // the dialog stayed open promptCapMs; it was closed
};

class OwnerWatch;

// Unlocks the default collection, where passwords are stored, when it is
// locked: asks the service to, and while the dialog it opens for that (its
// Prompt object, until Completed) waits for the operator, waits for the
// answer up to promptCapMs. Every other answer of the service is awaited
// at most silentMs. Ends at once when the service leaves the bus, as the
// caller's watch (made before the call) sees it. The usual case, an open
// collection, costs one call to the service.
Unlock unlockDefaultCollection(int silentMs, int promptCapMs, OwnerWatch& watch);

// Whether the default collection is locked; false when there is no
// Secret Service, or it does not say within silentMs.
bool defaultCollectionLocked(int silentMs);

// Whether the Secret Service that was on the bus when this was made has
// left it since (a daemon that died or was replaced, whose pending answers
// will never come), or the program has been asked to end (ProgramEnd).
// Quits loop, when given, as soon as either happens.
class OwnerWatch {
public:
    explicit OwnerWatch(QEventLoop* loop = nullptr);
    ~OwnerWatch();
    OwnerWatch(const OwnerWatch&) = delete;
    OwnerWatch& operator=(const OwnerWatch&) = delete;
    bool gone() const;
    bool programEnding() const;
    // The loop to quit from now on (none: nullptr): one watch, and so one
    // match rule on the bus, serves the waits of a call one after another.
    void setLoop(QEventLoop* loop);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Drops libsecret's cached connection and session, so that the next call
// opens new ones: a keyring daemon restarted under a running program knows
// nothing of the old session and refuses every call made on it.
void reconnect();

} // namespace SecretService
