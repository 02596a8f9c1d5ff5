// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "widgets/notes_edit.h"

#include <QKeyEvent>

namespace zachs {

NotesEdit::NotesEdit(QWidget* parent) : QPlainTextEdit(parent) {
    // Tab stays a character in the notes.
    setTabChangesFocus(false);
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

} // namespace zachs
