// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "core/protocol.h"
#include "core/text.h"
#include "locale_guard.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace zachs;

// Checks both directions of the text protocol: received bytes pass through LineAssembler, then
// classify_line and parse_status_line, while encode_speed and encode_goto build outgoing commands.
// Table tests pair a _data slot that fills rows with a slot of the same name that runs once per
// row. Other slots feed one LineAssembler chunk after chunk, where order matters because it keeps
// unfinished text and a discarding state between feeds. The UTF-8 step reader and the int64 range
// check are tested on their own at their edges. Both encoders run again under a German locale,
// where a decimal comma or digit grouping would show.
Q_DECLARE_METATYPE(std::string)

class TestProtocol : public QObject {
    Q_OBJECT
private slots:
    // One line as received (before its line feed) and what the receiver makes of it.
    void lines_data() {
        // QFETCH needs the same name and type as the column here. The kind picks the branch in
        // lines(); state, flags and pos are compared for status rows alone, so the other rows
        // carry fillers.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("kind"); // status, error, none
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("flags"); // moving fault end1 end2 as 4 chars
        QTest::addColumn<qint64>("pos");

        // lines() appends a line feed, so this line ends in CR LF. The CR must go before parsing,
        // or it would cling to the last field and spoil 12345.
        QTest::newRow("CR at end") << QByteArray("STATUS;STATE_NORMAL;0;0;0;0;12345\r") << "status"
                                   << "STATE_NORMAL"
                                   << "0000" << qint64(12345);
        // Keyword, state and four flags make six fields. Without the seventh, the position, there
        // must be no record rather than one at position 0.
        QTest::newRow("six fields") << QByteArray("STATUS;STATE_NORMAL;1;0;0;0") << "none"
                                    << ""
                                    << "" << qint64(0);
        // Fields after the seventh are ignored, so a longer record still parses.
        QTest::newRow("extra fields") << QByteArray("STATUS;X;1;1;1;1;-42;extra;more") << "status"
                                      << "X"
                                      << "1111" << qint64(-42);
        // A flag is set by exactly "1". Other text reads as 0 and does not reject the line.
        QTest::newRow("true is not a flag") << QByteArray("STATUS;X;true;0;0;0;5") << "status"
                                            << "X"
                                            << "0000" << qint64(5);
        // A fraction rejects the whole line; it is not cut to 12.
        QTest::newRow("fraction") << QByteArray("STATUS;X;0;0;0;0;12.5") << "none"
                                  << ""
                                  << "" << qint64(0);
        QTest::newRow("empty state") << QByteArray("STATUS;;0;0;0;0;7") << "status"
                                     << ""
                                     << "0000" << qint64(7);
        // Blanks before the keyword are trimmed before the line is classified. Flags 0101 set the
        // second and fourth, fault and end2.
        QTest::newRow("leading blanks")
            << QByteArray("   STATUS;STATE_NORMAL;0;1;0;1;3") << "status"
            << "STATE_NORMAL"
            << "0101" << qint64(3);
        QTest::newRow("lower case") << QByteArray("status;X;0;0;0;0;1") << "none"
                                    << ""
                                    << "" << qint64(0);
        QTest::newRow("not homed") << QByteArray("ERR;NOT_HOMED") << "error"
                                   << ""
                                   << "" << qint64(0);
        QTest::newRow("limit") << QByteArray("ERR;LIMIT") << "error"
                               << ""
                               << "" << qint64(0);
        // The keyword has to start the line; finding ERR somewhere inside is not enough.
        QTest::newRow("XERR") << QByteArray("XERR;NOT_HOMED") << "none"
                              << ""
                              << "" << qint64(0);
        // A bare line feed still yields one line, an empty one, because lines() expects exactly
        // one result for each row.
        QTest::newRow("empty line") << QByteArray("") << "none"
                                    << ""
                                    << "" << qint64(0);
        // Near misses of "1": a leading zero, another digit and a blank on either side all read as
        // 0.
        QTest::newRow("flag 01 2 and blanks") << QByteArray("STATUS;S;01;2; 1;1 ;9") << "status"
                                              << "S"
                                              << "0000" << qint64(9);
        QTest::newRow("empty flags") << QByteArray("STATUS;S;;;;;9") << "status"
                                     << "S"
                                     << "0000" << qint64(9);
        // The position is more lenient than the flags: a blank before it and a plus sign are
        // accepted.
        QTest::newRow("pos with blanks and plus")
            << QByteArray("STATUS;S;0;0;0;0; +17 ") << "status"
            << "S"
            << "0000" << qint64(17);
        // The trailing semicolon does give a seventh field, but an empty one is not a number.
        QTest::newRow("pos empty") << QByteArray("STATUS;S;0;0;0;0;") << "none"
                                   << ""
                                   << "" << qint64(0);
        QTest::newRow("pos letters") << QByteArray("STATUS;S;0;0;0;0;12a") << "none"
                                     << ""
                                     << "" << qint64(0);
        QTest::newRow("pos two signs") << QByteArray("STATUS;S;0;0;0;0;+-5") << "none"
                                       << ""
                                       << "" << qint64(0);
        // One more than the largest int64. It has to be refused, not wrapped or held at the
        // maximum.
        QTest::newRow("pos beyond int64")
            << QByteArray("STATUS;S;0;0;0;0;9223372036854775808") << "none"
            << ""
            << "" << qint64(0);
        // The same digits with a minus sign are exactly the smallest int64, so this one is
        // accepted.
        QTest::newRow("pos int64 min")
            << QByteArray("STATUS;S;0;0;0;0;-9223372036854775808") << "status"
            << "S"
            << "0000" << std::numeric_limits<qint64>::min();
        QTest::newRow("pos underscore") << QByteArray("STATUS;S;0;0;0;0;1_000") << "none"
                                        << ""
                                        << "" << qint64(0);
        // Trimming applies to the ends of the whole line, not to single fields, so the blanks
        // around "A B" survive.
        QTest::newRow("state with blanks kept") << QByteArray("STATUS; A B ;0;0;0;0;1") << "status"
                                                << " A B "
                                                << "0000" << qint64(1);
    }
    void lines() {
        QFETCH(QByteArray, line);
        QFETCH(QString, kind);
        QFETCH(QString, state);
        QFETCH(QString, flags);
        QFETCH(qint64, pos);

        LineAssembler assembler;
        // The added line feed completes the line, so one feed gives one result and nothing waits
        // for a later chunk.
        const auto got = assembler.feed((line + "\n").toStdString());
        QCOMPARE(got.size(), std::size_t(1));
        const std::string& trimmed = got.front();
        const LineKind k = classify_line(trimmed);
        // For errors the text itself is the payload: it must equal the input with blanks trimmed
        // from its ends.
        if (kind == "error") {
            QCOMPARE(k, LineKind::Error);
            QCOMPARE(QByteArray::fromStdString(trimmed), line.trimmed());
            return;
        }
        if (kind == "none") {
            // Two outcomes count as none: the line is classed as Other, or it is classed otherwise
            // but does not parse. Either way the receiver gets no record.
            QVERIFY(k == LineKind::Other || !parse_status_line(trimmed).has_value());
            return;
        }
        QCOMPARE(k, LineKind::Status);
        const auto rec = parse_status_line(trimmed);
        // A failing QVERIFY leaves the slot here, so the accesses through rec below cannot touch
        // an empty optional.
        QVERIFY(rec.has_value());
        QCOMPARE(QString::fromStdString(rec->state), state);
        // Joins the flags in the order of the column, moving, fault, end1, end2; fault and end2
        // alone give "0101".
        const QString got_flags = QString("%1%2%3%4")
                                      .arg(int(rec->moving))
                                      .arg(int(rec->fault))
                                      .arg(int(rec->end1))
                                      .arg(int(rec->end2));
        QCOMPARE(got_flags, flags);
        // QCOMPARE wants the same type on both sides, and std::int64_t and qint64 can be different
        // types of the same width.
        QCOMPARE(qint64(rec->pos), pos);
    }

