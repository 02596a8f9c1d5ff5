// The homing and go-to sequencer: every go-to homes first, parks its target and
// sends it 50 ms after the controller reports STATE_NORMAL again; a NOT_HOMED
// refusal parks the target again and homes once more.

#include "core/units.h"
#include "gui/zachs_gui.h"

#include <QLineEdit>

namespace zachs {

void ZAchsGUI::request_homing() {
    homed = false;
    seen_homing = true;
    send_command(CMD_HOME);
}

void ZAchsGUI::sequencer_on_status(const StatusRecord& status) {
    if (status.state == "STATE_HOMING")
        seen_homing = true;
    if (status.state == "STATE_NORMAL" && seen_homing) {
        homed = true;
        if (pending_goto_steps) {
            const std::int64_t target = *pending_goto_steps;
            last_requested_goto_steps = target;
            goto_in_flight_steps = target;
            pending_goto_steps.reset();
            send_later(50, encode_goto(target));
        }
    }
}

void ZAchsGUI::handle_error_gui(const ErrorRecord& record) {
    if (record.line.find("NOT_HOMED") != std::string::npos) {
        homed = false;
        seen_homing = true;
        if (!pending_goto_steps) {
            if (goto_in_flight_steps)
                pending_goto_steps = goto_in_flight_steps;
            else if (last_requested_goto_steps)
                pending_goto_steps = last_requested_goto_steps;
        }
        goto_in_flight_steps.reset();
        if (ser)
            send_command(CMD_HOME);
        if (!_not_homed_warned) {
            _not_homed_warned = true;
            show_message(MessageKind::Warning, QStringLiteral("Referenzfahrt erforderlich"),
                         QStringLiteral("Der Controller meldet: NOT_HOMED.\n\n"
                                        "Ich starte jetzt automatisch die Referenzfahrt (HOME).\n"
                                        "Sobald wieder STATE_NORMAL erreicht ist,\n"
                                        "wird die gewünschte Position automatisch angefahren."));
        }
        return;
    }
    show_message(MessageKind::Error, QStringLiteral("Controller-Fehler"),
                 QString::fromStdString(record.line));
}

void ZAchsGUI::_go_to_entry(QLineEdit* entry) {
    const std::string text(trim(entry->text().toStdString()));
    if (text.empty())
        return;
    const auto cm = parse_number_text(text);
    const auto steps = cm ? cm_to_steps(*cm) : std::nullopt;
    if (!steps) {
        show_message(MessageKind::Error, QStringLiteral("Fehler"),
                     QStringLiteral("Bitte eine gültige Zahl in cm eingeben."));
        return;
    }
    if (!ser) {
        show_message(MessageKind::Warning, QStringLiteral("Nicht verbunden"),
                     QStringLiteral("Bitte zuerst mit dem Controller verbinden."));
        return;
    }
    pending_goto_steps = *steps;
    request_homing();
}

} // namespace zachs
