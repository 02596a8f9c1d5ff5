// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// RoundButton: a large round push button drawn on a small square canvas. It
// reports the start and the end of a press separately (pressed() and released()),
// which the manual controls use for hold-to-run jogging. As Kind::Lamp it serves
// as a round indicator lamp whose colour and caption its owner sets.
//
// Hold-to-run is a dead-man control: a press ends (exactly as by releasing) when
// the button is released, when the pointer leaves the widget while held, and also
// when the window loses activation, a modal dialog blocks the window, the widget
// is hidden or disabled, or the mouse grab is lost in any other way.
//
// The keyboard is a pointer too: a Button takes the focus by Tab (never by a
// click), shows a focus ring while it has it, and Space presses and releases it.
// A press held by Space also ends when the button loses the focus. One hold of
// Space is one press and one release: while the key is down every further Space
// press is a repeat, marked as one or not (see core/key_hold.h), and only the
// key's release (or a dead-man rule) ends the press. A hold whose press a
// dead-man rule ended stays a hold until the key goes up, wherever its release
// goes, so the repeats of a key still held never start the button again.
//
// Because of that, released() may also be emitted while the window is being
// hidden as part of its own teardown. An owner whose slots use its own members
// disconnects the buttons' signals (or blocks them, or deletes the buttons) first
// thing in its own destructor. The button's own destructor never emits released().

#include "core/key_hold.h"

#include <QColor>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QWindow;

namespace zachs {

class RoundButton : public QWidget {
    Q_OBJECT
public:
    // A Button reports presses to screen readers as a push button; a Lamp is an
    // indicator (accessible role StaticText) whose owner sets colour and caption.
    // Both show a press the same way (darkened face) and both emit pressed() and
    // released().
    enum class Kind { Button, Lamp };
    Q_ENUM(Kind)

    // `diameter` is unscaled; the widget applies S() itself. The background is
    // THEME_PANEL_BG.
    RoundButton(Kind kind, double diameter, const QColor& base_color, const QString& caption,
                const QColor& caption_color = QColor(Qt::white), QWidget* parent = nullptr);
    ~RoundButton() override;

    Kind kind() const;
    int diameter() const; // scaled
    QColor base_color() const;
    // The colour of the disc now: the base colour, its darker shade while a press is
    // held, or whatever set_face_color() gave it last.
    QColor face_color() const;
    // Repaints and updates the accessible description. The next press or release
    // sets the face from the base colour again.
    void set_face_color(const QColor& color);
    QString caption() const;
    // Repaints and updates the accessible name (line feeds read as blanks).
    void set_caption(const QString& caption);
    QColor caption_color() const;
    // A press is being held.
    bool is_down() const;

    // A full press and release at once, as the accessible press action gives it.
    void click();
    // Ends a held press (pointer or key) as a release does; nothing when none is
    // held.
    void end_press();

    // Geometry of the picture at the current scale, for painting and for tests.
    // The two squares are given by their corner points: topLeft() and bottomRight()
    // are the opposite corners of the circle's bounding square, so at diameter 140
    // rim_rect() is QRect(QPoint(10, 10), QPoint(150, 150)). Note that QRect::width()
    // of such a rect is one more than the circle's diameter; painting uses the
    // corner points, not width()/height().
    int canvas_side() const;
    QRect rim_rect() const;  // outer circle's square
    QRect disc_rect() const; // inner disc's square
    QPointF centre() const;
    int font_size() const;
    static int font_size_for(int scaled_diameter);

    // What the accessible description says for the current state, e.g.
    // "Farbe #cc0000" or "Farbe #660000, gedrückt".
    QString state_description() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Every pressed() is followed by exactly one released(): on the mouse release,
    // and also when the press is ended by the dead-man rules (pointer leaves, window
    // deactivated/blocked/hidden, widget hidden/disabled, grab lost). The face is
    // darkened before pressed() and back to the base colour before released().
    void pressed();
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Repaints and hands the current state to accessibility.
    void draw_button();
    void set_pressed_visual(bool pressed_now);
    // Where the press that is held came from.
    enum class PressSource { None, Pointer, Key };
    void start_press(PressSource source);
    // Ends the press held now if `source` holds it.
    void end_press_from(PressSource source);
    void watch_window();
    void on_focus_window_changed(QWindow* focus_window);
    // Listens for the release of Space anywhere in the application, for a hold
    // that goes on while the button does not have the focus.
    void listen_for_key_release(bool listen);
    void refresh_accessibility();
    QColor pressed_color() const;

    Kind kind_;
    int diameter_ = 0;
    QColor base_color_;
    QColor face_color_;
    QString caption_;
    QColor caption_color_;
    bool down_ = false;
    PressSource press_source_ = PressSource::None;
    // Space as this button has seen it go down and up.
    KeyHold space_hold_;
    QObject* release_listener_ = nullptr;
    bool listening_for_release_ = false;

    QPointer<QWidget> watched_window_;
    QMetaObject::Connection focus_connection_;
    // Last value handed to accessibility, so change events go out only on change.
    bool reported_down_ = false;
};

} // namespace zachs
