// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// Fuzzes the receiving side of the controller link: the line assembler fed with
// arbitrary chunks, compared after every chunk with a plain reference model,
// and every line it returns classified and, for status lines, parsed.
//
// Input layout: one selector byte, then steps of (length byte, up to that many
// chunk bytes). The selector picks the line limit: the default 4096 when its top
// bit is set, otherwise 64, or a tiny limit 0..7 to reach the edge cases quickly.

#include "core/protocol.h"
#include "reference_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace zachs;
using namespace zachs::fuzz;

namespace {

[[noreturn]] void fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "fuzz_receiver: %s\n", what);
    if (!detail.empty())
        std::fprintf(stderr, "  detail (%zu bytes): %.*s\n", detail.size(),
                     static_cast<int>(detail.size() > 400 ? 400 : detail.size()), detail.data());
    std::abort();
}

#define CHECK(cond, ...)                                                                           \
    do {                                                                                           \
        if (!(cond))                                                                               \
            fail("check failed: " #cond __VA_OPT__(, ) __VA_ARGS__);                               \
    } while (0)

// Sequence length announced by a lead byte by its bit pattern; 0 for a byte that
// cannot start one.
std::size_t announced_length(unsigned char b) {
    if (b < 0x80)
        return 1;
    if ((b & 0xE0) == 0xC0)
        return 2;
    if ((b & 0xF0) == 0xE0)
        return 3;
    if ((b & 0xF8) == 0xF0)
        return 4;
    return 0;
}

// Whether some well-formed sequence of length `len` begins with `prefix`. Only the
// second byte has a range that depends on the first, so it is tried in full and
// the rest completed with a plain continuation byte.
bool is_well_formed_prefix(std::string_view prefix, std::size_t len) {
    std::string seq(prefix);
    if (seq.size() >= 2) {
        seq.resize(len, '\x80');
        return valid_utf8(seq);
    }
    for (int second = 0x80; second <= 0xBF; ++second) {
        seq.assign(prefix);
        seq += static_cast<char>(second);
        seq.resize(len, '\x80');
        if (valid_utf8(seq))
            return true;
    }
    return false;
}

// The chunk with invalid bytes dropped: a well-formed sequence is kept; where none
// starts, the longest beginning of one (at least one byte) is dropped.
std::string model_drop_invalid(std::string_view chunk) {
    std::string out;
    std::size_t i = 0;
    while (i < chunk.size()) {
        const std::size_t len = announced_length(static_cast<unsigned char>(chunk[i]));
        if (len != 0 && i + len <= chunk.size() && valid_utf8(chunk.substr(i, len))) {
            out.append(chunk.substr(i, len));
            i += len;
            continue;
        }
        std::size_t drop = 1;
        for (std::size_t k = 2; len != 0 && k < len && i + k <= chunk.size(); ++k)
            if (is_well_formed_prefix(chunk.substr(i, k), len))
                drop = k;
        i += drop;
    }
    return out;
}

// The reference: the whole current line is kept, however long; at its line feed
// it is dropped when longer than the limit, otherwise returned trimmed. It checks
// the lines the assembler returned for one chunk against its own as it goes.
struct ReferenceReceiver {
    std::size_t max_line;
    std::string pending;

    void feed(std::string_view decoded, const std::vector<std::string>& got) {
        std::size_t next = 0;
        for (char c : decoded) {
            if (c != '\n') {
                pending += c;
                continue;
            }
            if (pending.size() <= max_line) {
                const std::string_view expected = trim_blanks(pending);
                CHECK(next < got.size(), expected);
                CHECK(got[next] == expected, got[next]);
                ++next;
            }
            pending.clear();
        }
        CHECK(next == got.size(), got[next]);
    }
    std::size_t buffered() const { return pending.size() <= max_line ? pending.size() : 0; }
    bool discarding() const { return pending.size() > max_line; }
};

// The position field by hand: blanks around, at most one sign, digits, in range.
std::optional<std::int64_t> model_position(std::string_view field) {
    const std::string_view t = trim_blanks(field);
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    if (i == t.size())
        return std::nullopt;
    // Accumulate the magnitude as unsigned, 2^63 allowed for the negative side.
    const std::uint64_t limit =
        negative ? std::uint64_t{1} << 63 : std::uint64_t{std::numeric_limits<std::int64_t>::max()};
    std::uint64_t mag = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9')
            return std::nullopt;
        const auto d = static_cast<std::uint64_t>(t[i] - '0');
        if (mag > (limit - d) / 10)
            return std::nullopt;
        mag = mag * 10 + d;
    }
    if (!negative)
        return static_cast<std::int64_t>(mag);
    if (mag == std::uint64_t{1} << 63)
        return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(mag);
}

