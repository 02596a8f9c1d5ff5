// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "widgets/round_button.h"

#include "core/color.h"
#include "widgets/settings.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <utility>

namespace zachs {

namespace {

const QColor RIM_OUTLINE(QStringLiteral("#202020"));
const QColor RIM_FILL(QStringLiteral("#404040"));
const QColor DISC_OUTLINE(QStringLiteral("#000000"));
const double FOCUS_RING_WIDTH = 3;

// The square a rect describes by its corner points (see rim_rect() in the header).
QRectF corner_square(const QRect& r) {
    return QRectF(QPointF(r.topLeft()), QPointF(r.bottomRight()));
}

// Screen readers see a push button, or a lamp as plain text with its colour in
// the description.
class RoundButtonAccessible : public QAccessibleWidget {
public:
    explicit RoundButtonAccessible(RoundButton* button) : QAccessibleWidget(button) {}

    QAccessible::Role role() const override {
        const auto* b = static_cast<const RoundButton*>(widget());
        return b->kind() == RoundButton::Kind::Button ? QAccessible::Button
                                                      : QAccessible::StaticText;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const auto* b = static_cast<const RoundButton*>(widget());
        if (b->kind() == RoundButton::Kind::Button)
            s.pressed = b->is_down();
        return s;
    }

    // A button can be pressed (one click: press, then release) and focused; a
    // lamp offers nothing.
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (button()->kind() == RoundButton::Kind::Button)
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& action_name) override {
        if (action_name == pressAction() && button()->kind() == RoundButton::Kind::Button) {
            button()->click();
            return;
        }
        QAccessibleWidget::doAction(action_name);
    }

