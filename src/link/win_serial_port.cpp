// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "link/win_serial_port.h"

#include <QWinEventNotifier>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include <windows.h>

namespace zachs {

// Everything that names a Win32 type. A request still pending holds on to its
// OVERLAPPED (and a write to the queue's bytes in flight) until it has finished.
struct WinSerialPort::Io {
    HANDLE port = INVALID_HANDLE_VALUE;
    HANDLE read_event = nullptr;
    HANDLE write_event = nullptr;
    OVERLAPPED read_request{};
    OVERLAPPED write_request{};
    std::array<char, READ_CHUNK> read_buffer{};
    WriteQueue writes;
    QWinEventNotifier* read_done = nullptr;
    QWinEventNotifier* write_done = nullptr;
};

namespace {
// Waits at most `ms` for a cancelled request to finish; false when it has not.
bool settle(HANDLE port, OVERLAPPED* request, DWORD ms) {
    if (WaitForSingleObject(request->hEvent, ms) != WAIT_OBJECT_0)
        return false;
    DWORD n = 0;
    return GetOverlappedResult(port, request, &n, FALSE) || GetLastError() != ERROR_IO_INCOMPLETE;
}
} // namespace

WinSerialPort::WinSerialPort(QObject* parent) : QObject(parent) {
    read_pause_.setSingleShot(true);
    read_pause_.setInterval(ZeroReadGuard::PAUSE_MS);
    connect(&read_pause_, &QTimer::timeout, this, [this] {
        if (is_open() && !reading_ && !hung_up_seen_)
            start_read();
    });
    write_pause_.setSingleShot(true);
    write_pause_.setInterval(ZeroReadGuard::PAUSE_MS);
    connect(&write_pause_, &QTimer::timeout, this, [this] { start_write(); });
}

WinSerialPort::~WinSerialPort() {
    close();
}

QString WinSerialPort::device_path(const QString& name) {
    if (name.startsWith(QLatin1String("\\\\.\\")) || name.startsWith(QLatin1String("\\\\?\\")))
        return name;
    return QStringLiteral("\\\\.\\") + name;
}

QString WinSerialPort::system_message(unsigned long code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString message = n > 0 ? QString::fromWCharArray(text, int(n)).trimmed() : QString();
    if (text)
        LocalFree(text);
    if (message.isEmpty())
        message = QStringLiteral("Systemfehler %1").arg(code);
    return message;
}

bool WinSerialPort::is_open() const {
    return io_ && io_->port != INVALID_HANDLE_VALUE;
}

qsizetype WinSerialPort::bytes_to_write() const {
    return io_ ? qsizetype(io_->writes.pending()) : 0;
}

bool WinSerialPort::open(const QString& name, QString* error) {
    close();
    hung_up_seen_ = false;
    zero_reads_ = ZeroReadGuard(READ_WAIT_MS);
    auto fail = [&](DWORD code) {
        if (error)
            *error = system_message(code);
        close();
        return false;
    };
    const std::wstring path = device_path(name).toStdWString();
    // Share mode 0: the port is ours alone; a second open is refused with
    // ERROR_ACCESS_DENIED.
    const HANDLE port = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE)
        return fail(GetLastError());
    io_ = std::make_unique<Io>();
    io_->port = port;
    io_->read_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    io_->write_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!io_->read_event || !io_->write_event)
        return fail(GetLastError());

    // The queue sizes are advice to the driver; one that ignores them still works.
    SetupComm(port, READ_CHUNK, READ_CHUNK);

    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(port, &dcb))
        return fail(GetLastError());
    dcb.BaudRate = CBR_115200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    // No flow control: neither CTS/DSR nor XON/XOFF hold anything up, DTR and RTS
    // are simply on (as a Linux serial port raises both when it is opened).
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    // Unused without XON/XOFF, but a driver refuses the whole state when the two
    // characters are equal (a DCB of zeros): the usual ones, and the limits
    // Windows' own serial driver starts with for a queue of READ_CHUNK bytes.
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.XonLim = WORD(READ_CHUNK / 2);
    dcb.XoffLim = WORD(READ_CHUNK / 8);
    // Every byte as it came: no error replacement, no dropped zero bytes, and an
    // error on the line does not stop reading and writing.
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(port, &dcb))
        return fail(GetLastError());

    // Writes never time out: a command waits for a line that does not move.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = READ_WAIT_MS;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 0;
    if (!SetCommTimeouts(port, &timeouts))
        return fail(GetLastError());

    // What the driver holds from before is old: the controller sends its state
    // anew every period. A driver that cannot purge still works: at worst the
    // first line read is an old one.
    PurgeComm(port, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
    DWORD errors = 0;
    ClearCommError(port, &errors, nullptr);

    // Its activations come through this thread's event loop (open() runs on the
    // thread that owns the port).
    io_->write_done = new QWinEventNotifier(io_->write_event, this);
    connect(io_->write_done, &QWinEventNotifier::activated, this, [this] { write_finished(); });
    return true;
}

