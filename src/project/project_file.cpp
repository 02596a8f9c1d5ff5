#include "project/project_file.h"

#include "axis/units.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>

namespace zachs {

namespace {

using Json = nlohmann::ordered_json;

// Every double below 2^63 in magnitude (and -2^63 itself) fits an int64.
constexpr double kInt64Limit = 9223372036854775808.0;

// Steps written as a bare number above this magnitude; up to it a bare number is cm.
constexpr std::int64_t kBareCmLimit = 200;

// The number rounded to three decimals the way fixed-point formatting rounds
// (correctly, so an exact tie such as 0.0625 goes to 0.062), read back as double.
// The sign survives: -0.0004 becomes -0.0.
double round_to_3_decimals(double value) {
    char buf[400]; // enough for any finite double with three decimals
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 3);
    if (res.ec != std::errc{})
        return value;
    double back = 0.0;
    std::from_chars(buf, res.ptr, back, std::chars_format::fixed);
    return back;
}

// Two-decimal text for a field, or "" for a value no field can hold.
std::string field_cm_text(double cm) {
    if (!std::isfinite(cm))
        return {};
    return format_cm(cm);
}

std::string steps_field_text(std::int64_t steps) {
    return field_cm_text(steps_to_cm(steps));
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool all_digits(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (!is_digit(c))
            return false;
    return true;
}

// Magnitude of a run of decimal digits compared with a small limit, without any
// chance of overflow for long runs.
bool digits_exceed(std::string_view digits, std::int64_t limit) {
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    if (digits.size() > 18)
        return true;
    std::int64_t v = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), v);
    return v > limit;
}

// A float cut toward zero to a whole step count; empty when it does not fit.
std::optional<std::int64_t> whole_steps_of_float(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    const double cut = std::trunc(value);
    if (cut >= kInt64Limit || cut < -kInt64Limit)
        return std::nullopt;
    return static_cast<std::int64_t>(cut);
}

// A text holding a whole number: blanks around, an optional sign, digits only.
std::optional<std::int64_t> whole_steps_of_text(std::string_view text) {
    std::string_view t = trim(text);
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (!all_digits(t))
        return std::nullopt;
    // Read with the sign in front so that -2^63 is still accepted.
    std::string signed_digits;
    if (negative)
        signed_digits += '-';
    signed_digits += t;
    std::int64_t v = 0;
    const auto res =
        std::from_chars(signed_digits.data(), signed_digits.data() + signed_digits.size(), v);
    if (res.ec != std::errc{} || res.ptr != signed_digits.data() + signed_digits.size())
        return std::nullopt;
    return v;
}

// The `steps` member of a position object as a whole number. Anything that is not
// a whole number within the 64-bit range (also an unsigned value above it) is
// not a step count.
std::optional<std::int64_t> whole_steps(const Json& steps) {
    switch (steps.type()) {
    case Json::value_t::number_integer:
        return steps.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
        const auto u = steps.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    case Json::value_t::number_float:
        return whole_steps_of_float(steps.get<double>());
    case Json::value_t::string:
        return whole_steps_of_text(steps.get_ref<const std::string&>());
    default:
        return std::nullopt;
    }
}

// The cm member of a position object as the field shows it: the number as the
// file writes it, without rounding. A cm of any other type leaves the field empty.
std::string cm_member_text(const Json& cm) {
    switch (cm.type()) {
    case Json::value_t::number_integer:
        return format_int(cm.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, cm.get<std::uint64_t>());
        return std::string(buf, res.ptr);
    }
    case Json::value_t::number_float: {
        const double v = cm.get<double>();
        return std::isfinite(v) ? format_json_double(v) : std::string();
    }
    case Json::value_t::string:
        return cm.get<std::string>();
    default:
        return {};
    }
}

