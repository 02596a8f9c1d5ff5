// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "link/port_list.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zachs {

namespace {
// Where the slave sides of pseudo-terminals live.
constexpr const char* PSEUDO_TERMINAL_FOLDER = "/dev/pts/";
} // namespace

QStringList hardware_serial_ports() {
    QStringList names;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports) {
#ifdef _WIN32
        names << info.portName();
#else
        names << info.systemLocation();
#endif
    }
    return names;
}

bool is_private_folder(const QString& dir) {
#ifdef _WIN32
    Q_UNUSED(dir);
    return false;
#else
    struct stat st {};
    // lstat: a link in its place could point anywhere.
    if (::lstat(QFile::encodeName(dir).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
#endif
}

QString simulator_link_dir() {
#ifdef _WIN32
    return QString();
#else
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(QString::fromLocal8Bit(runtime)).isDir())
        return QString::fromLocal8Bit(runtime) + QStringLiteral("/zachs-sim");
    // Anyone can create a folder in /tmp, also under our name, and plant links in
    // it: only a folder of ours that nobody else can write to is looked at.
    const QString fallback = QStringLiteral("/tmp/zachs-sim-%1").arg(::getuid());
    return is_private_folder(fallback) ? fallback : QString();
#endif
}

QStringList published_simulator_ports(const QString& dir) {
    QStringList result;
#ifndef _WIN32
    if (dir.isEmpty())
        return result;
    const QDir folder(dir);
    const auto entries =
        folder.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!entry.isSymLink())
            continue;
        struct stat st {};
        // stat follows the link: a link whose pseudo-terminal is gone fails here.
        if (::stat(QFile::encodeName(entry.absoluteFilePath()).constData(), &st) != 0)
            continue;
        // Only a pseudo-terminal: a simulator publishes nothing else.
        if (!S_ISCHR(st.st_mode) ||
            !entry.canonicalFilePath().startsWith(QLatin1String(PSEUDO_TERMINAL_FOLDER)))
            continue;
        // A link named sim-<pid> whose simulator has died may point at a terminal
        // that another program got since: skip it.
        const QString name = entry.fileName();
        if (name.startsWith(QLatin1String("sim-"))) {
            bool ok = false;
            const qint64 pid = name.mid(4).toLongLong(&ok);
            if (ok && pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                continue;
        }
        result << entry.absoluteFilePath();
    }
#else
    Q_UNUSED(dir);
#endif
    return result;
}

QStringList list_serial_ports(const PortSources& sources) {
    QStringList names = sources.hardware_ports();
    const QString dir = sources.link_dir();
    if (!dir.isEmpty())
        for (const QString& link : published_simulator_ports(dir))
            if (!names.contains(link))
                names << link;
    return names;
}

} // namespace zachs
