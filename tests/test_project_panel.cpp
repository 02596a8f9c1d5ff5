// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// Position memories and the project file operations of the main window, with real
// files in a temporary folder.

#include "core/project_file.h"
#include "core/shown_text.h"
#include "gui/zachs_gui.h"
#include "testkit/gui_helpers.h"
#include "testkit/panel_face.h"
#include "testkit/panel_fixture.h"
#ifdef ZACHS_HAS_PTY
#include "testkit/pty_peer.h"
#endif

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>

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
// A character as UTF-8.
QByteArray utf8(char32_t c) {
    return QString::fromUcs4(&c, 1).toUtf8();
}
// `count` combining marks above (U+0300 to U+0314 in turn, one combining class).
QByteArray marks(int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += utf8(char32_t(0x300 + i % 0x15));
    return out;
}
// A project holding only notes: `head`, then `piece` as often as the file stays
// within the 4 MiB a project may have, less the room a save needs for the other
// members. Returns the notes (UTF-8); the file's bytes go to `file`.
QByteArray filled_notes(const QByteArray& head, const QByteArray& piece, QByteArray& file) {
    const std::string opening = "{\"notes\": ";
    const std::size_t piece_size = json_quote(piece.toStdString()).size() - 2;
    // Room for the other members a save writes, so that the notes can be saved.
    std::size_t room =
        PROJECT_FILE_MAX_BYTES - 256 - opening.size() - 1 - json_quote(head.toStdString()).size();
    QByteArray notes = head;
    notes.reserve(qsizetype(room + head.size()));
    for (; room >= piece_size; room -= piece_size)
        notes += piece;
    file = QByteArray::fromStdString(opening + json_quote(notes.toStdString()) + "}");
    return notes;
}
// The longest paragraph of a document and its longest grapheme cluster, in UTF-16
// units, and how many paragraphs it has.
struct Longest {
    qsizetype block = 0;
    qsizetype cluster = 0;
    int blocks = 0;
};
Longest longest_in(const QTextDocument* document) {
    Longest l;
    l.blocks = document->blockCount();
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        l.block = std::max(l.block, text.size());
        QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
        for (qsizetype at = 0; at < text.size();) {
            const qsizetype next = f.toNextBoundary();
            l.cluster = std::max(l.cluster, next - at);
            at = next;
        }
    }
    return l;
}
const QString SHORTENED_HINT =
    QStringLiteral("Die Notizen enthalten sehr lange Zeilen oder Zeichenfolgen oder sehr viele "
                   "Zeilen. Sie werden gekürzt und schreibgeschützt angezeigt und beim Speichern "
                   "unverändert geschrieben.");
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
    // lines at any character: at word boundaries such a note took minutes. The box
    // shows it folded into lines of 10 000 characters, and a save writes it whole.
    void long_note_on_one_line() {
        QCOMPARE(notes_box()->wordWrapMode(), QTextOption::WrapAnywhere);
        const QString note(300000, QLatin1Char('x'));
        const QString file = path(QStringLiteral("lang.json"));
        const QByteArray content = "{\"notes\": \"" + note.toUtf8() + "\"}";
        QVERIFY(write_file(file, content));
        dialogs->open_answers << file;
        gui->load_project();
        QCOMPARE(dialogs->last_title(), QStringLiteral("Geladen"));
        QCOMPARE(notes(),
                 QStringList(30, QString(10000, QLatin1Char('x'))).join(QLatin1Char('\n')));
        report_homed();
        gui->save_project();
        QCOMPARE(dialogs->last_title(), QStringLiteral("Gespeichert"));
        QVERIFY(read_file(file).contains("\"notes\": \"" + note.toUtf8() + "\""));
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
        // Shown folded into lines of at most 10 000 characters.
        const QStringList lines = notes().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), (4 * 1024 * 1024 - 200 + 9999) / 10000);
        QCOMPARE(lines.join(QString()), QString(4 * 1024 * 1024 - 200, QLatin1Char('n')));
    }

    // ---- notes from outside ----------------------------------------------------------

    // Notes of a full 4 MiB file that are costly to lay out. The box holds no line
    // and no grapheme cluster beyond the limits (so its layout takes time in
    // proportion to the text), shows them read-only with the hint, and a save
    // writes them byte for byte as they came, also after a try to type into them.
    void hostile_notes_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("piece");
        QTest::addColumn<bool>("shortened");
        QTest::newRow("one line of letters") << QByteArray() << QByteArray("x") << true;
        QTest::newRow("a letter with two million marks") << QByteArray("a") << marks(1) << true;
        QTest::newRow("letters with 999 marks each") << QByteArray() << "a" + marks(999) << true;
        QTest::newRow("short lines of a letter with 90 marks")
            << QByteArray() << "a" + marks(90) + "\n"
            << true;
        QTest::newRow("Arabic on one line")
            << QByteArray() << QByteArray("السلام عليكم ورحمة الله ") << true;
        QTest::newRow("Thai on one line")
            << QByteArray() << QByteArray("ภาษาไทยเป็นภาษาที่มีระดับเสียง") << true;
        QTest::newRow("Chinese on one line")
            << QByteArray() << QByteArray("漢字仮名交じり文") << true;
        QTest::newRow("emoji sequences")
            << QByteArray()
            << utf8(0x1F468) + utf8(0x200D) + utf8(0x1F469) + utf8(0x200D) + utf8(0x1F467) +
                   utf8(0x1F469) + utf8(0x1F3FD) + utf8(0x200D) + utf8(0x1F4BB) + utf8(0x1F1E9) +
                   utf8(0x1F1EA)
            << true;
        QTest::newRow("bidirectional controls never closed")
            << QByteArray()
            << utf8(0x202E) + "abc " + utf8(0x202B) + "עברית 12 " + utf8(0x2067) + "x" +
                   utf8(0x202D)
            << true;
        // Long lines between every kind of line end; the ends stay in the file.
        QTest::newRow("long lines between CR LF, CR, LF, U+2028, U+2029, U+FDD0")
            << QByteArray("  ")
            << QByteArray(15000, 'a') + "\r\n" + QByteArray(12000, 'b') + "\r" +
                   QByteArray(11000, 'c') + utf8(0x2028) + QByteArray(9000, 'd') + utf8(0x2029) +
                   QByteArray(10001, 'e') + "\n" + utf8(0xFDD0) + utf8(0xA0)
            << true;
        QTest::newRow("a million short lines") << QByteArray() << QByteArray("x\r\n") << true;
        QTest::newRow("noncharacters the box makes paragraphs of")
            << QByteArray() << utf8(0xFDD0) + utf8(0xFDD1) << true;
        // Within the limits: shown as they are, and editable.
        QTest::newRow("lines within the limits")
            << QByteArray(" ") << QByteArray("Zeile mit Text ").repeated(25) + marks(3) + "\r\n"
            << false;
    }
    void hostile_notes() {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, piece);
        QFETCH(bool, shortened);
        QByteArray content;
        const QByteArray notes_bytes = filled_notes(head, piece, content);
        QVERIFY(content.size() > qsizetype(PROJECT_FILE_MAX_BYTES) - piece.size() * 6 - 300);
        QVERIFY(content.size() <= qsizetype(PROJECT_FILE_MAX_BYTES));
        const QString file = path(QStringLiteral("notizen.json"));
        QVERIFY(write_file(file, content));

        dialogs->open_answers << file;
        gui->load_project();
        QCOMPARE(dialogs->last_title(), QStringLiteral("Geladen"));
        QPlainTextEdit* box = notes_box();
        const Longest longest = longest_in(box->document());
        QVERIFY2(longest.block <= qsizetype(SHOWN_LINE_MAX),
                 qPrintable(QString::number(longest.block)));
        QVERIFY2(longest.cluster <= qsizetype(SHOWN_CLUSTER_MAX),
                 qPrintable(QString::number(longest.cluster)));
        QVERIFY2(longest.blocks <= int(SHOWN_LINES_MAX) + 1,
                 qPrintable(QString::number(longest.blocks)));

        auto* hint = find<QLabel>(gui.get(), "label_notes_hint");
        QCOMPARE(box->isReadOnly(), shortened);
        QCOMPARE(hint->isVisibleTo(gui.get()), shortened);
        QCOMPARE(hint->text(), SHORTENED_HINT);
        QCOMPARE(hint->textFormat(), Qt::PlainText);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Description),
                 shortened ? SHORTENED_HINT : QString());
        if (!shortened)
            QCOMPARE(box->toPlainText().toUtf8().size() > 0, true);

        // The keyboard reaches the box, selects in it and leaves it with Ctrl+Tab;
        // typing changes nothing in shortened notes.
        QVERIFY(box->focusPolicy() & Qt::TabFocus);
        box->setFocus(Qt::TabFocusReason);
        QVERIFY(box->hasFocus());
        QVERIFY(box->textInteractionFlags() & Qt::TextSelectableByKeyboard);
        const QString before_typing = box->toPlainText();
        key_click(gui.get(), Qt::Key_Z);
        QCOMPARE(box->toPlainText() == before_typing, shortened);
        if (!shortened) // a letter was typed: undone, the box is as loaded again
            box->undo();
        QCOMPARE(box->toPlainText(), before_typing);
        key_click(gui.get(), Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY(!box->hasFocus());
        // In shortened notes Tab types nothing and leaves the box too.
        box->setFocus(Qt::TabFocusReason);
        key_click(gui.get(), Qt::Key_Tab);
        QCOMPARE(box->hasFocus(), !shortened);
        if (!shortened)
            box->undo();
        QCOMPARE(box->toPlainText(), before_typing);

        // Saved as loaded, byte for byte.
        report_homed();
        dialogs->save_answers << path(QStringLiteral("gespeichert.json"));
        gui->save_project_as();
        QCOMPARE(dialogs->last_title(), QStringLiteral("Gespeichert"));
        auto saved = read_project(read_file(path("gespeichert.json")).toStdString());
        QVERIFY(std::holds_alternative<LoadedProject>(saved));
        QVERIFY(std::get<LoadedProject>(saved).notes.value_or("") == notes_bytes.toStdString());

        // Edited, the box's text is saved (without white space at both ends).
        box->setPlainText(QStringLiteral("  bearbeitet\n"));
        gui->save_project();
        saved = read_project(read_file(path("gespeichert.json")).toStdString());
        QVERIFY(std::holds_alternative<LoadedProject>(saved));
        QCOMPARE(std::get<LoadedProject>(saved).notes.value_or(""), std::string("bearbeitet"));

        // The next load ends the shortened state.
        QVERIFY(write_file(path("kurz.json"), "{\"notes\": \"kurz\\r\\n\"}"));
        dialogs->open_answers << path("kurz.json");
        gui->load_project();
        QCOMPARE(notes(), QStringLiteral("kurz\n"));
        QVERIFY(!box->isReadOnly());
        QVERIFY(!hint->isVisibleTo(gui.get()));
        QCOMPARE(accessible->text(QAccessible::Description), QString());
    }

    // The one-line fields show a text from the file within the limits (at most
    // 10 000 UTF-16 units, clusters of at most 32) and hold what they show; the
    // creation time is saved as it came.
    void fields_from_the_file_within_the_limits() {
        const QByteArray accents = marks(100);
        const QByteArray created_bytes(20000, 'c');
        const QString file = path(QStringLiteral("felder.json"));
        QVERIFY(write_file(file, "{\"created\": \"" + created_bytes + "\", \"pos1\": {\"cm\": \"a" +
                                     accents +
                                     "\"}, \"pos2\": {\"cm\": \"12.5\"}, \"speed_cm_s\": \"" +
                                     QByteArray(12000, 's') + "\"}"));
        dialogs->open_answers << file;
        gui->load_project();
        QCOMPARE(dialogs->last_title(), QStringLiteral("Geladen"));
        const QString cut = QString(QChar(SHOWN_CUT_MARK));
        QCOMPARE(created(), QString(9999, QLatin1Char('c')) + cut);
        QCOMPARE(field_text(1), QString::fromUtf8("a" + accents.left(60)) + cut);
        QCOMPARE(field_text(2), QStringLiteral("12.5"));
        QCOMPARE(speed(), QString(9999, QLatin1Char('s')) + cut);
        report_homed();
        gui->save_project();
        QCOMPARE(dialogs->last_title(), QStringLiteral("Gespeichert"));
        const auto saved = read_project(read_file(file).toStdString());
        QVERIFY(std::holds_alternative<LoadedProject>(saved));
        QVERIFY(std::get<LoadedProject>(saved).created == created_bytes.toStdString());
        QCOMPARE(QString::fromStdString(std::get<LoadedProject>(saved).speed_cm_s.value_or("")),
                 QString(9999, QLatin1Char('s')) + cut);
        QCOMPARE(created(), QString(9999, QLatin1Char('c')) + cut);
    }

    // Notes the box would change (CR LF, U+2028, U+2029, no-break spaces, blanks at
    // both ends) are saved as they came while the operator leaves them alone, and
    // after a save the saved ones are kept; typing makes the box's text the notes.
    void notes_kept_until_edited_data() {
        QTest::addColumn<QByteArray>("loaded");
        QTest::newRow("CR LF and blanks") << QByteArray("  Zeile 1\r\nZeile 2\r\n\r\n  ");
        QTest::newRow("lone CR") << QByteArray("eins\rzwei");
        QTest::newRow("U+2028 and U+2029")
            << "eins" + utf8(0x2028) + "zwei" + utf8(0x2029) + "drei";
        QTest::newRow("no-break space and noncharacters")
            << "a" + utf8(0xA0) + "b" + utf8(0xFDD0) + utf8(0xFDD1) + "c";
        QTest::newRow("tab and a line feed at the end") << QByteArray("\tEnde\n");
    }
    void notes_kept_until_edited() {
        QFETCH(QByteArray, loaded);
        const QString file = path(QStringLiteral("verbatim.json"));
        QVERIFY(write_file(
            file,
            "{\"notes\": " + QByteArray::fromStdString(json_quote(loaded.toStdString())) + "}"));
        dialogs->open_answers << file;
        gui->load_project();
        QCOMPARE(dialogs->last_title(), QStringLiteral("Geladen"));
        QVERIFY(!notes_box()->isReadOnly());
        auto saved_notes = [&] {
            const auto r = read_project(read_file(file).toStdString());
            return std::holds_alternative<LoadedProject>(r)
                       ? QByteArray::fromStdString(std::get<LoadedProject>(r).notes.value_or("?"))
                       : QByteArray("<unreadable>");
        };
        report_homed();
        gui->save_project();
        QCOMPARE(dialogs->last_title(), QStringLiteral("Gespeichert"));
        QCOMPARE(saved_notes(), loaded);
        // A second save without an edit keeps them too.
        gui->save_project();
        QCOMPARE(saved_notes(), loaded);
        // Typed into and back out again: still the notes as they came.
        notes_box()->setFocus(Qt::TabFocusReason);
        key_click(gui.get(), Qt::Key_End, Qt::ControlModifier);
        key_click(gui.get(), Qt::Key_X);
        key_click(gui.get(), Qt::Key_Backspace);
        gui->save_project();
        QCOMPARE(saved_notes(), loaded);
        // Typed: the box's text, trimmed, as the box holds it.
        key_click(gui.get(), Qt::Key_X);
        const QString in_box = notes();
        QVERIFY(in_box.endsWith(QLatin1Char('x')));
        gui->save_project();
        QCOMPARE(saved_notes(), in_box.trimmed().toUtf8());
        // That save's notes are kept: the next save writes them again.
        gui->save_project();
        QCOMPARE(saved_notes(), in_box.trimmed().toUtf8());
    }

    // Pasted or dropped text keeps the limits together with the line it lands in.
    // `box`: the text before, "|" where the cursor is, or "[...]" the selection.
    void paste_and_drop_keep_the_limits_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after"); // the box afterwards
        const QString x9 = QString(9000, QLatin1Char('x'));
        const QString mark = QString(QChar(0x301));
        const QString cut = QString(QChar(SHOWN_CUT_MARK));
        QTest::newRow("short text") << "vorher | nachher"
                                    << "ok"
                                    << "vorher ok nachher";
        QTest::newRow("line ends as the box makes them") << "|"
                                                         << "a\r\nb"
                                                         << "a\nb";
        QTest::newRow("a long line folded")
            << "|" << QString(25000, QLatin1Char('y'))
            << QString(10000, QLatin1Char('y')) + "\n" + QString(10000, QLatin1Char('y')) + "\n" +
                   QString(5000, QLatin1Char('y'));
        QTest::newRow("folded with the line it lands in")
            << x9 + "|" << QString(2000, QLatin1Char('y'))
            << x9 + QString(1000, QLatin1Char('y')) + "\n" + QString(1000, QLatin1Char('y'));
        QTest::newRow("the rest of the line counts")
            << "ab|" + x9 << QString(1500, QLatin1Char('y'))
            << "ab" + QString(1500, QLatin1Char('y')) + QString(8498, QLatin1Char('x')) + "\n" +
                   QString(502, QLatin1Char('x'));
        QTest::newRow("marks on a letter before the cursor")
            << "e|" << mark.repeated(40) << "e" + mark.repeated(30) + cut;
        QTest::newRow("selection replaced") << "[alt]" << QString(10001, QLatin1Char('y'))
                                            << QString(10000, QLatin1Char('y')) + "\n" + "y";
        QTest::newRow("other lines untouched")
            << QString("erste\n") + "|" + "\ndritte"
            << "a" + mark.repeated(33) << "erste\na" + mark.repeated(30) + cut + "\ndritte";
    }
    void paste_and_drop_keep_the_limits() {
        QFETCH(QString, box);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        QPlainTextEdit* notes_edit = notes_box();
        for (const bool drop : {false, true}) {
            // The box as the row says, the cursor or the selection in it.
            QString text = box;
            const qsizetype open = text.indexOf(QLatin1Char('['));
            if (drop && open >= 0) // a drop goes where it is dropped, not on a selection
                continue;
            const qsizetype close = text.indexOf(QLatin1Char(']'));
            const qsizetype bar = text.indexOf(QLatin1Char('|'));
            text.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('|'));
            notes_edit->setPlainText(text);
            QTextCursor c = notes_edit->textCursor();
            if (open >= 0) {
                c.setPosition(int(open));
                c.setPosition(int(close - 1), QTextCursor::KeepAnchor);
            } else {
                c.setPosition(int(bar));
            }
            notes_edit->setTextCursor(c);
            auto* mime = new QMimeData;
            mime->setText(pasted);
            if (drop) {
                // Dropped where the cursor is: the box inserts at the drop point,
                // so the point is the cursor's place on the screen.
                const QPoint at = notes_edit->cursorRect(c).center();
                QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(notes_edit->viewport(), &enter);
                QVERIFY(enter.isAccepted());
                QDropEvent drop_event(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(notes_edit->viewport(), &drop_event);
                delete mime;
            } else {
                QApplication::clipboard()->setMimeData(mime);
                notes_edit->paste();
            }
            QCOMPARE(notes_edit->toPlainText(), after);
            const Longest longest = longest_in(notes_edit->document());
            QVERIFY(longest.block <= qsizetype(SHOWN_LINE_MAX));
            QVERIFY(longest.cluster <= qsizetype(SHOWN_CLUSTER_MAX));
            // One step to undo.
            notes_edit->undo();
            QCOMPARE(notes_edit->toPlainText(), text);
        }
    }
};

QTEST_MAIN(TestProjectPanel)
#include "test_project_panel.moc"
