// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "testkit/panel_fixture.h"

#include <QTest>

namespace zachs::testkit {

bool PanelFixture::open(Show show) {
    close();
    dialogs = std::make_unique<RecordingDialogs>();
    gui = std::make_unique<ZAchsGUI>(dialogs.get(), surroundings);
    if (show == Show::No)
        return true;
    gui->show();
    return QTest::qWaitForWindowExposed(gui.get());
}

void PanelFixture::close() {
    gui.reset();
    dialogs.reset();
}

} // namespace zachs::testkit
