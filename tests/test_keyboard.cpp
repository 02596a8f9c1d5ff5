// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// The panel without a mouse: STOP on Escape, the round buttons by Tab and Space,
// no keyboard trap, and the press action for assistive tools. Keys go through the
// platform's entry into the real window; the bytes are read on a pseudo-terminal.

#include "gui/x11_key_repeat.h"
#include "gui/zachs_gui.h"
#include "testkit/gui_helpers.h"
#include "testkit/panel_face.h"
#include "testkit/panel_fixture.h"
#include "testkit/pty_peer.h"
#include "testkit/records.h"
#include "widgets/round_button.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace zachs;
using namespace zachs::testkit;

namespace {
const QStringList ROUND_BUTTONS = {"btn_stop", "btn_up",   "btn_ack",
                                   "btn_down", "btn_home", "btn_service"};
} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private:
    PanelFixture panel;
    std::unique_ptr<ZAchsGUI>& gui = panel.gui;
    std::unique_ptr<PtyPeer> peer;

    void connect_peer() {
        peer = connect_new_peer(gui.get());
        QVERIFY(peer);
    }
    // Bytes written since the last call, after a short settle.
    QByteArray written(int settle_ms = 80) { return take_written(*peer, settle_ms); }
    RoundButton* round(const QString& name) { return find<RoundButton>(gui.get(), name); }
    QWidget* widget(const QString& name) { return find<QWidget>(gui.get(), name); }
    void key(QEvent::Type type, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier,
             bool repeat = false) {
        key_event(gui.get(), type, k, m, repeat);
    }
    void press_key(Qt::Key k, bool repeat = false) {
        key(QEvent::KeyPress, k, Qt::NoModifier, repeat);
    }
    void release_key(Qt::Key k, bool repeat = false) {
        key(QEvent::KeyRelease, k, Qt::NoModifier, repeat);
    }
    // The controls Tab visits from `start`, in order, until it comes back.
    QStringList tab_cycle(QWidget* start, bool forward) {
        start->setFocus(Qt::TabFocusReason);
        QStringList seen;
        for (int i = 0; i < 100; ++i) {
            QWidget* now = QApplication::focusWidget();
            if (!now)
                return seen << "(none)";
            if (i > 0 && now == start)
                return seen;
            seen << now->objectName();
            if (qobject_cast<QPlainTextEdit*>(now))
                key_click(gui.get(), Qt::Key_Tab,
                          forward ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
            else
                key_click(gui.get(), forward ? Qt::Key_Tab : Qt::Key_Backtab,
                          forward ? Qt::NoModifier : Qt::ShiftModifier);
        }
        return seen << "(no way back)";
    }

private slots:
    void init() {
        QVERIFY(panel.open(PanelFixture::Show::Yes));
        gui->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(gui.get()));
    }
    void cleanup() {
        panel.close();
        peer.reset();
    }

    // ---- STOP on Escape ----------------------------------------------------------

    void escape_stops_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("homed");
        for (const char* name : {"combo_ports", "btn_connect", "entry_filename", "btn_save",
                                 "notes_text", "speed_entry", "btn_apply_speed", "pos1_entry",
                                 "btn_set_pos1", "btn_stop", "btn_up", "btn_home", "btn_service"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, not homed").arg(name)))
                << QString::fromLatin1(name) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, homed").arg(name)))
                << QString::fromLatin1(name) << true;
        }
        QTest::newRow("no focus") << QString() << false;
    }
    void escape_stops() {
        QFETCH(QString, focus);
        QFETCH(bool, homed);
        connect_peer();
        if (homed) {
            gui->update_status_gui(status_record("STATE_HOMING", false, false, 0));
            gui->update_status_gui(status_record("STATE_NORMAL", false, false, 0));
            QVERIFY(gui->sequencer().homed());
            written();
        }
        if (focus.isEmpty()) {
            if (QWidget* f = QApplication::focusWidget())
                f->clearFocus();
            QVERIFY(!QApplication::focusWidget());
        } else {
            widget(focus)->setFocus(Qt::TabFocusReason);
            QVERIFY(widget(focus)->hasFocus());
        }
        key_click(gui.get(), Qt::Key_Escape);
        QCOMPARE(written(), QByteArray("S"));
        // The focus stays where it was.
        if (!focus.isEmpty())
            QVERIFY(widget(focus)->hasFocus());
    }

    void escape_without_connection_sends_nothing() {
        connect_peer();
        gui->toggle_connection(); // "Trennen"
        QVERIFY(!gui->is_connected());
        written();
        widget("speed_entry")->setFocus(Qt::TabFocusReason);
        key_click(gui.get(), Qt::Key_Escape);
        QCOMPARE(written(), QByteArray());
        QVERIFY(panel.dialogs->messages.isEmpty());
    }

    // A held jog is ended first: its release command, then STOP. The hold's own
    // end later sends nothing more.
    void escape_ends_held_jog_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("by_key");
        QTest::addColumn<QByteArray>("on_press");
        QTest::addColumn<QByteArray>("on_escape");
        QTest::newRow("AUF by mouse") << "btn_up" << false << QByteArray("U") << QByteArray("uS");
        QTest::newRow("AB by mouse") << "btn_down" << false << QByteArray("D") << QByteArray("dS");
        QTest::newRow("AUF by Space") << "btn_up" << true << QByteArray("U") << QByteArray("uS");
        QTest::newRow("AB by Space") << "btn_down" << true << QByteArray("D") << QByteArray("dS");
    }
    void escape_ends_held_jog() {
        QFETCH(QString, button);
        QFETCH(bool, by_key);
        QFETCH(QByteArray, on_press);
        QFETCH(QByteArray, on_escape);
        connect_peer();
        RoundButton* b = round(button);
        if (by_key) {
            b->setFocus(Qt::TabFocusReason);
            press_key(Qt::Key_Space);
        } else {
            press(b);
        }
        QVERIFY(b->is_down());
        QCOMPARE(written(), on_press);
        key_click(gui.get(), Qt::Key_Escape);
        QVERIFY(!b->is_down());
        QCOMPARE(written(), on_escape);
        if (by_key)
            release_key(Qt::Key_Space);
        else
            release(b);
        QCOMPARE(written(), QByteArray());
    }

    // Holding Escape down stops once: the repeats are ignored.
    void escape_held_stops_once() {
        connect_peer();
        widget("pos2_entry")->setFocus(Qt::TabFocusReason);
        press_key(Qt::Key_Escape);
        for (int i = 0; i < 15; ++i) {
            release_key(Qt::Key_Escape, true);
            press_key(Qt::Key_Escape, true);
            QTest::qWait(10);
        }
        release_key(Qt::Key_Escape);
        QCOMPARE(written(), QByteArray("S"));
        // A new press is a new stop.
        key_click(gui.get(), Qt::Key_Escape);
        QCOMPARE(written(), QByteArray("S"));
    }

    // An open message box, file dialog, about dialog, menu or drop-down list keeps
    // Escape for itself and closes; nothing is sent.
    void escape_kept_by_dialogs_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("message box") << "message";
        QTest::newRow("file dialog") << "file";
        QTest::newRow("about dialog") << "about";
        QTest::newRow("menu") << "menu";
        QTest::newRow("drop-down list") << "combo";
    }
    void escape_kept_by_dialogs() {
        QFETCH(QString, what);
        connect_peer();
        bool closed = false;
        if (what == "message" || what == "file") {
            // A real modal dialog over the window; Escape is pressed inside it.
            QTimer::singleShot(0, this, [&] {
                QTRY_VERIFY(QApplication::activeModalWidget());
                QWidget* modal = QApplication::activeModalWidget();
                QTRY_VERIFY(modal->isActiveWindow());
                key_click(gui.get(), Qt::Key_Escape); // to the dialog, which has the keyboard
            });
            if (what == "message") {
                QMessageBox box(QMessageBox::Warning, "Titel", "Text", QMessageBox::Ok, gui.get());
                box.exec();
            } else {
                QFileDialog dialog(gui.get(), "Datei laden");
                dialog.setOption(QFileDialog::DontUseNativeDialog);
                dialog.exec();
            }
            closed = true;
        } else if (what == "about") {
            gui->show_about();
            auto* about = find<QDialog>(gui.get(), "about_dialog");
            QTRY_VERIFY(about->isActiveWindow());
            QPointer<QDialog> guard(about);
            key_click(gui.get(), Qt::Key_Escape); // to the dialog, which has the keyboard
            QTRY_VERIFY(guard.isNull() || !guard->isVisible());
            closed = true;
        } else if (what == "menu") {
            QMenu* menu = find<QMenu>(gui.get(), "menu_datei");
            menu->popup(gui->mapToGlobal(QPoint(10, 10)));
            QTRY_VERIFY(menu->isVisible());
            key_click(gui.get(), Qt::Key_Escape);
            QTRY_VERIFY(!menu->isVisible());

            closed = true;
        } else {
            auto* combo = find<QComboBox>(gui.get(), "combo_ports");
            combo->addItem(peer->slave_path()); // the list opens only with entries
            combo->setFocus(Qt::TabFocusReason);
            combo->showPopup();
            QTRY_VERIFY(combo->view()->isVisible());
            key_click(gui.get(), Qt::Key_Escape);
            QTRY_VERIFY(!combo->view()->isVisible());
            closed = true;
        }
        QVERIFY(closed);
        QCOMPARE(written(), QByteArray());
        // Back in the window Escape stops again.
        // (The offscreen platform leaves a closed menu the active window, where a
        // desktop gives the activation back.)
        QApplication::setActiveWindow(gui.get());
        gui->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(gui.get()));
        key_click(gui.get(), Qt::Key_Escape);
        QCOMPARE(written(), QByteArray("S"));
    }

    // ---- the round buttons by Tab and Space ----------------------------------------

    void tab_reaches_round_buttons_in_reading_order() {
        const QStringList forward = tab_cycle(widget("combo_ports"), true);
        const qsizetype first = forward.indexOf("btn_stop");
        QVERIFY2(first >= 0, qPrintable(forward.join(' ')));
        QCOMPARE(forward.mid(first, ROUND_BUTTONS.size()), ROUND_BUTTONS);
        QVERIFY(!forward.contains("usb_button"));
        QVERIFY(!forward.contains("auto_warn_button"));
        // Shift+Tab visits the same controls the other way round.
        QStringList backward = tab_cycle(widget("combo_ports"), false);
        QVERIFY(!backward.isEmpty());
        backward.append(backward.takeFirst()); // start at the far end
        std::reverse(backward.begin(), backward.end());
        QStringList expected = forward;
        QCOMPARE(backward, expected);
    }

    // Every control that takes the focus is in the Tab cycle, and the cycle comes
    // back to where it started: no control keeps the focus.
    void no_keyboard_trap() {
        const QStringList cycle = tab_cycle(widget("combo_ports"), true);
        QVERIFY2(!cycle.last().startsWith('('), qPrintable(cycle.join(' ')));
        QStringList focusable;
        for (QWidget* w : gui->findChildren<QWidget*>())
            if (w->isVisibleTo(gui.get()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
                !w->objectName().isEmpty() && !qobject_cast<QAbstractItemView*>(w) &&
                w->focusProxy() == nullptr)
                focusable << w->objectName();
        for (const QString& name : focusable)
            QVERIFY2(cycle.contains(name), qPrintable(name + " not in " + cycle.join(' ')));
        for (const char* name : {"combo_ports", "btn_connect", "entry_filename", "notes_text",
                                 "speed_entry", "pos1_entry", "btn_stop", "btn_service"})
            QVERIFY2(cycle.contains(name), name);
    }

    void space_sends_press_and_release_data() { add_round_button_rows(); }
    void space_sends_press_and_release() {
        QFETCH(QString, button);
        QFETCH(QByteArray, on_press);
        QFETCH(QByteArray, on_release);
        connect_peer();
        // Reached by Tab from the control before it.
        RoundButton* b = round(button);
        b->previousInFocusChain()->setFocus(Qt::TabFocusReason);
        key_click(gui.get(), Qt::Key_Tab);
        QVERIFY(b->hasFocus());
        press_key(Qt::Key_Space);
        QVERIFY(b->is_down());
        QCOMPARE(written(), on_press);
        release_key(Qt::Key_Space);
        QVERIFY(!b->is_down());
        QCOMPARE(written(), on_release);
    }

    // Space held for a second with the keyboard's repeat on: one press, one
    // release.
    void space_held_with_repeat() {
        connect_peer();
        RoundButton* b = round("btn_up");
        b->setFocus(Qt::TabFocusReason);
        press_key(Qt::Key_Space);
        for (int i = 0; i < 30; ++i) {
            QTest::qWait(33);
            // X11 repeats a held key as release and press pairs, both marked.
            release_key(Qt::Key_Space, true);
            press_key(Qt::Key_Space, true);
            QVERIFY(b->is_down());
        }
        QCOMPARE(written(), QByteArray("U"));
        release_key(Qt::Key_Space);
        QCOMPARE(written(), QByteArray("u"));
    }

    // One hold is one press, however the held key's repeats arrive: as plain
    // presses (an X server with detectable auto-repeat), as release and press
    // pairs with one time stamp marked as repeats, or as the same pairs unmarked
    // (Qt on an X server without detectable auto-repeat when the GUI thread is
    // behind). A release that is not marked ends the jog at once; the press
    // paired with it starts nothing. Each way gives one command and one release,
    // and the next press is a new one.
    void one_hold_one_press_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QByteArray>("on_press");
        QTest::addColumn<QByteArray>("on_release");
        // Whether the jog still runs after the repeats (the unmarked pairs end it
        // on the first release that is not marked).
        QTest::addColumn<bool>("down_after_repeats");
        const struct {
            const char* name;
            const char* focus;
            Qt::Key key;
            const char* on_press;
            const char* on_release;
        } holds[] = {
            {"AUF, Space", "btn_up", Qt::Key_Space, "U", "u"},
            {"AB, Space", "btn_down", Qt::Key_Space, "D", "d"},
            {"Escape in the speed field", "speed_entry", Qt::Key_Escape, "S", ""},
            {"Escape on AB", "btn_down", Qt::Key_Escape, "S", ""},
        };
        for (const auto& h : holds) {
            const bool jog = h.key == Qt::Key_Space;
            for (const char* way : {"plain presses", "marked pairs", "unmarked pairs"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(h.name, way)))
                    << QString::fromLatin1(h.focus) << int(h.key) << QString::fromLatin1(way)
                    << QByteArray(h.on_press) << QByteArray(h.on_release)
                    << (jog && QByteArray(way) != "unmarked pairs");
        }
    }
    void one_hold_one_press() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(QString, way);
        QFETCH(QByteArray, on_press);
        QFETCH(QByteArray, on_release);
        QFETCH(bool, down_after_repeats);
        connect_peer();
        const auto k = Qt::Key(key);
        widget(focus)->setFocus(Qt::TabFocusReason);
        RoundButton* jog = k == Qt::Key_Space ? round(focus) : nullptr;
        // Time stamps as an X server gives them: the first repeat 660 ms after the
        // press, then one every 40 ms.
        quint64 t = 1000000;
        key_event_at(gui.get(), QEvent::KeyPress, k, t);
        QCOMPARE(written(), on_press);
        if (jog)
            QVERIFY(jog->is_down());
        const QColor face = jog ? jog->face_color() : QColor();
        t += 660;
        for (int i = 0; i < 20; ++i, t += 40) {
            if (way == "plain presses") {
                key_event_at(gui.get(), QEvent::KeyPress, k, t);
            } else {
                const bool marked = way == "marked pairs";
                key_event_at(gui.get(), QEvent::KeyRelease, k, t, marked);
                key_event_at(gui.get(), QEvent::KeyPress, k, t, marked);
            }
            if (jog && down_after_repeats) {
                QVERIFY(jog->is_down());
                QCOMPARE(jog->face_color(), face); // no visual change either
            }
        }
        QByteArray during = written();
        if (jog)
            QCOMPARE(jog->is_down(), down_after_repeats);
        key_event_at(gui.get(), QEvent::KeyRelease, k, t);
        if (jog)
            QVERIFY(!jog->is_down());
        QCOMPARE(during + written(), on_release);
        if (down_after_repeats)
            QCOMPARE(during, QByteArray());
        // The hold is over: the next press is a new one.
        key_event_at(gui.get(), QEvent::KeyPress, k, t + 300);
        QCOMPARE(written(), on_press);
        key_event_at(gui.get(), QEvent::KeyRelease, k, t + 400);
        QCOMPARE(written(), on_release);
    }

    // Off an X server asking for detectable auto-repeat changes nothing: the
    // offscreen platform offers Qt's X11 interface but no X connection.
    void detectable_repeat_needs_an_x_server() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        QVERIFY(!enable_detectable_key_repeat());
        connect_peer();
        RoundButton* b = round("btn_up");
        b->setFocus(Qt::TabFocusReason);
        press_key(Qt::Key_Space);
        press_key(Qt::Key_Space);
        QVERIFY(b->is_down());
        release_key(Qt::Key_Space);
        QCOMPARE(written(), QByteArray("Uu"));
    }

    // A jog that a dead-man rule ended while Space is still down stays ended: the
    // key's repeats that come back to the button start nothing, and its release
    // ends the hold wherever it goes, so the next press jogs again.
    void hold_outlives_ended_jog_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("focus moved away and back while held") << "focus back";
        QTest::newRow("modal box closed while held") << "modal";
        QTest::newRow("released in the next control after Tab") << "tab";
    }
    void hold_outlives_ended_jog() {
        QFETCH(QString, how);
        connect_peer();
        RoundButton* b = round("btn_up");
        b->setFocus(Qt::TabFocusReason);
        quint64 t = 2000000;
        key_event_at(gui.get(), QEvent::KeyPress, Qt::Key_Space, t);
        QCOMPARE(written(), QByteArray("U"));
        if (how == "tab") {
            key_click(gui.get(), Qt::Key_Tab);
            QVERIFY(!b->hasFocus());
            QCOMPARE(written(), QByteArray("u"));
            // The key goes up in the control that has the focus now.
            key_event_at(gui.get(), QEvent::KeyRelease, Qt::Key_Space, t += 500);
            key_click(gui.get(), Qt::Key_Backtab, Qt::ShiftModifier);
            QVERIFY(b->hasFocus());
            QCOMPARE(written(), QByteArray());
        } else {
            if (how == "focus back") {
                widget("speed_entry")->setFocus(Qt::TabFocusReason);
                QCOMPARE(written(), QByteArray("u"));
            } else {
                QByteArray at_box;
                QTimer::singleShot(0, this, [&] {
                    QTRY_VERIFY(QApplication::activeModalWidget());
                    at_box = written();
                    QApplication::activeModalWidget()->close();
                });
                QMessageBox box(QMessageBox::Warning, "Titel", "Text", QMessageBox::Ok, gui.get());
                box.exec();
                QCOMPARE(at_box, QByteArray("u"));
                QApplication::setActiveWindow(gui.get());
                gui->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(gui.get()));
            }
            b->setFocus(Qt::TabFocusReason);
            QVERIFY(b->hasFocus());
            // The key is still down: its repeats come as plain presses.
            for (int i = 0; i < 5; ++i)
                key_event_at(gui.get(), QEvent::KeyPress, Qt::Key_Space, t += 40);
            QVERIFY(!b->is_down());
            QCOMPARE(written(), QByteArray());
            key_event_at(gui.get(), QEvent::KeyRelease, Qt::Key_Space, t += 40);
            QCOMPARE(written(), QByteArray());
        }
        // A new press jogs again.
        key_event_at(gui.get(), QEvent::KeyPress, Qt::Key_Space, t += 500);
        QVERIFY(b->is_down());
        QCOMPARE(written(), QByteArray("U"));
        key_event_at(gui.get(), QEvent::KeyRelease, Qt::Key_Space, t += 100);
        QCOMPARE(written(), QByteArray("u"));
    }

    // A jog held by Space ends with its release command when the focus moves on,
    // the window loses activation, a modal box opens, or the button is hidden or
    // disabled.
    void keyboard_jog_ends_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Tab to the next control") << "tab";
        QTest::newRow("focus moved by a click") << "click";
        QTest::newRow("window deactivated") << "deactivate";
        QTest::newRow("modal box") << "modal";
        QTest::newRow("hidden") << "hide";
        QTest::newRow("disabled") << "disable";
    }
    void keyboard_jog_ends() {
        QFETCH(QString, how);
        connect_peer();
        RoundButton* b = round("btn_down");
        b->setFocus(Qt::TabFocusReason);
        press_key(Qt::Key_Space);
        QCOMPARE(written(), QByteArray("D"));
        QByteArray during;
        if (how == "tab") {
            key_click(gui.get(), Qt::Key_Tab);
            QVERIFY(round("btn_home")->hasFocus());
        } else if (how == "click") {
            QTest::mouseClick(find<QLineEdit>(gui.get(), "speed_entry"), Qt::LeftButton);
            QVERIFY(widget("speed_entry")->hasFocus());
        } else if (how == "deactivate") {
            QWidget other;
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            QCOMPARE(written(), QByteArray("d"));
        } else if (how == "modal") {
            QTimer::singleShot(0, this, [&] {
                QTRY_VERIFY(QApplication::activeModalWidget());
                during = written();
                QApplication::activeModalWidget()->close();
            });
            QMessageBox box(QMessageBox::Warning, "Titel", "Text", QMessageBox::Ok, gui.get());
            box.exec();
            QCOMPARE(during, QByteArray("d"));
        } else if (how == "hide") {
            b->hide();
        } else {
            b->setEnabled(false);
        }
        QVERIFY(!b->is_down());
        if (how != "modal" && how != "deactivate")
            QCOMPARE(written(), QByteArray("d"));
        // The key's release, whenever it comes, sends nothing more.
        release_key(Qt::Key_Space);
        QCOMPARE(written(), QByteArray());
    }

    void mouse_click_keeps_focus() {
        connect_peer();
        widget("speed_entry")->setFocus(Qt::TabFocusReason);
        press(round("btn_up"));
        release(round("btn_up"));
        QCOMPARE(written(), QByteArray("Uu"));
        QVERIFY(widget("speed_entry")->hasFocus());
    }

    // ---- the notes box ------------------------------------------------------------

    void notes_keep_tab_and_leave_by_ctrl_tab() {
        auto* notes = find<QPlainTextEdit>(gui.get(), "notes_text");
        notes->setFocus(Qt::TabFocusReason);
        key_click(gui.get(), Qt::Key_A);
        key_click(gui.get(), Qt::Key_Tab);
        key_click(gui.get(), Qt::Key_B);
        QCOMPARE(notes->toPlainText(), QStringLiteral("a\tb"));
        QVERIFY(notes->hasFocus());
        QWidget* next = notes->nextInFocusChain();
        while (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisible() || !next->isEnabled())
            next = next->nextInFocusChain();
        key_click(gui.get(), Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY2(!notes->hasFocus(), "Ctrl+Tab left the focus in the notes");
        QCOMPARE(QApplication::focusWidget(), next);
        // Back with Shift+Tab from there, and out backwards with Ctrl+Shift+Tab.
        key_click(gui.get(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(notes->hasFocus());
        key_click(gui.get(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!notes->hasFocus());
        QCOMPARE(notes->toPlainText(), QStringLiteral("a\tb"));
    }

    // ---- assistive tools ------------------------------------------------------------

    void press_action_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("STOP") << "btn_stop" << QByteArray("S");
        QTest::newRow("AUF") << "btn_up" << QByteArray("Uu");
        QTest::newRow("AB") << "btn_down" << QByteArray("Dd");
        QTest::newRow("HOME") << "btn_home" << QByteArray("H\n");
    }
    void press_action() {
        QFETCH(QString, button);
        QFETCH(QByteArray, bytes);
        connect_peer();
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(round(button));
        QVERIFY(a && a->actionInterface());
        QCOMPARE(a->role(), QAccessible::Button);
        QVERIFY(a->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(written(), bytes);
        QVERIFY(!round(button)->is_down());
    }

    void lights_offer_no_action() {
        for (const char* name : {"usb_button", "auto_warn_button"}) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(round(name));
            QVERIFY(a);
            const QStringList actions =
                a->actionInterface() ? a->actionInterface()->actionNames() : QStringList();
            QVERIFY2(actions.isEmpty(), qPrintable(actions.join(',')));
            QCOMPARE(round(name)->focusPolicy(), Qt::NoFocus);
        }
    }
};

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
