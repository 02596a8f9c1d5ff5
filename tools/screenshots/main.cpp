// Takes the README pictures: starts the panel, connects to the simulator whose port
// is published in the runtime folder, drives to a stored position, and saves the
// main window at its natural size, enlarged, and the about dialog as PNG files.
//
//   zachs-screenshots OUTPUT_DIR

#include "gui/zachs_gui.h"
#include "link/serial_connection.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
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
    if (argc < 2) {
        std::fprintf(stderr, "usage: zachs-screenshots OUTPUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    auto* gui = new zachs::ZAchsGUI();
    gui->show();
    pause(300);

    gui->findChild<QPushButton*>(QStringLiteral("btn_refresh_ports"))->click();
    QString sim_port;
    for (const QString& p : gui->list_serial_ports())
        if (p.contains(QStringLiteral("/sim-")))
            sim_port = p;
    if (sim_port.isEmpty()) {
        std::fprintf(stderr, "no simulator port published\n");
        return 1;
    }
    gui->port_var->set(sim_port);
    gui->btn_connect->click();
    if (!wait_until([&] { return gui->sequencer().homed(); }, 15000)) {
        std::fprintf(stderr, "the axis did not home\n");
        return 1;
    }
    gui->pos1_entry->setText(QStringLiteral("12,5"));
    gui->pos2_entry->setText(QStringLiteral("3,75"));
    gui->notes_text->setPlainText(QStringLiteral("Düse 2 prüfen\nAbstand A = 3 mm"));
    gui->speed_entry->setText(QStringLiteral("0,75"));
    gui->findChild<QPushButton*>(QStringLiteral("btn_apply_speed"))->click();
    gui->_update_go_buttons();
    gui->btn_go_pos1->click();
    // Take the picture while the axis drives, with the AUTO light blinking.
    wait_until(
        [&] {
            return gui->var_moving->get() == QStringLiteral("fährt") &&
                   gui->var_state->get() == QStringLiteral("STATE_NORMAL");
        },
        15000);
    pause(400);
    bool ok = save(gui, out + QStringLiteral("/panel.png"));
    wait_until(
        [&] {
            return gui->var_position->get() == QStringLiteral("98765") &&
                   gui->var_moving->get() == QStringLiteral("steht");
        },
        30000);
    gui->set_pos3();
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
