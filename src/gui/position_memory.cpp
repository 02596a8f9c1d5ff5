// The three position memories: store the live position, clear, drive to it. A go
// button is enabled only while its field holds a readable number.

#include "core/units.h"
#include "gui/theme.h"
#include "gui/zachs_gui.h"
#include "widgets/grid_place.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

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
} // namespace

void ZAchsGUI::build_position_rows(QGridLayout* grid) {
    place(grid, new QLabel(QStringLiteral("Positionsspeicher (cm):")), 2, 0, QStringLiteral("w"),
          pad(5), {10, 4});
    const char* headers[4] = {"Wert", "Merken", "Löschen", "Fahren"};
    for (int c = 1; c <= 4; ++c)
        place(grid, new QLabel(QString::fromUtf8(headers[c - 1])), 2, c, QStringLiteral("w"),
              pad(5), {0, 4});

    QLineEdit** entries[3] = {&pos1_entry, &pos2_entry, &pos3_entry};
    QPushButton** go_buttons[3] = {&btn_go_pos1, &btn_go_pos2, &btn_go_pos3};
    void (ZAchsGUI::*store[3])() = {&ZAchsGUI::set_pos1, &ZAchsGUI::set_pos2, &ZAchsGUI::set_pos3};
    void (ZAchsGUI::*clear[3])() = {&ZAchsGUI::clear_pos1, &ZAchsGUI::clear_pos2,
                                    &ZAchsGUI::clear_pos3};
    void (ZAchsGUI::*go[3])() = {&ZAchsGUI::go_pos1, &ZAchsGUI::go_pos2, &ZAchsGUI::go_pos3};

    for (int i = 0; i < 3; ++i) {
        const int row = 3 + i;
        const QString n = QString::number(i + 1);
        place(grid, new QLabel(QStringLiteral("Pos %1:").arg(n)), row, 0, QStringLiteral("w"),
              pad(5), pad(2));

        auto* entry = new QLineEdit();
        entry->setObjectName(QStringLiteral("pos%1_entry").arg(n));
        entry->setFixedWidth(entry->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 10 + 12);
        *entries[i] = entry;
        place(grid, entry, row, 1, QStringLiteral("w"), pad(5), pad(2));

        auto* store_btn = new QPushButton(QStringLiteral("Merken"));
        store_btn->setObjectName(QStringLiteral("btn_set_pos%1").arg(n));
        connect(store_btn, &QPushButton::clicked, this, store[i]);
        place(grid, store_btn, row, 2, QStringLiteral("we"), pad(5), pad(2));

        auto* clear_btn = new QPushButton(QString::fromUtf8("\U0001F5D1"));
        clear_btn->setObjectName(QStringLiteral("btn_clear_pos%1").arg(n));
        clear_btn->setProperty(STYLE_VARIANT_PROPERTY, TRASH_BUTTON_STYLE);
        clear_btn->setAccessibleName(QStringLiteral("Pos %1 löschen").arg(n));
        connect(clear_btn, &QPushButton::clicked, this, clear[i]);
        place(grid, clear_btn, row, 3, QStringLiteral("we"), pad(5), pad(2));

        auto* go_btn = new QPushButton(QStringLiteral("Fahren"));
        go_btn->setObjectName(QStringLiteral("btn_go_pos%1").arg(n));
        *go_buttons[i] = go_btn;
        connect(go_btn, &QPushButton::clicked, this, go[i]);
        place(grid, go_btn, row, 4, QStringLiteral("we"), pad(5), pad(2));
    }

    // A key released in any position field re-evaluates all three go buttons.
    for (QLineEdit* entry : {pos1_entry, pos2_entry, pos3_entry})
        entry->installEventFilter(new KeyReleaseWatcher(entry, [this] { _update_go_buttons(); }));
    _update_go_buttons();
}

namespace {
void store_position(QLineEdit* entry, std::int64_t steps) {
    entry->clear();
    entry->insert(QString::fromStdString(format_cm(steps_to_cm(steps))));
}
} // namespace

void ZAchsGUI::set_pos1() {
    store_position(pos1_entry, last_pos_steps);
    _update_go_buttons();
}
void ZAchsGUI::set_pos2() {
    store_position(pos2_entry, last_pos_steps);
    _update_go_buttons();
}
void ZAchsGUI::set_pos3() {
    store_position(pos3_entry, last_pos_steps);
    _update_go_buttons();
}

void ZAchsGUI::clear_pos1() {
    pos1_entry->clear();
    _update_go_buttons();
}
void ZAchsGUI::clear_pos2() {
    pos2_entry->clear();
    _update_go_buttons();
}
void ZAchsGUI::clear_pos3() {
    pos3_entry->clear();
    _update_go_buttons();
}

void ZAchsGUI::_update_go_buttons() {
    auto is_valid_cm = [](const QLineEdit* entry) {
        return parse_number_text(entry->text().toStdString()).has_value();
    };
    const std::pair<QLineEdit*, QPushButton*> memories[3] = {
        {pos1_entry, btn_go_pos1}, {pos2_entry, btn_go_pos2}, {pos3_entry, btn_go_pos3}};
    for (const auto& [entry, button] : memories) {
        if (!entry || !button)
            continue;
        button->setEnabled(is_valid_cm(entry));
    }
}

void ZAchsGUI::go_pos1() {
    _go_to_entry(pos1_entry);
}
void ZAchsGUI::go_pos2() {
    _go_to_entry(pos2_entry);
}
void ZAchsGUI::go_pos3() {
    _go_to_entry(pos3_entry);
}

} // namespace zachs
