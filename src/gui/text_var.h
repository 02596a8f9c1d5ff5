// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// An observable text value of a panel. Labels, entries and the port list
// bind to it: they show its value, setting it updates them at once, and an input
// widget bound to it writes the operator's choice or typing back into it.

#include <QObject>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;

namespace zachs {

class TextVar : public QObject {
    Q_OBJECT
public:
    explicit TextVar(const QString& initial = QString(), QObject* parent = nullptr)
        : QObject(parent), value_(initial) {}

    const QString& get() const { return value_; }
    void set(const QString& value);

signals:
    void changed(const QString& value);

private:
    QString value_;
};

// The label shows the variable's value as plain text and follows every change.
void bind(QLabel* label, TextVar* var);
// Two-way: typing writes the variable, setting the variable replaces the text.
void bind(QLineEdit* entry, TextVar* var);
// Two-way: choosing an entry writes the variable; setting the variable shows it.
void bind(QComboBox* combo, TextVar* var);

} // namespace zachs
