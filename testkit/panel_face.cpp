// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "testkit/panel_face.h"

#include "gui/zachs_gui.h"
#ifdef ZACHS_HAS_PTY
#include "testkit/pty_peer.h"
#endif
#include "widgets/round_button.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace zachs::testkit {

void missing_child(const char* type, const QString& name) {
    std::fprintf(stderr, "FATAL: the panel has no %s named \"%s\"\n", type, qPrintable(name));
    std::abort();
}

QString label_text(const QObject* root, const char* name) {
    return find<QLabel>(root, name)->text();
}

QString entry_text(const QObject* root, const char* name) {
    return find<QLineEdit>(root, name)->text();
}

void type_into(QLineEdit* entry, const QString& text) {
    entry->selectAll();
    if (text.isEmpty())
        QTest::keyClick(entry, Qt::Key_Delete);
    else
        QTest::keyClicks(entry, text);
}

void type_into(const QObject* root, const char* entry_name, const QString& text) {
    type_into(find<QLineEdit>(root, entry_name), text);
}

void choose_port(const QObject* root, const QString& port) {
    auto* combo = find<QComboBox>(root, "combo_ports");
    combo->setCurrentIndex(combo->findText(port));
    emit combo->textActivated(port);
}

void click(const QObject* root, const char* button_name) {
    QTest::mouseClick(find<QPushButton>(root, button_name), Qt::LeftButton);
}

namespace {

QString key_text(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    if (key == Qt::Key_Space)
        return QStringLiteral(" ");
    if (key == Qt::Key_Escape)
        return QStringLiteral("\x1b");
    if (key == Qt::Key_Tab && !(modifiers & Qt::ControlModifier))
        return QStringLiteral("\t");
    if (key >= Qt::Key_A && key <= Qt::Key_Z && !(modifiers & Qt::ControlModifier))
        return QChar(QLatin1Char(char('a' + (key - Qt::Key_A))));
    return {};
}

// The window that has the keyboard: an open popup, else a modal dialog, else
// `window` itself.
QWindow* keyboard_window(QWidget* window) {
    QWidget* owner = QApplication::activePopupWidget();
    if (!owner)
        owner = QApplication::activeModalWidget();
    if (!owner)
        owner = window;
    return owner->window()->windowHandle();
}

} // namespace

void key_event(QWidget* window, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers,
               bool autorepeat) {
    // The platform's own entry: the same road a key from the keyboard takes.
    qt_handleKeyEvent(keyboard_window(window), type, key, modifiers, key_text(key, modifiers),
                      autorepeat);
    QCoreApplication::processEvents();
}

void key_event_at(QWidget* window, QEvent::Type type, Qt::Key key, quint64 timestamp,
                  bool autorepeat) {
    // As the platform's entry hands a key on: a press is offered to the shortcuts
    // first, then the event goes to the window, which gives it to its widget
    // with the focus.
    QWindow* target = keyboard_window(window);
    const QString text = key_text(key, Qt::NoModifier);
    if (type == QEvent::KeyPress && qt_sendShortcutOverrideEvent(target, ulong(timestamp), key,
                                                                 Qt::NoModifier, text, autorepeat))
        return;
    QKeyEvent event(type, key, Qt::NoModifier, text, autorepeat);
    event.setTimestamp(timestamp);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::sendEvent(target, &event);
    QCoreApplication::processEvents();
}

void key_click(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    key_event(window, QEvent::KeyPress, key, modifiers);
    key_event(window, QEvent::KeyRelease, key, modifiers);
}

#ifdef ZACHS_HAS_PTY
std::unique_ptr<PtyPeer> connect_new_peer(ZAchsGUI* gui) {
    auto peer = std::make_unique<PtyPeer>();
    if (!peer->ok())
        return nullptr;
    choose_port(gui, peer->slave_path());
    gui->toggle_connection();
    if (!gui->is_connected() || !peer->wait_for("H\n", 2000))
        return nullptr;
    peer->clear_received();
    return peer;
}

QByteArray take_written(PtyPeer& peer, int settle_ms) {
    QTest::qWait(settle_ms);
    QByteArray out = peer.received();
    peer.clear_received();
    return out;
}
#endif

void add_round_button_rows() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("on_press");
    QTest::addColumn<QByteArray>("on_release");
    QTest::newRow("STOP") << "btn_stop" << QByteArray("S") << QByteArray();
    QTest::newRow("AUF") << "btn_up" << QByteArray("U") << QByteArray("u");
    QTest::newRow("RESET") << "btn_ack" << QByteArray("Q") << QByteArray();
    QTest::newRow("AB") << "btn_down" << QByteArray("D") << QByteArray("d");
    QTest::newRow("HOME") << "btn_home" << QByteArray("H\n") << QByteArray();
    QTest::newRow("SERVICE") << "btn_service" << QByteArray("L\n") << QByteArray();
}

void add_stalled_line_rows() {
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QStringList>("received");
    QTest::newRow("AUF held, STOP")
        << QStringList{"btn_up"} << QStringList{"CMD U", "CMD u", "CMD S"};
    QTest::newRow("AUF held, AB held, STOP")
        << QStringList{"btn_up", "btn_down"}
        << QStringList{"CMD U", "CMD u", "CMD D", "CMD d", "CMD S"};
}

void press(RoundButton* button) {
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, button->centre().toPoint());
}

void release(RoundButton* button) {
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, button->centre().toPoint());
}

} // namespace zachs::testkit
