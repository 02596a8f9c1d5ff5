// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The "Status" panel: state, motion, fault and both end switches of the last
// status record, as texts.

#include <QGroupBox>

class QLabel;

namespace zachs {

struct StatusRecord;

class StatusPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit StatusPanel(QWidget* parent = nullptr);

public slots:
    void show_status(const zachs::StatusRecord& status);

private:
    QLabel* state_ = nullptr;
    QLabel* moving_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* end1_ = nullptr;
    QLabel* end2_ = nullptr;
};

} // namespace zachs
