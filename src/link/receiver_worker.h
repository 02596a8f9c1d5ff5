// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The receiver's worker object: it lives on the receiver thread, owns the serial
// port there, cuts and parses what arrives and puts the records on the queue.

#include "core/protocol.h"
#include "core/write_queue.h"
#include "link/status_queue.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <atomic>
#include <future>
#include <memory>

#ifndef _WIN32
class QSocketNotifier;
#endif

namespace zachs {

#ifdef _WIN32
class WinSerialPort;
#endif

// Lives on the receiver thread and owns the port there: a QSerialPort, and on
// Windows a WinSerialPort (the Win32 serial API, see win_serial_port.h).
//
// Commands never make this thread wait for the line: they are queued and leave
// whole and in order as the line takes them, however long it does not (a stalled
// line, flow held). On Linux they are written to the port's descriptor from a
// WriteQueue as it takes them, told by a write notifier (QSerialPort 6.4 takes a
// full line, EAGAIN, for a lost device and would end the receiver). At the
// shutdown the commands still waiting get WriteQueue::CLOSE_WAIT_MS to leave, then
// are dropped with the port.
class ReceiverWorker : public QObject {
public:
    // `shutdown_handed_over` becomes ready once the GUI thread has finished handing
    // over the shutdown request (see shutdown()).
    ReceiverWorker(StatusQueue& queue, std::shared_ptr<std::atomic<bool>> running,
                   std::future<void> shutdown_handed_over);

    // Opens the port; reading starts only with start_reading().
    bool open_port(const QString& name, QString* error);
    void start_reading();
    void write(const QByteArray& bytes);
    void shutdown();

private:
    // Cuts and parses what arrived and puts the records on the queue while the
    // running flag is set.
    void take_bytes(const QByteArray& data);
    // Ends the thread once the shutdown request has been handed over completely.
    void end_thread();
#ifdef _WIN32
    void on_hung_up();

    WinSerialPort* port_ = nullptr;
#else
    void read_available();
    void on_error(QSerialPort::SerialPortError e);
    // Writes what waits until the line takes no more; the notifier tells when it
    // takes more again.
    void send_waiting();

    QSerialPort* port_ = nullptr;
    WriteQueue writes_;
    QSocketNotifier* write_ready_ = nullptr;
#endif

    StatusQueue& queue_;
    std::shared_ptr<std::atomic<bool>> running_;
    LineAssembler assembler_;
    std::future<void> shutdown_handed_over_;
};

} // namespace zachs
