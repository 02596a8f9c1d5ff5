#include "link/serial_connection.h"

#include "link/receiver_handoff.h"
#include "link/receiver_worker.h"

#include <QMetaObject>
#include <QPointer>
#include <QSerialPort>
#include <QThread>

#include <chrono>
#include <future>
#include <utility>

namespace zachs {

double wall_clock_seconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

namespace {
// Receiver threads started by this program, so it can end them on the way out.
// Only the GUI thread touches this list; a finished thread deletes itself later
// and its entry becomes null.
QList<QPointer<QThread>>& receiver_threads() {
    static QList<QPointer<QThread>> threads;
    return threads;
}
// Receivers of closed connections that may still be releasing their port.
QList<QPointer<QThread>>& closing_threads() {
    static QList<QPointer<QThread>> threads;
    return threads;
}
void prune_receiver_threads() {
    auto gone = [](const QPointer<QThread>& t) { return t.isNull() || t->isFinished(); };
    receiver_threads().removeIf(gone);
    closing_threads().removeIf(gone);
}
} // namespace

std::unique_ptr<SerialConnection> SerialConnection::open(const QString& port_name,
                                                         StatusQueue& queue, QString* error) {
    std::unique_ptr<SerialConnection> conn(new SerialConnection());
    conn->port_name_ = port_name;
    conn->queue_ = &queue;

    auto* thread = new QThread();
    thread->setObjectName(QStringLiteral("serial receiver"));
    auto* worker = new ReceiverWorker(queue, conn->running_);
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // A port is opened for exclusive use: a receiver whose connection was just
    // closed must have released its port before a new one is opened, or a quick
    // "Trennen" then "Verbinden" fails with the port still busy. Shutting down takes
    // the old receiver a moment only.
    prune_receiver_threads();
    for (QThread* old : closing_threads())
        if (old)
            old->wait(2000);
    prune_receiver_threads();
    receiver_threads().append(thread);
    thread->start();

    // Running before the port opens, so not a byte read is lost.
    conn->running_->store(true);
    // The port is opened on the receiver thread, which owns it; the GUI thread waits
    // for the outcome of the open only.
    auto outcome = std::make_shared<std::promise<std::pair<bool, std::string>>>();
    std::future<std::pair<bool, std::string>> opened = outcome->get_future();
    QMetaObject::invokeMethod(worker, OpenHandoff{worker, port_name.toStdString(), outcome},
                              Qt::QueuedConnection);
    const auto [ok, err] = opened.get();
    if (!ok) {
        queue.stop_producer(*conn->running_);
        QMetaObject::invokeMethod(worker, ShutdownHandoff{worker}, Qt::QueuedConnection);
        conn->closed_ = true;
        if (error)
            *error = QString::fromStdString(err);
        return nullptr;
    }
    conn->thread_ = thread;
    conn->worker_ = worker;
    return conn;
}

SerialConnection::~SerialConnection() { close(); }

void SerialConnection::write(const QByteArray& bytes) {
    if (closed_)
        return;
    ReceiverWorker* w = worker_;
    QMetaObject::invokeMethod(w, WriteHandoff{w, bytes.toStdString()}, Qt::QueuedConnection);
}

void SerialConnection::close() {
    if (closed_)
        return;
    closed_ = true;
    queue_->stop_producer(*running_);
    // The worker lives until its thread has finished, which happens only after this
    // shutdown request, so the pointer is still valid here.
    ReceiverWorker* w = worker_;
    QMetaObject::invokeMethod(w, ShutdownHandoff{w}, Qt::QueuedConnection);
    closing_threads().append(thread_);
}

bool SerialConnection::close_and_wait(int timeout_ms) {
    close();
    // The thread deletes itself only from the GUI thread's event loop, which does
    // not run while this waits, so the guarded pointer stays good.
    QThread* t = thread_;
    return !t || t->wait(timeout_ms);
}

void SerialConnection::shutdown_all(int timeout_ms) {
    prune_receiver_threads();
    const QList<QPointer<QThread>> threads = receiver_threads();
    receiver_threads().clear();
    closing_threads().clear();
    for (QThread* t : threads) {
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
    prune_receiver_threads();
    return int(receiver_threads().size());
}

} // namespace zachs
