// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// Run from inside the panel's Windows folder (a copy of it): loads Qt's German
// catalogues as the panel does at start and reads the texts of Qt's dialogs, the
// context menu of a text field and the serial port's error text. Prints what it
// found and exits with 1 when a text is not German. Never shipped.
//
//   zachs-german-check [--qt-path-is-local]
//
// --qt-path-is-local: Qt's own translations folder (QLibraryInfo) must be the
// folder "translations" beside the program, as a qt.conf there sets it.

#include "gui/qt_translations.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSerialPort>

#include <cstdio>
#include <memory>

namespace {

// Raised only by report(); main() turns it into the closing line and the exit code.
int failures = 0;

// A failed check is counted and the run goes on, so one run lists every text that is wrong.
void report(bool ok, const QString& what, const QString& got) {
    // The text found is written as UTF-8, so its umlauts do not depend on the local code page.
    std::printf("%s %s: %s\n", ok ? "ok  " : "FAIL", qPrintable(what), got.toUtf8().constData());
    if (!ok)
        ++failures;
}

// The comparison is exact, mnemonic included: "Ja" does not pass for "&Ja". A mismatch prints both
// texts, as in "&Yes (want &Ja)".
void expect_equal(const QString& what, const QString& got, const QString& want) {
    report(got == want, what, got == want ? got : got + QStringLiteral(" (want ") + want + ')');
}

// Matches a whole entry of the list, not a part of one: "Öffnen" alone does not satisfy "&Öffnen".
// The full list is printed, joined with '|'.
void expect_contains(const QString& what, const QStringList& got, const QString& want) {
    report(got.contains(want), what + QStringLiteral(" has ") + want, got.join('|'));
}

// A null box gives an empty list, so a dialog without its button box shows up as failed checks
// instead of a crash.
QStringList button_texts(const QDialogButtonBox* box) {
    QStringList out;
    if (box)
        for (const QAbstractButton* b : box->buttons())
            out << b->text();
    return out;
}

// A missing label gives a placeholder that equals no wanted text, so the check fails and the
// output names the label. The parent must not be null.
QString label_text(const QWidget* parent, const char* name) {
    const auto* label = parent->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no label %1>").arg(QLatin1String(name));
}

// Qt's own file dialog (not the one of Windows, whose texts come from Windows).
void check_file_dialog(QFileDialog::AcceptMode mode, const QString& accept) {
    QFileDialog dialog;
    // Needed before the lookups below: they search Qt's own child widgets, which a native dialog
    // does not offer.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The mode decides the text of the accept button, so it is set before the buttons are read.
    dialog.setAcceptMode(mode);
    const QString what = mode == QFileDialog::AcceptOpen ? QStringLiteral("open dialog")
                                                         : QStringLiteral("save dialog");
    // "buttonBox" and the two label names below are object names inside Qt's dialog, not public
    // interface; a Qt that renames them makes these checks fail.
    const QStringList buttons =
        button_texts(dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")));
    expect_contains(what, buttons, accept);
    expect_contains(what, buttons, QStringLiteral("Abbrechen"));
    expect_equal(what + QStringLiteral(" look-in label"), label_text(&dialog, "lookInLabel"),
                 QStringLiteral("Suchen in:"));
    expect_equal(what + QStringLiteral(" file-type label"), label_text(&dialog, "fileTypeLabel"),
                 QStringLiteral("Dateien des Typs:"));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool qt_path_is_local = app.arguments().contains(QStringLiteral("--qt-path-is-local"));

    const QString qt_path = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"));
    std::printf("Qt's translations folder: %s\n", qPrintable(QDir::toNativeSeparators(qt_path)));
    if (qt_path_is_local) {
        // The canonical path resolves links and dots, so two spellings of one folder compare
        // equal. It is empty when the folder does not exist.
        const QString got = QFileInfo(qt_path).canonicalFilePath();
        const QString want = QFileInfo(beside).canonicalFilePath();
        // Without the test for empty, two missing folders would compare equal and pass.
        report(!want.isEmpty() && got == want,
               QStringLiteral("Qt's translations folder is beside the program"),
               QDir::toNativeSeparators(qt_path));
    }

    // As the panel's main() does, before any widget exists.
    const QStringList loaded = zachs::install_qt_translations(app);
    // Joining makes the order count too: both names must be there, qt_de first, and nothing else.
    expect_equal(QStringLiteral("catalogues loaded"), loaded.join(','),
                 QStringLiteral("qt_de,qtserialport_de"));

    {
        // The box is never shown; its standard buttons have their texts once it is constructed, so
        // the catalogues must be installed by then.
        QMessageBox box(QMessageBox::Question, QStringLiteral("Frage"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        expect_equal(QStringLiteral("message box Yes"), box.button(QMessageBox::Yes)->text(),
                     QStringLiteral("&Ja"));
        expect_equal(QStringLiteral("message box No"), box.button(QMessageBox::No)->text(),
                     QStringLiteral("&Nein"));
        expect_equal(QStringLiteral("message box Cancel"), box.button(QMessageBox::Cancel)->text(),
                     QStringLiteral("Abbrechen"));
    }
    check_file_dialog(QFileDialog::AcceptOpen, QStringLiteral("&Öffnen"));
    check_file_dialog(QFileDialog::AcceptSave, QStringLiteral("S&peichern"));
    {
        QLineEdit edit;
        edit.setText(QStringLiteral("12.5"));
        // The caller owns the menu. Declared after the line edit, it is destroyed before it, so
        // the edit does not delete it a second time as its child.
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList entries;
        for (const QAction* a : menu->actions())
            if (!a->isSeparator())
                entries << a->text();
        for (const QString& german : {QStringLiteral("&Rückgängig"), QStringLiteral("&Kopieren"),
                                      QStringLiteral("Alles auswählen")}) {
            bool found = false;
            // Compares only the start, because an entry can carry its shortcut after a tab, as in
            // "&Kopieren\tStrg+C".
            for (const QString& e : entries)
                found = found || e.startsWith(german);
            report(found, QStringLiteral("context menu has ") + german, entries.join('|'));
        }
        // Key names are translated apart from the entries' words; untranslated they would read
        // "Ctrl+". One entry with "Strg+" is enough.
        report(entries.join('|').contains(QStringLiteral("Strg+")),
               QStringLiteral("context menu names keys in German (Strg+)"), entries.join('|'));
    }
    {
        QSerialPort port;
        // Sets the state to "no error" together with its text, so the check needs no device and
        // opens no port.
        port.clearError();
        expect_equal(QStringLiteral("serial port error text"), port.errorString(),
                     QStringLiteral("Kein Fehler"));
    }

    // The temporary string behind qPrintable lives until printf returns, so the chosen pointer
    // stays valid.
    std::printf("%s\n", failures == 0
                            ? "german-check: OK"
                            : qPrintable(QStringLiteral("german-check: %1 failed").arg(failures)));
    return failures == 0 ? 0 : 1;
}
