// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "gui/status_panel.h"

#include "core/protocol.h"
#include "widgets/grid_place.h"
#include "widgets/text_limits.h"

#include <QLabel>

namespace zachs {

StatusPanel::StatusPanel(QWidget* parent) : QGroupBox(QStringLiteral("Status"), parent) {
    setObjectName(QStringLiteral("status_frame"));
    auto* grid = new WeightedGrid(this);
    grid->setSpacing(0);
    grid->set_column_weight(0, 1);
    grid->set_column_weight(1, 1);
    const struct {
        const char* caption;
        const char* initial;
        const char* name;
        QLabel** field;
    } rows[] = {
        {"Zustand:", "unbekannt", "label_state", &state_},
        {"Bewegung:", "steht", "label_moving", &moving_},
        {"Fehler:", "kein Fehler", "label_error", &error_},
        {"Endschalter 1:", "frei", "label_end1", &end1_},
        {"Endschalter 2:", "frei", "label_end2", &end2_},
    };
    int r = 0;
    for (const auto& row : rows) {
        place(grid, new QLabel(QString::fromUtf8(row.caption)), r, 0, QStringLiteral("w"), pad(5),
              pad(2));
        auto* value = new QLabel();
        value->setObjectName(QString::fromLatin1(row.name));
        // The state comes from the controller: shown as it came, never as markup.
        value->setTextFormat(Qt::PlainText);
        value->setText(QString::fromUtf8(row.initial));
        *row.field = value;
        place(grid, value, r, 1, QStringLiteral("w"), pad(5), pad(2));
        ++r;
    }
}

void StatusPanel::show_status(const StatusRecord& status) {
    // A field of the controller's line (at most 4096 bytes), its long clusters cut.
    state_->setText(limit_line(QString::fromStdString(status.state)));
    moving_->setText(status.moving ? QStringLiteral("fährt") : QStringLiteral("steht"));
    error_->setText(status.fault ? QStringLiteral("Fehler aktiv") : QStringLiteral("kein Fehler"));
    end1_->setText(status.end1 ? QStringLiteral("ausgelöst") : QStringLiteral("frei"));
    end2_->setText(status.end2 ? QStringLiteral("ausgelöst") : QStringLiteral("frei"));
}

} // namespace zachs
