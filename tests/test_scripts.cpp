// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// Texts in every script and plane: a project file's notes and a state text from
// the controller hold characters the panel's fonts lack (emoji, CJK, right-to-left
// scripts, symbols, characters beyond the first plane, private-use characters, and
// characters no font has). The toolkit then searches the installed fonts for one
// that has them; whatever it finds, the window shows, paints and keeps the text as
// it came. On Windows this runs with the windows platform and the machine's fonts
// (packaging/windows/test.sh), where the search reaches the system's font engine.

#include "core/protocol.h"
#include "gui/zachs_gui.h"
#include "testkit/gui_helpers.h"
#include "testkit/panel_face.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace zachs;
using namespace zachs::testkit;

namespace {
QString ucs4(std::initializer_list<char32_t> points) {
    QString s;
    for (char32_t c : points)
        s += QString::fromUcs4(&c, 1);
    return s;
}

// Writes a project file whose notes are `notes`, as a real file.
bool write_project(const QString& path, const QString& notes) {
    QJsonObject o;
    o.insert(QStringLiteral("created"), QStringLiteral("2026-12-18 10:00:00"));
    o.insert(QStringLiteral("notes"), notes);
    o.insert(QStringLiteral("speed_cm_s"), QStringLiteral("1.00"));
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(o).toJson()) > 0 && f.flush();
}
} // namespace

class TestScripts : public QObject {
    Q_OBJECT
private slots:
#ifdef _WIN32
    // The fonts the system offers this program, among them those the test run
    // expects (ZACHS_EXPECT_FONTS, families separated by commas; packaging/windows/test.sh
    // names Noto Color Emoji when the machine has it): the texts below then reach
    // them in the search for a font that has a character.
    void fonts_on_offer() {
        const QStringList families = QFontDatabase::families();
        qInfo("%d font families offered: %s", int(families.size()),
              qPrintable(families.join(QStringLiteral(", "))));
        QVERIFY(!families.isEmpty());
        const QStringList expected =
            qEnvironmentVariable("ZACHS_EXPECT_FONTS").split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& family : expected)
            QVERIFY2(families.contains(family.trimmed(), Qt::CaseInsensitive),
                     qPrintable(family + QStringLiteral(" is not offered")));
    }
#endif

    void texts_in_every_script_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("emoji") << ucs4({0x1F600, 0x1F5D1, 0x1F680, 0x2764, 0xFE0F});
        QTest::newRow("emoji sequences") << ucs4({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467, 0x20,
                                                  0x1F1E9, 0x1F1EA, 0x20, 0x1F44D, 0x1F3FD});
        QTest::newRow("CJK") << QString::fromUtf8("漢字 かな カナ 한글 中文");
        QTest::newRow("right to left") << QString::fromUtf8("עברית العربية");
        QTest::newRow("Indic and Thai") << QString::fromUtf8("हिन्दी தமிழ் ไทย");
        QTest::newRow("symbols") << QString::fromUtf8("⚠ ∑ ★ ☢ ⌀ ℃ ± ♻ ⏏");
        QTest::newRow("beyond the first plane")
            << ucs4({0x1D400, 0x1D538, 0x10348, 0x1F0A1, 0x20000});
        QTest::newRow("private use") << ucs4({0xE000, 0xF8FF, 0xF0000, 0x100000});
        // Scripts hardly any PC has a font for, and code points no font has.
        QTest::newRow("no font has them") << ucs4({0x12000, 0x13000, 0x1E900, 0x10FFFD, 0x2FFFD});
        QTest::newRow("combining marks") << ucs4({0x61, 0x301, 0x323, 0x20DD, 0x6F, 0x336});
        QTest::newRow("everything") << QString::fromUtf8("Z-Achse 漢字 עברית ⚠ ") +
                                           ucs4({0x1F5D1, 0x1D400, 0xE000, 0x12000});
    }

    // The notes of a project loaded from a file, and the same text as the state the
    // controller reports, shown as they came and painted.
    void texts_in_every_script() {
        QFETCH(QString, text);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Projekt.json"));
        QVERIFY(write_project(path, text));

        RecordingDialogs dialogs;
        dialogs.open_answers << path;
        ZAchsGUI gui(&dialogs);
        gui.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gui));
        gui.load_project();
        QCOMPARE(dialogs.last_title(), QStringLiteral("Geladen"));

        auto* notes = find<QPlainTextEdit>(&gui, "notes_text");
        QCOMPARE(notes->toPlainText(), text);

        StatusRecord r;
        r.state = text.toStdString();
        r.timestamp = wall_clock_seconds();
        gui.update_status_gui(r);
        auto* state = find<QLabel>(&gui, "label_state");
        QCOMPARE(state->text(), text);

        // Painting lays the text out with every font it needs: the window, the
        // notes and the state field as they are drawn on the screen.
        QApplication::processEvents();
        QVERIFY(!gui.grab().isNull());
        const QImage shown = state->grab().toImage();
        const QString size = QStringLiteral("state field %1x%2, hint %3x%4")
                                 .arg(state->width())
                                 .arg(state->height())
                                 .arg(state->sizeHint().width())
                                 .arg(state->sizeHint().height());
        QVERIFY2(!shown.isNull(), qPrintable(size));
        QVERIFY2(state->sizeHint().width() > 0, qPrintable(size));
        QVERIFY(!notes->viewport()->grab().isNull());
        QVERIFY(gui.isVisible());
    }
};

QTEST_MAIN(TestScripts)
#include "test_scripts.moc"
