// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// NotesEdit: a plain-text box for free notes. Tab types a tab character, as in
// any editor; Ctrl+Tab and Ctrl+Shift+Tab move the focus to the next and the
// previous control, so the keyboard can always leave the box.

#include <QPlainTextEdit>

namespace zachs {

class NotesEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit NotesEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace zachs
