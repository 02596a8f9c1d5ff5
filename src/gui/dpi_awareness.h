// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The one Windows call at start: the panel declares itself aware of the system's
// DPI setting, before QApplication exists, so Windows does not stretch its window
// as a bitmap.

namespace zachs {

// Calls SetProcessDpiAwareness(PROCESS_SYSTEM_DPI_AWARE) from shcore.dll when
// there is one. Every failure (no shcore, no such function, the awareness set
// already) is ignored. Returns true when the call was made and succeeded; false
// on every other system.
bool declare_dpi_awareness();

} // namespace zachs
