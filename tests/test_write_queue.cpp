// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// The bytes waiting for the serial line with one write in flight: commands leave
// whole and in order, a partial write's rest goes first, nothing is dropped but by
// clear().

#include "core/write_queue.h"

#include <QTest>

#include <string>

using namespace zachs;

class TestWriteQueue : public QObject {
    Q_OBJECT
private slots:
    // Each step: "a:BYTES" appends (percent-encoded, "%00" is a zero byte), "s"
    // starts a write, "f:N" ends the write in flight having sent N bytes, "c"
    // clears. `starts`: what each "s" answered, in order (percent-encoded).
    void steps_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("starts");
        QTest::addColumn<int>("pending");
        QTest::addColumn<bool>("in_flight");
        QTest::newRow("one command")
            << QStringList{"a:U", "s", "f:1"} << QStringList{"U"} << 0 << false;
        QTest::newRow("in flight until finished")
            << QStringList{"a:U", "s"} << QStringList{"U"} << 1 << true;
        // A slow write: what comes meanwhile waits, and leaves with the next write.
        QTest::newRow("appended while in flight waits behind it")
            << QStringList{"a:U", "s", "a:u", "a:S", "s", "f:1", "s", "f:2"}
            << QStringList{"U", "", "uS"} << 0 << false;
        // A write that ended part-way: its rest goes first, then the rest, nothing
        // cut into it.
        QTest::newRow("partial write: the rest first")
            << QStringList{"a:G987654%0A", "s", "a:S", "f:4", "s", "f:5"}
            << QStringList{"G987654%0A", "654%0AS"} << 0 << false;
        QTest::newRow("partial write twice")
            << QStringList{"a:abc", "s", "f:1", "a:de", "s", "f:2", "s"}
            << QStringList{"abc", "bcde", "de"} << 2 << true;
        QTest::newRow("write ended with nothing sent")
            << QStringList{"a:U", "s", "f:0", "s"} << QStringList{"U", "U"} << 1 << true;
        QTest::newRow("more sent than in flight counts as all")
            << QStringList{"a:UU", "s", "a:S", "f:99", "s"} << QStringList{"UU", "S"} << 1 << true;
        QTest::newRow("nothing waits")
            << QStringList{"s", "f:3", "s"} << QStringList{"", ""} << 0 << false;
        QTest::newRow("finished without a write in flight changes nothing")
            << QStringList{"a:US", "f:1", "s"} << QStringList{"US"} << 2 << true;
        QTest::newRow("empty command")
            << QStringList{"a:", "s", "a:S", "a:", "s"} << QStringList{"", "S"} << 1 << true;
        QTest::newRow("zero and high bytes kept") << QStringList{"a:G1%002%0A", "a:%FF%80", "s"}
                                                  << QStringList{"G1%002%0A%FF%80"} << 7 << true;
        QTest::newRow("clear drops all, in flight included")
            << QStringList{"a:U", "s", "a:u", "c", "s", "a:S", "s"} << QStringList{"U", "", "S"}
            << 1 << true;
        QTest::newRow("clear drops a partial write's rest")
            << QStringList{"a:abc", "s", "f:1", "c", "s"} << QStringList{"abc", ""} << 0 << false;
    }
    void steps() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, starts);
        QFETCH(int, pending);
        QFETCH(bool, in_flight);
        WriteQueue queue;
        QList<QByteArray> got;
        for (const QString& step : steps) {
            if (step.startsWith(QLatin1String("a:"))) {
                const QByteArray bytes = QByteArray::fromPercentEncoding(step.mid(2).toLatin1());
                queue.append(std::string_view(bytes.constData(), std::size_t(bytes.size())));
            } else if (step == QLatin1String("s")) {
                const std::string_view bytes = queue.start();
                got << QByteArray(bytes.data(), qsizetype(bytes.size()));
            } else if (step.startsWith(QLatin1String("f:"))) {
                queue.finished(std::size_t(step.mid(2).toInt()));
            } else if (step == QLatin1String("c")) {
                queue.clear();
            } else {
                QFAIL(qPrintable("unknown step " + step));
            }
        }
        QList<QByteArray> expected;
        for (const QString& s : starts)
            expected << QByteArray::fromPercentEncoding(s.toLatin1());
        QCOMPARE(got, expected);
        QCOMPARE(int(queue.pending()), pending);
        QCOMPARE(queue.in_flight(), in_flight);
    }

    // The bytes handed out by start() stay where they are while more is appended
    // (the driver reads them from there while the write is in flight).
    void bytes_in_flight_do_not_move() {
        WriteQueue queue;
        queue.append("G98765\n");
        const std::string_view first = queue.start();
        const char* where = first.data();
        for (int i = 0; i < 1000; ++i)
            queue.append("UuDdS");
        QCOMPARE(first.data(), where);
        QCOMPARE(QByteArray(first.data(), qsizetype(first.size())), QByteArray("G98765\n"));
        queue.finished(first.size());
        QCOMPARE(int(queue.pending()), 5000);
        const std::string_view rest = queue.start();
        QCOMPARE(QByteArray(rest.data(), qsizetype(rest.size())),
                 QByteArray("UuDdS").repeated(1000));
    }
};

QTEST_MAIN(TestWriteQueue)
#include "test_write_queue.moc"
