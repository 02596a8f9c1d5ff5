// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// Start-up time of the panel on a real X server: time from fork/exec of the
// program to the X server mapping its top-level window with the given title, and
// its resident memory a while after that.
//
// The watcher subscribes to structure changes of the root window before it starts
// the program, so the MapNotify of the new top-level window arrives as an event
// (no polling; the resolution is that of the steady clock).
//
// Usage: zachs-bench-mapwait [--title T] [--settle-ms N] [--timeout-ms N] -- PROGRAM [ARGS...]
// Prints "key value" lines: map_ms, cpu_at_map_ms (the program's CPU time when its
// window was mapped, clock-tick resolution), rss_kib (after settle-ms), pid.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::string window_title(Display* dpy, Window w) {
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    const Atom names[2] = {XInternAtom(dpy, "_NET_WM_NAME", False), XA_WM_NAME};
    for (Atom prop : names) {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, w, prop, 0, 1024, False, AnyPropertyType, &type, &format, &n,
                               &after, &data) == Success &&
            data) {
            std::string s(reinterpret_cast<char*>(data), n);
            XFree(data);
            if (!s.empty() && (type == utf8 || type == XA_STRING || format == 8))
                return s;
        }
    }
    return {};
}

long rss_kib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long v = -1;
            in >> v;
            return v;
        }
        in.ignore(1 << 16, '\n');
    }
    return -1;
}

// A window may be gone by the time its title is read; that is no error here.
int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

// CPU time (user + system) of a process so far, in ms (clock-tick resolution).
double cpu_ms(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = all.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    // Fields after the name start with the state (field 3); utime and stime are
    // fields 14 and 15.
    for (int f = 3; f <= 15 && rest >> field; ++f) {
        if (f == 14)
            utime = std::atoll(field.c_str());
        if (f == 15)
            stime = std::atoll(field.c_str());
    }
    return double(utime + stime) * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

} // namespace

int main(int argc, char** argv) {
    std::string title = "Z-Achse Steuerung";
    int settle_ms = 1000;
    int timeout_ms = 10000;
    int i = 1;
    for (; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--")) {
            ++i;
            break;
        }
        if (i + 1 >= argc)
            break;
        if (!std::strcmp(argv[i], "--title"))
            title = argv[++i];
        else if (!std::strcmp(argv[i], "--settle-ms"))
            settle_ms = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--timeout-ms"))
            timeout_ms = std::atoi(argv[++i]);
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: zachs-bench-mapwait [options] -- PROGRAM [ARGS...]\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "cannot open display %s\n", std::getenv("DISPLAY"));
        return 2;
    }
    XSetErrorHandler(ignore_x_error);
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    const auto t0 = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return 2;
    if (pid == 0) {
        ::close(ConnectionNumber(dpy));
        ::execvp(argv[i], argv + i);
        std::perror("exec");
        ::_exit(127);
    }

    double map_ms = -1;
    double map_cpu_ms = -1;
    const int fd = ConnectionNumber(dpy);
    while (map_ms < 0) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            const auto now = Clock::now();
            if (ev.type == MapNotify && window_title(dpy, ev.xmap.window) == title) {
                map_ms = std::chrono::duration<double, std::milli>(now - t0).count();
                map_cpu_ms = cpu_ms(pid);
                break;
            }
        }
        if (map_ms >= 0)
            break;
        const double waited = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (waited > timeout_ms)
            break;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "the program ended before its window was mapped\n");
            return 2;
        }
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 50);
    }
    if (map_ms < 0) {
        std::fprintf(stderr, "no window \"%s\" within %d ms\n", title.c_str(), timeout_ms);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return 2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
    const long rss = rss_kib(pid);
    ::kill(pid, SIGTERM);
    int status = 0;
    for (int k = 0; k < 300 && ::waitpid(pid, &status, WNOHANG) != pid; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    XCloseDisplay(dpy);
    std::printf("pid %d\n", int(pid));
    std::printf("map_ms %.2f\n", map_ms);
    std::printf("cpu_at_map_ms %.0f\n", map_cpu_ms);
    std::printf("rss_kib %ld\n", rss);
    return 0;
}
