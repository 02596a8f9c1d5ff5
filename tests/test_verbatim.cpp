// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// Text from outside (controller lines, project files, port names, the operating
// system's error texts) is shown exactly as it came, never read as markup; and the
// panel's theme stays on the panel: message boxes and file dialogs keep the
// platform's look.

#include "gui/zachs_gui.h"
#include "link/serial_connection.h"
#include "testkit/gui_helpers.h"
#include "testkit/panel_face.h"
#ifdef ZACHS_HAS_PTY
#include "testkit/pty_peer.h"
#endif
#include "widgets/settings.h"

#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace zachs;
using namespace zachs::testkit;

namespace {

// What a label shows, and whether it shows it as written: a label that read the
// text as markup is narrower (or lower) than the plain text needs. (A label that
// wraps its words, as a message box's does, is not measured.)
struct Shown {
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QString accessible_name;
    bool wide_enough = false;
};

Shown shown(QLabel* label) {
    Shown s;
    if (!label)
        return s;
    s.text = label->text();
    s.format = label->textFormat();
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label))
        s.accessible_name = iface->text(QAccessible::Name);
    const QSize need = label->fontMetrics()
                           .boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft, s.text)
                           .size();
    const QSize hint = label->sizeHint();
    s.wide_enough = hint.width() >= need.width() && hint.height() >= need.height();
    return s;
}

// Runs `trigger` (which opens a modal dialog) and hands the dialog to `inspect`
// while it is open; then closes it. Returns false when no dialog came.
bool with_modal(const std::function<void()>& trigger,
                const std::function<void(QWidget*)>& inspect) {
    bool seen = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer.stop();
        seen = true;
        inspect(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
    timer.start();
    trigger();
    timer.stop();
    return seen;
}

Shown message_text(QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    return box ? shown(box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) : Shown{};
}

const QColor PANEL_WINDOW(THEME_WINDOW_BG);
const QColor PANEL_BUTTON(QStringLiteral("#6f8db7"));

// The colour of one pixel of a widget as it is drawn; negative coordinates count
// from the right or the bottom.
QColor pixel(QWidget* w, int x, int y) {
    const QImage image = w->grab().toImage();
    return image.pixelColor(x < 0 ? image.width() + x : x, y < 0 ? image.height() + y : y);
}

} // namespace

class TestVerbatim : public QObject {
    Q_OBJECT
private slots:
    void init() { QApplication::setStyle(QStringLiteral("Fusion")); }

