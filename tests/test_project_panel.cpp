// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// Position memories and the project file operations of the main window, with real
// files in a temporary folder.

#include "gui/zachs_gui.h"
#include "testkit/gui_helpers.h"
#include "testkit/panel_face.h"
#include "testkit/panel_fixture.h"
#ifdef ZACHS_HAS_PTY
#include "testkit/pty_peer.h"
#endif

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

using namespace zachs;
using namespace zachs::testkit;

namespace {
QByteArray read_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}
bool write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
const QString CREATED_FORMAT = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// The local time now, to the second, as a creation time is written.
QDateTime now_in_seconds() {
    return QDateTime::fromString(QDateTime::currentDateTime().toString(CREATED_FORMAT),
                                 CREATED_FORMAT);
}
} // namespace

class TestProjectPanel : public QObject {
    Q_OBJECT
private:
    PanelFixture panel;
    std::unique_ptr<RecordingDialogs>& dialogs = panel.dialogs;
    std::unique_ptr<ZAchsGUI>& gui = panel.gui;
    std::unique_ptr<QTemporaryDir> dir;

    QLineEdit* field(int i) const {
        return find<QLineEdit>(gui.get(), QStringLiteral("pos%1_entry").arg(i));
    }
    QString field_text(int i) const { return field(i)->text(); }
    QPlainTextEdit* notes_box() const { return find<QPlainTextEdit>(gui.get(), "notes_text"); }
    QString notes() const { return notes_box()->toPlainText(); }
    QString speed() const { return entry_text(gui.get(), "speed_entry"); }
    QString created() const { return label_text(gui.get(), "label_created"); }
    QString file_name() const { return entry_text(gui.get(), "entry_filename"); }
    QString go_states() const {
        QString s;
        for (int i = 1; i <= 3; ++i)
            s += find<QPushButton>(gui.get(), QStringLiteral("btn_go_pos%1").arg(i))->isEnabled()
                     ? QLatin1Char('1')
                     : QLatin1Char('0');
        return s;
    }
    QString path(const QString& name) const { return dir->filePath(name); }

    // The axis homes the way the controller reports it: STATE_HOMING, then
    // STATE_NORMAL. Saving needs this.
    void report_homed() {
        StatusRecord r;
        r.state = "STATE_HOMING";
        gui->update_status_gui(r);
        r.state = "STATE_NORMAL";
        gui->update_status_gui(r);
        QVERIFY(gui->sequencer().homed());
    }

    // Gives the project a file name the way the operator does, through "Speichern
    // unter", before the axis is homed: the name is kept, nothing is written. The
    // messages of that step are cleared.
    void name_file(const QString& name) {
        QVERIFY(!gui->sequencer().homed());
        dialogs->save_answers << name;
        gui->save_project_as();
        QCOMPARE(file_name(), name);
        QCOMPARE(dialogs->last_title(), QStringLiteral("Referenzfahrt erforderlich"));
        dialogs->clear();
    }

    // The creation time the panel shows, as a point in time.
    QDateTime created_time() const { return QDateTime::fromString(created(), CREATED_FORMAT); }

    // The state the load must not touch when it refuses.
    struct Snapshot {
        QString filename, label, p1, p2, p3, notes, speed;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() const {
        return {file_name(),   created(), field_text(1), field_text(2),
                field_text(3), notes(),   speed()};
    }

    // The creation times the counting clock gives: a later second at each call.
    int clock_calls = 0;
    static QString clock_time(int call) {
        return QStringLiteral("2026-12-17 10:00:%1").arg(call, 2, 10, QLatin1Char('0'));
    }
    // Opens the panel anew on a clock that counts how often it is asked.
    void open_with_counting_clock() {
        clock_calls = 0;
        panel.surroundings.local_time = [this] { return clock_time(clock_calls++).toStdString(); };
        QVERIFY(panel.open(PanelFixture::Show::Yes));
    }

private slots:
    void init() {
        QVERIFY(panel.open(PanelFixture::Show::Yes));
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }
    void cleanup() {
        panel.close();
        panel.surroundings = {};
        dir.reset();
    }

    // ---- position memory ------------------------------------------------------------

