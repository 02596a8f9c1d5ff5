// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The panel as a test starts it: a main window whose dialogs seam is a
// RecordingDialogs, optionally shown. open() in a test's init(), close() in its
// cleanup(); the test reaches both parts through the two public pointers.

#include "gui/zachs_gui.h"
#include "testkit/gui_helpers.h"
#include "testkit/panel_face.h"

#include <memory>

namespace zachs::testkit {

class PanelFixture {
public:
    enum class Show { No, Yes };

    ~PanelFixture() { close(); }

    // Creates fresh dialogs and a window on them (closing any earlier ones). With
    // Show::Yes the window is shown; the result is false when it was not exposed
    // in time.
    [[nodiscard]] bool open(Show show = Show::No);
    // Destroys the window first, then its dialogs.
    void close();

    // What the next window is built with.
    Surroundings surroundings;
    std::unique_ptr<RecordingDialogs> dialogs;
    std::unique_ptr<ZAchsGUI> gui;
};

} // namespace zachs::testkit
