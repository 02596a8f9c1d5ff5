// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "widgets/notes_edit.h"

#include "widgets/text_limits.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace zachs {

NotesEdit::NotesEdit(QWidget* parent) : QPlainTextEdit(parent) {
    // Tab stays a character in the notes.
    setTabChangesFocus(false);
    notice_ = new QLabel(this);
    notice_->setTextFormat(Qt::PlainText);
    notice_->setWordWrap(true);
    notice_->setContentsMargins(4, 2, 4, 4);
    notice_->hide();
}

void NotesEdit::show_notice(bool shown) {
    notice_->setVisible(shown);
    place_notice();
}

void NotesEdit::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    place_notice();
}

bool NotesEdit::viewportEvent(QEvent* event) {
    const bool handled = QPlainTextEdit::viewportEvent(event);
    // The text's width changes when the scroll bar comes or goes.
    if (event->type() == QEvent::Resize)
        place_notice();
    return handled;
}

void NotesEdit::place_notice() {
    // Inside the box: the box's own size, and so the window's layout, stays as
    // it is. (A label above the box made the layout try sizes back and forth,
    // and each new size of the box laid out its text anew.)
    int height = 0;
    if (!notice_->isHidden()) {
        // Beside the scroll bar, over the text's width.
        const QRect inside = contentsRect();
        const int width = viewport()->width();
        height = notice_->heightForWidth(width);
        notice_->setGeometry(viewport()->x(), inside.y(), width, height);
    }
    if (viewportMargins().top() != height)
        setViewportMargins(0, height, 0, 0);
}

void NotesEdit::keyPressEvent(QKeyEvent* event) {
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && (event->modifiers() & Qt::ControlModifier)) {
        const bool back =
            event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        // The box itself keeps Tab; the chain of its parents moves the focus on.
        QWidget::focusNextPrevChild(!back);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool NotesEdit::canInsertFromMimeData(const QMimeData* source) const {
    // Plain text only: the box shows no other kind.
    return !isReadOnly() && source && source->hasText();
}

void NotesEdit::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly() || !source || !source->hasText())
        return;
    const QString pasted = source->text();
    // The text replaces the selection, within the lines around it: the limits
    // hold for the whole of the first and the last line it touches.
    const QTextCursor at = textCursor();
    const int start = at.selectionStart();
    const int end = at.selectionEnd();
    const QTextBlock first = document()->findBlock(start);
    const QTextBlock last = document()->findBlock(end);
    const QString before = first.text().left(start - first.position());
    const QString after = last.text().mid(end - last.position());
    const LimitedText shown = limit_text(before + pasted + after);
    if (!shown.shortened) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // One edit, undone as one.
    QTextCursor lines(document());
    lines.setPosition(first.position());
    lines.setPosition(last.position() + int(last.text().size()), QTextCursor::KeepAnchor);
    lines.insertText(shown.text);
    // The cursor after what was pasted (the rest of the last line follows it).
    const int line_end = lines.position();
    lines.setPosition(std::max(first.position(), line_end - int(after.size())));
    setTextCursor(lines);
    ensureCursorVisible();
}

} // namespace zachs