    void go_buttons_start_disabled_and_follow_typing() {
        QCOMPARE(go_states(), QStringLiteral("000"));
        field(2)->setFocus();
        QTest::keyClicks(field(2), QStringLiteral("1"));
        QCOMPARE(go_states(), QStringLiteral("010"));
    }

    void field_validity_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("12,5") << "12,5" << true;
        QTest::newRow("blanks around") << "  12.5  " << true;
        QTest::newRow("-3") << "-3" << true;
        QTest::newRow("1e2") << "1e2" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks only") << "   " << false;
        QTest::newRow("abc") << "abc" << false;
        QTest::newRow("12.5.0") << "12.5.0" << false;
        QTest::newRow("1,000.5") << "1,000.5" << false;
        QTest::newRow("12,5 cm") << "12,5 cm" << false;
        QTest::newRow("inf word") << "inf" << false;
    }
    void field_validity() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        // A key released in the first field re-evaluates all three buttons.
        field(3)->setText(QStringLiteral("4")); // no key release: not yet evaluated
        QCOMPARE(go_states(), QStringLiteral("000"));
        field(1)->setText(text);
        QTest::keyRelease(field(1), Qt::Key_Shift);
        QCOMPARE(go_states(), QString(valid ? QStringLiteral("101") : QStringLiteral("001")));
        QCOMPARE(field_text(1), text); // the test never changes the text
    }

    void store_data() {
        QTest::addColumn<bool>("record"); // a status record reports the position
        QTest::addColumn<qint64>("steps");
        QTest::addColumn<QString>("text");
        QTest::newRow("before any record") << false << qint64(0) << "0.00";
        QTest::newRow("98765") << true << qint64(98765) << "12.50";
        QTest::newRow("10000") << true << qint64(10000) << "1.27";
        QTest::newRow("-1 keeps sign") << true << qint64(-1) << "-0.00";
        QTest::newRow("98800") << true << qint64(98800) << "12.50";
    }
    void store() {
        QFETCH(bool, record);
        QFETCH(qint64, steps);
        QFETCH(QString, text);
        if (record) {
            StatusRecord r;
            r.state = "STATE_NORMAL";
            r.pos = steps;
            gui->update_status_gui(r);
        }
        QCOMPARE(label_text(gui.get(), "label_position"), QString::number(steps));
        type_into(gui.get(), "pos2_entry", QStringLiteral("typed text"));
        click(gui.get(), "btn_set_pos2");
        QCOMPARE(field_text(2), text);
        QCOMPARE(go_states(), QStringLiteral("010"));
    }

    void clear_disables_only_its_own() {
        for (int i = 1; i <= 3; ++i)
            type_into(field(i), QStringLiteral("1"));
        QCOMPARE(go_states(), QStringLiteral("111"));
        click(gui.get(), "btn_clear_pos2");
        QCOMPARE(field_text(2), QString());
        QCOMPARE(go_states(), QStringLiteral("101"));
        auto* trash = find<QPushButton>(gui.get(), "btn_clear_pos1");
        QCOMPARE(trash->text(), QString::fromUtf8("\U0001F5D1"));
        QCOMPARE(trash->property("styleVariant").toString(), QStringLiteral("Trash.TButton"));
    }

#ifdef ZACHS_HAS_PTY
    void go_button_drives_through_sequencer() {
        PtyPeer peer;
        choose_port(gui.get(), peer.slave_path());
        gui->toggle_connection();
        QVERIFY(peer.wait_for("H\n"));
        peer.clear_received();
        type_into(gui.get(), "pos3_entry", QStringLiteral("12,5"));
        click(gui.get(), "btn_go_pos3");
        QCOMPARE(gui->sequencer().pending_target(), std::optional<std::int64_t>(98765));
        QVERIFY(peer.wait_for("H\n"));
    }
#endif

    // ---- saving ---------------------------------------------------------------------

    void save_not_homed_without_port() {
        gui->save_project();
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages[0].kind, MessageKind::Warning);
        QCOMPARE(dialogs->messages[0].title, QStringLiteral("Referenzfahrt erforderlich"));
        QCOMPARE(dialogs->messages[0].text,
                 QStringLiteral("Zum Speichern bitte zuerst HOME ausführen und abwarten, bis "
                                "wieder STATE_NORMAL erreicht ist."));
        QVERIFY(dialogs->file_dialogs.isEmpty()); // no dialog, even without a file name
        QVERIFY(!gui->sequencer().seen_homing());
    }

