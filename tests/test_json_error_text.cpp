// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// The cause shown for a project file that is not valid JSON: the JSON reader's
// fault in German, at the line and column an editor shows.

#include "core/json_error_text.h"
#include "core/project_file.h"

#include <QRegularExpression>
#include <QtTest>

#include <string>
#include <variant>

using namespace zachs;

namespace {

// The size is passed along so that the copy runs past a NUL byte. Building the string from
// constData() alone would stop at the first NUL, and the rows with a NUL byte would hand over a
// shortened file.
std::string str(const QByteArray& b) {
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// The cause read_project() gives for a file it refuses ("" when it loads).
QString cause_of(const QByteArray& file) {
    // The result is a variant whose std::string alternative holds the cause of a refusal, so the
    // test below asks for the type and needs no separate success flag.
    const auto result = read_project(str(file));
    // get_if returns a null pointer when the variant holds another alternative, so a project that
    // loads falls through to the empty return.
    if (const auto* cause = std::get_if<std::string>(&result))
        return QString::fromStdString(*cause);
    // The damage test at the end relies on this empty string to recognise files that still load.
    return {};
}

// The start shared by the causes that name a place in the JSON. The damage test uses it to tell
// them from refusals with other wording; the tables spell their sentences out in full and do not
// depend on it.
const QString LEAD = QStringLiteral("Ungültiges JSON in Zeile ");

// A project as the panel saves it, and a file that loads.
const char* const kProject = R"json({
  "created": "2025-03-14 09:26:53",
  "pos1": {
    "cm": 12.5,
    "steps": 98765
  },
  "pos2": [true, false, null, -1.5e-3],
  "pos3": "20.5 cm",
  "notes": "Düse 2 prüfen\nAbstand A = 3 mm \u00e4",
  "speed_cm_s": "0,5"
})json";

} // namespace

// Three tables and one sweep check the German causes from different sides: whole files through
// read_project(), hand-made fault reports through json_error_text(), and bare offsets through
// text_position(). The sweep then damages a good project byte by byte and checks the form of each
// sentence, where the tables compare its exact words.
class TestJsonErrorText : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus "_data": the table is filled first,
    // then the test runs once per row. Renaming one of the two without the other breaks the pair,
    // and QFETCH then finds no data.
    void causes_of_broken_files_data();
    void causes_of_broken_files();
    void causes_of_reported_faults_data();
    void causes_of_reported_faults();
    void place_of_a_byte_data();
    void place_of_a_byte();
    // This slot has no table. It builds its files itself in one loop, so the first failure ends
    // the whole sweep, and its messages therefore carry the cause.
    void every_fault_in_a_damaged_project_is_said_in_german();
};

