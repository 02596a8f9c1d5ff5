// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The "LEDs (GUI-Anzeige)" panel: the lamp canvas with its three captions.

#include <QGroupBox>

namespace zachs {

class LampCanvas;
struct LampFills;

class LedPanel : public QGroupBox {
    Q_OBJECT
public:
    // The canvas has no width until it is shown; the lamps are laid out this long
    // after the panel is built (and again on every resize).
    static constexpr int LAMP_LAYOUT_DELAY_MS = 10;

    explicit LedPanel(QWidget* parent = nullptr);

public slots:
    void show_lamps(const zachs::LampFills& fills);

private:
    LampCanvas* canvas_ = nullptr;
};

} // namespace zachs
