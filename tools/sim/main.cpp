// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// zachs-sim: simulates the Z axis controller board on a pseudo-terminal, so the
// panel (or a test) can connect to it like to the real USB serial port.
//
// This file reads the options; simulator.h has the simulator itself.

#include "simulator.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using zachs::sim::errno_text;
using zachs::sim::install_signals;
using zachs::sim::log;
using zachs::sim::Options;
using zachs::sim::parse_int;
using zachs::sim::Simulator;

// A raw string, so quotes and line breaks stand as typed; the text must not contain a closing
// parenthesis directly followed by a double quote, which would end it. The limits, speeds and step
// counts are written out by hand and have to be kept in step with the constants in Axis, for
// example 316049 for UPPER_LIMIT and 0.05..1.10 for the speed range.
constexpr const char* HELP = R"(Usage: zachs-sim [options]

Simulates the Z axis controller board on a pseudo-terminal (115200 8N1, raw).
stdout: "PORT <slave path>" first, then "CMD <command>" for every command received
(S U u D d Q H L V<speed> G<steps>), and "STALL <ms>" / "STALL end" where the line
stalls and moves again (control line stall). Diagnostics go to stderr.

Port:
  --link-dir DIR         publish the link sim-<pid> -> <slave path> in DIR
                         (default: $XDG_RUNTIME_DIR/zachs-sim if that is a folder,
                         else /tmp/zachs-sim-<uid>; created with mode 0700).
                         Links sim-<pid> of processes that are gone are removed.
  --no-publish           create no link
  --publish              create the link (the default; undoes --no-publish)
  --stale-ms N           when 2 KiB or more lie unread in the port and nobody
                         takes any of it for N ms, the unread output is discarded,
                         so a panel that opens the port later does not read old
                         lines first (default 250; 0 keeps everything)

Axis:
  --start-pos N          step counter at power-on (default 12345); not homed
  --time-scale F         factor on every motion speed (default 1.0)
  --period-ms N          status line period in ms (default 100)

Faults (each also as a control line on stdin, see below):
  --silence              send no status lines
  --flood                send a status line every millisecond
  --garbage              send random bytes (0x00-0xFF, some line feeds)
                         continuously, as fast as the port takes them
  --overlong N           at start, send N bytes 'X' without a line feed, then one
  --err TEXT             at start, send "ERR;TEXT"
  --hangup-after-ms N    N ms after start, hang up: close the port, remove the
                         link, exit 0
  --reset-after-ms N     N ms after start, reset the controller
  --at MS LINE           MS ms after start, run the control line LINE (repeatable)

Other:
  --seed N               seed for the random bytes (default: random)
  --exit-on-stdin-eof    exit when stdin ends (default: stop reading stdin)
  --help                 this text

Control lines on stdin, one per line:
  silence on|off         stop / resume status lines
  flood on|off           status lines every millisecond / at the period again
  garbage on|off         random bytes continuously / stop them
  garbage N              N random bytes once
  overlong N             N bytes without a line feed, then a line feed
  err TEXT               send "ERR;TEXT"
  raw TEXT               send TEXT and a line feed verbatim
  fault-flag on|off      the status lines report a fault (fault flag 1) while the
                         axis goes on moving and taking commands / only the
                         axis's own fault again
  period N               status period N ms
  reset                  controller reset
  hangup                 hang up and exit 0
  hangup-mid-line        send half a status line, give the reader up to 1 s to
                         take it, then hang up and exit 0
  stall N                stall the line for N ms: it takes none of the panel's
                         bytes (tcflow TCOOFF on the slave: the panel's writes
                         wait), then moves again (TCOON) and they arrive; status
                         lines still go out meanwhile. A stall during a stall
                         ends N ms after the later one
  quit                   exit 0
SIGINT, SIGTERM and SIGHUP exit with 128 + signal number; the link is removed on
every way out.

The controller:
  Status "STATUS;<state>;<moving>;<fault>;<end1>;<end2>;<pos>" at the period;
  states STATE_IDLE (not homed), STATE_NORMAL (homed), STATE_HOMING, STATE_BACKOFF,
  STATE_SERVICE, STATE_FAULT. End switch 1 trips 1000 steps below the homed zero,
  end switch 2 at 40 cm (316049 steps) above it.
  S stops any motion (an aborted homing leaves the axis not homed). U/D jog up/down
  at the set speed until u/d (u ends an up-jog only, d a down-jog only); jogging
  into an end switch stops there with STATE_FAULT. While faulted every motion
  command is ignored; Q clears the fault. H: down at 2 cm/s to end switch 1
  (STATE_HOMING), up 1000 steps at 0.25 cm/s (STATE_BACKOFF), counter := 0,
  STATE_NORMAL. L: STATE_SERVICE, up 0.5 cm at the set speed and back. During
  homing and service U, D, H and L are ignored; G during homing answers
  "ERR;NOT_HOMED", during the service function of a homed axis it is ignored.
  V<speed>: speed in cm/s, clamped to 0.05..1.10 (default 1.00); unreadable:
  "ERR;BAD_SPEED". G<steps>: absolute move at the set speed, state unchanged,
  moving 1 until arrival. Not homed: "ERR;NOT_HOMED". A target at or beyond an end
  switch: "ERR;LIMIT", no motion. Unreadable: "ERR;BAD_TARGET".
  A reset stops motion, clears a fault, loses homing (STATE_IDLE) and sets the
  speed back to 1.00; the counter keeps its value.
)";

