// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// Helpers for the panel tests and benchmarks: a dialog seam that records every
// message box and answers file dialogs from a prepared list, and a driver that
// answers the real modal dialogs.

#include "gui/dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <vector>

namespace zachs::testkit {

struct ShownMessage {
    MessageKind kind;
    QString title;
    QString text;
};

class RecordingDialogs : public Dialogs {
public:
    void message(QWidget* parent, MessageKind kind, const QString& title,
                 const QString& text) override;
    QString open_file(QWidget* parent, const QString& title, const QStringList& filters) override;
    QString save_file(QWidget* parent, const QString& title, const QStringList& filters,
                      const QString& default_suffix) override;
    void open_url(const QString& url) override { urls << url; }

    // When > 0, message() opens a real modal message box (so the window is blocked
    // as it is for the operator) and closes it after this many milliseconds.
    int real_modal_ms = 0;
    // When each real modal box opened and closed.
    std::vector<std::chrono::steady_clock::time_point> opened_at;
    std::vector<std::chrono::steady_clock::time_point> closed_at;
    // Called while a message is "open" (after it was recorded).
    std::function<void(const ShownMessage&)> during_message;

    QList<ShownMessage> messages;
    QStringList urls;

    // Answers for the next file dialogs; an empty text means "cancelled".
    QStringList open_answers;
    QStringList save_answers;
    struct FileDialogCall {
        QString title;
        QStringList filters;
        QString default_suffix;
    };
    QList<FileDialogCall> file_dialogs;

    void clear() {
        messages.clear();
        urls.clear();
        file_dialogs.clear();
    }
    QString last_title() const { return messages.isEmpty() ? QString() : messages.last().title; }
    QString last_text() const { return messages.isEmpty() ? QString() : messages.last().text; }
    QStringList titles() const;
    QStringList texts() const;
};

} // namespace zachs::testkit

#include <QTimer>

class QWidget;

namespace zachs::testkit {

// Answers the real modal dialogs of the panel the way an operator would: it looks
// every few milliseconds for an open modal dialog, records message boxes (kind by
// icon, title, text) and presses OK, and fills file dialogs with the next prepared
// name (typed into the dialog's own name field) and accepts them. An empty name
// cancels the dialog.
class ModalDriver {
public:
    ModalDriver();
    QList<ShownMessage> messages;
    QStringList file_answers;
    QStringList file_dialog_titles;
    QStringList file_dialog_filters; // of the last file dialog

private:
    void look();
    QTimer timer_;
};

} // namespace zachs::testkit