    QStringList keyBindingsForAction(const QString& action_name) const override {
        if (action_name == pressAction() && button()->kind() == RoundButton::Kind::Button)
            return {QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(action_name);
    }

private:
    RoundButton* button() const { return static_cast<RoundButton*>(widget()); }
};

QAccessibleInterface* round_button_accessible(const QString& class_name, QObject* object) {
    Q_UNUSED(class_name);
    if (auto* button = qobject_cast<RoundButton*>(object))
        return new RoundButtonAccessible(button);
    return nullptr;
}

// Hears a key's release wherever it goes in the application (an event filter on
// the application): the release of a key whose hold left a widget reaches the
// widget that has the focus then, or an open dialog.
class ReleaseListener : public QObject {
public:
    ReleaseListener(int key, std::function<void(const QKeyEvent&)> on_release, QObject* parent)
        : QObject(parent), key_(key), on_release_(std::move(on_release)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease) {
            const auto* key_event = static_cast<const QKeyEvent*>(event);
            if (key_event->key() == key_)
                on_release_(*key_event);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int key_;
    std::function<void(const QKeyEvent&)> on_release_;
};

void install_accessible_factory() {
    static const bool installed = [] {
        QAccessible::installFactory(round_button_accessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

RoundButton::RoundButton(Kind kind, double diameter, const QColor& base_color,
                         const QString& caption, const QColor& caption_color, QWidget* parent)
    : QWidget(parent), kind_(kind), diameter_(S(diameter)), base_color_(base_color),
      face_color_(base_color), caption_(caption), caption_color_(caption_color) {
    install_accessible_factory();

    setFixedSize(canvas_side(), canvas_side());
    // A button is reached by Tab; a click does not take the focus from where the
    // operator types. A lamp never takes it.
    setFocusPolicy(kind == Kind::Button ? Qt::TabFocus : Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(THEME_PANEL_BG));
    setPalette(pal);

    // Pointer handling. Tracking is on so that a move arriving without the left
    // button shows a release we never got.
    setMouseTracking(true);
    installEventFilter(this);
    watch_window();
    focus_connection_ = connect(qApp, &QGuiApplication::focusWindowChanged, this,
                                &RoundButton::on_focus_window_changed);
    release_listener_ = new ReleaseListener(
        Qt::Key_Space,
        [this](const QKeyEvent& event) {
            if (space_hold_.release(event.isAutoRepeat(), event.timestamp()))
                listen_for_key_release(false);
        },
        this);

    draw_button();
}

RoundButton::~RoundButton() {
    // Tearing the button down is its owner's business: no signal goes out from
    // here, even if a press is still held while the widget goes away.
    blockSignals(true);
    disconnect(focus_connection_);
    listen_for_key_release(false);
    if (watched_window_ && watched_window_ != this)
        watched_window_->removeEventFilter(this);
    removeEventFilter(this);
}

// --- state getters -------------------------------------------------------------

RoundButton::Kind RoundButton::kind() const {
    return kind_;
}

int RoundButton::diameter() const {
    return diameter_;
}

QColor RoundButton::base_color() const {
    return base_color_;
}

QColor RoundButton::face_color() const {
    return face_color_;
}

QString RoundButton::caption() const {
    return caption_;
}

QColor RoundButton::caption_color() const {
    return caption_color_;
}

bool RoundButton::is_down() const {
    return down_;
}

// --- geometry ------------------------------------------------------------------

int RoundButton::canvas_side() const {
    return diameter_ + S(20);
}

QRect RoundButton::rim_rect() const {
    const int m = S(10);
    return QRect(QPoint(m, m), QPoint(m + diameter_, m + diameter_));
}

QRect RoundButton::disc_rect() const {
    const int m = S(10);
    return QRect(QPoint(2 * m, 2 * m), QPoint(diameter_, diameter_));
}

QPointF RoundButton::centre() const {
    const double c = S(10) + diameter_ / 2.0;
    return QPointF(c, c);
}

int RoundButton::font_size() const {
    return font_size_for(diameter_);
}

int RoundButton::font_size_for(int scaled_diameter) {
    // Integer division truncates toward zero, as the caption size wants.
    return std::clamp(scaled_diameter / 6, S(10), S(18));
}

QSize RoundButton::sizeHint() const {
    return QSize(canvas_side(), canvas_side());
}

QSize RoundButton::minimumSizeHint() const {
    return sizeHint();
}

// --- picture -------------------------------------------------------------------

void RoundButton::draw_button() {
    update();
    refresh_accessibility();
}

void RoundButton::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    p.fillRect(rect(), QColor(THEME_PANEL_BG));

    p.setPen(QPen(RIM_OUTLINE, S(6)));
    p.setBrush(RIM_FILL);
    p.drawEllipse(corner_square(rim_rect()));

    p.setPen(QPen(DISC_OUTLINE, S(3)));
    p.setBrush(face_color_);
    p.drawEllipse(corner_square(disc_rect()));

    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPointSize(font_size());
    p.setFont(font);
    p.setPen(caption_color_);
    p.setBrush(Qt::NoBrush);
    // A box of the canvas' size around the centre; AlignCenter centres the block
    // vertically and every line of a multi-line caption horizontally.
    const double side = canvas_side();
    const QPointF c = centre();
    const QRectF box(c.x() - side / 2.0, c.y() - side / 2.0, side, side);
    p.drawText(box, Qt::AlignCenter | Qt::TextDontClip, caption_);

    // The keyboard focus: a light ring in the margin around the rim.
    if (hasFocus()) {
        const double ring = FOCUS_RING_WIDTH;
        const double gap = S(6) / 2.0 + S(2) + ring / 2.0; // outside the rim outline
        const QRectF rim = corner_square(rim_rect());
        p.setPen(QPen(QColor(THEME_TEXT), ring));
        p.drawEllipse(rim.adjusted(-gap, -gap, gap, gap));
    }
}

QString RoundButton::state_description() const {
    QString s = QStringLiteral("Farbe ") + face_color_.name();
    if (down_)
        s += QStringLiteral(", gedrückt");
    return s;
}

void RoundButton::refresh_accessibility() {
    QString name = caption_;
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (name != accessibleName()) {
        setAccessibleName(name);
        QAccessibleEvent ev(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&ev);
    }
    const QString description = state_description();
    if (description != accessibleDescription()) {
        setAccessibleDescription(description);
        QAccessibleEvent ev(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&ev);
    }
    if (down_ != reported_down_) {
        reported_down_ = down_;
        QAccessible::State changed;
        changed.pressed = true;
        QAccessibleStateChangeEvent ev(this, changed);
        QAccessible::updateAccessibility(&ev);
    }
}

// --- state ---------------------------------------------------------------------

QColor RoundButton::pressed_color() const {
    // An invalid colour stays as it is; a valid one always has a "#rrggbb" name,
    // which darken() reads.
    if (!base_color_.isValid())
        return base_color_;
    return QColor(QString::fromStdString(darken(base_color_.name().toStdString(), 0.5)));
}

void RoundButton::set_face_color(const QColor& color) {
    // A lamp is set on every status record; unchanged, it is not painted again.
    if (color == face_color_)
        return;
    face_color_ = color;
    draw_button();
}

void RoundButton::set_caption(const QString& caption) {
    if (caption == caption_)
        return;
    caption_ = caption;
    draw_button();
}

void RoundButton::set_pressed_visual(bool pressed_now) {
    down_ = pressed_now;
    face_color_ = pressed_now ? pressed_color() : base_color_;
    draw_button();
}

void RoundButton::start_press(PressSource source) {
    // The window may have changed since the last press (an ancestor re-parented).
    watch_window();
    // Still pressed means the last release never reached us: finish that press
    // before starting the new one, so every pressed() has its released().
    end_press();
    press_source_ = source;
    set_pressed_visual(true);
    emit pressed();
}

void RoundButton::end_press() {
    if (!down_)
        return;
    press_source_ = PressSource::None;
    set_pressed_visual(false);
    emit released();
}

void RoundButton::end_press_from(PressSource source) {
    // A pointer press ends with the pointer, a key press with the key: the key
    // holds its press wherever the pointer goes.
    if (press_source_ == source)
        end_press();
}

void RoundButton::click() {
    if (!isEnabled())
        return;
    start_press(PressSource::Pointer);
    end_press();
}

// --- pointer -------------------------------------------------------------------

void RoundButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isVisible() || !isEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    start_press(PressSource::Pointer);
}

void RoundButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    end_press_from(PressSource::Pointer);
}

void RoundButton::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    if (!down_)
        return;
    // While the button is held Qt keeps sending us the moves (implicit grab) and
    // delivers Leave only after the release, so leaving is seen here. A move without
    // the left button means its release went elsewhere.
    if (!(event->buttons() & Qt::LeftButton) || !rect().contains(event->position().toPoint()))
        end_press_from(PressSource::Pointer);
}

void RoundButton::leaveEvent(QEvent* event) {
    end_press_from(PressSource::Pointer);
    QWidget::leaveEvent(event);
}

// --- keyboard ------------------------------------------------------------------

void RoundButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Space || event->modifiers() != Qt::NoModifier ||
        kind_ != Kind::Button) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // A held key repeats; only the press that begins the hold counts, whether Qt
    // marks the repeats or not.
    if (!space_hold_.press(event->isAutoRepeat(), event->timestamp()) || !isVisible() ||
        !isEnabled())
        return;
    start_press(PressSource::Key);
}

