// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// The operator's manual (docs/manual/) against the program: the text of the
// built PDF must hold every message box (title and every fixed part of its
// text), every caption the window, its menus and the about dialog show, every
// caption of the lamps and lights, every key, and the program's version and
// maker. A text added to the panel without its entry in the manual fails here.
//
// ZACHS_MANUAL_TEXT is the PDF's text (pdftotext, written by the build).

#include "core/indicators.h"
#include "core/usb_watchdog.h"
#include "gui/messages.h"
#include "testkit/panel_fixture.h"
#include "widgets/round_button.h"
#include "widgets/settings.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <chrono>

using namespace zachs;

namespace {

// Where a line of the PDF ends in a hyphen, the word may go on in the next
// line (hyphenation) or the hyphen may be the word's own ("Programm-\nInfo").
constexpr QChar BREAK = QChar(0x2027);

QString manual_text() {
    QFile file(QStringLiteral(ZACHS_MANUAL_TEXT));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll()).normalized(QString::NormalizationForm_KC);
    text.replace(QRegularExpression(QStringLiteral("-[ \\t]*\\n")), QString(BREAK));
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// Whether `needle` stands in the prepared text: blanks and line ends do not
// count, a line may be broken after a hyphen or hyphenated anywhere.
bool holds(const QString& haystack, const QString& needle) {
    QString compact = needle.normalized(QString::NormalizationForm_KC);
    compact.remove(QRegularExpression(QStringLiteral("\\s")));
    if (compact.isEmpty())
        return true;
    const QString soft = QRegularExpression::escape(QString(BREAK)) + QStringLiteral("?");
    // Character by character (a sign beyond the BMP is one character, two
    // UTF-16 units).
    QString pattern;
    const QList<uint> characters = compact.toUcs4();
    for (qsizetype i = 0; i < characters.size(); ++i) {
        if (i > 0)
            pattern += soft;
        const char32_t c = characters[i];
        if (c == U'-')
            pattern += QStringLiteral("[-") + QRegularExpression::escape(QString(BREAK)) +
                       QStringLiteral("]");
        else
            pattern += QRegularExpression::escape(QString::fromUcs4(&c, 1));
    }
    return haystack.contains(QRegularExpression(pattern));
}

// A caption as the manual writes it: one line.
QString one_line(QString text) {
    return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
}

// Texts a label shows that are values, not captions: numbers, "-", the file
// name field, the footer (the maker and the address are checked apart).
bool is_caption(const QLabel* label) {
    const QString text = label->text().trimmed();
    static const QRegularExpression number(QStringLiteral("^-?[0-9.,]*$"));
    return !text.isEmpty() && !number.match(text).hasMatch() &&
           label->objectName() != QLatin1String("footer");
}

void add_widget_texts(QWidget* root, QSet<QString>& texts) {
    for (const auto* box : root->findChildren<QGroupBox*>())
        texts << one_line(box->title());
    for (const auto* label : root->findChildren<QLabel*>())
        if (is_caption(label))
            texts << one_line(label->text());
    for (const auto* button : root->findChildren<QAbstractButton*>())
        if (!button->text().isEmpty())
            texts << one_line(button->text());
    for (const auto* button : root->findChildren<RoundButton*>())
        texts << one_line(button->caption());
}

} // namespace

class TestManual : public QObject {
    Q_OBJECT

private slots:
    void manual_was_built() {
        QVERIFY2(!manual_text().isEmpty(), "the manual's text is missing: " ZACHS_MANUAL_TEXT
                                           " (the build's target zachs-manual writes it)");
    }

