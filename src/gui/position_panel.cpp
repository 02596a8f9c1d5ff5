// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "gui/position_panel.h"

#include "core/indicators.h"
#include "core/units.h"
#include "gui/dialogs.h"
#include "gui/messages.h"
#include "gui/theme.h"
#include "widgets/grid_place.h"
#include "widgets/round_button.h"
#include "widgets/settings.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace zachs {

namespace {
// Calls a function whenever a key is released in the watched entry.
class KeyReleaseWatcher : public QObject {
public:
    KeyReleaseWatcher(QObject* parent, std::function<void()> on_release)
        : QObject(parent), on_release_(std::move(on_release)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease)
            on_release_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> on_release_;
};

QString qt_text(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void show_light(RoundButton* button, const LightLook& look) {
    button->set_face_color(QColor(qt_text(look.colour)));
    button->set_caption(qt_text(look.caption));
}

QLabel* value_label(const char* name, const QString& initial) {
    auto* label = new QLabel();
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setText(initial);
    return label;
}
} // namespace

PositionPanel::PositionPanel(Dialogs& dialogs, const HostedRows& hosted,
                             const std::optional<QImage>& logo, QWidget* parent)
    : QGroupBox(QStringLiteral("Achse / Position"), parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("pos_frame"));
    auto* grid = new WeightedGrid(this);
    grid->setSpacing(0);
    grid->set_column_weight(0, 0);
    grid->set_column_weight(1, 1);
    for (int c = 2; c <= 4; ++c)
        grid->set_column_weight(c, 0);
    for (int r = 0; r <= 9; ++r)
        grid->set_row_weight(r, r == 6 ? 1 : 0);

    auto* steps_caption = new QLabel(QStringLiteral("Aktuelle Position (Steps):"));
    place(grid, steps_caption, 0, 0, QStringLiteral("w"), pad(5), {5, 2});
    steps_value_ = value_label("label_position", QStringLiteral("0"));
    place(grid, steps_value_, 0, 1, QStringLiteral("w"), pad(5), {5, 2}, 1, 4);

    auto* cm_caption = new QLabel(QStringLiteral("Aktuelle Position (cm):"));
    place(grid, cm_caption, 1, 0, QStringLiteral("w"), pad(5), pad(2));
    cm_value_ = value_label("label_position_cm", QStringLiteral("0.00"));
    place(grid, cm_value_, 1, 1, QStringLiteral("w"), pad(5), pad(2), 1, 4);

    build_position_rows(grid);

    // The project panel's rows.
    if (hosted.notes_caption)
        place(grid, hosted.notes_caption, 6, 0, QStringLiteral("nw"), pad(5), pad(5));
    if (hosted.notes_box)
        place(grid, hosted.notes_box, 6, 1, QStringLiteral("nwse"), pad(5), pad(5), 1, 4);
    if (hosted.speed_row)
        place(grid, hosted.speed_row, 7, 0, QStringLiteral("w"), pad(5), {10, 5}, 1, 5);

    build_indicator_row(grid);

    if (logo) {
        auto* logo_label = new QLabel();
        logo_label->setObjectName(QStringLiteral("logo_label"));
        logo_label->setPixmap(QPixmap::fromImage(*logo));
        logo_label->setStyleSheet(
            QStringLiteral("background: %1; border: 0;").arg(THEME_WINDOW_BG));
        place(grid, logo_label, 9, 0, QStringLiteral("se"), pad(10), {0, 5}, 1, 4);
    }
}

