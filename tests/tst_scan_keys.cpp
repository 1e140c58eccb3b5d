// The window's keyboard model without a window: each row types a sequence
// of events into ScanKeys and reads what it answers.
#include "ui/ScanKeys.h"

#include <QtTest>

namespace {

// Fixed names are matched first; any other word falls through to its first character, so the name
// must not be empty. A word that run does not recognise as an event therefore arrives here as a
// key press. The scan-start mark is not set here and keeps its default.
ScanKeys::Key keyNamed(const QString& name)
{
    if (name == QLatin1String("Enter"))
        return {Qt::Key_Return, {}, QStringLiteral("\r")};
    // The keypad Enter differs from Return in code and modifier but carries the same text, so rows
    // can check that both end a scan.
    if (name == QLatin1String("KPEnter"))
        return {Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r")};
    if (name == QLatin1String("Tab"))
        return {Qt::Key_Tab, {}, QStringLiteral("\t")};
    if (name == QLatin1String("Space"))
        return {Qt::Key_Space, {}, QStringLiteral(" ")};
    if (name == QLatin1String("Esc"))
        return {Qt::Key_Escape, {}, QStringLiteral("\x1b")};
    if (name == QLatin1String("Ctrl+C"))
        return {Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03")};
    // A function key types no character, so its text stays empty.
    if (name == QLatin1String("Alt+F4"))
        return {Qt::Key_F4, Qt::AltModifier, QString()};
    const QChar c = name.at(0);
    // Qt's codes for digits and Latin letters equal the uppercase character codes: "7" gives Key_0
    // + 7 = Key_7, and "f" gives the code of "F". The text keeps the case as written.
    return {c.isDigit() ? Qt::Key_0 + c.digitValue() : int(c.toUpper().unicode()), {}, name};
}

// Writes one replayed key for the answer line. Return and keypad Enter come out alike, and a Space
// appears as a real blank, which is why one row expects "[ ]".
QString shown(const ScanKeys::Key& key)
{
    // The caret shows where the model marked the first key of a scan: 7, Tab, 8, Enter typed into
    // a visible box come back as ^7⇥^8⏎, one caret per scan.
    const QString start = key.startsScan ? QStringLiteral("^") : QString();
    if (key.code == Qt::Key_Return || key.code == Qt::Key_Enter)
        return start + QStringLiteral("⏎");
    if (key.code == Qt::Key_Tab)
        return start + QStringLiteral("⇥");
    return start + key.text;
}

QString actionName(ScanKeys::KeyAction action)
{
    // There is no default branch, so a compiler that checks enum switches can point out an action
    // added without a word here.
    switch (action) {
    case ScanKeys::KeyAction::Deliver:
        return QStringLiteral("deliver");
    case ScanKeys::KeyAction::Hold:
        return QStringLiteral("hold");
    case ScanKeys::KeyAction::AnswerBox:
        return QStringLiteral("answer");
    case ScanKeys::KeyAction::DismissBox:
        return QStringLiteral("dismiss");
    case ScanKeys::KeyAction::CopyBox:
        return QStringLiteral("copy");
    case ScanKeys::KeyAction::CloseBoxForScan:
        return QStringLiteral("close-for-scan");
    case ScanKeys::KeyAction::Drop:
        return QStringLiteral("drop");
    }
    return {};
}

// One event per word: a key's name types it (a digit, Enter, Tab, Space,
// Esc, Ctrl+C, Alt+F4); "log:KEY" types it into the log area; the rest name
// what the window does. The answer is one word per event.
QString run(const QString& events)
{
    // One model lives for the whole row, so each event meets the state left by those before it,
    // and nothing leaks into the next row.
    ScanKeys model;
    QStringList answers;
    for (const QString& event : events.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (event == QLatin1String("op+")) {
            // The model may refuse to begin an operation, as it does once the window has been
            // closed.
            answers << (model.operationBegins() ? QStringLiteral("op") : QStringLiteral("no-op"));
        } else if (event == QLatin1String("op-")) {
            model.operationEnds();
            answers << QStringLiteral("done");
        } else if (event == QLatin1String("notice?") || event == QLatin1String("failure?")) {
            const auto kind = event == QLatin1String("notice?") ? ScanKeys::BoxKind::Notice : ScanKeys::BoxKind::Failure;
            // Show only means that the box may go up. Keys typed between this event and "visible"
            // are still ahead of the box, and several rows depend on that gap.
            switch (model.boxOpening(kind)) {
            case ScanKeys::BoxDecision::Show:
                answers << QStringLiteral("show");
                break;
            case ScanKeys::BoxDecision::PassOver:
                answers << QStringLiteral("pass-over");
                break;
            case ScanKeys::BoxDecision::None:
                answers << QStringLiteral("none");
                break;
            }
        } else if (event == QLatin1String("visible")) {
            // False means that a scan typed while the box was going up already closes it, so it
            // must not stay.
            answers << (model.boxVisible() ? QStringLiteral("stays") : QStringLiteral("closed-by-scan"));
        } else if (event == QLatin1String("gone")) {
            // In the rows, a box closed by a scan answers "logged", as nobody acknowledged it; one
            // closed by a key or the close button answers "quiet".
            answers << (model.boxClosed() ? QStringLiteral("logged") : QStringLiteral("quiet"));
        } else if (event == QLatin1String("close")) {
            answers << (model.closeRequested(true) == ScanKeys::CloseAction::DismissBox ? QStringLiteral("box-closed")
                                                                                        : QStringLiteral("window-closed"));
        } else if (event == QLatin1String("replay")) {
            QString keys;
            // A replay can be refused. Then no key is taken and replayEnds is not called, yet the
            // answer is "[]", the same as for a replay with nothing held.
            if (model.replayBegins()) {
                // nextHeld hands out one key per call, oldest first, until it returns an empty
                // optional.
                while (const std::optional<ScanKeys::Key> key = model.nextHeld())
                    keys += shown(*key);
                model.replayEnds();
            }
            answers << QStringLiteral("[") + keys + QStringLiteral("]");
        } else if (event == QLatin1String("press-focuses-confirm")) {
            model.confirmFocused(true);
            answers << QStringLiteral("focus");
        } else if (event == QLatin1String("release-over-confirm")) {
            answers << (model.windowMouse(true, true) ? QStringLiteral("dropped") : QStringLiteral("delivered"));
        } else if (event == QLatin1String("press-reaches-confirm")) {
            // The press has three outcomes: click at once, drop it, or let it go on to the button
            // so that its own release clicks.
            const ScanKeys::PressAction action = model.confirmPress();
            answers << (action == ScanKeys::PressAction::Click  ? QStringLiteral("click")
                        : action == ScanKeys::PressAction::Drop ? QStringLiteral("drop")
                                                                : QStringLiteral("deliver"));
        } else if (event == QLatin1String("log-entered")) {
            model.logEntered();
            answers << QStringLiteral("entered");
        } else if (event.startsWith(QLatin1String("log:"))) {
            const ScanKeys::LogAction action = model.logKey(keyNamed(event.mid(4)));
            // The digits are taken only when the model reports a finished scan: 7, 8, 9, Enter
            // gives "scan:789".
            answers << (action == ScanKeys::LogAction::StartScan ? QStringLiteral("scan:") + model.takeLogRun()
                                                                 : QStringLiteral("deliver"));
        } else {
            // Typed words are sent as presses only; releases and shortcut overrides have their own
            // test below.
            answers << actionName(model.key(ScanKeys::KeyEvent::Press, keyNamed(event)));
        }
    }
    return answers.join(QLatin1Char(' '));
}

} // namespace

// The table covers whole sequences through run; releasesAreNeverHeld calls the model directly for
// the event kinds that run cannot type.
class TestScanKeys : public QObject {
    Q_OBJECT
private slots:
    void sequences_data();
    void sequences();
    void releasesAreNeverHeld();
};

void TestScanKeys::sequences_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("answers");

    QTest::newRow("idle: every key goes as typed") << "7 8 Enter" << "deliver deliver deliver";
    // Ending the operation does not return the keys by itself; they wait for the replay. No caret
    // appears, since no box was up when the 7 was typed.
    QTest::newRow("during an operation: held, given back in order")
        << "op+ 7 8 Enter op- replay" << "op hold hold hold done [78⏎]";

    // Notices: closed by the next scan, or passed over when it came first.
    QTest::newRow("notice closed by the next scan, which then runs")
        << "op+ notice? visible 7 8 Enter gone op- replay"
        << "op show stays close-for-scan hold hold logged done [^78⏎]";
    // The leading Enter is held like the digits, yet it is missing from the replay: [78], not
    // [⏎78].
    QTest::newRow("notice passed over: the scan came before it, the refused scan's Enter goes")
        << "op+ Enter 7 8 notice? op- replay" << "op hold hold hold pass-over done [78]";
    // The 7 comes before "visible", so it is answered with hold, and the closing is reported by
    // the next event instead.
    QTest::newRow("notice: a scan typed while it went up closes it at once")
        << "op+ notice? 7 visible gone op- replay" << "op show hold closed-by-scan logged done [7]";
    // No operation runs here. The empty replay shows that the Space which answered the box was
    // used up and not held.
    QTest::newRow("notice answered by Space, the barcode kept")
        << "notice? visible Space gone replay" << "show stays answer quiet []";

    // Failures: always shown, answered only by a key pressed after they showed.
    QTest::newRow("failure shows although the next scan was typed during the wait")
        << "op+ Enter 7 8 Enter failure? visible Enter gone op- replay"
        << "op hold hold hold hold show stays answer quiet done [78⏎]";
    // The first Enter ends the digits 78 and is held with them; the second has no digits before
    // it, so it answers the box.
    QTest::newRow("failure: a scan typed into it waits behind it, its Enter too")
        << "op+ failure? visible 7 8 Enter Enter gone op- replay"
        << "op show stays hold hold hold answer quiet done [^78⏎]";
    QTest::newRow("failure: a Tab-ending scan, then two scans, then Esc")
        << "failure? visible 7 Tab 8 KPEnter Esc gone replay"
        << "show stays hold hold hold hold dismiss quiet [^7⇥^8⏎]";
    // Enter and Space would both answer a visible box, but here they precede "visible" and are
    // held. The replay gives back the Space and leaves out the Enter.
    QTest::newRow("failure: keys typed before it showed answer nothing")
        << "op+ failure? Enter Space visible Esc gone op- replay"
        << "op show hold hold stays dismiss quiet done [ ]";

    // A box as a box: Ctrl+C copies it, Alt+F4 and the close button close it.
    QTest::newRow("Ctrl+C copies, Alt+F4 closes the box")
        << "failure? visible Ctrl+C Alt+F4 gone" << "show stays copy dismiss quiet";
    // The first request closes the box alone; only the second, after "gone", reaches the window.
    QTest::newRow("a close request while a box shows closes the box only")
        << "notice? visible close gone close" << "show stays box-closed quiet window-closed";
    // After the close request the box is refused, the next operation does not begin, and the 7
    // held earlier is never given back.
    QTest::newRow("closing: no box, no operation, no replay")
        << "op+ 7 close notice? op- op+ replay" << "op hold window-closed none done no-op []";

    // Confirmar's click: its release may come while its lookup waits.
    QTest::newRow("quick click: released during the lookup, clicked after it")
        << "press-focuses-confirm op+ release-over-confirm op- press-reaches-confirm"
        << "focus op dropped done click";
    // No release was seen during the lookup, so the button must get the press itself; a click made
    // here would be followed by the real one.
    QTest::newRow("click held past the lookup: the press goes on, its release clicks")
        << "press-focuses-confirm op+ op- press-reaches-confirm" << "focus op done deliver";
    // These are the quick click's events with a notice in between, which turns the final answer
    // from click to drop.
    QTest::newRow("lookup ended in a box: the click is gone")
        << "press-focuses-confirm op+ release-over-confirm notice? visible Enter gone op- press-reaches-confirm"
        << "focus op dropped show stays answer quiet done drop";

    // The log area: digits and Enter since it was entered are a scan,
    // anything else a note.
    QTest::newRow("a scan into the log area")
        << "log-entered log:7 log:8 log:9 log:Enter" << "entered deliver deliver deliver scan:789";
    QTest::newRow("a Tab-ending scan into the log area") << "log-entered log:7 log:Tab" << "entered deliver scan:7";
    // The f spoils the run, so the digits and Enter after it stay plain typing.
    QTest::newRow("a note with digits, then Enter")
        << "log-entered log:f log:1 log:2 log:Enter" << "entered deliver deliver deliver deliver";
    // Entering the area again starts a fresh run; without it the earlier a would still make this a
    // note.
    QTest::newRow("a scan after a note, once clicked again")
        << "log-entered log:a log-entered log:7 log:Enter" << "entered deliver entered deliver scan:7";
    QTest::newRow("Enter alone in the log area") << "log-entered log:Enter" << "entered deliver";
    QTest::newRow("never entered: a note") << "log:7 log:Enter" << "deliver deliver";
}

void TestScanKeys::sequences()
{
    QFETCH(QString, events);
    QFETCH(QString, answers);
    QCOMPARE(run(events), answers);
}

// The operation has to begin first: during one a press of 7 would be held, so Drop here shows that
// the event kind decides and not the key.
void TestScanKeys::releasesAreNeverHeld()
{
    ScanKeys model;
    QVERIFY(model.operationBegins());
    QCOMPARE(model.key(ScanKeys::KeyEvent::Release, keyNamed(QStringLiteral("7"))), ScanKeys::KeyAction::Drop);
    // Qt sends a ShortcutOverride ahead of the key press for the same keystroke; holding both
    // would give the key back twice.
    QCOMPARE(model.key(ScanKeys::KeyEvent::ShortcutOverride, keyNamed(QStringLiteral("Ctrl+C"))),
             ScanKeys::KeyAction::Drop);
    model.operationEnds();
    // Nothing was held, so the model is idle as soon as the operation ends, with no replay needed.
    QVERIFY(!model.hasHeldKeys());
    QCOMPARE(model.phase(), ScanKeys::Phase::Idle);
}

QTEST_MAIN(TestScanKeys)
#include "tst_scan_keys.moc"
