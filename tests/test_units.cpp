// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "core/units.h"
#include "locale_guard.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace zachs;

class TestUnits : public QObject {
    Q_OBJECT
private slots:
    void constants() {
        QCOMPARE(STEPS_PER_MM, 3200.0 / 4.05);
        QCOMPARE(STEPS_PER_CM, 3200.0 / 4.05 * 10.0);
    }

    void cm_to_steps_rows_data() {
        QTest::addColumn<double>("cm");
        QTest::addColumn<qint64>("steps");
        QTest::newRow("12.5") << 12.5 << qint64(98765);
        QTest::newRow("1") << 1.0 << qint64(7901);
        QTest::newRow("0") << 0.0 << qint64(0);
        QTest::newRow("-1") << -1.0 << qint64(-7901);
        QTest::newRow("12.3456 unrounded") << 12.3456 << qint64(97545);
        QTest::newRow("12.346") << 12.346 << qint64(97549);
        QTest::newRow("0.0004") << 0.0004 << qint64(3);
        QTest::newRow("-0.0004") << -0.0004 << qint64(-3);
    }
    void cm_to_steps_rows() {
        QFETCH(double, cm);
        QFETCH(qint64, steps);
        const auto got = cm_to_steps(cm);
        QVERIFY(got.has_value());
        QCOMPARE(qint64(*got), steps);
    }

    // Products exactly halfway between two integers go to the even one.
    void ties_to_even_data() {
        QTest::addColumn<double>("product");
        QTest::addColumn<qint64>("steps");
        QTest::newRow("2.5") << 2.5 << qint64(2);
        QTest::newRow("3.5") << 3.5 << qint64(4);
        QTest::newRow("-2.5") << -2.5 << qint64(-2);
        QTest::newRow("-3.5") << -3.5 << qint64(-4);
        QTest::newRow("1.5") << 1.5 << qint64(2);
    }
    void ties_to_even() {
        QFETCH(double, product);
        QFETCH(qint64, steps);
        // Find a cm value whose product is exactly the tie.
        const double cm = product / STEPS_PER_CM;
        if (cm * STEPS_PER_CM != product)
            QSKIP("no double gives this product exactly");
        QCOMPARE(qint64(*cm_to_steps(cm)), steps);
    }

    void no_step_count_data() {
        QTest::addColumn<double>("cm");
        QTest::newRow("inf") << std::numeric_limits<double>::infinity();
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("1.2e15 beyond int64") << 1.2e15;
        QTest::newRow("-1.2e15") << -1.2e15;
        QTest::newRow("1e300") << 1e300;
    }
    void no_step_count() {
        QFETCH(double, cm);
        QVERIFY(!cm_to_steps(cm).has_value());
    }

    void largest_fitting() {
        // 1.1e15 cm is about 8.69e18 steps and still fits.
        QVERIFY(cm_to_steps(1.1e15).has_value());
    }

