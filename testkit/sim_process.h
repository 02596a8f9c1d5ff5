// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// Runs the controller simulator (the binary named by the environment variable
// ZACHS_SIM) as a child process for a test: waits for its port, collects the
// commands it reports on stdout and feeds it control lines on stdin.
//
// Every wait runs the Qt event loop in short slices, so widgets, timers and the
// panel's own connection keep working while a test waits for the simulator.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

namespace zachs::testkit {

class SimProcess {
public:
    SimProcess();
    // Stops the simulator like stop().
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Sets an environment variable for the next start() (on top of the test's own
    // environment).
    void set_env(const QString& name, const QString& value);

    // Starts the simulator with `extra_args`, adding --no-publish unless the
    // arguments name --link-dir, --publish or --no-publish, and --exit-on-stdin-eof so a crashed
    // test leaves no simulator behind. Returns true once the PORT line is there; false when
    // ZACHS_SIM is unset, the program does not start, exits or says nothing
    // within `timeout_ms` (the reason is in last_error()).
    bool start(const QStringList& extra_args = {}, int timeout_ms = 5000);

    // The slave path from the PORT line; empty before start() succeeded.
    QString port() const;

    // Every command reported so far ("S", "V0.75", "G98765"), oldest first,
    // since start() or the last clear_commands().
    QStringList commands() const;
    int count_command(const QString& cmd) const;
    // Every line of the simulator's standard output after PORT ("CMD S",
    // "STALL 2000", "STALL end", ...), oldest first, since start() or the last
    // clear_commands().
    QStringList output() const;
    // Forgets the commands and output lines so far.
    void clear_commands();

    // True as soon as commands() holds `cmd` (also when it came before the call);
    // false after `timeout_ms` or when the simulator ended.
    bool wait_for_command(const QString& cmd, int timeout_ms);

    // Writes `line` and a line feed to the simulator's stdin.
    void control(const QString& line);

    // Closes the simulator's stdin (it exits, having been started with
    // --exit-on-stdin-eof).
    void close_stdin();

    // Sends "quit" and waits for the exit; kills the process after 3 s. Safe to
    // call more than once and when the simulator has already ended.
    void stop();

    // True while the simulator process runs.
    bool running() const;
    // Waits until the process has ended; true when it did within `timeout_ms`.
    bool wait_for_exit(int timeout_ms);
    // The exit code after a normal exit; -1 while running, before any start and
    // after a crash.
    int exit_code() const;

    qint64 pid() const;
    QString last_error() const { return last_error_; }
    // All the simulator wrote to stderr so far.
    QString stderr_text() const;

    // Runs the event loop for up to `ms` milliseconds, returning early when the
    // simulator writes something or ends.
    void pump(int ms);

private:
    void read_output() const;

    // The process lives behind a pointer so const accessors can take in output
    // that is already buffered.
    std::unique_ptr<QProcess> process_;
    QProcessEnvironment env_;
    mutable bool reading_ = false;
    mutable QByteArray stdout_buffer_;
    mutable QByteArray stderr_;
    mutable QString port_;
    mutable QStringList commands_;
    mutable QStringList output_;
    QString last_error_;
    qint64 pid_ = 0;
};

} // namespace zachs::testkit
