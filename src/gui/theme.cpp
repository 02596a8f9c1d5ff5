// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "gui/theme.h"

#include "widgets/settings.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QStyleFactory>
#include <QWidget>

// The compiled-in symbol font (assets/zachs_symbols.qrc); zachs_gui is a static
// library, and this reference links the resource in. Qt's macro has to stand
// outside any namespace.
static void register_symbol_resource() {
    Q_INIT_RESOURCE(zachs_symbols);
}

namespace zachs {

bool register_symbol_font() {
    static const bool registered = [] {
        register_symbol_resource();
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/zachs-symbols.ttf"));
        return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(SYMBOL_FONT_FAMILY);
    }();
    return registered;
}

QString panel_style_sheet() {
    // Hover ("active") is listed before pressed, and pressed applies only without
    // hover: a button held down under the pointer shows the hover colour.
    return QStringLiteral(
               "QFrame#speed_frame, QFrame#usb_frame, QFrame#project_buttons { background: %1; }\n"
               "QLabel { background: %1; color: %3; }\n"
               "QGroupBox { background: %2; color: %3; font-family: Arial; font-weight: bold;"
               " font-size: %4pt; border: 1px solid #2f4b6f; margin-top: 1.1em; }\n"
               "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px;"
               " background: %2; color: %3; }\n"
               "QPushButton { background: #6f8db7; color: #112; padding: 6px 10px;"
               " font-family: Arial; font-weight: bold; font-size: %4pt;"
               " border: 1px solid #2f4b6f; border-radius: 2px; }\n"
               "QPushButton:hover { background: #88a3c8; color: #112; }\n"
               "QPushButton:pressed:!hover { background: #5f7fae; }\n"
               "QPushButton:disabled { color: #4f5f78; }\n"
               "QPushButton[styleVariant=\"Trash.TButton\"] { background: #3a5883; color: white;"
               " padding: 4px 6px; font-family: \"%5\"; font-weight: bold; font-size: %6pt; }\n"
               "QPushButton[styleVariant=\"Trash.TButton\"]:hover { background: #4b6a97;"
               " color: white; }\n"
               "QPushButton[styleVariant=\"Trash.TButton\"]:pressed:!hover { background: #2f4566; "
               "}\n"
               "QLineEdit { background: #3a5883; color: %3; border: 1px solid %2;"
               " selection-background-color: #6f8db7; }\n"
               "QComboBox { background: #3a5883; color: %3; border: 1px solid %2;"
               " padding: 1px 4px; }\n"
               "QComboBox QAbstractItemView { background: #3a5883; color: %3; }\n")
        .arg(THEME_WINDOW_BG, THEME_PANEL_BG, THEME_TEXT)
        .arg(UI_FONT_SIZE_PT)
        .arg(SYMBOL_FONT_FAMILY)
        .arg(UI_FONT_SIZE_PT + 4);
}

QPoint centred_over(const QRect& main_area, const QSize& dialog) {
    const int x = main_area.x() + main_area.width() / 2 - dialog.width() / 2;
    const int y = main_area.y() + main_area.height() / 2 - dialog.height() / 2;
    return {std::max(0, x), std::max(0, y)};
}

QImage subsample_by_4(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = (image.width() + 3) / 4;
    const int h = (image.height() + 3) / 4;
    QImage small(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            small.setPixel(x, y, image.pixel(x * 4, y * 4));
    return small;
}

void init_theme(QWidget* window) {
    // 1. Default font at the panel's size; family and weight stay the toolkit's.
    if (qApp) {
        QFont font = QApplication::font();
        font.setPointSize(UI_FONT_SIZE_PT);
        QApplication::setFont(font);
        // Before the event loop runs Qt tells no existing widget of the new
        // font; the window exists already, and its children take its font.
        QEvent changed(QEvent::ApplicationFontChange);
        QCoreApplication::sendEvent(window, &changed);
    }
    // 2. The symbol font, before any widget that uses it is polished.
    register_symbol_font();
    // 3. Base style; if it is missing the current one stays.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    // 4. The styles of the themed widgets are set on the central widget when it
    // is built, so that they reach no dialog.
}

} // namespace zachs
