// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// The axis decisions without a window: controller states, the homing and go-to
// sequencer, the signal lamps, the AUTO light and the USB watchdog.

#include "core/axis_state.h"
#include "core/homing_sequencer.h"
#include "core/indicators.h"
#include "core/usb_watchdog.h"

#include <QTest>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace zachs;
using namespace std::chrono_literals;

namespace axis_logic_test {

// ---- sequencer events ---------------------------------------------------------------

struct Event {
    // Each kind maps to one sequencer call in apply(). Goto reads steps, Status reads state and
    // Error reads line; connected matters for Goto, SaveRefused and Error and is ignored for the
    // rest.
    enum class Kind { Open, Close, Home, Goto, SaveRefused, Status, Error };
    Kind kind = Kind::Open;
    std::int64_t steps = 0;
    bool connected = true;
    AxisState state = AxisState::Other;
    std::string line;
};
using Script = std::vector<Event>;

// Takes every field in one call, so the helpers below differ just in the values that matter for
// their kind. The line is taken by value and moved into the event.
Event make(Event::Kind kind, std::int64_t steps, bool connected, AxisState state,
           std::string line) {
    Event e;
    e.kind = kind;
    e.steps = steps;
    e.connected = connected;
    e.state = state;
    e.line = std::move(line);
    return e;
}
Event opened() {
    return make(Event::Kind::Open, 0, true, AxisState::Other, {});
}
Event closed() {
    return make(Event::Kind::Close, 0, true, AxisState::Other, {});
}
Event home() {
    return make(Event::Kind::Home, 0, true, AxisState::Other, {});
}
// The connected flag goes straight to request_goto(); it is not worked out from earlier opened()
// or closed() events. A row that closes the connection must therefore pass false itself.
Event go(std::int64_t steps, bool connected = true) {
    return make(Event::Kind::Goto, steps, connected, AxisState::Other, {});
}
Event save_refused(bool connected) {
    return make(Event::Kind::SaveRefused, 0, connected, AxisState::Other, {});
}
Event status(AxisState state) {
    return make(Event::Kind::Status, 0, true, state, {});
}
Event error(std::string line, bool connected = true) {
    return make(Event::Kind::Error, 0, connected, AxisState::Other, std::move(line));
}

// Plays one event on the sequencer and returns what it asks for. Closing yields no actions of its
// own, so an empty list stands for it and all events can be compared the same way.
Actions apply(HomingSequencer& seq, const Event& e) {
    switch (e.kind) {
    case Event::Kind::Open:
        return seq.on_connection_opened();
    case Event::Kind::Close:
        seq.on_connection_closed();
        return {};
    case Event::Kind::Home:
        return seq.on_home_pressed();
    case Event::Kind::Goto:
        return seq.request_goto(e.steps, e.connected);
    case Event::Kind::SaveRefused:
        return seq.on_save_refused(e.connected);
    case Event::Kind::Status:
        return seq.on_status(e.state);
    case Event::Kind::Error:
        return seq.on_error_line(e.line, e.connected);
    }
    // Reached only when kind holds none of the enumerators; the switch has no default.
    return {};
}

// The sequencer's state, written in rows as S().seen().pending(100) and so on;
// whatever is not named is false or none.
struct Snapshot {
    bool is_homed = false;
    bool is_seen = false;
    std::optional<std::int64_t> pending_target;
    std::optional<std::int64_t> in_flight_target;
    std::optional<std::int64_t> last_target;
    bool is_warned = false;

