// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "gui/about_dialog.h"

#include "gui/dialogs.h"
#include "gui/theme.h"
#include "widgets/grid_place.h"
#include "widgets/settings.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <functional>

namespace zachs {

namespace {
// A label that reports a left press, for the web link.
class LinkLabel : public QLabel {
public:
    LinkLabel(const QString& text, std::function<void()> on_press)
        : QLabel(text), on_press_(std::move(on_press)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            on_press_();
        QLabel::mousePressEvent(event);
    }

private:
    std::function<void()> on_press_;
};

QFont arial(int points, bool bold) {
    QFont f(QStringLiteral("Arial"), points);
    f.setBold(bold);
    return f;
}
} // namespace

AboutDialog::AboutDialog(const std::optional<QImage>& logo, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent) {
    const int padding = S(18);
    QDialog* dialog = this;
    dialog->setObjectName(QStringLiteral("about_dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Über"));
    dialog->setAutoFillBackground(true);
    // Classic widgets: they set their own colours, not the panel's theme.
    // The panel's styles first, so that the dialog's own rules come after them.
    dialog->setStyleSheet(panel_style_sheet() +
                          QStringLiteral("QDialog, QFrame#about_content { background: %1; }"
                                         "QLabel { background: %1; color: white; }")
                              .arg(THEME_WINDOW_BG));
    // Input of the whole application goes to the dialog while it is open.
    dialog->setWindowModality(Qt::ApplicationModal);

    auto* outer = new QGridLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    auto* content = new QFrame();
    content->setObjectName(QStringLiteral("about_content"));
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    outer->addWidget(content, 0, 0);
    outer->itemAtPosition(0, 0)->widget()->setContentsMargins(padding, padding, padding, padding);

    if (logo) {
        auto* logo_label = new QLabel();
        logo_label->setObjectName(QStringLiteral("about_logo"));
        logo_label->setPixmap(QPixmap::fromImage(*logo));
        place(grid, logo_label, 0, 0, QStringLiteral("nw"), {0, padding}, pad(0), 5, 1);
    }
    auto text_row = [&](int row, QLabel* label, const QFont& font, Pad pady, const char* name) {
        label->setObjectName(QString::fromLatin1(name));
        label->setFont(font);
        place(grid, label, row, 1, QStringLiteral("w"), pad(0), pady);
    };
    text_row(0, new QLabel(APP_TITLE), arial(UI_FONT_SIZE_PT + 6, true), pad(0), "about_title");
    text_row(1, new QLabel(APP_FILENAME), arial(UI_FONT_SIZE_PT, false), {S(6), 0},
             "about_filename");
    text_row(2, new QLabel(QStringLiteral("Version: ") + APP_VERSION),
             arial(UI_FONT_SIZE_PT, false), pad(0), "about_version");
    text_row(3, new QLabel(QStringLiteral("Entwickelt von ") + APP_AUTHOR),
             arial(UI_FONT_SIZE_PT, false), {S(10), 0}, "about_author");
    auto* link = new LinkLabel(APP_URL, [&dialogs] { dialogs.open_url(APP_URL); });
    link->setStyleSheet(QStringLiteral("color: %1;").arg(THEME_LINK));
    link->setCursor(Qt::PointingHandCursor);
    text_row(4, link, arial(UI_FONT_SIZE_PT, false), pad(0), "about_link");

    auto* separator = new QFrame();
    separator->setObjectName(QStringLiteral("about_separator"));
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("background: %1;").arg(THEME_TEXT));
    place(outer, separator, 1, 0, QStringLiteral("we"), pad(padding), pad(0));

    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("about_ok"));
    ok->setFlat(true);
    ok->setFont(arial(UI_FONT_SIZE_PT, true));
    ok->setStyleSheet(QStringLiteral("QPushButton { background: #6e87ad; color: white; border: 0;"
                                     " padding: %1px %2px; }")
                          .arg(S(6))
                          .arg(S(18)));
    connect(ok, &QPushButton::clicked, dialog, &QDialog::close);
    ok_ = ok;
    place(outer, ok, 2, 0, QStringLiteral("e"), pad(padding), {S(12), padding});
}

void AboutDialog::show_centred_over(const QRect& main_area) {
    // Size known, then centre over the main window (inner area, halves rounded down).
    adjustSize();
    move(centred_over(main_area, size()));
    show();
    ok_->setFocus();
}

} // namespace zachs
