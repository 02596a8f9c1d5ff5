// The "Projekt / Datei" panel, the notes row and the three file operations: save,
// save as and load. A save writes a new file that takes the old one's place, so a
// failing write never destroys an existing project.

#include "core/project_file.h"
#include "gui/project_io.h"
#include "gui/zachs_gui.h"
#include "widgets/grid_place.h"
#include "widgets/settings.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>

namespace zachs {

namespace {
const QStringList PROJECT_FILTERS = {QStringLiteral("JSON-Dateien (*.json)"),
                                     QStringLiteral("Alle Dateien (*.*)")};

#ifdef _WIN32
constexpr std::string_view TEXT_LINE_END = "\r\n";
#else
constexpr std::string_view TEXT_LINE_END = "\n";
#endif
} // namespace

void ZAchsGUI::build_project_panel() {
    auto* grid = new WeightedGrid(project_frame);
    grid->setSpacing(0);
    grid->set_column_weight(0, 1);
    grid->set_column_weight(1, 1);

    place(grid, new QLabel(QStringLiteral("Datei:")), 0, 0, QStringLiteral("w"), pad(5), pad(2));
    entry_filename = new QLineEdit();
    entry_filename->setObjectName(QStringLiteral("entry_filename"));
    entry_filename->setReadOnly(true);
    place(grid, entry_filename, 0, 1, QStringLiteral("we"), pad(5), pad(2));

    place(grid, new QLabel(QStringLiteral("Erstellt am:")), 1, 0, QStringLiteral("w"), pad(5),
          pad(2));
    label_created = new QLabel(QStringLiteral("-"));
    label_created->setObjectName(QStringLiteral("label_created"));
    label_created->setTextFormat(Qt::PlainText); // the text comes from the file
    place(grid, label_created, 1, 1, QStringLiteral("w"), pad(5), pad(2));

    auto* buttons = new QFrame();
    buttons->setObjectName(QStringLiteral("project_buttons"));
    auto* row = new QGridLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const struct {
        const char* caption;
        const char* name;
        void (ZAchsGUI::*slot)();
    } defs[] = {{"Datei laden", "btn_load", &ZAchsGUI::load_project},
                {"Speichern", "btn_save", &ZAchsGUI::save_project},
                {"Speichern unter", "btn_save_as", &ZAchsGUI::save_project_as}};
    int c = 0;
    for (const auto& d : defs) {
        auto* b = new QPushButton(QString::fromUtf8(d.caption));
        b->setObjectName(QString::fromLatin1(d.name));
        connect(b, &QPushButton::clicked, this, d.slot);
        place(row, b, 0, c++, QString(), pad(3), pad(0));
    }
    place(grid, buttons, 2, 0, QStringLiteral("w"), pad(5), pad(5), 1, 2);
}

void ZAchsGUI::build_notes_row(QGridLayout* grid) {
    place(grid, new QLabel(QStringLiteral("Notizen:")), 6, 0, QStringLiteral("nw"), pad(5), pad(5));
    notes_text = new QPlainTextEdit();
    notes_text->setObjectName(QStringLiteral("notes_text"));
    notes_text->setFrameShape(QFrame::NoFrame);
    // Lines wrap at any character. Wrapping at word boundaries costs time that
    // grows with the square of a word's length: a long note without blanks would
    // hold the panel for minutes.
    notes_text->setWordWrapMode(QTextOption::WrapAnywhere);
    const int line = notes_text->fontMetrics().lineSpacing();
    notes_text->setMinimumHeight(line * 6 + 2 * 4);
    notes_text->setStyleSheet(
        QStringLiteral("QPlainTextEdit#notes_text { background: %1; color: %2;"
                       " border: 1px solid %3; }")
            .arg(THEME_DARK_BAR, THEME_TEXT, THEME_PANEL_BG));
    place(grid, notes_text, 6, 1, QStringLiteral("nwse"), pad(5), pad(5), 1, 4);
}

QString ZAchsGUI::notes() const {
    return notes_text->toPlainText();
}

void ZAchsGUI::show_filename() {
    // The operator cannot edit the field; the program replaces its whole text.
    entry_filename->setText(current_filename.value_or(QString()));
}

void ZAchsGUI::save_project() {
    // 1. Saving needs a homed axis.
    if (!sequencer_.homed()) {
        run_actions(sequencer_.on_save_refused(ser != nullptr));
        show_message(MessageKind::Warning, QStringLiteral("Referenzfahrt erforderlich"),
                     QStringLiteral("Zum Speichern bitte zuerst HOME ausführen und abwarten, bis "
                                    "wieder STATE_NORMAL erreicht ist."));
        return;
    }
    // 2. Without a file name, ask for one first.
    if (!current_filename || current_filename->isEmpty()) {
        save_project_as();
        return;
    }
    // 3. The record, complete before the file is touched.
    ProjectRecord record;
    QLineEdit* entries[3] = {pos1_entry, pos2_entry, pos3_entry};
    for (int i = 0; i < 3; ++i) {
        auto payload = pos_payload(entries[i]->text().toStdString());
        if (!payload) {
            show_message(MessageKind::Error, QStringLiteral("Fehler"),
                         QStringLiteral("Projekt konnte nicht gespeichert werden:\n"
                                        "Pos %1: Der Wert ist zu groß für eine Schrittzahl.")
                             .arg(i + 1));
            return;
        }
        record.pos[i] = std::move(*payload);
    }
    record.notes = notes().trimmed().toStdString();
    record.speed_cm_s = speed_var->get().trimmed().toStdString();
    // 4. The creation time is taken by the first save.
    if (project_created.isEmpty() || project_created == QLatin1String("-"))
        project_created = QString::fromStdString(local_time_text());
    record.created = project_created.toStdString();

    // 5. Write a new file that replaces the old one only once it is complete. A
    // project too large to be loaded again is not written at all.
    const std::string content = encode_project(record, TEXT_LINE_END);
    if (content.size() > PROJECT_FILE_MAX_BYTES) {
        show_message(MessageKind::Error, QStringLiteral("Fehler"),
                     QStringLiteral("Projekt konnte nicht gespeichert werden:\n") +
                         QString::fromStdString(project_save_too_large_cause(content.size())));
        return;
    }
    // Unbuffered: a short write (disk full, file size limit) shows at once in write()
    // and cancels the new file; a buffered write would only fail in commit()'s final
    // flush, which Qt does not treat as a failure of the commit.
    QSaveFile file(*current_filename);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (ok)
        ok = file.write(content.data(), qint64(content.size())) == qint64(content.size());
    if (ok)
        ok = file.commit();
    if (!ok) {
        const QString cause = file.errorString();
        file.cancelWriting();
        show_message(MessageKind::Error, QStringLiteral("Fehler"),
                     QStringLiteral("Projekt konnte nicht gespeichert werden:\n") + cause);
        return;
    }
    // 6. and 7.
    label_created->setText(project_created);
    show_message(MessageKind::Information, QStringLiteral("Gespeichert"),
                 QStringLiteral("Projekt gespeichert:\n") + *current_filename);
}

void ZAchsGUI::save_project_as() {
    const QString path = dialogs_->save_file(this, QStringLiteral("Projekt speichern unter"),
                                             PROJECT_FILTERS, QStringLiteral(".json"));
    if (path.isEmpty())
        return;
    current_filename = path;
    show_filename();
    save_project();
}

void ZAchsGUI::load_project() {
    const QString path =
        dialogs_->open_file(this, QStringLiteral("Projekt laden"), PROJECT_FILTERS);
    if (path.isEmpty())
        return;
    auto refuse = [this](const QString& cause) {
        show_message(MessageKind::Error, QStringLiteral("Fehler"),
                     QStringLiteral("Projekt konnte nicht geladen werden:\n") + cause);
    };
    auto result = read_project_file(path);
    if (const auto* cause = std::get_if<QString>(&result)) {
        refuse(*cause);
        return;
    }
    const LoadedProject& project = std::get<LoadedProject>(result);

    current_filename = path;
    show_filename();
    project_created =
        project.created ? QString::fromStdString(*project.created) : QStringLiteral("-");
    label_created->setText(project_created);
    QLineEdit* entries[3] = {pos1_entry, pos2_entry, pos3_entry};
    for (int i = 0; i < 3; ++i) {
        entries[i]->clear();
        entries[i]->insert(QString::fromStdString(project.pos_text[i]));
    }
    notes_text->clear();
    if (project.notes)
        notes_text->insertPlainText(QString::fromStdString(*project.notes));
    if (project.speed_cm_s)
        speed_var->set(QString::fromStdString(*project.speed_cm_s));
    _update_go_buttons();
    show_message(MessageKind::Information, QStringLiteral("Geladen"),
                 QStringLiteral("Projekt geladen:\n") + path);
}

} // namespace zachs