    // The comma expression assigns first and then yields the object itself, so calls can be
    // chained. The reference points into the temporary S(), so the result has to be copied before
    // the statement ends, as the rows do.
    Snapshot& homed() { return is_homed = true, *this; }
    Snapshot& seen() { return is_seen = true, *this; }
    Snapshot& pending(std::int64_t s) { return pending_target = s, *this; }
    Snapshot& in_flight(std::int64_t s) { return in_flight_target = s, *this; }
    Snapshot& last(std::int64_t s) { return last_target = s, *this; }
    Snapshot& warned() { return is_warned = true, *this; }
};
using S = Snapshot;

// Copies the state out through the getters, so a row can compare all six values after the event at
// once.
Snapshot snapshot(const HomingSequencer& seq) {
    Snapshot s;
    s.is_homed = seq.homed();
    s.is_seen = seq.seen_homing();
    s.pending_target = seq.pending_target();
    s.in_flight_target = seq.target_in_flight();
    s.last_target = seq.last_requested_target();
    s.is_warned = seq.not_homed_warned();
    return s;
}

// No target reads "none", which keeps it apart from a target of 0 steps.
QString describe(std::optional<std::int64_t> v) {
    return v ? QString::number(*v) : QStringLiteral("none");
}

// Snapshot has no comparison operator, so snapshots are compared through this text; a field added
// to the struct goes unchecked until it appears here. S().seen().pending(100) gives "homed=0
// seen=1 pending=100 in_flight=none last=none warned=0".
QString describe(const Snapshot& s) {
    return QStringLiteral("homed=%1 seen=%2 pending=%3 in_flight=%4 last=%5 warned=%6")
        .arg(s.is_homed)
        .arg(s.is_seen)
        .arg(describe(s.pending_target), describe(s.in_flight_target), describe(s.last_target))
        .arg(s.is_warned);
}

// Turns an action into readable text for failure messages. The line feed is shown as a backslash
// and an n, so a missing or doubled line end in a wire text is visible.
QString describe(const Action& a) {
    const QString text = QString::fromStdString(a.text).replace(QLatin1Char('\n'), "\\n");
    switch (a.kind) {
    case Action::Kind::SendNow:
        // The delay is left out here, unlike in the other kinds, so this text alone would not
        // reveal a stray delay on an immediate send.
        return QStringLiteral("send \"%1\"").arg(text);
    case Action::Kind::SendLater:
        return QStringLiteral("after %1 ms send \"%2\"").arg(a.delay_ms).arg(text);
    case Action::Kind::WarnNotHomed:
        return QStringLiteral("warn NOT_HOMED \"%1\" %2").arg(text).arg(a.delay_ms);
    case Action::Kind::WarnNotConnected:
        return QStringLiteral("warn not connected \"%1\" %2").arg(text).arg(a.delay_ms);
    case Action::Kind::ShowControllerError:
        return QStringLiteral("controller error \"%1\" %2").arg(text).arg(a.delay_ms);
    }
    return QStringLiteral("?");
}

// Keeps the order of the actions, so sending H and then warning differs from warning and then
// sending H.
QStringList describe(const Actions& actions) {
    QStringList out;
    for (const Action& a : actions)
        out << describe(a);
    return out;
}

// Expected actions, written out with their wire texts.
Action now_h() {
    // The line feed is part of the wire text.
    return Action::send_now("H\n");
}
Action later(int ms, const char* wire) {
    return Action::send_later(ms, wire);
}

// ---- watchdog steps -----------------------------------------------------------------

struct WatchStep {
    // Tick is a watchdog tick with the port open, TickNoPort one with the port closed. Disconnect
    // reports the closing itself, apart from any tick.
    enum class Kind { Status, Tick, TickNoPort, Disconnect };
    Kind kind = Kind::Tick;
    int ms = 0;
};
using WatchScript = std::vector<WatchStep>;

// The time counts from T0, not from the step before: report(2700) followed by tick(3000) is a gap
// of 300 ms.
WatchStep report(int ms) {
    return {WatchStep::Kind::Status, ms};
}
WatchStep tick(int ms) {
    return {WatchStep::Kind::Tick, ms};
}
WatchStep tick_no_port(int ms) {
    return {WatchStep::Kind::TickNoPort, ms};
}
// The 0 is a filler, since on_disconnected() takes no time.
WatchStep port_closed() {
    return {WatchStep::Kind::Disconnect, 0};
}

// An arbitrary point of the steady clock as time zero of a script.
const SteadyTime T0 = SteadyTime{} + 1000s;

} // namespace axis_logic_test

using namespace axis_logic_test;

// Test columns carry their values through Qt's meta-type system, which these declarations make the
// types known to. They specialise a Qt template, so they stand outside any namespace and before
// the first column that uses them.
Q_DECLARE_METATYPE(axis_logic_test::Script)
Q_DECLARE_METATYPE(axis_logic_test::Event)
Q_DECLARE_METATYPE(axis_logic_test::Snapshot)
Q_DECLARE_METATYPE(axis_logic_test::WatchScript)
Q_DECLARE_METATYPE(zachs::Actions)
Q_DECLARE_METATYPE(zachs::AxisState)

class TestAxisLogic : public QObject {
    Q_OBJECT
private slots:
    // ---- controller states ------------------------------------------------------

    void axis_state_data() {
        // Qt Test calls a slot ending in _data first and then runs the slot without that ending
        // once per row. A row must stream its values in the order of the columns and with their
        // exact types.
        QTest::addColumn<QString>("text");
        QTest::addColumn<AxisState>("state");
        QTest::newRow("normal") << "STATE_NORMAL" << AxisState::Normal;
        QTest::newRow("homing") << "STATE_HOMING" << AxisState::Homing;
        QTest::newRow("backoff") << "STATE_BACKOFF" << AxisState::Backoff;
        QTest::newRow("fault") << "STATE_FAULT" << AxisState::Fault;
        QTest::newRow("idle") << "STATE_IDLE" << AxisState::Idle;
        QTest::newRow("service") << "STATE_SERVICE" << AxisState::Service;
        // From here on the rows fix how strict the match is: the whole text counts, with case and
        // blanks. What does not match becomes Other instead of an error, so a caller must cut off
        // surrounding blanks beforehand.
        QTest::newRow("unknown name") << "STATE_UNKNOWN" << AxisState::Other;
        QTest::newRow("lower case") << "state_normal" << AxisState::Other;
        QTest::newRow("mixed case") << "State_Homing" << AxisState::Other;
        QTest::newRow("leading blank") << " STATE_NORMAL" << AxisState::Other;
        QTest::newRow("trailing blank") << "STATE_NORMAL " << AxisState::Other;
        QTest::newRow("longer") << "STATE_NORMALX" << AxisState::Other;
        QTest::newRow("prefix only") << "STATE_" << AxisState::Other;
        QTest::newRow("empty") << "" << AxisState::Other;
    }
    void axis_state() {
        QFETCH(QString, text);
        QFETCH(AxisState, state);
        QCOMPARE(parse_axis_state(text.toStdString()), state);
    }

    // ---- homing and go-to sequencer ---------------------------------------------

