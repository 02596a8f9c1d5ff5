// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// The project file: position values, the exact saved text, reading back.

#include "core/project_file.h"
#include "core/units.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QRegularExpression>
#include <QtTest>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace zachs;
using Json = nlohmann::ordered_json;

namespace {

// The size is passed along explicitly, so a NUL inside the bytes survives the conversion. The NUL
// rows of the refusal test need this: a conversion that stopped at the first NUL would turn
// "{}\0xyz" into a valid empty object.
std::string str(const QByteArray& b) {
    return std::string(b.constData(), b.size());
}
// The way back to a QByteArray, again by size and not up to a NUL. Most comparisons go through it
// because QCOMPARE then prints both byte strings when they differ.
QByteArray qb(const std::string& s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// Exact equality including the sign of zero; QCOMPARE on doubles is fuzzy.
bool same_double(double a, double b) {
    // Comparing the bits separates -0.0 from 0.0, which == calls equal. A NaN also equals itself
    // here if its bits match, which == would deny.
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Text of a double for failure messages. It uses the project's own number writer, so a mismatch
// between 0.0 and -0.0 stays visible in the message.
QByteArray describe(double v) {
    return qb(format_json_double(v));
}

// The saved file of the panel's example project. Line breaks here are LF; the
// notes hold a backslash and an "n", not a line break.
const char* const kFixture = R"json({
  "created": "2025-03-14 09:26:53",
  "pos1": {
    "cm": 12.5,
    "steps": 98765
  },
  "pos2": "",
  "pos3": "20.5 cm",
  "notes": "Düse 2 prüfen\nAbstand A = 3 mm",
  "speed_cm_s": "0,5"
})json";

// Every position an object, the last one right before the notes.
const char* const kAllObjectsFixture = R"json({
  "created": "",
  "pos1": {
    "cm": -0.0,
    "steps": -3
  },
  "pos2": {
    "cm": 1000000000000000.0,
    "steps": 7901234567901234176
  },
  "pos3": {
    "cm": 0.062,
    "steps": 494
  },
  "notes": "Tab\there \"quoted\" C:\\dir/x \u001b",
  "speed_cm_s": ""
})json";

// The record whose encoding must equal kFixture. The position texts are passed as typed, with
// decimal commas, so comparing the file also covers pos_payload. The optionals are dereferenced
// unchecked, so any text used here must be one that pos_payload accepts.
ProjectRecord fixture_record() {
    ProjectRecord r;
    r.created = "2025-03-14 09:26:53";
    // Becomes an object with cm 12.5 and 98765 steps: at about 7901.2346 steps per cm the product
    // is 98765.43, rounded to the nearest whole step.
    r.pos[0] = *pos_payload("12,5");
    r.pos[1] = *pos_payload("");
    // Not a number because of the unit, so it is kept as text, but with the comma turned into a
    // point: the file holds "20.5 cm".
    r.pos[2] = *pos_payload("20,5 cm");
    // The \n is a real line break here, while the raw string kFixture holds the two characters
    // backslash and n. The encoder has to produce that escape.
    r.notes = "Düse 2 prüfen\nAbstand A = 3 mm";
    r.speed_cm_s = "0,5";
    return r;
}

// Counterpart of kAllObjectsFixture. Neither created nor speed_cm_s is set, and the expected file
// shows both as empty strings, so unset texts are written and not left out.
ProjectRecord all_objects_record() {
    ProjectRecord r;
    // Rounding -0.0004 to three decimals leaves -0.0 with its sign, while the steps come from the
    // typed value: -0.0004 * 7901.2346 = -3.16, so -3.
    r.pos[0] = *pos_payload("-0,0004");
    r.pos[1] = *pos_payload("1e15");
    // A tie at the third decimal: 0.0625 is exact in binary and goes to the even neighbour 0.062,
    // not to 0.063. The steps are 0.0625 * 7901.2346 = 493.8, so 494.
    r.pos[2] = *pos_payload("0,0625");
    r.notes = "Tab\there \"quoted\" C:\\dir/x \x1b";
    return r;
}

// Turns the LF fixtures into the form expected for another line ending. Line breaks inside the
// notes are escaped in the fixtures, so they are not LF bytes and stay untouched.
std::string with_newline(std::string text, const std::string& newline) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += newline;
        else
            out += c;
    }
    return out;
}

// For files that must load. The cause is printed first because the exception from std::get carries
// no hint of why the file was refused. Tests that expect a refusal call read_project directly.
LoadedProject read_ok(const std::string& bytes) {
    auto result = read_project(bytes);
    if (const auto* cause = std::get_if<std::string>(&result))
        qWarning("refused: %s", cause->c_str());
    return std::get<LoadedProject>(result); // throws (and fails the test) on refusal
}

// The record the panel saves from the texts a load put into its fields.
std::optional<ProjectRecord> record_from(const LoadedProject& loaded) {
    // Mirrors one load and save in the panel: the loaded position texts go through pos_payload
    // again, as if they had been typed. The result is nullopt as soon as one text is refused, for
    // example a number whose step count does not fit.
    ProjectRecord r;
    // A fixed time stands in for a missing one, so that encoding the same load twice gives the
    // same bytes. The current time would make the stability test depend on the clock.
    r.created = loaded.created.value_or("2025-01-01 00:00:00");
    for (int i = 0; i < 3; ++i) {
        auto payload = pos_payload(loaded.pos_text[i]);
        if (!payload)
            return std::nullopt;
        r.pos[i] = *payload;
    }
    r.notes = loaded.notes.value_or("");
    r.speed_cm_s = loaded.speed_cm_s.value_or("");
    return r;
}

// Sets a process locale for one test and puts the previous one back.
class LocaleSwitch {
public:
    // With a null name setlocale only reports the current locale. The text is copied into
    // previous_ at once, because a later setlocale call may overwrite the buffer the pointer
    // refers to.
    explicit LocaleSwitch(const char* name) {
        if (const char* prev = std::setlocale(LC_ALL, nullptr))
            previous_ = prev;
        // On failure setlocale returns null and leaves the locale as it was. The caller has to
        // check ok() before relying on the new locale.
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    // Runs on each way out of the test function, including the early return of a failed QCOMPARE
    // or a QSKIP, so later tests do not inherit the locale.
    ~LocaleSwitch() { std::setlocale(LC_ALL, previous_.c_str()); }
    // A copy would restore the locale a second time when destroyed, possibly in the middle of the
    // test.
    LocaleSwitch(const LocaleSwitch&) = delete;
    LocaleSwitch& operator=(const LocaleSwitch&) = delete;
    bool ok() const { return ok_; }

private:
    // Used if the query in the constructor returns null: "C" is the locale a program starts with.
    std::string previous_ = "C";
    bool ok_ = false;
};

} // namespace

// Qt Test runs the private slots as tests. A slot with the suffix _data is not a test itself: it
// fills the table for the slot of the same name, which then runs once per row and picks up the
// columns with QFETCH by name and type. A column renamed or retyped in one of the two must be
// changed in the other. The tests share no members, so none depends on another having run.
class TestProjectFile : public QObject {
    Q_OBJECT

private slots:
    void fixture_is_written_byte_for_byte_data();
    void fixture_is_written_byte_for_byte();
    void layout_rules_hold_for_any_record_data();
    void layout_rules_hold_for_any_record();

    void pos_payload_values_data();
    void pos_payload_values();
    void pos_payload_steps_come_from_the_unrounded_number();

    void json_quote_escapes_data();
    void json_quote_escapes();
    void json_quote_reads_back_for_every_ascii_byte();

    void format_json_double_texts_data();
    void format_json_double_texts();
    void format_json_double_reads_back_as_the_same_float();

    void load_pos_text_values_data();
    void load_pos_text_values();
    void load_pos_text_integer_kinds_data();
    void load_pos_text_integer_kinds();
    void load_pos_text_missing_member_is_empty();
    void load_pos_text_non_finite_values_are_empty_data();
    void load_pos_text_non_finite_values_are_empty();
    void read_project_size_limit();
    void read_project_deep_and_wide_files();
    void read_project_cause_is_bounded();

    void read_project_refuses_data();
    void read_project_refuses();
    void read_project_accepts_valid_utf8_data();
    void read_project_accepts_valid_utf8();
    void read_project_reads_the_fixture_data();
    void read_project_reads_the_fixture();
    void read_project_ignores_unknown_members();
    void read_project_text_members_data();
    void read_project_text_members();

    void field_text_round_trip_data();
    void field_text_round_trip();
    void reread_files_are_stable();

    void german_locale_keeps_points();
    void local_time_text_is_now();
};

// ---------------------------------------------------------------- writing

void TestProjectFile::fixture_is_written_byte_for_byte_data() {
    QTest::addColumn<QByteArray>("newline");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CRLF") << QByteArray("\r\n");
}

// Both records are compared as whole files, since the saved text itself is fixed: member order,
// indentation, number format and the missing line break at the end all count.
void TestProjectFile::fixture_is_written_byte_for_byte() {
    QFETCH(QByteArray, newline);
    const std::string nl = str(newline);

    QCOMPARE(qb(encode_project(fixture_record(), nl)), qb(with_newline(kFixture, nl)));
    QCOMPARE(qb(encode_project(all_objects_record(), nl)),
             qb(with_newline(kAllObjectsFixture, nl)));
}

// The second column selects the record: 0 is the one with mixed texts and objects, 1 the one where
// all three positions are objects.
void TestProjectFile::layout_rules_hold_for_any_record_data() {
    QTest::addColumn<QByteArray>("newline");
    QTest::addColumn<int>("record");
    QTest::newRow("LF fixture") << QByteArray("\n") << 0;
    QTest::newRow("CRLF fixture") << QByteArray("\r\n") << 0;
    QTest::newRow("LF objects") << QByteArray("\n") << 1;
    QTest::newRow("CRLF objects") << QByteArray("\r\n") << 1;
}

