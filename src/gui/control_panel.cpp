// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "gui/control_panel.h"

#include "core/protocol.h"
#include "widgets/grid_place.h"
#include "widgets/round_button.h"

namespace zachs {

namespace {
QByteArray bytes(std::string_view cmd) {
    return QByteArray(cmd.data(), qsizetype(cmd.size()));
}
} // namespace

ControlPanel::ControlPanel(QWidget* parent) : QGroupBox(QStringLiteral("Steuerung"), parent) {
    setObjectName(QStringLiteral("control_frame"));
    auto* grid = new WeightedGrid(this);
    grid->setSpacing(0);
    grid->set_column_weight(0, 1);
    grid->set_column_weight(1, 1);

    // Each button: what it sends when pressed and when released (empty: nothing).
    // HOME sends nothing itself; the window's sequencer decides.
    const struct {
        const char* name;
        int row;
        int column;
        double diameter;
        const char* colour;
        const char* caption;
        const char* caption_colour;
        std::string_view on_press;
        std::string_view on_release;
        bool reports_home = false;
    } defs[] = {
        {"btn_stop", 0, 0, 140, "#cc0000", "STOP", "white", CMD_STOP, {}},
        {"btn_up", 0, 1, 140, "#0066ff", "AUF", "white", CMD_UP_START, CMD_UP_END},
        {"btn_ack", 1, 0, 140, "#ffcc00", "RESET", "black", CMD_RESET, {}},
        {"btn_down", 1, 1, 140, "#ff9900", "AB", "white", CMD_DOWN_START, CMD_DOWN_END},
        {"btn_home", 2, 0, 120, "#00aa00", "HOME", "white", {}, {}, true},
        {"btn_service", 2, 1, 120, "#66aa66", "SERVICE", "white", CMD_SERVICE, {}},
    };
    for (const auto& d : defs) {
        auto* button = new RoundButton(
            RoundButton::Kind::Button, d.diameter, QColor(QString::fromLatin1(d.colour)),
            QString::fromLatin1(d.caption), QColor(QString::fromLatin1(d.caption_colour)), this);
        button->setObjectName(QString::fromLatin1(d.name));
        place(grid, button, d.row, d.column, QString(), pad(20), pad(10));
        buttons_ << button;
        if (!d.on_press.empty())
            connect(button, &RoundButton::pressed, this,
                    [this, cmd = d.on_press] { emit command(bytes(cmd)); });
        if (!d.on_release.empty())
            connect(button, &RoundButton::released, this,
                    [this, cmd = d.on_release] { emit command(bytes(cmd)); });
        if (d.reports_home)
            connect(button, &RoundButton::pressed, this, &ControlPanel::home_pressed);
    }
    // Tab follows the rows as the operator reads them: left, then right.
    for (qsizetype i = 1; i < buttons_.size(); ++i)
        setTabOrder(buttons_[i - 1], buttons_[i]);
}

void ControlPanel::stop() {
    for (RoundButton* button : buttons_)
        button->end_press();
    emit command(bytes(CMD_STOP));
}

ControlPanel::~ControlPanel() {
    // The buttons end a held press when they are hidden, which happens while the
    // base class destroys them; nothing is sent on the way out.
    for (RoundButton* button : buttons_)
        button->blockSignals(true);
}

} // namespace zachs
