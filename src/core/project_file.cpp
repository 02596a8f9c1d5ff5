// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "core/project_file.h"

#include "core/json_error_text.h"
#include "core/text.h"
#include "core/units.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>

namespace zachs {

namespace {

// Steps written as a bare number above this magnitude; up to it a bare number is cm.
constexpr std::int64_t kBareCmLimit = 200;

// The number rounded to three decimals the way fixed-point formatting rounds
// (correctly, so an exact tie such as 0.0625 goes to 0.062), read back as double.
// The sign survives: -0.0004 becomes -0.0.
double round_to_3_decimals(double value) {
    // 400 characters are enough for any finite double with three decimals; one
    // more holds the terminating NUL. Every text handed to the runtime's floating
    // from_chars is terminated, so it never depends on the end pointer alone.
    char buf[401];
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::fixed, 3);
    if (res.ec != std::errc{})
        return value;
    *res.ptr = '\0';
    double back = 0.0;
    std::from_chars(buf, res.ptr, back, std::chars_format::fixed);
    return back;
}

// ------------------------------------------------------------------ reading

// Two-decimal text for a field, or "" for a value no field can hold.
std::string field_cm_text(double cm) {
    if (!std::isfinite(cm))
        return {};
    return format_cm(cm);
}

bool all_digits(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (!is_digit(c))
            return false;
    return true;
}

// A whole number of any size: exact while it fits 64 bits, else its nearest
// double. A file may hold step counts far beyond 64 bits; they are still step
// counts, divided in floating point.
struct WholeNumber {
    std::optional<std::int64_t> exact;
    double approx = 0.0;

    static WholeNumber of(std::int64_t v) { return {v, static_cast<double>(v)}; }
    static WholeNumber of(double v) {
        if (fits_int64(v))
            return {static_cast<std::int64_t>(v), v};
        return {std::nullopt, v};
    }

