// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "link/receiver_worker.h"

#include "link/serial_connection.h"

#ifdef _WIN32
#include "link/win_serial_port.h"
#else
#include <QDeadlineTimer>
#include <QSocketNotifier>

#include <cerrno>

#include <poll.h>
#include <unistd.h>
#endif

#include <QThread>

#include <string>
#include <string_view>
#include <utility>

namespace zachs {

ReceiverWorker::ReceiverWorker(StatusQueue& queue, std::shared_ptr<std::atomic<bool>> running,
                               std::future<void> shutdown_handed_over)
    : queue_(queue), running_(std::move(running)),
      shutdown_handed_over_(std::move(shutdown_handed_over)) {}

#ifdef _WIN32

bool ReceiverWorker::open_port(const QString& name, QString* error) {
    port_ = new WinSerialPort(this);
    if (!port_->open(name, error)) {
        delete port_;
        port_ = nullptr;
        return false;
    }
    return true;
}

void ReceiverWorker::start_reading() {
    QObject::connect(port_, &WinSerialPort::bytes_arrived, this,
                     [this](const QByteArray& data) { take_bytes(data); });
    QObject::connect(port_, &WinSerialPort::hung_up, this, [this] { on_hung_up(); });
    port_->start_reading();
}

void ReceiverWorker::write(const QByteArray& bytes) {
    // Queued behind the commands still waiting; they leave whole and in order as
    // the line takes them, and this thread never waits for the line. Failures
    // (the line gone) are ignored.
    if (port_)
        port_->write(bytes);
}

void ReceiverWorker::shutdown() {
    if (port_) {
        // Closing lets the commands still waiting leave for a short while (as
        // below for QSerialPort), then drops them with the port.
        port_->disconnect(this);
        port_->close();
        delete port_;
        port_ = nullptr;
    }
    end_thread();
}

void ReceiverWorker::on_hung_up() {
    // The peer hung up or the adapter is gone: the receiver ends silently. The
    // port stays until the connection is closed; writes fail quietly.
    running_->store(false, std::memory_order_release);
}

#else

bool ReceiverWorker::open_port(const QString& name, QString* error) {
    port_ = new QSerialPort(this);
    port_->setPortName(name);
    port_->setBaudRate(QSerialPort::Baud115200);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!port_->open(QIODevice::ReadWrite)) {
        *error = port_->errorString();
        delete port_;
        port_ = nullptr;
        return false;
    }
    port_->clearError();
    write_ready_ = new QSocketNotifier(port_->handle(), QSocketNotifier::Write, this);
    write_ready_->setEnabled(false);
    QObject::connect(write_ready_, &QSocketNotifier::activated, this, [this] { send_waiting(); });
    return true;
}

void ReceiverWorker::start_reading() {
    QObject::connect(port_, &QSerialPort::readyRead, this, [this] { read_available(); });
    QObject::connect(port_, &QSerialPort::errorOccurred, this,
                     [this](QSerialPort::SerialPortError e) { on_error(e); });
}

void ReceiverWorker::write(const QByteArray& bytes) {
    if (port_ && port_->isOpen()) {
        // Behind the commands still waiting; as much as the line takes leaves now.
        writes_.append(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        send_waiting();
    }
}

void ReceiverWorker::send_waiting() {
    if (!port_ || !port_->isOpen())
        return;
    for (;;) {
        const std::string_view bytes = writes_.start();
        if (bytes.empty()) {
            write_ready_->setEnabled(false);
            return;
        }
        const ssize_t n = ::write(int(port_->handle()), bytes.data(), bytes.size());
        writes_.finished(n > 0 ? std::size_t(n) : 0);
        if (n > 0 || (n < 0 && errno == EINTR))
            continue;
        if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
            // The line takes nothing now (stalled, flow held): the rest waits.
            write_ready_->setEnabled(true);
            return;
        }
        // The line is gone (the peer hung up, the adapter was unplugged): what
        // waits is dropped; the read notices the hang-up. Failures are ignored.
        writes_.clear();
        write_ready_->setEnabled(false);
        return;
    }
}

void ReceiverWorker::shutdown() {
    if (port_) {
        // Commands sent before the close still leave when the line takes them
        // soon; what it has not taken then is dropped with the port.
        const QDeadlineTimer deadline(WriteQueue::CLOSE_WAIT_MS);
        while (writes_.pending() > 0 && !deadline.hasExpired()) {
            pollfd ready{int(port_->handle()), POLLOUT, 0};
            const int rc = ::poll(&ready, 1, int(deadline.remainingTime()));
            if (rc < 0 && errno != EINTR)
                break;
            if (rc > 0)
                send_waiting();
        }
        writes_.clear();
        delete write_ready_;
        write_ready_ = nullptr;
        port_->disconnect(this);
        port_->close();
        delete port_;
        port_ = nullptr;
    }
    end_thread();
}

void ReceiverWorker::read_available() {
    if (!port_)
        return;
    take_bytes(port_->readAll());
}

void ReceiverWorker::on_error(QSerialPort::SerialPortError e) {
    switch (e) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::UnknownError:
        // The peer hung up or the adapter is gone: the receiver ends silently.
        // The port stays, so commands are still written (and fail quietly).
        running_->store(false, std::memory_order_release);
        if (port_)
            QObject::disconnect(port_, &QSerialPort::readyRead, this, nullptr);
        break;
    default:
        break;
    }
}

#endif // _WIN32

void ReceiverWorker::end_thread() {
    // Qt hands a request over in two steps: it queues the request and then
    // wakes this thread's event dispatcher. This thread may run the request in
    // between; ending now would delete the dispatcher while the GUI thread still
    // wakes it. So the thread ends only once the GUI thread says the hand-off is
    // complete, a few instructions after the request was queued.
    shutdown_handed_over_.wait();
    thread()->quit();
}

void ReceiverWorker::take_bytes(const QByteArray& data) {
    if (!running_->load(std::memory_order_acquire))
        return;
    for (std::string& line :
         assembler_.feed(std::string_view(data.constData(), std::size_t(data.size())))) {
        switch (classify_line(line)) {
        case LineKind::Status:
            if (auto rec = parse_status_line(line)) {
                rec->timestamp = wall_clock_seconds();
                if (!queue_.push_if(*running_, std::move(*rec)))
                    return;
            }
            break;
        case LineKind::Error: {
            ErrorRecord rec;
            rec.line = std::move(line);
            rec.timestamp = wall_clock_seconds();
            if (!queue_.push_if(*running_, std::move(rec)))
                return;
            break;
        }
        case LineKind::Other:
            break;
        }
    }
}

} // namespace zachs
