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
QString qt_text(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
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
    auto_warn_button =
        new RoundButton(usb_frame, 110, QStringLiteral("#404040"), QStringLiteral("AUTO"));
    auto_warn_button->setObjectName(QStringLiteral("auto_warn_button"));
    place(inner, auto_warn_button, 0, 0, QStringLiteral("e"), pad(0), pad(0));
    place(grid, usb_frame, 8, 0, QStringLiteral("e"), pad(10), {0, 5}, 1, 4);
    show_light(usb_button, usb_watchdog_.look());
    show_light(auto_warn_button, auto_light_.look());
}

void ZAchsGUI::show_light(RoundButton* button, const LightLook& look) {
    if (!button)
        return;
    button->set_color(qt_text(look.colour));
    button->text = qt_text(look.caption);
    button->draw_button();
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
    const AxisState state = parse_axis_state(status.state);
    const LampFills fills = lamp_fills(decide_lamps(state, status.moving, status.fault));
    canvas_leds->set_fill(0, qt_text(fills.green));
    canvas_leds->set_fill(1, qt_text(fills.yellow));
    canvas_leds->set_fill(2, qt_text(fills.red));

    // 4. The homing and go-to sequencer.
    run_actions(sequencer_.on_status(state));

    // 5. AUTO light.
    show_light(auto_warn_button, auto_light_.on_status(status.moving, status.fault));

    // 6. USB light and its watchdog (the monotonic clock, not the record's time).
    usb_watchdog_.on_status(std::chrono::steady_clock::now());
    show_light(usb_button, usb_watchdog_.look());
}

void ZAchsGUI::check_status_timeout() {
    const LightLook before = usb_watchdog_.look();
    usb_watchdog_.tick(std::chrono::steady_clock::now(), ser != nullptr);
    if (usb_watchdog_.look() != before)
        show_light(usb_button, usb_watchdog_.look());
}

} // namespace zachs