// A bare text value: a whole number (optional minus) above 200 in magnitude is a
// step count, any other number is cm, anything else leaves the field empty.
std::string bare_text_pos(std::string_view raw) {
    const std::string text = normalize_number_text(raw);
    if (text.empty())
        return {};
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (negative)
        digits.remove_prefix(1);
    if (all_digits(digits) && digits_exceed(digits, kBareCmLimit)) {
        if (const auto steps = whole_steps_of_text(text))
            return steps_field_text(*steps);
        // A whole number beyond 64 bits: still a step count, divided in floating
        // point; a run of digits too long for a double leaves the field empty.
        const auto huge = parse_number_text(text);
        return huge ? field_cm_text(*huge / STEPS_PER_CM) : std::string();
    }
    if (const auto value = parse_number_text(text))
        return field_cm_text(*value);
    return {};
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
// Returns the offset of the first byte that breaks the encoding, if any.
std::optional<std::size_t> first_invalid_utf8(std::string_view bytes) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = at(i);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned char lo = 0x80; // allowed range of the second byte
        unsigned char hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0)
                lo = 0xA0; // overlong below U+0800
            else if (b == 0xED)
                hi = 0x9F; // surrogates U+D800..U+DFFF
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0)
                lo = 0x90; // overlong below U+10000
            else if (b == 0xF4)
                hi = 0x8F; // above U+10FFFF
        } else {
            return i; // continuation byte in lead position, C0, C1, F5..FF
        }
        if (i + 1 >= n || at(i + 1) < lo || at(i + 1) > hi)
            return i;
        for (std::size_t k = 2; k < len; ++k)
            if (i + k >= n || at(i + k) < 0x80 || at(i + k) > 0xBF)
                return i;
        i += len;
    }
    return std::nullopt;
}

void append_member_line(std::string& out, std::string_view indent, std::string_view key,
                        std::string_view value_text, bool last, std::string_view newline) {
    out += indent;
    out += json_quote(key);
    out += ": ";
    out += value_text;
    if (!last)
        out += ',';
    out += newline;
}

void append_pos_member(std::string& out, std::string_view key, const PosPayload& payload,
                       std::string_view newline) {
    if (const auto* text = std::get_if<std::string>(&payload)) {
        append_member_line(out, "  ", key, json_quote(*text), false, newline);
        return;
    }
    const auto& obj = std::get<PosObject>(payload);
    append_member_line(out, "  ", key, "{", true, newline);
    append_member_line(out, "    ", "cm", format_json_double(obj.cm), false, newline);
    append_member_line(out, "    ", "steps", format_int(obj.steps), true, newline);
    out += "  },";
    out += newline;
}

const Json* find_member(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

} // namespace

std::optional<PosPayload> pos_payload(std::string_view field_text) {
    std::string text = normalize_number_text(field_text);
    if (text.empty())
        return PosPayload{std::string()};
    const auto value = parse_number_text(text);
    if (!value)
        return PosPayload{std::move(text)};
    if (!std::isfinite(*value))
        return std::nullopt;
    // Steps come from the number as typed, not from the rounded cm.
    const auto steps = cm_to_steps(*value);
    if (!steps)
        return std::nullopt;
    return PosPayload{PosObject{round_to_3_decimals(*value), *steps}};
}

