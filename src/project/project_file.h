#pragma once
// The project file: the value written for one position field, the exact text
// layout of a saved project, and reading a project back into field texts.
// Pure logic without Qt; nothing here depends on the locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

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

// Parses a whole file. On failure returns the cause as a German sentence (the
// caller puts it after "Projekt konnte nicht geladen werden:\n"). Refused: a
// byte-order mark, anything but strict UTF-8, a NUL byte, invalid JSON, a top
// level other than an object. Members other than the six are ignored;
// `created`, `notes` and `speed_cm_s` of another type than text read as missing.
std::variant<LoadedProject, std::string> read_project(std::string_view file_bytes);

// The text a position field gets from one member value; nullptr = member missing.
// A position object shows its cm as written, a cm text unchanged (or, without
// cm, its whole step count in cm); a bare whole number above 200 in magnitude is
// a step count, any other bare number or number text is cm. Anything else, and
// any number that is not finite, gives "".
std::string load_pos_text(const nlohmann::ordered_json* member);

// The current local time as "%Y-%m-%d %H:%M:%S".
std::string local_time_text();

} // namespace zachs
