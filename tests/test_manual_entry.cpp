// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// "Info" -> "Bedienungsanleitung": the entry in the menu, the manual it finds
// beside the program or in the documentation folder (opened through the dialogs
// seam as a local file's address), and the information box when there is none.

#include "gui/dialogs.h"
#include "gui/zachs_gui.h"
#include "testkit/gui_helpers.h"
#include "testkit/panel_face.h"
#include "testkit/panel_fixture.h"
#include "widgets/settings.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace zachs;
using namespace zachs::testkit;

namespace {
// Makes each path under `root`: a folder when it ends with '/', else a file that
// begins as a PDF or an HTML page does.
bool make_paths(const QString& root, const QStringList& paths) {
    for (const QString& path : paths) {
        const QString full = root + QLatin1Char('/') + path;
        if (path.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(full))
                return false;
            continue;
        }
        if (!QDir().mkpath(QFileInfo(full).absolutePath()))
            return false;
        QFile file(full);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(path.endsWith(QLatin1String(".pdf")) ? "%PDF-1.5\n" : "<!DOCTYPE html>\n");
    }
    return true;
}

// The Info menu of the window's menu bar.
QMenu* info_menu(const ZAchsGUI& gui) {
    return find<QMenu>(&gui, "menu_info");
}
} // namespace

class TestManualEntry : public QObject {
    Q_OBJECT
private:
    PanelFixture panel;
    std::unique_ptr<RecordingDialogs>& dialogs = panel.dialogs;
    std::unique_ptr<ZAchsGUI>& gui = panel.gui;

    // Opens a window whose program folder is `folder`.
    bool open_in(const QString& folder) {
        panel.surroundings.program_folder = [folder] { return folder; };
        return panel.open();
    }

private slots:
    void cleanup() {
        panel.close();
        panel.surroundings = {};
    }

    // "Info" holds "Programm-Info", then "Bedienungsanleitung": no shortcut, no
    // mnemonic; the menu bar keeps its two menus.
    void menu_entries() {
        QVERIFY(panel.open());
        const QList<QAction*> menus = gui->menuBar()->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[1]->text(), QStringLiteral("Info"));
        QCOMPARE(menus[1]->menu(), info_menu(*gui));
        const QList<QAction*> entries = info_menu(*gui)->actions();
        QStringList texts;
        for (const QAction* a : entries)
            texts << (a->isSeparator() ? QStringLiteral("---") : a->text());
        QCOMPARE(texts, (QStringList{"Programm-Info", "Bedienungsanleitung"}));
        QCOMPARE(entries[1]->objectName(), QStringLiteral("action_manual"));
        QCOMPARE(find<QAction>(gui.get(), "action_manual"), entries[1]);
        for (const QAction* a : entries) {
            QVERIFY(a->isEnabled());
            QVERIFY(a->isVisible());
            QVERIFY(a->shortcut().isEmpty());
            QVERIFY(a->shortcuts().isEmpty());
            QVERIFY(!a->text().contains(QLatin1Char('&')));
        }
    }

    // The first manual found is opened, as a local file's address that leads back
    // to exactly that file.
    void opens_manual_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        const QString pdf = QStringLiteral("bin/Bedienungsanleitung.pdf");
        const QString deb = QStringLiteral("share/doc/zachs-panel/Bedienungsanleitung.pdf");
        const QString html = QStringLiteral("share/doc/zachs-panel/html/index.html");
        QTest::newRow("beside the program, before the others")
            << QStringList{pdf, deb, html} << "bin" << pdf;
        QTest::newRow("only the Debian layout") << QStringList{deb, html} << "bin" << deb;
        QTest::newRow("only the HTML") << QStringList{html} << "bin" << html;
        QTest::newRow("a folder named like the manual is passed by")
            << QStringList{pdf + "/", deb + "/", html} << "bin" << html;
        const QString odd = QStringLiteral("Programme/Z-Achse Steuerung für Bühne");
        QTest::newRow("spaces and umlauts") << QStringList{odd + "/Bedienungsanleitung.pdf"} << odd
                                            << odd + "/Bedienungsanleitung.pdf";
        QTest::newRow("spaces and umlauts, Debian layout")
            << QStringList{QStringLiteral("Grüße Ä/share/doc/zachs-panel/Bedienungsanleitung.pdf")}
            << QStringLiteral("Grüße Ä/bin")
            << QStringLiteral("Grüße Ä/share/doc/zachs-panel/Bedienungsanleitung.pdf");
        const QString marks = QStringLiteral("Werk #2 zu 100% fertig");
        QTest::newRow("'#' and '%' in the folder")
            << QStringList{marks + "/Bedienungsanleitung.pdf"} << marks
            << marks + "/Bedienungsanleitung.pdf";
        QTest::newRow("separator after the folder") << QStringList{pdf} << "bin/" << pdf;
