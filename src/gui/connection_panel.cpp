// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "gui/connection_panel.h"

#include "gui/text_var.h"
#include "link/port_list.h"
#include "widgets/grid_place.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace zachs {

ConnectionPanel::ConnectionPanel(PortSources ports, QWidget* parent)
    : QGroupBox(QStringLiteral("Verbindung"), parent), ports_(std::move(ports)) {
    setObjectName(QStringLiteral("conn_frame"));
    port_var_ = new TextVar(QString(), this);
    status_var_ = new TextVar(QStringLiteral("Nicht verbunden"), this);

    auto* grid = new WeightedGrid(this);
    grid->setSpacing(0);
    grid->set_column_weight(1, 1);

    place(grid, new QLabel(QStringLiteral("Serieller Port:")), 0, 0, QStringLiteral("w"), pad(5),
          pad(2));

    combo_ports_ = new QComboBox();
    combo_ports_->setObjectName(QStringLiteral("combo_ports"));
    combo_ports_->setEditable(false);
    combo_ports_->setMinimumContentsLength(15);
    combo_ports_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    bind(combo_ports_, port_var_);
    place(grid, combo_ports_, 0, 1, QStringLiteral("w"), pad(5), pad(2));

    auto* refresh = new QPushButton(QStringLiteral("Ports aktualisieren"));
    refresh->setObjectName(QStringLiteral("btn_refresh_ports"));
    connect(refresh, &QPushButton::clicked, this, &ConnectionPanel::refresh_ports);
    place(grid, refresh, 0, 2, QString(), pad(5), pad(2));

    btn_connect_ = new QPushButton(QStringLiteral("Verbinden"));
    btn_connect_->setObjectName(QStringLiteral("btn_connect"));
    connect(btn_connect_, &QPushButton::clicked, this, &ConnectionPanel::connect_clicked);
    place(grid, btn_connect_, 0, 3, QString(), pad(5), pad(2));

    auto* status = new QLabel();
    status->setObjectName(QStringLiteral("label_conn_status"));
    bind(status, status_var_);
    place(grid, status, 0, 4, QString(), pad(5), pad(2));
}

QString ConnectionPanel::chosen_port() const {
    return port_var_->get();
}

void ConnectionPanel::refresh_ports() {
    const QStringList names = list_serial_ports(ports_);
    const QString chosen = port_var_->get();
    {
        const QSignalBlocker block(combo_ports_);
        combo_ports_->clear();
        combo_ports_->addItems(names);
    }
    if (!names.isEmpty() && !names.contains(chosen)) {
        port_var_->set(names.first());
    } else {
        // Show the chosen name again, also when it has vanished from the list.
        const int index = combo_ports_->findText(chosen);
        combo_ports_->setCurrentIndex(index);
        if (index < 0)
            combo_ports_->setPlaceholderText(chosen);
    }
}

void ConnectionPanel::show_connected(const QString& port) {
    status_var_->set(QStringLiteral("Verbunden mit ") + port);
    btn_connect_->setText(QStringLiteral("Trennen"));
}

void ConnectionPanel::show_disconnected() {
    status_var_->set(QStringLiteral("Nicht verbunden"));
    btn_connect_->setText(QStringLiteral("Verbinden"));
}

} // namespace zachs
