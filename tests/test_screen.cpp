// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// The window on real screens (an X server, Xvfb): on a 1366x768 laptop screen it
// fits and every control stays reachable by scrolling; on a large screen it shows
// the panels at their natural size, as before. CTest runs the small-screen cases
// and the large-screen case each on an Xvfb screen of that size (xvfb_run.sh).

#include "gui/zachs_gui.h"
#include "testkit/panel_face.h"
#include "testkit/panel_fixture.h"
#include "testkit/pty_peer.h"
#include "widgets/round_button.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace zachs;
using namespace zachs::testkit;

namespace {
// The part of `w` the scroll area shows, in the viewport's coordinates.
QRect shown_part(QScrollArea* area, QWidget* w) {
    const QRect in_viewport(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
    return in_viewport.intersected(area->viewport()->rect());
}
} // namespace

class TestScreen : public QObject {
    Q_OBJECT
private:
    PanelFixture panel;
    std::unique_ptr<ZAchsGUI>& gui = panel.gui;
    std::unique_ptr<PtyPeer> peer;

    QScrollArea* area() { return find<QScrollArea>(gui.get(), "scroll_area"); }
    QSize screen_size() { return gui->screen()->availableGeometry().size(); }
    void connect_peer() {
        peer = connect_new_peer(gui.get());
        QVERIFY(peer);
    }
    QByteArray written(int settle_ms = 100) { return take_written(*peer, settle_ms); }

private slots:
    void init() {
        QVERIFY(panel.open(PanelFixture::Show::Yes));
        gui->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(gui.get()));
        QTest::qWait(50); // the fit after the first show
    }
    void cleanup() {
        panel.close();
        peer.reset();
    }

    // ---- 1366x768 ---------------------------------------------------------------

    void small_screen_fits() {
        QCOMPARE(screen_size(), QSize(1366, 768));
        const QSize natural = gui->natural_size();
        QVERIFY2(natural.height() > 768, "the panels no longer need a scroll bar here");
        const QRect available = gui->screen()->availableGeometry();
        QVERIFY2(available.contains(gui->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(gui->frameGeometry().x())
                                .arg(gui->frameGeometry().y())
                                .arg(gui->width())
                                .arg(gui->height())));
        // As high as the screen allows, and as wide as the panels and the
        // vertical scroll bar want: nothing scrolls sideways.
        QCOMPARE(gui->height(), 768);
        QCOMPARE(gui->width(), natural.width() + area()->verticalScrollBar()->width());
        QVERIFY(area()->verticalScrollBar()->isVisible());
        QVERIFY(area()->verticalScrollBar()->maximum() > 0);
        QVERIFY(!area()->horizontalScrollBar()->isVisible());
    }

    // HOME, below the fold, scrolls into view when Tab reaches it and is pressed
    // by Space; scrolled to by hand it is pressed by the mouse.
    void home_reached_on_small_screen() {
        connect_peer();
        auto* home = find<RoundButton>(gui.get(), "btn_home");
        QVERIFY2(shown_part(area(), home).height() < home->height(),
                 "HOME is shown whole before scrolling");
        find<RoundButton>(gui.get(), "btn_down")->setFocus(Qt::TabFocusReason);
        key_click(gui.get(), Qt::Key_Tab);
        QVERIFY(home->hasFocus());
        QTRY_COMPARE(shown_part(area(), home).size(), home->size());
        key_click(gui.get(), Qt::Key_Space);
        QCOMPARE(written(), QByteArray("H\n"));

        // Back to the top, then scrolled down by the scroll bar and clicked.
        area()->verticalScrollBar()->setValue(0);
        QVERIFY(shown_part(area(), home).height() < home->height());
        area()->verticalScrollBar()->setValue(area()->verticalScrollBar()->maximum());
        QCOMPARE(shown_part(area(), home).size(), home->size());
        press(home);
        release(home);
        QCOMPARE(written(), QByteArray("H\n"));
    }

    // The footer, the last row, is reached as well.
    void footer_reached_on_small_screen() {
        auto* footer = find<QWidget>(gui.get(), "footer");
        QVERIFY(shown_part(area(), footer).height() < footer->height());
        area()->verticalScrollBar()->setValue(area()->verticalScrollBar()->maximum());
        QCOMPARE(shown_part(area(), footer).size(), footer->size());
    }

    void window_can_be_made_smaller() {
        gui->resize(640, 400);
        QTRY_COMPARE(gui->size(), QSize(640, 400));
        QVERIFY(area()->horizontalScrollBar()->isVisible());
        QVERIFY(area()->verticalScrollBar()->isVisible());
        // Made small by the operator, it stays small when a panel grows.
        connect_peer();
        QTest::qWait(50);
        QCOMPARE(gui->size(), QSize(640, 400));
    }

    // ---- 1920x1200 ----------------------------------------------------------------

    void large_screen_unchanged() {
        QCOMPARE(screen_size(), QSize(1920, 1200));
        QCOMPARE(gui->size(), gui->natural_size());
        QVERIFY(!area()->verticalScrollBar()->isVisible());
        QVERIFY(!area()->horizontalScrollBar()->isVisible());
        auto* central = find<QWidget>(gui.get(), "central");
        QCOMPARE(central->size(), area()->viewport()->size());
        QCOMPARE(central->pos(), QPoint(0, 0));
        // A longer port name widens the panels, and the window with them, as
        // long as the screen has room.
        connect_peer();
        QTRY_VERIFY(gui->width() >= gui->natural_size().width());
        QVERIFY(!area()->horizontalScrollBar()->isVisible());
    }
};

QTEST_MAIN(TestScreen)
#include "test_screen.moc"
