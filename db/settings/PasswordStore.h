#pragma once

#include "db/net/WaitPolicy.h"

#include <QString>
#include <optional>

// The password in the operating system's credential store (Secret Service
// on Linux, Credential Manager on Windows), never in a file. Each call
// waits for the store in a local event loop, at most timeoutMs for each of
// the store's answers (kCredentialStoreAnswerMs unless given; the waits
// are in WaitPolicy.h), so a store that never answers cannot freeze the
// window. A locked keyring is first unlocked through the desktop's dialog,
// whose answer is awaited up to kUnlockPromptCapMs; a store that leaves the
// bus ends the wait at once. All throw DatabaseError when the store fails,
// does not answer, or stays locked.
namespace PasswordStore {

// Nothing when no password is stored under key.
std::optional<QString> read(const QString& key, int timeoutMs = kCredentialStoreAnswerMs);
void write(const QString& key, const QString& password, int timeoutMs = kCredentialStoreAnswerMs);
void remove(const QString& key, int timeoutMs = kCredentialStoreAnswerMs);

} // namespace PasswordStore
