// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The controller's serial port on Windows, through the Win32 serial API (Windows
// only). It lives on the receiver thread and is driven by that thread's event
// loop, which never waits for the port: an overlapped read is always pending (or
// a short pause, below), at most one overlapped write is in flight, and each
// request's completion is noticed through its event (one QWinEventNotifier for
// reads, one for writes). The bytes read are handed on with bytes_arrived(); a
// failed read or write means the line is gone (the peer hung up, the adapter was
// unplugged): hung_up(), and no more reads or writes.
//
// Reading as soon as bytes arrive: the time-outs are ReadIntervalTimeout =
// ReadTotalTimeoutMultiplier = MAXDWORD with a total constant, with which Windows
// returns a read at once with the bytes already there, or with the first byte to
// arrive. Wine (8.0) does not know that mode and returns such a read only when its
// buffer is full. So each read asks for exactly the bytes waiting in the driver, or
// for one byte when none are: a read that both systems return as soon as bytes
// arrive. A read that comes back with nothing long before its time-out came back
// "at once"; some drivers do that for ever after the adapter was pulled. After a
// few in a row the line is checked (GetCommState): gone, it is a hang-up; alive,
// the next read starts after a short pause (ZeroReadGuard), never in a busy loop.
//
// Writing: write() appends the bytes to a queue (WriteQueue) and returns at once.
// One write is in flight at a time, with everything that waited; when it ends the
// next one takes what came meanwhile, and the rest of a write that ended part-way
// goes first. Writes have no time-out: on a line that does not move (flow held,
// a stalled driver) the commands wait, whole and in order, and leave once it moves
// again. close() gives what still waits WriteQueue::CLOSE_WAIT_MS to leave, then drops it.

#include "core/write_queue.h"
#include "core/zero_read_guard.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace zachs {

class WinSerialPort : public QObject {
    Q_OBJECT
public:
    // The read time-out constant: a read with nothing to read returns after this
    // long with no bytes, and the next one is started.
    static constexpr unsigned long READ_WAIT_MS = 500;
    // How long close() waits for a cancelled request to end.
    static constexpr unsigned long SETTLE_WAIT_MS = 500;
    // The most bytes one read takes.
    static constexpr unsigned long READ_CHUNK = 4096;

    explicit WinSerialPort(QObject* parent = nullptr);
    // Closes like close().
    ~WinSerialPort() override;
    WinSerialPort(const WinSerialPort&) = delete;
    WinSerialPort& operator=(const WinSerialPort&) = delete;

    // Opens `name` ("COM5", or the device path "\\.\COM5") for exclusive use at
    // 115200 baud, 8 data bits, no parity, 1 stop bit, no flow control, DTR and RTS
    // on, and drops whatever the driver held from before (as far as it lets us).
    // Reading starts with start_reading(). On failure returns false and puts the
    // system's description of the error into `error`.
    bool open(const QString& name, QString* error);
    // Starts the reads; bytes_arrived() and hung_up() come from here on.
    void start_reading();
    // Queues all of `bytes` behind the commands still waiting and returns at once;
    // they leave in order as the line takes them. False (nothing queued) when the
    // port is not open or the line is gone.
    bool write(const QByteArray& bytes);
    // Lets the commands still waiting leave for at most WriteQueue::CLOSE_WAIT_MS, then
    // cancels what is pending and closes the port. Idempotent.
    void close();

    bool is_open() const;
    bool hung_up_seen() const { return hung_up_seen_; }
    // Bytes queued and not yet written.
    qsizetype bytes_to_write() const;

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
    void start_write();
    void write_finished();
    // Waits at most `ms` in all for the queued bytes to leave; true when all did.
    bool drain_writes(unsigned long ms);
    void lose_line();

    std::unique_ptr<Io> io_;
    bool reading_ = false;
    bool hung_up_seen_ = false;
    ZeroReadGuard zero_reads_{READ_WAIT_MS};
    QElapsedTimer read_started_;
    // The pause before the next read after reads that came back at once with nothing.
    QTimer read_pause_;
    // The pause before the next write after one that ended having sent nothing.
    QTimer write_pause_;
};

} // namespace zachs
