// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// Each panel on its own, without a main window: what it shows through its slots
// and what it reports through its signals when the operator uses it.

#include "core/indicators.h"
#include "core/protocol.h"
#include "core/units.h"
#include "gui/connection_panel.h"
#include "gui/control_panel.h"
#include "gui/led_panel.h"
#include "gui/position_panel.h"
#include "gui/project_panel.h"
#include "gui/status_panel.h"
#include "testkit/gui_helpers.h"
#include "testkit/panel_face.h"
#include "testkit/records.h"
#include "widgets/lamp_canvas.h"
#include "widgets/round_button.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

// Drives the operator panels one at a time with simulated presses, clicks and typed text, then
// compares their labels, entries and emitted signals with expected values. Where a test has rows,
// its data function fills a table and the body runs again for each row with a new panel. Signal
// spies collect what a panel reports, and a RecordingDialogs object stands in for message and file
// dialogs, so refusals can be read back as titles and texts. Panels are locals of their test, so
// no panel state passes from one test to the next. The metatype declaration here lets a
// StatusRecord travel through a test data column.
Q_DECLARE_METATYPE(zachs::StatusRecord)

using namespace zachs;
using namespace zachs::testkit;

namespace {
// Every byte string a panel's command() signal carried, in order.
QList<QByteArray> commands(const QSignalSpy& spy) {
    QList<QByteArray> out;
    // A spy holds one argument list per emission. The bytes are the first argument, so this works
    // only for spies on signals that carry at least one argument.
    for (const QList<QVariant>& args : spy)
        out << args.at(0).toByteArray();
    return out;
}

// Shortens the rows below to the values they vary; the fourth argument of status_record stays at 0
// throughout.
StatusRecord record(const char* state, bool moving, bool fault, bool end1, bool end2) {
    return status_record(state, moving, fault, 0, end1, end2);
}
} // namespace

// Qt Test finds the private slots through the meta-object and runs them as tests. A slot named
// like another plus _data is not a test itself but fills the rows for that other one. A failing
// QVERIFY or QCOMPARE returns from the slot at once, so later steps may rely on the earlier
// checks.
class TestPanels : public QObject {
    Q_OBJECT
private slots:
    // ---- ControlPanel -------------------------------------------------------------

    void control_panel_commands_data() {
        // The column names and types must match the QFETCH lines of the test body. An empty byte
        // array means that nothing is sent at that moment, not that an empty command is sent.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("on_press");
        QTest::addColumn<QByteArray>("on_release");
        QTest::addColumn<int>("homes");
        QTest::newRow("STOP") << "btn_stop" << QByteArray("S") << QByteArray() << 0;
        // The jog buttons are the rows with bytes on release: U starts and u ends the movement
        // here, as D and d do for AB. The other buttons act on the press alone.
        QTest::newRow("AUF") << "btn_up" << QByteArray("U") << QByteArray("u") << 0;
        QTest::newRow("RESET") << "btn_ack" << QByteArray("Q") << QByteArray() << 0;
        QTest::newRow("AB") << "btn_down" << QByteArray("D") << QByteArray("d") << 0;
        QTest::newRow("SERVICE") << "btn_service" << QByteArray("L\n") << QByteArray() << 0;
        // HOME is the sequencer's business: the panel only reports it.
        QTest::newRow("HOME") << "btn_home" << QByteArray() << QByteArray() << 1;
    }
    void control_panel_commands() {
        QFETCH(QString, button);
        QFETCH(QByteArray, on_press);
        QFETCH(QByteArray, on_release);
        QFETCH(int, homes);
        ControlPanel panel;
        panel.show();
        // The press needs a window that is really on screen; a timeout here ends the test before
        // any button is touched.
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QSignalSpy sent(&panel, &ControlPanel::command);
        QSignalSpy home(&panel, &ControlPanel::home_pressed);
        auto* b = find<RoundButton>(&panel, button);

        press(b);
        // The list grows over the test, since the spy keeps everything since its creation. For AUF
        // it is {"U"} after the press and {"U", "u"} after the release; for STOP it stays {"S"},
        // which proves that the release adds nothing.
        QList<QByteArray> expected;
        if (!on_press.isEmpty())
            expected << on_press;
        QCOMPARE(commands(sent), expected);
        QCOMPARE(home.count(), homes);

        release(b);
        if (!on_release.isEmpty())
            expected << on_release;
        QCOMPARE(commands(sent), expected);
        // The count is compared again after the release, so a HOME signal on release as well would
        // show up as 2 instead of 1.
        QCOMPARE(home.count(), homes);
    }