void PositionPanel::build_position_rows(QGridLayout* grid) {
    place(grid, new QLabel(QStringLiteral("Positionsspeicher (cm):")), 2, 0, QStringLiteral("w"),
          pad(5), {10, 4});
    const char* headers[4] = {"Wert", "Merken", "Löschen", "Fahren"};
    for (int c = 1; c <= 4; ++c)
        place(grid, new QLabel(QString::fromUtf8(headers[c - 1])), 2, c, QStringLiteral("w"),
              pad(5), {0, 4});

    for (int i = 0; i < 3; ++i) {
        const int row = 3 + i;
        const QString n = QString::number(i + 1);
        place(grid, new QLabel(QStringLiteral("Pos %1:").arg(n)), row, 0, QStringLiteral("w"),
              pad(5), pad(2));

        auto* entry = new QLineEdit();
        entry->setObjectName(QStringLiteral("pos%1_entry").arg(n));
        entry->setFixedWidth(entry->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 10 + 12);
        entries_[std::size_t(i)] = entry;
        place(grid, entry, row, 1, QStringLiteral("w"), pad(5), pad(2));

        auto* store_btn = new QPushButton(QStringLiteral("Merken"));
        store_btn->setObjectName(QStringLiteral("btn_set_pos%1").arg(n));
        connect(store_btn, &QPushButton::clicked, this, [this, i] { store(i); });
        place(grid, store_btn, row, 2, QStringLiteral("we"), pad(5), pad(2));

        auto* clear_btn = new QPushButton(QString::fromUtf8("\U0001F5D1"));
        clear_btn->setObjectName(QStringLiteral("btn_clear_pos%1").arg(n));
        clear_btn->setProperty(STYLE_VARIANT_PROPERTY, TRASH_BUTTON_STYLE);
        clear_btn->setAccessibleName(QStringLiteral("Pos %1 löschen").arg(n));
        connect(clear_btn, &QPushButton::clicked, this, [this, i] { clear(i); });
        place(grid, clear_btn, row, 3, QStringLiteral("we"), pad(5), pad(2));

        auto* go_btn = new QPushButton(QStringLiteral("Fahren"));
        go_btn->setObjectName(QStringLiteral("btn_go_pos%1").arg(n));
        go_buttons_[std::size_t(i)] = go_btn;
        connect(go_btn, &QPushButton::clicked, this, [this, i] { go(i); });
        place(grid, go_btn, row, 4, QStringLiteral("we"), pad(5), pad(2));
    }

    // A key released in any position field re-evaluates all three go buttons.
    for (QLineEdit* entry : entries_)
        entry->installEventFilter(new KeyReleaseWatcher(entry, [this] { update_go_buttons(); }));
    update_go_buttons();
}

void PositionPanel::build_indicator_row(QGridLayout* grid) {
    auto* usb_frame = new QFrame();
    usb_frame->setObjectName(QStringLiteral("usb_frame"));
    auto* inner = new QGridLayout(usb_frame);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    usb_button_ = new RoundButton(RoundButton::Kind::Lamp, 90, QColor(QStringLiteral("#0080ff")),
                                  QStringLiteral("USB"), QColor(Qt::white), usb_frame);
    usb_button_->setObjectName(QStringLiteral("usb_button"));
    place(inner, usb_button_, 0, 1, QStringLiteral("e"), {10, 0}, pad(0));
    auto_warn_button_ =
        new RoundButton(RoundButton::Kind::Lamp, 110, QColor(QStringLiteral("#404040")),
                        QStringLiteral("AUTO"), QColor(Qt::white), usb_frame);
    auto_warn_button_->setObjectName(QStringLiteral("auto_warn_button"));
    place(inner, auto_warn_button_, 0, 0, QStringLiteral("e"), pad(0), pad(0));
    place(grid, usb_frame, 8, 0, QStringLiteral("e"), pad(10), {0, 5}, 1, 4);
}

std::array<QString, 3> PositionPanel::position_texts() const {
    return {entries_[0]->text(), entries_[1]->text(), entries_[2]->text()};
}

void PositionPanel::show_position(qint64 steps) {
    last_pos_steps_ = steps;
    steps_value_->setText(QString::fromStdString(format_int(steps)));
    cm_value_->setText(QString::fromStdString(format_cm(steps_to_cm(steps))));
}

void PositionPanel::set_position_texts(const QStringList& texts) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        entries_[i]->clear();
        if (qsizetype(i) < texts.size())
            entries_[i]->insert(texts[qsizetype(i)]);
    }
    update_go_buttons();
}

void PositionPanel::show_usb_light(const LightLook& look) {
    show_light(usb_button_, look);
}

void PositionPanel::show_auto_light(const LightLook& look) {
    show_light(auto_warn_button_, look);
}

void PositionPanel::store(int index) {
    QLineEdit* entry = entries_[std::size_t(index)];
    entry->clear();
    entry->insert(QString::fromStdString(format_cm(steps_to_cm(last_pos_steps_))));
    update_go_buttons();
}

void PositionPanel::clear(int index) {
    entries_[std::size_t(index)]->clear();
    update_go_buttons();
}

void PositionPanel::go(int index) {
    const std::string text(trim(entries_[std::size_t(index)]->text().toStdString()));
    if (text.empty())
        return;
    const auto cm = parse_number_text(text);
    const auto steps = cm ? cm_to_steps(*cm) : std::nullopt;
    if (!steps) {
        show_message(dialogs_, window(), MessageId::PosUngueltig);
        return;
    }
    emit go_requested(*steps);
}

void PositionPanel::update_go_buttons() {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        go_buttons_[i]->setEnabled(
            parse_number_text(entries_[i]->text().toStdString()).has_value());
}

} // namespace zachs
