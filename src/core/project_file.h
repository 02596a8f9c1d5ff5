// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The project file: the value written for one position field, the exact text
// layout of a saved project, and reading a project back into field texts.
// Pure logic without Qt; nothing here depends on the locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zachs {

// A position object: cm rounded to three decimals, steps from the unrounded number.
struct PosObject {
    double cm = 0.0;
    std::int64_t steps = 0;
    bool operator==(const PosObject&) const = default;
};

// What a position field is saved as: a text (empty, or not a number) or an object.
using PosPayload = std::variant<std::string, PosObject>;

// The value saved for one position field's text. Empty when the field holds a
// number without a finite 64-bit step count: such a field cannot be saved.
std::optional<PosPayload> pos_payload(std::string_view field_text);

struct ProjectRecord {
    std::string created;
    PosPayload pos[3];
    std::string notes;      // already trimmed
    std::string speed_cm_s; // already trimmed
};

// The whole file content; `newline` separates lines ("\r\n" on Windows), no line end
// after the final "}".
std::string encode_project(const ProjectRecord& record, std::string_view newline = "\n");

// A JSON string literal with the file's escapes (quotes included).
std::string json_quote(std::string_view utf8_text);

// Shortest round-trip text of a double as the file writes cm: "5.0", "12.346",
// "-0.0", "1e+16", "1.5e+16".
std::string format_json_double(double value);

// The texts a loaded project puts into the panel. Empty optionals: member missing
// (or of a type that is read as missing), so the field keeps or gets its default.
struct LoadedProject {
    std::optional<std::string> created;
    std::string pos_text[3];
    std::optional<std::string> notes;
    std::optional<std::string> speed_cm_s;
};

// The largest project file that is read, and written: 4 MiB. Reading runs on
// the GUI thread, so this also bounds how long a load can hold the panel.
inline constexpr std::uint64_t PROJECT_FILE_MAX_BYTES = 4 * 1024 * 1024;

// The causes (after "Projekt konnte nicht geladen/gespeichert werden:\n") for a
// file, or a project to be saved, of `size` bytes above the limit.
std::string project_too_large_cause(std::uint64_t size);
std::string project_save_too_large_cause(std::uint64_t size);

// Parses a whole file in one pass, in time linear in its size; only the six known
// members are kept. On failure returns the cause as a German sentence (the caller
// puts it after "Projekt konnte nicht geladen werden:\n"). Refused: more bytes than
// the limit, a byte-order mark, anything but strict UTF-8, a NUL byte, invalid
// JSON (also a number too large for a double), a top level other than an object.
// Members other than the six are ignored; of equal keys the last counts;
// `created`, `notes` and `speed_cm_s` of another type than text read as missing.
//
// A position member gives its field's text: a position object shows its cm as
// written, a cm text unchanged (or, without cm, its whole step count in cm); a
// bare whole number (written without fraction and exponent, of any size) above
// 200 in magnitude is a step count, any other bare number or number text is cm.
// Anything else gives "".
std::variant<LoadedProject, std::string> read_project(std::string_view file_bytes);

// The current local time as "%Y-%m-%d %H:%M:%S".
std::string local_time_text();

} // namespace zachs
