// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The "Verbindung" panel: the port list, "Ports aktualisieren", the connect button
// and the connection text. It only shows and reports; the main window owns the
// connection itself.

#include "link/port_list.h"

#include <QGroupBox>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;

namespace zachs {

class TextVar;

class ConnectionPanel : public QGroupBox {
    Q_OBJECT
public:
    // `ports` is where "Ports aktualisieren" looks.
    explicit ConnectionPanel(PortSources ports = {}, QWidget* parent = nullptr);

    // The port the operator chose (or the first one found by a refresh).
    QString chosen_port() const;

public slots:
    // Fills the list anew; a chosen name that is still there stays chosen, else
    // the first one is chosen. A chosen name that vanished stays shown.
    void refresh_ports();
    void show_connected(const QString& port);
    void show_disconnected();

signals:
    // "Verbinden" or "Trennen" was clicked.
    void connect_clicked();

private:
    PortSources ports_;
    TextVar* port_var_ = nullptr;
    TextVar* status_var_ = nullptr;
    QComboBox* combo_ports_ = nullptr;
    QPushButton* btn_connect_ = nullptr;
};

} // namespace zachs
