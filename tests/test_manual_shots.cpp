// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// The pictures of the operator's manual: zachs-manual-shots is run once against
// the simulator into a folder of its own, and every picture it must write is
// looked at: a PNG of a plausible size, without time or text chunks, that shows
// what its name says (the colours of the lamps and lights that are lit and dark).

#include "core/indicators.h"
#include "gui/messages.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <optional>

using namespace zachs;

namespace {

QColor colour(std::string_view text) {
    return QColor(QString::fromLatin1(text.data(), qsizetype(text.size())));
}

// Pixels of exactly this colour.
int count(const QImage& image, const QColor& c) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRgb wanted = c.rgb();
    int n = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            n += (line[x] | 0xff000000u) == wanted;
    }
    return n;
}

// The chunk types of a PNG file in order; none when it is no PNG.
std::optional<QStringList> png_chunks(const QByteArray& bytes) {
    static const QByteArray SIGNATURE("\x89PNG\r\n\x1a\n", 8);
    if (!bytes.startsWith(SIGNATURE))
        return std::nullopt;
    QStringList types;
    qsizetype at = SIGNATURE.size();
    while (at + 12 <= bytes.size()) {
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at);
        types << QString::fromLatin1(bytes.mid(at + 4, 4));
        at += 12 + qsizetype(length);
    }
    if (at != bytes.size())
        return std::nullopt;
    return types;
}

// Every picture but the message boxes' with its size limits.
struct Expected {
    const char* file;
    QSize min;
    QSize max;
};
const QSize LIGHT_MIN(60, 60), LIGHT_MAX(300, 300);
const QSize BOX_MIN(150, 60), BOX_MAX(900, 500);
const QSize LEDS_MIN(250, 100), LEDS_MAX(900, 400);
const Expected PICTURES[] = {
    {"fenster.png", {800, 600}, {1920, 1200}},
    {"fenster-nummern.png", {800, 600}, {1920, 1200}},
    {"panel-verbindung.png", {600, 40}, {1920, 200}},
    {"panel-status.png", {200, 100}, {1000, 400}},
    {"panel-projekt.png", {300, 100}, {1200, 400}},
    {"panel-leds.png", LEDS_MIN, LEDS_MAX},
    {"panel-steuerung.png", {250, 300}, {900, 900}},
    {"panel-position.png", {400, 400}, {1400, 1100}},
    {"leds-aus.png", LEDS_MIN, LEDS_MAX},
    {"leds-stillstand.png", LEDS_MIN, LEDS_MAX},
    {"leds-fahrt.png", LEDS_MIN, LEDS_MAX},
    {"leds-referenzfahrt.png", LEDS_MIN, LEDS_MAX},
    {"leds-fehler.png", LEDS_MIN, LEDS_MAX},
    {"leds-fahrt-fehler.png", LEDS_MIN, LEDS_MAX},
    {"usb-getrennt.png", LIGHT_MIN, LIGHT_MAX},
    {"usb-ok.png", LIGHT_MIN, LIGHT_MAX},
    {"usb-timeout-an.png", LIGHT_MIN, LIGHT_MAX},
    {"usb-timeout-aus.png", LIGHT_MIN, LIGHT_MAX},
    {"auto-aus.png", LIGHT_MIN, LIGHT_MAX},
    {"auto-fahrt-an.png", LIGHT_MIN, LIGHT_MAX},
    {"auto-fahrt-aus.png", LIGHT_MIN, LIGHT_MAX},
    {"auto-fehler-an.png", LIGHT_MIN, LIGHT_MAX},
    {"auto-fehler-aus.png", LIGHT_MIN, LIGHT_MAX},
    {"menue-datei.png", {80, 60}, {600, 400}},
    {"menue-info.png", {80, 30}, {600, 400}},
    {"about.png", {250, 150}, {1000, 700}},
};

// Every picture's file: those above and one per message box of the catalogue.
QStringList all_files() {
    QStringList files;
    for (const Expected& e : PICTURES)
        files << QString::fromLatin1(e.file);
    for (const MessageSpec& spec : all_messages())
        files << QStringLiteral("meldung-%1.png").arg(QLatin1String(spec.id));
    return files;
}

