// The window's side of the homing and go-to sequencer (core/homing_sequencer.h):
// it hands the events over and carries out the returned actions.

#include "core/units.h"
#include "gui/zachs_gui.h"

#include <QLineEdit>

namespace zachs {

void ZAchsGUI::run_actions(const Actions& actions) {
    for (const Action& action : actions) {
        switch (action.kind) {
        case Action::Kind::SendNow:
            send_command(action.text);
            break;
        case Action::Kind::SendLater:
            send_later(action.delay_ms, action.text);
            break;
        case Action::Kind::WarnNotHomed:
            show_message(MessageKind::Warning, QStringLiteral("Referenzfahrt erforderlich"),
                         QStringLiteral("Der Controller meldet: NOT_HOMED.\n\n"
                                        "Ich starte jetzt automatisch die Referenzfahrt (HOME).\n"
                                        "Sobald wieder STATE_NORMAL erreicht ist,\n"
                                        "wird die gewünschte Position automatisch angefahren."));
            break;
        case Action::Kind::WarnNotConnected:
            show_message(MessageKind::Warning, QStringLiteral("Nicht verbunden"),
                         QStringLiteral("Bitte zuerst mit dem Controller verbinden."));
            break;
        case Action::Kind::ShowControllerError:
            show_message(MessageKind::Error, QStringLiteral("Controller-Fehler"),
                         QString::fromStdString(action.text));
            break;
        }
    }
}

void ZAchsGUI::handle_error_gui(const ErrorRecord& record) {
    run_actions(sequencer_.on_error_line(record.line, ser != nullptr));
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
    run_actions(sequencer_.request_goto(*steps, ser != nullptr));
}

} // namespace zachs
