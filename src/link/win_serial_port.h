#pragma once
// The controller's serial port on Windows, through the Win32 serial API (Windows
// only). It lives on the receiver thread and is driven by that thread's event
// loop: an overlapped read is always pending, and its completion is noticed
// through its event (QWinEventNotifier). The bytes read are handed on with
// bytes_arrived(); a failed read means the line is gone (the peer hung up, the
// adapter was unplugged): hung_up(), and no more reads.
//
// Reading as soon as bytes arrive: the time-outs are ReadIntervalTimeout =
// ReadTotalTimeoutMultiplier = MAXDWORD with a total constant, with which Windows
// returns a read at once with the bytes already there, or with the first byte to
// arrive. Wine (8.0) does not know that mode and returns such a read only when its
// buffer is full. So each read asks for exactly the bytes waiting in the driver, or
// for one byte when none are: a read that both systems return as soon as bytes
// arrive.
//
// Writes are overlapped too, each waited for on the receiver thread at most
// WRITE_WAIT_MS (a command is a few bytes); one still pending then is cancelled.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

namespace zachs {

class WinSerialPort : public QObject {
    Q_OBJECT
public:
    // The read time-out constant: a read with nothing to read returns after this
    // long with no bytes, and the next one is started.
    static constexpr unsigned long READ_WAIT_MS = 500;
    // How long a write may take before it is given up.
    static constexpr unsigned long WRITE_WAIT_MS = 500;
    // The most bytes one read takes.
    static constexpr unsigned long READ_CHUNK = 4096;

    explicit WinSerialPort(QObject* parent = nullptr);
    // Closes like close().
    ~WinSerialPort() override;
    WinSerialPort(const WinSerialPort&) = delete;
    WinSerialPort& operator=(const WinSerialPort&) = delete;

    // Opens `name` ("COM5", or the device path "\\.\COM5") for exclusive use at
    // 115200 baud, 8 data bits, no parity, 1 stop bit, no flow control, DTR and RTS
    // on, and drops whatever the driver held from before. Reading starts with
    // start_reading(). On failure returns false and puts the system's description
    // of the error into `error`.
    bool open(const QString& name, QString* error);
    // Starts the reads; bytes_arrived() and hung_up() come from here on.
    void start_reading();
    // Writes all of `bytes`; true when they all left in time. Nothing is written
    // after a hang-up.
    bool write(const QByteArray& bytes);
    // Ends the pending read and closes the port. Idempotent.
    void close();

    bool is_open() const;
    bool hung_up_seen() const { return hung_up_seen_; }

    // The device path CreateFileW takes for a port name ("COM5" -> "\\.\COM5").
    static QString device_path(const QString& name);
    // The system's description of a Win32 error code, without a trailing line end.
    static QString system_message(unsigned long code);

signals:
    void bytes_arrived(const QByteArray& bytes);
    void hung_up();

private:
    struct Io;

    void start_read();
    void read_finished();
    void lose_line();

    std::unique_ptr<Io> io_;
    bool reading_ = false;
    bool hung_up_seen_ = false;
};

} // namespace zachs