// One row per fault the reader reports, in each place it can stand, and rows for
// what the place is counted over: umlauts, line ends, a fault on a later line.
void TestJsonErrorText::causes_of_broken_files_data() {
    // A row streams its values in the order of these columns. The causes are plain literals, which
    // Qt Test reads as UTF-8 for a QString column, so the umlauts and German quotation marks need
    // a source file in UTF-8.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("cause");

    // Where a value belongs.
    QTest::newRow("value: end of file")
        << QByteArray(R"({"pos1": )")
        << "Ungültiges JSON in Zeile 1, Spalte 10: Wert erwartet, aber hier endet die Datei.";
    // The place is the offending character itself: the brace opens column 1, "pos1" with its
    // quotes takes 2 to 7, the colon 8, the space 9, and the closing brace stands in column 10. In
    // the row before, the same column is the place just after the last character.
    QTest::newRow("value: '}'") << QByteArray(R"({"pos1": })")
                                << "Ungültiges JSON in Zeile 1, Spalte 10: Wert erwartet, aber "
                                   "hier steht das Zeichen „}“.";
    QTest::newRow("value: ','") << QByteArray(R"({"pos1": , "pos2": 1})")
                                << "Ungültiges JSON in Zeile 1, Spalte 10: Wert erwartet, aber "
                                   "hier steht das Zeichen „,“.";
    QTest::newRow("value: ':'") << QByteArray(R"({"pos1": : 1})")
                                << "Ungültiges JSON in Zeile 1, Spalte 10: Wert erwartet, aber "
                                   "hier steht das Zeichen „:“.";
    // An empty list is valid, so the bracket is a fault here because of the comma before it: after
    // a comma a value has to follow. The bracket is the 11th character.
    QTest::newRow("value: ']' after a comma") << QByteArray(R"({"x": [1, ]})")
                                              << "Ungültiges JSON in Zeile 1, Spalte 11: Wert "
                                                 "erwartet, aber hier steht das Zeichen „]“.";

    // After the whole value.
    QTest::newRow("end: '{'") << QByteArray("{} {}")
                              << "Ungültiges JSON in Zeile 1, Spalte 4: Ende der Datei erwartet, "
                                 "aber hier steht das Zeichen „{“.";
    // The first closing brace, in column 11, completes the object, so the second one in column 12
    // is surplus and not a wrong end of a member.
    QTest::newRow("end: '}'") << QByteArray(R"({"pos1": 1}})")
                              << "Ungültiges JSON in Zeile 1, Spalte 12: Ende der Datei erwartet, "
                                 "aber hier steht das Zeichen „}“.";
    QTest::newRow("end: '['") << QByteArray("{}[]")
                              << "Ungültiges JSON in Zeile 1, Spalte 3: Ende der Datei erwartet, "
                                 "aber hier steht das Zeichen „[“.";
    // A comment gets no sentence of its own on this path. Its slash is reported like any other
    // character that does not belong there; the sentence about comments is reached in the table of
    // reported faults.
    QTest::newRow("end: comment") << QByteArray("{} // x")
                                  << "Ungültiges JSON in Zeile 1, Spalte 4: Ende der Datei "
                                     "erwartet, aber hier steht das Zeichen „/“.";
    // A letter is quoted as a word, even when it stands alone, while punctuation is introduced
    // with "das Zeichen". The rows with a brace and with x differ in just this.
    QTest::newRow("end: word") << QByteArray("{} x")
                               << "Ungültiges JSON in Zeile 1, Spalte 4: Ende der Datei erwartet, "
                                  "aber hier steht „x“.";
    // Texts and numbers are named by their kind and not quoted, so their content does not appear
    // in the cause.
    QTest::newRow("end: text") << QByteArray(R"({} "x")")
                               << "Ungültiges JSON in Zeile 1, Spalte 4: Ende der Datei erwartet, "
                                  "aber hier steht ein Text in Anführungszeichen.";
    QTest::newRow("end: number") << QByteArray("{} 5")
                                 << "Ungültiges JSON in Zeile 1, Spalte 4: Ende der Datei "
                                    "erwartet, aber hier steht eine Zahl.";

    // Where a member's name belongs.
    QTest::newRow("name: end of file") << QByteArray("{")
                                       << "Ungültiges JSON in Zeile 1, Spalte 2: Name in "
                                          "Anführungszeichen erwartet, aber hier endet die Datei.";
    // An empty object may close at once, but after the comma in column 7 another name is due. The
    // brace in column 8 is therefore reported as standing where a name belongs.
    QTest::newRow("name: trailing comma")
        << QByteArray(R"({"a":1,})")
        << "Ungültiges JSON in Zeile 1, Spalte 8: Name in Anführungszeichen erwartet, aber hier "
           "steht das Zeichen „}“.";
    // The quoted word is taken up to the colon, digit included, although its first letter is
    // already enough to refuse it. The column is that of the first letter.
    QTest::newRow("name: without quotes") << QByteArray("{pos1: 5}")
                                          << "Ungültiges JSON in Zeile 1, Spalte 2: Name in "
                                             "Anführungszeichen erwartet, aber hier steht „pos1“.";
    QTest::newRow("name: single quotes")
        << QByteArray("{'pos1': 5}")
        << "Ungültiges JSON in Zeile 1, Spalte 2: Name in Anführungszeichen erwartet, aber hier "
           "steht das Zeichen „'“.";
    QTest::newRow("name: number") << QByteArray("{1: 5}")
                                  << "Ungültiges JSON in Zeile 1, Spalte 2: Name in "
                                     "Anführungszeichen erwartet, aber hier steht eine Zahl.";
    // Here true is a correct JSON word in the wrong place, unlike pos1 above, which is no JSON
    // word at all. Both are to be quoted in the same way.
    QTest::newRow("name: true") << QByteArray("{true: 5}")
                                << "Ungültiges JSON in Zeile 1, Spalte 2: Name in "
                                   "Anführungszeichen erwartet, aber hier steht „true“.";
    QTest::newRow("name: false after a comma")
        << QByteArray(R"({"a": 1, false: 2})")
        << "Ungültiges JSON in Zeile 1, Spalte 10: Name in Anführungszeichen erwartet, aber hier "
           "steht „false“.";
    QTest::newRow("name: null") << QByteArray("{null: 1}")
                                << "Ungültiges JSON in Zeile 1, Spalte 2: Name in "
                                   "Anführungszeichen erwartet, aber hier steht „null“.";
    QTest::newRow("name: '['") << QByteArray("{[]: 1}")
                               << "Ungültiges JSON in Zeile 1, Spalte 2: Name in "
                                  "Anführungszeichen erwartet, aber hier steht das Zeichen „[“.";
    QTest::newRow("name: '{'") << QByteArray("{{}}")
                               << "Ungültiges JSON in Zeile 1, Spalte 2: Name in "
                                  "Anführungszeichen erwartet, aber hier steht das Zeichen „{“.";

    // Between a name and its value.
    QTest::newRow("colon: ','") << QByteArray(R"({"a" ,)")
                                << "Ungültiges JSON in Zeile 1, Spalte 6: Doppelpunkt erwartet, "
                                   "aber hier steht das Zeichen „,“.";
    // The place is where the unexpected text starts, not where reading it ended: "a" takes columns
    // 2 to 4, the space 5, and the opening quote of "b" is column 6, although the token runs to
    // column 8.
    QTest::newRow("colon: text") << QByteArray(R"({"a" "b"})")
                                 << "Ungültiges JSON in Zeile 1, Spalte 6: Doppelpunkt erwartet, "
                                    "aber hier steht ein Text in Anführungszeichen.";
    QTest::newRow("colon: end of file")
        << QByteArray(R"({"a")")
        << "Ungültiges JSON in Zeile 1, Spalte 5: Doppelpunkt erwartet, aber hier endet die Datei.";
    QTest::newRow("colon: number") << QByteArray(R"({"pos1" 5})")
                                   << "Ungültiges JSON in Zeile 1, Spalte 9: Doppelpunkt "
                                      "erwartet, aber hier steht eine Zahl.";
    QTest::newRow("colon: '='") << QByteArray(R"({"pos1" = 5})")
                                << "Ungültiges JSON in Zeile 1, Spalte 9: Doppelpunkt erwartet, "
                                   "aber hier steht das Zeichen „=“.";

    // After a member of an object.
    QTest::newRow("object: text") << QByteArray(R"({"a": 1 "b": 2})")
                                  << "Ungültiges JSON in Zeile 1, Spalte 9: Komma oder „}“ "
                                     "erwartet, aber hier steht ein Text in Anführungszeichen.";
    // The file has 15 characters, so its end is given as column 16, one past the last of them.
    QTest::newRow("object: end of file")
        << QByteArray(R"({"a": 1, "b": 2)")
        << "Ungültiges JSON in Zeile 1, Spalte 16: Komma oder „}“ erwartet, aber hier endet die "
           "Datei.";
    // After a complete member both a comma and a closing brace would be right, so the sentence
    // names the two. In a list the second choice is the square bracket instead.
    QTest::newRow("object: false") << QByteArray(R"({"a": true false})")
                                   << "Ungültiges JSON in Zeile 1, Spalte 12: Komma oder „}“ "
                                      "erwartet, aber hier steht „false“.";
    QTest::newRow("object: ']'") << QByteArray(R"({"a": 1])")
                                 << "Ungültiges JSON in Zeile 1, Spalte 8: Komma oder „}“ "
                                    "erwartet, aber hier steht das Zeichen „]“.";
    // The file ends in the middle of a word. The word that is there takes precedence over the end
    // of the file, and its start in column 12 is the place.
    QTest::newRow("object: word cut by the end") << QByteArray(R"({"a": null nul)")
                                                 << "Ungültiges JSON in Zeile 1, Spalte 12: "
                                                    "Komma oder „}“ erwartet, aber hier steht "
                                                    "„nul“.";
    QTest::newRow("object: ';'") << QByteArray(R"({"a": 1; "b": 2})")
                                 << "Ungültiges JSON in Zeile 1, Spalte 8: Komma oder „}“ "
                                    "erwartet, aber hier steht das Zeichen „;“.";

    // After an element of a list.
    QTest::newRow("list: number") << QByteArray(R"({"x": [1 2]})")
                                  << "Ungültiges JSON in Zeile 1, Spalte 10: Komma oder „]“ "
                                     "erwartet, aber hier steht eine Zahl.";
    QTest::newRow("list: end of file") << QByteArray(R"({"x": [1)")
                                       << "Ungültiges JSON in Zeile 1, Spalte 9: Komma oder „]“ "
                                          "erwartet, aber hier endet die Datei.";
    QTest::newRow("list: null") << QByteArray(R"({"x": [1 null]})")
                                << "Ungültiges JSON in Zeile 1, Spalte 10: Komma oder „]“ "
                                   "erwartet, aber hier steht „null“.";
    // A brace that tries to close a list is measured against the innermost open bracket, so the
    // cause asks for the square bracket and not for the brace.
    QTest::newRow("list: '}'") << QByteArray(R"({"x": [1})")
                               << "Ungültiges JSON in Zeile 1, Spalte 9: Komma oder „]“ "
                                  "erwartet, aber hier steht das Zeichen „}“.";
    QTest::newRow("list: ':'") << QByteArray(R"({"x": [1: 2]})")
                               << "Ungültiges JSON in Zeile 1, Spalte 9: Komma oder „]“ "
                                  "erwartet, aber hier steht das Zeichen „:“.";

    // Words and characters the reader does not know; the place is the word's start.
    QTest::newRow("word: tru") << QByteArray(R"({"pos1": tru})")
                               << "Ungültiges JSON in Zeile 1, Spalte 10: Wert erwartet, aber "
                                  "hier steht „tru“.";
    QTest::newRow("word: NaN") << QByteArray(R"({"pos1": NaN})")
                               << "Ungültiges JSON in Zeile 1, Spalte 10: Wert erwartet, aber "
                                  "hier steht „NaN“.";
    QTest::newRow("word: True") << QByteArray(R"({"pos1": True})")
                                << "Ungültiges JSON in Zeile 1, Spalte 10: Wert erwartet, aber "
                                   "hier steht „True“.";
    // As with the cut word after a member, the fragment is quoted and not the end of the file,
    // this time where a value belongs.
    QTest::newRow("word: nul at the end") << QByteArray(R"({"pos1": nul)")
                                          << "Ungültiges JSON in Zeile 1, Spalte 10: Wert "
                                             "erwartet, aber hier steht „nul“.";
    // Long words are shortened: of these 36 characters the first 30 are shown, followed by an
    // ellipsis, so that a long run of letters cannot swell the message.
    QTest::newRow("word: long") << QByteArray(R"({"pos1": Infinity_and_beyond_and_much_further})")
                                << "Ungültiges JSON in Zeile 1, Spalte 10: Wert erwartet, aber "
                                   "hier steht „Infinity_and_beyond_and_much_f…“.";
    // The two bytes C3 A4 are one character, U+00E4, and take one column. A character outside
    // ASCII is shown together with its code point, since it may look like another one or be
    // invisible.
    QTest::newRow("character: umlaut") << QByteArray("{\xC3\xA4}")
                                       << "Ungültiges JSON in Zeile 1, Spalte 2: Name in "
                                          "Anführungszeichen erwartet, aber hier steht das "
                                          "Zeichen „ä“ (U+00E4).";
    // The literal is split because a hex escape takes as many hex digits as follow: without the
    // break, the 5 would become part of \xA0. JSON does not count the no-break space as white
    // space, so it is a fault in column 9, directly after the colon.
    QTest::newRow("character: no-break space")
        << QByteArray("{\"pos1\":\xC2\xA0"
                      "5}")
        << "Ungültiges JSON in Zeile 1, Spalte 9: Wert erwartet, aber hier steht das Zeichen "
           "„\u00A0“ (U+00A0).";
    // The four bytes F0 9F 98 80 decode to the single code point U+1F600, and the code is printed
    // with five digits where smaller ones are padded to four.
    QTest::newRow("character: four bytes") << QByteArray("{\"pos1\": \xF0\x9F\x98\x80}")
                                           << "Ungültiges JSON in Zeile 1, Spalte 10: Wert "
                                              "erwartet, aber hier steht das Zeichen "
                                              "„\U0001F600“ (U+1F600).";
    // A control character has nothing to show between quotation marks, so only its code is given.
    // The escape needs no split here, because the brace after it is not a hex digit.
    QTest::newRow("character: control") << QByteArray("{\"pos1\": \x01}")
                                        << "Ungültiges JSON in Zeile 1, Spalte 10: Wert "
                                           "erwartet, aber hier steht das Steuerzeichen U+0001.";
    // DEL lies above the range below U+0020 but is equally unprintable, and it has to be described
    // the same way.
    QTest::newRow("character: DEL") << QByteArray("{\"pos1\": \x7F}")
                                    << "Ungültiges JSON in Zeile 1, Spalte 10: Wert erwartet, "
                                       "aber hier steht das Steuerzeichen U+007F.";
    // The reader takes a first byte 0xEF for the start of a byte-order mark.
    QTest::newRow("character: U+FF5B first") << QByteArray("\xEF\xBD\x9B}")
                                             << "Ungültiges JSON in Zeile 1, Spalte 1: Wert "
                                                "erwartet, aber hier steht das Zeichen „｛“ "
                                                "(U+FF5B).";
    // The bytes EF BF BF share their first byte with the byte-order mark EF BB BF and differ in
    // the second. The cause has to name the character that really stands there, even though U+FFFF
    // is a noncharacter.
    QTest::newRow("character: U+FFFF first") << QByteArray("\xEF\xBF\xBF{}")
                                             << "Ungültiges JSON in Zeile 1, Spalte 1: Wert "
                                                "erwartet, aber hier steht das Zeichen "
                                                "„\uFFFF“ (U+FFFF).";

    // Faults inside a text.
    QTest::newRow("text: no closing quote") << QByteArray(R"({"notes": "abc)")
                                            << "Ungültiges JSON in Zeile 1, Spalte 11: Hier "
                                               "beginnt ein Text, dessen schließendes "
                                               "Anführungszeichen fehlt.";
    // The backslash turns the last quote into content, so the brace after it belongs to the text
    // as well and the file ends inside it. The place is the opening quote in column 11, where the
    // search for the missing one starts.
    QTest::newRow("text: closing quote escaped") << QByteArray(R"({"notes": "abc\"})")
                                                 << "Ungültiges JSON in Zeile 1, Spalte 11: Hier "
                                                    "beginnt ein Text, dessen schließendes "
                                                    "Anführungszeichen fehlt.";
    QTest::newRow("text: LF") << QByteArray("{\"notes\": \"a\nb\"}")
                              << "Ungültiges JSON in Zeile 1, Spalte 13: Zeilenumbruch innerhalb "
                                 "eines Textes in Anführungszeichen (fehlt das schließende "
                                 "Anführungszeichen?).";
    // A lone carriage return inside a text counts as a line break too and gets the same sentence,
    // not the general one for control characters.
    QTest::newRow("text: CR") << QByteArray("{\"notes\": \"a\rb\"}")
                              << "Ungültiges JSON in Zeile 1, Spalte 13: Zeilenumbruch innerhalb "
                                 "eines Textes in Anführungszeichen (fehlt das schließende "
                                 "Anführungszeichen?).";
    // The doubled backslash is C++ escaping: the user reads \t with a single one, exactly what has
    // to be typed into the file.
    QTest::newRow("text: tab") << QByteArray("{\"notes\": \"a\tb\"}")
                               << "Ungültiges JSON in Zeile 1, Spalte 13: Tabulator innerhalb "
                                  "eines Textes in Anführungszeichen; er muss als \\t geschrieben "
                                  "werden.";
    QTest::newRow("text: ESC") << QByteArray("{\"notes\": \"a\x1B"
                                             "b\"}")
                               << "Ungültiges JSON in Zeile 1, Spalte 13: Steuerzeichen U+001B "
                                  "innerhalb eines Textes in Anführungszeichen; es muss als "
                                  "\\u001b geschrieben werden.";
    // U+001F is the last code that JSON forbids unescaped in a text, so this row pins the upper
    // edge of the range.
    QTest::newRow("text: U+001F") << QByteArray("{\"notes\": \"a\x1F\"}")
                                  << "Ungültiges JSON in Zeile 1, Spalte 13: Steuerzeichen U+001F "
                                     "innerhalb eines Textes in Anführungszeichen; es muss als "
                                     "\\u001f geschrieben werden.";
    // The place is the first character that is not one of the four digits. The backslash is column
    // 12, the u 13, the two digits 14 and 15, so the closing quote in column 16 is where the third
    // digit is missing.
    QTest::newRow("text: \\u with two digits")
        << QByteArray(R"({"notes": "\u12"})")
        << "Ungültiges JSON in Zeile 1, Spalte 16: Nach „\\u“ müssen vier Hexadezimalziffern "
           "(0–9, a–f) folgen.";
    QTest::newRow("text: \\u with a g") << QByteArray(R"({"notes": "\u00g0"})")
                                        << "Ungültiges JSON in Zeile 1, Spalte 16: Nach „\\u“ "
                                           "müssen vier Hexadezimalziffern (0–9, a–f) folgen.";
    // A high surrogate is complete after its four digits in column 17, and the fault is what comes
    // next: the closing quote in column 18.
    QTest::newRow("text: high surrogate alone")
        << QByteArray(R"({"notes": "\ud83d"})")
        << "Ungültiges JSON in Zeile 1, Spalte 18: Unvollständiges Surrogatpaar: Auf \\ud800 bis "
           "\\udbff muss \\udc00 bis \\udfff folgen.";
    QTest::newRow("text: high surrogate, letter")
        << QByteArray(R"({"notes": "\ud83dx"})")
        << "Ungültiges JSON in Zeile 1, Spalte 18: Unvollständiges Surrogatpaar: Auf \\ud800 bis "
           "\\udbff muss \\udc00 bis \\udfff folgen.";
    // Here a second escape does follow, but its value is known only after its last digit. It
    // begins in column 18 and ends in column 23, which is the place, in contrast to column 18 in
    // the two rows before.
    QTest::newRow("text: high surrogate, \\u0041")
        << QByteArray(R"({"notes": "\ud83d\u0041"})")
        << "Ungültiges JSON in Zeile 1, Spalte 23: Unvollständiges Surrogatpaar: Auf \\ud800 bis "
           "\\udbff muss \\udc00 bis \\udfff folgen.";
    // A low surrogate is wrong by its own value, so the place is its last digit, column 17, and
    // not the character after it.
    QTest::newRow("text: low surrogate alone")
        << QByteArray(R"({"notes": "\ude00"})")
        << "Ungültiges JSON in Zeile 1, Spalte 17: Unvollständiges Surrogatpaar: \\udc00 bis "
           "\\udfff darf nur auf \\ud800 bis \\udbff folgen.";
    // The place is the character after the backslash, not the backslash: column 13 and not 12. The
    // expected text shows one backslash as the fault and two as the remedy.
    QTest::newRow("text: \\x") << QByteArray(R"({"notes": "\x41"})")
                               << "Ungültiges JSON in Zeile 1, Spalte 13: Unerlaubtes Zeichen "
                                  "nach „\\“ in einem Text; ein einzelner „\\“ wird als „\\\\“ "
                                  "geschrieben.";
    // A path typed with single backslashes. The drive letter is column 12, the colon 13, the
    // backslash 14, and the D that makes no valid escape is column 15.
    QTest::newRow("text: Windows path") << QByteArray(R"({"notes": "C:\Daten"})")
                                        << "Ungültiges JSON in Zeile 1, Spalte 15: Unerlaubtes "
                                           "Zeichen nach „\\“ in einem Text; ein einzelner „\\“ "
                                           "wird als „\\\\“ geschrieben.";

    // Faults inside a number.
    QTest::newRow("number: minus, letter") << QByteArray(R"({"pos1": -x})")
                                           << "Ungültiges JSON in Zeile 1, Spalte 11: Nach dem "
                                              "Minuszeichen muss eine Ziffer folgen.";
    // The end of the file directly after the minus sign gives the same sentence as a wrong
    // character there. What is missing matters more than what stands in its place, and the column
    // is again one past the last character.
    QTest::newRow("number: minus, end") << QByteArray(R"({"pos1": -)")
                                        << "Ungültiges JSON in Zeile 1, Spalte 11: Nach dem "
                                           "Minuszeichen muss eine Ziffer folgen.";
    QTest::newRow("number: point") << QByteArray(R"({"pos1": 1.})")
                                   << "Ungültiges JSON in Zeile 1, Spalte 12: Nach dem "
                                      "Dezimalpunkt muss eine Ziffer folgen.";
    // After the exponent letter a sign is still allowed, so the sentence offers three choices.
    // Once the sign has been read, as in the next row, only a digit is left.
    QTest::newRow("number: exponent") << QByteArray(R"({"pos1": 1e})")
                                      << "Ungültiges JSON in Zeile 1, Spalte 12: Nach dem "
                                         "Exponenten „e“ oder „E“ muss „+“, „-“ oder eine Ziffer "
                                         "folgen.";
    QTest::newRow("number: exponent sign") << QByteArray(R"({"pos1": 1E+})")
                                           << "Ungültiges JSON in Zeile 1, Spalte 13: Nach dem "
                                              "Vorzeichen des Exponenten muss eine Ziffer folgen.";
    // The number is well formed but exceeds the range of a double, which ends near 1.8e308. No
    // single digit is at fault, so the place is the start of the number, column 10.
    QTest::newRow("number: too large") << QByteArray(R"({"pos1": 1e400})")
                                       << "Ungültiges JSON in Zeile 1, Spalte 10: Diese Zahl ist "
                                          "zu groß.";
    // The minus sign belongs to the number, so the place is the sign in column 19 and not the
    // digit after it. The row also shows that an earlier valid number is not mistaken for the
    // faulty one.
    QTest::newRow("number: too large, later")
        << QByteArray(R"({"pos1": 1, "x": [-1e400]})")
        << "Ungültiges JSON in Zeile 1, Spalte 19: Diese Zahl ist zu groß.";

    // A NUL byte, which the reader would take for the end.
    QTest::newRow("NUL after the object") << QByteArray("{}\0", 3)
                                          << "Ungültiges JSON in Zeile 1, Spalte 3: Hier steht "
                                             "ein Null-Byte.";
    // The explicit length is needed in these rows: built from the literal alone, this array would
    // be empty and the test would see an empty file.
    QTest::newRow("NUL first") << QByteArray("\0{}", 3)
                               << "Ungültiges JSON in Zeile 1, Spalte 1: Hier steht ein Null-Byte.";
    // The length 16 counts the NUL as one byte. A NUL inside a text gets the sentence about the
    // NUL byte and not the one for control characters in a text.
    QTest::newRow("NUL in a text") << QByteArray("{\"notes\": \"a\0b\"}", 16)
                                   << "Ungültiges JSON in Zeile 1, Spalte 13: Hier steht ein "
                                      "Null-Byte.";

    // What the place counts.
    QTest::newRow("umlauts before the fault")
        << QByteArray(R"({"notes": "Düse öffnen", "pos1" 5})")
        << "Ungültiges JSON in Zeile 1, Spalte 33: Doppelpunkt erwartet, aber hier steht eine "
           "Zahl.";
    // The character counts as one column, though it is four bytes in the file and two units in a
    // QString. Counted in bytes the place would be column 27, in QString units 25; the expected
    // one is 24.
    QTest::newRow("four-byte character before the fault")
        << QByteArray("{\"notes\": \"\xF0\x9F\x98\x80\", \"pos1\": }")
        << "Ungültiges JSON in Zeile 1, Spalte 24: Wert erwartet, aber hier steht das Zeichen „}“.";
    // A tab is one column wide, whatever width an editor draws it with: brace 1, tab 2, the name 3
    // to 8, tab 9, number 10.
    QTest::newRow("tab before the fault") << QByteArray("{\t\"pos1\"\t5}")
                                          << "Ungültiges JSON in Zeile 1, Spalte 10: Doppelpunkt "
                                             "erwartet, aber hier steht eine Zahl.";
    QTest::newRow("CRLF line ends") << QByteArray("{\r\n  \"pos1\": 1,\r\n  \"pos2\" 2\r\n}")
                                    << "Ungültiges JSON in Zeile 3, Spalte 10: Doppelpunkt "
                                       "erwartet, aber hier steht eine Zahl.";
    QTest::newRow("LF, fault on line 4")
        << QByteArray("{\n  \"pos1\": 1,\n  \"pos2\": 2,\n  \"pos3\": ]\n}")
        << "Ungültiges JSON in Zeile 4, Spalte 11: Wert erwartet, aber hier steht das Zeichen „]“.";
    // A lone CR ends a line as well, so the third line starts at "pos2" and the number is its
    // eighth character.
    QTest::newRow("CR line ends") << QByteArray("{\r\"pos1\": 1,\r\"pos2\" 2}")
                                  << "Ungültiges JSON in Zeile 3, Spalte 8: Doppelpunkt erwartet, "
                                     "aber hier steht eine Zahl.";
    QTest::newRow("end after a line end") << QByteArray("{\n  \"pos1\": 1,\n")
                                          << "Ungültiges JSON in Zeile 3, Spalte 1: Name in "
                                             "Anführungszeichen erwartet, aber hier endet die "
                                             "Datei.";
    QTest::newRow("end after CRLF") << QByteArray("{\r\n  \"pos1\": 1,\r\n")
                                    << "Ungültiges JSON in Zeile 3, Spalte 1: Name in "
                                       "Anführungszeichen erwartet, aber hier endet die Datei.";
    QTest::newRow("text over two lines")
        << QByteArray("{\n  \"notes\": \"Düse\n  prüfen\"\n}")
        << "Ungültiges JSON in Zeile 2, Spalte 17: Zeilenumbruch innerhalb eines Textes in "
           "Anführungszeichen (fehlt das schließende Anführungszeichen?).";
    QTest::newRow("umlauts on an earlier line")
        << QByteArray("{\"notes\": \"äöüäöü\",\r\n \"pos1\": 1 \"pos2\": 2}")
        << "Ungültiges JSON in Zeile 2, Spalte 12: Komma oder „}“ erwartet, aber hier steht ein "
           "Text in Anführungszeichen.";
}