// The colour of the callouts' discs.
const QColor CALLOUT_FILL(QStringLiteral("#1a1a1a"));

} // namespace

class TestManualShots : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void every_picture_is_a_plain_png_data();
    void every_picture_is_a_plain_png();
    void nothing_else_is_written();
    void shows_its_state_data();
    void shows_its_state();
    void callouts_where_the_list_says();

private:
    QImage image(const QString& file) const { return QImage(dir_.filePath(file)); }

    QTemporaryDir dir_;
    QStringList printed_;
};

void TestManualShots::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY2(!qEnvironmentVariable("ZACHS_SIM").isEmpty(), "ZACHS_SIM is not set");
    QProcess tool;
    tool.start(QStringLiteral(ZACHS_MANUAL_SHOTS),
               {QStringLiteral("--sim"), qEnvironmentVariable("ZACHS_SIM"), dir_.path()});
    QVERIFY2(tool.waitForFinished(240000), "the tool did not finish");
    const QByteArray err = tool.readAllStandardError();
    QVERIFY2(tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0, err.constData());
    printed_ = QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

void TestManualShots::every_picture_is_a_plain_png_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("min");
    QTest::addColumn<QSize>("max");
    for (const Expected& e : PICTURES)
        QTest::newRow(e.file) << QString::fromLatin1(e.file) << e.min << e.max;
    for (const MessageSpec& spec : all_messages()) {
        const QString file = QStringLiteral("meldung-%1.png").arg(QLatin1String(spec.id));
        QTest::newRow(qPrintable(file)) << file << BOX_MIN << BOX_MAX;
    }
}

// There, named on the tool's output, a PNG of its size, and without chunks that
// could differ from run to run (a time, texts).
void TestManualShots::every_picture_is_a_plain_png() {
    QFETCH(QString, file);
    QFETCH(QSize, min);
    QFETCH(QSize, max);
    const QString path = dir_.filePath(file);
    QVERIFY2(printed_.contains(path), qPrintable(printed_.join(' ')));
    QFile f(path);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
    const auto chunks = png_chunks(f.readAll());
    QVERIFY2(chunks, "not a PNG file");
    for (const QString& type : *chunks)
        QVERIFY2(QStringList({"IHDR", "pHYs", "IDAT", "IEND"}).contains(type), qPrintable(type));
    const QImage picture = image(file);
    QVERIFY(!picture.isNull());
    QVERIFY2(picture.width() >= min.width() && picture.height() >= min.height() &&
                 picture.width() <= max.width() && picture.height() <= max.height(),
             qPrintable(QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height())));
}

void TestManualShots::nothing_else_is_written() {
    QStringList expected = all_files() << QStringLiteral("fenster-nummern.txt");
    expected.sort();
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files, QDir::Name), expected);
    QCOMPARE(printed_.size(), expected.size());
}

