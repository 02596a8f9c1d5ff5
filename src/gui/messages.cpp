// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "gui/messages.h"

#include <QRegularExpression>

namespace zachs {

const std::vector<MessageSpec>& all_messages() {
    static const std::vector<MessageSpec> messages = {
        {MessageId::KeinPort, "kein-port", MessageKind::Error, QStringLiteral("Fehler"),
         QStringLiteral("Bitte einen seriellen Port auswählen.")},
        // %1 the port, %2 the cause the system gave.
        {MessageId::PortFehler, "port-fehler", MessageKind::Error, QStringLiteral("Fehler"),
         QStringLiteral("Konnte Port %1 nicht öffnen:\n%2")},
        {MessageId::NotHomed, "not-homed", MessageKind::Warning,
         QStringLiteral("Referenzfahrt erforderlich"),
         QStringLiteral("Der Controller meldet: NOT_HOMED.\n\n"
                        "Ich starte jetzt automatisch die Referenzfahrt (HOME).\n"
                        "Sobald wieder STATE_NORMAL erreicht ist,\n"
                        "wird die gewünschte Position automatisch angefahren.")},
        {MessageId::NichtVerbunden, "nicht-verbunden", MessageKind::Warning,
         QStringLiteral("Nicht verbunden"),
         QStringLiteral("Bitte zuerst mit dem Controller verbinden.")},
        // %1 the controller's ERR line as it came.
        {MessageId::ControllerFehler, "controller-fehler", MessageKind::Error,
         QStringLiteral("Controller-Fehler"), QStringLiteral("%1")},
        {MessageId::SpeichernReferenz, "speichern-referenz", MessageKind::Warning,
         QStringLiteral("Referenzfahrt erforderlich"),
         QStringLiteral("Zum Speichern bitte zuerst HOME ausführen und abwarten, bis wieder "
                        "STATE_NORMAL erreicht ist.")},
        {MessageId::SpeedUngueltig, "speed-ungueltig", MessageKind::Error, QStringLiteral("Fehler"),
         QStringLiteral("Bitte eine gültige Zahl für cm/s eingeben.")},
        {MessageId::PosUngueltig, "pos-ungueltig", MessageKind::Error, QStringLiteral("Fehler"),
         QStringLiteral("Bitte eine gültige Zahl in cm eingeben.")},
        // %1 the cause.
        {MessageId::SpeichernFehler, "speichern-fehler", MessageKind::Error,
         QStringLiteral("Fehler"), QStringLiteral("Projekt konnte nicht gespeichert werden:\n%1")},
        // %1 the project file's path.
        {MessageId::Gespeichert, "gespeichert", MessageKind::Information,
         QStringLiteral("Gespeichert"), QStringLiteral("Projekt gespeichert:\n%1")},
        // %1 the cause.
        {MessageId::LadenFehler, "laden-fehler", MessageKind::Error, QStringLiteral("Fehler"),
         QStringLiteral("Projekt konnte nicht geladen werden:\n%1")},
        // %1 the project file's path.
        {MessageId::Geladen, "geladen", MessageKind::Information, QStringLiteral("Geladen"),
         QStringLiteral("Projekt geladen:\n%1")},
        // %1 the maker's web address (APP_URL).
        {MessageId::HandbuchFehlt, "handbuch-fehlt", MessageKind::Information,
         QStringLiteral("Bedienungsanleitung"),
         QStringLiteral("Die Bedienungsanleitung wurde auf diesem Rechner nicht gefunden.\n"
                        "Sie steht zum Herunterladen bereit unter:\n%1")},
    };
    return messages;
}

const MessageSpec& message_spec(MessageId key) {
    // The list stands in the order of MessageId (tests/test_messages.cpp).
    return all_messages()[static_cast<std::size_t>(key)];
}

QString fill_message(const MessageSpec& spec, const QStringList& args) {
    const QString& text = spec.text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('%') && i + 1 < text.size()) {
            const char16_t digit = text[i + 1].unicode();
            const qsizetype index = qsizetype(digit) - u'1';
            if (digit >= u'1' && digit <= u'9' && index < args.size()) {
                out += args[index];
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

QStringList fixed_parts(const MessageSpec& spec) {
    static const QRegularExpression cut(QStringLiteral("%[1-9]|\n"));
    QStringList parts;
    for (const QString& part : spec.text.split(cut)) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            parts << trimmed;
    }
    return parts;
}

void show_message(Dialogs& dialogs, QWidget* parent, MessageId key, const QStringList& args) {
    const MessageSpec& spec = message_spec(key);
    dialogs.message(parent, spec.kind, spec.title, fill_message(spec, args));
}

} // namespace zachs