// States the layout as rules, next to the literal fixtures. When the fixture test fails, the
// failing rule here tells whether line ends, blanks, member order or values are wrong.
void TestProjectFile::layout_rules_hold_for_any_record() {
    QFETCH(QByteArray, newline);
    QFETCH(int, record);
    const std::string nl = str(newline);
    const ProjectRecord r = record == 0 ? fixture_record() : all_objects_record();
    const std::string text = encode_project(r, nl);

    // Checked before front() and back(), which need a string that is not empty. QVERIFY returns
    // from the test on failure, so the next lines are not reached then.
    QVERIFY(text.size() > 2);
    QCOMPARE(text.front(), '{');
    QCOMPARE(text.back(), '}');
    if (nl == "\r\n") {
        // No bare LF and no bare CR anywhere.
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Both directions are needed: an LF must have a CR before it and a CR must have an LF
            // after it. The index checks keep the look at the neighbour inside the text.
            if (text[i] == '\n')
                QVERIFY(i > 0 && text[i - 1] == '\r');
            if (text[i] == '\r')
                QVERIFY(i + 1 < text.size() && text[i + 1] == '\n');
        }
    }
    std::vector<std::string> lines;
    // Splits at the newline in use. The piece after the last newline is stored before the loop
    // ends, so a newline at the end of the file would show up as an empty last line and fail the
    // check for "}".
    for (std::size_t start = 0;;) {
        const auto pos = text.find(nl, start);
        lines.push_back(text.substr(start, pos == std::string::npos ? pos : pos - start));
        if (pos == std::string::npos)
            break;
        start = pos + nl.size();
    }
    QCOMPARE(lines.front(), std::string("{"));
    QCOMPARE(lines.back(), std::string("}"));
    for (const auto& line : lines) {
        // Has to stand before the next check, because back() on an empty string is undefined.
        QVERIFY2(!line.empty(), "empty line");
        QVERIFY2(line.back() != ' ', line.c_str());
    }

    // The members in their order, and the values as they were given.
    const Json doc = Json::parse(text);
    // Json is the ordered variant, which keeps the members as they stand in the text. The default
    // nlohmann::json sorts by key, so notes would come before pos1 and a wrong order in the file
    // would go unseen.
    std::vector<std::string> keys;
    for (const auto& item : doc.items())
        keys.push_back(item.key());
    QCOMPARE(keys,
             (std::vector<std::string>{"created", "pos1", "pos2", "pos3", "notes", "speed_cm_s"}));
    QCOMPARE(doc["notes"].get<std::string>(), r.notes);
    QCOMPARE(doc["created"].get<std::string>(), r.created);
    for (int i = 0; i < 3; ++i) {
        // Builds "pos1" to "pos3" from i. Indexing a const document requires that the key exists,
        // which the comparison of the keys above has established.
        const Json& p = doc[std::string("pos") + char('1' + i)];
        if (const auto* obj = std::get_if<PosObject>(&r.pos[i])) {
            // A whole number such as 5 cm must be written as 5.0. Written as 5 it would come back
            // as an integer and fail here.
            QVERIFY(p["cm"].is_number_float());
            QVERIFY(same_double(p["cm"].get<double>(), obj->cm));
            QCOMPARE(p["steps"].get<std::int64_t>(), obj->steps);
        } else {
            QCOMPARE(p.get<std::string>(), std::get<std::string>(r.pos[i]));
        }
    }
}

// kind: 0 text, 1 object, 2 refused
void TestProjectFile::pos_payload_values_data() {
    // Which columns count depends on kind: text for 0, cm and steps for 1, none for 2. The
    // remaining cells are fillers that the test does not look at.
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("cm");
    QTest::addColumn<qint64>("steps");

    // The rounding applies to cm, not to steps: 12.3456 is stored as 12.346, while 12.3456 *
    // 7901.2346 = 97545.48 gives 97545 steps.
    QTest::newRow("12,3456") << QByteArray("12,3456") << 1 << QByteArray() << 12.346 << 97545LL;
    QTest::newRow("5") << QByteArray("5") << 1 << QByteArray() << 5.0 << 39506LL;
    QTest::newRow("0,0004") << QByteArray("0,0004") << 1 << QByteArray() << 0.0 << 3LL;
    // The sign must survive rounding to zero, which is why the test compares cm bit by bit.
    QTest::newRow("-0,0004") << QByteArray("-0,0004") << 1 << QByteArray() << -0.0 << -3LL;
    QTest::newRow("12,5") << QByteArray("12,5") << 1 << QByteArray() << 12.5 << 98765LL;
    QTest::newRow("tie 0,0625") << QByteArray("0,0625") << 1 << QByteArray() << 0.062 << 494LL;
    QTest::newRow("blanks") << QByteArray("  7.25\t") << 1 << QByteArray() << 7.25 << 57284LL;
    // Steps are rounded to the nearest whole number, not cut: -7 * 7901.2346 = -55308.64 becomes
    // -55309, where cutting would give -55308.
    QTest::newRow("-7") << QByteArray("-7") << 1 << QByteArray() << -7.0 << -55309LL;
    QTest::newRow("exponent") << QByteArray("1e3") << 1 << QByteArray() << 1000.0 << 7901235LL;
    // Near the upper end a double has steps of 1024, so the count is the nearest double to the
    // product, 7901234567901234176, and still below the 64-bit maximum of about 9.22e18.
    QTest::newRow("1e15 fits") << QByteArray("1e15") << 1 << QByteArray() << 1e15
                               << 7901234567901234176LL;

    // An empty or blank field is accepted and stored as an empty text. It is neither refused nor
    // saved as 0 cm.
    QTest::newRow("empty") << QByteArray("") << 0 << QByteArray("") << 0.0 << 0LL;
    QTest::newRow("blanks only") << QByteArray("  ") << 0 << QByteArray("") << 0.0 << 0LL;
    QTest::newRow("abc") << QByteArray("abc") << 0 << QByteArray("abc") << 0.0 << 0LL;
    QTest::newRow("20,5 cm") << QByteArray("20,5 cm") << 0 << QByteArray("20.5 cm") << 0.0 << 0LL;
    QTest::newRow("trimmed text") << QByteArray(" x,y ") << 0 << QByteArray("x.y") << 0.0 << 0LL;
    // Number parsers of the C library accept "inf" and "nan" as values. Here they must stay plain
    // text, since JSON has no number for either.
    QTest::newRow("inf word") << QByteArray("inf") << 0 << QByteArray("inf") << 0.0 << 0LL;
    QTest::newRow("nan word") << QByteArray("nan") << 0 << QByteArray("nan") << 0.0 << 0LL;

    // Refused because no double can hold it. The next rows are finite doubles, but their step
    // counts do not fit 64 bits.
    QTest::newRow("1e400") << QByteArray("1e400") << 2 << QByteArray() << 0.0 << 0LL;
    QTest::newRow("1e300") << QByteArray("1e300") << 2 << QByteArray() << 0.0 << 0LL;
    QTest::newRow("-1e300") << QByteArray("-1e300") << 2 << QByteArray() << 0.0 << 0LL;
    // Just past the limit: 1.2e15 * 7901.2346 is about 9.48e18, above the 64-bit maximum of
    // 9.22e18, whereas 1e15 still fits.
    QTest::newRow("1.2e15 steps overflow")
        << QByteArray("1,2e15") << 2 << QByteArray() << 0.0 << 0LL;
}

void TestProjectFile::pos_payload_values() {
    QFETCH(QByteArray, field);
    QFETCH(int, kind);
    QFETCH(QByteArray, text);
    QFETCH(double, cm);
    QFETCH(qint64, steps);

    const auto payload = pos_payload(str(field));
    if (kind == 2) {
        // Refusal is an empty optional, distinct from an accepted empty text. A field that is
        // blank and one with an impossible number must not look alike to the caller.
        QVERIFY(!payload.has_value());
        return;
    }
    QVERIFY(payload.has_value());
    if (kind == 0) {
        QVERIFY(std::holds_alternative<std::string>(*payload));
        QCOMPARE(qb(std::get<std::string>(*payload)), text);
        return;
    }
    QVERIFY(std::holds_alternative<PosObject>(*payload));
    const auto& obj = std::get<PosObject>(*payload);
    QVERIFY2(same_double(obj.cm, cm), (describe(obj.cm) + " != " + describe(cm)).constData());
    QCOMPARE(obj.steps, steps);
}

void TestProjectFile::pos_payload_steps_come_from_the_unrounded_number() {
    // 12.346 would give 97549 steps; the typed 12.3456 gives 97545.
    const auto payload = pos_payload("12,3456");
    QVERIFY(payload.has_value());
    const auto& obj = std::get<PosObject>(*payload);
    QCOMPARE(obj.steps, *cm_to_steps(12.3456));
    // Makes sure the chosen number can tell the two ways apart. With 12.5, where rounding to three
    // decimals changes nothing, the check above would pass even if the steps came from the rounded
    // cm.
    QVERIFY(obj.steps != *cm_to_steps(12.346));
}

