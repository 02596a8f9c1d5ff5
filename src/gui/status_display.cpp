// The live status display: the "Status" panel, the lamp canvas, the position rows,
// the USB light with its watchdog and the AUTO light.

#include "core/indicators.h"
#include "core/units.h"
#include "gui/zachs_gui.h"
#include "link/serial_connection.h"
#include "widgets/grid_place.h"
#include "widgets/lamp_canvas.h"
#include "widgets/settings.h"

#include <QAccessible>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace zachs {

namespace {
constexpr std::string_view LAMP_ON[3] = {LAMP_GREEN_ON, LAMP_YELLOW_ON, LAMP_RED_ON};
constexpr std::string_view LAMP_OFF[3] = {LAMP_GREEN_OFF, LAMP_YELLOW_OFF, LAMP_RED_OFF};
QString colour_text(std::string_view colour) {
    return QString::fromLatin1(colour.data(), qsizetype(colour.size()));
}
} // namespace

// ---- panels -----------------------------------------------------------------------

void ZAchsGUI::build_status_panel() {
    auto* grid = new WeightedGrid(status_frame);
    grid->setSpacing(0);
    grid->set_column_weight(0, 1);
    grid->set_column_weight(1, 1);
    const struct {
        const char* caption;
        TextVar* var;
        const char* name;
    } rows[] = {
        {"Zustand:", var_state, "label_state"},     {"Bewegung:", var_moving, "label_moving"},
        {"Fehler:", var_error, "label_error"},      {"Endschalter 1:", var_end1, "label_end1"},
        {"Endschalter 2:", var_end2, "label_end2"},
    };
    int r = 0;
    for (const auto& row : rows) {
        place(grid, new QLabel(QString::fromUtf8(row.caption)), r, 0, QStringLiteral("w"), pad(5),
              pad(2));
        auto* value = new QLabel();
        value->setObjectName(QString::fromLatin1(row.name));
        bind(value, row.var);
        place(grid, value, r, 1, QStringLiteral("w"), pad(5), pad(2));
        ++r;
    }
}

void ZAchsGUI::build_leds_panel() {
    auto* grid = new WeightedGrid(leds_frame);
    grid->setSpacing(0);
    for (int c = 0; c < 3; ++c)
        grid->set_column_weight(c, 1);
    canvas_leds = new LampCanvas();
    place(grid, canvas_leds, 0, 0, QStringLiteral("we"), pad(5), pad(5), 1, 3);
    const char* names[3] = {"Grün", "Gelb", "Rot"};
    for (int c = 0; c < 3; ++c)
        place(grid, new QLabel(QString::fromUtf8(names[c])), 1, c, QString(), pad(0), {0, 5});
    // The canvas has no width until it is shown; lay the lamps out shortly after.
    QTimer::singleShot(10, canvas_leds, &LampCanvas::reposition_leds);
}

void ZAchsGUI::build_indicator_row(QGridLayout* grid) {
    usb_frame = new QFrame();
    usb_frame->setObjectName(QStringLiteral("usb_frame"));
    auto* inner = new QGridLayout(usb_frame);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    usb_button = new RoundButton(usb_frame, 90, QStringLiteral("#0080ff"), QStringLiteral("USB"));
    usb_button->setObjectName(QStringLiteral("usb_button"));
    place(inner, usb_button, 0, 1, QStringLiteral("e"), {10, 0}, pad(0));
    auto_is_moving = false;
    auto_warn_blink_on = false;
    auto_warn_button =
        new RoundButton(usb_frame, 110, QStringLiteral("#404040"), QStringLiteral("AUTO"));
    auto_warn_button->setObjectName(QStringLiteral("auto_warn_button"));
    place(inner, auto_warn_button, 0, 0, QStringLiteral("e"), pad(0), pad(0));
    place(grid, usb_frame, 8, 0, QStringLiteral("e"), pad(10), {0, 5}, 1, 4);
    update_usb_led();
    update_auto_warn_led();
}

QString ZAchsGUI::lamp_color(int index) const {
    return canvas_leds->lamp(index).fill;
}

// ---- status records ---------------------------------------------------------------

