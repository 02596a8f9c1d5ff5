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
#include <utility>

class QFrame;
class QLabel;
class QLineEdit;

namespace zachs {

class NotesEdit;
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

    // The text of the notes box.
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
    // Fills the notes box with notes as a file holds them (UTF-8), which become the
    // kept notes. Notes beyond the limits of what is laid out (long lines or
    // clusters, many lines, widgets/text_limits.h) are shown shortened and
    // read-only, with the hint at the top of the box; a save writes them as they
    // were loaded.
    void show_notes(std::string notes);
    // A fingerprint of the box's text, to tell whether it changed.
    std::pair<qsizetype, std::size_t> notes_fingerprint() const;
    // The notes a save writes: the kept ones while the box still holds what was
    // put into it, else the box's text without white space at both ends.
    std::string notes_to_save() const;

    Dialogs& dialogs_;
    LocalTime local_time_;
    std::optional<QString> current_filename_;
    QString project_created_ = QStringLiteral("-");
    TextVar* speed_var_ = nullptr;
    QLineEdit* entry_filename_ = nullptr;
    QLabel* label_created_ = nullptr;
    QLabel* notes_caption_ = nullptr;
    NotesEdit* notes_text_ = nullptr;
    // The notes as the last load read them or the last save wrote them, byte for
    // byte, and the fingerprint of the text the box held right after.
    std::string kept_notes_;
    std::pair<qsizetype, std::size_t> notes_in_box_;
    QFrame* speed_frame_ = nullptr;
};

} // namespace zachs
