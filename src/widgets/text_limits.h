// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The limits of core/shown_text.h for the toolkit's texts: how much of a text
// from outside (a file, the controller, the clipboard) is laid out on the screen.
// The grapheme clusters come from the toolkit's boundary finder.

#include "core/shown_text.h"

#include <QString>

namespace zachs {

struct LimitedText {
    // The text to show: the text itself when it keeps the limits.
    QString text;
    // It did not: long lines are folded, long clusters cut (see core/shown_text.h).
    bool shortened = false;
};

// A text of many lines as a multi-line box shows it. (Taken by value: a large
// text is let go before its shortened form is made.)
LimitedText limit_text(QString text);

// A text shown on one line (a label, a field, a part of a message): long clusters
// cut, and at most `max_units` UTF-16 units, the last of them "…" when cut.
QString limit_line(const QString& text, std::size_t max_units = SHOWN_LINE_MAX);

} // namespace zachs
