#pragma once
// The "LEDs (GUI-Anzeige)" panel: the lamp canvas with its three captions.

#include <QGroupBox>

namespace zachs {

class LampCanvas;
struct LampFills;

class LedPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit LedPanel(QWidget* parent = nullptr);

public slots:
    void show_lamps(const zachs::LampFills& fills);

private:
    LampCanvas* canvas_ = nullptr;
};

} // namespace zachs
