// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The cause shown when a project file is not valid JSON: what the JSON reader
// reports about the first fault, said in German with the line and column an
// editor shows for it. Pure logic without Qt.

#include <cstddef>
#include <string>
#include <string_view>

namespace zachs {

// What the JSON reader (nlohmann-json 3.11) reports when it stops at a fault.
struct JsonReaderFault {
    int id = 0;               // 101: a syntax fault; 406: a number too large for a double
    std::size_t position = 0; // characters it had read, the faulty one (or the end) included
    std::string last_read;    // the token it was reading, control characters as "<U+000A>"
    std::string message;      // its own English description (the exception's what())
};

// Line and column of a byte of a text, both counted from 1. The column counts
// characters (UTF-8 sequences), not bytes; a line ends with LF, CR LF or a lone CR.
// An offset at or past the end gives the place after the last character.
struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 1;
    bool operator==(const TextPosition&) const = default;
};
TextPosition text_position(std::string_view text, std::size_t offset);

// "Ungültiges JSON in Zeile <line>, Spalte <column>: <sentence>", the place being
// byte `offset` of `file`.
std::string json_cause_at(std::string_view file, std::size_t offset, std::string_view sentence);

// The German cause for a fault the reader reported in `file`, e.g.
// "Ungültiges JSON in Zeile 1, Spalte 38: Name in Anführungszeichen erwartet, aber
// hier endet die Datei." No word of the reader's own text is kept; a message it
// does not know gives a general sentence with the place.
//
// The place is where an editor's cursor should go: for a token in the wrong place,
// an unknown word, a text without its closing quote and a number too large, the
// first character of that token; for a wrong character inside a text or a number,
// that character; where the file ends too early, the place after its last
// character.
std::string json_error_text(std::string_view file, const JsonReaderFault& fault);

} // namespace zachs
