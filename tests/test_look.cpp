// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// Look and feel: theme colours and fonts, the menu bar, the about dialog and the logo.

#include "gui/theme.h"
#include "gui/zachs_gui.h"
#include "testkit/gui_helpers.h"
#include "testkit/panel_face.h"
#include "testkit/panel_fixture.h"
#include "widgets/settings.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace zachs;
using namespace zachs::testkit;

namespace {
// The colour a widget paints at a point well inside its border.
QColor colour_inside(QWidget* w) {
    const QImage img = w->grab().toImage();
    return img.pixelColor(4, img.height() / 2);
}

// The colour most pixels of the widget have: its background, wherever its text
// happens to stand with the fonts at hand.
QColor ground_colour(QWidget* w) {
    const QImage img = w->grab().toImage();
    QHash<QRgb, int> count;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ++count[img.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor::fromRgba(best);
}

QDialog* open_about(ZAchsGUI* gui) {
    gui->show_about();
    return gui->findChild<QDialog*>(QStringLiteral("about_dialog"));
}

QImage argb(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32);
}

// A logo unlike the shipped one: another size, opaque, every pixel its own colour.
QImage other_logo() {
    QImage img(120, 80, QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(2 * x, 3 * y, (7 * x + 5 * y) % 256));
    return img;
}

QByteArray image_bytes(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
QByteArray png_bytes(const QImage& image) {
    return image_bytes(image, "PNG");
}
} // namespace

class TestLook : public QObject {
    Q_OBJECT
private:
    PanelFixture panel;
    std::unique_ptr<RecordingDialogs>& dialogs = panel.dialogs;
    std::unique_ptr<ZAchsGUI>& gui = panel.gui;
    QString start_dir;
    QImage shipped_logo;

private slots:
    void initTestCase() {
        start_dir = QDir::currentPath();
        // Read while the working folder is the one the test started in: on Windows
        // a path without a drive belongs to the drive of the working folder.
        shipped_logo = QImage(QStringLiteral(ZACHS_LOGO_PATH));
        QVERIFY(!shipped_logo.isNull());
    }
    void init() { QVERIFY(panel.open(PanelFixture::Show::Yes)); }
    void cleanup() {
        panel.close();
        QDir::setCurrent(start_dir);
    }

    void default_font() {
        QCOMPARE(QApplication::font().pointSize(), UI_FONT_SIZE_PT);
        QCOMPARE(find<QLineEdit>(gui.get(), "speed_entry")->font().pointSize(), UI_FONT_SIZE_PT);
        QCOMPARE(find<QLabel>(gui.get(), "label_state")->font().pointSize(), UI_FONT_SIZE_PT);
    }