// Each row goes the whole way from file content through read_project() to the finished sentence.
// Comparing the full string checks place, wording and punctuation at once, so a change to a German
// sentence has to be repeated in its rows.
void TestJsonErrorText::causes_of_broken_files() {
    QFETCH(QByteArray, file);
    QFETCH(QString, cause);
    QCOMPARE(cause_of(file), cause);
}

// What json_error_text() makes of reports that no file gives this reader: faults
// it keeps for other settings (comments, other input), a message it does not
// know, and places that do not fit the file.
void TestJsonErrorText::causes_of_reported_faults_data() {
    // The middle four columns become the fields of a JsonReaderFault. The position counts the
    // bytes read so far, so 4 means that the fourth byte was the last one read, and 0 that none
    // was.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("position");
    QTest::addColumn<QByteArray>("last_read");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("cause");

    // The place named inside the message is the same in each row that uses this head, while the
    // expected columns differ. They have to come from the position and the token, not from this
    // text.
    const QByteArray head = "[json.exception.parse_error.101] parse error at line 1, column 5: ";
    QTest::newRow("unknown message")
        << QByteArray(R"({"a": 1})") << 101 << 4 << QByteArray("\"a\"") << head + "something new"
        << "Ungültiges JSON in Zeile 1, Spalte 4: Die Datei lässt sich ab hier nicht lesen.";
    // The frame of the message is known but the fault named in it is not. The result is the
    // general sentence with the place, not a sentence with the reader's English words in it.
    QTest::newRow("unknown fault inside a token")
        << QByteArray(R"({"a": 1})") << 101 << 7 << QByteArray("1")
        << head + "syntax error while parsing value - invalid thing; last read: '1'"
        << "Ungültiges JSON in Zeile 1, Spalte 7: Die Datei lässt sich ab hier nicht lesen.";
    // The context is known here and the token is not. Half a sentence would be no help, so one
    // unknown part is enough for the general one.
    QTest::newRow("unknown token")
        << QByteArray(R"({"a": })") << 101 << 7 << QByteArray("}")
        << head +
               "syntax error while parsing value - unexpected <uninitialized>; expected '[', '{', "
               "or a literal"
        << "Ungültiges JSON in Zeile 1, Spalte 7: Die Datei lässt sich ab hier nicht lesen.";
    // The reverse case: the comma is a known token, but the context "member" is not. The position
    // 6 is the comma itself.
    QTest::newRow("unknown context")
        << QByteArray(R"({"a" ,)") << 101 << 6 << QByteArray(",")
        << head + "syntax error while parsing member - unexpected ','; expected ':'"
        << "Ungültiges JSON in Zeile 1, Spalte 6: Die Datei lässt sich ab hier nicht lesen.";
    QTest::newRow("other error number")
        << QByteArray(R"({"a": 1})") << 102 << 3 << QByteArray()
        << QByteArray("[json.exception.parse_error.102] parse error at 3: to_unicode")
        << "Ungültiges JSON in Zeile 1, Spalte 3: Die Datei lässt sich ab hier nicht lesen.";
    // Position 0 has no last byte to point at, so the place is the first character of the file and
    // not a column 0.
    QTest::newRow("no place") << QByteArray("{\n}") << 101 << 0 << QByteArray()
                              << QByteArray("parse error")
                              << "Ungültiges JSON in Zeile 1, Spalte 1: Die Datei lässt sich ab "
                                 "hier nicht lesen.";
    QTest::newRow("place past the end")
        << QByteArray("{\n}") << 101 << 100 << QByteArray() << QByteArray("parse error")
        << "Ungültiges JSON in Zeile 2, Spalte 2: Die Datei lässt sich ab hier nicht lesen.";
    // The position 9 is the stray byte itself: the quote is byte 7, the x byte 8. The lone FF is
    // no valid UTF-8, so the place has to be found without decoding everything up to it.
    QTest::newRow("ill-formed UTF-8")
        << QByteArray("{\"a\": \"x\xFF\"}") << 101 << 9 << QByteArray("\"x\xFF")
        << head + "syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last "
                  "read: '\"x\xFF'"
        << "Ungültiges JSON in Zeile 1, Spalte 9: Ungültige UTF-8-Bytefolge in einem Text.";
    // The file has seven bytes and the position is 8, its end, where the closing mark was still
    // missing. The place is not moved back to the start of the comment in column 4.
    QTest::newRow("comment not closed")
        << QByteArray("{} /* x") << 101 << 8 << QByteArray("/* x")
        << head + "syntax error while parsing value - invalid comment; missing closing '*/'; last "
                  "read: '/* x'; expected end of input"
        << "Ungültiges JSON in Zeile 1, Spalte 8: Kommentare sind nicht erlaubt.";
    // Both faults in a comment lead to the same sentence, because neither closing it nor
    // correcting its second character would make the file valid.
    QTest::newRow("comment, second character")
        << QByteArray("{} /x") << 101 << 5 << QByteArray("/x")
        << head + "syntax error while parsing value - invalid comment; expecting '/' or '*' after "
                  "'/'; last read: '/x'; expected end of input"
        << "Ungültiges JSON in Zeile 1, Spalte 5: Kommentare sind nicht erlaubt.";
    // The message breaks off after "U+", so there is no code to pass on. The sentence then leaves
    // out both the code and the advice on how to write the character.
    QTest::newRow("control character without its code")
        << QByteArray("{\"a\": \"\x01\"}") << 101 << 8 << QByteArray("\"<U+0001>")
        << head + "syntax error while parsing value - invalid string: control character U+"
        << "Ungültiges JSON in Zeile 1, Spalte 8: Steuerzeichen innerhalb eines Textes in "
           "Anführungszeichen.";
    // A token the file does not hold at that place: the place is the last character read.
    QTest::newRow("text not in the file")
        << QByteArray(R"({"a" "bcd"})") << 101 << 10 << QByteArray("\"xyz\"")
        << head + "syntax error while parsing object separator - unexpected string literal; "
                  "expected ':'"
        << "Ungültiges JSON in Zeile 1, Spalte 10: Doppelpunkt erwartet, aber hier steht ein Text "
           "in Anführungszeichen.";
    // Without a token there is nothing to go back by, so the place remains the last byte read, the
    // final 0 of the number in column 11.
    QTest::newRow("number too large, no token")
        << QByteArray(R"({"a": 1e400})") << 406 << 11 << QByteArray()
        << QByteArray("[json.exception.out_of_range.406] number overflow parsing '1e400'")
        << "Ungültiges JSON in Zeile 1, Spalte 11: Diese Zahl ist zu groß.";
    // The same report with its token: the five characters of 1e400 end at position 11, so they
    // start at 11 - 5 + 1 = 7. Together with the row before, this shows that the token moves the
    // place to its start.
    QTest::newRow("number too large, token matched")
        << QByteArray(R"({"a": 1e400})") << 406 << 11 << QByteArray("1e400")
        << QByteArray("[json.exception.out_of_range.406] number overflow parsing '1e400'")
        << "Ungültiges JSON in Zeile 1, Spalte 7: Diese Zahl ist zu groß.";
    // The reader quotes a control character in its token written out.
    QTest::newRow("text without end, control characters quoted")
        << QByteArray("{\"a\": \"x\x01y") << 101 << 11 << QByteArray("\"x<U+0001>y")
        << head + "syntax error while parsing value - invalid string: missing closing quote; last "
                  "read: '\"x<U+0001>y'"
        << "Ungültiges JSON in Zeile 1, Spalte 7: Hier beginnt ein Text, dessen schließendes "
           "Anführungszeichen fehlt.";
}

