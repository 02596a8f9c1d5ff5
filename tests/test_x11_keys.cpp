// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// Held keys on a real X server (Xvfb, whose keyboard repeats a held key as a
// keyboard does): Space held on AUF or AB gives one jog and one release, and a
// held Escape one STOP, every time, also while other processes keep every core
// busy; a held letter, digit or Backspace still repeats in the text fields. The
// keys come through the XTEST extension (xdotool), so the repeats are the
// server's own. CTest runs it on its own Xvfb server (xvfb_run.sh).

#include "gui/x11_key_repeat.h"
#include "gui/zachs_gui.h"
#include "testkit/panel_face.h"
#include "testkit/panel_fixture.h"
#include "testkit/pty_peer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <memory>
#include <vector>

using namespace zachs;
using namespace zachs::testkit;

namespace {

// How long a key is held: the server repeats it after 660 ms, then 25 times a
// second.
constexpr int HOLD_MS = 1500;
constexpr int TRIES = 5;

// Presses and releases of one key as the window receives them from the server
// (each event passes the window once, before it goes to a widget).
class KeyCounter : public QObject {
public:
    KeyCounter(QWindow* window, Qt::Key key) : window_(window), key_(key) {
        qApp->installEventFilter(this);
    }
    ~KeyCounter() override { qApp->removeEventFilter(this); }
    int presses = 0;
    int releases = 0;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ &&
            (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
            static_cast<QKeyEvent*>(event)->key() == key_)
            ++(event->type() == QEvent::KeyPress ? presses : releases);
        return QObject::eventFilter(watched, event);
    }

private:
    QWindow* window_;
    Qt::Key key_;
};

// Other processes that keep every core busy while it lives.
class BusyCores {
public:
    BusyCores() {
        const int count = QThread::idealThreadCount() + 1;
        for (int i = 0; i < count; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            if (p->waitForStarted())
                loops_.push_back(std::move(p));
        }
    }
    ~BusyCores() {
        for (auto& p : loops_) {
            p->kill();
            p->waitForFinished();
        }
    }
    int count() const { return int(loops_.size()); }

private:
    std::vector<std::unique_ptr<QProcess>> loops_;
};

// A key pressed or released through XTEST, as from the keyboard.
bool xdotool(const char* action, const QString& key) {
    return QProcess::execute(QStringLiteral("xdotool"), {QString::fromLatin1(action), key}) == 0;
}

} // namespace

class TestX11Keys : public QObject {
    Q_OBJECT
private:
    PanelFixture panel;
    std::unique_ptr<ZAchsGUI>& gui = panel.gui;
    std::unique_ptr<PtyPeer> peer;

