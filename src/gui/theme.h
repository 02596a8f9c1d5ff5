// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The panel's look: the default font size, the base style and one style sheet for
// the themed widgets. The clear buttons of the position memories select their own
// variant through the dynamic property below.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace zachs {

inline constexpr const char* STYLE_VARIANT_PROPERTY = "styleVariant";
inline const QString TRASH_BUTTON_STYLE = QStringLiteral("Trash.TButton");
// The font the panel carries for the signs in its own texts (the wastebasket on
// the delete buttons): drawn from it, they never send the toolkit looking through
// the installed fonts for one that has them.
inline const QString SYMBOL_FONT_FAMILY = QStringLiteral("Z-Achse Symbole");

// Where a dialog of `dialog` size goes to stand centred over a window whose inner
// area is `main_area`: both halves rounded down separately, a negative coordinate
// becomes 0.
QPoint centred_over(const QRect& main_area, const QSize& dialog);

// The logo reduced by keeping every 4th pixel in both directions (width and height
// rounded up), transparency kept.
QImage subsample_by_4(const QImage& image);

// The default font at the panel's size (also for `window`, which exists already),
// the symbol font registered and the "Fusion" base style; a missing style leaves
// the current one.
void init_theme(QWidget* window);

// Makes the compiled-in symbol font known to the application (once; later calls
// do nothing). True when SYMBOL_FONT_FAMILY can be used.
bool register_symbol_font();

// The style sheet of the main window (themed frames, labels, panels, buttons,
// entries and combo boxes).
QString panel_style_sheet();

} // namespace zachs
