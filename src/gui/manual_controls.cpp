// Manual controls: the six round buttons of the "Steuerung" panel and the speed row.

#include "core/units.h"
#include "gui/zachs_gui.h"
#include "widgets/grid_place.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace zachs {

void ZAchsGUI::build_control_panel() {
    auto* grid = new WeightedGrid(control_frame);
    grid->setSpacing(0);
    grid->set_column_weight(0, 1);
    grid->set_column_weight(1, 1);

    auto make = [&](RoundButton*& field, const char* name, int row, int column, double diameter,
                    const char* color, const char* caption, void (ZAchsGUI::*down)(),
                    void (ZAchsGUI::*up)(), const char* text_color) {
        RoundButton::Command on_down = [this, down] { (this->*down)(); };
        RoundButton::Command on_up;
        if (up)
            on_up = [this, up] { (this->*up)(); };
        field = new RoundButton(control_frame, diameter, QString::fromLatin1(color),
                                QString::fromLatin1(caption), on_down, on_up,
                                QString::fromLatin1(text_color));
        field->setObjectName(QString::fromLatin1(name));
        place(grid, field, row, column, QString(), pad(20), pad(10));
    };
    make(btn_stop, "btn_stop", 0, 0, 140, "#cc0000", "STOP", &ZAchsGUI::cmd_stop_down,
         &ZAchsGUI::cmd_stop_up, "white");
    make(btn_up, "btn_up", 0, 1, 140, "#0066ff", "AUF", &ZAchsGUI::cmd_up_down,
         &ZAchsGUI::cmd_up_up, "white");
    make(btn_ack, "btn_ack", 1, 0, 140, "#ffcc00", "RESET", &ZAchsGUI::cmd_ack_down,
         &ZAchsGUI::cmd_ack_up, "black");
    make(btn_down, "btn_down", 1, 1, 140, "#ff9900", "AB", &ZAchsGUI::cmd_down_down,
         &ZAchsGUI::cmd_down_up, "white");
    make(btn_home, "btn_home", 2, 0, 120, "#00aa00", "HOME", &ZAchsGUI::cmd_home_down, nullptr,
         "white");
    make(btn_service, "btn_service", 2, 1, 120, "#66aa66", "SERVICE", &ZAchsGUI::cmd_service_down,
         nullptr, "white");
}

void ZAchsGUI::cmd_stop_down() {
    send_command(CMD_STOP);
}
void ZAchsGUI::cmd_stop_up() {}
void ZAchsGUI::cmd_up_down() {
    send_command(CMD_UP_START);
}
void ZAchsGUI::cmd_up_up() {
    send_command(CMD_UP_END);
}
void ZAchsGUI::cmd_down_down() {
    send_command(CMD_DOWN_START);
}
void ZAchsGUI::cmd_down_up() {
    send_command(CMD_DOWN_END);
}
void ZAchsGUI::cmd_ack_down() {
    send_command(CMD_RESET);
}
void ZAchsGUI::cmd_ack_up() {}
void ZAchsGUI::cmd_home_down() {
    run_actions(sequencer_.on_home_pressed());
}
void ZAchsGUI::cmd_service_down() {
    send_command(CMD_SERVICE);
}

void ZAchsGUI::build_speed_row(QGridLayout* grid) {
    speed_frame = new QFrame();
    speed_frame->setObjectName(QStringLiteral("speed_frame"));
    auto* row = new QGridLayout(speed_frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    place(row, new QLabel(QStringLiteral("Geschwindigkeit (cm/s)  —  MAX 1.1")), 0, 0,
          QStringLiteral("w"), {0, 5}, pad(0));
    speed_entry = new QLineEdit();
    speed_entry->setObjectName(QStringLiteral("speed_entry"));
    speed_entry->setFixedWidth(speed_entry->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 6 +
                               12);
    bind(speed_entry, speed_var);
    place(row, speed_entry, 0, 1, QStringLiteral("w"), pad(0), pad(0));
    place(row, new QLabel(QStringLiteral("cm/s")), 0, 2, QStringLiteral("w"), {5, 10}, pad(0));
    auto* apply = new QPushButton(QStringLiteral("Übernehmen"));
    apply->setObjectName(QStringLiteral("btn_apply_speed"));
    connect(apply, &QPushButton::clicked, this, &ZAchsGUI::apply_speed);
    place(row, apply, 0, 3, QStringLiteral("w"), pad(0), pad(0));
    place(grid, speed_frame, 7, 0, QStringLiteral("w"), pad(5), {10, 5}, 1, 5);
}

void ZAchsGUI::apply_speed() {
    const auto value = parse_number_text(speed_var->get().toStdString());
    if (!value || std::isnan(*value)) {
        show_message(MessageKind::Error, QStringLiteral("Fehler"),
                     QStringLiteral("Bitte eine gültige Zahl für cm/s eingeben."));
        return;
    }
    const std::string text = format_fixed(clamp_speed(*value), 2);
    speed_var->set(QString::fromStdString(text));
    send_command("V" + text + "\n");
}

} // namespace zachs
