// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "core/color.h"
#include "core/indicators.h"
#include "widgets/lamp_canvas.h"
#include "widgets/round_button.h"
#include "widgets/settings.h"

#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <stdexcept>

using namespace zachs;

namespace {

// A window with one round button; spies count its signals and a slot logs what
// the button shows at the moment each signal arrives.
struct Rig {
    // Declared first and so destroyed last, after the spies and the log.
    QWidget window;
    // A child of window, yet deleted by the destructor so that it goes at a known moment.
    RoundButton* button = nullptr;
    // Held by pointer because a spy needs an existing button, and the button is made in the
    // constructor's body.
    std::unique_ptr<QSignalSpy> down_spy;
    std::unique_ptr<QSignalSpy> up_spy;
    QStringList log; // "down <is_down> <face colour>" / "up <is_down> <face colour>"

    // Other tests rely on these defaults: #cc0000 shows as #660000 while pressed, and diameter 140
    // gives a canvas of 160 by 160.
    explicit Rig(const QString& base = QStringLiteral("#cc0000"),
                 const QString& caption = QStringLiteral("Start"),
                 RoundButton::Kind kind = RoundButton::Kind::Button, double diameter = 140) {
        // With the button at (50, 50) and 160 wide, the area right of x = 210 stays free; the
        // focus tests put a line edit at (250, 10).
        window.resize(400, 300);
        button = new RoundButton(kind, diameter, QColor(base), caption, QColor(Qt::white), &window);
        button->move(50, 50);
        down_spy = std::make_unique<QSignalSpy>(button, &RoundButton::pressed);
        up_spy = std::make_unique<QSignalSpy>(button, &RoundButton::released);
        // The window is the context object, which lets the destructor cut both logging slots with
        // one disconnect. Colour and state are read inside the slot, so the log shows whether they
        // changed before the signal.
        QObject::connect(button, &RoundButton::pressed, &window, [this] {
            log << QStringLiteral("down %1 %2")
                       .arg(int(button->is_down()))
                       .arg(button->face_color().name());
        });
        QObject::connect(button, &RoundButton::released, &window, [this] {
            log << QStringLiteral("up %1 %2")
                       .arg(int(button->is_down()))
                       .arg(button->face_color().name());
        });
    }

    // Like a real owner: the signals are cut before the things the slots touch go,
    // so the window's own teardown cannot reach them through a still-held press.
    ~Rig() {
        // Cuts what is connected to the window and leaves the spies connected. Without this, a
        // button deleted with its window could still reach a log that is already gone.
        QObject::disconnect(button, nullptr, &window, nullptr);
        // Deleting a child takes it out of its parent's list, so the window does not delete it a
        // second time.
        delete button;
    }
    // A copy would share the raw button pointer, and the slots hold the address of the original.
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Returns false if the window does not become active in time. Focus and deactivation tests
    // mean nothing without an active window, so callers check the result.
    bool show() {
        window.show();
        return QTest::qWaitForWindowActive(&window);
    }

    // The cast gives plain int, since QCOMPARE does not accept the list's own size type next to an
    // int literal.
    int downs() const { return int(down_spy->count()); }
    int ups() const { return int(up_spy->count()); }
    // In the button's own coordinates, as the QTest mouse functions expect; a 160 pixel side gives
    // (79, 79).
    QPoint inside() const { return button->rect().center(); }
    QColor face() const { return button->face_color(); }
};

// Mouse event sent straight to a widget, for cases QTest's own button tracking
// does not describe (a move without the button, a press on a hidden widget).
void send_mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
                QPoint pos) {
    // "button" is the one that caused the event and "buttons" are those held after it, so a
    // release passes NoButton for the second. A move with NoButton there says that nothing is
    // held.
    QMouseEvent ev(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons,
                   Qt::NoModifier);
    // sendEvent delivers before it returns and does not take ownership, so the event can live on
    // the stack and results can be checked on the next line.
    QCoreApplication::sendEvent(w, &ev);
}

// Compares channel by channel and ignores alpha. The small tolerance absorbs rounding in painting
// while still telling the colours of these tests apart.
bool close_to(QColor a, QColor b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(QColor c) {
    return c.name();
}

} // namespace

// Tests the round button from the outside: its geometry, the pairing of pressed and released, the
// events that end a press, what assistive tools read, and the painted pixels. LampCanvas and
// darken are covered too. Interaction tests build their own Rig, so no press, focus or colour
// carries over from one row to the next. The counts and the log must agree: a press that has
// ended, for whatever reason, gives one released signal, and a later real release adds none.
class TestRoundButton : public QObject {
    Q_OBJECT
private slots:
    // --- darken -------------------------------------------------------------------

