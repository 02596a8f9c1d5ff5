// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// Holds up a thread, as when it gets no CPU for a while.

class QThread;

namespace zachs::testkit {

// Keeps a receiver thread busy for `ms` before it gets to what is handed to it
// afterwards, as when it gets no CPU for a while.
void hold_up(QThread* receiver, int ms);

} // namespace zachs::testkit
