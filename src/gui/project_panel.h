// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The "Projekt / Datei" panel: file name, creation time and the three file
// buttons, together with the notes box and the speed row, which the position
// panel shows in its grid. It reads and writes project files; whether a save is
// allowed at all (a homed axis) is the main window's decision.

#include "gui/dialogs.h"
#include "gui/messages.h"

#include <QByteArray>
#include <QGroupBox>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <string>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace zachs {

class TextVar;

class ProjectPanel : public QGroupBox {
    Q_OBJECT
public:
    // The local time as a project's creation time ("2026-12-17 14:30:05").
    using LocalTime = std::function<std::string()>;

    // `local_time` gives the creation time a project takes at its first save.
    explicit ProjectPanel(Dialogs& dialogs, LocalTime local_time = default_local_time(),
                          QWidget* parent = nullptr);
    static LocalTime default_local_time();

    // The rows that stand in the position panel's grid: the "Notizen:" caption, the
    // notes box and the speed row. Not yet placed when the panel is built.
    QWidget* notes_caption() const;
    QWidget* notes_box() const;
    QWidget* speed_row() const;

    QString notes() const;
    QString speed_text() const;
    bool has_file_name() const;

    // Asks for a file name to save under; an empty text when cancelled.
    QString ask_save_path();
    void set_file_name(const QString& path);

    // Writes the project with these position texts to the current file; a failing
    // write keeps the existing file as it was. Reports the outcome in a message.
    void write(const std::array<QString, 3>& position_texts);
    // Asks for a file and loads it; the position texts go out through
    // positions_loaded().
    void load();

signals:
    void load_clicked();
    void save_clicked();
    void save_as_clicked();
    // A project was loaded: the texts of its three position memories.
    void positions_loaded(const QStringList& texts);
    // The speed command to send ("V1.00\n").
    void command(const QByteArray& bytes);

private:
    void apply_speed();
    // One of the catalogue's message boxes (gui/messages.h), over the main window.
    void show_message_box(MessageId key, const QStringList& args = {});
    void build_notes();
    void build_speed_row();

    Dialogs& dialogs_;
    LocalTime local_time_;
    std::optional<QString> current_filename_;
    QString project_created_ = QStringLiteral("-");
    TextVar* speed_var_ = nullptr;
    QLineEdit* entry_filename_ = nullptr;
    QLabel* label_created_ = nullptr;
    QLabel* notes_caption_ = nullptr;
    QPlainTextEdit* notes_text_ = nullptr;
    QFrame* speed_frame_ = nullptr;
};

} // namespace zachs
