// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// One open connection to the controller. A receiver thread owns the serial port for
// the whole connection: it opens it, reads as soon as bytes arrive, cuts and parses
// lines and puts the records on the status queue, and writes the commands handed to
// it in the order they were sent. The GUI thread never waits for the port (opening
// aside, and that at most OPEN_WAIT_MS) and never touches the port object itself.
//
// Each connection has its own receiver, port and running flag, so a receiver that
// is still winding down can never read, write or flag a later connection.

#include "link/status_queue.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <future>
#include <memory>

namespace zachs {

class ReceiverWorker;

// Wall-clock seconds since the epoch: the time stamp the receiver gives each
// record it puts on the queue.
double wall_clock_seconds();

class SerialConnection {
public:
    // How long open() waits for the receiver thread to open the port.
    static constexpr int OPEN_WAIT_MS = 2500;
    // The cause open() gives when the port has not opened in that time.
    static QString open_timeout_text();

    // Opens `port_name` at 115200 8N1 without flow control. On failure returns
    // nullptr and puts the serial facility's description into `error`.
    //
    // Waits at most OPEN_WAIT_MS for the receiver thread's open: a driver that does
    // not answer must not freeze the window. When the open takes longer, returns
    // nullptr with open_timeout_text() and gives that receiver up: it adds nothing
    // to the queue, closes the port once its open returns and then ends by itself.
    // A given-up receiver no longer counts as one of the queue's (it never touches
    // the queue), and no later open waits for it.
    //
    // `receiver_started`, when given, is called with the new receiver thread after
    // it has started and before the open is handed to it (tests hold it up there).
    static std::unique_ptr<SerialConnection>
    open(const QString& port_name, StatusQueue& queue, QString* error,
         const std::function<void(QThread*)>& receiver_started = {});

    // Closes like close().
    ~SerialConnection();
    SerialConnection(const SerialConnection&) = delete;
    SerialConnection& operator=(const SerialConnection&) = delete;

    // Hands the bytes to the receiver thread, which writes them in one write.
    // Never blocks; failures are ignored. The receiver holds a shallow copy until
    // it has written them: bytes from QByteArray::fromRawData() must stay valid
    // that long.
    void write(const QByteArray& bytes);

    // Stops the receiver (it adds no record after this returns), closes the port on
    // its thread and lets the thread end by itself. Does not wait. Idempotent.
    void close();

    // True while the receiver reads; false after close() or after a read failed
    // (a hang-up of the peer, the adapter unplugged).
    bool receiver_running() const { return running_->load(std::memory_order_acquire); }
    const std::shared_ptr<std::atomic<bool>>& running_flag() const { return running_; }

    QThread* thread() const { return thread_; }
    const QString& port_name() const { return port_name_; }

    // Waits at most `timeout_ms` in all until every receiver thread started for
    // `queue` has ended: those of connections closed earlier, which end by
    // themselves, and that of a failed open (not one given up while opening). The
    // owner of the queue closes its open connection and then calls this before the
    // queue goes away: a receiver still winding down takes the queue's lock once
    // more before it sees that it was stopped. Sends nothing. Returns true when none
    // is left. GUI thread only.
    static bool join_receivers(const StatusQueue& queue, int timeout_ms);

    // Ends every receiver thread still alive and waits for each at most
    // `timeout_ms`: used on the way out so no thread outlives the application
    // object. Sends nothing. GUI thread only, like live_receivers().
    static void shutdown_all(int timeout_ms = 1000);

    // Number of receiver threads not yet finished, in all or of those started for
    // `queue` and not given up while opening (for tests and benchmarks).
    static int live_receivers();
    static int live_receivers(const StatusQueue& queue);

private:
    SerialConnection() = default;

    QString port_name_;
    StatusQueue* queue_ = nullptr;
    std::shared_ptr<std::atomic<bool>> running_ = std::make_shared<std::atomic<bool>>(false);
    QPointer<QThread> thread_;
    ReceiverWorker* worker_ = nullptr;
    // Set right after the shutdown request has been handed to the receiver; the
    // receiver thread ends only then.
    std::promise<void> shutdown_handed_over_;
    bool closed_ = false;
};

} // namespace zachs
