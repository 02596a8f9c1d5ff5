// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// Fuzzes reading a project file, and the save/load round trip of whatever it
// accepts: the texts a loaded file puts into the panel are saved the way the
// panel saves them, loaded, saved and loaded again. After one save a file is
// stable (numbers come back in their normal form, "12.50" as "12.5"), so the
// second and the third load must give the same texts.

#include "core/project_file.h"
#include "reference_text.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

using namespace zachs;
using namespace zachs::fuzz;

namespace {

[[noreturn]] void fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "fuzz_project: %s\n", what);
    if (!detail.empty())
        std::fprintf(stderr, "  detail (%zu bytes): %.*s\n", detail.size(),
                     static_cast<int>(detail.size() > 2000 ? 2000 : detail.size()), detail.data());
    std::abort();
}

#define CHECK(cond, ...)                                                                           \
    do {                                                                                           \
        if (!(cond))                                                                               \
            fail("check failed: " #cond __VA_OPT__(, ) __VA_ARGS__);                               \
    } while (0)

// Whether the file should load: no byte-order mark, strict UTF-8, not blank, no
// NUL byte, and JSON whose top level is an object.
bool should_load(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return false;
    if (!valid_utf8(bytes) || trim_blanks(bytes).empty())
        return false;
    if (bytes.find('\0') != std::string_view::npos)
        return false;
    if (!nlohmann::json::accept(bytes))
        return false;
    try {
        return nlohmann::json::parse(bytes).is_object();
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// A text without its „quoted“ parts.
std::string without_quotes(std::string_view text) {
    std::string out;
    for (;;) {
        const auto open = text.find("„");
        if (open == std::string_view::npos)
            break;
        out += text.substr(0, open);
        const auto close = text.find("“", open);
        if (close == std::string_view::npos)
            return out;
        text.remove_prefix(close + std::string_view("“").size());
    }
    out += text;
    return out;
}

std::string describe(const LoadedProject& p) {
    std::string s;
    s += "created=" + (p.created ? "\"" + *p.created + "\"" : std::string("(none)"));
    for (int i = 0; i < 3; ++i)
        s += " pos" + std::to_string(i + 1) + "=\"" + p.pos_text[i] + "\"";
    s += " notes=" + (p.notes ? "\"" + *p.notes + "\"" : std::string("(none)"));
    s += " speed=" + (p.speed_cm_s ? "\"" + *p.speed_cm_s + "\"" : std::string("(none)"));
    return s;
}

bool same_texts(const LoadedProject& a, const LoadedProject& b) {
    return a.created == b.created && a.pos_text[0] == b.pos_text[0] &&
           a.pos_text[1] == b.pos_text[1] && a.pos_text[2] == b.pos_text[2] && a.notes == b.notes &&
           a.speed_cm_s == b.speed_cm_s;
}

// Every text a loaded file gives the panel is UTF-8; a speed text is trimmed and
// not empty.
void check_loaded(const LoadedProject& p) {
    const std::string d = describe(p);
    if (p.created)
        CHECK(valid_utf8(*p.created), d);
    for (const auto& t : p.pos_text)
        CHECK(valid_utf8(t), d);
    if (p.notes)
        CHECK(valid_utf8(*p.notes), d);
    if (p.speed_cm_s) {
        CHECK(valid_utf8(*p.speed_cm_s), d);
        CHECK(!p.speed_cm_s->empty() && trim_blanks(*p.speed_cm_s) == *p.speed_cm_s, d);
    }
}

// The texts of the members that are taken as they are, compared with the
// document read on its own: `created` and `notes` when they are texts, the speed
// trimmed when it is a text that is not blank. A position member that is missing,
// null, true, false, an array or an object with neither cm nor steps gives an
// empty field; a cm text is shown unchanged.
void check_first_load(std::string_view input, const LoadedProject& p) {
    const auto doc = nlohmann::ordered_json::parse(input);
    const std::string d = describe(p);
    const auto text_member = [&](const char* key) -> std::optional<std::string> {
        const auto it = doc.find(key);
        if (it == doc.end() || !it->is_string())
            return std::nullopt;
        return it->get<std::string>();
    };
    CHECK(p.created == text_member("created"), d);
    CHECK(p.notes == text_member("notes"), d);
    auto speed = text_member("speed_cm_s");
    if (speed)
        speed = std::string(trim_blanks(*speed));
    if (speed && speed->empty())
        speed.reset();
    CHECK(p.speed_cm_s == speed, d);

    static const char* const keys[3] = {"pos1", "pos2", "pos3"};
    for (int i = 0; i < 3; ++i) {
        const auto it = doc.find(keys[i]);
        if (it == doc.end() || it->is_null() || it->is_boolean() || it->is_array()) {
            CHECK(p.pos_text[i].empty(), d);
        } else if (it->is_object()) {
            const auto cm = it->find("cm");
            if (cm != it->end() && cm->is_string())
                CHECK(p.pos_text[i] == cm->get<std::string>(), d);
            else if (cm == it->end() && it->find("steps") == it->end())
                CHECK(p.pos_text[i].empty(), d);
        }
    }
}

// The record the panel saves after loading these texts: a missing creation time
// shows "-", the notes are saved trimmed, a missing speed leaves the field empty.
// Empty when a position field holds a number that cannot be saved.
std::optional<ProjectRecord> record_of(const LoadedProject& p) {
    ProjectRecord rec;
    rec.created = p.created ? *p.created : std::string("-");
    for (int i = 0; i < 3; ++i) {
        auto payload = pos_payload(p.pos_text[i]);
        if (!payload)
            return std::nullopt;
        rec.pos[i] = std::move(*payload);
    }
    rec.notes = p.notes ? std::string(trim_blanks(*p.notes)) : std::string();
    rec.speed_cm_s = p.speed_cm_s ? *p.speed_cm_s : std::string();
    return rec;
}

std::string encode_checked(const ProjectRecord& rec, std::string_view newline) {
    std::string text = encode_project(rec, newline);
    CHECK(valid_utf8(text), text);
    CHECK(text.substr(0, 3) != "\xEF\xBB\xBF", text);
    CHECK(text.starts_with("{") && text.ends_with("}"), text);
    CHECK(text.substr(1, newline.size()) == newline, text);
    return text;
}

LoadedProject load_checked(const std::string& text) {
    auto result = read_project(text);
    if (const auto* cause = std::get_if<std::string>(&result))
        fail("a saved file does not load again", text + "\n  cause: " + *cause);
    auto& loaded = std::get<LoadedProject>(result);
    check_loaded(loaded);
    return std::move(loaded);
}

// What loading a saved record must give back for the texts saved as they are.
void check_saved_texts(const ProjectRecord& rec, const LoadedProject& back,
                       const std::string& text) {
    CHECK(back.created && *back.created == rec.created, text);
    CHECK(back.notes && *back.notes == rec.notes, text);
    const std::string_view speed = trim_blanks(rec.speed_cm_s);
    if (speed.empty())
        CHECK(!back.speed_cm_s, text);
    else
        CHECK(back.speed_cm_s && *back.speed_cm_s == speed, text);
    for (int i = 0; i < 3; ++i) {
        if (const auto* obj = std::get_if<PosObject>(&rec.pos[i])) {
            // A position object shows its cm as the file writes it.
            CHECK(back.pos_text[i] == format_json_double(obj->cm), text);
        } else {
            // A saved text is one that is not a number; such a bare text loads
            // as an empty field.
            CHECK(back.pos_text[i].empty(), text);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto first = read_project(input);

    const bool loaded = std::holds_alternative<LoadedProject>(first);
    if (loaded != should_load(input)) {
        fail(loaded ? "file accepted that should be refused" : "file refused that should load",
             loaded ? input : std::string(input) + "\n  cause: " + std::get<std::string>(first));
    }
    if (!loaded) {
        const std::string& cause = std::get<std::string>(first);
        CHECK(!cause.empty(), input);
        // The cause is German: none of the JSON reader's own words outside the
        // „quoted“ word of the file, and every fault it reports is one with a
        // sentence of its own.
        CHECK(valid_utf8(cause), cause);
        const std::string words = without_quotes(cause);
        CHECK(words.find("json.exception") == std::string::npos &&
                  words.find("syntax error") == std::string::npos &&
                  words.find("expected") == std::string::npos,
              cause);
        CHECK(!cause.ends_with("Die Datei lässt sich ab hier nicht lesen."),
              std::string(input) + "\n  cause: " + cause);
        return 0;
    }
    const auto& round1 = std::get<LoadedProject>(first);
    check_loaded(round1);
    check_first_load(input, round1);

    const auto rec1 = record_of(round1);
    if (!rec1)
        return 0; // a field with a number that cannot be saved: nothing to save

    const std::string text1 = encode_checked(*rec1, "\n");
    const LoadedProject round2 = load_checked(text1);
    check_saved_texts(*rec1, round2, text1);

    // Windows line ends load the same.
    const std::string text1_crlf = encode_checked(*rec1, "\r\n");
    CHECK(same_texts(load_checked(text1_crlf), round2), text1_crlf);

    // Whatever a saved file shows can be saved again...
    const auto rec2 = record_of(round2);
    if (!rec2)
        fail("a loaded saved file cannot be saved again", text1 + "\n  " + describe(round2));
    const std::string text2 = encode_checked(*rec2, "\n");
    const LoadedProject round3 = load_checked(text2);
    check_saved_texts(*rec2, round3, text2);

    // ...and after one save, saving and loading changes nothing any more.
    if (!same_texts(round2, round3))
        fail("second and third load differ", "\n  round 2: " + describe(round2) + "\n  round 3: " +
                                                 describe(round3) + "\n  file 2:\n" + text2);
    return 0;
}