#ifdef ZACHS_HAS_PTY
    void save_not_homed_with_port_sends_home() {
        PtyPeer peer;
        choose_port(gui.get(), peer.slave_path());
        gui->toggle_connection();
        QVERIFY(peer.wait_for("H\n"));
        peer.clear_received();
        // A target parked by a go-to is dropped.
        type_into(gui.get(), "pos3_entry", QStringLiteral("1"));
        click(gui.get(), "btn_go_pos3");
        QVERIFY(peer.wait_for("H\n"));
        peer.clear_received();
        QCOMPARE(gui->sequencer().pending_target(), std::optional<std::int64_t>(7901));
        gui->save_project();
        QVERIFY(peer.wait_for("H\n"));
        QVERIFY(!gui->sequencer().pending_target());
        QCOMPARE(dialogs->last_title(), QStringLiteral("Referenzfahrt erforderlich"));
    }
#endif

    void save_as_while_not_homed_keeps_path() {
        dialogs->save_answers << path(QStringLiteral("chosen.json"));
        gui->save_project_as();
        QCOMPARE(dialogs->file_dialogs.size(), 1);
        QCOMPARE(file_name(), path("chosen.json"));
        QCOMPARE(dialogs->last_title(), QStringLiteral("Referenzfahrt erforderlich"));
        QVERIFY(!QFile::exists(path("chosen.json")));
        // A later save writes there without asking.
        report_homed();
        gui->save_project();
        QCOMPARE(dialogs->file_dialogs.size(), 1);
        QVERIFY(QFile::exists(path("chosen.json")));
    }

    // The creation time comes from the machine's clock, to the second.
    void creation_time_from_the_clock() {
        name_file(path(QStringLiteral("uhr.json")));
        report_homed();
        const QDateTime before = now_in_seconds();
        gui->save_project();
        const QDateTime after = now_in_seconds();
        QCOMPARE(dialogs->last_title(), QStringLiteral("Gespeichert"));
        QVERIFY2(created_time() >= before && created_time() <= after, qPrintable(created()));
        QVERIFY(read_file(path("uhr.json")).contains(created().toUtf8()));
    }

    void save_without_name_asks_then_writes() {
        open_with_counting_clock();
        report_homed();
        type_into(gui.get(), "pos1_entry", QStringLiteral("12,5"));
        type_into(gui.get(), "pos3_entry", QStringLiteral("20,5 cm"));
        notes_box()->setPlainText(QStringLiteral("\n  Düse 2 prüfen\nAbstand A = 3 mm \n\n"));
        type_into(gui.get(), "speed_entry", QStringLiteral(" 0,5 "));
        dialogs->save_answers << path(QStringLiteral("projekt.json"));
        gui->save_project();
        QCOMPARE(dialogs->file_dialogs.size(), 1);
        QCOMPARE(dialogs->file_dialogs[0].title, QStringLiteral("Projekt speichern unter"));
        QCOMPARE(dialogs->file_dialogs[0].filters,
                 (QStringList{QStringLiteral("JSON-Dateien (*.json)"),
                              QStringLiteral("Alle Dateien (*.*)")}));
        QCOMPARE(dialogs->file_dialogs[0].default_suffix, QStringLiteral(".json"));

        // The file holds the creation time the panel shows.
        const QByteArray content = read_file(path("projekt.json"));
        const QString created_text = created();
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(created_text)
                    .hasMatch());
        QByteArray expected = QByteArray("{\n  \"created\": \"") + created_text.toUtf8() +
                              "\",\n  \"pos1\": {\n    \"cm\": 12.5,\n    \"steps\": 98765\n"
                              "  },\n  \"pos2\": \"\",\n  \"pos3\": \"20.5 cm\",\n"
                              "  \"notes\": \"D\xc3\xbcse 2 pr\xc3\xbc"
                              "fen\\nAbstand A = 3 mm\",\n"
                              "  \"speed_cm_s\": \"0,5\"\n}";
#ifdef _WIN32
        // Windows' line end for text files.
        expected.replace("\n", "\r\n");