    void format_cm_rows_data() {
        QTest::addColumn<qint64>("steps");
        QTest::addColumn<QString>("text");
        QTest::newRow("98765") << qint64(98765) << "12.50";
        QTest::newRow("10000") << qint64(10000) << "1.27";
        QTest::newRow("0") << qint64(0) << "0.00";
        QTest::newRow("-1 keeps sign") << qint64(-1) << "-0.00";
        QTest::newRow("-7901") << qint64(-7901) << "-1.00";
        QTest::newRow("39506") << qint64(39506) << "5.00";
        QTest::newRow("250") << qint64(250) << "0.03";
        QTest::newRow("98800") << qint64(98800) << "12.50";
    }
    void format_cm_rows() {
        QFETCH(qint64, steps);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(format_cm(steps_to_cm(steps))), text);
    }

    // Correct rounding of the double, not of its decimal text: 0.125 is exact and
    // ties to even, 0.135 is slightly below its text.
    void format_fixed_rows_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.125") << 0.125 << 2 << "0.12";
        QTest::newRow("0.375") << 0.375 << 2 << "0.38";
        QTest::newRow("1.005") << 1.005 << 2 << "1.00";
        QTest::newRow("0.0625 3") << 0.0625 << 3 << "0.062";
        QTest::newRow("-0.001") << -0.001 << 2 << "-0.00";
        QTest::newRow("1.1") << 1.1 << 2 << "1.10";
    }
    void format_fixed_rows() {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(format_fixed(value, decimals)), text);
    }

    void normalize_rows_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("comma") << "12,5"
                               << "12.5";
        QTest::newRow("blanks") << "  12.5 \t"
                                << "12.5";
        QTest::newRow("two commas") << "12,5,0"
                                    << "12.5.0";
        QTest::newRow("thousands") << "1,000.5"
                                   << "1.000.5";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blank") << "   "
                               << "";
        QTest::newRow("inner blank kept") << " 12 5 "
                                          << "12 5";
    }
    void normalize_rows() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(QString::fromStdString(normalize_number_text(in.toStdString())), out);
    }

    void parse_valid_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("12,5") << "12,5" << 12.5;
        QTest::newRow("12.5") << "12.5" << 12.5;
        QTest::newRow("blanks") << "  12,5  " << 12.5;
        QTest::newRow("-3") << "-3" << -3.0;
        QTest::newRow("+3") << "+3" << 3.0;
        QTest::newRow("1e2") << "1e2" << 100.0;
        QTest::newRow("1E+2") << "1E+2" << 100.0;
        QTest::newRow("2.5e-1") << "2.5e-1" << 0.25;
        QTest::newRow(".5") << ".5" << 0.5;
        QTest::newRow("5.") << "5." << 5.0;
        QTest::newRow("0250") << "0250" << 250.0;
        QTest::newRow("0,75") << "0,75" << 0.75;
        QTest::newRow("1e400 overflows") << "1e400" << std::numeric_limits<double>::infinity();
        QTest::newRow("-1e400") << "-1e400" << -std::numeric_limits<double>::infinity();
        QTest::newRow("1e-400 underflows") << "1e-400" << 0.0;
        QTest::newRow("0.001e312") << "0.001e312" << std::numeric_limits<double>::infinity();
        QTest::newRow("1000e-330 underflows") << "1000e-330" << 0.0;
        QTest::newRow("0.01e310") << "0.01e310" << 1e308;
        // Beyond the range by the number of digits alone, without an exponent.
        QTest::newRow("1 and 309 zeros overflows")
            << "1" + QString(309, u'0') << std::numeric_limits<double>::infinity();
        QTest::newRow("0. 330 zeros 1 underflows") << "0." + QString(330, u'0') + "1" << 0.0;
        QTest::newRow("0, 400 zeros 75 underflows") << "0," + QString(400, u'0') + "75" << 0.0;
    }
    void parse_valid() {
        QFETCH(QString, text);
        QFETCH(double, value);
        const auto got = parse_number_text(text.toStdString());
        QVERIFY(got.has_value());
        QCOMPARE(*got, value);
    }

    // An underflow keeps the sign, also for a literal without an exponent.
    void underflow_sign() {
        const auto neg = parse_number_text("-0." + std::string(330, '0') + "1");
        QVERIFY(neg.has_value());
        QCOMPARE(*neg, 0.0);
        QVERIFY(std::signbit(*neg));
        const auto neg_exp = parse_number_text("-1e-400");
        QVERIFY(neg_exp.has_value());
        QVERIFY(*neg_exp == 0.0 && std::signbit(*neg_exp));
    }

    void parse_invalid_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
        QTest::newRow("12,5,0") << "12,5,0";
        QTest::newRow("1,000.5") << "1,000.5";
        QTest::newRow("letters") << "abc";
        QTest::newRow("unit") << "12,5 cm";
        QTest::newRow("inner blank") << "12 5";
        QTest::newRow("sign only") << "-";
        QTest::newRow("point only") << ".";
        QTest::newRow("two signs") << "+-3";
        QTest::newRow("exp no digits") << "1e";
        QTest::newRow("exp sign only") << "1e+";
        QTest::newRow("exp first") << "e5";
        QTest::newRow("inf") << "inf";
        QTest::newRow("Infinity") << "-Infinity";
        QTest::newRow("nan") << "NaN";
        QTest::newRow("hex") << "0x10";
        QTest::newRow("underscore") << "1_000";
        QTest::newRow("trailing point exp") << "1.e";
        QTest::newRow("nul inside") << QString::fromLatin1("1\0002", 3);
    }
    void parse_invalid() {
        QFETCH(QString, text);
        QVERIFY(!parse_number_text(text.toStdString()).has_value());
    }

    // Under a German locale printf and strtod use a decimal comma; ours must not.
    void german_locale() {
        test::GermanLocale de;
        if (!de.active())
            QSKIP("de_DE.UTF-8 locale not installed");
        QCOMPARE(format_cm(steps_to_cm(98765)), std::string("12.50"));
        QCOMPARE(format_fixed(0.75, 2), std::string("0.75"));
        QCOMPARE(*parse_number_text("12.5"), 12.5);
        QCOMPARE(*parse_number_text("0,75"), 0.75);
        QCOMPARE(*parse_number_text("1e2"), 100.0);
    }
};

QTEST_GUILESS_MAIN(TestUnits)
#include "test_units.moc"
