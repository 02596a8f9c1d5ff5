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
//
// A notice (a plain-text label, wrapped) can stand at the top inside the box,
// above the text: the box keeps its size, and the text's part of it shrinks.

#include <QPlainTextEdit>

class QLabel;

namespace zachs {

class NotesEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit NotesEdit(QWidget* parent = nullptr);

    // The notice's label, hidden until show_notice(true); its text is the owner's.
    QLabel* notice() const { return notice_; }
    void show_notice(bool shown);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // The notice across the top of the box, as high as its lines need, and the
    // text below it.
    void place_notice();

    QLabel* notice_ = nullptr;
};

} // namespace zachs