#endif
        QCOMPARE(content, expected);
        QCOMPARE(dialogs->messages.last().kind, MessageKind::Information);
        QCOMPARE(dialogs->messages.last().title, QStringLiteral("Gespeichert"));
        QCOMPARE(dialogs->messages.last().text,
                 QStringLiteral("Projekt gespeichert:\n") + path("projekt.json"));

        QCOMPARE(created_text, clock_time(0));
        // A second save, also to another file and at a later time, keeps the
        // creation time: the clock is not asked again.
        dialogs->save_answers << path(QStringLiteral("zweite.json"));
        gui->save_project_as();
        QCOMPARE(dialogs->last_title(), QStringLiteral("Gespeichert"));
        QCOMPARE(clock_calls, 1);
        QCOMPARE(created(), created_text);
        QVERIFY(read_file(path("zweite.json")).contains(created_text.toUtf8()));
    }

    void save_dialog_cancelled() {
        report_homed();
        gui->save_project_as(); // no answer prepared: cancelled
        QCOMPARE(dialogs->file_dialogs.size(), 1);
        QCOMPARE(file_name(), QString());
        QVERIFY(dialogs->messages.isEmpty());
        QCOMPARE(created(), QStringLiteral("-"));
        // Still without a name: the next save asks again.
        gui->save_project(); // cancelled again
        QCOMPARE(dialogs->file_dialogs.size(), 2);
        QVERIFY(dialogs->messages.isEmpty());
    }

#ifndef _WIN32
    // A failing write keeps the old file whole and reports the cause.
    void save_failure_keeps_old_file() {
        open_with_counting_clock();
        const QString file = path(QStringLiteral("alt.json"));
        const QByteArray old = "{\n  \"notes\": \"alter Stand\"\n}";
        QVERIFY(write_file(file, old));
        name_file(file);
        report_homed();
        notes_box()->setPlainText(QString(2000, QLatin1Char('x')));

        ::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 64;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        gui->save_project();
        ::setrlimit(RLIMIT_FSIZE, &saved);

        QCOMPARE(read_file(file), old);
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages[0].kind, MessageKind::Error);
        QCOMPARE(dialogs->messages[0].title, QStringLiteral("Fehler"));
        const QString prefix = QStringLiteral("Projekt konnte nicht gespeichert werden:\n");
        QVERIFY(dialogs->messages[0].text.startsWith(prefix));
        QVERIFY(dialogs->messages[0].text.size() > prefix.size());
        // The label keeps its old text.
        QCOMPARE(created(), QStringLiteral("-"));
        // No temporary file is left behind.
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("alt.json")});
        // The creation time was taken by the failed save all the same: the next
        // save, at a later time, writes and shows that time.
        QCOMPARE(clock_calls, 1);
        gui->save_project();
        QCOMPARE(dialogs->last_title(), QStringLiteral("Gespeichert"));
        QVERIFY2(created_time().isValid(), qPrintable(created()));
        QCOMPARE(created(), clock_time(0));
        QCOMPARE(clock_calls, 1);
        QVERIFY(read_file(file).contains(created().toUtf8()));
    }
