// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// Every message box the panel shows, in one catalogue: its kind, title and text.
// The parts of a text that vary (a port name, a cause, a path, the controller's
// line) stand in it as %1 and %2 and are filled in as plain text when the box is
// shown. The operator's manual describes each entry; its test walks
// all_messages(). Message boxes are shown only through show_message() below
// (checks/layers.sh fails on any other way to the dialogs seam).

#include "gui/dialogs.h"

#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace zachs {

// One name for each message box, in the catalogue's order.
enum class MessageId {
    KeinPort,
    PortFehler,
    NotHomed,
    NichtVerbunden,
    ControllerFehler,
    SpeichernReferenz,
    SpeedUngueltig,
    PosUngueltig,
    SpeichernFehler,
    Gespeichert,
    LadenFehler,
    Geladen,
    HandbuchFehlt,
};

struct MessageSpec {
    MessageId key;
    // A stable ASCII name ("kein-port"), for the manual and the tests.
    const char* id;
    MessageKind kind;
    QString title;
    // The text as the operator reads it, with %1, %2 for the parts that vary.
    QString text;
};

// Every entry, in the order of MessageId.
const std::vector<MessageSpec>& all_messages();
const MessageSpec& message_spec(MessageId key);

// The entry's text with %1 .. %9 replaced by args[0] .. args[8] in one pass: what
// is filled in is never read again, so a "%2" or markup in a cause stays as it
// came. A placeholder without an argument stays as written.
QString fill_message(const MessageSpec& spec, const QStringList& args);

// The fixed parts of the entry's text: the pieces between the placeholders and
// line breaks, trimmed, the empty ones left out (the manual must hold each).
QStringList fixed_parts(const MessageSpec& spec);

// Shows the message box `key` through the seam, its placeholders filled with args.
void show_message(Dialogs& dialogs, QWidget* parent, MessageId key, const QStringList& args = {});

} // namespace zachs
