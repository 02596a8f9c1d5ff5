// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// One hold of a key from the presses and releases a platform delivers: repeats
// as plain presses, as marked release and press pairs, and as the same pairs
// unmarked; a real release always ends the hold at once.

#include "core/key_hold.h"

#include <QTest>

#include <cstdint>

using namespace zachs;

class TestKeyHold : public QObject {
    Q_OBJECT
private slots:
    // Each step: "p" press, "P" press marked as a repeat, "r" release, "R"
    // release marked as a repeat, each followed by its time stamp; "f" forgets.
    // What each step answers: "B" a press that begins a hold, "U" a release that
    // is the key going up, "-" neither, "." for a forget. Then whether the key is
    // held at the end.
    void steps_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<bool>("held");
        QTest::newRow("press and release") << QStringList{"p100", "r180"} << "BU" << false;
        QTest::newRow("pressed only") << QStringList{"p100"} << "B" << true;
        QTest::newRow("repeats as plain presses (detectable auto-repeat)")
            << QStringList{"p100", "p760", "p800", "p840", "r870"} << "B---U" << false;
        QTest::newRow("repeats as marked pairs")
            << QStringList{"p100", "R760", "P760", "R800", "P800", "r830"} << "B----U" << false;
        // The first unmarked release ends the hold at once; the presses paired
        // with a release begin nothing, however many follow.
        QTest::newRow("repeats as unmarked pairs")
            << QStringList{"p100", "r760", "p760", "r800", "p800", "r830"} << "BU-U-U" << false;
        QTest::newRow("unmarked pair, key still down")
            << QStringList{"p100", "r760", "p760"} << "BU-" << true;
        QTest::newRow("marked and unmarked pairs mixed")
            << QStringList{"p100", "R760", "P760", "r800", "p800", "R840", "P840", "r900"}
            << "B--U---U" << false;
        QTest::newRow("two holds")
            << QStringList{"p100", "r200", "p300", "r400"} << "BUBU" << false;
        QTest::newRow("pressed again one millisecond after the release")
            << QStringList{"p100", "r200", "p201", "r300"} << "BUBU" << false;
        QTest::newRow("a marked release keeps the hold")
            << QStringList{"p100", "R760", "p790", "r800"} << "B--U" << false;
        // The key was already down when its events began to come here.
        QTest::newRow("first press seen is a marked repeat")
            << QStringList{"P760", "p800", "r830", "p900"} << "--UB" << true;
        QTest::newRow("release seen first, then its paired press")
            << QStringList{"r760", "p760", "r800"} << "U-U" << false;
        QTest::newRow("release without a press") << QStringList{"r100"} << "U" << false;
        // Time stamp 0 (an event made by hand) never pairs.
        QTest::newRow("no time stamps") << QStringList{"p0", "r0", "p0", "r0"} << "BUBU" << false;
        QTest::newRow("forgotten hold, next press begins")
            << QStringList{"p100", "f", "p760", "r800"} << "B.BU" << false;
        QTest::newRow("forgotten while up") << QStringList{"f", "p100"} << ".B" << true;
    }
    void steps() {
        QFETCH(QStringList, steps);
        QFETCH(QString, answers);
        QFETCH(bool, held);
        KeyHold hold;
        QString got;
        for (const QString& step : steps) {
            const QChar kind = step.at(0);
            const std::uint64_t time = step.mid(1).toULongLong();
            if (kind == 'f') {
                hold.forget();
                got += '.';
            } else if (kind == 'p' || kind == 'P') {
                got += hold.press(kind == 'P', time) ? 'B' : '-';
            } else if (kind == 'r' || kind == 'R') {
                got += hold.release(kind == 'R', time) ? 'U' : '-';
            } else {
                QFAIL(qPrintable("unknown step " + step));
            }
        }
        QCOMPARE(got, answers);
        QCOMPARE(hold.held(), held);
    }

    // However a hold's repeats come, it begins exactly once.
    void one_begin_per_hold_data() {
        QTest::addColumn<int>("way"); // 0 plain presses, 1 marked pairs, 2 unmarked pairs
        QTest::newRow("plain presses") << 0;
        QTest::newRow("marked pairs") << 1;
        QTest::newRow("unmarked pairs") << 2;
    }
    void one_begin_per_hold() {
        QFETCH(int, way);
        KeyHold hold;
        int begins = 0;
        for (int round = 0; round < 3; ++round) {
            const std::uint64_t start = 10000 + std::uint64_t(round) * 5000;
            begins += hold.press(false, start) ? 1 : 0;
            for (std::uint64_t t = start + 660; t < start + 2000; t += 40) {
                if (way == 0) {
                    begins += hold.press(false, t) ? 1 : 0;
                } else {
                    hold.release(way == 1, t);
                    begins += hold.press(way == 1, t) ? 1 : 0;
                }
            }
            QVERIFY(hold.release(false, start + 2010));
            QVERIFY(!hold.held());
            QCOMPARE(begins, round + 1);
        }
    }
};

QTEST_APPLESS_MAIN(TestKeyHold)
#include "test_key_hold.moc"