// The expected side mostly uses raw strings, so "\n" there is a backslash and an n, as it stands
// in the file, while the input side holds the real control character.
void TestProjectFile::json_quote_escapes_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("quoted");

    QTest::newRow("empty") << QByteArray("") << QByteArray(R"("")");
    QTest::newRow("plain") << QByteArray("abc 123") << QByteArray(R"("abc 123")");
    QTest::newRow("quote") << QByteArray("a\"b") << QByteArray(R"("a\"b")");
    QTest::newRow("backslash") << QByteArray("a\\b") << QByteArray(R"("a\\b")");
    QTest::newRow("LF") << QByteArray("a\nb") << QByteArray(R"("a\nb")");
    QTest::newRow("CR") << QByteArray("\r") << QByteArray(R"("\r")");
    QTest::newRow("TAB") << QByteArray("\t") << QByteArray(R"("\t")");
    QTest::newRow("backspace") << QByteArray("\b") << QByteArray(R"("\b")");
    QTest::newRow("form feed") << QByteArray("\f") << QByteArray(R"("\f")");
    // The length is given because the constructor without it stops at the NUL and would leave just
    // "a".
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << QByteArray(R"("a\u0000b")");
    QTest::newRow("0x01") << QByteArray("\x01") << QByteArray(R"("\u0001")");
    QTest::newRow("0x0b") << QByteArray("\x0b") << QByteArray(R"("\u000b")");
    QTest::newRow("0x1b") << QByteArray("\x1b") << QByteArray(R"("\u001b")");
    QTest::newRow("0x1f") << QByteArray("\x1f") << QByteArray(R"("\u001f")");
    // DEL lies above the control range below 0x20 that JSON requires to be escaped, so the byte is
    // written as it is.
    QTest::newRow("DEL as is") << QByteArray("\x7f") << QByteArray("\"\x7f\"");
    QTest::newRow("solidus as is") << QByteArray("a/b") << QByteArray(R"("a/b")");
    QTest::newRow("umlauts as UTF-8") << QByteArray("Düse ß €") << QByteArray("\"Düse ß €\"");
    QTest::newRow("four-byte UTF-8")
        << QByteArray("\xF0\x9F\x98\x80") << QByteArray("\"\xF0\x9F\x98\x80\"");
    // The expected text is joined from two literals because the raw one cannot express the UTF-8
    // bytes as \x escapes.
    QTest::newRow("mixed") << QByteArray("\"\\\n\x02/\xC3\xA4")
                           << QByteArray(R"("\"\\\n\u0002/)"
                                         "\xC3\xA4\"");
}

void TestProjectFile::json_quote_escapes() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, quoted);
    QCOMPARE(qb(json_quote(str(text))), quoted);
}

void TestProjectFile::json_quote_reads_back_for_every_ascii_byte() {
    std::string all;
    // Starts at 0, so the text begins with a NUL. Appending char by char to a std::string keeps
    // it, where a C string would end there.
    for (int c = 0; c < 0x80; ++c)
        all += static_cast<char>(c);
    all += "Düse";
    const std::string quoted = json_quote(all);
    // An independent parser must give back the original text, so a wrong escape is found even
    // where the table has no row for it.
    QCOMPARE(Json::parse(quoted).get<std::string>(), all);
    // Only the escapes of the file appear: no \/ and no \u for what has a short form.
    QVERIFY(quoted.find("\\/") == std::string::npos);
    // LF, TAB and DEL stand for the two ways to avoid a long escape: the first two have short
    // forms, the last is written as the raw byte.
    QVERIFY(quoted.find("\\u000a") == std::string::npos);
    QVERIFY(quoted.find("\\u0009") == std::string::npos);
    QVERIFY(quoted.find("\\u007f") == std::string::npos);
}

void TestProjectFile::format_json_double_texts_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");

    // Whole values keep a ".0", which marks them as floats in the file.
    QTest::newRow("5.0") << 5.0 << QByteArray("5.0");
    QTest::newRow("12.346") << 12.346 << QByteArray("12.346");
    QTest::newRow("-12.5") << -12.5 << QByteArray("-12.5");
    QTest::newRow("-0.0") << -0.0 << QByteArray("-0.0");
    QTest::newRow("0.0") << 0.0 << QByteArray("0.0");
    QTest::newRow("0.001") << 0.001 << QByteArray("0.001");
    QTest::newRow("0.1") << 0.1 << QByteArray("0.1");
    QTest::newRow("123456.789") << 123456.789 << QByteArray("123456.789");
    QTest::newRow("1e15") << 1e15 << QByteArray("1000000000000000.0");
    QTest::newRow("123456789012345.6") << 123456789012345.6 << QByteArray("123456789012345.6");
    // The boundary between the two notations: this is the largest double below 1e16 and is still
    // written out in full, while 1e16 itself switches to an exponent.
    QTest::newRow("below 1e16") << 9999999999999998.0 << QByteArray("9999999999999998.0");
    QTest::newRow("1e16") << 1e16 << QByteArray("1e+16");
    QTest::newRow("-1e16") << -1e16 << QByteArray("-1e+16");
    QTest::newRow("1.5e16") << 1.5e16 << QByteArray("1.5e+16");
    QTest::newRow("1.2345e20") << 1.2345e20 << QByteArray("1.2345e+20");
    QTest::newRow("1e100") << 1e100 << QByteArray("1e+100");
    QTest::newRow("max") << std::numeric_limits<double>::max()
                         << QByteArray("1.7976931348623157e+308");
    // Small values do not get an exponent, unlike large ones: 1e-7 is written out with all its
    // zeros.
    QTest::newRow("tiny fixed") << 1e-7 << QByteArray("0.0000001");
    QTest::newRow("tiny with digits") << -1.25e-5 << QByteArray("-0.0000125");
    // JSON has no notation for infinity or NaN, so null is written and the text remains valid
    // JSON.
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QByteArray("null");
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << QByteArray("null");
}

void TestProjectFile::format_json_double_texts() {
    QFETCH(double, value);
    QFETCH(QByteArray, text);
    QCOMPARE(qb(format_json_double(value)), text);
}

void TestProjectFile::format_json_double_reads_back_as_the_same_float() {
    // The values cover the signed zero, fractions without an exact binary form, both sides of the
    // change of notation and the ends of the double range. 9007199254740993 is 2^53 + 1, which no
    // double holds, so the literal already means 9007199254740992.
    const double values[] = {5.0,
                             -0.0,
                             0.3,
                             2.0 / 3.0,
                             12.346,
                             1e15,
                             9007199254740993.0,
                             1e16,
                             1.5e16,
                             123456789.125,
                             5e-324,
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::min()};
    for (double v : values) {
        const std::string text = format_json_double(v);
        const Json j = Json::parse(text);
        // A whole number must stay a float when read back, or cm would become an integer.
        QVERIFY2(j.is_number_float(), text.c_str());
        // Equal bits after reading back mean that enough digits were written. One digit too few in
        // 2.0 / 3.0 would already give a neighbouring double.
        QVERIFY2(same_double(j.get<double>(), v), text.c_str());
    }
}

// ---------------------------------------------------------------- reading