#endif

    void save_to_a_folder_fails() {
        name_file(dir->path());
        report_homed();
        gui->save_project();
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages[0].title, QStringLiteral("Fehler"));
        QVERIFY(QFileInfo(dir->path()).isDir());
    }

    void save_refuses_position_without_step_count() {
        open_with_counting_clock();
        name_file(path(QStringLiteral("x.json")));
        report_homed();
        type_into(gui.get(), "pos2_entry", QStringLiteral("1e300"));
        gui->save_project();
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages[0].kind, MessageKind::Error);
        QVERIFY(dialogs->messages[0].text.contains(QStringLiteral("Pos 2")));
        QVERIFY(!QFile::exists(path("x.json")));
        QCOMPARE(created(), QStringLiteral("-"));
        // The refusal took no creation time: the first save that writes, at a
        // later time, takes its own.
        QCOMPARE(clock_calls, 0);
        type_into(gui.get(), "pos2_entry", QStringLiteral("1"));
        gui->save_project();
        QCOMPARE(dialogs->last_title(), QStringLiteral("Gespeichert"));
        QCOMPARE(clock_calls, 1);
        QCOMPARE(created(), clock_time(0));
    }

    // ---- loading --------------------------------------------------------------------

    void load_fields_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("numbers") << QByteArray(
                                        "{\"pos1\": 250, \"pos2\": 250.0, \"pos3\": \"+250\"}")
                                 << QStringList{"0.03", "250.00", "250.00"};
        QTest::newRow("200 and 201") << QByteArray("{\"pos1\": 200, \"pos2\": 201, \"pos3\": -201}")
                                     << QStringList{"200.00", "0.03", "-0.03"};
        QTest::newRow("objects")
            << QByteArray("{\"pos1\": {\"steps\": 39506}, \"pos2\": {\"cm\": 12.346, \"steps\": 1},"
                          " \"pos3\": {\"steps\": \"12.5\"}}")
            << QStringList{"5.00", "12.346", ""};
        QTest::newRow("texts") << QByteArray(
                                      "{\"pos1\": \"12,5\", \"pos2\": \"abc\", \"pos3\": \"0250\"}")
                               << QStringList{"12.50", "", "0.03"};
    }
    void load_fields() {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, fields);
        const QString file = path(QStringLiteral("in.json"));
        QVERIFY(write_file(file, json));
        dialogs->open_answers << file;
        gui->load_project();
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(field_text(i), fields[i - 1]);
        QString expected_go;
        for (const QString& f : fields)
            expected_go += f.isEmpty() ? QLatin1Char('0') : QLatin1Char('1');
        QCOMPARE(go_states(), expected_go);
    }

    void load_empty_object() {
        // A project with a creation time is loaded first.
        const QString earlier = path(QStringLiteral("frueher.json"));
        QVERIFY(write_file(earlier, "{\"created\": \"2020-01-01 00:00:00\"}"));
        dialogs->open_answers << earlier;
        gui->load_project();
        QCOMPARE(created(), QStringLiteral("2020-01-01 00:00:00"));
        dialogs->clear();

        type_into(gui.get(), "pos1_entry", QStringLiteral("1"));
        notes_box()->setPlainText(QStringLiteral("alt"));
        type_into(gui.get(), "speed_entry", QStringLiteral("0.70"));
        const QString file = path(QStringLiteral("leer.json"));
        QVERIFY(write_file(file, "{}"));
        dialogs->open_answers << file;
        gui->load_project();
        QCOMPARE(dialogs->file_dialogs.size(), 1);
        QCOMPARE(dialogs->file_dialogs[0].title, QStringLiteral("Projekt laden"));
        QCOMPARE(dialogs->file_dialogs[0].filters.size(), 2);
        QCOMPARE(file_name(), file);
        QCOMPARE(created(), QStringLiteral("-"));
        QCOMPARE(field_text(1), QString());
        QCOMPARE(notes(), QString());
        QCOMPARE(speed(), QStringLiteral("0.70"));
        QCOMPARE(go_states(), QStringLiteral("000"));
        QCOMPARE(dialogs->messages.last().kind, MessageKind::Information);
        QCOMPARE(dialogs->messages.last().title, QStringLiteral("Geladen"));
        QCOMPARE(dialogs->messages.last().text, QStringLiteral("Projekt geladen:\n") + file);
    }

    void load_refused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("cause");
        QTest::newRow("byte-order mark")
            << QByteArray("\xef\xbb\xbf{}") << "Die Datei beginnt mit einer Byte-Order-Mark (BOM).";
        QTest::newRow("not UTF-8") << QByteArray("{\"notes\": \"\xff\"}")
                                   << "Die Datei ist kein gültiges UTF-8 (Byte 11).";
        QTest::newRow("array") << QByteArray("[1, 2]") << "Die oberste Ebene ist kein JSON-Objekt.";
        QTest::newRow("broken")
            << QByteArray("{\"pos1\": ")
            << "Ungültiges JSON in Zeile 1, Spalte 10: Wert erwartet, aber hier endet die Datei.";
        QTest::newRow("broken on a later line")
            << QByteArray("{\r\n  \"notes\": \"Düse\",\r\n  \"pos1\" 5\r\n}")
            << "Ungültiges JSON in Zeile 3, Spalte 10: Doppelpunkt erwartet, aber hier steht eine "
               "Zahl.";
        QTest::newRow("empty file") << QByteArray() << "Die Datei ist leer.";
    }
    void load_refused() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, cause);
        type_into(gui.get(), "pos1_entry", QStringLiteral("1"));
        notes_box()->setPlainText(QStringLiteral("Notiz"));
        name_file(QStringLiteral("/somewhere/old.json"));
        const QString file = path(QStringLiteral("bad.json"));
        QVERIFY(write_file(file, bytes));
        const Snapshot before = snapshot();
        dialogs->open_answers << file;
        gui->load_project();
        QVERIFY(snapshot() == before);
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages[0].kind, MessageKind::Error);
        QCOMPARE(dialogs->messages[0].title, QStringLiteral("Fehler"));
        QCOMPARE(dialogs->messages[0].text,
                 QStringLiteral("Projekt konnte nicht geladen werden:\n") + cause);
    }

    void load_missing_file_and_cancel() {
        const Snapshot before = snapshot();
        gui->load_project(); // cancelled
        QVERIFY(dialogs->messages.isEmpty());
        dialogs->open_answers << path(QStringLiteral("gibt-es-nicht.json"));
        gui->load_project();
        QCOMPARE(dialogs->messages.size(), 1);
        QVERIFY(snapshot() == before);
    }

