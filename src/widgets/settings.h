// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// Program-wide settings, fixed at build time.

#include "zachs/version.h"

#include <QString>

namespace zachs {

inline const QString APP_TITLE = QStringLiteral("Z-Achse Steuerung");
inline const QString APP_FILENAME = QStringLiteral("vantrel_Z-Achse_control");
// "v" and the version of project() in the top CMakeLists.txt, e.g. "v1.0".
inline const QString GUI_VERSION = QStringLiteral("v" ZACHS_VERSION);
inline const QString APP_VERSION = GUI_VERSION;
inline const QString APP_AUTHOR = QStringLiteral(ZACHS_AUTHOR);
inline const QString APP_URL = QStringLiteral(ZACHS_URL);

inline const QString THEME_WINDOW_BG = QStringLiteral("#4c6fa3");
inline const QString THEME_PANEL_BG = QStringLiteral("#3f5f8c");
inline const QString THEME_DARK_BAR = QStringLiteral("#2f4b6f");
inline const QString THEME_TEXT = QStringLiteral("#eef3ff");
inline const QString THEME_LINK = QStringLiteral("#a6d876");

inline constexpr int UI_FONT_SIZE_PT = 16;
inline constexpr double SCALE = 1.0;

// Pixel scaling: value * SCALE truncated toward zero.
constexpr int S(double value, double scale = SCALE) {
    return static_cast<int>(value * scale);
}

} // namespace zachs
