// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// The panel's one Windows call at start: the process declares itself aware of the
// system's DPI setting before QApplication exists, and a failing call changes
// nothing. Windows only (run under Wine here), with the windows platform, whose
// start-up would otherwise choose the awareness itself.
//
// A program without a manifest starts DPI-unaware on Windows, and the call makes
// it system aware. Wine 8.0 starts every process with its awareness fixed already
// (per monitor): there the call fails, and that failure must change nothing.

#include "gui/dpi_awareness.h"
#include "gui/zachs_gui.h"
#include "testkit/gui_helpers.h"

#include <QApplication>
#include <QTest>

#include <windows.h>

#include <memory>

using namespace zachs;

namespace {

// The awareness the process started with, and what the panel's call returned,
// made before QApplication as in the panel's main().
int at_start = -1;
bool declared = false;

// The process's DPI awareness as shcore reports it, or -1.
int process_awareness() {
    HMODULE shcore = LoadLibraryW(L"shcore.dll");
    if (!shcore)
        return -1;
    using GetAwareness = HRESULT(WINAPI*)(HANDLE, int*);
    const auto fn = reinterpret_cast<GetAwareness>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "GetProcessDpiAwareness")));
    int value = -1;
    if (!fn || FAILED(fn(nullptr, &value)))
        return -1;
    return value;
}

} // namespace

class TestDpiAwareness : public QObject {
    Q_OBJECT
private slots:
    void awareness_after_start() {
        QVERIFY(at_start >= 0);
        if (at_start == 0) {
            // 1: PROCESS_SYSTEM_DPI_AWARE, still after QApplication started.
            QVERIFY(declared);
            QCOMPARE(process_awareness(), 1);
        } else {
            // Chosen before the panel's call: that call failed and changed
            // nothing.
            QVERIFY(!declared);
            QCOMPARE(process_awareness(), at_start);
        }
    }

    // A second declaration fails (the awareness is set once per process) and
    // changes nothing.
    void second_call_changes_nothing() {
        const int before = process_awareness();
        QVERIFY(before >= 0);
        QVERIFY(!declare_dpi_awareness());
        QCOMPARE(process_awareness(), before);
    }

    // The window is built and shown either way.
    void window_shows() {
        testkit::RecordingDialogs dialogs;
        auto gui = std::make_unique<ZAchsGUI>(&dialogs);
        gui->show();
        QVERIFY(QTest::qWaitForWindowExposed(gui.get()));
        QCOMPARE(gui->windowTitle(), QStringLiteral("Z-Achse Steuerung"));
    }
};

int main(int argc, char** argv) {
    at_start = process_awareness();
    // As the panel's main() does.
    declared = declare_dpi_awareness();
    QApplication app(argc, argv);
    TestDpiAwareness test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_dpi_awareness.moc"
