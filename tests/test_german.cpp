// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// Qt's own texts in German: the file dialogs, the context menus of the text
// fields and Qt's causes for port errors, with Qt's German catalogues loaded as
// the panel loads them at start.

#include "gui/qt_translations.h"
#include "gui/zachs_gui.h"
#include "testkit/gui_helpers.h"
#include "testkit/panel_face.h"
#ifdef ZACHS_HAS_PTY
#include "testkit/pty_peer.h"
#endif

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace zachs;
using namespace zachs::testkit;

namespace {
// Where the panel finds Qt's catalogues: Qt's own folder, or (as in the Windows
// program's folder) "translations" beside the program.
QString catalogue_folder() {
    const QString qt_folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (QFileInfo::exists(qt_folder + QStringLiteral("/qtbase_de.qm")))
        return qt_folder;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
}

// The texts of a menu's entries, without the accelerator marks.
QStringList entry_texts(const QMenu& menu) {
    QStringList out;
    for (const QAction* a : menu.actions())
        if (!a->isSeparator())
            out << a->text().remove(QLatin1Char('&'));
    return out;
}
} // namespace

class TestGerman : public QObject {
    Q_OBJECT
private:
    // Runs `action`, which opens a modal file dialog of the panel, and hands the
    // dialog to `look` before cancelling it.
    bool inspect_file_dialog(const std::function<void()>& action,
                             const std::function<void(QFileDialog*)>& look) {
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            look(dialog);
            seen = true;
            dialog->reject();
        });
        action();
        return seen;
    }