    void holds_text_data() {
        QTest::addColumn<QString>("text");
        auto row = [](const QString& what, const QString& text) {
            QTest::newRow(qPrintable(what + QStringLiteral(": ") + text)) << text;
        };

        // Every message box: its title and the fixed parts of its text.
        for (const MessageSpec& spec : all_messages()) {
            row(QStringLiteral("title of %1").arg(QLatin1String(spec.id)), spec.title);
            for (const QString& part : fixed_parts(spec))
                row(QStringLiteral("text of %1").arg(QLatin1String(spec.id)), part);
        }

        // Every caption of the window, its menus and the about dialog.
        testkit::PanelFixture panel;
        if (!panel.open(testkit::PanelFixture::Show::Yes))
            return;
        QSet<QString> captions;
        add_widget_texts(panel.gui.get(), captions);
        for (QAction* menu : panel.gui->menuBar()->actions()) {
            captions << menu->text();
            if (menu->menu())
                for (QAction* entry : menu->menu()->actions())
                    if (!entry->isSeparator())
                        captions << entry->text();
        }
        panel.gui->show_about();
        if (auto* about = panel.gui->findChild<QDialog*>(QStringLiteral("about_dialog"))) {
            captions << about->windowTitle();
            add_widget_texts(about, captions);
            about->close();
        }
        // What the panels show once connected and once a status line came.
        captions << QStringLiteral("Verbunden mit") << QStringLiteral("Trennen")
                 << QStringLiteral("fährt") << QStringLiteral("Fehler aktiv")
                 << QStringLiteral("ausgelöst");
        QStringList sorted = captions.values();
        sorted.sort();
        for (const QString& caption : sorted)
            row(QStringLiteral("caption"), caption);

        // The lights in each of their states.
        QSet<QString> lights;
        for (const auto state : {UsbWatchdog::State::Disconnected, UsbWatchdog::State::Ok,
                                 UsbWatchdog::State::Timeout})
            for (const bool blink : {false, true})
                lights << one_line(QString::fromUtf8(
                    UsbWatchdog::look_for(state, blink).caption.data(),
                    qsizetype(UsbWatchdog::look_for(state, blink).caption.size())));
        AutoLight auto_light;
        auto light_caption = [](const LightLook& look) {
            return one_line(QString::fromUtf8(look.caption.data(), qsizetype(look.caption.size())));
        };
        lights << light_caption(auto_light.look());
        lights << light_caption(auto_light.on_status(true, false));
        lights << light_caption(auto_light.on_status(false, true));
        lights << light_caption(auto_light.on_status(false, false));
        QStringList lights_sorted = lights.values();
        lights_sorted.sort();
        for (const QString& caption : lights_sorted)
            row(QStringLiteral("light"), caption);

        // The keys, as a German keyboard names them.
        for (const char* key :
             {"Esc", "Tab", "Umschalt+Tab", "Leertaste", "Strg+Tab", "Strg+Umschalt+Tab"})
            row(QStringLiteral("key"), QString::fromUtf8(key));

        // Who made which version.
        row(QStringLiteral("version"), QStringLiteral("Version " ZACHS_VERSION));
        row(QStringLiteral("maker"), APP_AUTHOR);
        row(QStringLiteral("address"), APP_URL);
    }

    void holds_text() {
        QFETCH(QString, text);
        static const QString manual = manual_text();
        QVERIFY2(!manual.isEmpty(), "the manual's text is missing");
        QVERIFY2(holds(manual, text),
                 qPrintable(QStringLiteral("the manual does not say \"%1\"").arg(text)));
    }

    // The matching itself: blanks, line breaks and hyphenation do not count,
    // anything else does.
    void matching_data() {
        QTest::addColumn<QString>("haystack");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("found");
        QTest::newRow("as written") << "Drücken Sie Ports aktualisieren."
                                    << "Ports aktualisieren" << true;
        QTest::newRow("broken line") << "Ports\naktualisieren"
                                     << "Ports aktualisieren" << true;
        QTest::newRow("hyphenated") << "Referenz-\nfahrt erforderlich"
                                    << "Referenzfahrt erforderlich" << true;
        QTest::newRow("own hyphen at a line end") << "Programm-\nInfo"
                                                  << "Programm-Info" << true;
        QTest::newRow("ligature") << QString::fromUtf8("Ö\xef\xac\x80nung") << "Öffnung" << true;
        QTest::newRow("another word") << "Ports aktualisiert"
                                      << "Ports aktualisieren" << false;
        QTest::newRow("hyphen missing") << "ProgrammInfo"
                                        << "Programm-Info" << false;
        QTest::newRow("umlaut missing") << "Grun"
                                        << "Grün" << false;
    }

    void matching() {
        QFETCH(QString, haystack);
        QFETCH(QString, needle);
        QFETCH(bool, found);
        haystack = haystack.normalized(QString::NormalizationForm_KC);
        haystack.replace(QRegularExpression(QStringLiteral("-[ \\t]*\\n")), QString(BREAK));
        haystack.remove(QRegularExpression(QStringLiteral("\\s")));
        QCOMPARE(holds(haystack, needle), found);
    }

    // Sphinx's and LaTeX's own words come in German.
    void no_english_headings_data() {
        QTest::addColumn<QString>("word");
        for (const char* word : {"Contents", "Chapter", "Release", "Figure", "Table of"})
            QTest::newRow(word) << QString::fromUtf8(word);
    }

    void no_english_headings() {
        QFETCH(QString, word);
        QFile file(QStringLiteral(ZACHS_MANUAL_TEXT));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!QString::fromUtf8(file.readAll()).contains(word, Qt::CaseInsensitive),
                 qPrintable(word));
    }
};

QTEST_MAIN(TestManual)
#include "test_manual.moc"
