// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// Fuzzes the number reader against the C library. The input is the text; a
// checker of its own decides whether the normalised text is a decimal literal,
// the reader must accept exactly those, and its value must be bit for bit what
// strtod gives in the "C" locale (correctly rounded; an overflow is an infinity,
// an underflow zero or a subnormal, with the sign kept).

#include "core/units.h"
#include "reference_text.h"

#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <optional>
#include <random>
#include <string>
#include <string_view>

using namespace zachs;
using namespace zachs::fuzz;

namespace {

[[noreturn]] void fail(const char* what, std::string_view text, const char* detail = "") {
    std::fprintf(stderr, "fuzz_number: %s\n  text (%zu bytes): \"%.*s\"\n  %s\n", what, text.size(),
                 static_cast<int>(text.size() > 600 ? 600 : text.size()), text.data(), detail);
    std::abort();
}

#define CHECK(cond, text)                                                                          \
    do {                                                                                           \
        if (!(cond))                                                                               \
            fail("check failed: " #cond, text);                                                    \
    } while (0)

locale_t c_locale = nullptr;

std::string model_normalize(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b]))
        ++b;
    while (e > b && is_blank(s[e - 1]))
        --e;
    std::string out;
    for (std::size_t i = b; i < e; ++i)
        out += s[i] == ',' ? '.' : s[i];
    return out;
}

// The decimal literal as a small automaton:
//   [+-]? ( digits ( "." digits? )? | "." digits ) ( [eE] [+-]? digits )?
enum class St { Start, Sign, Int, PointAfterInt, PointFirst, Frac, E, ESign, EDigits, Dead };

St step(St s, char c) {
    const bool digit = c >= '0' && c <= '9';
    const bool sign = c == '+' || c == '-';
    const bool e = c == 'e' || c == 'E';
    switch (s) {
    case St::Start:
        return digit ? St::Int : sign ? St::Sign : c == '.' ? St::PointFirst : St::Dead;
    case St::Sign:
        return digit ? St::Int : c == '.' ? St::PointFirst : St::Dead;
    case St::Int:
        return digit ? St::Int : c == '.' ? St::PointAfterInt : e ? St::E : St::Dead;
    case St::PointAfterInt:
    case St::Frac:
        return digit ? St::Frac : e ? St::E : St::Dead;
    case St::PointFirst:
        return digit ? St::Frac : St::Dead;
    case St::E:
        return digit ? St::EDigits : sign ? St::ESign : St::Dead;
    case St::ESign:
    case St::EDigits:
        return digit ? St::EDigits : St::Dead;
    case St::Dead:
        return St::Dead;
    }
    return St::Dead;
}

bool is_decimal_literal(std::string_view s) {
    St st = St::Start;
    for (char c : s)
        st = step(st, c);
    return st == St::Int || st == St::PointAfterInt || st == St::Frac || st == St::EDigits;
}

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// The forms strtod reads that are not decimal literals: infinity, not-a-number
// and hexadecimal, each with an optional sign.
bool strtod_only_form(std::string_view s) {
    if (!s.empty() && (s.front() == '+' || s.front() == '-'))
        s.remove_prefix(1);
    return starts_with_nocase(s, "inf") || starts_with_nocase(s, "nan") ||
           starts_with_nocase(s, "0x");
}

std::uint64_t bits_of(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

} // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

// Byte mutations hardly ever build a run of hundreds of digits, yet that is how a
// literal without an exponent gets beyond the range of a double ("1" and 309
// zeros, "0." and 324 zeros and a "1"). Now and then insert such a run.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned int seed) {
    std::minstd_rand rng(seed);
    if (rng() % 8 != 0 || max_size < size + 64)
        return LLVMFuzzerMutate(data, size, max_size);
    std::size_t run = 250 + rng() % 600;
    if (run > max_size - size)
        run = max_size - size;
    static constexpr char kDigits[] = "000009123456789";
    const auto digit = static_cast<std::uint8_t>(kDigits[rng() % (sizeof kDigits - 1)]);
    const std::size_t at = rng() % (size + 1);
    std::memmove(data + at + run, data + at, size - at);
    std::memset(data + at, digit, run);
    return size + run;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_NUMERIC, "C");
    c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    if (c_locale == nullptr) {
        std::fprintf(stderr, "fuzz_number: no C locale\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string::npos)
        return 0;

    const std::string norm = normalize_number_text(text);
    CHECK(norm == model_normalize(text), text);

    const bool literal = is_decimal_literal(norm);
    const auto got = parse_number_text(text);
    if (got.has_value() != literal)
        fail(literal ? "a decimal literal is refused" : "a text that is no decimal literal is read",
             text);
    // Reading the normalised text gives the same.
    const auto again = parse_number_text(norm);
    CHECK(again.has_value() == got.has_value() && (!got || bits_of(*again) == bits_of(*got)), text);

    char* end = nullptr;
    const double ref = strtod_l(norm.c_str(), &end, c_locale);
    const bool whole = !norm.empty() && end == norm.c_str() + norm.size();

    if (!literal) {
        // strtod may read the whole text only in the forms left out on purpose.
        if (whole && !strtod_only_form(norm))
            fail("strtod reads a text the checker refuses", text);
        return 0;
    }
    CHECK(whole, text);
    CHECK(!std::isnan(*got), text);
    if (bits_of(*got) != bits_of(ref)) {
        char detail[160];
        std::snprintf(detail, sizeof detail, "read %a (%.17g), strtod %a (%.17g)", *got, *got, ref,
                      ref);
        fail("value differs from strtod", text, detail);
    }
    return 0;
}
