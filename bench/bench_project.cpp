// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// How long the panel's "Datei laden" takes for large and hostile project files,
// and how much memory it needs: the whole operation on the GUI thread, from the
// chosen path to the updated fields (including the layout of the notes box),
// as the operator would wait for it.
//
//   zachs-bench-project --make DIR        writes the test files into DIR
//   zachs-bench-project --load FILE [--runs N]
//       loads FILE N times (default 7) into one panel and prints
//       "result loaded|refused", "median_s", "max_s" and "rss_growth_mb" (peak
//       resident memory during the loads minus the resident memory before them),
//       and "read_median_s": reading and parsing the file alone, without widgets.

#include "core/project_file.h"
#include "gui/dialogs.h"
#include "gui/project_io.h"
#include "gui/zachs_gui.h"
#include "testkit/gui_helpers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace zachs;
using zachs::testkit::RecordingDialogs;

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
    const struct {
        const char* name;
        const std::string& content;
    } files[] = {{"members.json", members},
                 {"notes.json", notes},
                 {"deep.json", deep},
                 {"positions.json", positions}};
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

int load(const QString& path, int runs) {
    // Answers each "open" with the path and records the message boxes.
    RecordingDialogs dialogs;
    ZAchsGUI gui(&dialogs);
    gui.show();
    QCoreApplication::processEvents();
    const long rss_before = status_kib("VmRSS:");
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        dialogs.clear();
        dialogs.open_answers = QStringList{path};
        QElapsedTimer timer;
        timer.start();
        gui.load_project();
        // The fields and the notes box lay themselves out and paint.
        QCoreApplication::sendPostedEvents();
        gui.repaint();
        QCoreApplication::processEvents();
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    const long peak = status_kib("VmHWM:");
    // The file alone, read and parsed, without the widgets.
    std::vector<double> read_seconds;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        [[maybe_unused]] const auto result = read_project_file(path);
        read_seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(read_seconds.begin(), read_seconds.end());
    std::sort(seconds.begin(), seconds.end());
    const char* result = dialogs.last_title() == QStringLiteral("Geladen")  ? "loaded"
                         : dialogs.last_title() == QStringLiteral("Fehler") ? "refused"
                                                                            : "none";
    std::printf("result %s\n", result);
    std::printf("median_s %.4f\n", seconds[seconds.size() / 2]);
    std::printf("max_s %.4f\n", seconds.back());
    std::printf("rss_growth_mb %.1f\n", double(peak - rss_before) / 1024.0);
    std::printf("read_median_s %.4f\n", read_seconds[read_seconds.size() / 2]);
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