#ifdef ZACHS_HAS_PTY
    // Loading sends nothing to the controller and leaves the sequencer alone.
    void load_sends_nothing() {
        PtyPeer peer;
        choose_port(gui.get(), peer.slave_path());
        gui->toggle_connection();
        QVERIFY(peer.wait_for("H\n"));
        peer.clear_received();
        report_homed();
        const QString file = path(QStringLiteral("speed.json"));
        QVERIFY(
            write_file(file, "{\"speed_cm_s\": \"0.50\", \"created\": \"2025-03-14 09:26:53\"}"));
        dialogs->open_answers << file;
        gui->load_project();
        QCOMPARE(speed(), QStringLiteral("0.50"));
        QCOMPARE(created(), QStringLiteral("2025-03-14 09:26:53"));
        QVERIFY(gui->sequencer().homed());
        QTest::qWait(100);
        QCOMPARE(peer.received(), QByteArray());
    }
#endif

    // Every field text saved and loaded back gives its normalised number text.
    void round_trip_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("loaded");
        QTest::newRow("12,5") << "12,5"
                              << "12.5";
        QTest::newRow("5") << "5"
                           << "5.0";
        QTest::newRow("12,3456") << "12,3456"
                                 << "12.346";
        QTest::newRow("0,0004") << "0,0004"
                                << "0.0";
        QTest::newRow("-0,0004") << "-0,0004"
                                 << "-0.0";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("not a number") << "20,5 cm"
                                      << "";
        QTest::newRow("stored") << "12.50"
                                << "12.5";
    }
    void round_trip() {
        QFETCH(QString, typed);
        QFETCH(QString, loaded);
        const QString file = path(QStringLiteral("rt.json"));
        name_file(file);
        report_homed();
        type_into(gui.get(), "pos1_entry", typed);
        QCOMPARE(field_text(1), typed);
        notes_box()->setPlainText(QStringLiteral("Zeile 1\n\nZeile \"3\"\t\\ Ende"));
        type_into(gui.get(), "speed_entry", QStringLiteral("0,5"));
        gui->save_project();
        QCOMPARE(dialogs->last_title(), QStringLiteral("Gespeichert"));
        type_into(gui.get(), "pos1_entry", QStringLiteral("anders"));
        notes_box()->setPlainText(QString());
        type_into(gui.get(), "speed_entry", QStringLiteral("1.00"));
        dialogs->open_answers << file;
        gui->load_project();
        QCOMPARE(field_text(1), loaded);
        QCOMPARE(notes(), QStringLiteral("Zeile 1\n\nZeile \"3\"\t\\ Ende"));
        QCOMPARE(speed(), QStringLiteral("0,5"));
    }

    // A long note without a single blank comes back whole. The notes box wraps
    // lines at any character: at word boundaries such a note took minutes.
    void long_note_on_one_line() {
        QCOMPARE(notes_box()->wordWrapMode(), QTextOption::WrapAnywhere);
        const QString note(300000, QLatin1Char('x'));
        const QString file = path(QStringLiteral("lang.json"));
        QVERIFY(write_file(file, "{\"notes\": \"" + note.toUtf8() + "\"}"));
        dialogs->open_answers << file;
        gui->load_project();
        QCOMPARE(dialogs->last_title(), QStringLiteral("Geladen"));
        QCOMPARE(notes(), note);
    }

    // Files above 4 MiB and anything but a regular file are refused without
    // being read; nothing changes.
    void load_refuses_oversized_and_special_files_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("cause");
        QTest::newRow("one byte over")
            << "over"
            << "Die Datei ist zu groß: 4194305 Bytes (höchstens 4194304 Bytes = 4 MiB).";