    void assembler_chunks() {
        LineAssembler a;
        // Two lines in one chunk.
        auto l = a.feed("STATUS;A;0;0;0;0;1\nSTATUS;B;0;0;0;0;2\n");
        QCOMPARE(l.size(), std::size_t(2));
        QCOMPARE(l[0], std::string("STATUS;A;0;0;0;0;1"));
        QCOMPARE(l[1], std::string("STATUS;B;0;0;0;0;2"));
        // A line split over two chunks gives one line when its line feed arrives.
        QVERIFY(a.feed("STATUS;C;0;0").empty());
        // "STATUS;C;0;0" is 12 bytes; they wait in the assembler for the rest of the line.
        QCOMPARE(a.buffered(), std::size_t(12));
        // This chunk finishes the waiting line, whose CR is removed, and starts another: the 4
        // bytes of "STAT" remain buffered.
        l = a.feed(";0;0;3\r\nSTAT");
        QCOMPARE(l.size(), std::size_t(1));
        QCOMPARE(l[0], std::string("STATUS;C;0;0;0;0;3"));
        QCOMPARE(a.buffered(), std::size_t(4));
    }

    void invalid_utf8_dropped() {
        LineAssembler a;
        // Invalid bytes are removed and the text around them joins up: "STAT" and "US" become
        // STATUS again, and a lone lead byte leaves the state empty.
        const auto l = a.feed(std::string("STAT\xff\xfeUS;\xc3;0;0;0;0;5\n", 22));
        QCOMPARE(l.size(), std::size_t(1));
        QCOMPARE(l[0], std::string("STATUS;;0;0;0;0;5"));
        // Valid multi-byte text passes unchanged.
        QCOMPARE(drop_invalid_utf8("f\xc3\xa4hrt"), std::string("f\xc3\xa4hrt"));
        // Surrogates and overlong forms are not UTF-8.
        QCOMPARE(drop_invalid_utf8("a\xed\xa0\x80z"), std::string("az"));
        // C0 AF is a two-byte spelling of "/". Both bytes go, so no slash appears in the result.
        QCOMPARE(drop_invalid_utf8("a\xc0\xafz"), std::string("az"));
        // A character split between chunks is lost on both sides.
        QCOMPARE(drop_invalid_utf8("x\xc3"), std::string("x"));
        QCOMPARE(drop_invalid_utf8("\xa4y"), std::string("y"));
    }

