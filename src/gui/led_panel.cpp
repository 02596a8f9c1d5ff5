// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "gui/led_panel.h"

#include "core/indicators.h"
#include "widgets/grid_place.h"
#include "widgets/lamp_canvas.h"

#include <QLabel>
#include <QTimer>

namespace zachs {

namespace {
QColor colour(std::string_view text) {
    return QColor(QString::fromLatin1(text.data(), qsizetype(text.size())));
}
} // namespace

LedPanel::LedPanel(QWidget* parent) : QGroupBox(QStringLiteral("LEDs (GUI-Anzeige)"), parent) {
    setObjectName(QStringLiteral("leds_frame"));
    auto* grid = new WeightedGrid(this);
    grid->setSpacing(0);
    for (int c = 0; c < 3; ++c)
        grid->set_column_weight(c, 1);
    canvas_ = new LampCanvas();
    place(grid, canvas_, 0, 0, QStringLiteral("we"), pad(5), pad(5), 1, 3);
    const char* names[3] = {"Grün", "Gelb", "Rot"};
    for (int c = 0; c < 3; ++c)
        place(grid, new QLabel(QString::fromUtf8(names[c])), 1, c, QString(), pad(0), {0, 5});
    QTimer::singleShot(LAMP_LAYOUT_DELAY_MS, canvas_, &LampCanvas::reposition_leds);
}

void LedPanel::show_lamps(const LampFills& fills) {
    canvas_->set_fill(0, colour(fills.green));
    canvas_->set_fill(1, colour(fills.yellow));
    canvas_->set_fill(2, colour(fills.red));
}

} // namespace zachs
