#pragma once
// The panel's look: the default font size, the base style and one style sheet for
// the themed widgets. The clear buttons of the position memories select their own
// variant through the dynamic property below.

#include <QString>

namespace zachs {

inline constexpr const char* STYLE_VARIANT_PROPERTY = "styleVariant";
inline const QString TRASH_BUTTON_STYLE = QStringLiteral("Trash.TButton");

// The style sheet of the main window (themed frames, labels, panels, buttons,
// entries and combo boxes).
QString panel_style_sheet();

} // namespace zachs
