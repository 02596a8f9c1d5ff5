// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// How much of a text from outside (a project's notes, a controller's line, a
// file's creation time) the panel lays out on the screen. The toolkit lays out a
// line in time that grows faster than its length, and a long run of combining
// marks on one base character (one grapheme cluster) faster still: a 4 MiB note
// on one line held the panel for seconds, a letter with two million accents for
// a minute. Within the two limits below, the layout of any text takes time in
// proportion to its length.
//
// Texts are UTF-16 code units, as the toolkit holds them. Core has no Unicode
// tables: the caller says where each grapheme cluster ends (the toolkit's text
// boundary finder). All functions here take time linear in the text's length.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zachs {

// The longest line shown, in UTF-16 code units, as editors bound one line's
// layout. A line is the text between two line ends: LF, CR, CR LF, U+2029, and
// the noncharacters U+FDD0 and U+FDD1 (the ends at which the notes box starts a
// new paragraph; it takes the two for the edges of a frame). U+2028 breaks the
// line on the screen, but the box lays out the paragraph around it in one piece,
// so here it is a character of its line.
inline constexpr std::size_t SHOWN_LINE_MAX = 10000;

// The most lines a multi-line text shows in full. Each paragraph costs the box
// time and memory of its own: a 4 MiB note of 1.4 million short lines took seven
// seconds and 700 MB; 20 000 lines take a tenth of a second.
inline constexpr std::size_t SHOWN_LINES_MAX = 20000;

// The longest grapheme cluster shown, in UTF-16 code units. Real text stays far
// below it: Unicode's stream-safe text format allows 30 non-starters in a row.
inline constexpr std::size_t SHOWN_CLUSTER_MAX = 32;

// What stands for the cut-off rest of a cluster or a line: "…".
inline constexpr char16_t SHOWN_CUT_MARK = u'\u2026';

// Where the grapheme cluster that starts at `start` ends: the next cluster
// boundary after `start`. An answer that is not after `start`, or beyond the
// text, is read as one character (a surrogate pair counts as one).
using ClusterEnd = std::function<std::size_t(std::size_t start)>;

struct ShownText {
    // The text goes beyond a limit: show `text` instead of it.
    bool shortened = false;
    // The text to show when shortened; empty otherwise (the text itself is shown).
    std::u16string text;
};

// A text of many lines as a multi-line box shows it. Within the limits it is
// shown as it is. Otherwise a cluster longer than SHOWN_CLUSTER_MAX keeps its
// first SHOWN_CLUSTER_MAX - 1 units (one less where a surrogate pair would be
// split) followed by SHOWN_CUT_MARK, and a line that is still longer than
// SHOWN_LINE_MAX is folded into pieces of at most SHOWN_LINE_MAX units by a line
// feed at a cluster boundary. Line ends stay as they are. Of more than
// SHOWN_LINES_MAX lines (folded ones counted), the first SHOWN_LINES_MAX are
// shown, and a last line holding only SHOWN_CUT_MARK.
ShownText shown_text(std::u16string_view text, const ClusterEnd& cluster_end);

// A text shown on one line (a label, a field, a message): clusters cut as above,
// and a text longer than `max_units` (after the cuts) cut at a cluster boundary
// and closed by SHOWN_CUT_MARK, at most `max_units` units in all. Line ends are
// characters like any other here. `max_units` is at least 1.
ShownText shown_line(std::u16string_view text, const ClusterEnd& cluster_end,
                     std::size_t max_units = SHOWN_LINE_MAX);

} // namespace zachs