    void texts_from_outside_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("bold") << QStringLiteral("<b>X</b>");
        QTest::newRow("image") << QStringLiteral("<i>t</i><img src=\"/etc/x.png\">");
        QTest::newRow("entity") << QStringLiteral("A &amp; B &lt;");
        QTest::newRow("break tag") << QStringLiteral("eins<br>zwei");
        QTest::newRow("line feed") << QStringLiteral("eins\nzwei");
        QTest::newRow("ampersand") << QStringLiteral("R&D && more");
    }

    // A controller state shows as it came, in the label and to screen readers.
    void texts_from_outside() {
        QFETCH(QString, text);
        RecordingDialogs dialogs;
        ZAchsGUI gui(&dialogs);
        StatusRecord r;
        r.state = text.toStdString();
        r.timestamp = wall_clock_seconds();
        gui.update_status_gui(r);
        const Shown s = shown(gui.findChild<QLabel*>(QStringLiteral("label_state")));
        QCOMPARE(s.text, text);
        QCOMPARE(s.format, Qt::PlainText);
        QCOMPARE(s.accessible_name, text);
        QVERIFY2(s.wide_enough, qPrintable(text));
    }

    // A controller's line is at most 4096 bytes, and shown whole; only a grapheme
    // cluster beyond 32 UTF-16 units (a letter with hundreds of accents) is cut,
    // with "…", so that its layout cannot hold the panel.
    void long_clusters_from_the_controller_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        const QString accent(QChar(0x301));
        const QString cut(QChar(0x2026));
        QTest::newRow("a letter with 2 000 accents") << "A" + accent.repeated(2000) + "B"
                                                     << "A" + accent.repeated(30) + cut + "B";
        QTest::newRow("32 units kept") << "A" + accent.repeated(31) << "A" + accent.repeated(31);
        QTest::newRow("4 000 letters kept")
            << QString(4000, QLatin1Char('x')) << QString(4000, QLatin1Char('x'));
    }
    void long_clusters_from_the_controller() {
        QFETCH(QString, field);
        QFETCH(QString, shown);
        ZAchsGUI gui(nullptr);
        StatusRecord r;
        r.state = field.toStdString();
        r.timestamp = wall_clock_seconds();
        gui.update_status_gui(r);
        QCOMPARE(gui.findChild<QLabel*>(QStringLiteral("label_state"))->text(), shown);
        ErrorRecord err;
        err.line = "ERR;" + field.toStdString();
        err.timestamp = wall_clock_seconds();
        Shown s;
        QVERIFY(with_modal([&] { gui.handle_error_gui(err); },
                           [&](QWidget* modal) { s = message_text(modal); }));
        QCOMPARE(s.text, QStringLiteral("ERR;") + shown);
        QCOMPARE(s.format, Qt::PlainText);
    }

    // An ERR line from the controller in the real message box.
    void controller_error_line_data() { texts_from_outside_data(); }
    void controller_error_line() {
        QFETCH(QString, text);
        ZAchsGUI gui(nullptr);
        ErrorRecord err;
        err.line = "ERR;" + text.toStdString();
        err.timestamp = wall_clock_seconds();
        Shown s;
        QVERIFY(with_modal([&] { gui.handle_error_gui(err); },
                           [&](QWidget* modal) {
                               QCOMPARE(modal->windowTitle(), QStringLiteral("Controller-Fehler"));
                               s = message_text(modal);
                           }));
        QCOMPARE(s.text, QStringLiteral("ERR;") + text);
        QCOMPARE(s.format, Qt::PlainText);
        QCOMPARE(s.accessible_name, s.text);
    }

    // `created` of a loaded project file next to "Erstellt am:".
    void created_from_file_data() { texts_from_outside_data(); }
    void created_from_file() {
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QString escaped = text;
        escaped.replace(QStringLiteral("\""), QStringLiteral("\\\""))
            .replace(QStringLiteral("\n"), QStringLiteral("\\n"));
        f.write((QStringLiteral("{\"created\": \"") + escaped + QStringLiteral("\"}")).toUtf8());
        f.close();

        RecordingDialogs dialogs;
        dialogs.open_answers << path;
        ZAchsGUI gui(&dialogs);
        gui.load_project();
        QCOMPARE(dialogs.last_title(), QStringLiteral("Geladen"));
        const Shown s = shown(gui.findChild<QLabel*>(QStringLiteral("label_created")));
        QCOMPARE(s.text, text);
        QCOMPARE(s.format, Qt::PlainText);
        QCOMPARE(s.accessible_name, text);
        QVERIFY2(s.wide_enough, qPrintable(text));
    }

    // A port name that cannot be opened, and the system's cause, in the message box.
    void port_name_in_open_error_data() { texts_from_outside_data(); }
    void port_name_in_open_error() {
        QFETCH(QString, text);
        ZAchsGUI gui(nullptr);
        const QString port = QStringLiteral("/nonexistent/") + text;
        choose_port(&gui, port);
        Shown s;
        QVERIFY(with_modal([&] { gui.toggle_connection(); },
                           [&](QWidget* modal) { s = message_text(modal); }));
        QVERIFY2(s.text.startsWith(QStringLiteral("Konnte Port ") + port +
                                   QStringLiteral(" nicht öffnen:\n")),
                 qPrintable(s.text));
        QCOMPARE(s.format, Qt::PlainText);
        QCOMPARE(s.accessible_name, s.text);
    }

