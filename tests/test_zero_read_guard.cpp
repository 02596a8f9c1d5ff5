// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// What follows a serial read that came back: reads that come back at once with
// nothing are read again at once a few times, then each asks for a check of the
// line; bytes or a read that waited its time-out end the row.

#include "core/zero_read_guard.h"

#include <QTest>

using namespace zachs;

class TestZeroReadGuard : public QObject {
    Q_OBJECT
private slots:
    // Each read: "BYTES@MS", the bytes it brought and when it came back after its
    // start, with a time-out of 500 ms. Answers: "R" read now, "C" check the line.
    void reads_data() {
        QTest::addColumn<QStringList>("reads");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<int>("zeros");
        const QStringList five_at_once{"0@0", "0@1", "0@0", "0@2", "0@0"};
        QTest::newRow("quiet line: time-outs") << QStringList(7, "0@500") << "RRRRRRR" << 0;
        QTest::newRow("bytes at once") << QStringList(7, "5@0") << "RRRRRRR" << 0;
        QTest::newRow("four at once, then bytes")
            << QStringList{"0@0", "0@0", "0@0", "0@0", "3@1"} << "RRRRR" << 0;
        QTest::newRow("five at once: check") << five_at_once << "RRRRC" << 5;
        QTest::newRow("at once for ever: each checked")
            << five_at_once + QStringList{"0@0", "0@0", "0@0"} << "RRRRCCCC" << 5;
        QTest::newRow("a time-out ends the row")
            << QStringList{"0@0", "0@0", "0@0", "0@0", "0@500", "0@0", "0@0", "0@0", "0@0"}
            << "RRRRRRRRR" << 4;
        QTest::newRow("bytes after the checks end the row")
            << five_at_once + QStringList{"0@0", "1@0", "0@0"} << "RRRRCCRR" << 1;
        QTest::newRow("a time-out after the checks ends the row")
            << five_at_once + QStringList{"0@499", "0@0"} << "RRRRCRR" << 1;
        // "At once" is less than half the time-out.
        QTest::newRow("just under half the time-out is at once")
            << QStringList(5, "0@249") << "RRRRC" << 5;
        QTest::newRow("half the time-out is not") << QStringList(5, "0@250") << "RRRRR" << 0;
        // A read noticed late (the thread was busy) waited long enough.
        QTest::newRow("noticed after its time-out") << QStringList(6, "0@900") << "RRRRRR" << 0;
    }
    void reads() {
        QFETCH(QStringList, reads);
        QFETCH(QString, answers);
        QFETCH(int, zeros);
        ZeroReadGuard guard(500);
        QString got;
        for (const QString& read : reads) {
            const QStringList parts = read.split('@');
            QCOMPARE(parts.size(), 2);
            const auto next =
                guard.read_returned(std::size_t(parts[0].toInt()), parts[1].toLongLong());
            got += next == ZeroReadGuard::Next::CheckLine ? 'C' : 'R';
        }
        QCOMPARE(got, answers);
        QCOMPARE(guard.zeros_in_a_row(), zeros);
    }
};

QTEST_MAIN(TestZeroReadGuard)
#include "test_zero_read_guard.moc"
