/*
 * Keeps one phase and one queue of held keys, and decides from them whether a key or click reaches
 * the window, waits, or answers a box. While an operation, a box or a replay is under way, presses
 * join the back of the queue, and a replay takes them from the front. Boxes save the phase they
 * interrupt and restore it when they close, so they can open in the middle of an operation. A box
 * goes through boxOpening, boxVisible and boxClosed in that order. Once the phase is Ending, no
 * method here leaves it.
 */
#include "ui/ScanKeys.h"

#include <algorithm>

namespace {

bool isCopy(const ScanKeys::Key& key)
{
    const bool control = key.modifiers & Qt::ControlModifier;
    return key.code == Qt::Key_Copy || (control && (key.code == Qt::Key_C || key.code == Qt::Key_Insert));
}

bool isAltF4(const ScanKeys::Key& key) { return key.code == Qt::Key_F4 && (key.modifiers & Qt::AltModifier); }

} // namespace

bool ScanKeys::Key::printable() const
{
    // The empty test comes first because at(0) needs a character. Ctrl+C carries a modifier and so
    // is never taken for a scan's character.
    return !text.isEmpty() && text.at(0).isPrint() && text.at(0) != QLatin1Char(' ')
           && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool ScanKeys::Key::endsScan() const
{
    return !printable() && (code == Qt::Key_Return || code == Qt::Key_Enter || code == Qt::Key_Tab);
}

// BoxShown is not among the holding phases because boxKey decides there, key by key.
bool ScanKeys::holding() const
{
    switch (m_phase) {
    case Phase::Operating:
    case Phase::BoxOpening:
    case Phase::BoxClosedByScan:
    case Phase::Replaying:
        return true;
    case Phase::Idle:
    case Phase::BoxShown:
    case Phase::Ending:
        return false;
    }
    return false;
}

ScanKeys::KeyAction ScanKeys::key(KeyEvent event, const Key& key)
{
    if (m_phase == Phase::BoxShown)
        return boxKey(event, key);
    if (!holding())
        return KeyAction::Deliver;
    // Only presses are kept; the replay makes their releases.
    if (event == KeyEvent::Press)
        hold(key, false);
    return event == KeyEvent::Press ? KeyAction::Hold : KeyAction::Drop;
}

ScanKeys::KeyAction ScanKeys::boxKey(KeyEvent event, const Key& key)
{
    if (event != KeyEvent::Press)
        return KeyAction::Drop;
    if (key.printable()) {
        if (m_boxKind == BoxKind::Notice) {
            hold(key, true);
            m_phase = Phase::BoxClosedByScan;
            return KeyAction::CloseBoxForScan;
        }
        // Behind a failure: the scan waits, and starts a barcode of its own.
        hold(key, !m_scanIntoBox);
        // With 7, 8, Enter typed into a failure box, only 7 is marked as starting a scan. That
        // Enter is held and clears the flag, so a second Enter answers the box.
        m_scanIntoBox = true;
        return KeyAction::Hold;
    }
    if (key.endsScan() && m_scanIntoBox) {
        hold(key, false);
        m_scanIntoBox = false;
        return KeyAction::Hold;
    }
    if (isCopy(key))
        return KeyAction::CopyBox;
    if (isAltF4(key) || key.code == Qt::Key_Escape)
        return KeyAction::DismissBox;
    if (key.code == Qt::Key_Return || key.code == Qt::Key_Enter || key.code == Qt::Key_Space)
        return KeyAction::AnswerBox;
    return KeyAction::Drop;
}

void ScanKeys::hold(const Key& key, bool startsScan)
{
    Key held = key;
    held.startsScan = startsScan;
    m_keys.push_back(held);
}

bool ScanKeys::operationBegins()
{
    if (m_phase == Phase::Ending)
        return false;
    ++m_operations;
    m_phase = Phase::Operating;
    return true;
}

void ScanKeys::operationEnds()
{
    // The count drops even while ending, so operating() turns false once the last operation
    // returns. An inner operation's end leaves the phase at Operating for the outer one.
    --m_operations;
    if (m_phase == Phase::Ending || m_operations > 0)
        return;
    // An operation started by a replayed key goes back to Replaying, so keys typed now still queue
    // behind the older ones.
    m_phase = m_replaying ? Phase::Replaying : Phase::Idle;
}

ScanKeys::BoxDecision ScanKeys::boxOpening(BoxKind kind)
{
    if (m_phase == Phase::Ending)
        return BoxDecision::None;
    m_boxKind = kind;
    const bool scanWaiting = std::any_of(m_keys.begin(), m_keys.end(), [](const Key& key) { return key.printable(); });
    if (kind == BoxKind::Notice && scanWaiting) {
        // The next scan was typed before the box could show: its first key
        // would have closed it.
        m_keysBeforeBox = m_keys.size();
        dropEndsOfRefusedScan();
        return BoxDecision::PassOver;
    }
    m_beforeBox = m_phase;
    m_phase = Phase::BoxOpening;
    m_scanIntoBox = false;
    ++m_boxesShown;
    return BoxDecision::Show;
}

bool ScanKeys::boxVisible()
{
    if (m_phase != Phase::BoxOpening)
        return m_phase == Phase::BoxShown;
    // Counted before the scan test, as boxClosed needs it on either path. Keys held from here on
    // were typed into the box.
    m_keysBeforeBox = m_keys.size();
    const bool scanWaiting = std::any_of(m_keys.begin(), m_keys.end(), [](const Key& key) { return key.printable(); });
    if (m_boxKind == BoxKind::Notice && scanWaiting) {
        m_phase = Phase::BoxClosedByScan;
        return false;
    }
    m_phase = Phase::BoxShown;
    return true;
}

bool ScanKeys::boxClosed()
{
    // Read before the phase is restored, which would lose it.
    const bool closedByScan = m_phase == Phase::BoxClosedByScan;
    dropEndsOfRefusedScan();
    m_scanIntoBox = false;
    if (m_phase != Phase::Ending)
        m_phase = m_beforeBox;
    return closedByScan;
}

// Stops at the first key that does not end a scan. With Enter, Tab, 7, Enter held before the box,
// the first two go and 7 and its own Enter stay. The count keeps the loop off keys typed after the
// box showed.
void ScanKeys::dropEndsOfRefusedScan()
{
    while (m_keysBeforeBox > 0 && !m_keys.empty() && m_keys.front().endsScan()) {
        m_keys.pop_front();
        --m_keysBeforeBox;
    }
    m_keysBeforeBox = 0;
}

ScanKeys::CloseAction ScanKeys::closeRequested(bool fromWindowSystem)
{
    if (fromWindowSystem && (m_phase == Phase::BoxShown || m_phase == Phase::BoxOpening))
        return CloseAction::DismissBox;
    m_phase = Phase::Ending;
    return CloseAction::CloseWindow;
}

bool ScanKeys::replayBegins()
{
    // Requiring Idle keeps a replay from starting inside an operation or behind a box.
    if (m_replaying || m_keys.empty() || m_phase != Phase::Idle)
        return false;
    m_replaying = true;
    m_phase = Phase::Replaying;
    return true;
}

std::optional<ScanKeys::Key> ScanKeys::nextHeld()
{
    if (m_keys.empty() || m_phase == Phase::Ending)
        return std::nullopt;
    Key next = m_keys.front();
    m_keys.pop_front();
    return next;
}

void ScanKeys::replayEnds()
{
    m_replaying = false;
    if (m_phase == Phase::Replaying)
        m_phase = Phase::Idle;
}

void ScanKeys::confirmFocused(bool byMousePress)
{
    m_pressFocusedConfirm = byMousePress;
    m_releasedOverConfirm = false;
    // confirmPress compares this count with the current one to tell whether a box opened in
    // between.
    m_boxesAtConfirmFocus = m_boxesShown;
}

bool ScanKeys::windowMouse(bool release, bool overConfirm)
{
    const bool dropped = m_phase != Phase::Idle && m_phase != Phase::Ending;
    // A later release overwrites an earlier one, so the last position counts.
    if (dropped && release && m_pressFocusedConfirm && m_phase == Phase::Operating)
        m_releasedOverConfirm = overConfirm;
    return dropped;
}

ScanKeys::PressAction ScanKeys::confirmPress()
{
    const bool boxSince = m_pressFocusedConfirm && m_boxesShown != m_boxesAtConfirmFocus;
    const bool released = m_pressFocusedConfirm && m_releasedOverConfirm;
    // Cleared before any return, so the next press is judged afresh.
    m_pressFocusedConfirm = false;
    m_releasedOverConfirm = false;
    // A box opened since: the operator let go of the button on it.
    if (boxSince)
        return PressAction::Drop;
    return released ? PressAction::Click : PressAction::Deliver;
}

void ScanKeys::logEntered()
{
    m_logRun.clear();
    m_logRunMayBeScan = true;
}

void ScanKeys::logEdited()
{
    m_logRun.clear();
    m_logRunMayBeScan = false;
}

ScanKeys::LogAction ScanKeys::logKey(const Key& key)
{
    if (m_logRunMayBeScan && key.isDigit()) {
        m_logRun += key.text;
        return LogAction::Deliver;
    }
    if (m_logRunMayBeScan && key.endsScan() && !m_logRun.isEmpty())
        return LogAction::StartScan;
    // One other key makes the rest a note: after 1, 2, a, further digits are not collected until
    // logEntered runs again. Enter with no digits before it does the same.
    logEdited();
    return LogAction::Deliver;
}

QString ScanKeys::takeLogRun()
{
    QString run;
    // The swap empties the run, so the same digits cannot be taken twice.
    run.swap(m_logRun);
    m_logRunMayBeScan = false;
    return run;
}
