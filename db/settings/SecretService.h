#pragma once

// What the credential store library does not tell about Linux's Secret
// Service. Elsewhere these do nothing.
namespace SecretService {

// Whether the default collection, where passwords are stored, is locked.
// False when there is no Secret Service to ask.
bool defaultCollectionLocked();

// Whether the desktop shows its dialog to unlock the keyring now (GNOME's
// gcr-prompter holds its name on the session bus while it runs). The
// operator is being asked; the answer is worth waiting for.
bool unlockPromptShowing();

// Drops libsecret's cached connection and session, so that the next call
// opens new ones: a keyring daemon restarted under a running program knows
// nothing of the old session and refuses every call made on it.
void reconnect();

} // namespace SecretService
