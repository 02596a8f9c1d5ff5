// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// How much of a text from outside is laid out on the screen: lines folded at
// 10 000 UTF-16 code units, grapheme clusters cut at 32, never inside a surrogate
// pair or a cluster, at most 20 000 lines; one-line texts cut at their length
// with "…".

#include "core/shown_text.h"

#include <QTest>
#include <QTextBoundaryFinder>

#include <memory>
#include <string_view>

using namespace zachs;

namespace {

QString rep(const QString& piece, int times) {
    return piece.repeated(times);
}
QString x(int n) {
    return rep(QStringLiteral("x"), n);
}
// A character of any plane as UTF-16.
QString ch(char32_t c) {
    return QString::fromUcs4(&c, 1);
}
// "a" with `marks` combining acute accents: one cluster of marks + 1 units.
QString accented(int marks) {
    return QStringLiteral("a") + rep(ch(0x301), marks);
}
const QString MARK = ch(SHOWN_CUT_MARK);
const QString PS = ch(0x2029); // paragraph separator
const QString LS = ch(0x2028); // line separator
const QString EMOJI = ch(0x1F600);

std::u16string_view view(const QString& s) {
    return {reinterpret_cast<const char16_t*>(s.utf16()), std::size_t(s.size())};
}

// The cluster ends a finder gives: "grapheme" the toolkit's grapheme clusters, as
// the panel asks for them; the others as a careless finder might answer.
ClusterEnd finder(const QString& kind, const QString& text) {
    if (kind == QLatin1String("grapheme")) {
        auto f = std::make_shared<QTextBoundaryFinder>(QTextBoundaryFinder::Grapheme, text);
        return [f](std::size_t start) {
            f->setPosition(qsizetype(start));
            return std::size_t(f->toNextBoundary());
        };
    }
    if (kind == QLatin1String("each unit")) // also between the halves of a pair
        return [](std::size_t start) { return start + 1; };
    if (kind == QLatin1String("all one")) // the whole text one cluster
        return [text](std::size_t) { return std::size_t(text.size()); };
    if (kind == QLatin1String("not after start")) // stands still
        return [](std::size_t start) { return start; };
    // Beyond the end of the text.
    return [text](std::size_t) { return std::size_t(text.size()) + 7; };
}

// The lines of a text as the box makes paragraphs of it.
QStringList lines_of(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& end : {QStringLiteral("\r"), PS, ch(0xFDD0), ch(0xFDD1)})
        t.replace(end, QStringLiteral("\n"));
    return t.split(QLatin1Char('\n'));
}

// The longest grapheme cluster of a text, by the toolkit's finder.
qsizetype longest_cluster(const QString& text) {
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
    qsizetype longest = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype next = f.toNextBoundary();
        longest = std::max(longest, next - at);
        at = next;
    }
    return longest;
}

} // namespace