    // Magnitude above 200: everything beyond 64 bits is.
    bool above_bare_cm_limit() const {
        return !exact || *exact > kBareCmLimit || *exact < -kBareCmLimit;
    }
    // The field text of this many steps.
    std::string steps_field_text() const {
        return exact ? field_cm_text(steps_to_cm(*exact)) : field_cm_text(approx / STEPS_PER_CM);
    }
};

// A text holding a whole number: blanks around, an optional sign (a plus only
// where `plus_allowed`), digits only, of any length. A run of digits too long
// for a double is no number.
std::optional<WholeNumber> whole_number_of_text(std::string_view text, bool plus_allowed) {
    std::string_view t = trim(text);
    bool negative = false;
    if (!t.empty() && (t.front() == '-' || (plus_allowed && t.front() == '+'))) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (!all_digits(t))
        return std::nullopt;
    // Read with the sign in front so that -2^63 is still exact.
    std::string signed_digits;
    if (negative)
        signed_digits += '-';
    signed_digits += t;
    const char* const end = signed_digits.data() + signed_digits.size();
    std::int64_t v = 0;
    const auto res = std::from_chars(signed_digits.data(), end, v);
    if (res.ec == std::errc{} && res.ptr == end)
        return WholeNumber::of(v);
    const auto huge = parse_number_text(signed_digits);
    if (!huge || !std::isfinite(*huge))
        return std::nullopt;
    return WholeNumber{std::nullopt, *huge};
}

// One JSON value as the reader keeps it: a scalar with what the reading rules
// need, anything else (array, object) only as its kind.
struct Scalar {
    enum class Kind { Null, Bool, Integer, Unsigned, BigInteger, Float, Text, Composite };
    Scalar() = default;
    explicit Scalar(Kind k) : kind(k) {}
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    std::uint64_t unsigned_value = 0;
    double number = 0.0; // Float, and BigInteger's value
    std::string text;    // Text, and BigInteger's literal as written
};

// A whole number written without fraction and exponent, at any size.
std::optional<WholeNumber> integer_of(const Scalar& v) {
    switch (v.kind) {
    case Scalar::Kind::Integer:
        return WholeNumber::of(v.integer);
    case Scalar::Kind::Unsigned:
        if (v.unsigned_value <= static_cast<std::uint64_t>(INT64_LARGEST))
            return WholeNumber::of(static_cast<std::int64_t>(v.unsigned_value));
        return WholeNumber{std::nullopt, static_cast<double>(v.unsigned_value)};
    case Scalar::Kind::BigInteger:
        return WholeNumber{std::nullopt, v.number};
    default:
        return std::nullopt;
    }
}

// The value of a position member: a scalar, or a position object with the last
// `cm` and `steps` members it holds.
struct PosMember {
    bool present = false;
    bool is_object = false;
    Scalar value; // when not an object
    std::optional<Scalar> cm;
    std::optional<Scalar> steps;
};

// `steps` of a position object as a whole step count: an integer as it is, a
// number with a fraction cut toward zero, a text holding a whole number.
std::optional<WholeNumber> whole_steps(const Scalar& steps) {
    if (auto n = integer_of(steps))
        return n;
    switch (steps.kind) {
    case Scalar::Kind::Float:
        if (!std::isfinite(steps.number))
            return std::nullopt;
        return WholeNumber::of(std::trunc(steps.number));
    case Scalar::Kind::Text:
        return whole_number_of_text(steps.text, true);
    default:
        return std::nullopt;
    }
}

// The cm member of a position object as the field shows it: the number as the
// file writes it, without rounding, an integer in plain decimal, a text as it
// is. A cm of any other type leaves the field empty.
std::string cm_member_text(const Scalar& cm) {
    switch (cm.kind) {
    case Scalar::Kind::Integer:
        return format_int(cm.integer);
    case Scalar::Kind::Unsigned: {
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, cm.unsigned_value);
        return std::string(buf, res.ptr);
    }
    case Scalar::Kind::BigInteger:
    case Scalar::Kind::Text:
        return cm.text;
    case Scalar::Kind::Float:
        return std::isfinite(cm.number) ? format_json_double(cm.number) : std::string();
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
    if (const auto whole = whole_number_of_text(text, false); whole && whole->above_bare_cm_limit())
        return whole->steps_field_text();
    if (const auto value = parse_number_text(text))
        return field_cm_text(*value);
    return {};
}

// The text a position field gets from its member.
std::string load_pos_text(const PosMember& member) {
    if (!member.present)
        return {};
    if (member.is_object) {
        if (member.cm)
            return cm_member_text(*member.cm);
        if (member.steps) {
            const auto n = whole_steps(*member.steps);
            return n ? n->steps_field_text() : std::string();
        }
        return {};
    }
    const Scalar& v = member.value;
    if (const auto n = integer_of(v)) {
        if (n->above_bare_cm_limit())
            return n->steps_field_text();
        return field_cm_text(static_cast<double>(*n->exact));
    }
    switch (v.kind) {
    case Scalar::Kind::Float:
        return field_cm_text(v.number);
    case Scalar::Kind::Text:
        return bare_text_pos(v.text);
    default: // null, true, false, array
        return {};
    }
}

// Reads the file in one pass and keeps only the six known members; everything
// else is skipped as it streams by, so time is linear in the size and no
// nesting depth needs the stack. As with a parsed document, the last of
// several equal keys counts.
class ProjectReader {
public:
    using Sax = nlohmann::json;

    bool null() { return scalar(Scalar()); }
    bool boolean(bool) { return scalar(Scalar(Scalar::Kind::Bool)); }
    bool number_integer(Sax::number_integer_t v) {
        Scalar s(Scalar::Kind::Integer);
        s.integer = v;
        return scalar(std::move(s));
    }
    bool number_unsigned(Sax::number_unsigned_t v) {
        Scalar s(Scalar::Kind::Unsigned);
        s.unsigned_value = v;
        return scalar(std::move(s));
    }
    // The parser hands integers beyond 64 bits over as floats; the literal tells
    // them apart. (Its decimal point follows the C locale, so the test is for
    // digits only.)
    bool number_float(Sax::number_float_t v, const Sax::string_t& literal) {
        std::string_view digits = literal;
        if (!digits.empty() && digits.front() == '-')
            digits.remove_prefix(1);
        const bool whole = all_digits(digits);
        Scalar s(whole ? Scalar::Kind::BigInteger : Scalar::Kind::Float);
        s.number = v;
        if (whole && wanted())
            s.text = literal;
        return scalar(std::move(s));
    }
    bool string(Sax::string_t& v) {
        Scalar s(Scalar::Kind::Text);
        if (wanted())
            s.text = std::move(v);
        return scalar(std::move(s));
    }
    bool binary(Sax::binary_t&) { return scalar(Scalar(Scalar::Kind::Composite)); }

    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(Sax::string_t& k) {
        if (!top_is_object_)
            return true;
        if (depth_ == 1) {
            top_member_ = member_of(k);
        } else if (depth_ == 2 && open_pos_ >= 0) {
            pos_key_ = k == "cm" ? PosKey::Cm : k == "steps" ? PosKey::Steps : PosKey::Other;
        }
        return true;
    }

