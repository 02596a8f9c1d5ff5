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

    auto make = [this](double diameter, const char* colour, const char* caption,
                       const char* caption_colour) {
        return new RoundButton(RoundButton::Kind::Button, diameter,
                               QColor(QString::fromLatin1(colour)), QString::fromLatin1(caption),
                               QColor(QString::fromLatin1(caption_colour)), this);
    };
    auto send_on = [this](RoundButton* button, void (RoundButton::*signal)(),
                          std::string_view cmd) {
        connect(button, signal, this, [this, cmd] { emit command(bytes(cmd)); });
    };

    RoundButton* stop = make(140, "#cc0000", "STOP", "white");
    add_button(stop, "btn_stop", 0, 0);
    send_on(stop, &RoundButton::pressed, CMD_STOP);

    RoundButton* up = make(140, "#0066ff", "AUF", "white");
    add_button(up, "btn_up", 0, 1);
    send_on(up, &RoundButton::pressed, CMD_UP_START);
    send_on(up, &RoundButton::released, CMD_UP_END);

    RoundButton* ack = make(140, "#ffcc00", "RESET", "black");
    add_button(ack, "btn_ack", 1, 0);
    send_on(ack, &RoundButton::pressed, CMD_RESET);

    RoundButton* down = make(140, "#ff9900", "AB", "white");
    add_button(down, "btn_down", 1, 1);
    send_on(down, &RoundButton::pressed, CMD_DOWN_START);
    send_on(down, &RoundButton::released, CMD_DOWN_END);

    RoundButton* home = make(120, "#00aa00", "HOME", "white");
    add_button(home, "btn_home", 2, 0);
    connect(home, &RoundButton::pressed, this, &ControlPanel::home_pressed);

    RoundButton* service = make(120, "#66aa66", "SERVICE", "white");
    add_button(service, "btn_service", 2, 1);
    send_on(service, &RoundButton::pressed, CMD_SERVICE);
}

ControlPanel::~ControlPanel() {
    // The buttons end a held press when they are hidden, which happens while the
    // base class destroys them; nothing is sent on the way out.
    for (RoundButton* button : buttons_)
        button->blockSignals(true);
}

void ControlPanel::add_button(RoundButton* button, const char* name, int row, int column) {
    button->setObjectName(QString::fromLatin1(name));
    place(static_cast<QGridLayout*>(layout()), button, row, column, QString(), pad(20), pad(10));
    buttons_ << button;
}

} // namespace zachs