#ifndef _WIN32
        QTest::newRow("device") << "/dev/zero"
                                << "Die Datei ist keine gewöhnliche Datei.";
#endif
        QTest::newRow("folder") << "folder"
                                << "Die Datei ist keine gewöhnliche Datei.";
    }
    void load_refuses_oversized_and_special_files() {
        QFETCH(QString, which);
        QFETCH(QString, cause);
        QString file = which;
        if (which == QStringLiteral("over")) {
            file = path(QStringLiteral("over.json"));
            QByteArray bytes = "{\"pos1\": 5}";
            bytes += QByteArray(4 * 1024 * 1024 + 1 - bytes.size(), ' ');
            QVERIFY(write_file(file, bytes));
            // One byte less loads.
            QVERIFY(write_file(path(QStringLiteral("at.json")), bytes.chopped(1)));
            dialogs->open_answers << path(QStringLiteral("at.json"));
            gui->load_project();
            QCOMPARE(dialogs->last_title(), QStringLiteral("Geladen"));
            QCOMPARE(field_text(1), QStringLiteral("5.00"));
        } else if (which == QStringLiteral("folder")) {
            file = dir->path();
        }
        type_into(gui.get(), "pos1_entry", QStringLiteral("7"));
        notes_box()->setPlainText(QStringLiteral("bleibt"));
        const QString name_before = file_name();
        dialogs->clear();
        dialogs->open_answers << file;
        gui->load_project();
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->last_title(), QStringLiteral("Fehler"));
        QCOMPARE(dialogs->last_text(),
                 QStringLiteral("Projekt konnte nicht geladen werden:\n") + cause);
        QCOMPARE(field_text(1), QStringLiteral("7"));
        QCOMPARE(notes(), QStringLiteral("bleibt"));
        QCOMPARE(file_name(), name_before);
    }

    // A project that could not be loaded again is not written, and the file
    // that is there stays as it was.
    void save_refuses_project_above_the_limit() {
        const QString file = path(QStringLiteral("gross.json"));
        QVERIFY(write_file(file, "{\"notes\": \"alt\"}"));
        name_file(file);
        report_homed();
        notes_box()->setPlainText(QString(4 * 1024 * 1024, QLatin1Char('n')));
        gui->save_project();
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->last_title(), QStringLiteral("Fehler"));
        QVERIFY2(dialogs->last_text().startsWith(
                     QStringLiteral("Projekt konnte nicht gespeichert werden:\nDas Projekt ist zu "
                                    "groß: ")),
                 qPrintable(dialogs->last_text().left(200)));
        QVERIFY(dialogs->last_text().contains(QStringLiteral("höchstens 4194304 Bytes")));
        // Read and closed again: Windows does not replace a file that is open.
        QCOMPARE(read_file(file), QByteArray("{\"notes\": \"alt\"}"));
        QCOMPARE(created(), QStringLiteral("-"));

        // Just below the limit it is written, and loads again.
        dialogs->clear();
        notes_box()->setPlainText(QString(4 * 1024 * 1024 - 200, QLatin1Char('n')));
        gui->save_project();
        QVERIFY2(dialogs->last_title() == QStringLiteral("Gespeichert"),
                 qPrintable(dialogs->last_text().left(200)));
        QVERIFY(QFileInfo(file).size() <= 4 * 1024 * 1024);
        dialogs->open_answers << file;
        gui->load_project();
        QCOMPARE(dialogs->last_title(), QStringLiteral("Geladen"));
        QCOMPARE(notes().size(), 4 * 1024 * 1024 - 200);
    }
};

QTEST_MAIN(TestProjectPanel)
#include "test_project_panel.moc"