void TestProjectFile::load_pos_text_values_data() {
    // The input is a JSON value that the test places behind a position key; the output is the text
    // for the field. Bare numbers come out with two decimals, cm inside an object without that
    // rounding.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("text");

    // bare numbers: integers above 200 in magnitude are steps, others cm
    QTest::newRow("null") << QByteArray("null") << QByteArray("");
    // 250 is above 200, so it counts as steps: 250 / 7901.2346 = 0.0316 cm, shown as 0.03. The
    // rows for 200 and 201 fix the boundary: 200 still means centimetres.
    QTest::newRow("int 250 steps") << QByteArray("250") << QByteArray("0.03");
    QTest::newRow("int 201 steps") << QByteArray("201") << QByteArray("0.03");
    QTest::newRow("int -201 steps") << QByteArray("-201") << QByteArray("-0.03");
    QTest::newRow("int 200 cm") << QByteArray("200") << QByteArray("200.00");
    QTest::newRow("int -200 cm") << QByteArray("-200") << QByteArray("-200.00");
    QTest::newRow("int 12 cm") << QByteArray("12") << QByteArray("12.00");
    QTest::newRow("int 0") << QByteArray("0") << QByteArray("0.00");
    QTest::newRow("int 39506 steps") << QByteArray("39506") << QByteArray("5.00");
    QTest::newRow("int64 max") << QByteArray("9223372036854775807")
                               << QByteArray("1167333023414432.50");
    QTest::newRow("int64 min") << QByteArray("-9223372036854775808")
                               << QByteArray("-1167333023414432.50");
    // Does not fit a signed 64-bit integer. Passed through one it would turn negative, so the
    // expected text also guards the sign.
    QTest::newRow("uint64 max") << QByteArray("18446744073709551615")
                                << QByteArray("2334666046828865.00");
    // Whole numbers beyond 64 bits are still step counts: the literal decides.
    QTest::newRow("int 10^20 steps")
        << QByteArray("99999999999999999999") << QByteArray("12656250000000000.00");
    QTest::newRow("int -10^20 steps")
        << QByteArray("-99999999999999999999") << QByteArray("-12656250000000000.00");
    QTest::newRow("int 2^64 steps")
        << QByteArray("18446744073709551616") << QByteArray("2334666046828865.00");
    // The expected text is computed, since the quotient of a 300-digit number would be unreadable
    // here. The number is still below the double maximum of about 1.8e308, so it is converted and
    // not refused.
    QTest::newRow("int 300 digits steps")
        << QByteArray(300, '1') << qb(format_cm(std::stod(std::string(300, '1')) / STEPS_PER_CM));
    // A literal with an exponent or a point is centimetres whatever its size. 10^20 written as
    // digits is a step count, 1e20 is a length.
    QTest::newRow("float 1e20 is cm")
        << QByteArray("1e20") << QByteArray("100000000000000000000.00");
    QTest::newRow("float 1.0e20 is cm")
        << QByteArray("99999999999999999999.0") << QByteArray("100000000000000000000.00");
    QTest::newRow("float 250.0") << QByteArray("250.0") << QByteArray("250.00");
    QTest::newRow("float 5e2") << QByteArray("5e2") << QByteArray("500.00");
    QTest::newRow("float 12.5") << QByteArray("12.5") << QByteArray("12.50");
    QTest::newRow("float -0.0") << QByteArray("-0.0") << QByteArray("-0.00");

    // bare texts
    QTest::newRow("text 250") << QByteArray(R"("250")") << QByteArray("0.03");
    QTest::newRow("text 0250") << QByteArray(R"("0250")") << QByteArray("0.03");
    QTest::newRow("text -201") << QByteArray(R"("-201")") << QByteArray("-0.03");
    QTest::newRow("text -0250") << QByteArray(R"("-0250")") << QByteArray("-0.03");
    QTest::newRow("text 200") << QByteArray(R"("200")") << QByteArray("200.00");
    QTest::newRow("text 0200") << QByteArray(R"("0200")") << QByteArray("200.00");
    QTest::newRow("text 250.0") << QByteArray(R"("250.0")") << QByteArray("250.00");
    QTest::newRow("text 250,0") << QByteArray(R"("250,0")") << QByteArray("250.00");
    // A leading plus takes the text out of the whole-number form, so it is read as centimetres
    // despite being above 200. Inside a "steps" member the plus is accepted.
    QTest::newRow("text +250 is cm") << QByteArray(R"("+250")") << QByteArray("250.00");
    QTest::newRow("text 1e5 is cm") << QByteArray(R"("1e5")") << QByteArray("100000.00");
    QTest::newRow("text 12,5") << QByteArray(R"("12,5")") << QByteArray("12.50");
    QTest::newRow("text blanks") << QByteArray(R"("  12,5  ")") << QByteArray("12.50");
    // The comma is a decimal separator, not a thousands separator: "1,000" means one centimetre.
    QTest::newRow("text 1,000") << QByteArray(R"("1,000")") << QByteArray("1.00");
    QTest::newRow("text -0") << QByteArray(R"("-0")") << QByteArray("-0.00");
    QTest::newRow("text 39506 steps") << QByteArray(R"(" 39506 ")") << QByteArray("5.00");
    QTest::newRow("text beyond int64")
        << QByteArray(R"("99999999999999999999")") << QByteArray("12656250000000000.00");
    QTest::newRow("text beyond int64 negative")
        << QByteArray(R"("-99999999999999999999")") << QByteArray("-12656250000000000.00");
    // Inside a string an oversized number merely leaves the field empty. The same digits as a bare
    // JSON number make read_project refuse the whole file.
    QTest::newRow("text 1e400") << QByteArray(R"("1e400")") << QByteArray("");
    QTest::newRow("text abc") << QByteArray(R"("abc")") << QByteArray("");
    QTest::newRow("text 20.5 cm") << QByteArray(R"("20.5 cm")") << QByteArray("");
    QTest::newRow("text - 250") << QByteArray(R"("- 250")") << QByteArray("");
    QTest::newRow("text empty") << QByteArray(R"("")") << QByteArray("");
    QTest::newRow("text blanks only") << QByteArray(R"("   ")") << QByteArray("");

    // other bare values
    QTest::newRow("true") << QByteArray("true") << QByteArray("");
    QTest::newRow("false") << QByteArray("false") << QByteArray("");
    QTest::newRow("[]") << QByteArray("[]") << QByteArray("");
    QTest::newRow("[250]") << QByteArray("[250]") << QByteArray("");
    QTest::newRow("[[12.5]]") << QByteArray("[[12.5]]") << QByteArray("");

    // objects with cm: the number as written, without rounding
    QTest::newRow("cm with steps")
        << QByteArray(R"({"cm": 12.346, "steps": 1})") << QByteArray("12.346");
    QTest::newRow("steps before cm") << QByteArray(R"({"steps": 1, "cm": 7})") << QByteArray("7");
    QTest::newRow("cm 5.0") << QByteArray(R"({"cm": 5.0})") << QByteArray("5.0");
    // Floats are not copied from the file but written anew from their value, so the trailing zero
    // of 12.50 is lost. Integers keep all their digits, even beyond 64 bits.
    QTest::newRow("cm 12.50") << QByteArray(R"({"cm": 12.50})") << QByteArray("12.5");
    QTest::newRow("cm 12.3456") << QByteArray(R"({"cm": 12.3456})") << QByteArray("12.3456");
    QTest::newRow("cm int 12") << QByteArray(R"({"cm": 12})") << QByteArray("12");
    // The 200 limit does not apply inside an object, as the key already names the unit: 250 stays
    // 250 cm.
    QTest::newRow("cm int 250") << QByteArray(R"({"cm": 250})") << QByteArray("250");
    QTest::newRow("cm int -3") << QByteArray(R"({"cm": -3})") << QByteArray("-3");
    QTest::newRow("cm uint64 max")
        << QByteArray(R"({"cm": 18446744073709551615})") << QByteArray("18446744073709551615");
    QTest::newRow("cm beyond 64 bits as written")
        << QByteArray(R"({"cm": -99999999999999999999})") << QByteArray("-99999999999999999999");
    QTest::newRow("cm -0.0") << QByteArray(R"({"cm": -0.0})") << QByteArray("-0.0");
    QTest::newRow("cm 1e16") << QByteArray(R"({"cm": 1e16})") << QByteArray("1e+16");
    QTest::newRow("cm text") << QByteArray(R"({"cm": "12,5"})") << QByteArray("12,5");
    // A text under cm goes to the field as it is, untrimmed and with its comma, even if it is no
    // number.
    QTest::newRow("cm text kept") << QByteArray(R"({"cm": " abc "})") << QByteArray(" abc ");
    QTest::newRow("cm null") << QByteArray(R"({"cm": null})") << QByteArray("");
    // A cm member decides even when it holds nothing usable. Falling back to steps would show 5.00
    // here.
    QTest::newRow("cm null with steps")
        << QByteArray(R"({"cm": null, "steps": 39506})") << QByteArray("");
    QTest::newRow("cm true") << QByteArray(R"({"cm": true})") << QByteArray("");
    QTest::newRow("cm array") << QByteArray(R"({"cm": [12.5]})") << QByteArray("");
    QTest::newRow("cm nested") << QByteArray(R"({"cm": {"cm": 5}})") << QByteArray("");

    // objects with steps only: a whole step count
    QTest::newRow("steps 39506") << QByteArray(R"({"steps": 39506})") << QByteArray("5.00");
    QTest::newRow("steps -39506") << QByteArray(R"({"steps": -39506})") << QByteArray("-5.00");
    // The fraction is dropped before the conversion: 39506.9 counts as 39506 steps, and 39506 /
    // 7901.2346 = 4.99998 is shown as 5.00.
    QTest::newRow("steps 39506.9") << QByteArray(R"({"steps": 39506.9})") << QByteArray("5.00");
    // 39 steps are 0.0049 cm, 40 steps 0.0051 cm: the fraction is cut, not rounded
    QTest::newRow("steps 39.9 cut") << QByteArray(R"({"steps": 39.9})") << QByteArray("0.00");
    QTest::newRow("steps -39.9 cut") << QByteArray(R"({"steps": -39.9})") << QByteArray("-0.00");
    QTest::newRow("steps 40") << QByteArray(R"({"steps": 40})") << QByteArray("0.01");
    // A small number under steps is still a step count: 12 / 7901.2346 = 0.0015 cm, shown as 0.00.
    // As a bare number, 12 would mean 12 cm.
    QTest::newRow("steps small int") << QByteArray(R"({"steps": 12})") << QByteArray("0.00");
    QTest::newRow("steps text") << QByteArray(R"({"steps": " -39506 "})") << QByteArray("-5.00");
    QTest::newRow("steps text plus") << QByteArray(R"({"steps": "+39506"})") << QByteArray("5.00");
    QTest::newRow("steps text int64 min")
        << QByteArray(R"({"steps": "-9223372036854775808"})") << QByteArray("-1167333023414432.50");
    QTest::newRow("steps text beyond int64")
        << QByteArray(R"({"steps": "9223372036854775808"})") << QByteArray("1167333023414432.50");
    QTest::newRow("steps text 10^20")
        << QByteArray(R"({"steps": "99999999999999999999"})") << QByteArray("12656250000000000.00");
    QTest::newRow("steps text too long for a double")
        << "{\"steps\": \"" + QByteArray(400, '9') + "\"}" << QByteArray("");
    // A text under steps must be a whole number. A point or comma makes it unusable, although the
    // bare number 39506.9 is accepted and cut.
    QTest::newRow("steps text point") << QByteArray(R"({"steps": "12.5"})") << QByteArray("");
    QTest::newRow("steps text comma") << QByteArray(R"({"steps": "39506,0"})") << QByteArray("");
    QTest::newRow("steps text letters") << QByteArray(R"({"steps": "x"})") << QByteArray("");
    QTest::newRow("steps text two signs")
        << QByteArray(R"({"steps": "+-39506"})") << QByteArray("");
    QTest::newRow("steps text sign only") << QByteArray(R"({"steps": "-"})") << QByteArray("");
    QTest::newRow("steps text empty") << QByteArray(R"({"steps": ""})") << QByteArray("");
    QTest::newRow("steps null") << QByteArray(R"({"steps": null})") << QByteArray("");
    QTest::newRow("steps true") << QByteArray(R"({"steps": true})") << QByteArray("");
    QTest::newRow("steps array") << QByteArray(R"({"steps": [39506]})") << QByteArray("");
    QTest::newRow("steps nested") << QByteArray(R"({"steps": {"steps": 39506}})") << QByteArray("");
    // Far beyond 64 bits, so the division must be done in double. Going through an integer first
    // could not give this value.
    QTest::newRow("steps 1e300") << QByteArray(R"({"steps": 1e300})")
                                 << qb(format_cm(1e300 / STEPS_PER_CM));
    QTest::newRow("steps 2^63 float")
        << QByteArray(R"({"steps": 9223372036854775808.0})") << QByteArray("1167333023414432.50");
    // -2^63 is the smallest signed 64-bit value and exact as a double, so it sits right on the
    // edge of the integer range.
    QTest::newRow("steps -2^63 float exact")
        << QByteArray(R"({"steps": -9223372036854775808.0})") << QByteArray("-1167333023414432.50");
    QTest::newRow("steps uint above int64")
        << QByteArray(R"({"steps": 9223372036854775808})") << QByteArray("1167333023414432.50");
    QTest::newRow("steps 10^20") << QByteArray(R"({"steps": 99999999999999999999})")
                                 << QByteArray("12656250000000000.00");
    QTest::newRow("steps -10^20") << QByteArray(R"({"steps": -99999999999999999999})")
                                  << QByteArray("-12656250000000000.00");
    QTest::newRow("steps int64 max")
        << QByteArray(R"({"steps": 9223372036854775807})") << QByteArray("1167333023414432.50");

    // Of equal keys the last counts, as in a parsed document.
    QTest::newRow("cm twice") << QByteArray(R"({"cm": 1, "cm": 2})") << QByteArray("2");
    // The last member counts even if it is null: the earlier cm of 1 is dropped, and steps do not
    // step in, because a cm member is still present.
    QTest::newRow("cm twice, last null")
        << QByteArray(R"({"cm": 1, "steps": 39506, "cm": null})") << QByteArray("");
    QTest::newRow("steps twice") << QByteArray(R"({"steps": 1, "steps": 39506})")
                                 << QByteArray("5.00");
    // Values nested deeper must not be taken for the member itself. The inner cm of 5 is ignored,
    // and the outer cm, being an array, leaves the field empty.
    QTest::newRow("deep inside cm")
        << QByteArray("{\"cm\": [ [{\"cm\": 5}] ], \"steps\": 39506}") << QByteArray("");
    QTest::newRow("deep beside steps")
        << QByteArray(R"({"x": {"cm": 5, "steps": [1]}, "steps": 39506})") << QByteArray("5.00");

    QTest::newRow("{}") << QByteArray("{}") << QByteArray("");
    QTest::newRow("object other members")
        << QByteArray(R"({"mm": 5, "pos": 250})") << QByteArray("");
}