void WinSerialPort::start_reading() {
    if (!is_open() || io_->read_done)
        return;
    // Its activation comes through this thread's event loop.
    io_->read_done = new QWinEventNotifier(io_->read_event, this);
    connect(io_->read_done, &QWinEventNotifier::activated, this, [this] { read_finished(); });
    start_read();
}

void WinSerialPort::start_read() {
    // Exactly the bytes the driver holds, or one when it holds none (see the
    // header: a read that Windows and Wine both return as soon as bytes arrive).
    COMSTAT status{};
    DWORD errors = 0;
    if (!ClearCommError(io_->port, &errors, &status)) {
        lose_line();
        return;
    }
    const DWORD wanted = std::clamp<DWORD>(status.cbInQue, 1, READ_CHUNK);
    io_->read_request = OVERLAPPED{};
    io_->read_request.hEvent = io_->read_event;
    ResetEvent(io_->read_event);
    read_started_.start();
    if (!ReadFile(io_->port, io_->read_buffer.data(), wanted, nullptr, &io_->read_request) &&
        GetLastError() != ERROR_IO_PENDING) {
        lose_line();
        return;
    }
    // Finished at once or later: either way its event is set, and read_finished()
    // takes the bytes.
    reading_ = true;
}

void WinSerialPort::read_finished() {
    if (!is_open() || !reading_)
        return;
    DWORD n = 0;
    if (!GetOverlappedResult(io_->port, &io_->read_request, &n, FALSE)) {
        if (GetLastError() == ERROR_IO_INCOMPLETE)
            return;
        // The read failed or was aborted: the line is gone.
        reading_ = false;
        lose_line();
        return;
    }
    reading_ = false;
    // The event stays set until the next read; the notifier must not fire again
    // meanwhile.
    ResetEvent(io_->read_event);
    // No bytes after the read's time-out: a quiet line.
    if (n > 0)
        emit bytes_arrived(QByteArray(io_->read_buffer.data(), qsizetype(n)));
    if (!is_open() || reading_ || hung_up_seen_)
        return;
    if (zero_reads_.read_returned(n, read_started_.elapsed()) == ZeroReadGuard::Next::ReadNow) {
        start_read();
        return;
    }
    // Nothing, at once, again and again: a pulled adapter whose driver still
    // answers reads, or a line that is only quiet.
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(io_->port, &dcb)) {
        lose_line();
        return;
    }
    read_pause_.start();
}

void WinSerialPort::lose_line() {
    if (hung_up_seen_)
        return;
    hung_up_seen_ = true;
    read_pause_.stop();
    write_pause_.stop();
    if (io_ && io_->read_done)
        io_->read_done->setEnabled(false);
    emit hung_up();
}

