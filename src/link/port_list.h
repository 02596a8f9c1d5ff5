#pragma once
// The serial ports an operator can choose: the hardware ports as the serial
// facility lists them (their device names, in its order), followed by the ports
// that controller simulators publish as links in the per-user runtime folder.

#include <QString>
#include <QStringList>

namespace zachs {

// Device names of the hardware serial ports, in the facility's order.
QStringList hardware_serial_ports();

// The folder in which a simulator publishes a link to its pseudo-terminal:
// $XDG_RUNTIME_DIR/zachs-sim when that folder variable names a directory, else
// /tmp/zachs-sim-<uid>.
QString simulator_link_dir();

// Links in `dir` whose target still exists as a character device, sorted by name.
QStringList published_simulator_ports(const QString& dir);

} // namespace zachs