void TestProjectFile::load_pos_text_values() {
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, text);

    // The value as each of the three position members, the others missing.
    for (int i = 0; i < 3; ++i) {
        // Putting the value under each key in turn also shows that the three fields do not
        // influence one another: the two missing ones must stay empty.
        const std::string key = "pos" + std::to_string(i + 1);
        const LoadedProject loaded = read_ok("{\"" + key + "\": " + str(json) + "}");
        for (int k = 0; k < 3; ++k)
            QCOMPARE(qb(loaded.pos_text[k]), k == i ? text : QByteArray(""));
    }
    // Beside other members, and replacing an earlier value of the same key.
    const LoadedProject beside = read_ok(R"({"a": [1, {"pos2": 5}], "pos2": 39506, "pos2": )" +
                                         str(json) + R"(, "z": {"cm": 1}})");
    // The earlier pos2 of 39506 must leave no trace: for the null row the field is empty, not
    // "5.00". The pos2 inside "a" and the cm inside "z" do not belong to this position either.
    QCOMPARE(qb(beside.pos_text[1]), text);
}

// Non-negative integers arrive unsigned from the parser, negative ones signed,
// and beyond 64 bits as floats with their literal: all read by one rule.
void TestProjectFile::load_pos_text_integer_kinds_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("0") << 0LL << QByteArray("0.00");
    QTest::newRow("12") << 12LL << QByteArray("12.00");
    QTest::newRow("200") << 200LL << QByteArray("200.00");
    QTest::newRow("201") << 201LL << QByteArray("0.03");
    QTest::newRow("39506") << 39506LL << QByteArray("5.00");
    QTest::newRow("int64 max") << std::numeric_limits<qint64>::max()
                               << QByteArray("1167333023414432.50");
}

void TestProjectFile::load_pos_text_integer_kinds() {
    QFETCH(qint64, value);
    QFETCH(QByteArray, text);
    // One literal is used for all the forms below, so they differ just in sign, quotes and key.
    const std::string literal = format_int(value);
    QCOMPARE(qb(read_ok(R"({"pos1": )" + literal + "}").pos_text[0]), text);
    // The negative counterpart reads alike, with a minus.
    if (value != 0) {
        // Zero is left out as it has no negative counterpart. The negated 64-bit maximum still
        // fits a signed integer, so the parser delivers the rows here as signed values.
        const LoadedProject neg = read_ok(R"({"pos1": -)" + literal + "}");
        QCOMPARE(qb(neg.pos_text[0]), "-" + text);
    }
    const std::string steps_text = format_cm(steps_to_cm(value));
    const std::string as_steps = "{\"pos1\": {\"steps\": " + literal + "}}";
    const std::string as_steps_text = "{\"pos1\": {\"steps\": \"" + literal + "\"}}";
    const std::string as_cm = "{\"pos1\": {\"cm\": " + literal + "}}";
    // Under steps the 200 limit is not applied, so for 12 this is 0.00 while the bare number above
    // gives 12.00. Number and text must agree.
    QCOMPARE(read_ok(as_steps).pos_text[0], steps_text);
    QCOMPARE(read_ok(as_steps_text).pos_text[0], steps_text);
    // An integer under cm comes back digit by digit, without added decimals: 39506 gives "39506".
    QCOMPARE(read_ok(as_cm).pos_text[0], literal);
}

void TestProjectFile::load_pos_text_missing_member_is_empty() {
    const LoadedProject loaded = read_ok(R"({"pos1": 12.5})");
    QCOMPARE(loaded.pos_text[0], std::string("12.50"));
    // A missing position is an empty text, just like an unreadable one. pos_text is not optional,
    // so the caller cannot tell the two cases apart.
    QCOMPARE(loaded.pos_text[1], std::string());
    QCOMPARE(loaded.pos_text[2], std::string());
}

// A number too large for a double has no value a field could show: the file is
// refused, wherever the number stands (also in a member that is not read). The
// cause names the column where the number starts, not its digits.
void TestProjectFile::load_pos_text_non_finite_values_are_empty_data() {
    // The column is counted from 1 and points at the first character of the number, the minus
    // included. In {"pos1": 1e400} the key and its quotes take columns 2 to 7, then come colon and
    // blank, so the number starts at 10.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("column");
    const QByteArray digits400(400, '9');
    QTest::newRow("bare 1e400") << QByteArray(R"({"pos1": 1e400})") << 10;
    QTest::newRow("bare -1e400") << QByteArray(R"({"pos1": -1e400})") << 10;
    QTest::newRow("cm 1e400") << QByteArray(R"({"pos2": {"cm": 1e400}})") << 17;
    QTest::newRow("steps -1e400") << QByteArray(R"({"pos3": {"steps": -1e400}})") << 20;
    QTest::newRow("bare 400 digits") << "{\"pos1\": " + digits400 + "}" << 10;
    QTest::newRow("steps 400 digits") << "{\"pos1\": {\"steps\": -" + digits400 + "}}" << 20;
    QTest::newRow("unknown member 1e400") << QByteArray(R"({"x": [1e400], "pos1": 5})") << 8;
}

void TestProjectFile::load_pos_text_non_finite_values_are_empty() {
    QFETCH(QByteArray, file);
    QFETCH(int, column);
    const auto result = read_project(str(file));
    const auto* cause = std::get_if<std::string>(&result);
    QVERIFY(cause != nullptr);
    QCOMPARE(QString::fromStdString(*cause),
             QStringLiteral("Ungültiges JSON in Zeile 1, Spalte %1: Diese Zahl ist zu groß.")
                 .arg(column));
    // The bound is the same as the number of digits in the long rows, so a cause that quoted the
    // number would fail here.
    QVERIFY2(cause->size() < 400, cause->c_str());
}

// Files up to the limit are read; one byte more is refused before parsing, and
// the cause names the size and the limit.
void TestProjectFile::read_project_size_limit() {
    const std::string object = R"({"notes": "n", "pos1": 12.5})";
    const std::size_t limit = PROJECT_FILE_MAX_BYTES;
    // Pins the constant itself: the texts checked below contain 4194304 and 4194305 literally and
    // would no longer match another limit.
    QCOMPARE(limit, std::size_t(4 * 1024 * 1024));

    // Blanks after the object are valid JSON, so the file reaches exactly the limit without
    // changing what it holds.
    std::string at_limit = object + std::string(limit - object.size(), ' ');
    QCOMPARE(at_limit.size(), limit);
    QCOMPARE(read_ok(at_limit).pos_text[0], std::string("12.50"));

    // A long note that fills the file to the limit still loads whole.
    const std::string head = R"({"notes": ")";
    // The 2 leaves room for the closing quote and brace, so the whole file is again exactly at the
    // limit.
    const std::string note(limit - head.size() - 2, 'x');
    const LoadedProject full = read_ok(head + note + "\"}");
    QCOMPARE(full.notes->size(), note.size());

    const std::string over = at_limit + " ";
    const auto result = read_project(over);
    const auto* cause = std::get_if<std::string>(&result);
    QVERIFY(cause != nullptr);
    // Comparing with the helper ties the cause to the real file size. The checks after it look for
    // the numbers in the text, as both sides here come from the same function.
    QCOMPARE(*cause, project_too_large_cause(over.size()));
    QVERIFY2(qb(*cause).contains("4194305 Bytes"), cause->c_str());
    QVERIFY2(qb(*cause).contains("4194304"), cause->c_str());
    QVERIFY2(qb(*cause).contains("zu groß"), cause->c_str());
    QVERIFY2(qb(project_save_too_large_cause(5000000)).contains("5000000 Bytes"), "save cause");
}