// These reports bypass read_project() and go straight to json_error_text(), which makes it
// possible to pair a message with a position or token that does not match the file.
void TestJsonErrorText::causes_of_reported_faults() {
    QFETCH(QByteArray, file);
    QFETCH(int, id);
    QFETCH(int, position);
    QFETCH(QByteArray, last_read);
    QFETCH(QByteArray, message);
    QFETCH(QString, cause);
    // Braces fill the fields in the order id, position, token, message, so a change of that order
    // in the struct has to be followed here. The table keeps the position as an int and no row
    // uses a negative one, which the cast would turn into a huge value.
    const JsonReaderFault fault{id, static_cast<std::size_t>(position), str(last_read),
                                str(message)};
    QCOMPARE(QString::fromStdString(json_error_text(str(file), fault)), cause);
}

// The offset counts bytes from 0 and names the byte looked for, unlike the position in the table
// before, which counts bytes already read. Line and column both start at 1.
void TestJsonErrorText::place_of_a_byte_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::newRow("empty") << QByteArray() << 0 << 1 << 1;
    QTest::newRow("first byte") << QByteArray("abc") << 0 << 1 << 1;
    QTest::newRow("last byte") << QByteArray("abc") << 2 << 1 << 3;
    QTest::newRow("end") << QByteArray("abc") << 3 << 1 << 4;
    // Any offset beyond the end is to give the place of the end, so 99 has the same answer as 3 in
    // the row above.
    QTest::newRow("past the end") << QByteArray("abc") << 99 << 1 << 4;
    // Three umlauts of two bytes each put the x at offset 6, yet it is the fourth character of the
    // line.
    QTest::newRow("after umlauts") << QByteArray("äöüx") << 6 << 1 << 4;
    QTest::newRow("after a four-byte character") << QByteArray("\xF0\x9F\x98\x80x") << 4 << 1 << 2;
    QTest::newRow("after LF") << QByteArray("a\nb") << 2 << 2 << 1;
    QTest::newRow("the LF") << QByteArray("ab\nc") << 2 << 1 << 3;
    QTest::newRow("after CRLF") << QByteArray("a\r\nb") << 3 << 2 << 1;
    QTest::newRow("the CR of CRLF") << QByteArray("a\r\nb") << 1 << 1 << 2;
    // The LF of a CRLF shares the column of its CR, since the pair is one line end. The new line
    // must not start between the two bytes.
    QTest::newRow("the LF of CRLF") << QByteArray("a\r\nb") << 2 << 1 << 2;
    QTest::newRow("after a lone CR") << QByteArray("a\rb") << 2 << 2 << 1;
    QTest::newRow("LF, CRLF, CR") << QByteArray("a\n\r\n\rxy") << 6 << 4 << 2;
    QTest::newRow("end after LF") << QByteArray("a\n") << 2 << 2 << 1;
    QTest::newRow("end after CR") << QByteArray("a\r") << 2 << 2 << 1;
}

