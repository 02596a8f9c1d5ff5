// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// Status-to-display latency: the panel is connected to a pseudo-terminal whose
// master this program holds. A writer thread sends one status line every period
// with an increasing position and takes the time right after write() returns; the
// GUI thread takes the time when the position text changes to that number.
//
// Usage: zachs-bench-latency [--samples N] [--period-ms P] [--warmup N]
// Prints "key value" lines: samples, p50_ms, p90_ms, p99_ms, max_ms, lost.

#include "bench_util.h"
#include "gui/zachs_gui.h"

#include <QApplication>
#include <QPushButton>

#include <atomic>
#include <cstring>
#include <thread>

using namespace zachs;
using namespace zachs::bench;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int samples = 300;
    int period_ms = 100;
    int warmup = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--samples"))
            samples = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--period-ms"))
            period_ms = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--warmup"))
            warmup = std::atoi(argv[i + 1]);
    }
    QApplication app(argc, argv);

    PtyPeer pty;
    if (!pty.ok()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 2;
    }
    pty.set_blocking(true);
    RecordingDialogs dialogs;
    ZAchsGUI gui(&dialogs);
    gui.show();
    QPushButton* connect_button = testkit::find<QPushButton>(&gui, "btn_connect");
    testkit::choose_port(&gui, pty.slave_path());
    connect_button->click();
    if (!gui.is_connected()) {
        std::fprintf(stderr, "connect failed: %s\n", qPrintable(dialogs.texts().join("; ")));
        return 2;
    }

    // Positions start well away from 0 so the first one is a change.
    constexpr long long BASE = 100000;
    const int total = warmup + samples;
    std::vector<Clock::time_point> written(static_cast<std::size_t>(total));
    std::vector<Clock::time_point> shown(static_cast<std::size_t>(total));
    std::vector<char> seen(std::size_t(total), 0);
    int out_of_order = 0;
    long long last_shown = -1;

    // Timed when the panel has shown the record with the new position.
    follow_label(gui, "label_position", [&](const QString& v) {
        const auto now = Clock::now();
        const long long n = v.toLongLong() - BASE;
        if (n < 0 || n >= total)
            return;
        if (n <= last_shown)
            ++out_of_order;
        last_shown = n;
        shown[std::size_t(n)] = now;
        seen[std::size_t(n)] = 1;
    });

    // Let the panel settle (window laid out, receiver running) before the first line.
    pump(500);
    pty.drain();

    std::atomic<bool> writer_ok{true};
    std::atomic<bool> writer_done{false};
    std::thread writer([&] {
        const auto start = Clock::now();
        for (int n = 0; n < total; ++n) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(period_ms) * n);
            const std::string line = status_line(BASE + n);
            if (!pty.write_all(line)) {
                writer_ok = false;
                break;
            }
            written[std::size_t(n)] = Clock::now();
        }
        writer_done = true;
    });
    while (!writer_done)
        pump(20);
    writer.join();
    // The last line gets its chance to be shown.
    pump_until([&] { return seen[std::size_t(total - 1)] != 0; }, 1000);
    if (!writer_ok) {
        std::fprintf(stderr, "writing to the pseudo-terminal failed\n");
        return 2;
    }

    std::vector<double> lat;
    int lost = 0;
    for (int n = warmup; n < total; ++n) {
        if (!seen[std::size_t(n)]) {
            ++lost;
            continue;
        }
        lat.push_back(ms_between(written[std::size_t(n)], shown[std::size_t(n)]));
    }
    connect_button->click();
    std::printf("samples %zu\n", lat.size());
    std::printf("lost %d\n", lost);
    std::printf("out_of_order %d\n", out_of_order);
    std::printf("p50_ms %.2f\n", percentile(lat, 50));
    std::printf("p90_ms %.2f\n", percentile(lat, 90));
    std::printf("p99_ms %.2f\n", percentile(lat, 99));
    std::printf("max_ms %.2f\n", percentile(lat, 100));
    std::printf("min_ms %.2f\n", percentile(lat, 0));
    pump(100);
    SerialConnection::shutdown_all(1000);
    return 0;
}