#ifdef ZACHS_HAS_PTY
    // The connection label names the port as it is called, here a link whose
    // name looks like markup.
    void port_name_in_connection_label() {
        PtyPeer peer;
        QVERIFY(peer.ok());
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("<b>X<br>&amp; Y"));
        QVERIFY(QFile::link(peer.slave_path(), link));
        RecordingDialogs dialogs;
        ZAchsGUI gui(&dialogs);
        choose_port(&gui, link);
        gui.toggle_connection();
        QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.last_text()));
        const Shown s = shown(gui.findChild<QLabel*>(QStringLiteral("label_conn_status")));
        QCOMPARE(s.text, QStringLiteral("Verbunden mit ") + link);
        QCOMPARE(s.format, Qt::PlainText);
        QCOMPARE(s.accessible_name, s.text);
        QVERIFY(s.wide_enough);
        gui.toggle_connection();
    }
#endif

    // The message text sits on the box's own background, the box's button has the
    // platform's look, and so has the file dialog: the panel's colours stay on the
    // panel.
    void message_box_keeps_platform_look() {
        ZAchsGUI gui(nullptr);
        gui.show();
        // The panel itself is themed (the checks below would mean nothing otherwise).
        auto* connect = gui.findChild<QPushButton*>(QStringLiteral("btn_connect"));
        QVERIFY(connect);
        QCOMPARE(pixel(connect, 2, connect->height() / 2).name(), PANEL_BUTTON.name());
        auto* caption = gui.findChild<QLabel*>(QStringLiteral("label_state"));
        QVERIFY(caption);
        QCOMPARE(pixel(caption, -2, 1).name(), PANEL_WINDOW.name());

        // The menu bar keeps the platform's colours; the footer, outside the
        // panels, has the panel's default font.
        QCOMPARE(pixel(gui.menuBar(), -2, 2).name(),
                 QApplication::palette().color(QPalette::Window).name());
        QVERIFY(QApplication::palette().color(QPalette::Window) != PANEL_WINDOW);
        QCOMPARE(find<QLabel>(&gui, "footer")->font().pointSize(), UI_FONT_SIZE_PT);
        QCOMPARE(find<QWidget>(&gui, "central")->font().pointSize(), UI_FONT_SIZE_PT);

        ErrorRecord err;
        err.line = "ERR;LIMIT";
        bool checked = false;
        QVERIFY(with_modal([&] { gui.handle_error_gui(err); },
                           [&](QWidget* modal) {
                               auto* box = qobject_cast<QMessageBox*>(modal);
                               QVERIFY(box);
                               auto* label =
                                   box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                               QVERIFY(label);
                               const QColor box_bg = box->palette().color(QPalette::Window);
                               QVERIFY(box_bg != PANEL_WINDOW);
                               QCOMPARE(pixel(label, -2, 1).name(), box_bg.name());
                               QCOMPARE(pixel(box, 1, 1).name(), box_bg.name());
                               const auto buttons = box->findChildren<QPushButton*>();
                               QVERIFY(!buttons.isEmpty());
                               for (QPushButton* b : buttons)
                                   QVERIFY(pixel(b, 2, b->height() / 2) != PANEL_BUTTON);
                               checked = true;
                           }));
        QVERIFY(checked);

        checked = false;
        QVERIFY(with_modal([&] { gui.load_project(); },
                           [&](QWidget* modal) {
                               auto* dialog = qobject_cast<QFileDialog*>(modal);
                               QVERIFY(dialog);
                               const QColor bg = dialog->palette().color(QPalette::Window);
                               QVERIFY(bg != PANEL_WINDOW);
                               QCOMPARE(pixel(dialog, 1, 1).name(), bg.name());
                               auto* box = dialog->findChild<QDialogButtonBox*>();
                               QVERIFY(box);
                               for (QAbstractButton* b : box->buttons())
                                   QVERIFY(pixel(b, 2, b->height() / 2) != PANEL_BUTTON);
                               const auto labels = dialog->findChildren<QLabel*>();
                               QVERIFY(!labels.isEmpty());
                               for (QLabel* l : labels)
                                   if (l->isVisible())
                                       QCOMPARE(pixel(l, -1, 0).name(), bg.name());
                               checked = true;
                           }));
        QVERIFY(checked);
    }
};

QTEST_MAIN(TestVerbatim)
#include "test_verbatim.moc"
