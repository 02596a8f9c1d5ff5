#include "widgets/round_button.h"

#include "core/color.h"
#include "widgets/settings.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QHideEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QWindow>

#include <algorithm>
#include <stdexcept>

namespace zachs {

namespace {

const QColor RIM_OUTLINE(QStringLiteral("#202020"));
const QColor RIM_FILL(QStringLiteral("#404040"));
const QColor DISC_OUTLINE(QStringLiteral("#000000"));

// The square a rect describes by its corner points (see rim_rect() in the header).
QRectF corner_square(const QRect& r) {
    return QRectF(QPointF(r.topLeft()), QPointF(r.bottomRight()));
}

// Screen readers see a button while it has something to do, otherwise a lamp
// (plain text with its colour in the description).
class RoundButtonAccessible : public QAccessibleWidget {
public:
    explicit RoundButtonAccessible(RoundButton* button) : QAccessibleWidget(button) {}

    QAccessible::Role role() const override {
        const auto* b = static_cast<const RoundButton*>(widget());
        return (b->command_down || b->command_up) ? QAccessible::Button : QAccessible::StaticText;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const auto* b = static_cast<const RoundButton*>(widget());
        if (b->command_down || b->command_up)
            s.pressed = b->pressed;
        return s;
    }
};

QAccessibleInterface* round_button_accessible(const QString& class_name, QObject* object) {
    Q_UNUSED(class_name);
    if (auto* button = qobject_cast<RoundButton*>(object))
        return new RoundButtonAccessible(button);
    return nullptr;
}

void install_accessible_factory() {
    static const bool installed = [] {
        QAccessible::installFactory(round_button_accessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

RoundButton::RoundButton(QWidget* master, double diameter_arg, const QString& base_color,
                         const QString& text, Command command_down, Command command_up,
                         const QString& text_color, const QString& background)
    : QWidget(master) {
    install_accessible_factory();

    diameter = S(diameter_arg);

    background_ = background.isEmpty() ? THEME_PANEL_BG : background;
    setFixedSize(canvas_side(), canvas_side());
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(background_));
    setPalette(pal);

    this->base_color = base_color;
    current_color = base_color;
    this->text = text;
    this->text_color = text_color;
    this->command_down = std::move(command_down);
    this->command_up = std::move(command_up);
    pressed = false;

    // Pointer handling. Tracking is on so that a move arriving without the left
    // button shows a release we never got.
    setMouseTracking(true);
    installEventFilter(this);
    watch_window();
    focus_connection_ = connect(qApp, &QGuiApplication::focusWindowChanged, this,
                                &RoundButton::on_focus_window_changed);

    draw_button();
}

RoundButton::~RoundButton() {
    // Tearing the button down is its owner's business: no command runs from here.
    disconnect(focus_connection_);
    if (watched_window_ && watched_window_ != this)
        watched_window_->removeEventFilter(this);
    removeEventFilter(this);
    command_down = nullptr;
    command_up = nullptr;
}

// --- geometry ------------------------------------------------------------------

int RoundButton::canvas_side() const {
    return diameter + S(20);
}

QRect RoundButton::rim_rect() const {
    const int m = S(10);
    return QRect(QPoint(m, m), QPoint(m + diameter, m + diameter));
}

QRect RoundButton::disc_rect() const {
    const int m = S(10);
    return QRect(QPoint(2 * m, 2 * m), QPoint(diameter, diameter));
}

QPointF RoundButton::centre() const {
    const double c = S(10) + diameter / 2.0;
    return QPointF(c, c);
}

int RoundButton::font_size() const {
    return font_size_for(diameter);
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

    p.fillRect(rect(), QColor(background_));

    p.setPen(QPen(RIM_OUTLINE, S(6)));
    p.setBrush(RIM_FILL);
    p.drawEllipse(corner_square(rim_rect()));

    p.setPen(QPen(DISC_OUTLINE, S(3)));
    p.setBrush(QColor(current_color));
    p.drawEllipse(corner_square(disc_rect()));

    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPointSize(font_size());
    p.setFont(font);
    p.setPen(QColor(text_color));
    p.setBrush(Qt::NoBrush);
    // A box of the canvas' size around the centre; AlignCenter centres the block
    // vertically and every line of a multi-line caption horizontally.
    const double side = canvas_side();
    const QPointF c = centre();
    const QRectF box(c.x() - side / 2.0, c.y() - side / 2.0, side, side);
    p.drawText(box, Qt::AlignCenter | Qt::TextDontClip, text);
}

QString RoundButton::state_description() const {
    const QColor c(current_color);
    QString s = QStringLiteral("Farbe ") + (c.isValid() ? c.name() : current_color);
    if (pressed)
        s += QStringLiteral(", gedrückt");
    return s;
}

void RoundButton::refresh_accessibility() {
    QString name = text;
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
    if (pressed != reported_pressed_) {
        reported_pressed_ = pressed;
        QAccessible::State changed;
        changed.pressed = true;
        QAccessibleStateChangeEvent ev(this, changed);
        QAccessible::updateAccessibility(&ev);
    }
}

// --- state ---------------------------------------------------------------------

QString RoundButton::pressed_color() const {
    try {
        return QString::fromStdString(darken(base_color.toStdString(), 0.5));
    } catch (const std::invalid_argument&) {
    }
    // A colour name such as "red": darken its #rrggbb form. Anything Qt cannot
    // read either stays as it is rather than failing inside an event handler.
    const QColor c(base_color);
    if (c.isValid())
        return QString::fromStdString(darken(c.name().toStdString(), 0.5));
    return base_color;
}

void RoundButton::set_color(const QString& color) {
    current_color = color;
    draw_button();
}

void RoundButton::set_pressed_visual(bool pressed_now) {
    pressed = pressed_now;
    current_color = pressed_now ? pressed_color() : base_color;
    draw_button();
}

void RoundButton::on_press() {
    set_pressed_visual(true);
    if (command_down)
        command_down();
}

void RoundButton::on_release() {
    if (!pressed)
        return;
    set_pressed_visual(false);
    if (command_up)
        command_up();
}

void RoundButton::on_leave() {
    on_release();
}

void RoundButton::end_press() {
    on_leave();
}

// --- pointer -------------------------------------------------------------------

void RoundButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isVisible() || !isEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // The window may have changed since the last press (an ancestor re-parented).
    watch_window();
    // Still pressed means the last release never reached us: finish that press
    // before starting the new one, so every command_down has its command_up.
    end_press();
    on_press();
}

void RoundButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    on_release();
}

void RoundButton::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    if (!pressed)
        return;
    // While the button is held Qt keeps sending us the moves (implicit grab) and
    // delivers Leave only after the release, so leaving is seen here. A move without
    // the left button means its release went elsewhere.
    if (!(event->buttons() & Qt::LeftButton) || !rect().contains(event->position().toPoint()))
        on_leave();
}

void RoundButton::leaveEvent(QEvent* event) {
    on_leave();
    QWidget::leaveEvent(event);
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
    if (!pressed)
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
