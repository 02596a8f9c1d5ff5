// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// Where the start-up time goes: builds the panel's window as zachs-panel does
// (QApplication, Qt's German catalogues, ZAchsGUI, show) or the bare window of
// zachs-bench-bare, and leaves as soon as the window has been painted the first
// time. Prints the wall time of each phase. Meant to run under a profiler, e.g.
//
//   (cd assets && QT_QPA_PLATFORM=xcb DISPLAY=:99 valgrind --tool=callgrind
//       ../build/bench/zachs-bench-startup panel)
//
// Usage: zachs-bench-startup panel|bare [--repeat N] [--grab FILE]
//   --repeat N  builds, shows and paints the window N times in the one process
//               (the first build pays for the one-time set-up; later ones show
//               what each window costs on its own). Default 1.
//   --grab FILE saves the first window's pixels after its first paint as PNG, so
//               that a change meant to be invisible can be checked pixel for pixel.
// Prints "key ms" lines: app_ms, translations_ms, build_ms, show_ms, paint_ms,
// total_ms (from the start of main).

#include "bare_window.h"
#include "gui/qt_translations.h"
#include "gui/zachs_gui.h"
#include "link/serial_connection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QMainWindow>
#include <QPixmap>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Ends the event loop right after the first paint of one widget has been handled.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* watched) : watched_(watched) { qApp->installEventFilter(this); }
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (obj == watched_ && ev->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // Queued: the paint (and the flush to the screen) finishes first.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return false;
    }

private:
    QWidget* watched_;
    bool seen_ = false;
};

void print(const char* key, qint64 ns) {
    std::printf("%s %.2f\n", key, double(ns) / 1e6);
}

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    const bool panel = argc > 1 && !std::strcmp(argv[1], "panel");
    const bool bare = argc > 1 && !std::strcmp(argv[1], "bare");
    int repeat = 1;
    QString grab_file;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--repeat"))
            repeat = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--grab"))
            grab_file = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (!panel && !bare) {
        std::fprintf(stderr, "usage: zachs-bench-startup panel|bare [--repeat N] [--grab FILE]\n");
        return 2;
    }
    QApplication app(argc, argv);
    print("app_ms", clock.nsecsElapsed());
    if (panel) {
        const qint64 t = clock.nsecsElapsed();
        zachs::install_qt_translations(app);
        print("translations_ms", clock.nsecsElapsed() - t);
    }
    for (int r = 0; r < repeat; ++r) {
        qint64 t = clock.nsecsElapsed();
        std::unique_ptr<QMainWindow> window;
        if (panel)
            window = std::make_unique<zachs::ZAchsGUI>();
        else
            window = zachs::bench::bare_window();
        print("build_ms", clock.nsecsElapsed() - t);
        t = clock.nsecsElapsed();
        window->show();
        print("show_ms", clock.nsecsElapsed() - t);
        t = clock.nsecsElapsed();
        FirstPaint first(window.get());
        app.exec();
        print("paint_ms", clock.nsecsElapsed() - t);
        if (r == 0 && !grab_file.isEmpty() && !window->grab().save(grab_file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(grab_file));
            return 2;
        }
    }
    print("total_ms", clock.nsecsElapsed());
    zachs::SerialConnection::shutdown_all(500);
    return 0;
}