    void darken_rows_data() {
        // Each channel is multiplied by the factor and cut to a whole number: ff is 255, half is
        // 127.5, which gives 127 or 7f; 99 is 153, giving 76 or 4c.
        QTest::addColumn<QString>("input");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("expected");
        QTest::newRow("orange 0.5") << "#ff9900" << 0.5 << "#7f4c00";
        QTest::newRow("upper case white") << "#FFFFFF" << 0.5 << "#7f7f7f";
        // All leading hash signs are dropped, so two, one or none give the same result: ab, cd, ef
        // are 171, 205, 239 and halve to 85, 102, 119, or 55, 66, 77.
        QTest::newRow("double hash") << "##abcdef" << 0.5 << "#556677";
        QTest::newRow("no hash") << "abcdef" << 0.5 << "#556677";
        // Factor 1 keeps the values, which shows that the output is written in lower case whatever
        // the input was.
        QTest::newRow("factor 1 lowers case") << "#AbCdEf" << 1.0 << "#abcdef";
        QTest::newRow("factor 0") << "#ffffff" << 0.0 << "#000000";
        // Six digits are read and the rest is ignored, so a colour with two more digits darkens
        // like the short one.
        QTest::newRow("extra text ignored") << "#ff990012" << 0.5 << "#7f4c00";
        // The pressed colours of the panel's buttons.
        QTest::newRow("red") << "#cc0000" << 0.5 << "#660000";
        QTest::newRow("blue") << "#0066ff" << 0.5 << "#00337f";
        QTest::newRow("yellow") << "#ffcc00" << 0.5 << "#7f6600";
        QTest::newRow("orange") << "#ff9900" << 0.5 << "#7f4c00";
        QTest::newRow("green") << "#00aa00" << 0.5 << "#005500";
        QTest::newRow("pale green") << "#66aa66" << 0.5 << "#335533";
        QTest::newRow("light blue") << "#0080ff" << 0.5 << "#00407f";
        QTest::newRow("grey") << "#404040" << 0.5 << "#202020";
    }
    void darken_rows() {
        QFETCH(QString, input);
        QFETCH(double, factor);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(darken(input.toStdString(), factor)), expected);
    }

    void darken_default_factor() {
        // The default factor differs from the 0.5 of a pressed button: 66 is 102 and becomes 47,
        // which is 71, and ff becomes b2, or 178. Both fit 0.7 with the fraction cut off.
        QCOMPARE(QString::fromStdString(darken("#0066ff")), QStringLiteral("#0047b2"));
        QCOMPARE(QString::fromStdString(darken("#ffffff")), QStringLiteral("#b2b2b2"));
    }

    void darken_rejects_data() {
        QTest::addColumn<QString>("input");
        // A colour name is refused here although QColor accepts it; pressed_colour() has a row
        // showing that a button built from a name still darkens.
        QTest::newRow("colour name") << "white";
        QTest::newRow("short form") << "#abc";
        QTest::newRow("empty") << "";
        // After the leading hashes are dropped nothing is left, so six characters alone do not
        // make a colour.
        QTest::newRow("only hashes") << "######";
        QTest::newRow("not hex") << "#12345g";
        QTest::newRow("five digits") << "#12345";
    }
    void darken_rejects() {
        QFETCH(QString, input);
        // The exception type is part of the contract: a different one fails the row, as does a
        // returned value.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, darken(input.toStdString(), 0.5));
    }

    // --- construction and geometry ---------------------------------------------------

    void geometry_data() {
        // The canvas is the diameter plus a margin of 10 on both sides, the rim fills the
        // diameter, and the disc lies 10 further in. For 140 that is a canvas of 160, a rim from
        // 10 to 150 and a disc from 20 to 140.
        QTest::addColumn<double>("diameter");
        QTest::addColumn<int>("canvas");
        QTest::addColumn<QPointF>("centre");
        // A QRect made from two points counts both corners and reports a width of one more than
        // their distance, so the tests compare corners rather than widths.
        QTest::addColumn<QRect>("rim");
        QTest::addColumn<QRect>("disc");
        QTest::addColumn<int>("font");
        QTest::newRow("140") << 140.0 << 160 << QPointF(80, 80)
                             << QRect(QPoint(10, 10), QPoint(150, 150))
                             << QRect(QPoint(20, 20), QPoint(140, 140)) << 18;
        QTest::newRow("120") << 120.0 << 140 << QPointF(70, 70)
                             << QRect(QPoint(10, 10), QPoint(130, 130))
                             << QRect(QPoint(20, 20), QPoint(120, 120)) << 18;
        QTest::newRow("110") << 110.0 << 130 << QPointF(65, 65)
                             << QRect(QPoint(10, 10), QPoint(120, 120))
                             << QRect(QPoint(20, 20), QPoint(110, 110)) << 18;
        // The first diameter here whose font is not at the upper limit: 90 / 6 = 15, while 110 / 6
        // is already above 18 and is held there.
        QTest::newRow("90") << 90.0 << 110 << QPointF(55, 55)
                            << QRect(QPoint(10, 10), QPoint(100, 100))
                            << QRect(QPoint(20, 20), QPoint(90, 90)) << 15;
        // An odd diameter puts the centre between two pixels, 111 / 2 = 55.5. An integer centre
        // would shift the circles by half a pixel.
        QTest::newRow("odd 91: half-pixel centre")
            << 91.0 << 111 << QPointF(55.5, 55.5) << QRect(QPoint(10, 10), QPoint(101, 101))
            << QRect(QPoint(20, 20), QPoint(91, 91)) << 15;
        // 140.9 must give the same numbers as 140; rounding would make it 141.
        QTest::newRow("fraction truncated")
            << 140.9 << 160 << QPointF(80, 80) << QRect(QPoint(10, 10), QPoint(150, 150))
            << QRect(QPoint(20, 20), QPoint(140, 140)) << 18;
    }
    void geometry() {
        QFETCH(double, diameter);
        QFETCH(int, canvas);
        QFETCH(QPointF, centre);
        QFETCH(QRect, rim);
        QFETCH(QRect, disc);
        QFETCH(int, font);
        // No parent and not shown: size and rectangles have to be right straight after
        // construction.
        RoundButton b(RoundButton::Kind::Button, diameter, QColor("#cc0000"), "X");
        QCOMPARE(b.diameter(), S(diameter));
        QCOMPARE(b.canvas_side(), canvas);
        // Size, minimum, maximum and hint agree, so a layout can neither stretch nor squeeze the
        // canvas and the circles stay centred.
        QCOMPARE(b.size(), QSize(canvas, canvas));
        QCOMPARE(b.minimumSize(), QSize(canvas, canvas));
        QCOMPARE(b.maximumSize(), QSize(canvas, canvas));
        QCOMPARE(b.sizeHint(), QSize(canvas, canvas));
        QCOMPARE(b.centre(), centre);
        QCOMPARE(b.rim_rect(), rim);
        QCOMPARE(b.disc_rect(), disc);
        // The corner convention: topLeft/bottomRight are the circle's square corners.
        QCOMPARE(b.rim_rect().bottomRight().x() - b.rim_rect().topLeft().x(), b.diameter());
        // The disc loses the inset on both sides, hence twice the value: 140 - 20 = 120 for the
        // first row.
        QCOMPARE(b.disc_rect().bottomRight().x() - b.disc_rect().topLeft().x(),
                 b.diameter() - 2 * S(10));
        QCOMPARE(b.font_size(), font);
    }

    void font_size_for_data() {
        // The size is a sixth of the diameter, cut to a whole number and held between 10 and 18.
        // 65 / 6 is 10.8 and gives 10; 66 gives 11; 107 / 6 is 17.8 and gives 17; 108 gives 18.
        QTest::addColumn<int>("diameter");
        QTest::addColumn<int>("size");
        // 30 / 6 would be 5, so the lower limit applies.
        QTest::newRow("30 clamped up") << 30 << 10;
        QTest::newRow("65") << 65 << 10;
        QTest::newRow("66") << 66 << 11;
        QTest::newRow("90") << 90 << 15;
        QTest::newRow("107 truncated") << 107 << 17;
        QTest::newRow("108") << 108 << 18;
        QTest::newRow("140 clamped down") << 140 << 18;
        QTest::newRow("200") << 200 << 18;
    }
    void font_size_for() {
        QFETCH(int, diameter);
        QFETCH(int, size);
        QCOMPARE(RoundButton::font_size_for(diameter), size);
    }

    void constructor_stores_state() {
        // Must be declared before the button. Locals are destroyed in reverse order, so the button
        // leaves its parent first; the other way round the parent would delete an object on the
        // stack.
        QWidget parent;
        RoundButton b(RoundButton::Kind::Button, 120, QColor("#0066ff"), "Hoch", QColor("#ffcc00"),
                      &parent);
        QCOMPARE(b.parentWidget(), &parent);
        QCOMPARE(b.kind(), RoundButton::Kind::Button);
        // Base colour and face colour start equal. They part when the button is pressed or when
        // the owner sets the face.
        QCOMPARE(b.base_color(), QColor("#0066ff"));
        QCOMPARE(b.face_color(), QColor("#0066ff"));
        QCOMPARE(b.caption(), QStringLiteral("Hoch"));
        QCOMPARE(b.caption_color(), QColor("#ffcc00"));
        QVERIFY(!b.is_down());
        // A button is reached by Tab only (a click does not take the focus).
        QCOMPARE(b.focusPolicy(), Qt::TabFocus);
        QCOMPARE(b.palette().color(QPalette::Window), QColor(THEME_PANEL_BG));

        // Built without the last two arguments to check their defaults: a white caption and no
        // parent. A lamp also stays out of the Tab order.
        RoundButton lamp(RoundButton::Kind::Lamp, 90, QColor("#404040"), "USB");
        QCOMPARE(lamp.kind(), RoundButton::Kind::Lamp);
        QCOMPARE(lamp.parentWidget(), nullptr);
        QCOMPARE(lamp.caption_color(), QColor(Qt::white));
        QCOMPARE(lamp.caption(), QStringLiteral("USB"));
        QCOMPARE(lamp.focusPolicy(), Qt::NoFocus);
        QCOMPARE(lamp.face_color(), QColor("#404040"));
    }

    // --- pressing --------------------------------------------------------------------

    void press_and_release() {
        Rig rig;
        QVERIFY(rig.show());
        // QTest remembers the held button, so the moves below are sent with the left button down,
        // as in a real drag.
        QTest::mousePress(rig.button, Qt::LeftButton, {}, rig.inside());
        QCOMPARE(rig.downs(), 1);
        QCOMPARE(rig.ups(), 0);
        QVERIFY(rig.button->is_down());
        QCOMPARE(rig.face(), QColor("#660000"));
        // Holding and moving about inside changes nothing.
        QTest::mouseMove(rig.button, QPoint(20, 80));
        // (20, 80) and (140, 80) are within the 160 pixel canvas, so the press has to survive both
        // moves.
        QTest::mouseMove(rig.button, QPoint(140, 80));
        QCOMPARE(rig.ups(), 0);
        QVERIFY(rig.button->is_down());
        QTest::mouseRelease(rig.button, Qt::LeftButton, {}, rig.inside());
        QCOMPARE(rig.downs(), 1);
        QCOMPARE(rig.ups(), 1);
        QVERIFY(!rig.button->is_down());
        QCOMPARE(rig.face(), QColor("#cc0000"));
        // Colour and state change before the signal goes out.
        QCOMPARE(rig.log, (QStringList{"down 1 #660000", "up 0 #cc0000"}));
    }

    void pressed_colour_data() {
        // The same colours as in the darken rows, seen through the widget: a press shows the base
        // colour at factor 0.5.
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("pressed");
        QTest::newRow("red") << "#cc0000"
                             << "#660000";
        QTest::newRow("blue") << "#0066ff"
                              << "#00337f";
        QTest::newRow("yellow") << "#ffcc00"
                                << "#7f6600";
        QTest::newRow("orange") << "#ff9900"
                                << "#7f4c00";
        QTest::newRow("green") << "#00aa00"
                               << "#005500";
        QTest::newRow("pale green") << "#66aa66"
                                    << "#335533";
        QTest::newRow("light blue") << "#0080ff"
                                    << "#00407f";
        QTest::newRow("grey") << "#404040"
                              << "#202020";
        // QColor resolves the name to #ff0000 before it is darkened, and 255 halves to 127, or 7f.
        QTest::newRow("colour name") << "red"
                                     << "#7f0000";
    }
    void pressed_colour() {
        QFETCH(QString, base);
        QFETCH(QString, pressed);
        Rig rig(base);
        QVERIFY(rig.show());
        QTest::mousePress(rig.button, Qt::LeftButton, {}, rig.inside());
        QCOMPARE(rig.face(), QColor(pressed));
        QTest::mouseRelease(rig.button, Qt::LeftButton, {}, rig.inside());
        QCOMPARE(rig.face(), QColor(base));
        // The released colour is compared through QColor's name(), because the log holds #rrggbb
        // while this row may hold a colour name.
        QCOMPARE(rig.log, (QStringList{"down 1 " + pressed, "up 0 " + QColor(base).name()}));
    }

    void drag_off_data() {
        // The hit area is the square canvas, not the circle. With a side of 160 the pixels 0 to
        // 159 are inside, so (159, 80) and even the corner (0, 0) keep the press, while 160 and -1
        // end it.
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("last pixel inside right") << QPoint(159, 80) << false;
        QTest::newRow("first pixel outside right") << QPoint(160, 80) << true;
        QTest::newRow("just left") << QPoint(-1, 80) << true;
        QTest::newRow("just above") << QPoint(80, -1) << true;
        QTest::newRow("just below") << QPoint(80, 160) << true;
        QTest::newRow("top left pixel") << QPoint(0, 0) << false;
        QTest::newRow("outside the window") << QPoint(-300, -300) << true;
    }
    void drag_off() {
        QFETCH(QPoint, to);
        QFETCH(bool, leaves);
        Rig rig;
        QVERIFY(rig.show());
        QTest::mousePress(rig.button, Qt::LeftButton, {}, rig.inside());
        QTest::mouseMove(rig.button, to);
        // The press ends at the moment the pointer leaves, not at the release.
        QCOMPARE(rig.ups(), leaves ? 1 : 0);
        // Checked before the mouse is released, so it is the move alone that decides here.
        QCOMPARE(rig.button->is_down(), !leaves);
        QCOMPARE(rig.face(), leaves ? QColor("#cc0000") : QColor("#660000"));
        // Rows that have already left must not gain a second released signal, and the others get
        // theirs now. Both therefore end with one of each.
        QTest::mouseRelease(rig.button, Qt::LeftButton, {}, to);
        QCOMPARE(rig.downs(), 1);
        QCOMPARE(rig.ups(), 1);
        QVERIFY(!rig.button->is_down());
    }

    void drag_back_on_does_not_press_again() {
        Rig rig;
        QVERIFY(rig.show());
        QTest::mousePress(rig.button, Qt::LeftButton, {}, rig.inside());
        // x = 200 lies outside the 160 pixel canvas, so the press ends here while the mouse button
        // is still held.
        QTest::mouseMove(rig.button, QPoint(200, 80));
        QCOMPARE(rig.ups(), 1);
        // Coming back with the button held must not count as a press, or a control could start
        // again without a new click.
        QTest::mouseMove(rig.button, rig.inside());
        QTest::mouseMove(rig.button, QPoint(60, 60));
        QCOMPARE(rig.downs(), 1);
        QVERIFY(!rig.button->is_down());
        QCOMPARE(rig.face(), QColor("#cc0000"));
        // Also clears the button QTest remembers as held, so that the new press below starts from
        // a clean state.
        QTest::mouseRelease(rig.button, Qt::LeftButton, {}, rig.inside());
        QCOMPARE(rig.downs(), 1);
        QCOMPARE(rig.ups(), 1);
        // Only a new press starts a new press.
        QTest::mousePress(rig.button, Qt::LeftButton, {}, rig.inside());
        QCOMPARE(rig.downs(), 2);
        QTest::mouseRelease(rig.button, Qt::LeftButton, {}, rig.inside());
        QCOMPARE(rig.ups(), 2);
    }

    void leave_event_ends_press() {
        Rig rig;
        QVERIFY(rig.show());
        QTest::mousePress(rig.button, Qt::LeftButton, {}, rig.inside());
        // Sent by hand, without any move, so the leave event alone has to end the press.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(rig.button, &leave);
        QCOMPARE(rig.ups(), 1);
        QCOMPARE(rig.log, (QStringList{"down 1 #660000", "up 0 #cc0000"}));
        // The mouse button was still held when the press ended; its release finds nothing to end.
        QTest::mouseRelease(rig.button, Qt::LeftButton, {}, rig.inside());
        QCOMPARE(rig.ups(), 1);
        // A leave without a press is nothing.
        QCoreApplication::sendEvent(rig.button, &leave);
        QCOMPARE(rig.ups(), 1);
        QCOMPARE(rig.downs(), 1);
    }

    void release_without_press_does_nothing() {
        Rig rig;
        QVERIFY(rig.show());
        // Goes through send_mouse because there is no matching press for QTest to track.
        send_mouse(rig.button, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
                   rig.inside());
        // Nor do the things that end a held press.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(rig.button, &leave);
        QEvent ungrab(QEvent::UngrabMouse);
        QCoreApplication::sendEvent(rig.button, &ungrab);
        // Goes to the window, not the button: the button has to follow the state of the window it
        // lives in.
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(&rig.window, &deactivate);
        send_mouse(rig.button, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, QPoint(-5, -5));
        // These come last, since a disabled widget no longer handles mouse events and the steps
        // above would then test nothing.
        rig.button->setEnabled(false);
        rig.button->hide();
        QCOMPARE(rig.downs(), 0);
        QCOMPARE(rig.ups(), 0);
        QVERIFY(!rig.button->is_down());
        QCOMPARE(rig.face(), QColor("#cc0000"));
    }

    void other_buttons_do_not_press_data() {
        QTest::addColumn<Qt::MouseButton>("which");
        QTest::newRow("right") << Qt::RightButton;
        QTest::newRow("middle") << Qt::MiddleButton;
        QTest::newRow("back") << Qt::BackButton;
    }
    void other_buttons_do_not_press() {
        QFETCH(Qt::MouseButton, which);
        Rig rig;
        QVERIFY(rig.show());
        // Neither the press nor the release of another button may change count, state or colour.
        QTest::mousePress(rig.button, which, {}, rig.inside());
        QCOMPARE(rig.downs(), 0);
        QVERIFY(!rig.button->is_down());
        QCOMPARE(rig.face(), QColor("#cc0000"));
        QTest::mouseRelease(rig.button, which, {}, rig.inside());
        QCOMPARE(rig.ups(), 0);

        // Releasing another button while the left one is held does not end the press.
        QTest::mousePress(rig.button, Qt::LeftButton, {}, rig.inside());
        // The second button goes down and up while the left one holds the press. Reacting to a
        // release without looking at which button it was would end the press here.
        QTest::mousePress(rig.button, which, {}, rig.inside());
        QTest::mouseRelease(rig.button, which, {}, rig.inside());
        QCOMPARE(rig.downs(), 1);
        QCOMPARE(rig.ups(), 0);
        QVERIFY(rig.button->is_down());
        QTest::mouseRelease(rig.button, Qt::LeftButton, {}, rig.inside());
        QCOMPARE(rig.ups(), 1);
    }

    void double_click_is_two_presses() {
        Rig rig;
        QVERIFY(rig.show());
        QTest::mouseClick(rig.button, Qt::LeftButton, {}, rig.inside());
        // Qt reports the second press of a double click as a double-click event instead of a
        // press. The button must treat it as a press, or the release that follows would have
        // nothing to end.
        QTest::mouseDClick(rig.button, Qt::LeftButton, {}, rig.inside());
        QVERIFY(rig.button->is_down());
        QTest::mouseRelease(rig.button, Qt::LeftButton, {}, rig.inside());
        QCOMPARE(rig.downs(), 2);
        QCOMPARE(rig.ups(), 2);
        QVERIFY(!rig.button->is_down());
    }

    void press_after_lost_release_keeps_pairs() {
        Rig rig;
        QVERIFY(rig.show());
        // Sent directly so that two presses can follow each other with no release between them.
        send_mouse(rig.button, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
                   rig.inside());
        // The release went somewhere else; the next press arrives while still pressed.
        send_mouse(rig.button, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
                   rig.inside());
        // The second press first ends the old one and then starts its own: two pressed signals
        // against one released so far. The log below shows them strictly alternating.
        QCOMPARE(rig.downs(), 2);
        QCOMPARE(rig.ups(), 1);
        QVERIFY(rig.button->is_down());
        send_mouse(rig.button, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
                   rig.inside());
        QCOMPARE(rig.ups(), 2);
        QCOMPARE(rig.log,
                 (QStringList{"down 1 #660000", "up 0 #cc0000", "down 1 #660000", "up 0 #cc0000"}));
    }

    void set_face_color_while_held() {
        Rig rig;
        QVERIFY(rig.show());
        QTest::mousePress(rig.button, Qt::LeftButton, {}, rig.inside());
        // A colour set during a press shows at once but does not end it, so state and colour are
        // independent here.
        rig.button->set_face_color(QColor("#00aa00"));
        QCOMPARE(rig.face(), QColor("#00aa00"));
        QVERIFY(rig.button->is_down());
        QCOMPARE(rig.ups(), 0);
        QTest::mouseRelease(rig.button, Qt::LeftButton, {}, rig.inside());
        QCOMPARE(rig.ups(), 1);
        // The release goes back to the base colour, and the colour set in between is lost.
        QCOMPARE(rig.face(), QColor("#cc0000"));
        QCOMPARE(rig.button->base_color(), QColor("#cc0000"));
    }

    void owner_colour_and_presses() {
        Rig rig("#0066ff");
        QVERIFY(rig.show());
        // Sets the face alone. The base colour, from which a press is darkened, stays #0066ff.
        rig.button->set_face_color(QColor("#ffcc00"));
        QCOMPARE(rig.face(), QColor("#ffcc00"));
        QCOMPARE(rig.button->base_color(), QColor("#0066ff"));
        QVERIFY(!rig.button->is_down());
        QCOMPARE(rig.downs() + rig.ups(), 0); // a new colour alone emits nothing

        // A press darkens the base colour, not the colour the owner set, and the
        // end of the press returns to the base colour.
        QTest::mousePress(rig.button, Qt::LeftButton, {}, rig.inside());
        QVERIFY(rig.button->is_down());
        // Half of #0066ff is #00337f; starting from the owner's #ffcc00 would have given #7f6600.
        QCOMPARE(rig.face(), QColor("#00337f"));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(rig.button, &leave);
        QVERIFY(!rig.button->is_down());
        QCOMPARE(rig.face(), QColor("#0066ff"));
        // The press has already ended through the leave event, so neither this release nor another
        // leave may add to the log.
        QTest::mouseRelease(rig.button, Qt::LeftButton, {}, rig.inside());
        QCoreApplication::sendEvent(rig.button, &leave);
        QCOMPARE(rig.log, (QStringList{"down 1 #00337f", "up 0 #0066ff"}));
    }

    // --- dead-man ----------------------------------------------------------------------

    void dead_man_ends_press_data() {
        // The string selects a branch in the test. A row without a branch ends in QFAIL instead of
        // passing without having done anything.
        QTest::addColumn<QString>("how");
        QTest::newRow("window deactivate event") << "deactivate";
        QTest::newRow("other window activated") << "other window";
        QTest::newRow("window blocked event") << "blocked";
        QTest::newRow("button hidden") << "hide button";
        QTest::newRow("window hidden") << "hide window";
        QTest::newRow("window minimised") << "minimise";
        QTest::newRow("button disabled") << "disable button";
        QTest::newRow("window disabled") << "disable window";
        QTest::newRow("move without the button") << "lost release";
        QTest::newRow("mouse grab lost") << "ungrab";
    }
    void dead_man_ends_press() {
        QFETCH(QString, how);
        Rig rig;
        QVERIFY(rig.show());
        // Kept outside the branches so that the second window stays open, and the first one
        // inactive, until the checks are done.
        std::unique_ptr<QWidget> other;
        QTest::mousePress(rig.button, Qt::LeftButton, {}, rig.inside());
        QCOMPARE(rig.downs(), 1);
        QVERIFY(rig.button->is_down());

        if (how == "deactivate") {
            // A made-up event reaches the window without the window system, so this row does not
            // depend on how activation works there.
            QEvent ev(QEvent::WindowDeactivate);
            QCoreApplication::sendEvent(&rig.window, &ev);
        } else if (how == "other window") {
            other = std::make_unique<QWidget>();
            other->resize(100, 100);
            other->show();
            other->activateWindow();
            // The other window has to be active before the result counts; the button's window
            // loses its active state on the way.
            QVERIFY(QTest::qWaitForWindowActive(other.get()));
        } else if (how == "blocked") {
            QEvent ev(QEvent::WindowBlocked);
            QCoreApplication::sendEvent(&rig.window, &ev);
        } else if (how == "hide button") {
            rig.button->hide();
        } else if (how == "hide window") {
            rig.window.hide();
        } else if (how == "minimise") {
            rig.window.showMinimized();
        } else if (how == "disable button") {
            rig.button->setEnabled(false);
        } else if (how == "disable window") {
            rig.window.setEnabled(false);
        } else if (how == "lost release") {
            // The position is inside the button, so leaving cannot be the cause: a move that
            // reports no held button is the sole hint that the release was lost.
            send_mouse(rig.button, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, rig.inside());
        } else if (how == "ungrab") {
            QEvent ev(QEvent::UngrabMouse);
            QCoreApplication::sendEvent(rig.button, &ev);
        } else {
            QFAIL("unknown row");
        }

        // Some rows depend on events that arrive later, such as minimising, so the count is polled
        // instead of read once.
        QTRY_COMPARE(rig.ups(), 1);
        QVERIFY(!rig.button->is_down());
        QCOMPARE(rig.face(), QColor("#cc0000"));
        QCOMPARE(rig.log, (QStringList{"down 1 #660000", "up 0 #cc0000"}));
        // Settle, then the real release adds nothing.
        QTest::qWait(20);
        // Polling stops at the first released signal; after the wait this would catch a second one
        // sent by a late event.
        QCOMPARE(rig.ups(), 1);
        if (how == "disable window") // nobody takes the release then; that is the point
            QTest::ignoreMessage(QtWarningMsg,
                                 "Mouse event \"MouseRelease\" not accepted by receiving widget");
        // The physical button comes up after the press has already ended, as it would for someone
        // still holding the mouse.
        QTest::mouseRelease(rig.button, Qt::LeftButton, {}, rig.inside());
        QCOMPARE(rig.ups(), 1);
        QCOMPARE(rig.downs(), 1);
    }

    void modal_dialog_ends_press_data() {
        // exec() blocks in a loop of its own and open() returns at once; without a parent, the
        // dialog is not tied to the button's window. A press has to end in each combination.
        QTest::addColumn<bool>("use_exec");
        QTest::addColumn<bool>("with_parent");
        QTest::newRow("exec, child of the window") << true << true;
        QTest::newRow("exec, without parent") << true << false;
        QTest::newRow("open, child of the window") << false << true;
    }
    void modal_dialog_ends_press() {
        QFETCH(bool, use_exec);
        QFETCH(bool, with_parent);
        Rig rig;
        QVERIFY(rig.show());
        QTest::mousePress(rig.button, Qt::LeftButton, {}, rig.inside());
        QCOMPARE(rig.downs(), 1);

        // -1 means that the count was not taken, so it cannot be mistaken for a dialog that left
        // the press running.
        int ups_while_open = -1;
        bool closed = false;
        // The dialog deletes itself when closed. QPointer turns null at that moment, which lets
        // the timer test it before use.
        QPointer<QMessageBox> box =
            new QMessageBox(QMessageBox::Warning, "Verbindung", "Zeitüberschreitung",
                            QMessageBox::Ok, with_parent ? &rig.window : nullptr);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // The dialog is opened from a timer, so exec() runs inside the polling loop below and the
        // test function is not blocked by it. The window as context drops a pending timer when the
        // window goes.
        QTimer::singleShot(10, &rig.window, [&] {
            // Close from inside the dialog's own loop, after it had time to show.
            QTimer::singleShot(150, &rig.window, [&] {
                // Taken before the dialog is closed, to tell a press ended by opening from one
                // ended by closing.
                ups_while_open = rig.ups();
                if (box)
                    box->done(QMessageBox::Ok);
                closed = true;
            });
            // The closing timer is already running here. It has to be, because exec() does not
            // return until the dialog is closed.
            if (use_exec)
                box->exec();
            else
                box->open();
        });
        // Waits for the inner timer. The slots refer to local variables, so the function must not
        // return normally before they have run.
        QTRY_VERIFY(closed);
        // The dialog's opening ended the press, not its closing.
        QCOMPARE(ups_while_open, 1);
        QCOMPARE(rig.ups(), 1);
        QVERIFY(!rig.button->is_down());
        QCOMPARE(rig.face(), QColor("#cc0000"));
        // The mouse was held through the whole dialog; its release adds nothing.
        QTest::mouseRelease(rig.button, Qt::LeftButton, {}, rig.inside());
        QCOMPARE(rig.ups(), 1);
        QCOMPARE(rig.downs(), 1);
    }

    void press_while_hidden_or_disabled_does_nothing_data() {
        QTest::addColumn<bool>("hidden");
        QTest::newRow("hidden") << true;
        QTest::newRow("disabled") << false;
    }
    void press_while_hidden_or_disabled_does_nothing() {
        QFETCH(bool, hidden);
        Rig rig;
        QVERIFY(rig.show());
        if (hidden)
            rig.button->hide();
        else
            rig.button->setEnabled(false);
        // Sent straight to the widget, since the window system would not route a press to a hidden
        // one. The button has to stay up all the same.
        send_mouse(rig.button, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
                   rig.inside());
        send_mouse(rig.button, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
                   rig.inside());
        QCOMPARE(rig.downs(), 0);
        QCOMPARE(rig.ups(), 0);
        QVERIFY(!rig.button->is_down());
        QCOMPARE(rig.face(), QColor("#cc0000"));
    }

    void reparented_button_still_watches_its_window_data() {
        // The button must follow its window both when it is moved itself and when a parent above
        // it is moved; in the second case Qt sends the button no parent-change event.
        QTest::addColumn<bool>("ancestor_moved");
        QTest::newRow("button moved") << false;
        QTest::newRow("its parent moved") << true;
    }
    void reparented_button_still_watches_its_window() {
        QFETCH(bool, ancestor_moved);
        QWidget window;
        window.resize(300, 300);
        auto* frame = new QWidget;
        // With ancestor_moved the button starts inside the frame; otherwise it starts without a
        // parent and the frame is not needed.
        auto* b = new RoundButton(RoundButton::Kind::Button, 90, QColor("#00aa00"), "Ab",
                                  QColor(Qt::white), ancestor_moved ? frame : nullptr);
        QSignalSpy up_spy(b, &RoundButton::released);
        if (ancestor_moved) {
            // The button's direct parent stays the same here, yet its top-level window changes
            // from the frame to window.
            frame->setParent(&window);
        } else {
            delete frame;
            // Done before the window is shown, so showing the window shows the button too.
            b->setParent(&window);
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::mousePress(b, Qt::LeftButton, {}, b->rect().center());
        QVERIFY(b->is_down());
        // On the stack but a child of window: it is declared later and so destroyed first, before
        // the window would try to delete it.
        QMessageBox box(QMessageBox::Warning, "x", "y", QMessageBox::Ok, &window);
        // Opening the dialog blocks window. The press ends only if the button is watching its new
        // window and not the old one.
        box.open();
        QTRY_COMPARE(up_spy.count(), 1);
        box.done(0);
        QTest::mouseRelease(b, Qt::LeftButton, {}, b->rect().center());
        QCOMPARE(up_spy.count(), 1);
    }

    void destructor_emits_no_release() {
        // Declared before the window, because the slots write to these counters for as long as the
        // button exists.
        int downs = 0;
        int ups = 0;
        auto window = std::make_unique<QWidget>();
        auto* b = new RoundButton(RoundButton::Kind::Button, 140, QColor("#cc0000"), "Ab",
                                  QColor(Qt::white), window.get());
        // Slots without a context object: only the button's destruction cuts them.
        QObject::connect(b, &RoundButton::pressed, [&] { ++downs; });
        QObject::connect(b, &RoundButton::released, [&] { ++ups; });
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // The button is to be deleted while pressed, the one state in which a released signal
        // could be tempting.
        QTest::mousePress(b, Qt::LeftButton, {}, b->rect().center());
        QCOMPARE(downs, 1);
        QVERIFY(b->is_down());
        // Deletion ends the press without a signal, so an owner has to handle a button that
        // disappears while held on its own.
        delete b;
        QCOMPARE(ups, 0);
        // Nothing of the button is left behind: window events still go fine.
        QEvent ev(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(window.get(), &ev);
        window->hide();
        QCOMPARE(ups, 0);
        // The button is gone, so the release goes to the window; it also clears the mouse button
        // QTest remembers as held.
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(downs, 1);
    }

    void lamp_driven_by_owner() {
        Rig rig("#404040", "USB\nTimeout", RoundButton::Kind::Lamp);
        QVERIFY(rig.show());
        // A lamp takes mouse presses like a button; it differs in focus, keys and what it reports
        // to assistive tools.
        QTest::mousePress(rig.button, Qt::LeftButton, {}, rig.inside());
        QVERIFY(rig.button->is_down());
        // 40 is 64 and halves to 32, or 20, so a lamp darkens by the same rule.
        QCOMPARE(rig.face(), QColor("#202020"));
        QTest::mouseRelease(rig.button, Qt::LeftButton, {}, rig.inside());
        QVERIFY(!rig.button->is_down());
        QCOMPARE(rig.face(), QColor("#404040"));
        QCOMPARE(rig.log, (QStringList{"down 1 #202020", "up 0 #404040"}));
        // The owner drives the lamp.
        rig.button->set_face_color(QColor("#00aa00"));
        rig.button->set_caption("USB\nOK");
        QCOMPARE(rig.face(), QColor("#00aa00"));
        QCOMPARE(rig.button->caption(), QStringLiteral("USB\nOK"));
        // The caption keeps its line feed for painting, while the name for assistive tools gets a
        // blank in its place.
        QCOMPARE(rig.button->accessibleName(), QStringLiteral("USB OK"));
        QCOMPARE(rig.downs() + rig.ups(), 2); // setting colour and caption emits nothing
        // A lamp's press ends by the same rules as a button's.
        QTest::mousePress(rig.button, Qt::LeftButton, {}, rig.inside());
        // Leaving the canvas with the mouse button held ends the press, and the release outside
        // adds nothing.
        QTest::mouseMove(rig.button, QPoint(-10, -10));
        QVERIFY(!rig.button->is_down());
        QCOMPARE(rig.ups(), 2);
        QTest::mouseRelease(rig.button, Qt::LeftButton, {}, QPoint(-10, -10));
        QCOMPARE(rig.downs(), 2);
        QCOMPARE(rig.ups(), 2);
    }

    // The owner sets a lamp on every status record: only a change repaints it.
    void lamp_repainted_only_on_change() {
        Rig rig("#404040", "USB", RoundButton::Kind::Lamp);
        QVERIFY(rig.show());
        // Counts paint events from outside the widget. Returning false lets the event go on, so
        // painting happens as usual.
        struct PaintCounter : QObject {
            int paints = 0;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint)
                    ++paints;
                return false;
            }
        } counter;
        // The counter is declared after the rig and so destroyed first; a QObject that goes away
        // is taken off the objects it filters.
        rig.button->installEventFilter(&counter);
        // Repaints are posted, not done at once, and handling them may post more, hence several
        // rounds.
        auto settle = [] {
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
        };
        settle();
        // Drops the paints caused by showing the window, so that the next count belongs to the two
        // calls below.
        counter.paints = 0;
        // Setting the same colour and caption again must not ask for a repaint, which matters when
        // a stream of status records repeats the same values.
        rig.button->set_face_color(QColor("#404040"));
        rig.button->set_caption("USB");
        settle();
        QCOMPARE(counter.paints, 0);
        rig.button->set_face_color(QColor("#00aa00"));
        settle();
        // Checked as more than zero, not as one, since the window system may ask for further
        // paints.
        QVERIFY(counter.paints > 0);
        counter.paints = 0;
        rig.button->set_caption("USB OK");
        settle();
        QVERIFY(counter.paints > 0);
        // The description was renewed along with the colour, so the shortcut for equal values does
        // not leave it behind.
        QCOMPARE(rig.button->accessibleDescription(), QStringLiteral("Farbe #00aa00"));
        QCOMPARE(rig.button->accessibleName(), QStringLiteral("USB OK"));
    }

    // --- accessibility -----------------------------------------------------------------

    void accessible_name_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("name");
        QTest::newRow("one line") << "Start"
                                  << "Start";
        QTest::newRow("two lines") << "USB\nTimeout"
                                   << "USB Timeout";
        // Each line feed becomes one blank, not just the first.
        QTest::newRow("three lines") << "a\nb\nc"
                                     << "a b c";
        QTest::newRow("empty") << ""
                               << "";
    }
    void accessible_name() {
        QFETCH(QString, caption);
        QFETCH(QString, name);
        RoundButton b(RoundButton::Kind::Button, 90, QColor("#cc0000"), caption);
        QCOMPARE(b.accessibleName(), name);
        // Qt keeps and owns this interface; it must not be deleted here. The same one is asked
        // again after the caption changes.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&b);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), name);

        // A new caption is published at once; the caption itself keeps its line feeds.
        b.set_caption("Neu\n" + caption);
        QCOMPARE(b.caption(), QString("Neu\n" + caption));
        // For the empty row the expected name is "Neu" with a blank at its end: the line feed is
        // replaced even when nothing follows, and the result is not trimmed.
        QCOMPARE(b.accessibleName(), QString("Neu " + name));
        QCOMPARE(iface->text(QAccessible::Name), QString("Neu " + name));
    }

    void accessible_description() {
        // Given in upper case, while the description below is in lower case: it comes from the
        // colour, not from the text passed in.
        Rig rig("#CC0000");
        QVERIFY(rig.show());
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(rig.button);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(rig.button->accessibleDescription(), QStringLiteral("Farbe #cc0000"));
        QVERIFY(!iface->state().pressed);

        QTest::mousePress(rig.button, Qt::LeftButton, {}, rig.inside());
        // The description names the colour shown now, darkened, and adds the pressed state in
        // words.
        QCOMPARE(rig.button->accessibleDescription(), QStringLiteral("Farbe #660000, gedrückt"));
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Farbe #660000, gedrückt"));
        QVERIFY(iface->state().pressed);
        // A colour set during a press renews the description and must keep the word for pressed.
        rig.button->set_face_color(QColor("#00aa00"));
        QCOMPARE(rig.button->accessibleDescription(), QStringLiteral("Farbe #00aa00, gedrückt"));
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Farbe #00aa00, gedrückt"));

        QTest::mouseRelease(rig.button, Qt::LeftButton, {}, rig.inside());
        QCOMPARE(rig.button->accessibleDescription(), QStringLiteral("Farbe #cc0000"));
        QVERIFY(!iface->state().pressed);
        // The published description is the same text state_description() returns, so the two may
        // not drift apart.
        QCOMPARE(rig.button->state_description(), rig.button->accessibleDescription());

        // The owner's colour, given as a name or in another colour model, is
        // described by its #rrggbb form.
        rig.button->set_face_color(QColor(Qt::yellow));
        QCOMPARE(rig.button->accessibleDescription(), QStringLiteral("Farbe #ffff00"));
        // Hue 240 at full saturation and value is pure blue. Its description must not depend on
        // the colour model it was built with.
        rig.button->set_face_color(QColor::fromHsv(240, 255, 255));
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Farbe #0000ff"));
    }

    void accessible_role_data() {
        QTest::addColumn<RoundButton::Kind>("kind");
        // Stored as int because the role is compared through a cast; a plain number also prints in
        // a failure message.
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("reports_press");
        QTest::newRow("button") << RoundButton::Kind::Button << int(QAccessible::Button) << true;
        // To assistive tools a lamp is text and not a control, so it reports no pressed state even
        // while it is held.
        QTest::newRow("lamp") << RoundButton::Kind::Lamp << int(QAccessible::StaticText) << false;
    }
    void accessible_role() {
        QFETCH(RoundButton::Kind, kind);
        QFETCH(int, role);
        QFETCH(bool, reports_press);
        Rig rig("#404040", "USB", kind);
        QVERIFY(rig.show());
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(rig.button);
        QVERIFY(iface);
        QCOMPARE(int(iface->role()), role);
        QCOMPARE(rig.button->accessibleDescription(), QStringLiteral("Farbe #404040"));
        // The rig's connected slots do not decide the role; the kind does.
        QTest::mousePress(rig.button, Qt::LeftButton, {}, rig.inside());
        QCOMPARE(int(iface->role()), role);
        QCOMPARE(bool(iface->state().pressed), reports_press);
        // The description tells of the press either way.
        QCOMPARE(rig.button->accessibleDescription(), QStringLiteral("Farbe #202020, gedrückt"));
        QTest::mouseRelease(rig.button, Qt::LeftButton, {}, rig.inside());
        QVERIFY(!iface->state().pressed);
    }

    void accessibility_updated_before_signals() {
        Rig rig;
        QVERIFY(rig.show());
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(rig.button);
        QVERIFY(iface);
        // Filled from inside the slots, so it shows what an assistive tool would read at the
        // moment the signal arrives.
        QStringList seen;
        QObject::connect(rig.button, &RoundButton::pressed, &rig.window, [&] {
            seen << iface->text(QAccessible::Description) +
                        (iface->state().pressed ? " [pressed]" : " [up]");
        });
        QObject::connect(rig.button, &RoundButton::released, &rig.window, [&] {
            seen << iface->text(QAccessible::Description) +
                        (iface->state().pressed ? " [pressed]" : " [up]");
        });
        QTest::mousePress(rig.button, Qt::LeftButton, {}, rig.inside());
        // Ends the press by hiding, not by a release, so the order is checked on that path as
        // well.
        rig.button->hide();
        QCOMPARE(seen, (QStringList{"Farbe #660000, gedrückt [pressed]", "Farbe #cc0000 [up]"}));
    }

    // --- lamp canvas -------------------------------------------------------------------

    void lamp_canvas_description_data() {
        QTest::addColumn<QList<QColor>>("fills");
        QTest::addColumn<QString>("description");
        // The length is passed along with the characters, so the text does not have to end in a
        // null character.
        const QColor g_on(QString::fromLatin1(LAMP_GREEN_ON.data(), LAMP_GREEN_ON.size()));
        const QColor g_off(QString::fromLatin1(LAMP_GREEN_OFF.data(), LAMP_GREEN_OFF.size()));
        const QColor y_on(QString::fromLatin1(LAMP_YELLOW_ON.data(), LAMP_YELLOW_ON.size()));
        const QColor y_off(QString::fromLatin1(LAMP_YELLOW_OFF.data(), LAMP_YELLOW_OFF.size()));
        const QColor r_on(QString::fromLatin1(LAMP_RED_ON.data(), LAMP_RED_ON.size()));
        const QColor r_off(QString::fromLatin1(LAMP_RED_OFF.data(), LAMP_RED_OFF.size()));
        // The list follows the lamp index: 0 green, 1 yellow, 2 red. The description names the
        // lamps in the same order.
        QTest::newRow("all off") << QList<QColor>{g_off, y_off, r_off}
                                 << "Grün aus, Gelb aus, Rot aus";
        QTest::newRow("green") << QList<QColor>{g_on, y_off, r_off} << "Grün an, Gelb aus, Rot aus";
        QTest::newRow("yellow") << QList<QColor>{g_off, y_on, r_off}
                                << "Grün aus, Gelb an, Rot aus";
        QTest::newRow("red") << QList<QColor>{g_off, y_off, r_on} << "Grün aus, Gelb aus, Rot an";
        QTest::newRow("all on") << QList<QColor>{g_on, y_on, r_on} << "Grün an, Gelb an, Rot an";
        // Only each lamp's own on colour counts as on.
        QTest::newRow("colours swapped")
            << QList<QColor>{r_on, g_on, y_on} << "Grün aus, Gelb aus, Rot aus";
        // Equal colours from a name or from HSV have to count as on. QColor's own == says that an
        // HSV colour and its RGB twin differ, so comparing that way would fail for yellow, hue 60.
        QTest::newRow("named and HSV colours")
            << QList<QColor>{QColor(Qt::green), QColor::fromHsv(60, 255, 255), QColor("red")}
            << "Grün an, Gelb an, Rot an";
        // An invalid colour counts as off and leaves the other two lamps readable.
        QTest::newRow("invalid colour")
            << QList<QColor>{QColor(), y_off, r_on} << "Grün aus, Gelb aus, Rot an";
    }
    void lamp_canvas_description() {
        QFETCH(QList<QColor>, fills);
        QFETCH(QString, description);
        LampCanvas canvas;
        QCOMPARE(canvas.accessibleName(), QStringLiteral("LEDs"));
        // A new canvas starts with the three lamps off, before any fill has been set.
        QCOMPARE(canvas.accessibleDescription(), QStringLiteral("Grün aus, Gelb aus, Rot aus"));
        for (int i = 0; i < 3; ++i) {
            canvas.set_fill(i, fills[i]);
            // The fill is kept exactly as given, HSV colours included; it is not turned into the
            // on or off constant.
            QCOMPARE(canvas.lamp(i).fill, fills[i]);
        }
        QCOMPARE(canvas.accessibleDescription(), description);
        QCOMPARE(canvas.accessibleName(), QStringLiteral("LEDs"));
        // And back off again.
        canvas.set_fill(0, QColor("#003300"));
        canvas.set_fill(1, QColor("#333300"));
        canvas.set_fill(2, QColor("#330000"));
        QCOMPARE(canvas.accessibleDescription(), QStringLiteral("Grün aus, Gelb aus, Rot aus"));
    }

    void lamp_canvas_layout() {
        LampCanvas canvas;
        QCOMPARE(canvas.lamp(0).name, QStringLiteral("gui_led_green"));
        QCOMPARE(canvas.lamp(2).name, QStringLiteral("gui_led_red"));
        // The boxes stay empty until the lamps have been placed for a known size.
        QVERIFY(canvas.lamp(0).box.isEmpty());
        canvas.resize(S(300), S(110));
        // Called by hand because a widget that is not shown gets no resize event yet.
        canvas.reposition_leds();
        const double d = S(40);
        for (int i = 0; i < 3; ++i) {
            const QRectF box = canvas.lamp(i).box;
            QCOMPARE(box.size(), QSizeF(d, d));
            // The width is split into three equal columns with a lamp in the middle of each: a
            // width of 300 puts the centres at 50, 150 and 250.
            QCOMPARE(box.center().x(), (i + 0.5) * S(300) / 3.0);
            QCOMPARE(box.top(), double(S(15)));
        }
        // The fill shows in the picture.
        canvas.set_fill(1, QColor("#ffff00"));
        // grab() paints the widget into an image even though it was never shown.
        const QImage img = canvas.grab().toImage();
        const QPoint mid = canvas.lamp(1).box.center().toPoint();
        QVERIFY2(close_to(img.pixelColor(mid), QColor("#ffff00")),
                 qPrintable(describe(img.pixelColor(mid))));
        // The neighbour keeps its off colour, so set_fill(1) changed one lamp and not the row.
        const QPoint left = canvas.lamp(0).box.center().toPoint();
        QVERIFY2(close_to(img.pixelColor(left), QColor("#003300")),
                 qPrintable(describe(img.pixelColor(left))));
    }

    // --- painting ----------------------------------------------------------------------

    void painting_data() {
        QTest::addColumn<double>("diameter");
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<QString>("disc");
        QTest::newRow("140") << 140.0 << "#0066ff" << false << "#0066ff";
        QTest::newRow("90") << 90.0 << "#ffcc00" << false << "#ffcc00";
        // The disc column holds the colour expected in the picture: aa is 170 and halves to 85, or
        // 55.
        QTest::newRow("120 pressed") << 120.0 << "#00aa00" << true << "#005500";
    }
    void painting() {
        QFETCH(double, diameter);
        QFETCH(QString, base);
        QFETCH(bool, pressed);
        QFETCH(QString, disc);
        // A short caption in the middle keeps the text away from the probes, which sit near the
        // edges of the circles.
        Rig rig(base, "Xy", RoundButton::Kind::Button, diameter);
        QVERIFY(rig.show());
        // Alone in its window the button takes the focus; the ring is tested in
        // focus_ring().
        rig.button->clearFocus();
        if (pressed)
            QTest::mousePress(rig.button, Qt::LeftButton, {}, rig.inside());
        QCOMPARE(rig.button->is_down(), pressed);
        const RoundButton& b = *rig.button;
        const QImage img = rig.button->grab().toImage();
        // Besides the size, this makes sure that one image pixel is one widget pixel. At a higher
        // device pixel ratio the fixed coordinates below would hit the wrong places.
        QCOMPARE(img.size(), QSize(b.canvas_side(), b.canvas_side()));
        // The canvas is square, so the same number serves as middle column and as middle row.
        const int cx = int(b.centre().x());
        const int top = b.disc_rect().top();
        const QColor bg(THEME_PANEL_BG);

        // One probe in the corner and one in the margin above the rim; the second is where the
        // focus ring would show.
        QVERIFY2(close_to(img.pixelColor(1, 1), bg), qPrintable(describe(img.pixelColor(1, 1))));
        QVERIFY2(close_to(img.pixelColor(cx, 3), bg), qPrintable(describe(img.pixelColor(cx, 3))));
        // Rim outline, rim fill, disc outline, disc: from the top edge inwards.
        QVERIFY2(close_to(img.pixelColor(cx, 10), QColor("#202020")),
                 qPrintable(describe(img.pixelColor(cx, 10))));
        // 16 lies between the rim's edge at 10 and the disc's at 20, clear of both outlines.
        QVERIFY2(close_to(img.pixelColor(cx, 16), QColor("#404040")),
                 qPrintable(describe(img.pixelColor(cx, 16))));
        QVERIFY2(close_to(img.pixelColor(cx, top), QColor("#000000")),
                 qPrintable(describe(img.pixelColor(cx, top))));
        QVERIFY2(close_to(img.pixelColor(cx, top + 8), QColor(disc)),
                 qPrintable(describe(img.pixelColor(cx, top + 8))));
        // The same on the left, right and bottom side: the circles are centred.
        const int far = b.rim_rect().bottom();
        QVERIFY(close_to(img.pixelColor(16, cx), QColor("#404040")));
        QVERIFY(close_to(img.pixelColor(far - 6, cx), QColor("#404040")));
        QVERIFY(close_to(img.pixelColor(cx, far - 6), QColor("#404040")));
        QVERIFY(close_to(img.pixelColor(cx, b.disc_rect().bottom() - 8), QColor(disc)));
        // Corners of the rim's square lie outside the circle.
        QVERIFY(close_to(img.pixelColor(13, 13), bg));
    }

    void caption_is_painted_centred() {
        // Without fonts no glyph would be drawn and the checks would fail for a reason unrelated
        // to the button.
        if (QFontDatabase::families().isEmpty())
            QSKIP("no fonts installed");
        // A yellow caption on a blue disc keeps ink and background apart in all three channels. A
        // lamp takes no focus, so no ring disturbs the picture.
        RoundButton b(RoundButton::Kind::Lamp, 140, QColor("#0000ff"), "USB\nTimeout",
                      QColor("#ffff00"));
        const QImage img = b.grab().toImage();
        const QColor ink("#ffff00");
        // Rows and columns that hold caption ink (strong yellow: red channel high).
        auto inked = [&](int x, int y) {
            // Blended pixels at the edge of a glyph carry blue from the disc and may fall out,
            // which is one reason for the tolerances below.
            const QColor c = img.pixelColor(x, y);
            return c.red() > 200 && c.green() > 200 && c.blue() < 60;
        };
        // The inner loop stops at the first inked pixel, so a row enters the list once and the
        // list ascends.
        QList<int> rows;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (inked(x, y)) {
                    rows << y;
                    break;
                }
        // Guards first() and last() below against an empty list and makes sure that there is real
        // text, not a few stray pixels.
        QVERIFY(rows.size() > 10);
        // Caption block centred vertically within a couple of pixels.
        QVERIFY2(std::abs((rows.first() + rows.last()) / 2.0 - b.centre().y()) <= 4,
                 qPrintable(QString("%1..%2").arg(rows.first()).arg(rows.last())));
        // Split the two lines at the first gap and check each is centred on its own.
        int split = -1;
        // The first row that does not follow its predecessor starts the second line: rows 60 to 70
        // and then 84 would give 84.
        for (int i = 1; i < rows.size(); ++i)
            if (rows[i] != rows[i - 1] + 1) {
                split = rows[i];
                break;
            }
        // Still -1 if no gap was found, meaning the caption was painted as one block.
        QVERIFY(split > 0);
        auto line_span = [&](int y0, int y1) {
            // Start values that any inked pixel replaces: left can only shrink from the width and
            // right can only grow from -1.
            int left = img.width(), right = -1;
            for (int y = y0; y <= y1; ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (inked(x, y)) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            return std::pair{left, right};
        };
        // The range may include the empty rows between the lines, since they hold no ink and do
        // not change the span.
        const auto [l1, r1] = line_span(rows.first(), split - 1);
        const auto [l2, r2] = line_span(split, rows.last());
        // Shows that the split found the right lines in the right order before each of them is
        // checked for centring.
        QVERIFY2(r2 - l2 > r1 - l1, "Timeout is the wider line");
        QVERIFY2(std::abs((l1 + r1) / 2.0 - b.centre().x()) <= 3, qPrintable(QString::number(l1)));
        QVERIFY2(std::abs((l2 + r2) / 2.0 - b.centre().x()) <= 3, qPrintable(QString::number(l2)));

        // Without a caption there is no ink at all.
        b.set_caption(QString());
        // The same button grabbed again, so a caption left over from the first picture would be
        // found here.
        const QImage blank = b.grab().toImage();
        for (int y = 0; y < blank.height(); ++y)
            for (int x = 0; x < blank.width(); ++x) {
                const QColor c = blank.pixelColor(x, y);
                QVERIFY(!(c.red() > 200 && c.green() > 200 && c.blue() < 60));
            }
    }

    void redraw_follows_colour() {
        // No caption, so the pixel read below shows the disc and nothing else.
        Rig rig("#0066ff", "");
        QVERIFY(rig.show());
        RoundButton* b = rig.button;
        // The disc of a 140 button starts at y = 20, so (80, 30) is well inside it and below its
        // outline.
        const QPoint probe(80, 30);
        QVERIFY(close_to(b->grab().toImage().pixelColor(probe), QColor("#0066ff")));
        b->set_face_color(QColor("#ff9900"));
        QVERIFY(close_to(b->grab().toImage().pixelColor(probe), QColor("#ff9900")));
        QTest::mousePress(b, Qt::LeftButton, {}, rig.inside());
        // Again half of the base colour #0066ff, although the button showed orange just before.
        QVERIFY(close_to(b->grab().toImage().pixelColor(probe), QColor("#00337f")));
        QTest::mouseRelease(b, Qt::LeftButton, {}, rig.inside());
        QVERIFY(close_to(b->grab().toImage().pixelColor(probe), QColor("#0066ff")));
    }

    // ---- keyboard ----------------------------------------------------------------

    // Space presses and releases a focused button; the repeats of a held key are
    // ignored, marked as repeats or not; keys other than a plain Space do nothing.
    void space_presses_data() {
        // Space is 32, so 32 is a press, -32 a release, and 1032 and -1032 the same marked as
        // repeats; the remainder by 1000 gives 32 back.
        QTest::addColumn<QList<int>>("keys"); // +key press, -key release; 1000+ marks a repeat
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("expected");
        const QStringList one_click{"down 1 #660000", "up 0 #cc0000"};
        QTest::newRow("press and release")
            << QList<int>{Qt::Key_Space, -Qt::Key_Space} << 0 << one_click;
        // A held key may arrive as pairs of release and press marked as repeats. Taking them at
        // face value would turn one long press into many short ones.
        QTest::newRow("held with repeats")
            << QList<int>{Qt::Key_Space,           -(1000 + Qt::Key_Space), 1000 + Qt::Key_Space,
                          -(1000 + Qt::Key_Space), 1000 + Qt::Key_Space,    -Qt::Key_Space}
            << 0 << one_click;
        // Detectable auto-repeat on an X server: the repeats are plain presses.
        QTest::newRow("held with plain repeats")
            << QList<int>{Qt::Key_Space, Qt::Key_Space, Qt::Key_Space, -Qt::Key_Space} << 0
            << one_click;
        QTest::newRow("pressed again after the release")
            << QList<int>{Qt::Key_Space, -Qt::Key_Space, Qt::Key_Space, -Qt::Key_Space} << 0
            << (one_click + one_click);
        // The log is compared while the key is still held, so there must be no released entry yet.
        QTest::newRow("pressed only")
            << QList<int>{Qt::Key_Space} << 0 << QStringList{"down 1 #660000"};
        QTest::newRow("release without press") << QList<int>{-Qt::Key_Space} << 0 << QStringList{};
        QTest::newRow("Return") << QList<int>{Qt::Key_Return, -Qt::Key_Return} << 0
                                << QStringList{};
        // The same keys as in the first row, so the modifier alone is what makes the button ignore
        // them.
        QTest::newRow("Ctrl+Space") << QList<int>{Qt::Key_Space, -Qt::Key_Space}
                                    << int(Qt::ControlModifier) << QStringList{};
    }
    void space_presses() {
        QFETCH(QList<int>, keys);
        QFETCH(int, modifiers);
        QFETCH(QStringList, expected);
        Rig rig;
        QVERIFY(rig.show());
        // Focus is set directly because a click would not give it.
        rig.button->setFocus(Qt::TabFocusReason);
        QVERIFY(rig.button->hasFocus());
        for (int k : keys) {
            const bool release = k < 0;
            const int key = std::abs(k) % 1000;
            const bool repeat = std::abs(k) >= 1000;
            QKeyEvent ev(release ? QEvent::KeyRelease : QEvent::KeyPress, key,
                         Qt::KeyboardModifiers(modifiers),
                         key == Qt::Key_Space ? QStringLiteral(" ") : QString(), repeat);
            // Sent straight to the button, so a refused key is judged by the log alone.
            QApplication::sendEvent(rig.button, &ev);
        }
        QCOMPARE(rig.log, expected);
    }

    // A press held by Space ends with its release when the button loses the
    // focus, is disabled or hidden; the pointer leaving or moving over it does not
    // end it, since the key holds it.
    void key_press_ends_data() {
        // Two groups: events that take the button out of use end a press held by key, and events
        // that concern the pointer do not.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ends");
        QTest::newRow("focus to another control") << "focus" << true;
        QTest::newRow("disabled") << "disable" << true;
        QTest::newRow("hidden") << "hide" << true;
        QTest::newRow("pointer leaves") << "leave" << false;
        QTest::newRow("pointer moves over it") << "move" << false;
    }
    void key_press_ends() {
        QFETCH(QString, how);
        QFETCH(bool, ends);
        Rig rig;
        // Made before the window is shown, so it is shown along with it. The window owns it.
        auto* other = new QLineEdit(&rig.window);
        other->move(250, 10);
        QVERIFY(rig.show());
        rig.button->setFocus(Qt::TabFocusReason);
        QTest::keyPress(rig.button, Qt::Key_Space);
        QVERIFY(rig.button->is_down());
        if (how == "focus") {
            other->setFocus(Qt::TabFocusReason);
        } else if (how == "disable") {
            rig.button->setEnabled(false);
        } else if (how == "hide") {
            rig.button->hide();
        } else if (how == "leave") {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(rig.button, &leave);
        } else {
            // The same move ends a press held by the mouse, as the "lost release" row shows. The
            // button therefore has to know whether mouse or key holds the press.
            send_mouse(rig.button, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, rig.inside());
        }
        // Checked before the key comes up, so the event above is the sole cause.
        QCOMPARE(rig.button->is_down(), !ends);
        QCOMPARE(rig.ups(), ends ? 1 : 0);
        // The key's own release later changes nothing when the press has ended.
        QTest::keyRelease(rig.button, Qt::Key_Space);
        QCOMPARE(rig.downs(), 1);
        // One released signal in both groups: either from the event or from the key coming up.
        QCOMPARE(rig.ups(), 1);
        QVERIFY(!rig.button->is_down());
    }

    // A lamp takes no key.
    void lamp_ignores_space() {
        Rig rig(QStringLiteral("#404040"), QStringLiteral("USB"), RoundButton::Kind::Lamp, 90);
        QVERIFY(rig.show());
        // Sent to the lamp itself, so it has to refuse the key and not merely lack the focus.
        QTest::keyPress(rig.button, Qt::Key_Space);
        QTest::keyRelease(rig.button, Qt::Key_Space);
        QCOMPARE(rig.downs(), 0);
        QVERIFY(!rig.button->hasFocus());
    }

    // A click does not take the focus from where the operator types, and Tab
    // reaches the button.
    void focus_by_tab_not_by_click() {
        Rig rig;
        auto* entry = new QLineEdit(&rig.window);
        entry->move(250, 10);
        // Fixes the order, so that one Tab from the entry leads to the button.
        QWidget::setTabOrder(entry, rig.button);
        QVERIFY(rig.show());
        entry->setFocus();
        QTest::mouseClick(rig.button, Qt::LeftButton, {}, rig.inside());
        // Shows that the click did work as a press, so the unchanged focus is not due to a click
        // that missed.
        QCOMPARE(rig.downs(), 1);
        QVERIFY(entry->hasFocus());
        QTest::keyClick(entry, Qt::Key_Tab);
        QVERIFY(rig.button->hasFocus());
    }

    // The focus ring: a light circle in the margin round the rim, only while the
    // button has the focus.
    void focus_ring() {
        Rig rig;
        auto* entry = new QLineEdit(&rig.window);
        entry->move(250, 10);
        QVERIFY(rig.show());
        // Takes the focus away from the button, so the first picture is one without the ring.
        entry->setFocus();
        const RoundButton& b = *rig.button;
        const int cx = int(b.centre().x());
        const QImage before = rig.button->grab().toImage();
        QVERIFY2(close_to(before.pixelColor(cx, 3), QColor(THEME_PANEL_BG)),
                 qPrintable(describe(before.pixelColor(cx, 3))));
        rig.button->setFocus(Qt::TabFocusReason);
        const QImage focused = rig.button->grab().toImage();
        // One point in the middle of each side. With 160 pixels the far points are at 156, as far
        // from their edge as 3 is from the other.
        for (const QPoint p : {QPoint(cx, 3), QPoint(3, cx), QPoint(cx, b.canvas_side() - 4),
                               QPoint(b.canvas_side() - 4, cx)})
            QVERIFY2(close_to(focused.pixelColor(p), QColor(THEME_TEXT)),
                     qPrintable(describe(focused.pixelColor(p))));
        // Inside the margin the picture is the same: rim, disc and caption.
        QCOMPARE(focused.pixelColor(cx, 10), before.pixelColor(cx, 10));
        // Compared exactly, without tolerance: these pixels are painted the same way both times.
        QCOMPARE(focused.pixelColor(cx, cx), before.pixelColor(cx, cx));
        entry->setFocus();
        // The whole picture must match, so losing the focus also repaints the margin and leaves no
        // trace of the ring.
        QCOMPARE(rig.button->grab().toImage(), before);
    }

    // ---- assistive tools ---------------------------------------------------------

    void accessible_press_action() {
        Rig rig;
        QVERIFY(rig.show());
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(rig.button);
        QVERIFY(a);
        // Assistive tools reach the button through this interface, with no mouse or key event
        // involved.
        QAccessibleActionInterface* actions = a->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Acts before it returns, so the log can be read on the next line without waiting.
        actions->doAction(QAccessibleActionInterface::pressAction());
        // One click: press, then release at once.
        QCOMPARE(rig.log, (QStringList{"down 1 #660000", "up 0 #cc0000"}));
        QVERIFY(!rig.button->is_down());
        // Not while disabled, as a click would not either.
        rig.button->setEnabled(false);
        actions->doAction(QAccessibleActionInterface::pressAction());
        // Still the count from the first action: the second was ignored.
        QCOMPARE(rig.downs(), 1);
    }

    void lamp_offers_no_action() {
        Rig rig(QStringLiteral("#404040"), QStringLiteral("AUTO"), RoundButton::Kind::Lamp, 110);
        QVERIFY(rig.show());
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(rig.button);
        QVERIFY(a);
        // No interface at all and an interface without names are equally fine; either way there is
        // nothing to offer.
        const QStringList names =
            a->actionInterface() ? a->actionInterface()->actionNames() : QStringList();
        QVERIFY2(names.isEmpty(), qPrintable(names.join(", ")));
        // The action is asked for although it is not listed, since a tool could do so; the lamp
        // must stay up.
        if (a->actionInterface())
            a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(rig.downs(), 0);
    }
};

// Provides the application object with GUI support that widgets need, unlike the GUI-less main of
// the protocol test.
QTEST_MAIN(TestRoundButton)
#include "test_round_button.moc"
