#include "link/receiver_worker.h"

#include "link/serial_connection.h"

#ifdef _WIN32
#include "link/win_serial_port.h"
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
    // Failures are ignored. The write has ended (or was given up) when this
    // returns, so commands leave in order and none is pending at the shutdown.
    if (port_)
        port_->write(bytes);
}

void ReceiverWorker::shutdown() {
    if (port_) {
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
    return true;
}

void ReceiverWorker::start_reading() {
    QObject::connect(port_, &QSerialPort::readyRead, this, [this] { read_available(); });
    QObject::connect(port_, &QSerialPort::errorOccurred, this,
                     [this](QSerialPort::SerialPortError e) { on_error(e); });
}

void ReceiverWorker::write(const QByteArray& bytes) {
    if (port_ && port_->isOpen()) {
        // Failures are ignored. Flushing hands the bytes to the driver now
        // instead of at the next turn of this thread's event loop.
        port_->write(bytes);
        port_->flush();
    }
}

void ReceiverWorker::shutdown() {
    if (port_) {
        // Commands sent before the close still leave: closing would drop what
        // the port has not written yet.
        if (port_->bytesToWrite() > 0)
            port_->waitForBytesWritten(200);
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
