// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// How long the panel's "Datei laden" takes for large and hostile project files,
// and how much memory it needs: the whole operation on the GUI thread, from the
// chosen path until the "Geladen" (or "Fehler") box shows, and from the moment it
// is closed until the panel is live again, as the operator waits for it.
//
//   zachs-bench-project --make DIR        writes the test files into DIR
//   zachs-bench-project --load FILE [--runs N]
//       loads FILE N times (default 7) into one panel and prints
//       "result loaded|refused", "shown_median_s", "shown_max_s" (from the chosen
//       path until the real message box has painted), "live_median_s",
//       "live_max_s" (from the box's closing until a zero-timer event posted
//       after the notes box painted again has run), "median_s", "max_s" (both
//       together), "rss_growth_mb" (peak resident memory during the loads minus
//       the resident memory before them), and "read_median_s": reading and
//       parsing the file alone, without widgets.
//
// Built on Linux and for Windows (run under Wine there, see bench/README.md).

#include "core/project_file.h"
#include "gui/dialogs.h"
#include "gui/project_io.h"
#include "gui/zachs_gui.h"
#include "testkit/gui_helpers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first
#include <psapi.h>
#endif

namespace {

using namespace zachs;
using zachs::testkit::RecordingDialogs;

#ifdef _WIN32
// The working set now, and its peak, in KiB.
long rss_kib() {
    PROCESS_MEMORY_COUNTERS c{};
    return GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c) ? long(c.WorkingSetSize / 1024)
                                                                   : -1;
}
long peak_rss_kib() {
    PROCESS_MEMORY_COUNTERS c{};
    return GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c)
               ? long(c.PeakWorkingSetSize / 1024)
               : -1;
}
#else
long status_kib(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string k;
    while (in >> k) {
        if (k == key) {
            long v = -1;
            in >> v;
            return v;
        }
        in.ignore(1 << 16, '\n');
    }
    return -1;
}
long rss_kib() {
    return status_kib("VmRSS:");
}
long peak_rss_kib() {
    return status_kib("VmHWM:");
}
#endif

// A character as UTF-8.
std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}
std::string utf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text)
        out += utf8(c);
    return out;
}

// `count` combining marks above (U+0300 to U+0314 in turn, all of one combining
// class, so none is reordered): what costs the toolkit the most per mark.
std::string marks(std::size_t count, std::size_t first = 0) {
    std::string out;
    out.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i)
        out += utf8(char32_t(0x300 + (first + i) % 0x15));
    return out;
}

// A project whose notes (already JSON text) are `notes`.
std::string notes_project(const std::string& notes) {
    return "{\"notes\":\"" + notes + "\"}";
}

// `piece` repeated as often as a notes project of them stays within the limit.
std::string notes_filled(const std::string& piece) {
    const std::size_t room = PROJECT_FILE_MAX_BYTES - notes_project("").size();
    std::string notes;
    notes.reserve(room);
    while (notes.size() + piece.size() <= room)
        notes += piece;
    return notes_project(notes);
}

bool write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
    return bool(out);
}

