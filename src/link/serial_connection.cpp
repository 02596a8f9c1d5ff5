// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "link/serial_connection.h"

#include "link/open_outcome.h"
#include "link/receiver_handoff.h"
#include "link/receiver_worker.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QPointer>
#include <QSerialPort>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>
#include <utility>

namespace zachs {

double wall_clock_seconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

namespace {
// A receiver thread started by this program and the status queue it appends to.
struct Receiver {
    QPointer<QThread> thread;
    // Null once the receiver was given up while opening: it never touches the queue.
    const StatusQueue* queue = nullptr;
    // Its connection was closed (or never opened): it may still be releasing its
    // port.
    bool closing = false;
    // Its open took longer than OPEN_WAIT_MS; it may hang for much longer.
    bool given_up = false;
};
// Receiver threads started by this program, so the owner of a status queue can
// wait for those of its queue before the queue goes, and the program can end them
// on the way out. Only the GUI thread touches this list; a finished thread deletes
// itself later and its entry becomes null.
QList<Receiver>& receivers() {
    static QList<Receiver> list;
    return list;
}
void prune_receivers() {
    receivers().removeIf(
        [](const Receiver& r) { return r.thread.isNull() || r.thread->isFinished(); });
}
void mark_closing(const QThread* thread) {
    for (Receiver& r : receivers())
        if (thread && r.thread == thread)
            r.closing = true;
}
void mark_given_up(const QThread* thread) {
    for (Receiver& r : receivers())
        if (thread && r.thread == thread) {
            r.closing = true;
            r.given_up = true;
            r.queue = nullptr;
        }
}
} // namespace

QString SerialConnection::open_timeout_text() {
    return QStringLiteral("Zeitüberschreitung beim Öffnen des Ports");
}

std::unique_ptr<SerialConnection>
SerialConnection::open(const QString& port_name, StatusQueue& queue, QString* error,
                       const std::function<void(QThread*)>& receiver_started) {
    std::unique_ptr<SerialConnection> conn(new SerialConnection());
    conn->port_name_ = port_name;
    conn->queue_ = &queue;

    auto* thread = new QThread();
    thread->setObjectName(QStringLiteral("serial receiver"));
    auto* worker =
        new ReceiverWorker(queue, conn->running_, conn->shutdown_handed_over_.get_future());
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // A port is opened for exclusive use: a receiver whose connection was just
    // closed must have released its port before a new one is opened, or a quick
    // "Trennen" then "Verbinden" fails with the port still busy. Shutting down takes
    // the old receiver a moment only. One given up while opening may hang for
    // much longer: it is not waited for.
    prune_receivers();
    for (const Receiver& old : receivers())
        if (old.closing && !old.given_up && old.thread)
            old.thread->wait(2000);
    prune_receivers();
    receivers().append(Receiver{thread, &queue});
    thread->start();

    // Running before the port opens, so not a byte read is lost.
    conn->running_->store(true);
    if (receiver_started)
        receiver_started(thread);
    // The port is opened on the receiver thread, which owns it; the GUI thread waits
    // for the outcome of the open only, and not longer than OPEN_WAIT_MS.
    auto outcome = std::make_shared<OpenOutcome>();
    QMetaObject::invokeMethod(worker, OpenHandoff{worker, port_name.toStdString(), outcome},
                              Qt::QueuedConnection);
    const std::optional<OpenOutcome::Result> opened =
        outcome->wait_or_give_up(std::chrono::milliseconds(OPEN_WAIT_MS));
    const bool in_time = opened.has_value();
    const bool ok = in_time && opened->ok;
    if (!ok) {
        // A receiver given up never starts reading (see OpenHandoff). The shutdown
        // request waits behind the open: it closes the port as soon as the open
        // returns and ends the thread.
        queue.stop_producer(*conn->running_);
        QMetaObject::invokeMethod(worker, ShutdownHandoff{worker}, Qt::QueuedConnection);
        conn->shutdown_handed_over_.set_value();
        if (in_time)
            mark_closing(thread);
        else
            mark_given_up(thread);
        conn->closed_ = true;
        if (error)
            *error = in_time ? QString::fromStdString(opened->error) : open_timeout_text();
        return nullptr;
    }
    conn->thread_ = thread;
    conn->worker_ = worker;
    return conn;
}

SerialConnection::~SerialConnection() {
    close();
}

void SerialConnection::write(const QByteArray& bytes) {
    if (closed_)
        return;
    ReceiverWorker* w = worker_;
    QMetaObject::invokeMethod(w, WriteHandoff{w, bytes}, Qt::QueuedConnection);
}

void SerialConnection::close() {
    if (closed_)
        return;
    closed_ = true;
    queue_->stop_producer(*running_);
    // The worker lives until its thread has finished, which happens only after this
    // shutdown request has been handed over, so the pointer is still valid here.
    ReceiverWorker* w = worker_;
    QMetaObject::invokeMethod(w, ShutdownHandoff{w}, Qt::QueuedConnection);
    shutdown_handed_over_.set_value();
    mark_closing(thread_);
}

bool SerialConnection::join_receivers(const StatusQueue& queue, int timeout_ms) {
    prune_receivers();
    // The threads delete themselves only from the GUI thread's event loop, which
    // does not run while this waits, so the guarded pointers stay good.
    const QDeadlineTimer deadline(timeout_ms);
    bool all_ended = true;
    for (const Receiver& r : receivers())
        if (r.queue == &queue && r.thread && !r.thread->wait(deadline))
            all_ended = false;
    prune_receivers();
    return all_ended;
}

void SerialConnection::shutdown_all(int timeout_ms) {
    prune_receivers();
    const QList<Receiver> list = receivers();
    receivers().clear();
    for (const Receiver& r : list) {
        QThread* t = r.thread;
        if (!t)
            continue;
        // Ending the event loop finishes the thread; the worker, and with it the
        // port, is deleted as the thread finishes.
        t->quit();
        if (t->wait(timeout_ms))
            delete t;
    }
}

int SerialConnection::live_receivers() {
    prune_receivers();
    return int(receivers().size());
}

int SerialConnection::live_receivers(const StatusQueue& queue) {
    prune_receivers();
    return int(std::count_if(receivers().cbegin(), receivers().cend(),
                             [&](const Receiver& r) { return r.queue == &queue; }));
}

} // namespace zachs