    void delays() {
        // The rows below write 200 and 50 as plain numbers, so changing one of these constants
        // means changing those rows as well.
        QCOMPARE(HOMING_DELAY_MS, 200);
        QCOMPARE(GOTO_DELAY_MS, 50);
    }

    // Each row replays setup on a new sequencer, applies one more event, and states the actions of
    // that last event and the complete state afterwards.
    void sequencer_data() {
        QTest::addColumn<Script>("setup");
        QTest::addColumn<Event>("event");
        QTest::addColumn<Actions>("actions");
        QTest::addColumn<Snapshot>("after");

        const AxisState N = AxisState::Normal;
        const Script fresh;
        // Opening counts as having seen a homing, because it schedules an H itself.
        const Script connected{opened()};
        // One NORMAL is enough for homed, since opening has already set the seen flag.
        const Script homed{opened(), status(N)};
        // The go-to sends H and parks 100; no G goes out before a NORMAL report.
        const Script pending{opened(), go(100)};
        // NORMAL moves 100 from pending to in flight and also records it as the last requested
        // target.
        const Script in_flight{opened(), go(100), status(N)};
        // The second request parks 200 while 100 stays in flight, so the two slots hold different
        // targets.
        const Script in_flight_and_pending{opened(), go(100), status(N), go(200)};
        // The refusal moves 100 back from in flight to pending. The last target stays 100 and the
        // warned flag is now set.
        const Script parked{opened(), go(100), status(N), error("ERR;NOT_HOMED")};
        // The refused save drops the parked 100, so only the last requested target still knows it.
        // This is the one setup that reaches the final fallback for NOT_HOMED.
        const Script last_only{opened(), go(100), status(N), error("ERR;NOT_HOMED"),
                               save_refused(true)};
        // Closing keeps the pending 100 but clears the seen flag.
        const Script closed_pending{opened(), go(100), closed()};
        const Script closed_in_flight{opened(), go(100), status(N), closed()};
        // The state right after 100 was released; the rows that end there share it.
        const Snapshot in_flight_state = S().homed().seen().in_flight(100).last(100);

        // Go-to requests.
        QTest::newRow("go-to, never connected")
            << fresh << go(100, false) << Actions{Action::warn_not_connected()} << S();
        QTest::newRow("go-to, connected, not homed")
            << connected << go(100) << Actions{now_h()} << S().seen().pending(100);
        // An axis that is already homed is homed again before a go-to: homed drops at once and the
        // target waits for the next NORMAL.
        QTest::newRow("go-to while homed homes again")
            << homed << go(100) << Actions{now_h()} << S().seen().pending(100);
        // There is one pending slot, not a queue: 200 overwrites 100, and a further H is sent.
        QTest::newRow("second go-to replaces the pending one")
            << pending << go(200) << Actions{now_h()} << S().seen().pending(200);
        // A request without a connection is refused and not remembered, so the older 100 survives
        // and the new 200 is lost.
        QTest::newRow("go-to without connection keeps the pending one")
            << closed_pending << go(200, false) << Actions{Action::warn_not_connected()}
            << S().pending(100);
        // A new request does not touch the target in flight. Steps may be negative.
        QTest::newRow("go-to while a target is in flight")
            << in_flight << go(-300) << Actions{now_h()}
            << S().seen().pending(-300).in_flight(100).last(100);
        QTest::newRow("go-to replaces a target parked by NOT_HOMED")
            << parked << go(200) << Actions{now_h()} << S().seen().pending(200).last(100).warned();

        // Status reports.
        QTest::newRow("NORMAL without homing seen") << fresh << status(N) << Actions{} << S();
        // A HOMING report sets the seen flag even without an opened connection. In the row above,
        // NORMAL without that flag does not count as homed.
        QTest::newRow("HOMING report marks the homing seen")
            << fresh << status(AxisState::Homing) << Actions{} << S().seen();
        QTest::newRow("NORMAL after a reported homing")
            << Script{status(AxisState::Homing)} << status(N) << Actions{} << S().homed().seen();
        QTest::newRow("NORMAL after connecting")
            << connected << status(N) << Actions{} << S().homed().seen();
        // A HOMING report does not clear homed; sending H through a go-to or the HOME button does.
        QTest::newRow("HOMING report leaves homed set")
            << homed << status(AxisState::Homing) << Actions{} << S().homed().seen();
        // The release empties the pending slot, fills in flight and last with 100, and asks for
        // the G after 50 ms, not at once.
        QTest::newRow("NORMAL releases the pending target")
            << pending << status(N) << Actions{later(50, "G100\n")} << in_flight_state;
        QTest::newRow("NORMAL releases a negative target")
            << Script{opened(), go(-7901)} << status(N) << Actions{later(50, "G-7901\n")}
            << S().homed().seen().in_flight(-7901).last(-7901);
        // This row and the five after it go through the states other than NORMAL. None of them
        // releases the target, and none changes the rest of the state.
        QTest::newRow("HOMING keeps the target parked")
            << pending << status(AxisState::Homing) << Actions{} << S().seen().pending(100);
        QTest::newRow("BACKOFF keeps the target parked")
            << pending << status(AxisState::Backoff) << Actions{} << S().seen().pending(100);
        QTest::newRow("IDLE keeps the target parked")
            << pending << status(AxisState::Idle) << Actions{} << S().seen().pending(100);
        QTest::newRow("FAULT keeps the target parked")
            << pending << status(AxisState::Fault) << Actions{} << S().seen().pending(100);
        QTest::newRow("SERVICE keeps the target parked")
            << pending << status(AxisState::Service) << Actions{} << S().seen().pending(100);
        QTest::newRow("unknown state keeps the target parked")
            << pending << status(AxisState::Other) << Actions{} << S().seen().pending(100);
        // The pending slot was emptied by the release, so repeated NORMAL reports do not repeat
        // the G. The target stays in flight, as a NORMAL report does not clear it.
        QTest::newRow("NORMAL after the move sends nothing more")
            << in_flight << status(N) << Actions{} << in_flight_state;
        // The release of 200 overwrites 100 in both the in-flight and the last slot; G100 is not
        // sent a second time.
        QTest::newRow("two go-to requests, one G")
            << in_flight_and_pending << status(N) << Actions{later(50, "G200\n")}
            << S().homed().seen().in_flight(200).last(200);
        // Closing cleared the seen flag, so a late NORMAL report neither sets homed nor sends a G
        // into a closed connection.
        QTest::newRow("NORMAL after closing keeps the target parked")
            << closed_pending << status(N) << Actions{} << S().pending(100);
        // The target outlives the connection: opening sets the seen flag again, and the first
        // NORMAL then sends the old 100.
        QTest::newRow("NORMAL after reconnecting releases the target")
            << Script{opened(), go(100), closed(), opened()} << status(N)
            << Actions{later(50, "G100\n")} << in_flight_state;
        // on_status() is not told whether a connection exists. A HOMING report handled after
        // closing sets the seen flag again, and the next NORMAL then asks for the G although
        // nothing was reopened.
        QTest::newRow("HOMING queued after closing, then NORMAL releases")
            << Script{opened(), go(100), closed(), status(AxisState::Homing)} << status(N)
            << Actions{later(50, "G100\n")} << in_flight_state;
        QTest::newRow("HOME pressed with a pending target, then NORMAL")
            << Script{opened(), go(100), home()} << status(N) << Actions{later(50, "G100\n")}
            << in_flight_state;
        // A successful homing does not reset the warned flag, so it is still set after the
        // release.
        QTest::newRow("NORMAL releases a target parked by NOT_HOMED")
            << parked << status(N) << Actions{later(50, "G100\n")}
            << S().homed().seen().in_flight(100).last(100).warned();

        // Error lines.
        QTest::newRow("NOT_HOMED, never connected")
            << fresh << error("ERR;NOT_HOMED", false) << Actions{Action::warn_not_homed()}
            << S().seen().warned();
        // The order is part of the expectation: H first, the warning second. With no pending,
        // in-flight or last target there is nothing to park, but homed is still cleared.
        QTest::newRow("NOT_HOMED while homed, nothing to park")
            << homed << error("ERR;NOT_HOMED") << Actions{now_h(), Action::warn_not_homed()}
            << S().seen().warned();
        // The refused target becomes pending again, so the NORMAL after the new homing sends it
        // once more without the user asking.
        QTest::newRow("NOT_HOMED re-parks the target in flight")
            << in_flight << error("ERR;NOT_HOMED") << Actions{now_h(), Action::warn_not_homed()}
            << S().seen().pending(100).last(100).warned();
        // The setup goes through a full retry: 100 is refused, parked, and released again by
        // NORMAL. The second refusal parks it once more and sends H, but the warning is not
        // repeated.
        QTest::newRow("second NOT_HOMED warns no more")
            << Script{opened(), go(100), status(N), error("ERR;NOT_HOMED"), status(N)}
            << error("ERR;NOT_HOMED") << Actions{now_h()}
            << S().seen().pending(100).last(100).warned();
        // The newer 200 wins; 100 leaves the in-flight slot and lives on only as the last target.
        QTest::newRow("NOT_HOMED keeps a pending target over the one in flight")
            << in_flight_and_pending << error("ERR;NOT_HOMED")
            << Actions{now_h(), Action::warn_not_homed()}
            << S().seen().pending(200).last(100).warned();
        QTest::newRow("NOT_HOMED keeps a pending target never sent")
            << pending << error("ERR;NOT_HOMED") << Actions{now_h(), Action::warn_not_homed()}
            << S().seen().pending(100).warned();
        // Completes the order in which a target to park is chosen: pending first, then in flight,
        // then last requested. The warning is absent because the setup has already used it up.
        QTest::newRow("NOT_HOMED falls back to the last requested target")
            << last_only << error("ERR;NOT_HOMED") << Actions{now_h()}
            << S().seen().pending(100).last(100).warned();
        // The in-flight target survives closing, so it can still be parked here. H is left out
        // without a connection, while the warning and the seen flag do not depend on one.
        QTest::newRow("NOT_HOMED without connection parks, no H")
            << closed_in_flight << error("ERR;NOT_HOMED", false)
            << Actions{Action::warn_not_homed()} << S().seen().pending(100).last(100).warned();
        // The warned flag belongs to the sequencer object, not to a connection; closing and
        // reopening do not bring the warning back.
        QTest::newRow("NOT_HOMED warning once across connections")
            << Script{opened(), error("ERR;NOT_HOMED"), closed(), opened()}
            << error("ERR;NOT_HOMED") << Actions{now_h()} << S().seen().warned();
        // NOT_HOMED is recognised in a later field too, not just directly after ERR.
        QTest::newRow("NOT_HOMED after further fields")
            << in_flight << error("ERR;MOVE;REFUSED;NOT_HOMED")
            << Actions{now_h(), Action::warn_not_homed()}
            << S().seen().pending(100).last(100).warned();
        // The match respects case. An error that is not recognised is passed on with its complete
        // line, "ERR;" included, and changes no state.
        QTest::newRow("not_homed in lower case is a controller error")
            << in_flight << error("ERR;not_homed")
            << Actions{Action::controller_error("ERR;not_homed")} << in_flight_state;
        QTest::newRow("other error while homed changes nothing")
            << homed << error("ERR;LIMIT;END1")
            << Actions{Action::controller_error("ERR;LIMIT;END1")} << S().homed().seen();
        QTest::newRow("other error with a pending target")
            << pending << error("ERR;BUSY") << Actions{Action::controller_error("ERR;BUSY")}
            << S().seen().pending(100);
        QTest::newRow("other error without connection is shown")
            << fresh << error("ERR;X", false) << Actions{Action::controller_error("ERR;X")} << S();

        // Connection opened and closed.
        QTest::newRow("connection opened")
            << fresh << opened() << Actions{later(200, "H\n")} << S().seen();
        // Homing does not carry over to a new connection: H is scheduled again, 200 ms after
        // opening.
        QTest::newRow("connection opened again after homed")
            << Script{opened(), status(N), closed()} << opened() << Actions{later(200, "H\n")}
            << S().seen();
        QTest::newRow("connection opened with a parked target")
            << closed_pending << opened() << Actions{later(200, "H\n")} << S().seen().pending(100);
        QTest::newRow("connection closed while homed") << homed << closed() << Actions{} << S();
        // All three targets survive closing: 200 pending, 100 in flight and 100 as the last one.
        // Just homed and seen are cleared.
        QTest::newRow("connection closed keeps the targets")
            << in_flight_and_pending << closed() << Actions{}
            << S().pending(200).in_flight(100).last(100);
        QTest::newRow("connection closed keeps the warned flag")
            << parked << closed() << Actions{} << S().pending(100).last(100).warned();

        // HOME pressed.
        QTest::newRow("HOME, never connected") << fresh << home() << Actions{now_h()} << S().seen();
        // homed drops as soon as H is sent and comes back with the next NORMAL.
        QTest::newRow("HOME while homed") << homed << home() << Actions{now_h()} << S().seen();
        // HOME leaves the targets alone, so a go-to that was waiting is carried out after this
        // homing.
        QTest::newRow("HOME keeps the pending target")
            << pending << home() << Actions{now_h()} << S().seen().pending(100);
        QTest::newRow("HOME keeps the target in flight")
            << in_flight << home() << Actions{now_h()} << S().seen().in_flight(100).last(100);

        // Save refused because not homed.
        QTest::newRow("save refused, connected, drops the pending target")
            << pending << save_refused(true) << Actions{now_h()} << S().seen();
        // H is sent even with nothing to drop.
        QTest::newRow("save refused, connected, nothing pending")
            << connected << save_refused(true) << Actions{now_h()} << S().seen();
        // Only the waiting 200 is dropped. The 100 in flight stays, so a later NOT_HOMED could
        // still park it.
        QTest::newRow("save refused, connected, targets in flight kept")
            << in_flight_and_pending << save_refused(true) << Actions{now_h()}
            << S().seen().in_flight(100).last(100);
        // Without a connection nothing happens at all: no H is sent, and the pending target is not
        // dropped either.
        QTest::newRow("save refused without connection changes nothing")
            << closed_pending << save_refused(false) << Actions{} << S().pending(100);
    }
    void sequencer() {
        QFETCH(Script, setup);
        QFETCH(Event, event);
        QFETCH(Actions, actions);
        QFETCH(Snapshot, after);
        HomingSequencer seq;
        // The actions of the setup events are thrown away; a wrong action here shows up only if it
        // also leaves a wrong state behind.
        for (const Event& e : setup)
            apply(seq, e);
        const Actions got = apply(seq, event);
        // The texts are compared first because a mismatch then prints both sides; the check below
        // compares the actions themselves, including what the texts leave out.
        QCOMPARE(describe(got), describe(actions));
        QVERIFY(got == actions);
        QCOMPARE(describe(snapshot(seq)), describe(after));
    }