std::string json_quote(std::string_view utf8_text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(utf8_text.size() + 2);
    out += '"';
    for (char c : utf8_text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 0x0F];
            } else {
                // Non-ASCII bytes go out as they are: the text stays UTF-8.
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

// Below 1e16 in magnitude the number is written with a point and at least one
// decimal ("5.0", "0.001"), also for tiny values, which get all their leading
// zeros ("1e-7" is written 0.0000001; after rounding to three decimals only 0
// can be that small). From 1e16 on: shortest mantissa, "e", sign and at least
// two exponent digits ("1e+16", "1.5e+16"). JSON has no infinity or NaN; such a
// value is written as null (a position object never holds one).
std::string format_json_double(double value) {
    if (!std::isfinite(value))
        return "null";
    // Shortest round-trip digits in scientific form, e.g. "-1.2346e+01".
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    if (res.ec != std::errc{})
        return "null";
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    if (std::fabs(value) >= 1e16)
        return std::string(sci);

    std::string_view rest = sci;
    std::string out;
    if (rest.front() == '-') {
        out += '-';
        rest.remove_prefix(1);
    }
    const auto epos = rest.find('e');
    const std::string_view mantissa = rest.substr(0, epos);
    const std::string_view exp_text = rest.substr(epos + 1);
    int exponent = 0;
    {
        std::string_view e = exp_text;
        const bool neg = e.front() == '-';
        e.remove_prefix(1); // to_chars always writes the exponent's sign
        std::from_chars(e.data(), e.data() + e.size(), exponent);
        if (neg)
            exponent = -exponent;
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;

    if (exponent >= 0) {
        const auto int_len = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= int_len) {
            out += digits;
            out.append(int_len - digits.size(), '0');
            out += ".0";
        } else {
            out.append(digits, 0, int_len);
            out += '.';
            out.append(digits, int_len, std::string::npos);
        }
    } else {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    }
    return out;
}

std::string encode_project(const ProjectRecord& record, std::string_view newline) {
    std::string out;
    out += '{';
    out += newline;
    append_member_line(out, "  ", "created", json_quote(record.created), false, newline);
    static const char* const pos_keys[3] = {"pos1", "pos2", "pos3"};
    for (int i = 0; i < 3; ++i)
        append_pos_member(out, pos_keys[i], record.pos[i], newline);
    append_member_line(out, "  ", "notes", json_quote(record.notes), false, newline);
    append_member_line(out, "  ", "speed_cm_s", json_quote(record.speed_cm_s), true, newline);
    out += '}';
    return out;
}

std::string load_pos_text(const nlohmann::ordered_json* member) {
    if (member == nullptr)
        return {};
    const Json& v = *member;
    switch (v.type()) {
    case Json::value_t::object:
        if (const Json* cm = find_member(v, "cm"))
            return cm_member_text(*cm);
        if (const Json* steps = find_member(v, "steps")) {
            const auto n = whole_steps(*steps);
            return n ? steps_field_text(*n) : std::string();
        }
        return {};
    case Json::value_t::number_integer: {
        const auto n = v.get<std::int64_t>();
        if (n > kBareCmLimit || n < -kBareCmLimit)
            return steps_field_text(n);
        return field_cm_text(static_cast<double>(n));
    }
    case Json::value_t::number_unsigned: {
        const auto u = v.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(kBareCmLimit))
            return field_cm_text(static_cast<double>(u));
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return steps_field_text(static_cast<std::int64_t>(u));
        // Beyond int64: still a step count, divided in floating point.
        return field_cm_text(static_cast<double>(u) / STEPS_PER_CM);
    }
    case Json::value_t::number_float:
        return field_cm_text(v.get<double>());
    case Json::value_t::string:
        return bare_text_pos(v.get_ref<const std::string&>());
    default: // null, true, false, array
        return {};
    }
}

// Members of the wrong type are read as missing: a `created` that is not a text
// shows "-", `notes` that are not a text empty the notes box, a `speed_cm_s` that
// is not a text (or only blanks) leaves the speed field as it is.
std::variant<LoadedProject, std::string> read_project(std::string_view file_bytes) {
    if (file_bytes.size() >= 3 && file_bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return std::string("Die Datei beginnt mit einer Byte-Order-Mark (BOM).");
    if (const auto bad = first_invalid_utf8(file_bytes))
        return "Die Datei ist kein gültiges UTF-8 (Byte " + std::to_string(*bad) + ").";
    if (trim(file_bytes).empty())
        return std::string("Die Datei ist leer.");
    // A raw NUL byte is never valid JSON, but the parser takes it for the end of
    // the input and would accept "{}" followed by a NUL and anything at all.
    if (const auto nul = file_bytes.find('\0'); nul != std::string_view::npos)
        return "Ungültiges JSON: Null-Byte in der Datei (Byte " + std::to_string(nul) + ").";

    Json doc;
    try {
        doc = Json::parse(file_bytes);
    } catch (const nlohmann::json::exception& e) {
        // parse_error, and out_of_range for a number too large for a double.
        return std::string("Ungültiges JSON: ") + e.what();
    }
    if (!doc.is_object())
        return std::string("Die oberste Ebene ist kein JSON-Objekt.");

    LoadedProject loaded;
    if (const Json* created = find_member(doc, "created"); created && created->is_string())
        loaded.created = created->get<std::string>();
    static const char* const pos_keys[3] = {"pos1", "pos2", "pos3"};
    for (int i = 0; i < 3; ++i)
        loaded.pos_text[i] = load_pos_text(find_member(doc, pos_keys[i]));
    if (const Json* notes = find_member(doc, "notes"); notes && notes->is_string())
        loaded.notes = notes->get<std::string>();
    if (const Json* speed = find_member(doc, "speed_cm_s"); speed && speed->is_string()) {
        const std::string_view text = trim(speed->get_ref<const std::string&>());
        if (!text.empty())
            loaded.speed_cm_s = std::string(text);
    }
    return loaded;
}

std::string local_time_text() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return {};
    char buf[32];
    // Only numeric fields: the result is the same in every locale.
    const std::size_t len = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(buf, len);
}

} // namespace zachs