void TestManualShots::shows_its_state_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<QColor>>("shown");
    QTest::addColumn<QList<QColor>>("not_shown");
    const QColor g_on = colour(LAMP_GREEN_ON), g_off = colour(LAMP_GREEN_OFF);
    const QColor y_on = colour(LAMP_YELLOW_ON), y_off = colour(LAMP_YELLOW_OFF);
    const QColor r_on = colour(LAMP_RED_ON), r_off = colour(LAMP_RED_OFF);
    auto row = [](const char* file, QList<QColor> shown, QList<QColor> not_shown) {
        QTest::newRow(file) << QString::fromLatin1(file) << shown << not_shown;
    };
    row("leds-aus.png", {g_off, y_off, r_off}, {g_on, y_on, r_on});
    row("leds-stillstand.png", {g_on, y_off, r_off}, {g_off, y_on, r_on});
    row("leds-fahrt.png", {g_off, y_on, r_off}, {g_on, y_off, r_on});
    row("leds-referenzfahrt.png", {g_off, y_on, r_off}, {g_on, y_off, r_on});
    row("leds-fehler.png", {g_off, y_off, r_on}, {g_on, y_on, r_off});
    row("leds-fahrt-fehler.png", {g_off, y_on, r_on}, {g_on, y_off, r_off});
    row("panel-leds.png", {g_on, y_off, r_off}, {g_off, y_on, r_on});
    row("usb-getrennt.png", {colour(USB_DISCONNECTED)}, {colour(USB_OK)});
    // The rim of every light is the grey of a light that is off.
    row("usb-ok.png", {colour(USB_OK)}, {colour(USB_TIMEOUT_ON), colour(USB_TIMEOUT_OFF)});
    row("usb-timeout-an.png", {colour(USB_TIMEOUT_ON)}, {colour(USB_TIMEOUT_OFF)});
    row("usb-timeout-aus.png", {colour(USB_TIMEOUT_OFF)}, {colour(USB_TIMEOUT_ON)});
    row("auto-aus.png", {colour(AUTO_IDLE)}, {colour(AUTO_MOVING_ON), colour(AUTO_FAULT_ON)});
    row("auto-fahrt-an.png", {colour(AUTO_MOVING_ON)}, {colour(AUTO_MOVING_OFF)});
    row("auto-fahrt-aus.png", {colour(AUTO_MOVING_OFF)}, {colour(AUTO_MOVING_ON)});
    row("auto-fehler-an.png", {colour(AUTO_FAULT_ON)}, {colour(AUTO_FAULT_OFF)});
    row("auto-fehler-aus.png", {colour(AUTO_FAULT_OFF)}, {colour(AUTO_FAULT_ON)});
    // The window standing without a fault: green, grey AUTO, "USB OK".
    row("fenster.png", {g_on, y_off, r_off, colour(AUTO_IDLE), colour(USB_OK)},
        {y_on, r_on, colour(AUTO_MOVING_ON), colour(USB_TIMEOUT_ON)});
}

// A lit lamp or light fills a disc with its colour: hundreds of pixels of it. A
// colour not shown may still be met at a few edge pixels, where a disc's colour
// blends into its dark rim.
void TestManualShots::shows_its_state() {
    QFETCH(QString, file);
    QFETCH(QList<QColor>, shown);
    QFETCH(QList<QColor>, not_shown);
    const QImage picture = image(file);
    QVERIFY(!picture.isNull());
    for (const QColor& c : shown)
        QVERIFY2(count(picture, c) >= 300, qPrintable(c.name() + " missing"));
    for (const QColor& c : not_shown)
        QVERIFY2(count(picture, c) < 30, qPrintable(c.name() + " shown"));
}

// One line per callout, numbered 1 to 21, each at a dark disc that the plain
// window does not have there.
void TestManualShots::callouts_where_the_list_says() {
    const QImage numbered = image(QStringLiteral("fenster-nummern.png"));
    const QImage plain = image(QStringLiteral("fenster.png"));
    QCOMPARE(numbered.size(), plain.size());
    QFile list(dir_.filePath(QStringLiteral("fenster-nummern.txt")));
    QVERIFY(list.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(list.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 21);
    QSet<QString> names;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(' ');
        QCOMPARE(f.size(), 4);
        QCOMPARE(f[0], QString::number(i + 1));
        QVERIFY2(!f[1].isEmpty() && !names.contains(f[1]), qPrintable(lines[i]));
        names.insert(f[1]);
        const QPoint at(f[2].toInt(), f[3].toInt());
        QVERIFY2(numbered.rect().contains(at), qPrintable(lines[i]));
        // The disc's fill above the number, where the plain window has another
        // colour.
        const QPoint fill = at + QPoint(0, -11);
        QCOMPARE(QColor(numbered.pixel(fill)), CALLOUT_FILL);
        QVERIFY2(QColor(plain.pixel(fill)) != CALLOUT_FILL, qPrintable(lines[i]));
    }
}

QTEST_GUILESS_MAIN(TestManualShots)
#include "test_manual_shots.moc"