// The shapes that used to take quadratic time or deep recursion: many members,
// deep nesting in a member that is read, in one that is not, and at the top.
void TestProjectFile::read_project_deep_and_wide_files() {
    {
        // Members have at most 12 bytes, as in "m299999":9, so 300000 of them stay around 3.6 MB
        // and under the size limit, which the check below confirms.
        std::string wide = "{";
        for (int i = 0; i < 300000; ++i)
            wide += "\"m" + std::to_string(i) + "\":" + std::to_string(i % 10) + ",";
        // The members that count stand at the very end, so the reader has to get past all the
        // others first.
        wide += R"("pos3": 39506, "notes": "last"})";
        QVERIFY(wide.size() < PROJECT_FILE_MAX_BYTES);
        const LoadedProject loaded = read_ok(wide);
        QCOMPARE(loaded.pos_text[2], std::string("5.00"));
        QCOMPARE(loaded.notes, std::optional<std::string>("last"));
    }
    // About as deep as the limit permits: the first file below holds two runs of a million
    // brackets pairs, which is 4000000 bytes plus a few for the keys, against 4194304.
    const int depth = 1000000;
    const std::string open(depth, '['), close(depth, ']');
    {
        // The nesting is placed once under an unknown key and once under pos1. The pos2 after it
        // shows that reading goes on correctly once the brackets are closed.
        const LoadedProject loaded = read_ok(R"({"x": )" + open + close + R"(, "pos1": )" + open +
                                             close + R"(, "pos2": 5})");
        QCOMPARE(loaded.pos_text[0], std::string());
        QCOMPARE(loaded.pos_text[1], std::string("5.00"));
    }
    {
        std::string objects;
        // Uses a tenth of the depth because one level takes seven bytes here, six to open and one
        // to close. That makes about 700 KB per run and two runs in the file.
        for (int i = 0; i < depth / 10; ++i)
            objects += R"({"cm":)";
        objects += "1" + std::string(depth / 10, '}');
        // The second pos2 replaces the deeply nested first one, so the field must show 5 and
        // nothing left over from the nesting.
        const LoadedProject loaded = read_ok(R"({"pos1": )" + objects + R"(, "pos2": )" + objects +
                                             R"(, "pos2": {"cm": 5}})");
        QCOMPARE(loaded.pos_text[0], std::string()); // cm is an object
        QCOMPARE(loaded.pos_text[1], std::string("5"));
    }
    {
        // Properly closed, so the nesting itself is not the complaint: the file is refused because
        // the top level is an array and not an object.
        const auto result = read_project(open + close);
        QVERIFY(std::holds_alternative<std::string>(result));
        QVERIFY(qb(std::get<std::string>(result)).contains("oberste Ebene"));
        // One bracket short. Six characters precede the brackets, followed by depth opening and
        // depth - 1 closing ones, so the brace found in place of the last bracket stands in column
        // 6 + 2 * depth.
        const auto broken = read_project("{\"x\": " + open + close.substr(1) + "}");
        QVERIFY(std::holds_alternative<std::string>(broken));
        QCOMPARE(QString::fromStdString(std::get<std::string>(broken)),
                 QStringLiteral("Ungültiges JSON in Zeile 1, Spalte %1: Komma oder „]“ erwartet, "
                                "aber hier steht das Zeichen „}“.")
                     .arg(6 + 2 * depth));
    }
}

// The parser quotes the token it stopped at; a cause for a message box stays
// short: it names the place, not the token. The column counts characters, so a
// hundred thousand umlauts put the fault where as many letters do.
void TestProjectFile::read_project_cause_is_bounded() {
    const std::string long_token = "{\"notes\": \"" + std::string(100000, 'a') + "\\u00\"}";
    std::string many_umlauts;
    for (int i = 0; i < 100000; ++i)
        many_umlauts += "ä";
    const std::string umlauts = "{\"notes\": \"" + many_umlauts + "\\u00\"}";
    for (const std::string& file : {long_token, umlauts}) {
        const auto result = read_project(file);
        const auto* cause = std::get_if<std::string>(&result);
        QVERIFY(cause != nullptr);
        // The size counts bytes, so umlauts and typographic quotes in the German text weigh two or
        // three each.
        QVERIFY2(cause->size() <= 310, cause->c_str());
        QCOMPARE(QString::fromStdString(*cause),
                 QStringLiteral("Ungültiges JSON in Zeile 1, Spalte 100016: Nach „\\u“ müssen "
                                "vier Hexadezimalziffern (0–9, a–f) folgen."));
        // Invalid bytes would be replaced by U+FFFD in the conversion and the way back would
        // differ. This catches a text shortened in the middle of a character.
        QVERIFY(QString::fromUtf8(qb(*cause)).toUtf8() == qb(*cause)); // valid UTF-8
    }
}

void TestProjectFile::read_project_refuses_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("cause_part");

    const QByteArray bom("\xEF\xBB\xBF");
    // The parser has its own words for bad UTF-8 inside strings; expect ours.
    const QByteArray utf8("kein gültiges UTF-8");
    // Builds the expected start of a syntax error with its column. The line is fixed at 1, so a
    // row using it must have its fault in the first line.
    const auto json = [](int column, const char* sentence) {
        return "Ungültiges JSON in Zeile 1, Spalte " + QByteArray::number(column) + ": " + sentence;
    };
    const QByteArray top("oberste Ebene");

    // A byte order mark is refused by name, even with a valid object behind it. Causes about the
    // encoding are kept apart from causes about the syntax.
    QTest::newRow("BOM + object") << bom + QByteArray(R"({"pos1": 5})") << QByteArray("BOM");
    QTest::newRow("BOM + fixture") << bom + QByteArray(kFixture) << QByteArray("BOM");
    QTest::newRow("BOM only") << bom << QByteArray("BOM");
    QTest::newRow("0xFF in string") << QByteArray("{\"notes\": \"a\xFF\"}") << utf8;
    QTest::newRow("truncated in string") << QByteArray("{\"notes\": \"\xC3\"}") << utf8;
    QTest::newRow("truncated at end") << QByteArray("{}\xE2\x82") << utf8;
    QTest::newRow("lead byte at end") << QByteArray("{}\xC3") << utf8;
    // Valid UTF-8, but not allowed at this place, so the cause must speak of syntax and show the
    // character, not complain about the encoding.
    QTest::newRow("outside a string")
        << QByteArray("{\xC3\xA4}")
        << json(2, "Name in Anführungszeichen erwartet, aber hier steht das Zeichen „ä“ (U+00E4).");
    QTest::newRow("lone continuation") << QByteArray("{\"notes\": \"\x80\"}") << utf8;
    // C0 AF would decode to a slash, which fits in one byte. Such longer spellings are not valid
    // UTF-8, and the next two rows do the same with three and four bytes.
    QTest::newRow("overlong slash") << QByteArray("{\"notes\": \"\xC0\xAF\"}") << utf8;
    QTest::newRow("overlong three bytes") << QByteArray("{\"notes\": \"\xE0\x80\xAF\"}") << utf8;
    QTest::newRow("overlong four bytes") << QByteArray("{\"notes\": \"\xF0\x80\x80\xAF\"}") << utf8;
    // ED A0 80 would be U+D800, a surrogate, which UTF-8 does not allow. The next row would be
    // U+110000, one past the last code point.
    QTest::newRow("surrogate") << QByteArray("{\"notes\": \"\xED\xA0\x80\"}") << utf8;
    QTest::newRow("above U+10FFFF") << QByteArray("{\"notes\": \"\xF4\x90\x80\x80\"}") << utf8;
    QTest::newRow("F5 lead") << QByteArray("{\"notes\": \"\xF5\x80\x80\x80\"}") << utf8;
    QTest::newRow("Latin-1 umlaut") << QByteArray("{\"notes\": \"D\xFC"
                                                  "se\"}")
                                    << utf8;

    // Files with nothing in them have a cause of their own and are not reported as a syntax error
    // at column 1.
    QTest::newRow("empty") << QByteArray("") << QByteArray("leer");
    QTest::newRow("blanks") << QByteArray(" \r\n\t") << QByteArray("leer");
    QTest::newRow("[1,2]") << QByteArray("[1,2]") << top;
    QTest::newRow("42") << QByteArray("42") << top;
    QTest::newRow("\"x\"") << QByteArray("\"x\"") << top;
    QTest::newRow("null") << QByteArray("null") << top;
    QTest::newRow("{") << QByteArray("{")
                       << json(2, "Name in Anführungszeichen erwartet, aber hier endet die Datei.");
    // The fault is placed at the closing brace in column 8, where a name was due, not at the comma
    // in column 7.
    QTest::newRow("trailing comma")
        << QByteArray("{\"a\":1,}")
        << json(8, "Name in Anführungszeichen erwartet, aber hier steht das Zeichen „}“.");
    QTest::newRow("two values") << QByteArray("{} {}")
                                << json(
                                       4,
                                       "Ende der Datei erwartet, aber hier steht das Zeichen „{“.");
    QTest::newRow("comment") << QByteArray("{} // x")
                             << json(4,
                                     "Ende der Datei erwartet, aber hier steht das Zeichen „/“.");
    QTest::newRow("single quotes")
        << QByteArray("{'a': 1}")
        << json(2, "Name in Anführungszeichen erwartet, aber hier steht das Zeichen „'“.");
    QTest::newRow("NaN") << QByteArray("{\"pos1\": NaN}")
                         << json(10, "Wert erwartet, aber hier steht „NaN“.");
    QTest::newRow("number overflow")
        << QByteArray("{\"pos1\": 1e400}") << json(10, "Diese Zahl ist zu groß.");
    QTest::newRow("raw LF in string")
        << QByteArray("{\"notes\": \"a\nb\"}")
        << json(13, "Zeilenumbruch innerhalb eines Textes in Anführungszeichen (fehlt das "
                    "schließende Anführungszeichen?).");
    QTest::newRow("bad escape") << QByteArray("{\"notes\": \"\\x41\"}")
                                << json(13, "Unerlaubtes Zeichen nach „\\“ in einem Text; ein "
                                            "einzelner „\\“ wird als „\\\\“ geschrieben.");
    // The escape fills columns 12 to 17. The cause points to column 18, where the second half of
    // the pair should begin and the quote stands instead.
    QTest::newRow("lone surrogate escape")
        << QByteArray("{\"notes\": \"\\ud800\"}")
        << json(18, "Unvollständiges Surrogatpaar: Auf \\ud800 bis \\udbff muss \\udc00 bis "
                    "\\udfff folgen.");
    // The lengths in this and the following rows count the NUL bytes, which the constructor
    // without a length would cut off. "{}" alone would then load without complaint.
    QTest::newRow("NUL at end") << QByteArray("{}\0", 3) << json(3, "Hier steht ein Null-Byte.");
    QTest::newRow("NUL then text")
        << QByteArray("{}\0xyz", 6) << json(3, "Hier steht ein Null-Byte.");
    QTest::newRow("NUL first") << QByteArray("\0{}", 3) << json(1, "Hier steht ein Null-Byte.");
    QTest::newRow("NUL in string")
        << QByteArray("{\"notes\": \"a\0b\"}", 16) << json(13, "Hier steht ein Null-Byte.");
}

