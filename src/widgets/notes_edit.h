// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// NotesEdit: a plain-text box for free notes. Tab types a tab character, as in
// any editor; Ctrl+Tab and Ctrl+Shift+Tab move the focus to the next and the
// previous control, so the keyboard can always leave the box.
//
// Text pasted or dropped into the box keeps the limits of widgets/text_limits.h
// together with the line it lands in: beyond them it is inserted folded and with
// its long clusters cut, so text from outside never makes the box lay out a line
// or a cluster longer than the limits.

#include <QPlainTextEdit>

namespace zachs {

class NotesEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit NotesEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

} // namespace zachs
