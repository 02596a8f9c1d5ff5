// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The one seam through which the panel shows message boxes, asks for file names
// and opens web addresses. The default implementation uses Qt's dialogs; tests may
// record what is shown, or drive the real dialogs.

#include <QString>
#include <QStringList>

class QWidget;

namespace zachs {

enum class MessageKind { Error, Warning, Information };

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A modal message box with an OK button; returns when it is closed.
    virtual void message(QWidget* parent, MessageKind kind, const QString& title,
                         const QString& text);

    // Returns the chosen path, or an empty text when cancelled. `filters` are Qt
    // filter texts in order ("JSON-Dateien (*.json)").
    virtual QString open_file(QWidget* parent, const QString& title, const QStringList& filters);
    virtual QString save_file(QWidget* parent, const QString& title, const QStringList& filters,
                              const QString& default_suffix);

    // Opens an address in the default web browser, or a local file's address
    // (file_address()) in the system's viewer for it; the outcome is ignored.
    virtual void open_url(const QString& url);

    // Object names of the dialogs, so tests and tools can find them.
    static constexpr const char* MESSAGE_OBJECT_NAME = "zachs_message_box";
    static constexpr const char* FILE_DIALOG_OBJECT_NAME = "zachs_file_dialog";
};

// The address of a local file ("file:///C:/Program%20Files/..."), encoded so
// that spaces, umlauts, '#', '%' and a drive letter or a Windows share come
// through open_url() as they are.
QString file_address(const QString& local_path);

} // namespace zachs
