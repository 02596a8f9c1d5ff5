// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The "Steuerung" panel: six round buttons. STOP, RESET and SERVICE send their
// command when pressed; AUF and AB jog while held (start on press, end on
// release, and a press that is lost ends like a release); HOME is reported to the
// main window, whose sequencer decides what it sends. Tab reaches the buttons in
// reading order, Space presses them.

#include <QByteArray>
#include <QGroupBox>

namespace zachs {

class RoundButton;

class ControlPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit ControlPanel(QWidget* parent = nullptr);
    ~ControlPanel() override;

public slots:
    // What a press of STOP sends, at once; a jog that is held is ended first, so
    // its release command goes out before the stop.
    void stop();

signals:
    // Bytes to send to the controller, in the order the operator caused them.
    void command(const QByteArray& bytes);
    void home_pressed();

private:
    QList<RoundButton*> buttons_;
};

} // namespace zachs
