// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "testkit/hold_up.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace zachs::testkit {

void hold_up(QThread* receiver, int ms) {
    auto* blocker = new QObject();
    blocker->moveToThread(receiver);
    QObject::connect(receiver, &QThread::finished, blocker, &QObject::deleteLater);
    QMetaObject::invokeMethod(
        blocker, [ms] { QThread::msleep(ulong(ms)); }, Qt::QueuedConnection);
}

} // namespace zachs::testkit
