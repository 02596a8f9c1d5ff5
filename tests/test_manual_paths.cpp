// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// Where "Info" -> "Bedienungsanleitung" looks for the manual, given the program's
// folder: beside the program, then the documentation folder of the Debian package
// (PDF, then HTML), in that order.

#include "core/manual_paths.h"

#include <QStringList>
#include <QTest>

using namespace zachs;

class TestManualPaths : public QObject {
    Q_OBJECT
private slots:
    void candidates_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("expected");
        const auto three = [](const QString& f) {
            return QStringList{f + "/Bedienungsanleitung.pdf",
                               f + "/../share/doc/zachs-panel/Bedienungsanleitung.pdf",
                               f + "/../share/doc/zachs-panel/html/index.html"};
        };
        QTest::newRow("Debian package") << "/usr/bin" << three("/usr/bin");
        QTest::newRow("separator at the end") << "/usr/bin/" << three("/usr/bin");
        QTest::newRow("several separators at the end")
            << "/opt/zachs/bin//" << three("/opt/zachs/bin");
        QTest::newRow("Windows program folder")
            << "C:/Program Files/Z-Achse Steuerung" << three("C:/Program Files/Z-Achse Steuerung");
        QTest::newRow("Windows separator at the end")
            << "C:\\Program Files\\Z-Achse Steuerung\\"
            << three("C:\\Program Files\\Z-Achse Steuerung");
        QTest::newRow("drive root") << "D:/" << three("D:");
        QTest::newRow("umlauts and spaces") << QStringLiteral("/home/jürgen/Bühne Süd/bin")
                                            << three(QStringLiteral("/home/jürgen/Bühne Süd/bin"));
        QTest::newRow("relative folder") << "build/src/app" << three("build/src/app");
        // The root stays the root: "/Bedienungsanleitung.pdf", not "//...".
        QTest::newRow("root") << "/" << three("");
        // No folder known: nothing is looked at, least of all the root.
        QTest::newRow("no folder") << "" << QStringList{};
    }
    void candidates() {
        QFETCH(QString, folder);
        QFETCH(QStringList, expected);
        QStringList got;
        for (const std::string& path : manual_candidates(folder.toStdString()))
            got << QString::fromStdString(path);
        QCOMPARE(got, expected);
    }
};

QTEST_APPLESS_MAIN(TestManualPaths)
#include "test_manual_paths.moc"
