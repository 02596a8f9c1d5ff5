#include "link/win_serial_port.h"

#include <QWinEventNotifier>

#include <algorithm>
#include <array>
#include <string>

#include <windows.h>

namespace zachs {

// Everything that names a Win32 type. A request still pending holds on to its
// OVERLAPPED (and a write to its bytes) until it has finished.
struct WinSerialPort::Io {
    HANDLE port = INVALID_HANDLE_VALUE;
    HANDLE read_event = nullptr;
    HANDLE write_event = nullptr;
    OVERLAPPED read_request{};
    OVERLAPPED write_request{};
    std::array<char, READ_CHUNK> read_buffer{};
    QByteArray write_bytes;
    bool write_pending = false;
    QWinEventNotifier* read_done = nullptr;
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

WinSerialPort::WinSerialPort(QObject* parent) : QObject(parent) {}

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

bool WinSerialPort::open(const QString& name, QString* error) {
    close();
    hung_up_seen_ = false;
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
    // Every byte as it came: no error replacement, no dropped zero bytes, and an
    // error on the line does not stop reading and writing.
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(port, &dcb))
        return fail(GetLastError());

    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = READ_WAIT_MS;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = WRITE_WAIT_MS;
    if (!SetCommTimeouts(port, &timeouts))
        return fail(GetLastError());

    // What the driver holds from before is old: the controller sends its state
    // anew every period.
    if (!PurgeComm(port, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR))
        return fail(GetLastError());
    DWORD errors = 0;
    ClearCommError(port, &errors, nullptr);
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
    // No bytes: the read's time-out passed on a quiet line.
    if (n > 0)
        emit bytes_arrived(QByteArray(io_->read_buffer.data(), qsizetype(n)));
    if (is_open() && !reading_ && !hung_up_seen_)
        start_read();
}

void WinSerialPort::lose_line() {
    if (hung_up_seen_)
        return;
    hung_up_seen_ = true;
    if (io_ && io_->read_done)
        io_->read_done->setEnabled(false);
    emit hung_up();
}

bool WinSerialPort::write(const QByteArray& bytes) {
    if (!is_open() || hung_up_seen_ || io_->write_pending)
        return false;
    if (bytes.isEmpty())
        return true;
    io_->write_bytes = bytes;
    io_->write_request = OVERLAPPED{};
    io_->write_request.hEvent = io_->write_event;
    ResetEvent(io_->write_event);
    if (!WriteFile(io_->port, io_->write_bytes.constData(), DWORD(io_->write_bytes.size()), nullptr,
                   &io_->write_request) &&
        GetLastError() != ERROR_IO_PENDING)
        return false;
    io_->write_pending = true;
    if (WaitForSingleObject(io_->write_event, WRITE_WAIT_MS) != WAIT_OBJECT_0) {
        // Given up; the request keeps its bytes until it has really ended.
        CancelIoEx(io_->port, &io_->write_request);
        if (!settle(io_->port, &io_->write_request, WRITE_WAIT_MS))
            return false;
    }
    io_->write_pending = false;
    DWORD written = 0;
    const bool done = GetOverlappedResult(io_->port, &io_->write_request, &written, FALSE);
    io_->write_bytes.clear();
    return done && written == DWORD(bytes.size());
}

void WinSerialPort::close() {
    if (!io_)
        return;
    // No notification after this; one already on its way is dropped with the
    // notifier.
    delete io_->read_done;
    io_->read_done = nullptr;
    bool settled = true;
    if (io_->port != INVALID_HANDLE_VALUE) {
        if (reading_ || io_->write_pending) {
            CancelIoEx(io_->port, nullptr);
            if (reading_)
                settled = settle(io_->port, &io_->read_request, WRITE_WAIT_MS) && settled;
            if (io_->write_pending)
                settled = settle(io_->port, &io_->write_request, WRITE_WAIT_MS) && settled;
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
        // OVERLAPPED: that block is left to it.
        static_cast<void>(io_.release());
        return;
    }
    io_.reset();
}

} // namespace zachs