class TestShownText : public QObject {
    Q_OBJECT
private slots:
    // `shown`: the text on the screen (the text itself when not shortened).
    void many_lines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("finder");
        QTest::addColumn<bool>("shortened");
        QTest::addColumn<QString>("shown");
        const QString g = QStringLiteral("grapheme");
        QTest::newRow("empty") << QString() << g << false << QString();
        QTest::newRow("ordinary notes")
            << QStringLiteral("Düse 2 prüfen\r\nAbstand A = 3 mm\n\n\tEnde ") << g << false
            << QStringLiteral("Düse 2 prüfen\r\nAbstand A = 3 mm\n\n\tEnde ");
        QTest::newRow("line of exactly the limit") << x(10000) << g << false << x(10000);
        QTest::newRow("one unit over the limit") << x(10001) << g << true << x(10000) + "\n" + "x";
        QTest::newRow("folded twice")
            << x(25000) << g << true << x(10000) + "\n" + x(10000) + "\n" + x(5000);
        QTest::newRow("fold of two limits exactly")
            << x(20000) << g << true << x(10000) + "\n" + x(10000);
        // Each line end starts a new line; the count starts again after it.
        for (const auto& [name, end] :
             {std::pair{"LF", QStringLiteral("\n")}, std::pair{"CR", QStringLiteral("\r")},
              std::pair{"CR LF", QStringLiteral("\r\n")}, std::pair{"U+2029", PS},
              std::pair{"U+FDD0", ch(0xFDD0)}, std::pair{"U+FDD1", ch(0xFDD1)}}) {
            QTest::newRow(qPrintable(QStringLiteral("two full lines, %1").arg(name)))
                << x(10000) + end + x(10000) << g << false << x(10000) + end + x(10000);
            QTest::newRow(qPrintable(QStringLiteral("long lines folded, %1 kept").arg(name)))
                << x(10001) + end + x(10002) << g << true
                << x(10000) + "\n" + "x" + end + x(10000) + "\n" + "xx";
            QTest::newRow(qPrintable(QStringLiteral("%1 at the start and the end").arg(name)))
                << end + x(10001) + end << g << true << end + x(10000) + "\n" + "x" + end;
        }
        // At most 20 000 lines in full, then one line with the mark.
        const QString lines = rep(QStringLiteral("x\n"), 19999);
        QTest::newRow("20 000 lines") << lines + "y" << g << false << lines + "y";
        QTest::newRow("20 000 lines and a line end") << lines + "y\n"
                                                     << g << false << lines + "y\n";
        QTest::newRow("20 001 lines") << lines + "y\nz" << g << true << lines + "y\n" + MARK;
        QTest::newRow("20 001 lines, CR LF") << rep(QStringLiteral("x\r\n"), 20000) + "z" << g
                                             << true << rep(QStringLiteral("x\r\n"), 20000) + MARK;
        QTest::newRow("a million lines") << rep(QStringLiteral("\n"), 1000000) << g << true
                                         << rep(QStringLiteral("\n"), 20000) + MARK;
        QTest::newRow("folded lines count")
            << lines + x(10001) << g << true << lines + x(10000) + "\n" + MARK;
        QTest::newRow("folded lines count, last one fits")
            << rep(QStringLiteral("x\n"), 19998) + x(10001) << g << true
            << rep(QStringLiteral("x\n"), 19998) + x(10000) + "\n" + "x";
        // The box lays a paragraph out in one piece, also across U+2028.
        QTest::newRow("U+2028 does not end a line")
            << x(6000) + LS + x(6000) << g << true << x(6000) + LS + x(3999) + "\n" + x(2001);
        QTest::newRow("U+2028 within the limit")
            << x(4999) + LS + x(5000) << g << false << x(4999) + LS + x(5000);
        // A surrogate pair at the fold goes whole to the next piece.
        QTest::newRow("pair across the fold")
            << x(9999) + EMOJI << g << true << x(9999) + "\n" + EMOJI;
        QTest::newRow("pair ends at the limit") << x(9998) + EMOJI << g << false << x(9998) + EMOJI;
        QTest::newRow("pair across the fold, finder splits pairs")
            << x(9999) + EMOJI + "y" << QStringLiteral("each unit") << true
            << x(9999) + "\n" + EMOJI + "y";
        // A cluster goes whole to the next piece.
        QTest::newRow("cluster across the fold")
            << x(9998) + accented(3) << g << true << x(9998) + "\n" + accented(3);
        // Clusters.
        QTest::newRow("cluster of exactly the limit") << accented(31) << g << false << accented(31);
        QTest::newRow("cluster one over the limit")
            << accented(32) << g << true << accented(30) + MARK;
        QTest::newRow("letter with 5000 marks, text around")
            << "vor " + accented(5000) + "b nach" << g << true
            << "vor " + accented(30) + MARK + "b nach";
        QTest::newRow("cut would split a pair")
            << accented(29) + ch(0x1D167) + rep(ch(0x301), 5) << g << true << accented(29) + MARK;
        QTest::newRow("pair ends at the cut") << accented(28) + ch(0x1D167) + rep(ch(0x301), 5) << g
                                              << true << accented(28) + ch(0x1D167) + MARK;
        // 20 faces joined by ZWJ: 59 units, one cluster.
        const QString zwj_face = EMOJI + ch(0x200D);
        QTest::newRow("emoji ZWJ sequence")
            << rep(zwj_face, 19) + EMOJI << g << true << rep(zwj_face, 10) + MARK;
        QTest::newRow("cut cluster before CR LF")
            << accented(40) + "\r\n" + accented(2) << g << true
            << accented(30) + MARK + "\r\n" + accented(2);
        QTest::newRow("marks after a line end")
            << "\n" + rep(ch(0x301), 40) << g << true << "\n" + rep(ch(0x301), 31) + MARK;
        // Cut clusters count with their shown length: 400 cut clusters of 32 units
        // are 12 800 units, folded after 312 of them.
        QTest::newRow("many long clusters on one line")
            << rep(accented(999), 400) << g << true
            << rep(accented(30) + MARK, 312) + "\n" + rep(accented(30) + MARK, 88);
        // A careless finder: clusters never reach over a line end, never end
        // inside a pair, never stand still, never end beyond the text.
        QTest::newRow("one cluster over line ends")
            << accented(5) + "\n" + accented(5) << QStringLiteral("all one") << false
            << accented(5) + "\n" + accented(5);
        QTest::newRow("finder stands still")
            << x(10001) + EMOJI << QStringLiteral("not after start") << true
            << x(10000) + "\n" + "x" + EMOJI;
        QTest::newRow("finder beyond the end")
            << EMOJI + x(10000) << QStringLiteral("beyond the end") << true
            << EMOJI + x(9998) + "\n" + "xx";
    }
    void many_lines() {
        QFETCH(QString, text);
        QFETCH(QString, finder);
        QFETCH(bool, shortened);
        QFETCH(QString, shown);
        const ShownText r = shown_text(view(text), ::finder(finder, text));
        QCOMPARE(r.shortened, shortened);
        const QString on_screen =
            r.shortened ? QString::fromUtf16(r.text.data(), qsizetype(r.text.size())) : text;
        QVERIFY(r.shortened || r.text.empty());
        QCOMPARE(on_screen.size(), shown.size());
        QCOMPARE(on_screen, shown);
        // Whatever the finder said, what is shown keeps the limits.
        const QStringList lines = lines_of(on_screen);
        QVERIFY(lines.size() <= qsizetype(SHOWN_LINES_MAX) + 1);
        for (const QString& line : lines)
            QVERIFY2(line.size() <= qsizetype(SHOWN_LINE_MAX),
                     qPrintable(QString::number(line.size())));
        QVERIFY(longest_cluster(on_screen) <= qsizetype(SHOWN_CLUSTER_MAX));
    }

    void one_line_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max_units"); // 0: the default, SHOWN_LINE_MAX
        QTest::addColumn<bool>("shortened");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << QString() << 0 << false << QString();
        QTest::newRow("a state") << QStringLiteral("STATE_NORMAL") << 0 << false
                                 << QStringLiteral("STATE_NORMAL");
        QTest::newRow("exactly the default") << x(10000) << 0 << false << x(10000);
        QTest::newRow("one over the default") << x(10001) << 0 << true << x(9999) + MARK;
        QTest::newRow("4 MiB") << x(4 * 1024 * 1024) << 0 << true << x(9999) + MARK;
        QTest::newRow("exactly 5")
            << QStringLiteral("abcde") << 5 << false << QStringLiteral("abcde");
        QTest::newRow("6 into 5") << QStringLiteral("abcdef") << 5 << true
                                  << QStringLiteral("abcd") + MARK;
        QTest::newRow("pair at the end fits")
            << QStringLiteral("abc") + EMOJI << 5 << false << QStringLiteral("abc") + EMOJI;
        QTest::newRow("pair would be split")
            << QStringLiteral("abc") + EMOJI + "d" << 5 << true << QStringLiteral("abc") + MARK;
        QTest::newRow("cluster would be split")
            << QStringLiteral("ab") + accented(2) + "c" << 5 << true << QStringLiteral("ab") + MARK;
        QTest::newRow("line ends are characters")
            << QStringLiteral("a\r\nb\nc") << 6 << false << QStringLiteral("a\r\nb\nc");
        QTest::newRow("line ends count")
            << QStringLiteral("a\n\n\n\n\nb") << 6 << true << QStringLiteral("a\n\n\n\n") + MARK;
        QTest::newRow("only room for the mark") << QStringLiteral("ab") << 1 << true << MARK;
        QTest::newRow("controller line with marks")
            << "ERR;" + accented(2040) << 0 << true << "ERR;" + accented(30) + MARK;
        QTest::newRow("clusters cut, then the length")
            << rep(accented(40), 3) << 70 << true << rep(accented(30) + MARK, 2) + MARK;
        QTest::newRow("cut clusters fit exactly")
            << rep(accented(40), 2) << 64 << true << rep(accented(30) + MARK, 2);
        QTest::newRow("cut cluster and the rest fit")
            << "ab" + accented(40) + "c" << 35 << true << "ab" + accented(30) + MARK + "c";
        QTest::newRow("cut cluster fits, the rest not")
            << "ab" + accented(40) + "c" << 34 << true << "ab" + MARK;
    }
    void one_line() {
        QFETCH(QString, text);
        QFETCH(int, max_units);
        QFETCH(bool, shortened);
        QFETCH(QString, shown);
        const ClusterEnd ends = finder(QStringLiteral("grapheme"), text);
        const ShownText r = max_units ? shown_line(view(text), ends, std::size_t(max_units))
                                      : shown_line(view(text), ends);
        QCOMPARE(r.shortened, shortened);
        QVERIFY(r.shortened || r.text.empty());
        const QString on_screen =
            r.shortened ? QString::fromUtf16(r.text.data(), qsizetype(r.text.size())) : text;
        QCOMPARE(on_screen, shown);
        QVERIFY(on_screen.size() <= (max_units ? max_units : qsizetype(SHOWN_LINE_MAX)));
        QVERIFY(longest_cluster(on_screen) <= qsizetype(SHOWN_CLUSTER_MAX));
    }
};

QTEST_MAIN(TestShownText)
#include "test_shown_text.moc"