    // A jog ends when the press is lost, not only on release: here the panel is
    // hidden while AUF is held.
    void control_panel_lost_press_ends_jog() {
        ControlPanel panel;
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QSignalSpy sent(&panel, &ControlPanel::command);
        press(find<RoundButton>(&panel, "btn_down"));
        // No release is simulated at all, so the closing "d" can only come from the panel losing
        // the press. It has to be there as soon as hide() returns, because the test does not wait
        // before comparing.
        panel.hide();
        QCOMPARE(commands(sent), (QList<QByteArray>{"D", "d"}));
    }

    // Destroying the panel while a jog is held sends nothing more: the owner is
    // going away and must not be reached.
    void control_panel_destroyed_while_held_sends_nothing() {
        // Held by pointer so that the test can destroy the panel at a chosen moment, with the
        // button still down.
        auto panel = std::make_unique<ControlPanel>();
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        QList<QByteArray> sent;
        // Qt drops this connection only in the QObject base destructor. A command emitted by the
        // panel's own destructor would therefore still reach the list and make the last comparison
        // fail.
        connect(panel.get(), &ControlPanel::command, this,
                [&sent](const QByteArray& bytes) { sent << bytes; });
        press(find<RoundButton>(panel.get(), "btn_up"));
        QCOMPARE(sent, (QList<QByteArray>{"U"}));
        panel.reset();
        QCOMPARE(sent, (QList<QByteArray>{"U"}));
    }

    // ---- StatusPanel --------------------------------------------------------------