    void push_button_styles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("hover");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("size");
        const QString arial = QStringLiteral("Arial");
        const int text = UI_FONT_SIZE_PT;
        QTest::newRow("rest") << "btn_connect" << false << false << "#6f8db7" << arial << text;
        QTest::newRow("hover") << "btn_connect" << true << false << "#88a3c8" << arial << text;
        QTest::newRow("pressed") << "btn_connect" << false << true << "#5f7fae" << arial << text;
        QTest::newRow("hover and pressed")
            << "btn_connect" << true << true << "#88a3c8" << arial << text;
        // The wastebasket comes from the carried symbol font, a little larger than
        // the texts, so that its thin strokes read like the words beside it.
        const QString sym = SYMBOL_FONT_FAMILY;
        const int sign = UI_FONT_SIZE_PT + 4;
        QTest::newRow("trash rest")
            << "btn_clear_pos1" << false << false << "#3a5883" << sym << sign;
        QTest::newRow("trash hover")
            << "btn_clear_pos1" << true << false << "#4b6a97" << sym << sign;
        QTest::newRow("trash pressed")
            << "btn_clear_pos1" << false << true << "#2f4566" << sym << sign;
        QTest::newRow("trash hover and pressed")
            << "btn_clear_pos1" << true << true << "#4b6a97" << sym << sign;
    }
    void push_button_styles() {
        QFETCH(QString, name);
        QFETCH(bool, hover);
        QFETCH(bool, down);
        QFETCH(QString, colour);
        QFETCH(QString, family);
        QFETCH(int, size);
        auto* b = find<QPushButton>(gui.get(), name);
        // Real pointer moves: hover is the pointer over the button.
        QTest::mouseMove(hover ? static_cast<QWidget*>(b) : find<QLabel>(gui.get(), "footer"));
        if (!hover)
            b->setAttribute(Qt::WA_UnderMouse, false); // a new window may start under it
        QTRY_COMPARE(b->underMouse(), hover);
        if (down && hover)
            QTest::mousePress(b, Qt::LeftButton);
        else if (down)
            b->setDown(true);
        QCOMPARE(colour_inside(b).name(), colour);
        if (down && hover)
            QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(-50, -50));
        b->setDown(false);
        const QFont f = b->font();
        QCOMPARE(f.family(), family);
        QVERIFY(f.bold());
        QCOMPARE(f.pointSize(), size);
    }

    // The wastebasket is drawn from the font the panel carries, whatever fonts the
    // machine has: the font is there, has the sign, and the button shows it (white
    // strokes on the button's blue).
    void trash_sign_from_carried_font_data() {
        QTest::addColumn<QString>("name");
        for (const char* n : {"btn_clear_pos1", "btn_clear_pos2", "btn_clear_pos3"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void trash_sign_from_carried_font() {
        QFETCH(QString, name);
        QVERIFY(register_symbol_font());
        auto* b = find<QPushButton>(gui.get(), name);
        QCOMPARE(QFontInfo(b->font()).family(), SYMBOL_FONT_FAMILY);
        QVERIFY(QFontMetrics(b->font()).inFontUcs4(0x1F5D1));
        const QImage img = b->grab().toImage();
        int white = 0; // pixels well lighter than the button's blue (grey 80)
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                white += qGray(img.pixel(x, y)) > 130 ? 1 : 0;
        // A sign at the panel's font size (about 60 light pixels), not an empty
        // box's thin outline.
        QVERIFY2(white > 40, qPrintable(QStringLiteral("%1 light pixels").arg(white)));
    }

    void panel_and_label_colours() {
        auto* label = find<QLabel>(gui.get(), "label_state");
        QCOMPARE(ground_colour(label).name(), THEME_WINDOW_BG);
        QCOMPARE(label->palette().color(QPalette::WindowText).name(), THEME_TEXT);
        auto* status_frame = find<QGroupBox>(gui.get(), "status_frame");
        const QImage panel = status_frame->grab().toImage();
        QCOMPARE(panel.pixelColor(panel.width() - 6, panel.height() - 6).name(), THEME_PANEL_BG);
        QCOMPARE(status_frame->font().family(), QStringLiteral("Arial"));
        QVERIFY(status_frame->font().bold());
    }

    void menu_entries() {
        const QList<QAction*> menus = gui->menuBar()->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[0]->text(), QStringLiteral("Datei"));
        QCOMPARE(menus[1]->text(), QStringLiteral("Info"));
        QStringList file;
        for (QAction* a : menus[0]->menu()->actions())
            file << (a->isSeparator() ? QStringLiteral("---") : a->text());
        QCOMPARE(file,
                 (QStringList{"Datei laden", "Speichern", "Speichern unter", "---", "Beenden"}));
        QCOMPARE(menus[1]->menu()->actions().size(), 2);
        QCOMPARE(menus[1]->menu()->actions()[0]->text(), QStringLiteral("Programm-Info"));
        QCOMPARE(menus[1]->menu()->actions()[1]->text(), QStringLiteral("Bedienungsanleitung"));
        for (QAction* a : menus[0]->menu()->actions()) {
            QVERIFY(a->isEnabled());
            QVERIFY(a->shortcut().isEmpty());
        }
        QVERIFY(!menus[0]->menu()->isTearOffEnabled());
    }

    // The menus keep the default font also where the platform gives menus a font
    // of its own (Windows: a small system font for menu bars and menus).
    void menus_keep_default_font() {
        const QFont expected = QApplication::font();
        // Afterwards one default font for every class again.
        const auto restore = qScopeGuard([&] { QApplication::setFont(expected); });
        QFont small = expected;
        small.setPointSize(7);
        QApplication::setFont(small, "QMenuBar");
        QApplication::setFont(small, "QMenu");
        QVERIFY(panel.open(PanelFixture::Show::Yes));
        QWidgetList menus = {gui->menuBar()};
        for (QAction* a : gui->menuBar()->actions())
            menus << a->menu();
        QCOMPARE(menus.size(), 3);
        for (QWidget* w : menus) {
            QCOMPARE(w->font().pointSize(), UI_FONT_SIZE_PT);
            QCOMPARE(w->font().family(), QApplication::font().family());
        }
    }

    void menu_runs_file_operations() {
        QAction* load = gui->menuBar()->actions()[0]->menu()->actions()[0];
        load->trigger();
        QCOMPARE(dialogs->file_dialogs.size(), 1);
        QCOMPARE(dialogs->file_dialogs[0].title, QStringLiteral("Projekt laden"));
        QAction* save = gui->menuBar()->actions()[0]->menu()->actions()[1];
        save->trigger();
        QCOMPARE(dialogs->last_title(), QStringLiteral("Referenzfahrt erforderlich"));
    }

    void quit_ends_event_loop() {
        QAction* quit = gui->menuBar()->actions()[0]->menu()->actions().last();
        QCOMPARE(quit->text(), QStringLiteral("Beenden"));
        QTimer::singleShot(0, quit, &QAction::trigger);
        QTimer fallback;
        fallback.setSingleShot(true);
        bool timed_out = false;
        connect(&fallback, &QTimer::timeout, [&] {
            timed_out = true;
            QCoreApplication::exit(1);
        });
        fallback.start(3000);
        const int rc = QCoreApplication::exec();
        QVERIFY(!timed_out);
        QCOMPARE(rc, 0);
        QVERIFY(gui->isVisible()); // the window is not destroyed first
    }

    void about_dialog_texts() {
        QDialog* about = open_about(gui.get());
        QVERIFY(about);
        QCOMPARE(about->windowTitle(), QStringLiteral("Über"));
        QVERIFY(about->isModal());
        auto text = [&](const char* name) {
            return about->findChild<QLabel*>(QString::fromLatin1(name));
        };
        QCOMPARE(text("about_title")->text(), QStringLiteral("Z-Achse Steuerung"));
        QCOMPARE(text("about_title")->font().pointSize(), UI_FONT_SIZE_PT + 6);
        QVERIFY(text("about_title")->font().bold());
        QCOMPARE(text("about_filename")->text(), QStringLiteral("vantrel_Z-Achse_control"));
        QVERIFY(!text("about_filename")->font().bold());
        QCOMPARE(text("about_version")->text(), QStringLiteral("Version: v1.0"));
        QVERIFY(text("about_author")->text().contains(QStringLiteral("Vantrel")));
        QCOMPARE(text("about_link")->text(), APP_URL);
        QCOMPARE(text("about_link")->cursor().shape(), Qt::PointingHandCursor);
        auto* ok = about->findChild<QPushButton*>(QStringLiteral("about_ok"));
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QTRY_VERIFY(ok->hasFocus());
        // Fixed size.
        QCOMPARE(about->minimumSize(), about->maximumSize());
        // The link opens the address and the dialog stays.
        QTest::mouseClick(text("about_link"), Qt::LeftButton);
        QCOMPARE(dialogs->urls, QStringList{APP_URL});
        QVERIFY(about->isVisible());
        ok->click();
        QTRY_VERIFY(!gui->findChild<QDialog*>(QStringLiteral("about_dialog")));
    }

    void centring_data() {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QSize>("dialog");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("halves rounded down apart")
            << QRect(100, 50, 800, 600) << QSize(301, 201) << QPoint(350, 250);
        QTest::newRow("odd main width")
            << QRect(0, 0, 801, 601) << QSize(300, 200) << QPoint(250, 200);
        QTest::newRow("negative becomes 0")
            << QRect(10, 5, 200, 100) << QSize(500, 400) << QPoint(0, 0);
        QTest::newRow("only y negative")
            << QRect(300, 0, 400, 100) << QSize(100, 300) << QPoint(450, 0);
    }
    void centring() {
        QFETCH(QRect, main);
        QFETCH(QSize, dialog);
        QFETCH(QPoint, expected);
        QCOMPARE(centred_over(main, dialog), expected);
    }

    void logo_subsampling() {
        QImage img(201, 7, QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qRgba(x % 256, y * 30, (x * y) % 256, (x + y) % 2 ? 0 : 255));
        const QImage small = subsample_by_4(img);
        QCOMPARE(small.size(), QSize(51, 2));
        for (int y = 0; y < small.height(); ++y)
            for (int x = 0; x < small.width(); ++x)
                QCOMPARE(small.pixel(x, y), img.pixel(4 * x, 4 * y));
    }

    // The logo is compiled in; a zachs_logo.png in the working directory replaces it,
    // and one that does not load as a PNG leaves the compiled-in logo. The window's
    // logo is the image subsampled by 4, the about dialog's the image itself.
    void logo_sources_data() {
        QTest::addColumn<QByteArray>("file"); // zachs_logo.png in the working directory
        QTest::addColumn<bool>("replaces");   // the file is the logo shown
        const QByteArray other = png_bytes(other_logo());
        QTest::newRow("no file: compiled-in logo") << QByteArray() << false;
        QTest::newRow("another PNG replaces it") << other << true;
        QTest::newRow("text, not an image") << QByteArray("not a png") << false;
        QTest::newRow("empty file") << QByteArray("") << false;
        QTest::newRow("PNG cut after its header") << other.left(33) << false;
        QTest::newRow("a BMP under the PNG name") << image_bytes(other_logo(), "BMP") << false;
    }
    void logo_sources() {
        QFETCH(QByteArray, file);
        QFETCH(bool, replaces);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        if (!file.isNull()) {
            QFile f(dir.filePath(QString::fromLatin1(ZAchsGUI::LOGO_FILE_NAME)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(file), file.size());
            f.close();
        }
        QVERIFY(QDir::setCurrent(dir.path()));

        const QImage& shipped = shipped_logo;
        const QImage expected = argb(replaces ? other_logo() : shipped);
        const QImage expected_small = subsample_by_4(expected);

        // The window shows the subsampled logo, the about dialog the image itself.
        ZAchsGUI g(dialogs.get());
        const QImage shown_small = argb(find<QLabel>(&g, "logo_label")->pixmap().toImage());
        QCOMPARE(shown_small.size(), expected_small.size());
        QCOMPARE(shown_small, argb(QPixmap::fromImage(expected_small).toImage()));

        QDialog* about = open_about(&g);
        QVERIFY(about);
        const QImage shown = argb(find<QLabel>(about, "about_logo")->pixmap().toImage());
        QCOMPARE(shown.size(), expected.size());
        QCOMPARE(shown, argb(QPixmap::fromImage(expected).toImage()));
        about->close();
    }

    // The compiled-in logo is assets/zachs_logo.png: 200 by 200 with transparent corners.
    void compiled_in_logo_is_the_asset() {
        QTemporaryDir empty;
        QVERIFY(QDir::setCurrent(empty.path()));
        ZAchsGUI g(dialogs.get());
        const QImage small = find<QLabel>(&g, "logo_label")->pixmap().toImage();
        QDialog* about = open_about(&g);
        QVERIFY(about);
        const QImage full = find<QLabel>(about, "about_logo")->pixmap().toImage();
        about->close();
        QCOMPARE(full.size(), QSize(200, 200));
        QCOMPARE(small.size(), QSize(50, 50));
        QVERIFY(full.hasAlphaChannel());
        QVERIFY(small.hasAlphaChannel());
        QCOMPARE(qAlpha(full.pixel(0, 199)), 0); // transparent corner
        QCOMPARE(qAlpha(small.pixel(0, 49)), 0);
        const QImage resource(QString::fromLatin1(ZAchsGUI::LOGO_RESOURCE));
        QCOMPARE(argb(resource), argb(shipped_logo));
    }
};

QTEST_MAIN(TestLook)
#include "test_look.moc"