// The first `max` fields between semicolons; returns how many there are in all.
std::size_t split_semicolons(std::string_view line, std::string_view* fields, std::size_t max) {
    std::size_t count = 0;
    for (;;) {
        const auto sep = line.find(';');
        if (count < max)
            fields[count] = line.substr(0, sep);
        ++count;
        if (sep == std::string_view::npos)
            return count;
        line.remove_prefix(sep + 1);
    }
}

void check_line(std::string_view line, std::size_t max_line) {
    CHECK(line.size() <= max_line, line);
    CHECK(line.find('\n') == std::string_view::npos, line);
    CHECK(line.empty() || (!is_blank(line.front()) && !is_blank(line.back())), line);
    CHECK(valid_utf8(line), line);

    const LineKind kind = classify_line(line);
    const bool status_prefix = line.substr(0, 7) == "STATUS;";
    const bool err_prefix = line.substr(0, 4) == "ERR;";
    CHECK((kind == LineKind::Status) == status_prefix, line);
    CHECK((kind == LineKind::Error) == err_prefix, line);
    CHECK((kind == LineKind::Other) == (!status_prefix && !err_prefix), line);

    const auto rec = parse_status_line(line);
    // Only "STATUS" with at least seven fields and a readable position parses;
    // fields after the seventh are ignored.
    std::string_view fields[7];
    const std::size_t field_count = split_semicolons(line, fields, 7);
    std::optional<std::int64_t> pos;
    if (field_count >= 7 && fields[0] == "STATUS")
        pos = model_position(fields[6]);
    CHECK(rec.has_value() == pos.has_value(), line);
    if (!rec)
        return;
    CHECK(kind == LineKind::Status, line);
    CHECK(rec->pos == *pos, line);
    CHECK(rec->state == fields[1], line);
    CHECK(rec->state.find(';') == std::string::npos, line);
    CHECK(rec->moving == (fields[2] == "1"), line);
    CHECK(rec->fault == (fields[3] == "1"), line);
    CHECK(rec->end1 == (fields[4] == "1"), line);
    CHECK(rec->end2 == (fields[5] == "1"), line);
    CHECK(rec->timestamp == 0.0, line);

    // Written out again in the controller's own form, the record reads back equal.
    std::string again = "STATUS;";
    again.reserve(again.size() + rec->state.size() + 40);
    again += rec->state;
    for (const bool flag : {rec->moving, rec->fault, rec->end1, rec->end2})
        again += flag ? ";1" : ";0";
    again += ';';
    char digits[24];
    again.append(digits, static_cast<std::size_t>(std::snprintf(digits, sizeof digits, "%lld",
                                                                static_cast<long long>(rec->pos))));
    const auto rec2 = parse_status_line(again);
    CHECK(rec2.has_value(), again);
    CHECK(*rec2 == *rec, again);
    CHECK(classify_line(again) == LineKind::Status, again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto selector = static_cast<unsigned char>(input[0]);
    std::string_view rest = input.substr(1);

    std::optional<LineAssembler> assembler;
    if (selector & 0x80)
        assembler.emplace();
    else if (selector & 0x40)
        assembler.emplace(64);
    else
        assembler.emplace(selector & 0x07);
    const std::size_t max_line = assembler->max_line();
    if (selector & 0x80)
        CHECK(max_line == LineAssembler::DEFAULT_MAX_LINE && max_line == 4096);

    ReferenceReceiver model{max_line, {}};
    CHECK(assembler->buffered() == 0 && !assembler->discarding());

    while (!rest.empty()) {
        const std::size_t want = static_cast<unsigned char>(rest[0]);
        rest.remove_prefix(1);
        const std::string_view chunk = rest.substr(0, want);
        rest.remove_prefix(chunk.size());

        const std::string decoded = drop_invalid_utf8(chunk);
        CHECK(decoded == model_drop_invalid(chunk), chunk);
        CHECK(valid_utf8(decoded), chunk);

        const auto got = assembler->feed(chunk);
        model.feed(decoded, got);

        CHECK(assembler->buffered() <= assembler->max_line());
        CHECK(assembler->max_line() == max_line);
        CHECK(assembler->buffered() == model.buffered(), chunk);
        CHECK(assembler->discarding() == model.discarding(), chunk);
        for (const auto& line : got)
            check_line(line, max_line);
    }
    return 0;
}