void TestJsonErrorText::place_of_a_byte() {
    QFETCH(QByteArray, text);
    QFETCH(int, offset);
    QFETCH(int, line);
    QFETCH(int, column);
    const TextPosition pos = text_position(str(text), static_cast<std::size_t>(offset));
    // QCOMPARE wants the same type on both sides, so the int from the table is cast to the type of
    // the field.
    QCOMPARE(pos.line, static_cast<std::size_t>(line));
    QCOMPARE(pos.column, static_cast<std::size_t>(column));
}

// A saved project broken in every way one byte can break it, and cut at every
// length: each fault the reader reports becomes a German sentence that the
// translation knows (not the general one), with a place inside the file.
void TestJsonErrorText::every_fault_in_a_damaged_project_is_said_in_german() {
    const QByteArray project(kProject);
    // The undamaged project has to load first. If it were refused itself, the variants below would
    // show that fault and not the one put into them.
    QVERIFY(cause_of(project).isEmpty());
    // The groups capture line and column for the check of the place further down. The rest asks
    // for a sentence that starts with a visible character, holds no control character and ends
    // with a full stop, so a raw byte from the damaged file must not slip into the cause.
    const QRegularExpression form(QStringLiteral("^Ungültiges JSON in Zeile (\\d+), Spalte (\\d+): "
                                                 "\\S[^\\x00-\\x1F]*\\.$"));
    // A mistake in the pattern would otherwise show up as a failed match on some cause, and the
    // cause would get the blame.
    QVERIFY(form.isValid());
    // Words of the reader's own messages.
    const QRegularExpression english(
        QStringLiteral("syntax|unexpected|expected|literal|invalid|parse|error|exception|"
                       "last read|input|must|token|while|number|string|surrogate U\\+|quote"),
        QRegularExpression::CaseInsensitiveOption);
    // The fallback sentence is good German and fits the form above, so without a check of its own
    // a fault missing from the translation would go unnoticed.
    const QString general = QStringLiteral("Die Datei lässt sich ab hier nicht lesen.");

    QList<QByteArray> files;
    // Cuts run from one byte up to all but the last. The empty file and the complete project are
    // left out, the latter because it loads.
    for (qsizetype n = 1; n < project.size(); ++n)
        files << project.left(n);
    // The bytes cover brackets and separators, quote and backslash, parts of numbers, first
    // letters of words, white space and a control character. The t has to follow \x01 directly:
    // with the f there, the escape would take it as another hex digit. The literal's closing NUL
    // is not part of the array.
    const QByteArray bytes = QByteArrayLiteral("\"\\,:{}[]x-.e0\n\t\x01tfn/'+u");
    for (qsizetype i = 0; i < project.size(); ++i) {
        for (const char b : bytes) {
            // Replacing a byte by itself would give the undamaged project again, which only adds a
            // file that loads.
            if (project[i] == b)
                continue;
            // Each variant starts from the intact project, so it differs in exactly one byte.
            // Writing to the copy detaches it and leaves the project as it was.
            QByteArray damaged = project;
            damaged[i] = b;
            files << damaged;
        }
    }

    // Counts the files whose cause is really examined. Without it the test would also pass if no
    // cause had the expected start and the loop skipped every file.
    int refused = 0;
    // as_const keeps the range loop from detaching the list, which would copy it when its data is
    // shared.
    for (const QByteArray& file : std::as_const(files)) {
        const QString cause = cause_of(file);
        // Damage that leaves valid UTF-8 JSON, or breaks UTF-8, is not the reader's.
        if (cause.isEmpty() || !cause.startsWith(LEAD))
            continue;
        // From here on the cause names a place in the JSON, and each of the checks below has to
        // hold for it.
        ++refused;
        const auto match = form.match(cause);
        QVERIFY2(match.hasMatch(), qPrintable(cause));
        // The search ignores case and also finds parts of words. It runs over text quoted from the
        // file too, so a project text changed to contain one of these English words could fail
        // here although the sentence is German.
        QVERIFY2(!english.match(cause).hasMatch(),
                 qPrintable(cause + QLatin1String(" <- ") + QString::fromUtf8(file)));
        // The damaged file is added to the message, because the cause alone does not show which
        // byte led to it.
        QVERIFY2(!cause.endsWith(general),
                 qPrintable(cause + QLatin1String(" <- ") + QString::fromUtf8(file)));
        // The place lies in the file; its end is the place after the last character.
        const QStringList file_lines = QString::fromUtf8(file).split(QLatin1Char('\n'));
        // The digits were matched by the pattern, so the conversion can fail only on a number too
        // large for an int. It then gives 0, which the lower bound below refuses.
        const int line = match.captured(1).toInt();
        const int column = match.captured(2).toInt();
        // Splitting at LF alone is enough, since neither the project nor the inserted bytes
        // contain a CR. A file that ends with a line break gives an empty last entry, so the line
        // after it counts as existing.
        QVERIFY2(line >= 1 && line <= file_lines.size(), qPrintable(cause));
        // The line bound has to be checked first, because it guards this index. The extra 1 admits
        // the line end and the end of the file. size() counts UTF-16 units, which equals the
        // number of characters here, as the project holds none outside the basic plane.
        QVERIFY2(column >= 1 && column <= file_lines[line - 1].size() + 1, qPrintable(cause));
    }
    // Nearly every cut and most damage break the file.
    QVERIFY2(refused > files.size() / 2, qPrintable(QString::number(refused)));
}

// The guiless main creates a QCoreApplication and no window system connection, so the test also
// runs without a display. The moc include after it is needed because the class with Q_OBJECT is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestJsonErrorText)
#include "test_json_error_text.moc"