int make_files(const std::string& dir) {
    const std::size_t limit = PROJECT_FILE_MAX_BYTES;
    // 300 000 members of an unknown name, then the known ones.
    std::string members = "{";
    for (int i = 0; i < 300000; ++i)
        members += "\"m" + std::to_string(i) + "\":" + std::to_string(i % 10) + ",";
    members += "\"pos1\":39506,\"notes\":\"n\"}";
    // One note that fills the file to the limit, on one line.
    const std::string head = "{\"notes\":\"";
    std::string notes = head + std::string(limit - head.size() - 2, 'x') + "\"}";
    // A million nested arrays in a member that is read and in one that is not.
    const int depth = 1000000;
    std::string deep = "{\"x\":" + std::string(depth, '[') + std::string(depth, ']') +
                       ",\"pos1\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
    // Three long position texts: digits, a number with a long fraction, letters.
    const std::size_t third = (limit - 64) / 3;
    std::string positions = "{\"pos1\":\"" + std::string(third, '7') + "\",\"pos2\":\"1," +
                            std::string(third - 2, '5') + "\",\"pos3\":{\"cm\":\"" +
                            std::string(third - 20, 'a') + "\"}}";
    // Notes that are costly to lay out: a letter with 1.9 million combining
    // marks; 1 900 letters with 999 marks each; 20 000 short lines of a letter
    // with 90 marks each.
    const std::string marks_one = notes_project("a" + marks(1900000));
    std::string clusters;
    for (int i = 0; i < 1900; ++i)
        clusters += "a" + marks(999, std::size_t(i));
    clusters = notes_project(clusters);
    std::string short_lines;
    for (int i = 0; i < 20000; ++i)
        short_lines += "a" + marks(90, std::size_t(i)) + "\\n";
    short_lines = notes_project(short_lines);
    // Any script, each on one line filling the file: Arabic words, Thai without
    // blanks (as it is written), Chinese and Japanese, emoji sequences (families,
    // skin tones, flags, keycaps), text between bidirectional controls that are
    // never closed.
    // 1.4 million short lines.
    const std::string many_lines = notes_filled("x\\n");
    const std::string arabic = notes_filled(utf8(U"السلام عليكم ورحمة الله وبركاته "));
    const std::string thai = notes_filled(utf8(U"ภาษาไทยเป็นภาษาที่มีระดับเสียงของคำแน่นอน"));
    const std::string cjk = notes_filled(utf8(U"漢字仮名交じり文と中文汉字"));
    const std::string emoji =
        notes_filled(utf8(U"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"
                          U"\U0001F469\U0001F3FD\u200D\U0001F4BB\U0001F3F3\uFE0F\u200D\U0001F308"
                          U"\U0001F1E9\U0001F1EA1\uFE0F\u20E3"));
    const std::string bidi =
        notes_filled(utf8(U"\u202Eabc \u202B\u05E2\u05D1\u05E8\u05D9\u05EA 12 \u2067x\u202A"
                          U"\u0627\u0644\u0639 \u202D"));
    // The one-line fields: a creation time and three position texts and a speed
    // of a letter with hundreds of thousands of marks each.
    const std::string fields = "{\"created\":\"a" + marks(500000) + "\",\"pos1\":{\"cm\":\"a" +
                               marks(400000) + "\"},\"pos2\":{\"cm\":\"a" + marks(400000) +
                               "\"},\"pos3\":{\"cm\":\"a" + marks(400000) +
                               "\"},\"speed_cm_s\":\"a" + marks(300000) + "\"}";
    const struct {
        const char* name;
        const std::string& content;
    } files[] = {{"fields.json", fields},
                 {"members.json", members},
                 {"notes.json", notes},
                 {"deep.json", deep},
                 {"positions.json", positions},
                 {"marks-one.json", marks_one},
                 {"marks-clusters.json", clusters},
                 {"marks-lines.json", short_lines},
                 {"lines.json", many_lines},
                 {"arabic.json", arabic},
                 {"thai.json", thai},
                 {"cjk.json", cjk},
                 {"emoji.json", emoji},
                 {"bidi.json", bidi}};
    for (const auto& f : files) {
        if (f.content.size() > limit) {
            std::fprintf(stderr, "%s is %zu bytes, above the limit\n", f.name, f.content.size());
            return 2;
        }
        if (!write_file(dir + "/" + f.name, f.content))
            return 2;
        std::printf("%s %zu\n", f.name, f.content.size());
    }
    // 200 MB without writing them: a sparse file.
    QFile huge(QString::fromStdString(dir + "/huge.json"));
    if (!huge.open(QIODevice::WriteOnly) || !huge.write("{\"notes\":\"") ||
        !huge.resize(200LL * 1000 * 1000))
        return 2;
    std::printf("huge.json %lld\n", static_cast<long long>(huge.size()));
    return 0;
}

// Answers "open" with the prepared path and shows each message as a real modal
// box over the window, as the operator gets it: it notes when the box has painted
// and closes it right after, as a quick operator would.
class TimedDialogs : public RecordingDialogs {
public:
    QElapsedTimer clock;
    qint64 shown_ns = -1;
    qint64 closed_ns = -1;

