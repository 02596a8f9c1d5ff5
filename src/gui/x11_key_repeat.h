// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// Held keys on an X server. Without the keyboard extension's detectable
// auto-repeat the server sends every repeat of a held key as a release followed
// by a press with the same time stamp, and Qt takes such a pair for a real
// release and press when the press has not reached it yet (a busy GUI thread).
// With detectable auto-repeat the server sends a held key as repeated presses and
// one release when the key really goes up.

namespace zachs {

// Asks the X server, on the application's own connection, for detectable
// auto-repeat. Call it once the QApplication exists and before the first window
// shows. True when the server has switched it on; false on any other platform
// (Wayland, Windows, offscreen), in a build without X11 support, or when the
// server lacks the extension or refuses, which changes nothing else.
bool enable_detectable_key_repeat();

} // namespace zachs
