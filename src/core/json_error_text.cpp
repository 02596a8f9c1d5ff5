// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "core/json_error_text.h"

#include "core/text.h"

#include <algorithm>
#include <array>
#include <optional>

namespace zachs {

namespace {

// Where the reader expected something else: what it was reading.
enum class Context { Value, End, Key, Colon, Object, Array };

// Gives the first half of a syntax sentence. json_error_text appends ", aber hier " and what it
// found, so these texts carry no full stop.
std::string_view expected_text(Context context) {
    switch (context) {
    case Context::Value:
        return "Wert erwartet";
    case Context::End:
        return "Ende der Datei erwartet";
    case Context::Key:
        return "Name in Anführungszeichen erwartet";
    case Context::Colon:
        return "Doppelpunkt erwartet";
    case Context::Object:
        return "Komma oder „}“ erwartet";
    case Context::Array:
        return "Komma oder „]“ erwartet";
    }
    // Reached only by a value outside the enum; the switch covers each enumerator.
    return "Wert erwartet";
}

// Takes the lowest four bits first and inserts each digit at the front; the do loop lets 0 give
// one digit. min_digits only pads: 0x1F with 4 gives "001F", while 0x1F600 keeps its five digits.
std::string hex_digits(unsigned long value, int min_digits) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    do {
        out.insert(out.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    if (static_cast<int>(out.size()) < min_digits)
        out.insert(0, static_cast<std::size_t>(min_digits) - out.size(), '0');
    return out;
}

// The code point of the valid UTF-8 sequence of `length` bytes at `at`.
unsigned long code_point(std::string_view bytes, std::size_t at, std::size_t length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    if (length == 1)
        return byte(0);
    // The shift leaves only the payload bits of the lead byte. For three bytes the mask is 0xFF >>
    // 4 = 0x0F, so E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    unsigned long cp = byte(0) & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i)
        cp = (cp << 6) | (byte(i) & 0x3F);
    return cp;
}

// Plain comparisons keep the result independent of the locale and simply refuse bytes above 0x7F,
// also where char is signed.
bool is_ascii_word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// What stands at byte `at`: a word, a character, a control character, or the end.
// Ends without a full stop; the file's own bytes appear only as a short word or
// one character.
std::string thing_at(std::string_view file, std::size_t at) {
    // Must come first: `at` may be one past the last byte, where there is nothing to read.
    if (at >= file.size())
        return "endet die Datei";
    const auto c = static_cast<unsigned char>(file[at]);
    // A word has to begin with a letter. A digit or underscore at `at` is reported as a single
    // character, though both may occur later in a word.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        constexpr std::size_t longest = 30;
        std::size_t end = at;
        while (end < file.size() && is_ascii_word_char(file[end]))
            ++end;
        // The word holds only ASCII, so cutting it at 30 bytes cannot split a UTF-8 sequence.
        std::string word(file.substr(at, std::min(end - at, longest)));
        if (end - at > longest)
            word += "…";
        return "steht „" + word + "“";
    }
    if (c < 0x20 || c == 0x7F)
        return "steht das Steuerzeichen U+" + hex_digits(c, 4);
    if (c < 0x80)
        return std::string("steht das Zeichen „") + static_cast<char>(c) + "“";
    // From here on the byte is 0x80 or above. code_point checks nothing itself, so it may run only
    // after this step has found the sequence valid.
    const Utf8Step step = utf8_step(file, at);
    if (!step.valid)
        return "steht das Byte 0x" + hex_digits(c, 2) + ", das kein gültiges UTF-8 ist";
    return "steht das Zeichen „" + std::string(file.substr(at, step.length)) + "“ (U+" +
           hex_digits(code_point(file, at, step.length), 4) + ")";
}

// The first byte of the token the reader stopped in when it ends at `end` and the
// reader quotes it as `last_read` (its control characters written "<U+001F>").
// Empty when the file does not hold that token there.
std::optional<std::size_t> token_start(std::string_view file, std::size_t end,
                                       std::string_view last_read) {
    if (last_read.empty() || end > file.size())
        return std::nullopt;
    // Compares from the back, because only the end of the token is known: i walks through the
    // file, t through the quoted text. When t reaches 0, i is the token's first byte.
    std::size_t i = end;
    std::size_t t = last_read.size();
    while (t > 0) {
        if (i == 0)
            return std::nullopt;
        const auto c = static_cast<unsigned char>(file[i - 1]);
        // A control character is one byte in the file but eight characters in the quote, such as
        // "<U+000A>", so t moves by eight while i moves by one.
        if (c < 0x20) {
            const std::string escaped = "<U+" + hex_digits(c, 4) + ">";
            // The length test guards the subtraction after it, which would wrap around for a
            // shorter rest.
            if (t < escaped.size() ||
                last_read.substr(t - escaped.size(), escaped.size()) != escaped)
                return std::nullopt;
            t -= escaped.size();
        } else {
            if (last_read[t - 1] != file[i - 1])
                return std::nullopt;
            --t;
        }
        --i;
    }
    return i;
}

// The first byte of a word the reader did not know, when it stopped at `fault`: it
// read the start of true, false or null and found another character (or the end);
// else the word is the one character at `fault`.
std::size_t unknown_word_start(std::string_view file, std::size_t fault) {
    static constexpr std::array<std::string_view, 3> literals = {"true", "false", "null"};
    // Tries the longest beginning first. For "nulx" with the fault at 3, k = 4 is skipped, k = 3
    // finds "nul" and the word starts at 0.
    for (std::size_t k = 4; k >= 1; --k) {
        if (fault < k)
            continue;
        const std::string_view before = file.substr(fault - k, k);
        // Only an unfinished literal counts. In "truex" the fault is at 4, after a whole "true",
        // so nothing matches and 4 itself is returned.
        for (const std::string_view literal : literals)
            if (k < literal.size() && literal.starts_with(before))
                return fault - k;
    }
    return fault;
}

// The reader's faults inside a token whose sentence does not depend on the
// place: its message, and ours.
struct LexerFault {
    // Compared with the start of the reader's text, which must go on with the quoted token.
    std::string_view message;
    std::string_view sentence;
};
// These four stay out of LEXER_FAULTS because json_error_text works out their place or their
// sentence case by case.
constexpr std::string_view UNKNOWN_WORD = "invalid literal";
constexpr std::string_view NO_CLOSING_QUOTE = "invalid string: missing closing quote";
constexpr std::string_view CONTROL_CHARACTER = "invalid string: control character U+";
constexpr std::string_view BAD_START = "invalid BOM; must be 0xEF 0xBB 0xBF if given";
// The messages must repeat the reader's wording to the letter; a text that differs ends in the
// general sentence at the end of json_error_text.
constexpr std::array<LexerFault, 11> LEXER_FAULTS = {{
    {"invalid string: '\\u' must be followed by 4 hex digits",
     "Nach „\\u“ müssen vier Hexadezimalziffern (0–9, a–f) folgen."},
    {"invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF",
     "Unvollständiges Surrogatpaar: Auf \\ud800 bis \\udbff muss \\udc00 bis \\udfff folgen."},
    {"invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF",
     "Unvollständiges Surrogatpaar: \\udc00 bis \\udfff darf nur auf \\ud800 bis \\udbff "
     "folgen."},
    {"invalid string: forbidden character after backslash",
     "Unerlaubtes Zeichen nach „\\“ in einem Text; ein einzelner „\\“ wird als „\\\\“ "
     "geschrieben."},
    {"invalid string: ill-formed UTF-8 byte", "Ungültige UTF-8-Bytefolge in einem Text."},
    {"invalid number; expected digit after '-'", "Nach dem Minuszeichen muss eine Ziffer folgen."},
    {"invalid number; expected digit after '.'", "Nach dem Dezimalpunkt muss eine Ziffer folgen."},
    {"invalid number; expected '+', '-', or digit after exponent",
     "Nach dem Exponenten „e“ oder „E“ muss „+“, „-“ oder eine Ziffer folgen."},
    {"invalid number; expected digit after exponent sign",
     "Nach dem Vorzeichen des Exponenten muss eine Ziffer folgen."},
    {"invalid comment; missing closing '*/'", "Kommentare sind nicht erlaubt."},
    {"invalid comment; expecting '/' or '*' after '/'", "Kommentare sind nicht erlaubt."},
}};

// The sentence for a control character inside a text, from "U+000A (LF) ...".
std::string control_character_sentence(std::string_view after_u) {
    unsigned long code = 0;
    std::size_t digits = 0;
    // Reads at most four digits and ignores what follows them. `digits` then tells whether the
    // code is complete; with fewer than four the function falls through to the sentence that names
    // no code.
    for (; digits < 4 && digits < after_u.size(); ++digits) {
        const char c = after_u[digits];
        const int v = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : -1;
        if (v < 0)
            break;
        code = code * 16 + static_cast<unsigned long>(v);
    }
    if (digits == 4 && (code == 0x0A || code == 0x0D))
        return "Zeilenumbruch innerhalb eines Textes in Anführungszeichen (fehlt das schließende "
               "Anführungszeichen?).";
    if (digits == 4 && code == 0x09)
        return "Tabulator innerhalb eines Textes in Anführungszeichen; er muss als \\t geschrieben "
               "werden.";
    if (digits == 4) {
        std::string escape = hex_digits(code, 4);
        // Only the escape is turned to lower case; the U+ form keeps its capitals. Code 0x1F is
        // thus shown as U+001F and, as an escape, with 001f.
        for (char& c : escape)
            if (c >= 'A' && c <= 'F')
                c = static_cast<char>(c - 'A' + 'a');
        return "Steuerzeichen U+" + hex_digits(code, 4) +
               " innerhalb eines Textes in Anführungszeichen; es muss als \\u" + escape +
               " geschrieben werden.";
    }
    return "Steuerzeichen innerhalb eines Textes in Anführungszeichen.";
}

// The reader's name of a token it did not expect: what we say stands there, and
// how many characters before the reported position the token starts (-1: read
// it from the quoted token; 0: the end of the file).
struct TokenName {
    // Matched against the whole text after "unexpected ", so syntax_of must have cut off the ";
    // expected" part before.
    std::string_view name;
    // Carries no full stop; json_error_text adds it.
    std::string_view thing;
    int length;
};
constexpr std::array<TokenName, 12> TOKEN_NAMES = {{
    {"'['", "steht das Zeichen „[“", 1},
    {"'{'", "steht das Zeichen „{“", 1},
    {"']'", "steht das Zeichen „]“", 1},
    {"'}'", "steht das Zeichen „}“", 1},
    {"':'", "steht das Zeichen „:“", 1},
    {"','", "steht das Zeichen „,“", 1},
    {"true literal", "steht „true“", 4},
    {"false literal", "steht „false“", 5},
    {"null literal", "steht „null“", 4},
    {"string literal", "steht ein Text in Anführungszeichen", -1},
    {"number literal", "steht eine Zahl", -1},
    {"end of input", "endet die Datei", 0},
}};

// The reader's "syntax error while parsing <context> - <what>[; expected <token>]".
struct Syntax {
    Context context = Context::Value;
    // A view into the message given to syntax_of, so it must not outlive that text.
    std::string_view what;
};

// Looks for the intro anywhere in the message, so whatever stands before it is skipped. The result
// is empty when the intro is missing or none of the five contexts follows it.
std::optional<Syntax> syntax_of(std::string_view message) {
    constexpr std::string_view intro = "syntax error while parsing ";
    const auto at = message.find(intro);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = message.substr(at + intro.size());
    // The " - " belongs to each name: it keeps "object - " from matching "object key - ", so the
    // order of the entries does not matter.
    static constexpr std::array<std::pair<std::string_view, Context>, 5> contexts = {{
        {"value - ", Context::Value},
        {"object key - ", Context::Key},
        {"object separator - ", Context::Colon},
        {"object - ", Context::Object},
        {"array - ", Context::Array},
    }};
    std::optional<Syntax> syntax;
    for (const auto& [name, context] : contexts) {
        if (rest.starts_with(name)) {
            syntax = Syntax{context, rest.substr(name.size())};
            break;
        }
    }
    if (!syntax)
        return std::nullopt;
    static constexpr std::array<std::string_view, 6> expected = {
        "; expected '[', '{', or a literal",
        "; expected end of input",
        "; expected string literal",
        "; expected ':'",
        "; expected '}'",
        "; expected ']'",
    };
    // Cuts the tail so that the rest can be compared whole: "unexpected '}'; expected string
    // literal" becomes "unexpected '}'". A message without such a tail stays as it is.
    for (const std::string_view e : expected) {
        if (syntax->what.ends_with(e)) {
            syntax->what.remove_suffix(e.size());
            // The reader wanted nothing more after the value, so the sentence has to ask for the
            // end of the file instead of a value.
            if (syntax->context == Context::Value && e == "; expected end of input")
                syntax->context = Context::End;
            break;
        }
    }
    return syntax;
}

} // namespace

// Walks all bytes before the offset, so the result is the place of the byte at the offset itself.
// Columns count characters, not bytes: "ä" moves the column by one. An offset past the end gives
// the position just behind the last character.
TextPosition text_position(std::string_view text, std::size_t offset) {
    const std::size_t end = std::min(offset, text.size());
    TextPosition pos;
    for (std::size_t i = 0; i < end; ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++pos.line;
            pos.column = 1;
        } else if (c == '\r') {
            // CR LF is one line end, at its LF; a lone CR ends the line itself.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                continue;
            ++pos.line;
            pos.column = 1;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++pos.column; // a character starts here
        }
    }
    return pos;
}

