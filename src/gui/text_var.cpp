// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "gui/text_var.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace zachs {

void TextVar::set(const QString& value) {
    if (value == value_)
        return;
    value_ = value;
    emit changed(value_);
}

void bind(QLabel* label, TextVar* var) {
    // The values come from the controller, the port list and the operating
    // system: shown as they came, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(var->get());
    QObject::connect(var, &TextVar::changed, label, &QLabel::setText);
}

void bind(QLineEdit* entry, TextVar* var) {
    entry->setText(var->get());
    QObject::connect(var, &TextVar::changed, entry, [entry](const QString& v) {
        if (entry->text() != v)
            entry->setText(v);
    });
    QObject::connect(entry, &QLineEdit::textChanged, var, &TextVar::set);
}

void bind(QComboBox* combo, TextVar* var) {
    auto show = [combo](const QString& v) {
        const int index = combo->findText(v);
        if (index >= 0) {
            combo->setCurrentIndex(index);
        } else {
            // A name that is not (or no longer) in the list stays shown.
            combo->setCurrentIndex(-1);
            combo->setPlaceholderText(v);
        }
    };
    show(var->get());
    QObject::connect(var, &TextVar::changed, combo, show);
    QObject::connect(combo, &QComboBox::textActivated, var, &TextVar::set);
}

} // namespace zachs
