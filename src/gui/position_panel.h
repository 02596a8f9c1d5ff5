// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The "Achse / Position" panel: the live position in steps and cm, the three
// position memories (store, clear, drive), the rows it hosts for the project
// panel (notes, speed), the USB and AUTO lights and the logo. A go button is
// enabled only while its field holds a readable number.

#include <QGroupBox>
#include <QImage>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QGridLayout;

namespace zachs {

class Dialogs;
class RoundButton;
struct LightLook;

class PositionPanel : public QGroupBox {
    Q_OBJECT
public:
    // The rows of other panels shown in this panel's grid.
    struct HostedRows {
        QWidget* notes_caption = nullptr;
        QWidget* notes_box = nullptr;
        QWidget* speed_row = nullptr;
    };

    // `logo` is shown bottom right when there is one.
    PositionPanel(Dialogs& dialogs, const HostedRows& hosted, const std::optional<QImage>& logo,
                  QWidget* parent = nullptr);

    // The texts of the three position fields, as the operator sees them.
    std::array<QString, 3> position_texts() const;

public slots:
    void show_position(qint64 steps);
    void set_position_texts(const QStringList& texts);
    void show_usb_light(const zachs::LightLook& look);
    void show_auto_light(const zachs::LightLook& look);

signals:
    // A go button asked to drive to this many steps.
    void go_requested(qint64 steps);

private:
    void build_position_rows(QGridLayout* grid);
    void build_indicator_row(QGridLayout* grid);
    void store(int index);
    void clear(int index);
    void go(int index);
    void update_go_buttons();

    Dialogs& dialogs_;
    std::int64_t last_pos_steps_ = 0;
    QLabel* steps_value_ = nullptr;
    QLabel* cm_value_ = nullptr;
    std::array<QLineEdit*, 3> entries_{};
    std::array<QPushButton*, 3> go_buttons_{};
    RoundButton* usb_button_ = nullptr;
    RoundButton* auto_warn_button_ = nullptr;
};

} // namespace zachs