// The offset counts bytes from 0. The sentence is appended unchanged and has to bring its own full
// stop.
std::string json_cause_at(std::string_view file, std::size_t offset, std::string_view sentence) {
    const TextPosition pos = text_position(file, offset);
    std::string out = "Ungültiges JSON in Zeile " + std::to_string(pos.line) + ", Spalte " +
                      std::to_string(pos.column) + ": ";
    out += sentence;
    return out;
}

// Finds the reader's complaint from its id or message, moves the position back to the start of the
// offending token where that can be worked out, and passes both to json_cause_at. A case that
// matches nothing falls through to the last line.
std::string json_error_text(std::string_view file, const JsonReaderFault& fault) {
    // The reader counts the character it stopped at, or the end of the file.
    const std::size_t end = std::min(fault.position, file.size());
    // `end` lies just behind the last character read and `at` on it: position 5 gives 5 and 4. A
    // position one past the file size puts both at the end of the file, and 0 is handled apart
    // because subtracting would wrap around.
    const std::size_t at = fault.position == 0 ? 0 : std::min(fault.position - 1, file.size());

    // Decided by the id alone, before the message is looked at. The place is the start of the
    // number, or the last character read if the quoted token is not found in the file.
    if (fault.id == 406) {
        const std::size_t start = token_start(file, end, fault.last_read).value_or(at);
        return json_cause_at(file, start, "Diese Zahl ist zu groß.");
    }

    const auto syntax = syntax_of(fault.message);
    if (syntax) {
        const std::string_view expected = expected_text(syntax->context);
        constexpr std::string_view unexpected = "unexpected ";
        if (syntax->what.starts_with(unexpected)) {
            const std::string_view name = syntax->what.substr(unexpected.size());
            // A name that is not in the table leaves the loop and reaches the general sentence at
            // the end.
            for (const TokenName& token : TOKEN_NAMES) {
                if (name != token.name)
                    continue;
                // Stays in force for length 0, the end of the file.
                std::size_t start = file.size();
                // The token ends at `end`, so its length leads back to its start: in "[1 true" the
                // reader stops at 7, and 7 - 4 = 3 is the 't'. The comparison keeps the
                // subtraction from wrapping around.
                if (token.length > 0)
                    start = end >= static_cast<std::size_t>(token.length)
                                ? end - static_cast<std::size_t>(token.length)
                                : 0;
                else if (token.length < 0)
                    start = token_start(file, end, fault.last_read).value_or(at);
                return json_cause_at(file, start,
                                     std::string(expected) + ", aber hier " +
                                         std::string(token.thing) + ".");
            }
        } else {
            // Requires the quoted token right behind the message, so a message that merely begins
            // like a longer one does not match it.
            const auto lexer = [&](std::string_view message) {
                return syntax->what.starts_with(message) &&
                       syntax->what.substr(message.size()).starts_with("; last read: '");
            };
            // `at` is the first character that did not fit, which may lie inside the word. For
            // "[trux]" it is 4; the start becomes 1 and thing_at names "trux".
            if (lexer(UNKNOWN_WORD)) {
                const std::size_t start = unknown_word_start(file, at);
                return json_cause_at(file, start,
                                     std::string(expected) + ", aber hier " +
                                         thing_at(file, start) + ".");
            }
            if (lexer(BAD_START)) // the first character looked like a byte-order mark
                return json_cause_at(
                    file, 0, std::string(expected) + ", aber hier " + thing_at(file, 0) + ".");
            // The sentence says that a text begins here, so the place has to be its opening quote;
            // `at` is only the fallback.
            if (lexer(NO_CLOSING_QUOTE))
                return json_cause_at(
                    file, token_start(file, end, fault.last_read).value_or(at),
                    "Hier beginnt ein Text, dessen schließendes Anführungszeichen fehlt.");
            // Not tested with lexer(), because the digits of the code follow this message
            // directly, not the quoted token.
            if (syntax->what.starts_with(CONTROL_CHARACTER))
                return json_cause_at(
                    file, at,
                    control_character_sentence(syntax->what.substr(CONTROL_CHARACTER.size())));
            for (const LexerFault& known : LEXER_FAULTS)
                if (lexer(known.message))
                    return json_cause_at(file, at, known.sentence);
        }
    }
    // Takes what matched nothing above: a message without the syntax intro, an unlisted token or
    // an unlisted lexer text. The position is still given.
    return json_cause_at(file, at, "Die Datei lässt sich ab hier nicht lesen.");
}

} // namespace zachs