bool WinSerialPort::write(const QByteArray& bytes) {
    if (!is_open() || hung_up_seen_)
        return false;
    io_->writes.append(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    start_write();
    return true;
}

void WinSerialPort::start_write() {
    if (!is_open() || hung_up_seen_ || io_->writes.in_flight() || write_pause_.isActive())
        return;
    const std::string_view bytes = io_->writes.start();
    if (bytes.empty())
        return;
    io_->write_request = OVERLAPPED{};
    io_->write_request.hEvent = io_->write_event;
    ResetEvent(io_->write_event);
    if (!WriteFile(io_->port, bytes.data(), DWORD(bytes.size()), nullptr, &io_->write_request) &&
        GetLastError() != ERROR_IO_PENDING) {
        // Refused outright: the driver holds nothing of it. The line is gone.
        io_->writes.clear();
        lose_line();
    }
    // Finished at once or later: either way its event is set, and
    // write_finished() takes the outcome.
}

void WinSerialPort::write_finished() {
    if (!is_open() || !io_->writes.in_flight())
        return;
    DWORD n = 0;
    if (!GetOverlappedResult(io_->port, &io_->write_request, &n, FALSE)) {
        if (GetLastError() == ERROR_IO_INCOMPLETE)
            return;
        // The write failed: the line is gone, and what waits with it.
        io_->writes.clear();
        ResetEvent(io_->write_event);
        lose_line();
        return;
    }
    io_->writes.finished(n);
    ResetEvent(io_->write_event);
    // A write that took nothing is tried again after a pause, not at once.
    if (n == 0)
        write_pause_.start();
    else
        start_write();
}

bool WinSerialPort::drain_writes(unsigned long ms) {
    QElapsedTimer waited;
    waited.start();
    write_pause_.stop();
    for (;;) {
        start_write();
        if (!io_->writes.in_flight())
            return io_->writes.pending() == 0;
        const qint64 left = qint64(ms) - waited.elapsed();
        if (left <= 0 || WaitForSingleObject(io_->write_event, DWORD(left)) != WAIT_OBJECT_0)
            return false;
        DWORD n = 0;
        if (!GetOverlappedResult(io_->port, &io_->write_request, &n, FALSE)) {
            if (GetLastError() == ERROR_IO_INCOMPLETE)
                continue;
            io_->writes.clear();
            return false;
        }
        io_->writes.finished(n);
        if (n == 0)
            return false;
    }
}

void WinSerialPort::close() {
    read_pause_.stop();
    write_pause_.stop();
    if (!io_)
        return;
    // No notification after this; one already on its way is dropped with the
    // notifier.
    delete io_->read_done;
    io_->read_done = nullptr;
    delete io_->write_done;
    io_->write_done = nullptr;
    bool settled = true;
    if (io_->port != INVALID_HANDLE_VALUE) {
        // Commands sent before the close still leave when the line takes them
        // soon; what it has not taken then is dropped with the port.
        if (!hung_up_seen_ && io_->writes.pending() > 0)
            drain_writes(WriteQueue::CLOSE_WAIT_MS);
        const bool write_pending = io_->writes.in_flight();
        if (reading_ || write_pending) {
            CancelIoEx(io_->port, nullptr);
            if (reading_)
                settled = settle(io_->port, &io_->read_request, SETTLE_WAIT_MS) && settled;
            if (write_pending)
                settled = settle(io_->port, &io_->write_request, SETTLE_WAIT_MS) && settled;
        }
        CloseHandle(io_->port);
        io_->port = INVALID_HANDLE_VALUE;
    }
    reading_ = false;
    if (io_->read_event)
        CloseHandle(io_->read_event);
    if (io_->write_event)
        CloseHandle(io_->write_event);
    if (!settled) {
        // A driver that has not ended a cancelled request may still write into its
        // OVERLAPPED (and a write read from the queue's bytes): that block is left
        // to it.
        static_cast<void>(io_.release());
        return;
    }
    io_.reset();
}

} // namespace zachs
