#pragma once

#include <QString>
#include <optional>

// The password in the operating system's credential store (Secret Service
// on Linux, Credential Manager on Windows), never in a file. Each call
// waits for the store in a local event loop, at most timeoutMs without an
// answer, so a store that never answers cannot freeze the window; while the
// desktop asks the operator to unlock the keyring, it waits for that
// answer. All throw DatabaseError when the store fails or does not answer.
namespace PasswordStore {

inline constexpr int kDefaultTimeoutMs = 10000;

// Nothing when no password is stored under key.
std::optional<QString> read(const QString& key, int timeoutMs = kDefaultTimeoutMs);
void write(const QString& key, const QString& password, int timeoutMs = kDefaultTimeoutMs);
void remove(const QString& key, int timeoutMs = kDefaultTimeoutMs);

} // namespace PasswordStore
