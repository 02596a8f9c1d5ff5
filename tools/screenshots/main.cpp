// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// Takes the README pictures: starts the panel, connects to the simulator whose port
// is published in the runtime folder, drives to a stored position, and saves the
// main window at its natural size, enlarged, and the about dialog as PNG files.
//
//   zachs-screenshots OUTPUT_DIR
//   zachs-screenshots OUTPUT_DIR PORT
//
// With a PORT (the Windows program under Wine, the simulator behind a COM port)
// it connects to that port and saves only the window while it drives, as
// panel-windows.png.

#include "gui/connection_panel.h"
#include "gui/zachs_gui.h"
#include "link/serial_connection.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {
bool wait_until(const std::function<bool()>& done, int timeout_ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeout_ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}
void pause(int ms) {
    wait_until([] { return false; }, ms);
}
bool save(QWidget* w, const QString& path) {
    const bool ok = w->grab().save(path, "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: zachs-screenshots OUTPUT_DIR [PORT]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString given_port = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(out);

    auto* gui = new zachs::ZAchsGUI();
    gui->show();
    pause(300);

    auto button = [&](const char* name) {
        return gui->findChild<QPushButton*>(QString::fromLatin1(name));
    };
    auto text_of = [&](const char* name) {
        return gui->findChild<QLabel*>(QString::fromLatin1(name))->text();
    };
    auto type_into = [&](const char* name, const QString& text) {
        auto* entry = gui->findChild<QLineEdit*>(QString::fromLatin1(name));
        entry->selectAll();
        QTest::keyClicks(entry, text);
    };

    button("btn_refresh_ports")->click();
    QString sim_port;
    for (const QString& p : zachs::list_serial_ports())
        if (given_port.isEmpty() ? p.contains(QStringLiteral("/sim-")) : p == given_port)
            sim_port = p;
    if (sim_port.isEmpty()) {
        std::fprintf(stderr, "no simulator port %s\n",
                     given_port.isEmpty() ? "published" : "listed");
        return 1;
    }
    // Choose the port as the operator does: pick it in the list.
    auto* ports = gui->findChild<QComboBox*>(QStringLiteral("combo_ports"));
    ports->setCurrentIndex(ports->findText(sim_port));
    emit ports->textActivated(sim_port);
    button("btn_connect")->click();
    if (!wait_until([&] { return gui->sequencer().homed(); }, 15000)) {
        std::fprintf(stderr, "the axis did not home\n");
        return 1;
    }
    type_into("pos1_entry", QStringLiteral("12,5"));
    type_into("pos2_entry", QStringLiteral("3,75"));
    gui->findChild<QPlainTextEdit*>(QStringLiteral("notes_text"))
        ->setPlainText(QStringLiteral("Düse 2 prüfen\nAbstand A = 3 mm"));
    type_into("speed_entry", QStringLiteral("0,75"));
    button("btn_apply_speed")->click();
    button("btn_go_pos1")->click();
    // Take the picture while the axis drives, with the AUTO light blinking.
    wait_until(
        [&] {
            return text_of("label_moving") == QStringLiteral("fährt") &&
                   text_of("label_state") == QStringLiteral("STATE_NORMAL");
        },
        15000);
    pause(400);
    if (!given_port.isEmpty()) {
        const bool ok = save(gui, out + QStringLiteral("/panel-windows.png"));
        delete gui;
        zachs::SerialConnection::shutdown_all(500);
        return ok ? 0 : 1;
    }
    bool ok = save(gui, out + QStringLiteral("/panel.png"));
    wait_until(
        [&] {
            return text_of("label_position") == QStringLiteral("98765") &&
                   text_of("label_moving") == QStringLiteral("steht");
        },
        30000);
    button("btn_set_pos3")->click();
    pause(200);
    ok = save(gui, out + QStringLiteral("/panel-arrived.png")) && ok;

    const QSize natural = gui->size();
    gui->resize(natural.width() + 300, natural.height() + 200);
    pause(400);
    ok = save(gui, out + QStringLiteral("/panel-enlarged.png")) && ok;
    gui->resize(natural);
    pause(200);

    gui->show_about();
    pause(400);
    if (auto* about = gui->findChild<QDialog*>(QStringLiteral("about_dialog")))
        ok = save(about, out + QStringLiteral("/about.png")) && ok;
    else
        ok = false;

    gui->close();
    delete gui;
    zachs::SerialConnection::shutdown_all(500);
    return ok ? 0 : 1;
}