private slots:
    void initTestCase() {
        // As at the panel's start, before any widget exists.
        QCOMPARE(install_qt_translations(*qApp), (QStringList{"qt_de", "qtserialport_de"}));
    }

    // A missing catalogue is skipped without a word.
    void missing_catalogues_are_skipped() {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        QCOMPARE(install_qt_translations(*qApp, empty.path()), QStringList());
        // Only Qt's base catalogue there: it takes the place of the whole.
        QTemporaryDir some;
        QVERIFY(QFile::copy(catalogue_folder() + QStringLiteral("/qtbase_de.qm"),
                            some.filePath(QStringLiteral("qtbase_de.qm"))));
        QCOMPARE(install_qt_translations(*qApp, some.path()), QStringList{"qtbase_de"});
        // A file that is no catalogue.
        QFile junk(some.filePath(QStringLiteral("qtserialport_de.qm")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a catalogue");
        junk.close();
        QCOMPARE(install_qt_translations(*qApp, some.path()), QStringList{"qtbase_de"});
    }

    void open_dialog_is_german() {
        ZAchsGUI gui; // Qt's own dialogs
        gui.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gui));
        QStringList seen;
        QVERIFY(inspect_file_dialog([&] { click(&gui, "btn_load"); },
                                    [&](QFileDialog* d) {
                                        seen << d->windowTitle()
                                             << find<QLabel>(d, "lookInLabel")->text()
                                             << find<QLabel>(d, "fileNameLabel")->text()
                                             << find<QLabel>(d, "fileTypeLabel")->text();
                                        auto* box = find<QDialogButtonBox>(d, "buttonBox");
                                        for (QAbstractButton* b : box->buttons())
                                            seen << b->text();
                                        seen << find<QToolButton>(d, "backButton")->toolTip()
                                             << find<QToolButton>(d, "detailModeButton")->toolTip();
                                    }));
        QCOMPARE(seen.size(), 8);
        QCOMPARE(seen[0], QStringLiteral("Projekt laden")); // the panel's own title
        QCOMPARE(seen[1], QStringLiteral("Suchen in:"));
        QVERIFY2(seen[2].startsWith(QStringLiteral("Datei")), qPrintable(seen[2]));
        QCOMPARE(seen[3], QStringLiteral("Dateien des Typs:"));
        QVERIFY2(seen.contains(QStringLiteral("&Öffnen")), qPrintable(seen.join('|')));
        QVERIFY2(seen.contains(QStringLiteral("Abbrechen")), qPrintable(seen.join('|')));
        QCOMPARE(seen[6], QStringLiteral("Zurück"));
        QCOMPARE(seen[7], QStringLiteral("Details"));
        for (const char* english :
             {"Look in:", "File name:", "Files of type:", "&Open", "Cancel", "Back", "Detail View"})
            QVERIFY2(!seen.contains(QString::fromLatin1(english)), english);
    }

    void save_dialog_is_german() {
        ZAchsGUI gui;
        gui.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gui));
        QStringList buttons;
        QVERIFY(inspect_file_dialog([&] { click(&gui, "btn_save_as"); },
                                    [&](QFileDialog* d) {
                                        for (QAbstractButton* b :
                                             find<QDialogButtonBox>(d, "buttonBox")->buttons())
                                            buttons << b->text();
                                        buttons << find<QLabel>(d, "lookInLabel")->text();
                                    }));
        QVERIFY2(buttons.contains(QStringLiteral("S&peichern")), qPrintable(buttons.join('|')));
        QVERIFY2(buttons.contains(QStringLiteral("Abbrechen")), qPrintable(buttons.join('|')));
        QVERIFY(buttons.contains(QStringLiteral("Suchen in:")));
    }

    // The context menus of a line edit and of the notes box, as a right click
    // opens them.
    void context_menus_are_german() {
        ZAchsGUI gui;
        const std::unique_ptr<QMenu> line(
            find<QLineEdit>(&gui, "speed_entry")->createStandardContextMenu());
        const std::unique_ptr<QMenu> notes(
            find<QPlainTextEdit>(&gui, "notes_text")->createStandardContextMenu());
        for (const QMenu* menu : {line.get(), notes.get()}) {
            const QStringList texts = entry_texts(*menu);
            for (const char* german : {"Rückgängig", "Wiederherstellen", "Ausschneiden", "Kopieren",
                                       "Einfügen", "Alles auswählen"}) {
                bool found = false;
                for (const QString& t : texts)
                    found = found || t.startsWith(QString::fromUtf8(german));
                QVERIFY2(found, qPrintable(QString::fromUtf8(german) + " in " + texts.join('|')));
            }
            // Key names in German too.
            QVERIFY2(texts.join('|').contains(QStringLiteral("Strg+")),
                     qPrintable(texts.join('|')));
            for (const QString& t : texts)
                for (const char* english : {"Undo", "Cut", "Copy", "Paste", "Select All"})
                    QVERIFY2(!t.startsWith(QString::fromLatin1(english)), qPrintable(t));
        }
    }

#ifdef ZACHS_HAS_PTY
    // A second panel opening a port the first one holds: Qt's cause in German,
    // inside the panel's own words.
    void port_lock_cause_is_german() {
        PtyPeer peer;
        QVERIFY(peer.ok());
        RecordingDialogs first_dialogs;
        ZAchsGUI first(&first_dialogs);
        choose_port(&first, peer.slave_path());
        first.toggle_connection();
        QVERIFY(first.is_connected());

        RecordingDialogs second_dialogs;
        ZAchsGUI second(&second_dialogs);
        choose_port(&second, peer.slave_path());
        second.toggle_connection();
        QVERIFY(!second.is_connected());
        QCOMPARE(second_dialogs.messages.size(), 1);
        QCOMPARE(second_dialogs.last_title(), QStringLiteral("Fehler"));
        QCOMPARE(second_dialogs.last_text(),
                 QStringLiteral("Konnte Port %1 nicht öffnen:\n"
                                "Fehlende Zugriffsberechtigung beim Sperren des Geräts")
                     .arg(peer.slave_path()));
        first.close_connection();
    }
#endif
};

QTEST_MAIN(TestGerman)
#include "test_german.moc"