    // Kept as the parser reports it; json_error_text() says it in German.
    bool parse_error(std::size_t position, const std::string& last_read,
                     const nlohmann::json::exception& e) {
        error_ = JsonReaderFault{e.id, position, last_read, e.what()};
        return false;
    }

    const std::optional<JsonReaderFault>& error() const { return error_; }
    bool top_is_object() const { return top_is_object_; }

    LoadedProject take() {
        LoadedProject loaded;
        loaded.created = std::move(created_);
        for (int i = 0; i < 3; ++i)
            loaded.pos_text[i] = load_pos_text(pos_[i]);
        loaded.notes = std::move(notes_);
        if (speed_) {
            const std::string_view text = trim(*speed_);
            if (!text.empty())
                loaded.speed_cm_s = std::string(text);
        }
        return loaded;
    }

private:
    enum class Member { Created, Pos1, Pos2, Pos3, Notes, Speed, Other };
    enum class PosKey { Cm, Steps, Other };

    static Member member_of(std::string_view k) {
        if (k == "created")
            return Member::Created;
        if (k == "pos1")
            return Member::Pos1;
        if (k == "pos2")
            return Member::Pos2;
        if (k == "pos3")
            return Member::Pos3;
        if (k == "notes")
            return Member::Notes;
        if (k == "speed_cm_s")
            return Member::Speed;
        return Member::Other;
    }
    static int pos_index(Member m) {
        switch (m) {
        case Member::Pos1:
            return 0;
        case Member::Pos2:
            return 1;
        case Member::Pos3:
            return 2;
        default:
            return -1;
        }
    }

    // Whether the value now arriving is kept (texts are moved, not copied, and
    // only these).
    bool wanted() const {
        if (!top_is_object_)
            return false;
        if (depth_ == 1)
            return top_member_ != Member::Other;
        return depth_ == 2 && open_pos_ >= 0 && pos_key_ != PosKey::Other;
    }

    bool scalar(Scalar s) {
        if (depth_ == 1 && top_is_object_)
            set_member(std::move(s));
        else if (depth_ == 2 && top_is_object_ && open_pos_ >= 0)
            set_pos_field(std::move(s));
        return true;
    }

    void set_member(Scalar s) {
        // A member of another type than text reads as missing.
        auto text_or_none = [&s]() -> std::optional<std::string> {
            if (s.kind == Scalar::Kind::Text)
                return std::move(s.text);
            return std::nullopt;
        };
        switch (top_member_) {
        case Member::Created:
            created_ = text_or_none();
            break;
        case Member::Notes:
            notes_ = text_or_none();
            break;
        case Member::Speed:
            speed_ = text_or_none();
            break;
        case Member::Other:
            break;
        default: {
            PosMember& pos = pos_[pos_index(top_member_)];
            pos = PosMember{};
            pos.present = true;
            pos.value = std::move(s);
        }
        }
    }

    void set_pos_field(Scalar s) {
        PosMember& pos = pos_[open_pos_];
        if (pos_key_ == PosKey::Cm)
            pos.cm = std::move(s);
        else if (pos_key_ == PosKey::Steps)
            pos.steps = std::move(s);
    }