// Goes through the arguments from left to right and gives up at the first bad one, after logging
// why. A repeated option overwrites its earlier value, so the last of --publish and --no-publish
// counts, but --err and --at add to their lists. An empty result means bad usage; a request for
// help is reported through the help flag instead.
std::optional<Options> parse_options(int argc, char** argv, bool& help) {
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    // Logs the reason and hands back the empty result, so a branch can refuse its option in a
    // single return.
    auto fail = [](const std::string& text) -> std::optional<Options> {
        log(text + " (see --help)");
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The reference keeps naming the option even after value() has moved i on, since args
        // itself is not changed in the loop.
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like and moves i past it, so the loop does not
        // read it as an option: "--err --flood" sends the text "--flood" and does not turn on
        // flooding.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        // The minimum itself is allowed. Out is written only once the number has been read and
        // checked.
        auto number = [&](long long& out, long long min) {
            std::string v;
            if (!value(v))
                return false;
            auto n = parse_int(v);
            if (!n || *n < min)
                return false;
            out = *n;
            return true;
        };
        std::string text;
        if (a == "--help" || a == "-h") {
            help = true;
            // Returns at once, so arguments after --help are not looked at, but a bad one before
            // it is still refused.
            return o;
        } else if (a == "--link-dir") {
            if (!value(text) || text.empty())
                return fail("--link-dir needs a folder");
            o.link_dir = text;
        } else if (a == "--no-publish") {
            o.publish = false;
        } else if (a == "--publish") {
            o.publish = true;
        } else if (a == "--stale-ms") {
            if (!number(o.stale_ms, 0))
                return fail("--stale-ms needs a number >= 0");
        } else if (a == "--start-pos") {
            long long n = 0;
            // The lowest 64-bit value as minimum lets negative start positions through. Axis copes
            // with a start outside the travel: it clamps the mechanical position and keeps the
            // difference as the offset of the counter.
            if (!number(n, INT64_MIN))
                return fail("--start-pos needs a whole number");
            o.start_pos = n;
        } else if (a == "--time-scale") {
            if (!value(text))
                return fail("--time-scale needs a number");
            char* end = nullptr;
            o.time_scale = std::strtod(text.c_str(), &end);
            // The end check refuses trailing characters, as in "2x". An empty text passes it, but
            // strtod gives 0 for that and the next test refuses it. Writing that test as !(x >
            // 0.0) also catches NaN, for which x <= 0.0 would be false, and the upper bound keeps
            // out infinity. 1e6 itself is accepted.
            if (end != text.c_str() + text.size() || !(o.time_scale > 0.0) || o.time_scale > 1e6)
                return fail("--time-scale needs a number > 0");
        } else if (a == "--period-ms") {
            // Zero is refused here, unlike for --stale-ms, where 0 has a meaning of its own.
            if (!number(o.period_ms, 1))
                return fail("--period-ms needs a number >= 1");
        } else if (a == "--silence") {
            o.silence = true;
        } else if (a == "--flood") {
            o.flood = true;
        } else if (a == "--garbage") {
            o.garbage = true;
        } else if (a == "--overlong") {
            if (!number(o.overlong, 0))
                return fail("--overlong needs a number >= 0");
        } else if (a == "--err") {
            if (!value(text))
                return fail("--err needs a text");
            // Repeated --err options keep the order of the command line.
            o.errors.push_back(text);
        } else if (a == "--hangup-after-ms") {
            if (!number(o.hangup_after_ms, 0))
                return fail("--hangup-after-ms needs a number >= 0");
        } else if (a == "--reset-after-ms") {
            if (!number(o.reset_after_ms, 0))
                return fail("--reset-after-ms needs a number >= 0");
        } else if (a == "--at") {
            long long ms = 0;
            // The order of the two calls matters: number() takes the time first, then value()
            // takes the control line. That line has to be a single argument, quoted in a shell if
            // it has blanks, as in --at 500 "stall 200". Its wording is not checked here.
            if (!number(ms, 0) || !value(text))
                return fail("--at needs a time in ms and a control line");
            o.scheduled.push_back({ms, text});
        } else if (a == "--seed") {
            long long n = 0;
            if (!number(n, 0))
                return fail("--seed needs a number >= 0");
            // number() has refused negative values, so the cast to unsigned leaves the value as it
            // is.
            o.seed = static_cast<std::uint64_t>(n);
        } else if (a == "--exit-on-stdin-eof") {
            o.exit_on_stdin_eof = true;
        } else {
            // Options are compared as whole words, so "--period-ms=50" ends up here too, as does
            // any stray argument without dashes.
            return fail("unknown option " + a);
        }
    }
    return o;
}

} // namespace

int main(int argc, char** argv) {
    bool help = false;
    const auto opt = parse_options(argc, argv, help);
    // Has to come before the test of opt: with --help, parse_options() returns filled options, and
    // without this branch the simulator would start.
    if (help) {
        std::fputs(HELP, stdout);
        return 0;
    }
    // The reason has already been logged by parse_options(). Status 2 stands for bad usage, 1 for
    // a failure while starting up.
    if (!opt)
        return 2;
    // Done before the port and the link exist: by default these signals end a process without
    // running destructors, so one that came after publishing could leave the link behind.
    if (!install_signals()) {
        log("cannot install signal handlers: " + errno_text());
        return 1;
    }
    Simulator sim(*opt);
    // The port comes before publish() because the link points to the slave path, which has to
    // exist first.
    if (!sim.open_port())
        return 1;
    if (!sim.publish())
        return 1;
    // The return value of run() becomes the exit status; sim is destroyed as main returns.
    return sim.run();
}