    void message(QWidget* parent, MessageKind kind, const QString& title,
                 const QString& text) override {
        messages.append({kind, title, text});
        QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
        PaintWatch watch(&box, [this, &box] {
            if (shown_ns < 0) {
                shown_ns = clock.nsecsElapsed();
                QTimer::singleShot(0, &box, &QMessageBox::accept);
            }
        });
        box.exec();
        closed_ns = clock.nsecsElapsed();
    }

    // Calls `painted` after each paint event of a widget.
    class PaintWatch : public QObject {
    public:
        PaintWatch(QWidget* widget, std::function<void()> painted)
            : widget_(widget), painted_(std::move(painted)) {
            widget_->installEventFilter(this);
        }
        ~PaintWatch() override { widget_->removeEventFilter(this); }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (watched == widget_ && event->type() == QEvent::Paint)
                QTimer::singleShot(0, this, [this] { painted_(); });
            return QObject::eventFilter(watched, event);
        }

    private:
        QWidget* widget_;
        std::function<void()> painted_;
    };
};

double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double max_of(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

int load(const QString& path, int runs) {
    TimedDialogs dialogs;
    ZAchsGUI gui(&dialogs);
    gui.show();
    QCoreApplication::processEvents();
    auto* notes = gui.findChild<QPlainTextEdit*>(QStringLiteral("notes_text"));
    if (!notes) {
        std::fprintf(stderr, "no notes box\n");
        return 2;
    }
    const long rss_before = rss_kib();
    std::vector<double> shown, live, total;
    for (int i = 0; i < runs; ++i) {
        dialogs.clear();
        dialogs.open_answers = QStringList{QString(path)};
        dialogs.shown_ns = dialogs.closed_ns = -1;
        dialogs.clock.start();
        gui.load_project();
        if (dialogs.shown_ns < 0) {
            std::fprintf(stderr, "no message box\n");
            return 2;
        }
        // The box is gone: the window paints where it stood, the notes box
        // among it, and the panel takes events again.
        bool live_again = false;
        QEventLoop loop;
        TimedDialogs::PaintWatch watch(notes->viewport(), [&] {
            if (!live_again) {
                live_again = true;
                QTimer::singleShot(0, &loop, &QEventLoop::quit);
            }
        });
        gui.update();
        notes->viewport()->update();
        loop.exec();
        const qint64 live_ns = dialogs.clock.nsecsElapsed();
        shown.push_back(double(dialogs.shown_ns) / 1e9);
        live.push_back(double(live_ns - dialogs.closed_ns) / 1e9);
        total.push_back(shown.back() + live.back());
        std::fprintf(stderr, "run %d: shown %.4f s, live %.4f s\n", i + 1, shown.back(),
                     live.back());
    }
    const long peak = peak_rss_kib();
    // The file alone, read and parsed, without the widgets.
    std::vector<double> read_seconds;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        [[maybe_unused]] const auto result = read_project_file(path);
        read_seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    const char* result = dialogs.last_title() == QStringLiteral("Geladen")  ? "loaded"
                         : dialogs.last_title() == QStringLiteral("Fehler") ? "refused"
                                                                            : "none";
    std::printf("result %s\n", result);
    std::printf("shown_median_s %.4f\n", median_of(shown));
    std::printf("shown_max_s %.4f\n", max_of(shown));
    std::printf("live_median_s %.4f\n", median_of(live));
    std::printf("live_max_s %.4f\n", max_of(live));
    std::printf("median_s %.4f\n", median_of(total));
    std::printf("max_s %.4f\n", max_of(total));
    std::printf("rss_growth_mb %.1f\n", double(peak - rss_before) / 1024.0);
    std::printf("read_median_s %.4f\n", median_of(read_seconds));
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::string make_dir;
    QString file;
    int runs = 7;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--make") && i + 1 < argc)
            make_dir = argv[++i];
        else if (!std::strcmp(a, "--load") && i + 1 < argc)
            file = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(a, "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: %s --make DIR | --load FILE [--runs N]\n", argv[0]);
            return 2;
        }
    }
    if (!make_dir.empty())
        return make_files(make_dir);
    if (!file.isEmpty())
        return load(file, runs);
    std::fprintf(stderr, "usage: %s --make DIR | --load FILE [--runs N]\n", argv[0]);
    return 2;
}
