// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The serial ports an operator can choose: the hardware ports as the serial
// facility lists them (their device names, in its order), followed by the ports
// that controller simulators publish as links in the per-user runtime folder.

#include <QString>
#include <QStringList>

#include <functional>

namespace zachs {

// Device names of the hardware serial ports, in the facility's order.
QStringList hardware_serial_ports();

// The folder in which a simulator publishes a link to its pseudo-terminal:
// $XDG_RUNTIME_DIR/zachs-sim when that folder variable names a directory, else
// /tmp/zachs-sim-<uid>, but only when that is a folder (not a link) owned by this
// user and writable by nobody else; otherwise empty (no folder is looked at).
QString simulator_link_dir();

// Whether `dir` is a folder, not a link, owned by this user and not writable by
// the group or others.
bool is_private_folder(const QString& dir);

// Links in `dir` whose target is a live pseudo-terminal, sorted by name.
QStringList published_simulator_ports(const QString& dir);

// Where the list of ports comes from: the hardware ports and the folder of
// simulator links. Tests put their own in.
struct PortSources {
    std::function<QStringList()> hardware_ports = hardware_serial_ports;
    std::function<QString()> link_dir = simulator_link_dir;
};

// The serial ports to offer: the hardware ports, then the simulators' published
// links that are not among them.
QStringList list_serial_ports(const PortSources& sources = {});

} // namespace zachs
