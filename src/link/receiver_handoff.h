// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The requests the GUI thread hands to a receiver thread through Qt's event queue:
// open the port, write bytes, shut down. They live in this header of their own so
// that tools (a profiler, the thread sanitizer's suppressions) can name the hand-off
// by file.

#include "link/open_outcome.h"
#include "link/receiver_worker.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <utility>

namespace zachs {

// The port name travels as a standard string. Reading starts only when the GUI
// thread still waits for the outcome; a receiver given up keeps the port until the
// shutdown request queued behind this one closes it.
struct OpenHandoff {
    ReceiverWorker* worker;
    std::string port_name; // UTF-8
    std::shared_ptr<OpenOutcome> outcome;
    void operator()() const {
        QString err;
        const bool ok = worker->open_port(QString::fromStdString(port_name), &err);
        if (outcome->report(ok, err.toStdString()) && ok)
            worker->start_reading();
    }
};

// A command travels as the QByteArray it was sent as: implicitly shared, with an
// atomic reference count, so handing it over copies no bytes, and whichever thread
// lets go of it last frees it.
struct WriteHandoff {
    ReceiverWorker* worker;
    QByteArray bytes;
    void operator()() const { worker->write(bytes); }
};

struct ShutdownHandoff {
    ReceiverWorker* worker;
    void operator()() const { worker->shutdown(); }
};

} // namespace zachs