    // A whole go-to run, event by event, as the controller reports it.
    void sequencer_go_to_run() {
        // Unlike the table rows, this checks the actions after each single event on one sequencer,
        // so no step in between can ask for too much.
        HomingSequencer seq;
        QVERIFY(seq.on_connection_opened() == Actions{later(200, "H\n")});
        // Sets homed, because opening counted as a homing, but sends nothing as no target waits.
        QVERIFY(seq.on_status(AxisState::Normal).empty());
        QVERIFY(seq.homed());
        QVERIFY(seq.request_goto(98765, true) == Actions{now_h()});
        QVERIFY(!seq.homed());
        // The controller may go back and forth between homing and backing off; the parked target
        // must stay put through all of it.
        for (AxisState s : {AxisState::Homing, AxisState::Backoff, AxisState::Homing})
            QVERIFY(seq.on_status(s).empty());
        QVERIFY(seq.on_status(AxisState::Normal) == Actions{later(50, "G98765\n")});
        // A second NORMAL must not send the move again.
        QVERIFY(seq.on_status(AxisState::Normal).empty());
        QVERIFY(seq.homed());
        // Still in flight after the repeated NORMAL.
        QCOMPARE(seq.target_in_flight(), std::optional<std::int64_t>(98765));
    }

    // ---- signal lamps -----------------------------------------------------------

