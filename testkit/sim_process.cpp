// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "testkit/sim_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace zachs::testkit {

namespace {
constexpr qsizetype STDERR_KEEP = 1 << 20;
}

SimProcess::SimProcess()
    : process_(std::make_unique<QProcess>()), env_(QProcessEnvironment::systemEnvironment()) {
    QObject::connect(process_.get(), &QProcess::readyReadStandardOutput, process_.get(),
                     [this] { read_output(); });
    QObject::connect(process_.get(), &QProcess::readyReadStandardError, process_.get(),
                     [this] { read_output(); });
}

SimProcess::~SimProcess() {
    stop();
}

void SimProcess::set_env(const QString& name, const QString& value) {
    env_.insert(name, value);
}

void SimProcess::read_output() const {
    if (!process_->isOpen() || reading_)
        return;
    // Take in what the simulator has written even when no event loop ran since:
    // a zero wait only looks at the pipes. It emits readyRead, which calls back
    // here; the flag keeps that from nesting.
    reading_ = true;
    if (process_->state() == QProcess::Running) {
        for (int i = 0; i < 64 && process_->waitForReadyRead(0); ++i) {
        }
    }
    reading_ = false;
    const QByteArray err = process_->readAllStandardError();
    if (!err.isEmpty()) {
        stderr_ += err;
        if (stderr_.size() > STDERR_KEEP)
            stderr_.remove(0, stderr_.size() - STDERR_KEEP);
    }
    const QByteArray out = process_->readAllStandardOutput();
    if (out.isEmpty())
        return;
    stdout_buffer_ += out;
    qsizetype nl;
    while ((nl = stdout_buffer_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(stdout_buffer_.left(nl));
        stdout_buffer_.remove(0, nl + 1);
        if (line.startsWith(QLatin1String("PORT ")) && port_.isEmpty()) {
            port_ = line.mid(5);
            continue;
        }
        output_.append(line);
        if (line.startsWith(QLatin1String("CMD ")))
            commands_.append(line.mid(4));
    }
}

void SimProcess::pump(int ms) {
    if (ms <= 0)
        ms = 1;
    if (!QCoreApplication::instance()) {
        process_->waitForReadyRead(ms);
        read_output();
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(process_.get(), &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
    QObject::connect(process_.get(), &QProcess::finished, &loop, &QEventLoop::quit);
    timer.start(ms);
    if (running())
        loop.exec();
    read_output();
}

bool SimProcess::start(const QStringList& extra_args, int timeout_ms) {
    stop();
    stdout_buffer_.clear();
    stderr_.clear();
    port_.clear();
    commands_.clear();
    output_.clear();
    last_error_.clear();
    pid_ = 0;

    const QString program = qEnvironmentVariable("ZACHS_SIM");
    if (program.isEmpty()) {
        last_error_ = QStringLiteral("ZACHS_SIM is not set");
        return false;
    }
    QStringList args = extra_args;
    const bool publish_named = args.contains(QLatin1String("--link-dir")) ||
                               args.contains(QLatin1String("--publish")) ||
                               args.contains(QLatin1String("--no-publish"));
    if (!publish_named)
        args << QStringLiteral("--no-publish");
    if (!args.contains(QLatin1String("--exit-on-stdin-eof")))
        args << QStringLiteral("--exit-on-stdin-eof");

    process_->setProcessEnvironment(env_);
    process_->start(program, args);
    const QDeadlineTimer deadline(timeout_ms);
    if (!process_->waitForStarted(std::max(1, timeout_ms))) {
        last_error_ = QStringLiteral("cannot start %1: %2").arg(program, process_->errorString());
        return false;
    }
    pid_ = process_->processId();
    while (port_.isEmpty()) {
        read_output();
        if (!port_.isEmpty())
            break;
        if (!running()) {
            read_output();
            last_error_ = QStringLiteral("the simulator ended before its PORT line: %1")
                              .arg(QString::fromUtf8(stderr_));
            return false;
        }
        if (deadline.hasExpired()) {
            last_error_ = QStringLiteral("no PORT line within %1 ms").arg(timeout_ms);
            stop();
            return false;
        }
        pump(static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, 50)));
    }
    return true;
}

QString SimProcess::port() const {
    read_output();
    return port_;
}

QStringList SimProcess::commands() const {
    read_output();
    return commands_;
}

int SimProcess::count_command(const QString& cmd) const {
    read_output();
    return static_cast<int>(commands_.count(cmd));
}

QStringList SimProcess::output() const {
    read_output();
    return output_;
}

void SimProcess::clear_commands() {
    read_output();
    commands_.clear();
    output_.clear();
}

bool SimProcess::wait_for_command(const QString& cmd, int timeout_ms) {
    const QDeadlineTimer deadline(timeout_ms);
    for (;;) {
        read_output();
        if (commands_.contains(cmd))
            return true;
        if (!running() || deadline.hasExpired())
            return false;
        pump(static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, 50)));
    }
}

void SimProcess::control(const QString& line) {
    if (!running())
        return;
    process_->write(line.toUtf8() + '\n');
    // Pipes to a child are written from the event loop; push it out now so the
    // line arrives even if the caller blocks next.
    process_->waitForBytesWritten(1000);
}

void SimProcess::close_stdin() {
    process_->closeWriteChannel();
}

void SimProcess::stop() {
    if (process_->state() == QProcess::NotRunning) {
        read_output();
        return;
    }
    if (process_->state() == QProcess::Running)
        control(QStringLiteral("quit"));
    if (!wait_for_exit(3000)) {
        process_->kill();
        process_->waitForFinished(2000);
    }
    read_output();
}

bool SimProcess::running() const {
    return process_->state() != QProcess::NotRunning;
}

bool SimProcess::wait_for_exit(int timeout_ms) {
    const QDeadlineTimer deadline(timeout_ms);
    while (running()) {
        if (deadline.hasExpired())
            return false;
        if (!QCoreApplication::instance()) {
            process_->waitForFinished(
                static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
            continue;
        }
        pump(static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, 50)));
    }
    read_output();
    return true;
}

int SimProcess::exit_code() const {
    if (pid_ == 0 || running() || process_->exitStatus() != QProcess::NormalExit)
        return -1;
    return process_->exitCode();
}

qint64 SimProcess::pid() const {
    return pid_;
}

QString SimProcess::stderr_text() const {
    read_output();
    return QString::fromUtf8(stderr_);
}

} // namespace zachs::testkit
