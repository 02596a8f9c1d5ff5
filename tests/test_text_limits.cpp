// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// The toolkit's side of the limits on shown text: the grapheme clusters are found
// window by window, and give what the finder over the whole text gives, also for
// clusters across a window's edge and clusters longer than a window.

#include "core/shown_text.h"
#include "widgets/text_limits.h"

#include <QTest>
#include <QTextBoundaryFinder>

#include <memory>

using namespace zachs;

namespace {

QString ch(char32_t c) {
    return QString::fromUcs4(&c, 1);
}
const QString MARK = ch(SHOWN_CUT_MARK);

// What core shows with the clusters of one finder over the whole text.
ShownText with_whole_finder(const QString& text, bool one_line, std::size_t max_units) {
    auto finder = std::make_shared<QTextBoundaryFinder>(QTextBoundaryFinder::Grapheme, text);
    const ClusterEnd ends = [finder](std::size_t start) {
        finder->setPosition(qsizetype(start));
        return std::size_t(finder->toNextBoundary());
    };
    const std::u16string_view view(reinterpret_cast<const char16_t*>(text.utf16()),
                                   std::size_t(text.size()));
    return one_line ? shown_line(view, ends, max_units) : shown_text(view, ends);
}

QString qt(const ShownText& shown, const QString& text) {
    return shown.shortened ? QString::fromUtf16(shown.text.data(), qsizetype(shown.text.size()))
                           : text;
}

} // namespace

class TestTextLimits : public QObject {
    Q_OBJECT
private slots:
    void same_as_whole_finder_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shortened");
        const QString flag = ch(0x1F1E9) + ch(0x1F1EA); // two regional indicators
        const QString family = ch(0x1F468) + ch(0x200D) + ch(0x1F469) + ch(0x200D) + ch(0x1F467);
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("short") << QStringLiteral("Düse 2 prüfen") << false;
        // Regional indicators pair up from where a run of them starts: odd
        // offsets move the pairs across the windows' edges.
        QTest::newRow("flags") << flag.repeated(5000) << true;
        QTest::newRow("flags, one letter before") << "x" + flag.repeated(5000) << true;
        QTest::newRow("families") << family.repeated(3000) << true;
        QTest::newRow("families, three letters before") << "xyz" + family.repeated(3000) << true;
        // A cluster longer than a window, and two of them, and one at an edge.
        QTest::newRow("a letter with 10 000 marks") << "a" + QString(10000, QChar(0x301)) << true;
        QTest::newRow("two letters with 5 000 marks")
            << ("a" + QString(5000, QChar(0x301))).repeated(2) << true;
        QTest::newRow("marks across the first edge")
            << QString(4090, QLatin1Char('x')) + "a" + QString(40, QChar(0x301)) + "b" << true;
        QTest::newRow("CR LF on the first edge")
            << QString(4095, QLatin1Char('x')) + "\r\n" + QString(8000, QLatin1Char('y')) << false;
        QTest::newRow("Hangul syllables of jamo")
            << (ch(0x1100) + ch(0x1161) + ch(0x11A8)).repeated(3000) << false;
        QTest::newRow("Hangul, one cluster of 5 000 jamo") << QString(5000, QChar(0x1100)) << true;
        QTest::newRow("Thai") << QString::fromUtf8("ภาษาไทยเป็นภาษาที่มีระดับเสียง").repeated(1000)
                              << true;
        QTest::newRow("surrogate pairs on the edges")
            << "x" + ch(0x1D400).repeated(4000) + ch(0x301) << false;
    }
    void same_as_whole_finder() {
        QFETCH(QString, text);
        QFETCH(bool, shortened);
        const LimitedText many = limit_text(text);
        QCOMPARE(many.shortened, shortened);
        const ShownText whole = with_whole_finder(text, false, 0);
        QCOMPARE(whole.shortened, shortened);
        QCOMPARE(many.text, qt(whole, text));
        // One line, cut at 5 000 and at the default.
        for (const std::size_t max_units : {std::size_t(5000), SHOWN_LINE_MAX}) {
            const QString line = limit_line(text, max_units);
            QCOMPARE(line, qt(with_whole_finder(text, true, max_units), text));
            QVERIFY(line.size() <= qsizetype(max_units));
        }
    }

    // Where the finder is never asked: texts too short to break a limit.
    void short_texts_as_they_are() {
        QCOMPARE(limit_line(QStringLiteral("STATE_NORMAL")), QStringLiteral("STATE_NORMAL"));
        QCOMPARE(limit_line(QStringLiteral("abcdef"), 4), QStringLiteral("abc") + MARK);
        QCOMPARE(limit_text(QString()).shortened, false);
    }
};

QTEST_MAIN(TestTextLimits)
#include "test_text_limits.moc"
