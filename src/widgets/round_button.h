#pragma once
// RoundButton: a large round push button drawn on a small square canvas. It
// reports the start and the end of a press separately, which the manual controls
// use for hold-to-run jogging. Without commands it serves as a round indicator lamp
// whose colour and caption its owner sets.
//
// Hold-to-run is a dead-man control: a press ends (exactly as by releasing) when
// the button is released, when the pointer leaves the widget while held, and also
// when the window loses activation, a modal dialog blocks the window, the widget
// is hidden or disabled, or the mouse grab is lost in any other way.
//
// Because of that, command_up may also run while the window is being hidden as
// part of its own teardown. An owner whose commands use its own members deletes
// its buttons (or clears their commands) first thing in its destructor. The
// button's own destructor never runs a command.

#include <QColor>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QWindow;

namespace zachs {

class RoundButton : public QWidget {
    Q_OBJECT
public:
    using Command = std::function<void()>;

    // `diameter_arg` is unscaled; the widget applies S() itself.
    RoundButton(QWidget* master, double diameter_arg, const QString& base_color,
                const QString& text, Command command_down = {}, Command command_up = {},
                const QString& text_color = QStringLiteral("white"),
                const QString& background = QString());
    ~RoundButton() override;

    // Fields, named as the rest of the panel uses them.
    int diameter = 0;
    QString base_color;
    QString current_color;
    QString text;
    QString text_color;
    Command command_down;
    Command command_up;
    bool pressed = false;

    // Rebuilds the picture from the fields (and the accessible name/description).
    void draw_button();
    void set_color(const QString& color);
    void set_pressed_visual(bool pressed_now);

    void on_press();
    void on_release();
    void on_leave();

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch_window();
    void end_press();
    void on_focus_window_changed(QWindow* focus_window);
    void refresh_accessibility();
    QString pressed_color() const;

    QString background_;
    QPointer<QWidget> watched_window_;
    QMetaObject::Connection focus_connection_;
    // Last values handed to accessibility, so change events go out only on change.
    bool reported_pressed_ = false;
};

} // namespace zachs