void TestProjectFile::read_project_refuses() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, cause_part);

    const auto result = read_project(str(bytes));
    const auto* cause = std::get_if<std::string>(&result);
    QVERIFY(cause != nullptr);
    QVERIFY(!cause->empty());
    // A part is enough: some rows name just a key phrase, while those built with the helper
    // contain the complete sentence with its column.
    QVERIFY2(qb(*cause).contains(cause_part), cause->c_str());
}

void TestProjectFile::read_project_accepts_valid_utf8_data() {
    // The rows sit on the edges of the valid ranges: the first code points with two, three and
    // four bytes, the neighbours of the surrogate gap and the last code point of all. They are the
    // counterparts of the refused sequences above.
    QTest::addColumn<QByteArray>("notes");
    QTest::newRow("umlauts") << QByteArray("Düse ß");
    QTest::newRow("U+0080") << QByteArray("\xC2\x80");
    QTest::newRow("U+0800") << QByteArray("\xE0\xA0\x80");
    QTest::newRow("U+D7FF") << QByteArray("\xED\x9F\xBF");
    QTest::newRow("U+E000") << QByteArray("\xEE\x80\x80");
    // The bytes of a byte order mark are an ordinary character once they no longer stand at the
    // start of the file.
    QTest::newRow("U+FEFF inside") << QByteArray("a\xEF\xBB\xBF");
    QTest::newRow("U+FFFF") << QByteArray("\xEF\xBF\xBF");
    QTest::newRow("U+10000") << QByteArray("\xF0\x90\x80\x80");
    QTest::newRow("U+10FFFF") << QByteArray("\xF4\x8F\xBF\xBF");
    QTest::newRow("DEL") << QByteArray("\x7f");
}

void TestProjectFile::read_project_accepts_valid_utf8() {
    QFETCH(QByteArray, notes);
    // The bytes go in without escaping, so a row must not contain a quote, a backslash or a
    // control character below 0x20.
    const std::string file = "{\"notes\": \"" + str(notes) + "\"}";
    const LoadedProject loaded = read_ok(file);
    QVERIFY(loaded.notes.has_value());
    QCOMPARE(qb(*loaded.notes), notes);
}

void TestProjectFile::read_project_reads_the_fixture_data() {
    QTest::addColumn<QByteArray>("newline");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CRLF") << QByteArray("\r\n");
}

void TestProjectFile::read_project_reads_the_fixture() {
    QFETCH(QByteArray, newline);
    // The saved text with either line ending must load alike, and the line break in the notes
    // comes back as a plain LF in both cases because it is escaped.
    const LoadedProject loaded = read_ok(with_newline(kFixture, str(newline)));
    QCOMPARE(loaded.created, std::optional<std::string>("2025-03-14 09:26:53"));
    // Taken from cm, not from steps: 98765 steps would be shown as "12.50" with two decimals.
    QCOMPARE(loaded.pos_text[0], std::string("12.5"));
    QCOMPARE(loaded.pos_text[1], std::string(""));
    QCOMPARE(loaded.pos_text[2], std::string("")); // "20.5 cm" is no number
    QCOMPARE(loaded.notes, std::optional<std::string>("Düse 2 prüfen\nAbstand A = 3 mm"));
    QCOMPARE(loaded.speed_cm_s, std::optional<std::string>("0,5"));
}

void TestProjectFile::read_project_ignores_unknown_members() {
    const LoadedProject loaded = read_ok(R"({
        "version": 7,
        "pos1": 250,
        "extra": {"pos2": 12.5, "notes": "inner", "created": "inner"},
        "list": [1, {"speed_cm_s": "9"}],
        "Pos3": 12.5,
        "notes": "outer"
    })");
    // Nested members with known names do not count: pos2 stays empty although "extra" holds one,
    // and the outer notes win over the inner.
    QCOMPARE(loaded.pos_text[0], std::string("0.03"));
    QCOMPARE(loaded.pos_text[1], std::string());
    QCOMPARE(loaded.pos_text[2], std::string()); // member names are case sensitive
    QCOMPARE(loaded.notes, std::optional<std::string>("outer"));
    QVERIFY(!loaded.created.has_value());
    QVERIFY(!loaded.speed_cm_s.has_value());
}

// A member of the wrong type counts as missing; has_* = false means empty optional.
void TestProjectFile::read_project_text_members_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("has_created");
    QTest::addColumn<QByteArray>("created");
    QTest::addColumn<bool>("has_notes");
    QTest::addColumn<QByteArray>("notes");
    QTest::addColumn<bool>("has_speed");
    QTest::addColumn<QByteArray>("speed");

    QTest::newRow("all missing") << QByteArray("{}") << false << QByteArray() << false
                                 << QByteArray() << false << QByteArray();
    QTest::newRow("numbers") << QByteArray(R"({"created": 5, "notes": 7, "speed_cm_s": 0.5})")
                             << false << QByteArray() << false << QByteArray() << false
                             << QByteArray();
    QTest::newRow("null") << QByteArray(R"({"created": null, "notes": null, "speed_cm_s": null})")
                          << false << QByteArray() << false << QByteArray() << false
                          << QByteArray();
    QTest::newRow("containers")
        << QByteArray(R"({"created": ["x"], "notes": {"a": "b"}, "speed_cm_s": true})") << false
        << QByteArray() << false << QByteArray() << false << QByteArray();
    // Here the members differ: an empty created or notes is a value, an empty speed counts as
    // missing, as does one made of blanks.
    QTest::newRow("empty texts") << QByteArray(R"({"created": "", "notes": "", "speed_cm_s": ""})")
                                 << true << QByteArray("") << true << QByteArray("") << false
                                 << QByteArray();
    QTest::newRow("blank speed") << QByteArray(R"({"speed_cm_s": " \t "})") << false << QByteArray()
                                 << false << QByteArray() << false << QByteArray();
    // Blanks are removed from the speed alone. The notes belong to the user and come back
    // unchanged, down to the line break at the end.
    QTest::newRow("notes untrimmed, speed trimmed")
        << QByteArray(R"({"created": " x ", "notes": "  a  \n", "speed_cm_s": "  1,5 \t"})") << true
        << QByteArray(" x ") << true << QByteArray("  a  \n") << true << QByteArray("1,5");
    QTest::newRow("speed not checked as number")
        << QByteArray(R"({"speed_cm_s": "schnell"})") << false << QByteArray() << false
        << QByteArray() << true << QByteArray("schnell");
    QTest::newRow("escapes decoded")
        << QByteArray(R"({"notes": "a\u00e4\t\"\\\/", "created": "\u0032025"})") << true
        << QByteArray("2025") << true << QByteArray("a\xC3\xA4\t\"\\/") << false << QByteArray();
}

void TestProjectFile::read_project_text_members() {
    QFETCH(QByteArray, file);
    QFETCH(bool, has_created);
    QFETCH(QByteArray, created);
    QFETCH(bool, has_notes);
    QFETCH(QByteArray, notes);
    QFETCH(bool, has_speed);
    QFETCH(QByteArray, speed);

    const LoadedProject loaded = read_ok(str(file));
    // Compared before the value is used, so a missing member fails the test here and the optional
    // is not dereferenced while empty.
    QCOMPARE(loaded.created.has_value(), has_created);
    if (has_created)
        QCOMPARE(qb(*loaded.created), created);
    QCOMPARE(loaded.notes.has_value(), has_notes);
    if (has_notes)
        QCOMPARE(qb(*loaded.notes), notes);
    QCOMPARE(loaded.speed_cm_s.has_value(), has_speed);
    if (has_speed)
        QCOMPARE(qb(*loaded.speed_cm_s), speed);
}