    QWidget* widget(const char* name) { return find<QWidget>(gui.get(), name); }

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
                 "xdotool is not installed (Debian package xdotool)");
        // As the panel's main() does, before its window shows.
        QVERIFY(enable_detectable_key_repeat());
    }
    void init() {
        QVERIFY(panel.open(PanelFixture::Show::Yes));
        gui->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(gui.get()));
    }
    void cleanup() {
        // A key a failed check left down would repeat into the next test.
        for (const char* key : {"space", "Escape", "a", "5", "BackSpace"})
            xdotool("keyup", QString::fromLatin1(key));
        panel.close();
        peer.reset();
    }

    // Every try: exactly the command and the release, the server repeating the
    // key all along, and the key's one release reaching the window only when it
    // goes up.
    void held_key_under_load_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("xkey");
        QTest::addColumn<int>("key");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Space on AUF") << "btn_up"
                                      << "space" << int(Qt::Key_Space) << QByteArray("Uu");
        QTest::newRow("Space on AB") << "btn_down"
                                     << "space" << int(Qt::Key_Space) << QByteArray("Dd");
        QTest::newRow("Escape in the speed field")
            << "speed_entry"
            << "Escape" << int(Qt::Key_Escape) << QByteArray("S");
    }
    void held_key_under_load() {
        QFETCH(QString, focus);
        QFETCH(QString, xkey);
        QFETCH(int, key);
        QFETCH(QByteArray, bytes);
        peer = connect_new_peer(gui.get());
        QVERIFY(peer);
        widget(qPrintable(focus))->setFocus(Qt::TabFocusReason);
        QVERIFY(widget(qPrintable(focus))->hasFocus());
        KeyCounter counter(gui->windowHandle(), Qt::Key(key));
        BusyCores load;
        QVERIFY(load.count() > QThread::idealThreadCount());
        QStringList failed;
        for (int i = 1; i <= TRIES; ++i) {
            counter.presses = counter.releases = 0;
            QVERIFY(xdotool("keydown", xkey));
            QTest::qWait(HOLD_MS);
            const int releases_while_held = counter.releases;
            QVERIFY(xdotool("keyup", xkey));
            const QByteArray got = take_written(*peer, 400);
            const QString line =
                QStringLiteral("try %1: \"%2\", %3 presses, %4 releases (%5 while held)")
                    .arg(i)
                    .arg(QString::fromLatin1(got))
                    .arg(counter.presses)
                    .arg(counter.releases)
                    .arg(releases_while_held);
            qInfo("%s", qPrintable(line));
            if (got != bytes || counter.presses < 3 || counter.releases != 1 ||
                releases_while_held != 0)
                failed << line;
        }
        QVERIFY2(
            failed.isEmpty(),
            qPrintable(QStringLiteral("%1 of %2 tries failed:\n").arg(failed.size()).arg(TRIES) +
                       failed.join('\n')));
    }

    // A held key still types again and again in the text fields; a position
    // field re-evaluates its go button once the key goes up.
    void held_key_repeats_in_text_fields_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("xkey");
        QTest::addColumn<QChar>("typed"); // the character it types; none for Backspace
        QTest::newRow("letter in the notes") << "notes_text" << QString() << "a" << QChar('a');
        QTest::newRow("digit in position 1") << "pos1_entry" << QString() << "5" << QChar('5');
        QTest::newRow("Backspace in position 2")
            << "pos2_entry" << QString(40, '7') << "BackSpace" << QChar();
    }
    void held_key_repeats_in_text_fields() {
        QFETCH(QString, field);
        QFETCH(QString, start);
        QFETCH(QString, xkey);
        QFETCH(QChar, typed);
        QWidget* w = widget(qPrintable(field));
        auto* line = qobject_cast<QLineEdit*>(w);
        auto* notes = qobject_cast<QPlainTextEdit*>(w);
        QVERIFY(line || notes);
        const auto text = [&] { return line ? line->text() : notes->toPlainText(); };
        if (line)
            line->setText(start);
        w->setFocus(Qt::TabFocusReason);
        QVERIFY(w->hasFocus());
        if (line)
            line->end(false); // Tab selected the whole text
        QPushButton* go = nullptr;
        if (field.startsWith("pos")) {
            go = find<QPushButton>(gui.get(), "btn_go_" + field.section('_', 0, 0));
            // Not re-evaluated since the text was set behind the field's back.
            QVERIFY(!go->isEnabled());
        }
        QVERIFY(xdotool("keydown", xkey));
        QTest::qWait(HOLD_MS);
        // No release has reached the field while the key is down.
        if (go)
            QVERIFY(!go->isEnabled());
        QVERIFY(xdotool("keyup", xkey));
        QTest::qWait(200);
        const QString now = text();
        qInfo("%lld characters after the hold: \"%s\"", qlonglong(now.size()), qPrintable(now));
        if (typed.isNull()) {
            QVERIFY2(start.size() - now.size() >= 3 && !now.isEmpty(), qPrintable(now));
            QVERIFY(start.startsWith(now));
        } else {
            QVERIFY2(now.size() >= 3, qPrintable(now));
            QCOMPARE(now, QString(now.size(), typed));
        }
        // The key's release re-evaluated the go button: what is left is a number.
        if (go)
            QVERIFY(go->isEnabled());
    }
};

QTEST_MAIN(TestX11Keys)
#include "test_x11_keys.moc"
