#pragma once
// The "Steuerung" panel: six round buttons. STOP, RESET and SERVICE send their
// command when pressed; AUF and AB jog while held (start on press, end on
// release, and a press that is lost ends like a release); HOME is reported to the
// main window, whose sequencer decides what it sends.

#include <QByteArray>
#include <QGroupBox>

namespace zachs {

class RoundButton;

class ControlPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit ControlPanel(QWidget* parent = nullptr);
    ~ControlPanel() override;

signals:
    // Bytes to send to the controller, in the order the operator caused them.
    void command(const QByteArray& bytes);
    void home_pressed();

private:
    QList<RoundButton*> buttons_;
};

} // namespace zachs