    void status_panel_shows_record_data() {
        QTest::addColumn<StatusRecord>("status");
        QTest::addColumn<QStringList>("texts"); // state, motion, fault, end 1, end 2
        // Apart from the state text, this row equals what a new panel shows, so it mainly checks
        // that the state is replaced and the rest is left correct.
        QTest::newRow("standing") << record("STATE_NORMAL", false, false, false, false)
                                  << QStringList{"STATE_NORMAL", "steht", "kein Fehler", "frei",
                                                 "frei"};
        QTest::newRow("moving, fault, both ends")
            << record("STATE_ERROR", true, true, true, true)
            << QStringList{"STATE_ERROR", "fährt", "Fehler aktiv", "ausgelöst", "ausgelöst"};
        // Only one end is set here, which would expose the two end labels being swapped; the rows
        // with equal ends cannot show that.
        QTest::newRow("end 2 only")
            << record("STATE_BACKOFF", false, false, false, true)
            << QStringList{"STATE_BACKOFF", "steht", "kein Fehler", "frei", "ausgelöst"};
        QTest::newRow("markup stays text")
            << record("<b>X</b>", false, false, false, false)
            << QStringList{"<b>X</b>", "steht", "kein Fehler", "frei", "frei"};
    }
    void status_panel_shows_record() {
        QFETCH(StatusRecord, status);
        QFETCH(QStringList, texts);
        StatusPanel panel;
        const char* names[5] = {"label_state", "label_moving", "label_error", "label_end1",
                                "label_end2"};
        // These are the texts before any record has arrived. They are checked first, so the later
        // comparison shows the effect of show_status().
        const QStringList first{"unbekannt", "steht", "kein Fehler", "frei", "frei"};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(label_text(&panel, names[i]), first[i]);
        panel.show_status(status);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(label_text(&panel, names[i]), texts[i]);
            // With QLabel's default format, <b>X</b> would be drawn as a bold X although text()
            // still returns the raw string. Comparing texts cannot reveal that, so the format is
            // checked by itself.
            QCOMPARE(find<QLabel>(&panel, names[i])->textFormat(), Qt::PlainText);
        }
    }

    // ---- LedPanel -----------------------------------------------------------------

    void led_panel_shows_lamps_data() {
        QTest::addColumn<bool>("green");
        QTest::addColumn<bool>("yellow");
        QTest::addColumn<bool>("red");
        QTest::addColumn<QString>("description");
        QTest::newRow("none") << false << false << false << "Grün aus, Gelb aus, Rot aus";
        QTest::newRow("green") << true << false << false << "Grün an, Gelb aus, Rot aus";
        QTest::newRow("yellow, red") << false << true << true << "Grün aus, Gelb an, Rot an";
    }
    void led_panel_shows_lamps() {
        QFETCH(bool, green);
        QFETCH(bool, yellow);
        QFETCH(bool, red);
        QFETCH(QString, description);
        LedPanel panel;
        // The expected colours come from the same lamp_fills() result that the panel receives. The
        // test thus checks which lamp gets which colour, not the colour values themselves.
        const LampFills fills = lamp_fills(Lamps{green, yellow, red});
        panel.show_lamps(fills);
        auto* canvas = find<LampCanvas>(&panel, "canvas_leds");
        QCOMPARE(canvas->accessibleDescription(), description);
        // The lamp order on the canvas is green, yellow, red. The length 7 takes the "#rrggbb"
        // form that QColor::name() returns, and it spares the fill text from needing a terminating
        // null.
        QCOMPARE(canvas->lamp(0).fill.name(), QString::fromLatin1(fills.green.data(), 7));
        QCOMPARE(canvas->lamp(1).fill.name(), QString::fromLatin1(fills.yellow.data(), 7));
        QCOMPARE(canvas->lamp(2).fill.name(), QString::fromLatin1(fills.red.data(), 7));
    }

    // ---- ConnectionPanel ----------------------------------------------------------

    void connection_panel_reports_and_shows() {
        ConnectionPanel panel;
        QSignalSpy clicked(&panel, &ConnectionPanel::connect_clicked);
        QCOMPARE(label_text(&panel, "label_conn_status"), QStringLiteral("Nicht verbunden"));
        QCOMPARE(find<QPushButton>(&panel, "btn_connect")->text(), QStringLiteral("Verbinden"));

        // The port name carries a tag on purpose, so that the status text built from it later can
        // be checked for being shown literally.
        choose_port(&panel, QStringLiteral("/dev/ttyX<b>"));
        QCOMPARE(panel.chosen_port(), QStringLiteral("/dev/ttyX<b>"));
        click(&panel, "btn_connect");
        QCOMPARE(clicked.count(), 1);

        // The click above only reports the wish to connect. The panel changes to "Trennen" when
        // its owner calls show_connected(), which the test does here in the owner's place.
        panel.show_connected(panel.chosen_port());
        QCOMPARE(label_text(&panel, "label_conn_status"),
                 QStringLiteral("Verbunden mit /dev/ttyX<b>"));
        QCOMPARE(find<QLabel>(&panel, "label_conn_status")->textFormat(), Qt::PlainText);
        QCOMPARE(find<QPushButton>(&panel, "btn_connect")->text(), QStringLiteral("Trennen"));

        panel.show_disconnected();
        QCOMPARE(label_text(&panel, "label_conn_status"), QStringLiteral("Nicht verbunden"));
        QCOMPARE(find<QPushButton>(&panel, "btn_connect")->text(), QStringLiteral("Verbinden"));
        // Still 1: switching the display between connected and disconnected does not emit the
        // click signal, so an owner that updates the panel from its handler does not trigger
        // itself again.
        QCOMPARE(clicked.count(), 1);
    }

    // ---- PositionPanel ------------------------------------------------------------

    void position_panel_hosts_rows() {
        RecordingDialogs dialogs;
        // The three widgets are created without a parent. Once the panel has placed them they
        // belong to its widget tree, and Qt deletes them together with it.
        auto* caption = new QLabel(QStringLiteral("Notizen:"));
        auto* box = new QPlainTextEdit();
        auto* speed = new QWidget();
        PositionPanel panel(dialogs, {caption, box, speed}, std::nullopt);
        auto* grid = qobject_cast<QGridLayout*>(panel.layout());
        QVERIFY(grid);
        // Each hosted widget sits in its cell holder in the panel's grid: the
        // caption in row 6 column 0, the box in row 6 from column 1, the speed row
        // in row 7.
        auto holder_at = [grid](int row, int column) {
            QLayoutItem* item = grid->itemAtPosition(row, column);
            return item ? item->widget() : nullptr;
        };
        QCOMPARE(caption->parentWidget(), holder_at(6, 0));
        QCOMPARE(box->parentWidget(), holder_at(6, 1));
        QCOMPARE(speed->parentWidget(), holder_at(7, 0));
        QVERIFY(panel.isAncestorOf(box));
        // Without a logo there is no logo label.
        QVERIFY(!panel.findChild<QLabel*>(QStringLiteral("logo_label")));
    }

    void position_panel_store_and_go_data() {
        QTest::addColumn<qint64>("live_steps");
        // An empty text means that the row does not fix the centimetre text; the test then takes
        // whatever the label shows as its reference. Only zero has a text that does not depend on
        // the steps per centimetre.
        QTest::addColumn<QString>("stored_text");
        QTest::newRow("zero") << qint64(0) << "0.00";
        QTest::newRow("positive") << qint64(98765) << QString();
        QTest::newRow("negative") << qint64(-3200) << QString();
    }
    void position_panel_store_and_go() {
        QFETCH(qint64, live_steps);
        QFETCH(QString, stored_text);
        RecordingDialogs dialogs;
        PositionPanel panel(dialogs, {}, std::nullopt);
        QSignalSpy go(&panel, &PositionPanel::go_requested);

        // The live position appears twice: as the plain step count and as centimetres. The
        // centimetre text is the one that gets stored, so it is kept for the comparisons that
        // follow.
        panel.show_position(live_steps);
        QCOMPARE(label_text(&panel, "label_position"), QString::number(live_steps));
        const QString cm = label_text(&panel, "label_position_cm");
        if (!stored_text.isEmpty())
            QCOMPARE(cm, stored_text);

        auto* go_btn = find<QPushButton>(&panel, "btn_go_pos2");
        // The entry is still empty, so there is nothing to drive to. Storing a position must
        // enable the button, and clearing the entry must disable it again.
        QVERIFY(!go_btn->isEnabled());
        click(&panel, "btn_set_pos2");
        QCOMPARE(entry_text(&panel, "pos2_entry"), cm);
        QVERIFY(go_btn->isEnabled());
        // Only the middle text is filled, which shows that the second store button leaves the
        // first and third positions alone.
        QCOMPARE(panel.position_texts(), (std::array<QString, 3>{QString(), cm, QString()}));

        // Driving to the stored text asks for the steps of the text as shown (two
        // decimals of cm, so not always the live step count).
        click(&panel, "btn_go_pos2");
        QCOMPARE(go.count(), 1);
        // The text is parsed and converted just as a reader of the entry would have to do it. The
        // dereference relies on the label holding a readable number; the conversion can still
        // refuse, so its result is checked before use.
        const auto steps = cm_to_steps(*parse_number_text(cm.toStdString()));
        QVERIFY(steps);
        QCOMPARE(go.at(0).at(0).toLongLong(), qint64(*steps));
        // The stored text ends at hundredths of a centimetre, so the requested steps may differ
        // from the live count by the steps in 0.01 cm at most. The absolute value makes the limit
        // hold for the negative row too.
        QVERIFY(std::abs(*steps - live_steps) <= qint64(STEPS_PER_CM / 100));
        QVERIFY(dialogs.messages.isEmpty());

        click(&panel, "btn_clear_pos2");
        QCOMPARE(entry_text(&panel, "pos2_entry"), QString());
        QVERIFY(!go_btn->isEnabled());
    }

    void position_panel_go_refuses_out_of_range() {
        RecordingDialogs dialogs;
        PositionPanel panel(dialogs, {}, std::nullopt);
        QSignalSpy go(&panel, &PositionPanel::go_requested);
        // Readable, so the button is enabled, but beyond any step count.
        type_into(&panel, "pos1_entry", QStringLiteral("1e300"));
        QVERIFY(find<QPushButton>(&panel, "btn_go_pos1")->isEnabled());
        click(&panel, "btn_go_pos1");
        // The refusal must replace the signal, not accompany it: no drive request goes out, and
        // exactly one message appears.
        QCOMPARE(go.count(), 0);
        QCOMPARE(dialogs.titles(), QStringList{QStringLiteral("Fehler")});
        QCOMPARE(dialogs.last_text(), QStringLiteral("Bitte eine gültige Zahl in cm eingeben."));
    }

    void position_panel_set_texts_updates_go_buttons() {
        RecordingDialogs dialogs;
        PositionPanel panel(dialogs, {}, std::nullopt);
        // Texts set from outside are taken over as they are, even unreadable ones; only the
        // buttons judge them. "3,5" counts as a number because a decimal comma is accepted, while
        // "abc" and the empty text leave their buttons disabled.
        panel.set_position_texts({QStringLiteral("3,5"), QStringLiteral("abc"), QString()});
        QCOMPARE(entry_text(&panel, "pos1_entry"), QStringLiteral("3,5"));
        QCOMPARE(entry_text(&panel, "pos2_entry"), QStringLiteral("abc"));
        QVERIFY(find<QPushButton>(&panel, "btn_go_pos1")->isEnabled());
        QVERIFY(!find<QPushButton>(&panel, "btn_go_pos2")->isEnabled());
        QVERIFY(!find<QPushButton>(&panel, "btn_go_pos3")->isEnabled());
    }

    void position_panel_lights() {
        RecordingDialogs dialogs;
        PositionPanel panel(dialogs, {}, std::nullopt);
        // Both lights are set before either is examined, so a call that changed the wrong light
        // would be noticed.
        panel.show_usb_light(LightLook{USB_TIMEOUT_ON, USB_CAPTION_TIMEOUT});
        panel.show_auto_light(LightLook{AUTO_FAULT_ON, AUTO_CAPTION_FAULT});
        auto* usb = find<RoundButton>(&panel, "usb_button");
        auto* automatic = find<RoundButton>(&panel, "auto_warn_button");
        QCOMPARE(usb->caption(), QStringLiteral("USB\nTimeout"));
        QCOMPARE(usb->face_color().name(), QStringLiteral("#ff0000"));
        // The caption breaks into two lines to fit the button, but the accessible name has a space
        // in place of the line break, so it reads as one phrase.
        QCOMPARE(usb->accessibleName(), QStringLiteral("USB Timeout"));
        QCOMPARE(automatic->caption(), QStringLiteral("FEHLER"));
        QCOMPARE(automatic->face_color().name(), QStringLiteral("#ff0000"));
        QCOMPARE(usb->kind(), RoundButton::Kind::Lamp);
    }

    // ---- ProjectPanel -------------------------------------------------------------

    void project_panel_speed_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("sent"); // empty: refused with a message
        QTest::newRow("plain") << "0.5"
                               << "0.50" << QByteArray("V0.50\n");
        // A decimal comma is accepted on input, but both the entry and the command use a point:
        // "0,75" becomes "0.75" and is sent as V0.75 with a newline.
        QTest::newRow("comma") << "0,75"
                               << "0.75" << QByteArray("V0.75\n");
        // A value above the limit is lowered, not refused: "2" becomes 1.10, and the entry shows
        // the lowered value so that it agrees with what was sent.
        QTest::newRow("above max") << "2"
                                   << "1.10" << QByteArray("V1.10\n");
        QTest::newRow("not a number") << "schnell"
                                      << "schnell" << QByteArray();
    }
    void project_panel_speed() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QByteArray, sent);
        RecordingDialogs dialogs;
        ProjectPanel panel(dialogs);
        QCOMPARE(panel.speed_text(), QStringLiteral("1.00"));
        QSignalSpy command(&panel, &ProjectPanel::command);
        // The speed row stands elsewhere in the window; here it is on its own.
        type_into(panel.speed_row()->findChild<QLineEdit*>(QStringLiteral("speed_entry")), typed);
        QTest::mouseClick(
            panel.speed_row()->findChild<QPushButton*>(QStringLiteral("btn_apply_speed")),
            Qt::LeftButton);
        // After a valid input the entry holds the normalised text, such as "0.50" for "0.5". After
        // a refused one it keeps what was typed, so the operator can correct it.
        QCOMPARE(panel.speed_text(), shown);
        if (sent.isEmpty()) {
            QCOMPARE(command.count(), 0);
            QCOMPARE(dialogs.last_text(),
                     QStringLiteral("Bitte eine gültige Zahl für cm/s eingeben."));
        } else {
            QCOMPARE(commands(command), QList<QByteArray>{sent});
            // Lowering a value to the limit counts as success, so the "above max" row must not
            // bring up a message either.
            QVERIFY(dialogs.messages.isEmpty());
        }
    }

    void project_panel_buttons_report() {
        RecordingDialogs dialogs;
        ProjectPanel panel(dialogs);
        QSignalSpy load(&panel, &ProjectPanel::load_clicked);
        QSignalSpy save(&panel, &ProjectPanel::save_clicked);
        QSignalSpy save_as(&panel, &ProjectPanel::save_as_clicked);
        click(&panel, "btn_load");
        // Saving is clicked twice and the others once. The unequal counts would reveal a save
        // button connected to one of the neighbouring signals.
        click(&panel, "btn_save");
        click(&panel, "btn_save");
        click(&panel, "btn_save_as");
        QCOMPARE(load.count(), 1);
        QCOMPARE(save.count(), 2);
        QCOMPARE(save_as.count(), 1);
        // The panel itself neither asked for a file nor showed anything.
        QVERIFY(dialogs.file_dialogs.isEmpty());
        QVERIFY(dialogs.messages.isEmpty());
    }

    // A written project loads again into a fresh panel: the positions go out
    // through positions_loaded(), the rest is shown by the panel itself.
    void project_panel_write_then_load() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("p.json"));

        RecordingDialogs dialogs;
        ProjectPanel writer(dialogs);
        QVERIFY(!writer.has_file_name());
        // The umlaut, the line break and the tags each have to survive the way through the file:
        // encoding, escaping and plain-text handling are all covered by this one note.
        qobject_cast<QPlainTextEdit*>(writer.notes_box())
            ->setPlainText(QStringLiteral("Düse 2\n<b>prüfen</b>"));
        // The speed is typed but not applied. The saved project must therefore take the text from
        // the entry, not the last speed sent.
        type_into(writer.speed_row()->findChild<QLineEdit*>(QStringLiteral("speed_entry")),
                  QStringLiteral("0.80"));
        writer.set_file_name(path);
        QVERIFY(writer.has_file_name());
        QCOMPARE(entry_text(&writer, "entry_filename"), path);
        // The panel does not hold the positions itself, so the caller hands them in. The empty
        // middle one stands for a position that is not set and has to come back empty, not as
        // zero.
        writer.write({QStringLiteral("12.50"), QString(), QStringLiteral("-3")});
        QCOMPARE(dialogs.titles(), QStringList{QStringLiteral("Gespeichert")});
        QCOMPARE(dialogs.last_text(), QStringLiteral("Projekt gespeichert:\n") + path);
        // Kept for the reader below, which must show this same creation text from the file rather
        // than a new one. A bare "-" means that no project has been written or loaded yet.
        const QString created = label_text(&writer, "label_created");
        QVERIFY(created != QStringLiteral("-"));
        QVERIFY(QFile::exists(path));

        // A second recorder keeps the messages of the load apart from those of the save, so the
        // title list at the end holds the load's message alone.
        RecordingDialogs load_dialogs;
        // Queues the path that the open dialog will return; it has to be in place before load()
        // asks for a file.
        load_dialogs.open_answers << path;
        ProjectPanel reader(load_dialogs);
        QSignalSpy loaded(&reader, &ProjectPanel::positions_loaded);
        reader.load();
        QCOMPARE(loaded.count(), 1);
        const QStringList texts = loaded.at(0).at(0).toStringList();
        QCOMPARE(texts.size(), 3);
        // Compared as numbers because the file may keep the value and not its spelling: "12.50"
        // and "12.5" are equally good here.
        QCOMPARE(texts[0].toDouble(), 12.5);
        QCOMPARE(texts[1], QString());
        QCOMPARE(texts[2].toDouble(), -3.0);
        QCOMPARE(reader.notes(), QStringLiteral("Düse 2\n<b>prüfen</b>"));
        QCOMPARE(reader.speed_text(), QStringLiteral("0.80"));
        QCOMPARE(label_text(&reader, "label_created"), created);
        QCOMPARE(entry_text(&reader, "entry_filename"), path);
        QCOMPARE(load_dialogs.titles(), QStringList{QStringLiteral("Geladen")});
    }

    // A file that cannot be read changes nothing and emits nothing.
    void project_panel_load_refused() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("broken.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The object breaks off after the colon, so the text is not valid JSON although the file
        // itself opens and reads normally.
        f.write("{\"pos1\": ");
        // Closing writes the buffered bytes to disk; without it the panel could find an empty file
        // instead of the broken one.
        f.close();

        RecordingDialogs dialogs;
        dialogs.open_answers << path;
        ProjectPanel panel(dialogs);
        QSignalSpy loaded(&panel, &ProjectPanel::positions_loaded);
        panel.load();
        QCOMPARE(loaded.count(), 0);
        QVERIFY(!panel.has_file_name());
        // The file name, too, is taken over only after a successful load. Otherwise a later save
        // could overwrite the unreadable file.
        QCOMPARE(entry_text(&panel, "entry_filename"), QString());
        QCOMPARE(label_text(&panel, "label_created"), QStringLiteral("-"));
        QCOMPARE(dialogs.titles(), QStringList{QStringLiteral("Fehler")});
        // Only the fixed opening is compared, since the reason that follows the line break depends
        // on the error.
        QVERIFY(dialogs.last_text().startsWith(
            QStringLiteral("Projekt konnte nicht geladen werden:\n")));
    }
};

// Supplies main() with the application object that widgets need before they can be created. The
// moc file included after it carries the meta-object code for the test class, which is required
// because the class is declared in a source file and not in a header.
QTEST_MAIN(TestPanels)
#include "test_panels.moc"
