// The "Verbindung" panel and the controller link of the main window: the port
// list, connecting and disconnecting, the 50 ms queue poll and sending commands.

#include "gui/zachs_gui.h"
#include "link/port_list.h"
#include "widgets/grid_place.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <exception>

namespace zachs {

void ZAchsGUI::build_connection_panel() {
    auto* grid = new WeightedGrid(conn_frame);
    grid->setSpacing(0);
    grid->set_column_weight(1, 1);

    place(grid, new QLabel(QStringLiteral("Serieller Port:")), 0, 0, QStringLiteral("w"), pad(5),
          pad(2));

    combo_ports = new QComboBox();
    combo_ports->setObjectName(QStringLiteral("combo_ports"));
    combo_ports->setEditable(false);
    combo_ports->setMinimumContentsLength(15);
    combo_ports->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    bind(combo_ports, port_var);
    place(grid, combo_ports, 0, 1, QStringLiteral("w"), pad(5), pad(2));

    auto* refresh = new QPushButton(QStringLiteral("Ports aktualisieren"));
    refresh->setObjectName(QStringLiteral("btn_refresh_ports"));
    connect(refresh, &QPushButton::clicked, this, &ZAchsGUI::refresh_ports);
    place(grid, refresh, 0, 2, QString(), pad(5), pad(2));

    btn_connect = new QPushButton(QStringLiteral("Verbinden"));
    btn_connect->setObjectName(QStringLiteral("btn_connect"));
    connect(btn_connect, &QPushButton::clicked, this, &ZAchsGUI::toggle_connection);
    place(grid, btn_connect, 0, 3, QString(), pad(5), pad(2));

    auto* status = new QLabel();
    status->setObjectName(QStringLiteral("label_conn_status"));
    bind(status, var_conn_status);
    place(grid, status, 0, 4, QString(), pad(5), pad(2));
}

QStringList ZAchsGUI::list_serial_ports() {
    QStringList names = hardware_serial_ports();
    for (const QString& link : published_simulator_ports(simulator_link_dir()))
        if (!names.contains(link))
            names << link;
    return names;
}

void ZAchsGUI::refresh_ports() {
    const QStringList names = list_serial_ports();
    const QString chosen = port_var->get();
    {
        const QSignalBlocker block(combo_ports);
        combo_ports->clear();
        combo_ports->addItems(names);
    }
    if (!names.isEmpty() && !names.contains(chosen)) {
        port_var->set(names.first());
    } else {
        // Show the chosen name again, also when it has vanished from the list.
        const int index = combo_ports->findText(chosen);
        combo_ports->setCurrentIndex(index);
        if (index < 0)
            combo_ports->setPlaceholderText(chosen);
    }
}

void ZAchsGUI::toggle_connection() {
    if (!ser)
        open_connection();
    else
        close_connection();
}

void ZAchsGUI::open_connection() {
    const QString port = port_var->get();
    if (port.isEmpty()) {
        show_message(MessageKind::Error, QStringLiteral("Fehler"),
                     QStringLiteral("Bitte einen seriellen Port auswählen."));
        return;
    }
    QString error;
    std::unique_ptr<SerialConnection> conn = SerialConnection::open(port, status_queue, &error);
    if (!conn) {
        show_message(MessageKind::Error, QStringLiteral("Fehler"),
                     QStringLiteral("Konnte Port %1 nicht öffnen:\n%2").arg(port, error));
        return;
    }
    ser = std::move(conn);
    ++connection_serial_;
    var_conn_status->set(QStringLiteral("Verbunden mit ") + port);
    btn_connect->setText(QStringLiteral("Trennen"));
    // The receiver is already reading: its flag and thread belong to this connection.
    serial_running = ser->running_flag();
    serial_thread = ser->thread();
    // A new connection begins with a homing run.
    run_actions(sequencer_.on_connection_opened());
}

void ZAchsGUI::close_connection() {
    if (ser)
        ser->close(); // clears the receiver's flag; it adds no record after this
    else
        serial_running->store(false);
    ser.reset();
    var_conn_status->set(QStringLiteral("Nicht verbunden"));
    btn_connect->setText(QStringLiteral("Verbinden"));
    usb_watchdog_.on_disconnected();
    show_light(usb_button, usb_watchdog_.look());
    sequencer_.on_connection_closed();
}

void ZAchsGUI::poll_serial_queue() {
    while (auto record = status_queue.try_pop()) {
        try {
            if (const auto* err = std::get_if<ErrorRecord>(&*record))
                handle_error_gui(*err);
            else
                update_status_gui(std::get<StatusRecord>(*record));
        } catch (const std::exception&) {
            // One faulty record must not stop the poll.
        }
    }
    QTimer::singleShot(STATUS_POLL_MS, this, &ZAchsGUI::poll_serial_queue);
}

void ZAchsGUI::send_command(std::string_view cmd) {
    if (!ser)
        return;
    for (const char c : cmd)
        if (static_cast<unsigned char>(c) > 0x7f)
            return; // not ASCII: ignored
    ser->write(QByteArray(cmd.data(), qsizetype(cmd.size())));
}

} // namespace zachs