void ZAchsGUI::update_status_gui(const StatusRecord& status) {
    // 1. The position for the position memories.
    last_pos_steps = status.pos;

    // 2. Texts.
    var_state->set(QString::fromStdString(status.state));
    var_moving->set(status.moving ? QStringLiteral("fährt") : QStringLiteral("steht"));
    var_error->set(status.fault ? QStringLiteral("Fehler aktiv") : QStringLiteral("kein Fehler"));
    var_end1->set(status.end1 ? QStringLiteral("ausgelöst") : QStringLiteral("frei"));
    var_end2->set(status.end2 ? QStringLiteral("ausgelöst") : QStringLiteral("frei"));
    var_position->set(QString::fromStdString(format_int(status.pos)));
    var_position_cm->set(QString::fromStdString(format_cm(steps_to_cm(status.pos))));

    // 3. Lamps.
    bool green = !status.moving && !status.fault;
    bool yellow = status.moving;
    bool red = status.fault;
    if (status.state == "STATE_HOMING") {
        green = false;
        yellow = true;
        red = false;
    }
    if (status.state == "STATE_BACKOFF" && !status.fault) {
        green = false;
        yellow = true;
        red = false;
    }
    const bool on[3] = {green, yellow, red};
    for (int i = 0; i < 3; ++i)
        canvas_leds->set_fill(i, colour_text(on[i] ? LAMP_ON[i] : LAMP_OFF[i]));

    // 4. The homing and go-to sequencer.
    sequencer_on_status(status);

    // 5. AUTO light.
    auto_is_moving = status.moving && !status.fault;
    update_auto_warn_led();

    // 6. USB light.
    usb_state = QStringLiteral("ok");
    usb_blink_on = false;
    update_usb_led();

    // 7. Watchdog time.
    last_status_time = status.timestamp;
}

void ZAchsGUI::update_auto_warn_led() {
    if (!auto_warn_button)
        return;
    if (var_error->get() == QLatin1String("Fehler aktiv")) {
        auto_warn_blink_on = !auto_warn_blink_on;
        auto_warn_button->set_color(auto_warn_blink_on ? QStringLiteral("#ff0000")
                                                       : QStringLiteral("#660000"));
        auto_warn_button->text = QStringLiteral("FEHLER");
        auto_warn_button->draw_button();
        return;
    }
    if (auto_is_moving) {
        auto_warn_blink_on = !auto_warn_blink_on;
        auto_warn_button->set_color(auto_warn_blink_on ? QStringLiteral("#ffff00")
                                                       : QStringLiteral("#999900"));
        auto_warn_button->text = QStringLiteral("AUTO\nFahrt");
    } else {
        auto_warn_blink_on = false;
        auto_warn_button->set_color(QStringLiteral("#404040"));
        auto_warn_button->text = QStringLiteral("AUTO");
    }
    auto_warn_button->draw_button();
}

void ZAchsGUI::update_usb_led() {
    if (!usb_button)
        return;
    if (usb_state == QLatin1String("ok")) {
        usb_button->set_color(QStringLiteral("#00aa00"));
        usb_button->text = QStringLiteral("USB OK");
    } else if (usb_state == QLatin1String("timeout")) {
        usb_button->set_color(usb_blink_on ? QStringLiteral("#ff0000") : QStringLiteral("#990000"));
        usb_button->text = QStringLiteral("USB\nTimeout");
    } else {
        usb_button->set_color(QStringLiteral("#404040"));
        usb_button->text = QStringLiteral("USB");
    }
    usb_button->draw_button();
}

void ZAchsGUI::check_status_timeout() {
    const double now = wall_clock_seconds();
    if (ser) {
        if (now - last_status_time > 2.0 && usb_state != QLatin1String("timeout")) {
            usb_state = QStringLiteral("timeout");
            usb_blink_on = false;
            update_usb_led();
        }
    } else if (usb_state != QLatin1String("disconnected")) {
        usb_state = QStringLiteral("disconnected");
        usb_blink_on = false;
        update_usb_led();
    }
    if (usb_state == QLatin1String("timeout")) {
        usb_blink_on = !usb_blink_on;
        update_usb_led();
    }
    QTimer::singleShot(500, this, &ZAchsGUI::check_status_timeout);
}

} // namespace zachs
