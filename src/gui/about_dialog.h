// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The about dialog ("Info" -> "Programm-Info"): the large logo, the program's
// title, file name, version, author and web address on the window's blue, a line
// and an "OK" button. It holds the input of the whole application while open and
// deletes itself when closed.

#include <QDialog>
#include <QImage>

#include <optional>

namespace zachs {

class Dialogs;

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    // `logo` is the large logo, if there is one; a click on the web address opens
    // it through `dialogs`.
    AboutDialog(const std::optional<QImage>& logo, Dialogs& dialogs, QWidget* parent);

    // Takes its size, stands centred over a window whose inner area is
    // `main_area`, shows itself and puts the focus on "OK".
    void show_centred_over(const QRect& main_area);

private:
    QWidget* ok_ = nullptr;
};

} // namespace zachs
