// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// A save writes a new file that takes the old one's place, so a failing write
// never destroys an existing project.

#include "gui/project_panel.h"

#include "core/project_file.h"
#include "core/protocol.h"
#include "core/units.h"
#include "gui/dialogs.h"
#include "gui/project_io.h"
#include "gui/text_var.h"
#include "widgets/grid_place.h"
#include "widgets/notes_edit.h"
#include "widgets/settings.h"
#include "widgets/text_limits.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>

#include <cmath>

namespace zachs {

namespace {
const QStringList PROJECT_FILTERS = {QStringLiteral("JSON-Dateien (*.json)"),
                                     QStringLiteral("Alle Dateien (*.*)")};

#ifdef _WIN32
constexpr std::string_view TEXT_LINE_END = "\r\n";
#else
constexpr std::string_view TEXT_LINE_END = "\n";
#endif

const QString NOTES_SHORTENED_HINT =
    QStringLiteral("Die Notizen enthalten sehr lange Zeilen oder Zeichenfolgen oder sehr viele "
                   "Zeilen. Sie werden gekürzt und schreibgeschützt angezeigt und beim Speichern "
                   "unverändert geschrieben.");
} // namespace

ProjectPanel::LocalTime ProjectPanel::default_local_time() {
    return [] { return local_time_text(); };
}

ProjectPanel::ProjectPanel(Dialogs& dialogs, LocalTime local_time, QWidget* parent)
    : QGroupBox(QStringLiteral("Projekt / Datei"), parent), dialogs_(dialogs),
      local_time_(std::move(local_time)) {
    setObjectName(QStringLiteral("project_frame"));
    speed_var_ = new TextVar(QStringLiteral("1.00"), this);

    auto* grid = new WeightedGrid(this);
    grid->setSpacing(0);
    grid->set_column_weight(0, 1);
    grid->set_column_weight(1, 1);

    place(grid, new QLabel(QStringLiteral("Datei:")), 0, 0, QStringLiteral("w"), pad(5), pad(2));
    entry_filename_ = new QLineEdit();
    entry_filename_->setObjectName(QStringLiteral("entry_filename"));
    entry_filename_->setReadOnly(true);
    place(grid, entry_filename_, 0, 1, QStringLiteral("we"), pad(5), pad(2));

    place(grid, new QLabel(QStringLiteral("Erstellt am:")), 1, 0, QStringLiteral("w"), pad(5),
          pad(2));
    label_created_ = new QLabel(QStringLiteral("-"));
    label_created_->setObjectName(QStringLiteral("label_created"));
    label_created_->setTextFormat(Qt::PlainText); // the text comes from the file
    place(grid, label_created_, 1, 1, QStringLiteral("w"), pad(5), pad(2));

    auto* buttons = new QFrame();
    buttons->setObjectName(QStringLiteral("project_buttons"));
    auto* row = new QGridLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const struct {
        const char* caption;
        const char* name;
        void (ProjectPanel::*signal)();
    } defs[] = {{"Datei laden", "btn_load", &ProjectPanel::load_clicked},
                {"Speichern", "btn_save", &ProjectPanel::save_clicked},
                {"Speichern unter", "btn_save_as", &ProjectPanel::save_as_clicked}};
    int c = 0;
    for (const auto& d : defs) {
        auto* b = new QPushButton(QString::fromUtf8(d.caption));
        b->setObjectName(QString::fromLatin1(d.name));
        connect(b, &QPushButton::clicked, this, d.signal);
        place(row, b, 0, c++, QString(), pad(3), pad(0));
    }
    place(grid, buttons, 2, 0, QStringLiteral("w"), pad(5), pad(5), 1, 2);

    build_notes();
    build_speed_row();
}

void ProjectPanel::build_notes() {
    notes_caption_ = new QLabel(QStringLiteral("Notizen:"));
    notes_caption_->setObjectName(QStringLiteral("label_notes"));
    notes_text_ = new NotesEdit();
    notes_text_->setObjectName(QStringLiteral("notes_text"));
    notes_text_->setFrameShape(QFrame::NoFrame);
    // Lines wrap at any character. Wrapping at word boundaries costs time that
    // grows with the square of a word's length: a long note without blanks would
    // hold the panel for minutes.
    notes_text_->setWordWrapMode(QTextOption::WrapAnywhere);
    const int line = notes_text_->fontMetrics().lineSpacing();
    notes_text_->setMinimumHeight(line * 6 + 2 * 4);
    notes_text_->setStyleSheet(
        QStringLiteral("QPlainTextEdit#notes_text { background: %1; color: %2;"
                       " border: 1px solid %3; }")
            .arg(THEME_DARK_BAR, THEME_TEXT, THEME_PANEL_BG));
    // The hint at the top of the box while the notes are shown shortened.
    QLabel* hint = notes_text_->notice();
    hint->setObjectName(QStringLiteral("label_notes_hint"));
    hint->setText(NOTES_SHORTENED_HINT);
}

void ProjectPanel::build_speed_row() {
    speed_frame_ = new QFrame();
    speed_frame_->setObjectName(QStringLiteral("speed_frame"));
    auto* row = new QGridLayout(speed_frame_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    place(row, new QLabel(QStringLiteral("Geschwindigkeit (cm/s)  —  MAX 1.1")), 0, 0,
          QStringLiteral("w"), {0, 5}, pad(0));
    auto* speed_entry = new QLineEdit();
    speed_entry->setObjectName(QStringLiteral("speed_entry"));
    speed_entry->setFixedWidth(speed_entry->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 6 +
                               12);
    bind(speed_entry, speed_var_);
    place(row, speed_entry, 0, 1, QStringLiteral("w"), pad(0), pad(0));
    place(row, new QLabel(QStringLiteral("cm/s")), 0, 2, QStringLiteral("w"), {5, 10}, pad(0));
    auto* apply = new QPushButton(QStringLiteral("Übernehmen"));
    apply->setObjectName(QStringLiteral("btn_apply_speed"));
    connect(apply, &QPushButton::clicked, this, &ProjectPanel::apply_speed);
    place(row, apply, 0, 3, QStringLiteral("w"), pad(0), pad(0));
}

QWidget* ProjectPanel::notes_caption() const {
    return notes_caption_;
}
QWidget* ProjectPanel::notes_box() const {
    return notes_text_;
}
QWidget* ProjectPanel::speed_row() const {
    return speed_frame_;
}

QString ProjectPanel::notes() const {
    return notes_text_->toPlainText();
}

void ProjectPanel::show_notes(std::string notes) {
    // The notes shown so far go first: the new ones can be large.
    notes_text_->clear();
    kept_notes_ = std::move(notes);
    LimitedText shown = limit_text(QString::fromStdString(kept_notes_));
    // Shortened notes are shown as they are, read-only: an edit could not be
    // saved without losing what the box does not show. Selecting and scrolling
    // stay with mouse and keyboard, and Tab leaves the box.
    notes_text_->setReadOnly(shown.shortened);
    if (shown.shortened)
        notes_text_->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                             Qt::TextSelectableByKeyboard);
    notes_text_->setAccessibleDescription(shown.shortened ? NOTES_SHORTENED_HINT : QString());
    notes_text_->show_notice(shown.shortened);
    notes_text_->insertPlainText(std::exchange(shown.text, QString()));
    notes_text_->document()->setModified(false);
    notes_in_box_ = notes_fingerprint();
}

std::pair<qsizetype, std::size_t> ProjectPanel::notes_fingerprint() const {
    // Paragraph by paragraph: the box's whole text at once would be one more copy
    // of a large note.
    qsizetype size = 0;
    std::size_t hash = 0;
    for (QTextBlock block = notes_text_->document()->begin(); block.isValid();
         block = block.next()) {
        const QString text = block.text();
        size += text.size() + 1;
        hash = qHashMulti(hash, text);
    }
    return {size, hash};
}

std::string ProjectPanel::notes_to_save() const {
    // Through the box a text is not kept as it was: the box turns CR LF, U+2028,
    // U+2029 and some other characters into others, and shortened notes are not
    // all shown. So notes the operator left alone (the box holds what it was
    // given) are written as they came.
    if (notes_fingerprint() == notes_in_box_)
        return kept_notes_;
    return notes().trimmed().toStdString();
}

QString ProjectPanel::speed_text() const {
    return speed_var_->get();
}

bool ProjectPanel::has_file_name() const {
    return current_filename_ && !current_filename_->isEmpty();
}

void ProjectPanel::show_message_box(MessageId key, const QStringList& args) {
    // Message boxes belong to the main window: they keep the platform's look.
    show_message(dialogs_, window(), key, args);
}

void ProjectPanel::apply_speed() {
    const auto value = parse_number_text(speed_var_->get().toStdString());
    if (!value || std::isnan(*value)) {
        show_message_box(MessageId::SpeedUngueltig);
        return;
    }
    const std::string text = format_fixed(clamp_speed(*value), 2);
    speed_var_->set(QString::fromStdString(text));
    emit command(QByteArray::fromStdString("V" + text + "\n"));
}

QString ProjectPanel::ask_save_path() {
    return dialogs_.save_file(window(), QStringLiteral("Projekt speichern unter"), PROJECT_FILTERS,
                              QStringLiteral(".json"));
}

void ProjectPanel::set_file_name(const QString& path) {
    current_filename_ = path;
    // The operator cannot edit the field; the program replaces its whole text.
    entry_filename_->setText(path);
}

void ProjectPanel::write(const std::array<QString, 3>& position_texts) {
    auto fail = [this](const QString& cause) {
        show_message_box(MessageId::SpeichernFehler, {cause});
    };
    // The record, complete before the file is touched.
    ProjectRecord record;
    for (std::size_t i = 0; i < 3; ++i) {
        auto payload = pos_payload(position_texts[i].toStdString());
        if (!payload) {
            fail(QStringLiteral("Pos %1: Der Wert ist zu groß für eine Schrittzahl.").arg(i + 1));
            return;
        }
        record.pos[i] = std::move(*payload);
    }
    record.notes = notes_to_save();
    record.speed_cm_s = speed_var_->get().trimmed().toStdString();
    // The creation time is taken by the first save.
    if (project_created_.isEmpty() || project_created_ == QLatin1String("-"))
        project_created_ = QString::fromStdString(local_time_());
    record.created = project_created_.toStdString();

    // Write a new file that replaces the old one only once it is complete. A
    // project too large to be loaded again is not written at all.
    const std::string content = encode_project(record, TEXT_LINE_END);
    if (content.size() > PROJECT_FILE_MAX_BYTES) {
        fail(QString::fromStdString(project_save_too_large_cause(content.size())));
        return;
    }
    // Unbuffered: a short write (disk full, file size limit) shows at once in write()
    // and cancels the new file; a buffered write would only fail in commit()'s final
    // flush, which Qt does not treat as a failure of the commit.
    QSaveFile file(*current_filename_);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (ok)
        ok = file.write(content.data(), qint64(content.size())) == qint64(content.size());
    if (ok)
        ok = file.commit();
    if (!ok) {
        const QString cause = file.errorString();
        file.cancelWriting();
        fail(cause);
        return;
    }
    label_created_->setText(limit_line(project_created_));
    // What was written is what the next save keeps, unless the box is edited.
    kept_notes_ = std::move(record.notes);
    notes_in_box_ = notes_fingerprint();
    notes_text_->document()->setModified(false);
    show_message_box(MessageId::Gespeichert, {*current_filename_});
}

void ProjectPanel::load() {
    const QString path =
        dialogs_.open_file(window(), QStringLiteral("Projekt laden"), PROJECT_FILTERS);
    if (path.isEmpty())
        return;
    auto result = read_project_file(path);
    if (const auto* cause = std::get_if<QString>(&result)) {
        show_message_box(MessageId::LadenFehler, {*cause});
        return;
    }
    LoadedProject& project = std::get<LoadedProject>(result);

    set_file_name(path);
    project_created_ =
        project.created ? QString::fromStdString(*project.created) : QStringLiteral("-");
    label_created_->setText(limit_line(project_created_));
    // The fields hold what they show: texts from the file within the limits.
    emit positions_loaded({limit_line(QString::fromStdString(project.pos_text[0])),
                           limit_line(QString::fromStdString(project.pos_text[1])),
                           limit_line(QString::fromStdString(project.pos_text[2]))});
    show_notes(project.notes ? std::move(*project.notes) : std::string());
    if (project.speed_cm_s)
        speed_var_->set(limit_line(QString::fromStdString(*project.speed_cm_s)));
    show_message_box(MessageId::Geladen, {path});
}

} // namespace zachs