void RoundButton::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Space || kind_ != Kind::Button) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    event->accept();
    // The key went up: the press ends at once, nothing waits for what follows.
    if (space_hold_.release(event->isAutoRepeat(), event->timestamp()))
        end_press_from(PressSource::Key);
}

void RoundButton::focusInEvent(QFocusEvent* event) {
    // A release of the key held comes to us again.
    listen_for_key_release(false);
    QWidget::focusInEvent(event);
    update(); // the focus ring
}

void RoundButton::focusOutEvent(QFocusEvent* event) {
    // The key that holds a press goes to another widget now: its release will
    // not come to this button, so the press ends here.
    end_press();
    // The key may still be down, and its repeats may come back with the focus:
    // the hold lasts until its release, heard wherever it goes.
    if (space_hold_.held())
        listen_for_key_release(true);
    QWidget::focusOutEvent(event);
    update();
}

void RoundButton::listen_for_key_release(bool listen) {
    if (listen == listening_for_release_ || !qApp)
        return;
    listening_for_release_ = listen;
    if (listen)
        qApp->installEventFilter(release_listener_);
    else
        qApp->removeEventFilter(release_listener_);
}

void RoundButton::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::EnabledChange:
        if (!isEnabled())
            end_press();
        break;
    case QEvent::ActivationChange:
        if (!isActiveWindow())
            end_press();
        break;
    case QEvent::ParentChange:
        watch_window();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void RoundButton::hideEvent(QHideEvent* event) {
    end_press();
    QWidget::hideEvent(event);
}

// --- dead-man watch ------------------------------------------------------------

void RoundButton::watch_window() {
    QWidget* top = window();
    if (top == watched_window_)
        return;
    // The filter on ourselves stays; only a filter on another window is moved.
    if (watched_window_ && watched_window_ != this)
        watched_window_->removeEventFilter(this);
    watched_window_ = top;
    if (top != this)
        top->installEventFilter(this);
}

bool RoundButton::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowDeactivate: // the window lost activation
    case QEvent::WindowBlocked:    // a modal dialog now takes the input
    case QEvent::UngrabMouse:      // the pointer grab went to someone else
        end_press();
        break;
    case QEvent::Hide: // the window was hidden or minimised (our hideEvent as well)
        if (watched == watched_window_)
            end_press();
        break;
    case QEvent::ParentChange: // the watched window became part of another one
        if (watched == watched_window_)
            watch_window();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void RoundButton::on_focus_window_changed(QWindow* focus_window) {
    if (!down_)
        return;
    // Input focus moved to another window (a dialog, another program): the release
    // will not come to us any more.
    const QWidget* top = window();
    if (!top || focus_window != top->windowHandle())
        end_press();
    else if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != top)
        end_press();
}

} // namespace zachs