// ---------------------------------------------------------------- round trips

void TestProjectFile::field_text_round_trip_data() {
    // The left column is what is typed, the right what the field shows after saving and loading.
    // Numbers return with a point and at most three decimals.
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("loaded");
    QTest::newRow("12,5") << QByteArray("12,5") << QByteArray("12.5");
    QTest::newRow("5") << QByteArray("5") << QByteArray("5.0");
    QTest::newRow("12,3456") << QByteArray("12,3456") << QByteArray("12.346");
    QTest::newRow("empty") << QByteArray("") << QByteArray("");
    // Text that is no number is saved, but on loading a bare text has to be a number, so the field
    // comes back empty.
    QTest::newRow("abc") << QByteArray("abc") << QByteArray("");
    QTest::newRow("20,5 cm") << QByteArray("20,5 cm") << QByteArray("");
    QTest::newRow("-0,0004") << QByteArray("-0,0004") << QByteArray("-0.0");
    QTest::newRow("0,0625") << QByteArray("0,0625") << QByteArray("0.062");
    QTest::newRow("-7") << QByteArray("-7") << QByteArray("-7.0");
    // Typed values are saved as an object with cm, so the 200 limit for bare numbers does not
    // apply and 250 is not mistaken for steps.
    QTest::newRow("250 stays cm") << QByteArray("250") << QByteArray("250.0");
    QTest::newRow("blanks") << QByteArray("  3,25  ") << QByteArray("3.25");
    QTest::newRow("1e15") << QByteArray("1e15") << QByteArray("1000000000000000.0");
}

void TestProjectFile::field_text_round_trip() {
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, loaded);

    ProjectRecord r;
    r.created = "2025-01-02 03:04:05";
    // The same text goes into all three positions, so a position that was encoded or read
    // differently would show up.
    for (auto& p : r.pos) {
        const auto payload = pos_payload(str(field));
        QVERIFY(payload.has_value());
        p = *payload;
    }
    for (const char* nl : {"\n", "\r\n"}) {
        const LoadedProject back = read_ok(encode_project(r, nl));
        for (const auto& text : back.pos_text)
            QCOMPARE(qb(text), loaded);
        QCOMPARE(back.created, std::optional<std::string>(r.created));
    }
}

// Whatever a file held, once the panel saved what it loaded, saving and loading
// again changes nothing, and numbers keep their value to three decimals.
void TestProjectFile::reread_files_are_stable() {
    std::vector<std::string> files = {kFixture, kAllObjectsFixture, "{}"};
    const char* const members[] = {
        "null",
        "250",
        "-201",
        "200",
        "12",
        "250.0",
        "12.5",
        "5e2",
        "-0.0",
        R"("0250")",
        R"("-201")",
        R"("250,0")",
        R"("+250")",
        R"("12,5")",
        R"("abc")",
        R"("20.5 cm")",
        "true",
        "[]",
        "{}",
        R"({"cm": 12.346, "steps": 1})",
        R"({"cm": 5.0})",
        R"({"cm": 12.3456})",
        R"({"cm": 12})",
        R"({"cm": "12,5"})",
        R"({"cm": "x"})",
        R"({"cm": null})",
        R"({"steps": 39506})",
        R"({"steps": 39506.9})",
        R"({"steps": " -39506 "})",
        R"({"steps": "12.5"})",
        R"({"steps": -39.9})",
        R"({"steps": "-0"})",
    };
    // Each value is used for pos1 and pos2, next to a fixed pos3. The notes contain CR, LF and a
    // control character, and the speed has blanks around it, to see whether these settle as well.
    for (const char* m : members) {
        files.push_back(std::string(R"({"created": "2025-03-14 09:26:53", "pos1": )") + m +
                        R"(, "pos2": )" + m + R"(, "pos3": 7, "notes": " Düse\r\n\u0001 ",)" +
                        R"( "speed_cm_s": " 0,5 "})");
    }

    for (const auto& file : files) {
        // Keeps the bytes alive for the pointer below, which goes into the failure messages and
        // must stay valid through the whole loop body.
        const QByteArray where_bytes = qb(file);
        const char* where = where_bytes.constData();
        const LoadedProject first = read_ok(file);
        const auto record1 = record_from(first);
        QVERIFY2(record1.has_value(), where);
        // The first save may still change the file, for example 250 steps into an object with 0.03
        // cm. Comparison of whole files therefore starts with the second save.
        const std::string saved1 = encode_project(*record1);
        const LoadedProject second = read_ok(saved1);
        const auto record2 = record_from(second);
        QVERIFY2(record2.has_value(), where);
        const std::string saved2 = encode_project(*record2);
        const LoadedProject third = read_ok(saved2);
        // The first save takes steps from the numbers as loaded (12.3456), the
        // second from their rounded cm (12.346): from then on nothing changes.
        const auto record3 = record_from(third);
        QVERIFY2(record3.has_value(), where);
        QVERIFY2(encode_project(*record3) == saved2, where);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(third.pos_text[i], second.pos_text[i]);
            const auto before = parse_number_text(first.pos_text[i]);
            const auto after = parse_number_text(second.pos_text[i]);
            // A field that held no number ends up empty at the latest after one save. The cm text
            // "x" is shown as "x" at first, is saved as a bare text and then reads as nothing.
            if (!before) {
                QVERIFY2(second.pos_text[i].empty(), where);
                continue;
            }
            QVERIFY2(after.has_value(), where);
            // Saving rounds cm to three decimals, so 12.3456 must come back as 12.346. Both sides
            // are parsed, which leaves the notation of the number out of the comparison.
            const auto rounded = parse_number_text(format_fixed(*before, 3));
            QVERIFY2(same_double(*after, *rounded), where);
        }
        // The file "{}" has no notes on the first load but an empty text after saving, so missing
        // and empty are treated as equal here. From the second load on, the optionals themselves
        // must match.
        QCOMPARE(second.notes.value_or(""), first.notes.value_or(""));
        // Needs no such allowance: an empty speed is written as "" and read as missing again, so
        // missing stays missing.
        QCOMPARE(second.speed_cm_s, first.speed_cm_s);
        QCOMPARE(third.notes, second.notes);
        QCOMPARE(third.speed_cm_s, second.speed_cm_s);
        QCOMPARE(third.created, second.created);
    }
}

// ---------------------------------------------------------------- environment

void TestProjectFile::german_locale_keeps_points() {
    // The locale applies to the whole process and lasts until this object is destroyed at the end
    // of the test.
    LocaleSwitch german("de_DE.UTF-8");
    if (!german.ok())
        QSKIP("locale de_DE.UTF-8 is not installed");
    // Make sure the switch took effect, or this test would prove nothing.
    QCOMPARE(std::string(std::localeconv()->decimal_point), std::string(","));

    // The default line ending is LF, so the result must equal the fixture as it stands. A writer
    // that followed the locale would put 12,5 into the file and break the JSON.
    QCOMPARE(qb(encode_project(fixture_record())), QByteArray(kFixture));
    QCOMPARE(format_json_double(12.346), std::string("12.346"));
    QCOMPARE(format_json_double(1.5e16), std::string("1.5e+16"));
    const auto payload = pos_payload("12,3456");
    QVERIFY(payload.has_value());
    QVERIFY(same_double(std::get<PosObject>(*payload).cm, 12.346));

    // Reading is checked as well, because a parser that follows the locale would stop at the point
    // and take 12.5 for 12.
    const LoadedProject fixture = read_ok(kFixture);
    QCOMPARE(fixture.pos_text[0], std::string("12.5"));
    const LoadedProject numbers =
        read_ok(R"({"pos1": 12.5, "pos2": {"cm": 0.125}, "pos3": {"steps": 39506.9}})");
    QCOMPARE(numbers.pos_text[0], std::string("12.50"));
    QCOMPARE(numbers.pos_text[1], std::string("0.125"));
    QCOMPARE(numbers.pos_text[2], std::string("5.00"));
    // The parser's number text carries the locale's decimal point; a whole number
    // is still told from one with a fraction.
    const LoadedProject big =
        read_ok(R"({"pos1": 99999999999999999999, "pos2": 99999999999999999999.5, "pos3": -1e20})");
    // Twenty digits without a fraction are a step count, 1e20 / 7901.2346 = 1.265625e16 cm. With
    // ".5" or an exponent the number is a length and is shown as it is, up to the precision of a
    // double.
    QCOMPARE(big.pos_text[0], std::string("12656250000000000.00"));
    QCOMPARE(big.pos_text[1], std::string("100000000000000000000.00"));
    QCOMPARE(big.pos_text[2], std::string("-100000000000000000000.00"));
}

void TestProjectFile::local_time_text_is_now() {
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    // The clock is read before and after the call, since a second may end in between. The text
    // then matches one of the two readings.
    const QString before = QDateTime::currentDateTime().toString(format);
    const QString text = QString::fromStdString(local_time_text());
    const QString after = QDateTime::currentDateTime().toString(format);

    // The shape is checked on its own, so a wrong format is reported as such and not as a wrong
    // time.
    static const QRegularExpression shape(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    QVERIFY2(shape.match(text).hasMatch(), qPrintable(text));
    QVERIFY2(text == before || text == after, qPrintable(text + " vs " + before));
}

// Creates the main function with a QCoreApplication, so the test needs no display. The moc output
// is included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestProjectFile)
#include "test_project_file.moc"