    void lamps_data() {
        // The first three columns are the inputs of decide_lamps(), the last three the expected
        // lamps.
        QTest::addColumn<AxisState>("state");
        QTest::addColumn<bool>("moving");
        QTest::addColumn<bool>("fault");
        QTest::addColumn<bool>("green");
        QTest::addColumn<bool>("yellow");
        QTest::addColumn<bool>("red");
        // These five states share one rule: yellow follows moving, red follows fault, and green is
        // lit when neither is set. Homing and backoff differ and have their own rows below.
        const struct {
            const char* name;
            AxisState state;
        } plain[] = {{"NORMAL", AxisState::Normal},
                     {"IDLE", AxisState::Idle},
                     {"FAULT", AxisState::Fault},
                     {"SERVICE", AxisState::Service},
                     {"unknown", AxisState::Other}};
        for (const auto& p : plain) {
            // Returns the row with its state already filled in, so each call below streams the
            // remaining five values: moving, fault, green, yellow, red. newRow() copies the name,
            // so the temporary string may go.
            auto row = [&](const char* flags) -> QTestData& {
                return QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(p.name, flags)))
                       << p.state;
            };
            row("standing") << false << false << true << false << false;
            row("moving") << true << false << false << true << false;
            row("fault") << false << true << false << false << true;
            // Yellow and red can be lit together; a fault does not hide the movement here.
            row("moving+fault") << true << true << false << true << true;
        }
        const AxisState H = AxisState::Homing;
        // Homing shows yellow alone whatever the flags say, so even a reported fault leaves red
        // dark in this state.
        QTest::newRow("HOMING standing") << H << false << false << false << true << false;
        QTest::newRow("HOMING moving") << H << true << false << false << true << false;
        QTest::newRow("HOMING fault") << H << false << true << false << true << false;
        QTest::newRow("HOMING moving+fault") << H << true << true << false << true << false;
        const AxisState B = AxisState::Backoff;
        // Backoff keeps yellow lit even when standing, but unlike homing it lets a fault light
        // red.
        QTest::newRow("BACKOFF standing") << B << false << false << false << true << false;
        QTest::newRow("BACKOFF moving") << B << true << false << false << true << false;
        QTest::newRow("BACKOFF fault") << B << false << true << false << false << true;
        QTest::newRow("BACKOFF moving+fault") << B << true << true << false << true << true;
    }
    void lamps() {
        QFETCH(AxisState, state);
        QFETCH(bool, moving);
        QFETCH(bool, fault);
        QFETCH(bool, green);
        QFETCH(bool, yellow);
        QFETCH(bool, red);
        const Lamps got = decide_lamps(state, moving, fault);
        QCOMPARE(got.green, green);
        QCOMPARE(got.yellow, yellow);
        QCOMPARE(got.red, red);
        // An unlit lamp is filled with a dark shade of its own colour, so both cases of each lamp
        // are checked.
        const LampFills fills = lamp_fills(got);
        QCOMPARE(QString::fromUtf8(fills.green), green ? "#00ff00" : "#003300");
        QCOMPARE(QString::fromUtf8(fills.yellow), yellow ? "#ffff00" : "#333300");
        QCOMPARE(QString::fromUtf8(fills.red), red ? "#ff0000" : "#330000");
    }

    // ---- AUTO light -------------------------------------------------------------

    void auto_light_starts_grey() {
        // Before the first report the light looks the same as for a standing axis, and its blink
        // phase is off.
        const AutoLight light;
        QCOMPARE(QString::fromUtf8(light.look().colour), "#404040");
        QCOMPARE(QString::fromUtf8(light.look().caption), "AUTO");
        QVERIFY(!light.moving());
        QVERIFY(!light.blink_on());
    }

    // Reports: '-' standing, 'm' moving, 'f' fault standing, 'F' fault and moving.
    void auto_light_data() {
        QTest::addColumn<QString>("reports");
        QTest::addColumn<QStringList>("looks");
        const QString grey = "#404040 AUTO";
        const QString yellow = "#ffff00 AUTO\nFahrt";
        const QString dark_yellow = "#999900 AUTO\nFahrt";
        const QString red = "#ff0000 FEHLER";
        const QString dark_red = "#660000 FEHLER";
        QTest::newRow("standing") << "--" << QStringList{grey, grey};
        // The phase flips with each report, not with a timer, and the first moving report is
        // bright. The blink rate therefore follows the rate of the reports.
        QTest::newRow("moving blinks per report")
            << "mmmm" << QStringList{yellow, dark_yellow, yellow, dark_yellow};
        // If a standing report flipped the phase like the others, the last report would come out
        // dark.
        QTest::newRow("standing starts the phase again")
            << "mm-m" << QStringList{yellow, dark_yellow, grey, yellow};
        // Here a standing report that merely paused the phase would leave the last report dark.
        // Together with the row above this shows that standing resets the phase.
        QTest::newRow("standing after the bright phase")
            << "m-m" << QStringList{yellow, grey, yellow};
        QTest::newRow("fault blinks per report") << "fff" << QStringList{red, dark_red, red};
        // With both flags set the fault decides colour and caption, and the phase still flips once
        // per report.
        QTest::newRow("fault while moving shows the fault") << "FF" << QStringList{red, dark_red};
        // Moving and fault share one phase: the moving report took the bright half, so the fault
        // starts with the dark one.
        QTest::newRow("fault continues the moving phase") << "mf" << QStringList{yellow, dark_red};
        // Two moving reports use up a full cycle, so the fault starts bright.
        QTest::newRow("fault after two moving reports")
            << "mmf" << QStringList{yellow, dark_yellow, red};
        QTest::newRow("moving continues the fault phase") << "fm" << QStringList{red, dark_yellow};
        QTest::newRow("fault cleared while standing")
            << "ff-m" << QStringList{red, dark_red, grey, yellow};
    }
    void auto_light() {
        QFETCH(QString, reports);
        QFETCH(QStringList, looks);
        // looks is indexed by the position in reports, so the lengths must agree before the loop.
        QCOMPARE(reports.size(), looks.size());
        AutoLight light;
        for (qsizetype i = 0; i < reports.size(); ++i) {
            const QChar c = reports[i];
            // 'F' sets both flags, which is why it appears in both tests.
            const bool moving = c == 'm' || c == 'F';
            const bool fault = c == 'f' || c == 'F';
            const LightLook look = light.on_status(moving, fault);
            const QString got =
                QString::fromUtf8(look.colour) + ' ' + QString::fromUtf8(look.caption);
            QVERIFY2(
                got == looks[i],
                qPrintable(
                    QStringLiteral("report %1: got %2, expected %3").arg(i).arg(got, looks[i])));
            // Reading the look again must not advance the blink phase; only on_status() may do
            // that.
            QVERIFY(light.look() == look);
            // Only moving without a fault counts as moving for the light.
            QCOMPARE(light.moving(), c == 'm');
        }
    }

    // ---- USB watchdog -----------------------------------------------------------

    void watchdog_timing() {
        // The table below is laid out around these values: most of its time-out cases lie just on
        // either side of 2000 ms after a report.
        QCOMPARE(STATUS_TIMEOUT, 2000ms);
        QCOMPARE(WATCHDOG_TICK, 500ms);
    }

    void usb_starts_disconnected() {
        // With no report and no tick yet, the watchdog is disconnected instead of timed out.
        const UsbWatchdog dog;
        QCOMPARE(dog.state(), UsbWatchdog::State::Disconnected);
        QVERIFY(!dog.blink_on());
        QCOMPARE(QString::fromUtf8(dog.look().colour), "#404040");
        QCOMPARE(QString::fromUtf8(dog.look().caption), "USB");
    }

    void usb_look_data() {
        // The watchdog's state has no meta-type declaration above, so the column holds it as an
        // int and usb_look() casts it back.
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("blink");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("caption");
        const int D = int(UsbWatchdog::State::Disconnected);
        const int O = int(UsbWatchdog::State::Ok);
        const int T = int(UsbWatchdog::State::Timeout);
        QTest::newRow("disconnected") << D << false << "#404040"
                                      << "USB";
        QTest::newRow("ok") << O << false << "#00aa00"
                            << "USB OK";
        // The blink flag picks between the two reds in the time-out state.
        QTest::newRow("timeout bright") << T << true << "#ff0000"
                                        << "USB\nTimeout";
        QTest::newRow("timeout dark") << T << false << "#990000"
                                      << "USB\nTimeout";
    }
    void usb_look() {
        QFETCH(int, state);
        QFETCH(bool, blink);
        QFETCH(QString, colour);
        QFETCH(QString, caption);
        // look_for() is static and works from its arguments, so each state can be checked without
        // bringing a watchdog into it.
        const LightLook look = UsbWatchdog::look_for(UsbWatchdog::State(state), blink);
        QCOMPARE(QString::fromUtf8(look.colour), colour);
        QCOMPARE(QString::fromUtf8(look.caption), caption);
    }

    // After each step the light reads: "grey", "ok", "timeout+" (bright) or
    // "timeout-" (dark). Times in ms from an arbitrary steady-clock point.
    void usb_watchdog_data() {
        // reads holds one entry per step. A watchdog that never got a report has no age to
        // measure, so the first row expects a time-out from its first tick.
        QTest::addColumn<WatchScript>("steps");
        QTest::addColumn<QStringList>("reads");
        QTest::newRow("fresh connection without a report times out at the first tick")
            << WatchScript{tick(0), tick(500), tick(1000)}
            << QStringList{"timeout+", "timeout-", "timeout+"};
        // The limit itself still passes: an age of exactly 2000 ms is ok, 2100 ms is not. After
        // that each tick flips the phase, bright at 2100, dark at 2600, bright at 3100.
        QTest::newRow("1.9 s and 2.0 s without a report are fine, 2.1 s is a time-out")
            << WatchScript{report(0), tick(1900), tick(2000), tick(2100), tick(2600), tick(3100)}
            << QStringList{"ok", "ok", "ok", "timeout+", "timeout-", "timeout+"};
        // The age counts from the newest report: 4600 - 2700 = 1900 ms is still ok, 4800 - 2700 =
        // 2100 ms is not.
        QTest::newRow("a new report recovers; the clock starts again")
            << WatchScript{report(0), tick(2500), report(2700), tick(3000), tick(4600), tick(4800)}
            << QStringList{"ok", "timeout+", "ok", "ok", "ok", "timeout+"};
        // The report at 2700 also clears the phase, so the time-out at 4900, 2200 ms later, begins
        // bright again.
        QTest::newRow("recovery from the dark phase; the next time-out starts bright")
            << WatchScript{report(0), tick(2100), tick(2600), report(2700), tick(4900)}
            << QStringList{"ok", "timeout+", "timeout-", "ok", "timeout+"};
        // The last report is at 2000, so the tick at 3500 sees 1500 ms and the one at 4100 sees
        // 2100 ms.
        QTest::newRow("reports keep the light ok")
            << WatchScript{report(0),    tick(500),  report(1000), tick(1500),
                           report(2000), tick(3500), tick(4100)}
            << QStringList{"ok", "ok", "ok", "ok", "ok", "ok", "timeout+"};
        QTest::newRow("disconnect from ok")
            << WatchScript{report(0), port_closed(), tick_no_port(500)}
            << QStringList{"ok", "grey", "grey"};
        // Closing must clear the blink flag too, otherwise the light would read "grey (blink on)".
        QTest::newRow("disconnect in the bright time-out phase")
            << WatchScript{tick(0), port_closed(), tick_no_port(500)}
            << QStringList{"timeout+", "grey", "grey"};
        // on_status() does not ask whether a port is open, so a late report turns the light ok;
        // the next tick without a port puts it back to grey.
        QTest::newRow("a report drained after closing shows ok until the next tick")
            << WatchScript{port_closed(), report(100), tick_no_port(500)}
            << QStringList{"grey", "ok", "grey"};
        // A tick without a port is enough to leave the time-out, even if on_disconnected() was not
        // called.
        QTest::newRow("a tick without port ends the time-out")
            << WatchScript{tick(0), tick(500), tick_no_port(1000), tick_no_port(1500)}
            << QStringList{"timeout+", "timeout-", "grey", "grey"};
        // The report at 0 is remembered across the disconnect. Up to 2000 ms it is not stale, so
        // ticks with an open port leave the light grey; they do not turn it ok, as that takes a
        // new report. At 2500 the time-out starts.
        QTest::newRow("reconnecting soon after a report stays grey until it is stale")
            << WatchScript{report(0),  port_closed(), tick(1000), tick(1500),
                           tick(2000), tick(2500),    tick(3000)}
            << QStringList{"ok", "grey", "grey", "grey", "grey", "timeout+", "timeout-"};
        // The remembered report is 10000 ms old at the first tick with a port, so there is no grey
        // period this time.
        QTest::newRow("reconnecting long after a report times out at once")
            << WatchScript{report(0), port_closed(), tick_no_port(500), tick(10000)}
            << QStringList{"ok", "grey", "grey", "timeout+"};
    }
    void usb_watchdog() {
        QFETCH(WatchScript, steps);
        QFETCH(QStringList, reads);
        // Protects the indexing of reads in the loop.
        QCOMPARE(qsizetype(steps.size()), reads.size());
        UsbWatchdog dog;
        // The time of the last report is kept across ticks and disconnects.
        std::optional<SteadyTime> last_report;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const WatchStep& s = steps[i];
            // Time is made up from the script, so no step waits and the results do not depend on
            // the speed of the machine.
            const SteadyTime at = T0 + std::chrono::milliseconds(s.ms);
            switch (s.kind) {
            case WatchStep::Kind::Status:
                dog.on_status(at);
                last_report = at;
                break;
            case WatchStep::Kind::Tick:
                dog.tick(at, true);
                break;
            case WatchStep::Kind::TickNoPort:
                dog.tick(at, false);
                break;
            // last_report is left as it is, because the watchdog is expected to keep the time of
            // the last report when the port closes.
            case WatchStep::Kind::Disconnect:
                dog.on_disconnected();
                break;
            }
            QString got;
            // Outside a time-out the blink flag must be off. A leftover flag adds "(blink on)" to
            // the text, which no row expects, so the step fails.
            switch (dog.state()) {
            case UsbWatchdog::State::Disconnected:
                got = dog.blink_on() ? "grey (blink on)" : "grey";
                break;
            case UsbWatchdog::State::Ok:
                got = dog.blink_on() ? "ok (blink on)" : "ok";
                break;
            case UsbWatchdog::State::Timeout:
                got = dog.blink_on() ? "timeout+" : "timeout-";
                break;
            }
            QVERIFY2(got == reads[qsizetype(i)],
                     qPrintable(QStringLiteral("step %1: got %2, expected %3")
                                    .arg(i)
                                    .arg(got, reads[qsizetype(i)])));
            // The current look must follow from state and phase alone.
            QVERIFY(dog.look() == UsbWatchdog::look_for(dog.state(), dog.blink_on()));
            // Before the first report both sides are empty, which also compares equal.
            QVERIFY2(dog.last_status() == last_report,
                     qPrintable(QStringLiteral("step %1").arg(i)));
        }
    }
};

// Runs the tests with an event loop but without a GUI application, so no display is needed. The
// generated file below belongs to the Q_OBJECT class, which is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestAxisLogic)
#include "test_axis_logic.moc"
