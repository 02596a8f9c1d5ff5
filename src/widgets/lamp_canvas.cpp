// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "widgets/lamp_canvas.h"

#include "core/indicators.h"
#include "widgets/settings.h"

#include <QAccessible>
#include <QPainter>
#include <QStringList>

namespace zachs {

namespace {
// Both tables run green, yellow, red, the same order as the names and labels below, so one index
// means one lamp throughout.
constexpr std::string_view LAMP_ON[3] = {LAMP_GREEN_ON, LAMP_YELLOW_ON, LAMP_RED_ON};
constexpr std::string_view LAMP_OFF[3] = {LAMP_GREEN_OFF, LAMP_YELLOW_OFF, LAMP_RED_OFF};
QColor colour_of(std::string_view colour) {
    return QColor(QString::fromLatin1(colour.data(), qsizetype(colour.size())));
}
} // namespace

// ---- lamp canvas ------------------------------------------------------------------

LampCanvas::LampCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("canvas_leds"));
    setFixedHeight(S(110));
    setFocusPolicy(Qt::NoFocus);
    // Needed for the Window colour set below to be painted; paintEvent draws only the lamps.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(QStringLiteral("#202020")));
    setPalette(pal);
    const QString names[3] = {QStringLiteral("gui_led_green"), QStringLiteral("gui_led_yellow"),
                              QStringLiteral("gui_led_red")};
    // The boxes start empty, and paintEvent skips such lamps until a resize has placed them.
    for (int i = 0; i < 3; ++i)
        lamps_[std::size_t(i)] = Lamp{names[i], QRectF(), colour_of(LAMP_OFF[i])};
    setAccessibleName(QStringLiteral("LEDs"));
    update_accessible();
}

QSize LampCanvas::sizeHint() const {
    return {S(110) * 3, S(110)};
}

// Splits the width into three equal columns and centres a lamp in each. With a width of 300 and d
// = 40, the first box spans x = 30 to 70, the second 130 to 170.
void LampCanvas::reposition_leds() {
    const double w = width();
    if (w <= 0)
        return;
    const double column = w / 3.0;
    const double d = S(40);
    for (int i = 0; i < 3; ++i) {
        const double cx = (i + 0.5) * column;
        lamps_[std::size_t(i)].box =
            QRectF(QPointF(cx - d / 2, S(15)), QPointF(cx + d / 2, S(15) + d));
    }
    update();
}

// The index must be 0 to 2. An unchanged colour returns early, so repeating a state causes neither
// a repaint nor an accessibility event.
void LampCanvas::set_fill(int index, const QColor& color) {
    Lamp& lamp = lamps_[std::size_t(index)];
    if (lamp.fill == color)
        return;
    lamp.fill = color;
    update_accessible();
    update();
}

// Builds a text such as "Grün an, Gelb aus, Rot aus" from the fills; any colour other than the
// exact lit one reads "aus".
void LampCanvas::update_accessible() {
    const QString labels[3] = {QStringLiteral("Grün"), QStringLiteral("Gelb"),
                               QStringLiteral("Rot")};
    QStringList parts;
    for (int i = 0; i < 3; ++i) {
        // Compared by value, so a lamp set from another colour model still reads "an".
        const QColor& fill = lamps_[std::size_t(i)].fill;
        // An invalid QColor still returns an rgba() value, hence the separate validity test.
        const bool on = fill.isValid() && fill.rgba() == colour_of(LAMP_ON[i]).rgba();
        parts << labels[i] + (on ? QStringLiteral(" an") : QStringLiteral(" aus"));
    }
    setAccessibleDescription(parts.join(QStringLiteral(", ")));
    if (QAccessible::isActive()) {
        QAccessibleEvent ev(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&ev);
    }
}

void LampCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (const Lamp& lamp : lamps_) {
        if (lamp.box.isEmpty())
            continue;
        // The pen is centred on the ellipse's edge, so the outline reaches one unit beyond the
        // box.
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(lamp.fill);
        p.drawEllipse(lamp.box);
    }
}

// The boxes depend on the width, so they are recomputed on every resize.
void LampCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    reposition_leds();
}

} // namespace zachs
