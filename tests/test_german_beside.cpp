// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// Qt's German catalogues beside the program, as in the panel's Windows folder. This
// program's qt.conf (compiled in as :/qt/etc/qt.conf) gives Qt a translations
// folder without catalogues, so the loader has to find them in the folder
// "translations" beside the program.

#include "gui/qt_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace zachs;

class TestGermanBeside : public QObject {
    Q_OBJECT
    QString beside_;

private slots:
    void initTestCase() {
        const QString qt_folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        QVERIFY2(!QFileInfo::exists(qt_folder + QStringLiteral("/qtbase_de.qm")),
                 qPrintable(qt_folder));
        beside_ =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"));
        // A folder left behind by an aborted run.
        QVERIFY(QDir(beside_).removeRecursively());
    }

    void cleanupTestCase() { QDir(beside_).removeRecursively(); }

    // Neither folder holds a catalogue: nothing is loaded, Qt's texts stay English.
    void none_anywhere() {
        QCOMPARE(install_qt_translations(*QCoreApplication::instance()), QStringList());
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    }

    void found_beside_the_program() {
        const QDir source(QStringLiteral(ZACHS_QT_TRANSLATIONS));
        const QStringList files =
            source.entryList({QStringLiteral("qt*_de.qm")}, QDir::Files | QDir::Readable);
        QVERIFY2(files.contains(QStringLiteral("qtbase_de.qm")), qPrintable(source.path()));
        QVERIFY(QDir().mkpath(beside_));
        for (const QString& f : files)
            QVERIFY(QFile::copy(source.filePath(f), QDir(beside_).filePath(f)));
        QCOMPARE(install_qt_translations(*QCoreApplication::instance()),
                 (QStringList{"qt_de", "qtserialport_de"}));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                 QStringLiteral("Abbrechen"));
        QCOMPARE(QCoreApplication::translate("QSerialPort", "No error"),
                 QStringLiteral("Kein Fehler"));
    }

    // A folder given by the caller is the only one tried.
    void given_folder_only() {
        QVERIFY(QFileInfo::exists(QDir(beside_).filePath(QStringLiteral("qtbase_de.qm"))));
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        QCOMPARE(install_qt_translations(*QCoreApplication::instance(), empty.path()),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(TestGermanBeside)
#include "test_german_beside.moc"
