// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// Reaching the panel the way an operator or a screen reader does: widgets by
// their object names, texts as shown, typing and clicking with real events.

#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QString>

#include <memory>

class QLineEdit;
class QWidget;

namespace zachs {
class RoundButton;
class ZAchsGUI;
} // namespace zachs

namespace zachs::testkit {

class PtyPeer;

// Ends the test program, naming what was missing. Used by find().
[[noreturn]] void missing_child(const char* type, const QString& name);

// The one descendant of `root` of type T with this object name; a missing one
// ends the test program with a message (a renamed widget must not pass unseen).
template <class T> T* find(const QObject* root, const QString& name) {
    T* child = root->findChild<T*>(name);
    if (!child)
        missing_child(T::staticMetaObject.className(), name);
    return child;
}
template <class T> T* find(const QObject* root, const char* name) {
    return find<T>(root, QString::fromLatin1(name));
}

// The text a label with this object name shows.
QString label_text(const QObject* root, const char* name);
// The text of the line edit with this object name.
QString entry_text(const QObject* root, const char* name);

// Replaces the entry's text by typing: select all, then key presses and releases
// of every character, as the operator does (the panel reacts to key releases).
void type_into(QLineEdit* entry, const QString& text);
void type_into(const QObject* root, const char* entry_name, const QString& text);

// Chooses a port in the port list as the operator does (the list's activation
// signal), also a name the list does not hold.
void choose_port(const QObject* root, const QString& port);

// Clicks the push button with this object name (a real mouse click).
void click(const QObject* root, const char* button_name);

// A key as the platform delivers it to the window that has the keyboard (an open
// popup, else a modal dialog, else `window`): through that window's shortcuts
// first, then to its widget with the focus. `autorepeat` marks the repeats of a
// held key.
void key_event(QWidget* window, QEvent::Type type, Qt::Key key,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autorepeat = false);
// The same with the window system's time stamp (milliseconds) given and no
// modifiers: a held key's repeats come with time stamps of their own, and an X
// server sends a repeat as a release and a press with the same one.
void key_event_at(QWidget* window, QEvent::Type type, Qt::Key key, quint64 timestamp,
                  bool autorepeat = false);
// Press and release.
void key_click(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

#ifdef ZACHS_HAS_PTY
// Connects the window to a new pseudo-terminal as the operator does (the port
// chosen in the list, then "Verbinden") and takes the homing command that a new
// connection sends off the line. Null when either fails.
std::unique_ptr<PtyPeer> connect_new_peer(ZAchsGUI* gui);
// The bytes the peer has read since the last call, after `settle_ms`.
QByteArray take_written(PtyPeer& peer, int settle_ms = 80);
#endif

// The six control buttons as a test table: columns "button" (object name),
// "on_press" and "on_release" (the bytes a press and a release send; HOME's
// press is the homing request a new run makes).
void add_round_button_rows();

// Jogs held through a stalled line, then STOP, as a test table: columns "held"
// (the jog buttons' object names, each held and let go in turn) and "received"
// (the simulator's CMD lines once the line moves again, exactly and in order).
void add_stalled_line_rows();

// Left-button press and release on a round button's centre, as real mouse
// events.
void press(RoundButton* button);
void release(RoundButton* button);

} // namespace zachs::testkit