    bool open(bool is_object) {
        if (depth_ == 0) {
            top_is_object_ = is_object;
        } else if (depth_ == 1 && top_is_object_) {
            const int index = pos_index(top_member_);
            if (is_object && index >= 0) {
                // A new object replaces whatever the member held before.
                pos_[index] = PosMember{};
                pos_[index].present = true;
                pos_[index].is_object = true;
                open_pos_ = index;
                pos_key_ = PosKey::Other;
            } else {
                set_member(Scalar(Scalar::Kind::Composite));
            }
        } else if (depth_ == 2 && top_is_object_ && open_pos_ >= 0) {
            set_pos_field(Scalar(Scalar::Kind::Composite));
        }
        ++depth_;
        return true;
    }

    bool close() {
        --depth_;
        if (depth_ <= 1)
            open_pos_ = -1;
        return true;
    }

    std::size_t depth_ = 0; // containers open around the next value
    bool top_is_object_ = false;
    Member top_member_ = Member::Other;
    int open_pos_ = -1; // index of the position object being read, if any
    PosKey pos_key_ = PosKey::Other;

    std::optional<std::string> created_;
    PosMember pos_[3];
    std::optional<std::string> notes_;
    std::optional<std::string> speed_;
    std::optional<JsonReaderFault> error_;
};

// The offset of the first byte that breaks strict UTF-8, if any.
std::optional<std::size_t> first_invalid_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Step step = utf8_step(bytes, i);
        if (!step.valid)
            return i;
        i += step.length;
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

std::string project_too_large_cause(std::uint64_t size) {
    return "Die Datei ist zu groß: " + std::to_string(size) + " Bytes (höchstens " +
           std::to_string(PROJECT_FILE_MAX_BYTES) + " Bytes = 4 MiB).";
}

std::string project_save_too_large_cause(std::uint64_t size) {
    return "Das Projekt ist zu groß: " + std::to_string(size) + " Bytes (höchstens " +
           std::to_string(PROJECT_FILE_MAX_BYTES) +
           " Bytes = 4 MiB). Ein so großes Projekt ließe sich nicht wieder laden; bitte die "
           "Notizen kürzen.";
}

// Members of the wrong type are read as missing: a `created` that is not a text
// shows "-", `notes` that are not a text empty the notes box, a `speed_cm_s` that
// is not a text (or only blanks) leaves the speed field as it is.
std::variant<LoadedProject, std::string> read_project(std::string_view file_bytes) {
    if (file_bytes.size() > PROJECT_FILE_MAX_BYTES)
        return project_too_large_cause(file_bytes.size());
    if (file_bytes.size() >= 3 && file_bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return std::string("Die Datei beginnt mit einer Byte-Order-Mark (BOM).");
    if (const auto bad = first_invalid_utf8(file_bytes))
        return "Die Datei ist kein gültiges UTF-8 (Byte " + std::to_string(*bad) + ").";
    if (trim(file_bytes).empty())
        return std::string("Die Datei ist leer.");
    // A raw NUL byte is never valid JSON, but the parser takes it for the end of
    // the input and would accept "{}" followed by a NUL and anything at all.
    if (const auto nul = file_bytes.find('\0'); nul != std::string_view::npos)
        return json_cause_at(file_bytes, nul, "Hier steht ein Null-Byte.");

    ProjectReader reader;
    bool parsed = false;
    try {
        parsed = nlohmann::json::sax_parse(file_bytes.begin(), file_bytes.end(), &reader);
    } catch (const nlohmann::json::parse_error& e) {
        return json_error_text(file_bytes, JsonReaderFault{e.id, e.byte, {}, e.what()});
    } catch (const nlohmann::json::exception& e) {
        return json_error_text(file_bytes, JsonReaderFault{e.id, 0, {}, e.what()});
    }
    if (reader.error())
        return json_error_text(file_bytes, *reader.error());
    if (!parsed)
        return std::string("Die Datei ist kein gültiges JSON.");
    if (!reader.top_is_object())
        return std::string("Die oberste Ebene ist kein JSON-Objekt.");
    return reader.take();
}

std::string local_time_text() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The thread-safe conversion has another name and argument order on Windows.
#ifdef _WIN32
    if (localtime_s(&local, &now) != 0)
        return {};
#else
    if (localtime_r(&now, &local) == nullptr)
        return {};
#endif
    char buf[32];
    // Only numeric fields: the result is the same in every locale.
    const std::size_t len = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(buf, len);
}

} // namespace zachs