    // One step of the UTF-8 reader shared by the receiver and the project file.
    void utf8_steps_data() {
        // For a bad sequence, length is the number of bytes to skip: the part that was still a
        // possible start of a character, and at least 1, so a reader looping over the text moves
        // on.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ascii") << QByteArray("A") << 0 << 1 << true;
        QTest::newRow("two bytes") << QByteArray("\xc3\xa4") << 0 << 2 << true;
        QTest::newRow("three bytes") << QByteArray("\xe2\x82\xac") << 0 << 3 << true;
        QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x98\x80") << 0 << 4 << true;
        QTest::newRow("after ascii") << QByteArray("a\xe2\x82\xac") << 1 << 3 << true;
        QTest::newRow("highest") << QByteArray("\xf4\x8f\xbf\xbf") << 0 << 4 << true;
        // C0 cannot start a character, so one byte is skipped. In the next rows the second byte is
        // already outside the range its lead allows, which also gives 1.
        QTest::newRow("overlong 2") << QByteArray("\xc0\xaf") << 0 << 1 << false;
        QTest::newRow("overlong 3") << QByteArray("\xe0\x80\x80") << 0 << 1 << false;
        QTest::newRow("overlong 4") << QByteArray("\xf0\x8f\xbf\xbf") << 0 << 1 << false;
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << 0 << 1 << false;
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << 0 << 1 << false;
        QTest::newRow("F5") << QByteArray("\xf5\x80\x80\x80") << 0 << 1 << false;
        QTest::newRow("lone continuation") << QByteArray("\x80") << 0 << 1 << false;
        // E2 82 is a proper start of a three-byte character, so both bytes are skipped as one
        // step.
        QTest::newRow("cut after 2 of 3") << QByteArray("\xe2\x82") << 0 << 2 << false;
        // The literal is split because a hex escape takes as many hex digits as follow: "\x82A"
        // would be read as a single escape. The A is not part of the skipped length 2.
        QTest::newRow("broken third byte") << QByteArray("\xe2\x82"
                                                         "A")
                                           << 0 << 2 << false;
        QTest::newRow("broken fourth byte") << QByteArray("\xf0\x9f\x98"
                                                          "A")
                                            << 0 << 3 << false;
        // The step starts at offset 1, on the last byte. The reader must notice the end of the
        // text instead of looking for a second byte.
        QTest::newRow("lead at the end") << QByteArray("x\xc3") << 1 << 1 << false;
    }
    void utf8_steps() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, at);
        QFETCH(int, length);
        QFETCH(bool, valid);
        const Utf8Step step = utf8_step(
            std::string_view(bytes.constData(), std::size_t(bytes.size())), std::size_t(at));
        QCOMPARE(step.length, std::size_t(length));
        QCOMPARE(step.valid, valid);
    }

    void int64_range() {
        // The range is half open: the negative end fits, the positive end does not. nextafter
        // gives the closest double beside each end, so a bound off by a single step would fail.
        QVERIFY(fits_int64(-INT64_RANGE_END));
        QVERIFY(!fits_int64(INT64_RANGE_END));
        QVERIFY(fits_int64(std::nextafter(INT64_RANGE_END, 0.0)));
        QVERIFY(!fits_int64(std::nextafter(-INT64_RANGE_END, -1e300)));
        // Comparisons with NaN are false, so a check written as "not below and not above" would
        // let it through.
        QVERIFY(!fits_int64(std::numeric_limits<double>::quiet_NaN()));
        QCOMPARE(INT64_LARGEST, std::numeric_limits<std::int64_t>::max());
    }

    void overlong_line_discarded() {
        // A bound of 16 counts the text without its line feed: 16 characters pass, 17 are
        // discarded.
        LineAssembler a(16);
        // Exactly at the bound is still a line.
        auto l = a.feed("0123456789abcdef\n");
        QCOMPARE(l.size(), std::size_t(1));
        // Above the bound in one chunk: discarded, next line read.
        l = a.feed("0123456789abcdefg\nERR;X\n");
        QCOMPARE(l.size(), std::size_t(1));
        QCOMPARE(l[0], std::string("ERR;X"));
        // Above the bound over many chunks: the buffer never exceeds the bound.
        for (int i = 0; i < 100; ++i) {
            // Seven bytes at a time gives 7, 14, then 21, so the third feed crosses the bound.
            // Later chunks must be dropped without being stored.
            QVERIFY(a.feed("XXXXXXX").empty());
            QVERIFY(a.buffered() <= 16);
        }
        // Discarding lasts until the next line feed. The tail therefore belongs to the long line
        // and is lost, and ERR;Y is the first line read again.
        QVERIFY(a.discarding());
        l = a.feed("tail of the long line\nERR;Y\n");
        QCOMPARE(l.size(), std::size_t(1));
        QCOMPARE(l[0], std::string("ERR;Y"));
        QVERIFY(!a.discarding());
        QCOMPARE(a.buffered(), std::size_t(0));
    }

    void default_bound_is_4096() {
        LineAssembler a;
        QCOMPARE(a.max_line(), std::size_t(4096));
        const std::string big(5000, 'A');
        // 5000 bytes without a line feed exceed 4096, so the buffer is emptied at once. The line
        // feed that follows ends the discarded line and does not produce an empty one.
        QVERIFY(a.feed(big).empty());
        QCOMPARE(a.buffered(), std::size_t(0));
        const auto l = a.feed("\nERR;after\n");
        QCOMPARE(l.size(), std::size_t(1));
        QCOMPARE(l[0], std::string("ERR;after"));
    }

    void commands_fixed() {
        // These are exact wire bytes. The letter's case alone tells start from end of a movement,
        // and home and service carry a line feed while the others do not.
        QCOMPARE(CMD_STOP, std::string_view("S"));
        QCOMPARE(CMD_UP_START, std::string_view("U"));
        QCOMPARE(CMD_UP_END, std::string_view("u"));
        QCOMPARE(CMD_DOWN_START, std::string_view("D"));
        QCOMPARE(CMD_DOWN_END, std::string_view("d"));
        QCOMPARE(CMD_RESET, std::string_view("Q"));
        QCOMPARE(CMD_HOME, std::string_view("H\n"));
        QCOMPARE(CMD_SERVICE, std::string_view("L\n"));
    }

    void speed_data() {
        // The speed is held between 0.05 and 1.10 and then written with two decimals: 1.105 is cut
        // to 1.10 by the bound, 0.999 becomes 1.00 by rounding.
        QTest::addColumn<double>("speed");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("default") << 1.0 << QByteArray("V1.00\n");
        QTest::newRow("0.01 clamps") << 0.01 << QByteArray("V0.05\n");
        QTest::newRow("5 clamps") << 5.0 << QByteArray("V1.10\n");
        QTest::newRow("0.5") << 0.5 << QByteArray("V0.50\n");
        QTest::newRow("0.75") << 0.75 << QByteArray("V0.75\n");
        QTest::newRow("-3") << -3.0 << QByteArray("V0.05\n");
        QTest::newRow("1.105") << 1.105 << QByteArray("V1.10\n");
        QTest::newRow("0.999") << 0.999 << QByteArray("V1.00\n");
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << QByteArray("V1.10\n");
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << QByteArray("V0.05\n");
    }
    void speed() {
        QFETCH(double, speed);
        QFETCH(QByteArray, bytes);
        QCOMPARE(QByteArray::fromStdString(encode_speed(speed)), bytes);
        // Created after the first comparison, so the same call is checked under both locales.
        // Where the locale is missing, the second check is left out.
        test::GermanLocale de;
        if (de.active())
            QCOMPARE(QByteArray::fromStdString(encode_speed(speed)), bytes);
    }

    void go_to_data() {
        QTest::addColumn<qint64>("steps");
        QTest::addColumn<QByteArray>("bytes");
        // The row names give centimetres, the encoder takes steps: 98765 / 12.5 is 7901.2 steps
        // per centimetre, which gives -7901 for -1 cm.
        QTest::newRow("12.5 cm") << qint64(98765) << QByteArray("G98765\n");
        QTest::newRow("0") << qint64(0) << QByteArray("G0\n");
        QTest::newRow("-1 cm") << qint64(-7901) << QByteArray("G-7901\n");
        QTest::newRow("large") << qint64(1234567890123) << QByteArray("G1234567890123\n");
        // The smallest int64 has no positive counterpart, so an encoder that negates first and
        // adds the sign afterwards would overflow.
        QTest::newRow("min") << std::numeric_limits<qint64>::min()
                             << QByteArray("G-9223372036854775808\n");
    }
    void go_to() {
        QFETCH(qint64, steps);
        QFETCH(QByteArray, bytes);
        QCOMPARE(QByteArray::fromStdString(encode_goto(steps)), bytes);
        test::GermanLocale de;
        if (de.active())
            QCOMPARE(QByteArray::fromStdString(encode_goto(steps)), bytes);
    }

    void german_locale_active_somewhere() {
        test::GermanLocale de;
        // speed() and go_to() pass silently without the locale; the skip here makes its absence
        // visible in the test report.
        if (!de.active())
            QSKIP("de_DE.UTF-8 locale not installed");
        QCOMPARE(QByteArray::fromStdString(encode_speed(0.75)), QByteArray("V0.75\n"));
        const auto rec = parse_status_line("STATUS;S;0;0;0;0;-42");
        QVERIFY(rec.has_value());
        QCOMPARE(qint64(rec->pos), qint64(-42));
    }
};

// Runs with a QCoreApplication, so this test needs no display.
QTEST_GUILESS_MAIN(TestProtocol)
#include "test_protocol.moc"