#ifdef ZACHS_BUILT_MANUAL_DIR
        // The manual this build made, beside the panel's program.
        const QString built = QStringLiteral(ZACHS_BUILT_MANUAL_DIR);
        QTest::newRow("the built manual")
            << QStringList{} << built << built + "/Bedienungsanleitung.pdf";
#endif
    }
    void opens_manual() {
        QFETCH(QStringList, paths);
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(make_paths(root.path(), paths));
        // Folders of a row are under the temporary folder; the built manual's is
        // absolute and stays as it is.
        const QDir under(root.path());
        QVERIFY(open_in(under.filePath(folder)));

        find<QAction>(gui.get(), "action_manual")->trigger();

        QVERIFY2(dialogs->messages.isEmpty(), qPrintable(dialogs->last_text()));
        QCOMPARE(dialogs->urls.size(), 1);
        const QString recorded = dialogs->urls.first();
        const QString file = QDir::cleanPath(under.filePath(expected));
        // The address as the seam opens it (QUrl's tolerant reading of the text).
        const QUrl url(recorded);
        QVERIFY2(url.isValid() && url.isLocalFile(), qPrintable(recorded));
        QCOMPARE(url, QUrl::fromLocalFile(file));
        QCOMPARE(url.toLocalFile(), file);
        QVERIFY2(QFileInfo(url.toLocalFile()).isFile(), qPrintable(recorded));
        // The address leads to the manual itself, whatever it begins with.
        QFile opened(url.toLocalFile());
        QVERIFY(opened.open(QIODevice::ReadOnly));
        const QByteArray head = opened.read(5);
        QCOMPARE(head, expected.endsWith(QLatin1String(".pdf")) ? QByteArray("%PDF-")
                                                                : QByteArray("<!DOC"));
        // Nothing of the path is left for a shell or a viewer to read otherwise:
        // no space, '#' or non-ASCII character stands in the text unencoded.
        for (const QChar c : recorded)
            QVERIFY2(c.unicode() > 0x20 && c.unicode() < 0x7f && c != QLatin1Char('#'),
                     qPrintable(recorded));
    }

    // Without a manual nothing is opened; an information box says where the
    // manual can be downloaded.
    void no_manual_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("folder");
        QTest::newRow("nothing anywhere") << QStringList{} << "bin";
        QTest::newRow("folders named like the manual")
            << QStringList{"bin/Bedienungsanleitung.pdf/",
                           "share/doc/zachs-panel/Bedienungsanleitung.pdf/",
                           "share/doc/zachs-panel/html/index.html/"}
            << "bin";
        QTest::newRow("one folder too high")
            << QStringList{"Bedienungsanleitung.pdf", "doc/zachs-panel/Bedienungsanleitung.pdf"}
            << "bin";
        QTest::newRow("another program's documentation")
            << QStringList{"share/doc/zachs-sim/Bedienungsanleitung.pdf",
                           "share/doc/zachs-panel/html/other.html"}
            << "bin";
        QTest::newRow("program folder unknown") << QStringList{"Bedienungsanleitung.pdf"} << "";
    }
    void no_manual() {
        QFETCH(QStringList, paths);
        QFETCH(QString, folder);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(make_paths(root.path(), paths));
        QVERIFY(open_in(folder.isEmpty() ? QString() : QDir(root.path()).filePath(folder)));

        find<QAction>(gui.get(), "action_manual")->trigger();

        QVERIFY2(dialogs->urls.isEmpty(), qPrintable(dialogs->urls.join(QLatin1Char(' '))));
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages[0].kind, MessageKind::Information);
        QCOMPARE(dialogs->messages[0].title, QStringLiteral("Bedienungsanleitung"));
        QCOMPARE(dialogs->messages[0].text,
                 QStringLiteral("Die Bedienungsanleitung wurde auf diesem Rechner nicht "
                                "gefunden.\nSie steht zum Herunterladen bereit unter:\n") +
                     APP_URL);
    }

    // The window asks for the program's folder each time: a manual put there
    // while the panel runs is found at the next try.
    void found_once_it_is_there() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(open_in(root.path()));
        QAction* entry = find<QAction>(gui.get(), "action_manual");
        entry->trigger();
        QCOMPARE(dialogs->messages.size(), 1);
        QVERIFY(dialogs->urls.isEmpty());
        QVERIFY(make_paths(root.path(), {"Bedienungsanleitung.pdf"}));
        entry->trigger();
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->urls.size(), 1);
        QCOMPARE(QUrl(dialogs->urls.first()),
                 QUrl::fromLocalFile(root.path() + "/Bedienungsanleitung.pdf"));
    }

    // The keyboard reaches the entry as it reaches every menu entry: Alt alone
    // puts the menu bar under the keyboard, the arrow keys walk to "Info" and down
    // its entries, Return chooses.
    void reached_by_keyboard() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(make_paths(root.path(), {"Bedienungsanleitung.pdf"}));
        panel.surroundings.program_folder = [folder = root.path()] { return folder; };
        QVERIFY(panel.open(PanelFixture::Show::Yes));
        gui->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(gui.get()));
        QMenuBar* bar = gui->menuBar();
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : gui.get();
        QTest::keyPress(focus, Qt::Key_Alt);
        QTest::keyRelease(focus, Qt::Key_Alt, Qt::AltModifier);
        QTRY_VERIFY(bar->activeAction() != nullptr);
        QCOMPARE(bar->activeAction()->text(), QStringLiteral("Datei"));
        QTest::keyClick(bar, Qt::Key_Right);
        QCOMPARE(bar->activeAction()->text(), QStringLiteral("Info"));
        QTest::keyClick(bar, Qt::Key_Down);
        QTRY_COMPARE(QApplication::activePopupWidget(), info_menu(*gui));
        QMenu* menu = info_menu(*gui);
        // Opened from the keyboard, the menu starts on its first entry.
        QTRY_VERIFY(menu->activeAction() != nullptr);
        QCOMPARE(menu->activeAction()->text(), QStringLiteral("Programm-Info"));
        QTest::keyClick(menu, Qt::Key_Down);
        QCOMPARE(menu->activeAction(), find<QAction>(gui.get(), "action_manual"));
        QVERIFY(dialogs->urls.isEmpty());
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_COMPARE(dialogs->urls.size(), 1);
        QCOMPARE(QUrl(dialogs->urls.first()),
                 QUrl::fromLocalFile(root.path() + "/Bedienungsanleitung.pdf"));
        QVERIFY(dialogs->messages.isEmpty());
        QTRY_VERIFY(!menu->isVisible());
    }

    // The address of a local file: encoded (no space, '#' or umlaut a viewer
    // could read otherwise), and leading back to exactly that file.
    void file_addresses_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("address");
        QTest::newRow("Debian package")
            << "/usr/share/doc/zachs-panel/Bedienungsanleitung.pdf"
            << "file:///usr/share/doc/zachs-panel/Bedienungsanleitung.pdf";
        QTest::newRow("Windows program folder")
            << "C:/Program Files/Z-Achse Steuerung/Bedienungsanleitung.pdf"
            << "file:///C:/Program%20Files/Z-Achse%20Steuerung/Bedienungsanleitung.pdf";
        QTest::newRow("umlauts")
            << QStringLiteral("D:/Programme/Bühne Süd/Bedienungsanleitung.pdf")
            << "file:///D:/Programme/B%C3%BChne%20S%C3%BCd/Bedienungsanleitung.pdf";
        QTest::newRow("'#' and '%'") << "/home/a/Werk #2 zu 100%/html/index.html"
                                     << "file:///home/a/Werk%20%232%20zu%20100%25/html/index.html";
        QTest::newRow("Windows share") << "//server/Freigabe/Bedienungsanleitung.pdf"
                                       << "file://server/Freigabe/Bedienungsanleitung.pdf";
    }
    void file_addresses() {
        QFETCH(QString, path);
        QFETCH(QString, address);
        QCOMPARE(file_address(path), address);
        // Read back as the seam reads it.
        const QUrl url(address);
        QVERIFY(url.isLocalFile());
        QString local = path;
#ifndef _WIN32
        // A drive letter names no drive here: Qt keeps the path's leading '/'.
        if (path.size() > 1 && path[1] == QLatin1Char(':'))
            local.prepend(QLatin1Char('/'));
#endif
        QCOMPARE(url.toLocalFile(), local);
    }

    // By default the folder is the program's own.
    void default_folder_is_the_programs() {
        const Surroundings surroundings;
        QVERIFY(surroundings.program_folder);
        QCOMPARE(surroundings.program_folder(), QCoreApplication::applicationDirPath());
    }
};

QTEST_MAIN(TestManualEntry)
#include "test_manual_entry.moc"
