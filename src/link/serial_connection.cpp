#include "link/serial_connection.h"

#include <QMetaObject>
#include <QMutex>
#include <QSerialPort>
#include <QSet>
#include <QThread>

#include <chrono>

namespace zachs {

double wall_clock_seconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

namespace {
// Receiver threads that have not finished yet, so the program can end them on the
// way out.
QMutex g_threads_mutex;
QSet<QThread*> g_threads;
} // namespace

// Lives on the receiver thread and owns the port there.
class ReceiverWorker : public QObject {
public:
    ReceiverWorker(StatusQueue& queue, std::shared_ptr<std::atomic<bool>> running)
        : queue_(queue), running_(std::move(running)) {}

    bool open_port(const QString& name, QString* error) {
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
        QObject::connect(port_, &QSerialPort::readyRead, this, [this] { read_available(); });
        QObject::connect(port_, &QSerialPort::errorOccurred, this,
                         [this](QSerialPort::SerialPortError e) { on_error(e); });
        return true;
    }

    void write(const QByteArray& bytes) {
        if (port_ && port_->isOpen())
            port_->write(bytes); // failures are ignored
    }

    void shutdown() {
        if (port_) {
            port_->disconnect(this);
            port_->close();
            delete port_;
            port_ = nullptr;
        }
        thread()->quit();
    }

private:
    void read_available() {
        if (!port_)
            return;
        const QByteArray data = port_->readAll();
        if (!running_->load(std::memory_order_acquire))
            return;
        for (std::string& line : assembler_.feed(std::string_view(data.constData(),
                                                                  std::size_t(data.size())))) {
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

    void on_error(QSerialPort::SerialPortError e) {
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

    StatusQueue& queue_;
    std::shared_ptr<std::atomic<bool>> running_;
    QSerialPort* port_ = nullptr;
    LineAssembler assembler_;
};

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
    QObject::connect(
        thread, &QThread::finished, thread,
        [thread] {
            QMutexLocker lock(&g_threads_mutex);
            g_threads.remove(thread);
        },
        Qt::DirectConnection);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    {
        QMutexLocker lock(&g_threads_mutex);
        g_threads.insert(thread);
    }
    thread->start();

    bool ok = false;
    QString err;
    // Running before the port opens, so not a byte read is lost.
    conn->running_->store(true);
    QMetaObject::invokeMethod(
        worker, [&] { ok = worker->open_port(port_name, &err); }, Qt::BlockingQueuedConnection);
    if (!ok) {
        queue.stop_producer(*conn->running_);
        QMetaObject::invokeMethod(worker, [worker] { worker->shutdown(); }, Qt::QueuedConnection);
        conn->closed_ = true;
        if (error)
            *error = err;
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
    QMetaObject::invokeMethod(w, [w, bytes] { w->write(bytes); }, Qt::QueuedConnection);
}

void SerialConnection::close() {
    if (closed_)
        return;
    closed_ = true;
    queue_->stop_producer(*running_);
    // The worker lives until its thread has finished, which happens only after this
    // shutdown request, so the pointer is still valid here.
    ReceiverWorker* w = worker_;
    QMetaObject::invokeMethod(w, [w] { w->shutdown(); }, Qt::QueuedConnection);
}

void SerialConnection::shutdown_all(int timeout_ms) {
    QList<QThread*> threads;
    {
        QMutexLocker lock(&g_threads_mutex);
        threads = g_threads.values();
    }
    for (QThread* t : threads) {
        // Ending the event loop finishes the thread; the worker, and with it the
        // port, is deleted as the thread finishes.
        t->quit();
        if (t->wait(timeout_ms))
            delete t;
    }
}

int SerialConnection::live_receivers() {
    QMutexLocker lock(&g_threads_mutex);
    return int(g_threads.size());
}

} // namespace zachs
