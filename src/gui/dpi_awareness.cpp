// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "gui/dpi_awareness.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace zachs {

bool declare_dpi_awareness() {
#ifdef _WIN32
    // Looked up at run time: shcore.dll exists from Windows 8.1 on.
    HMODULE shcore = LoadLibraryW(L"shcore.dll");
    if (!shcore)
        return false;
    using SetAwareness = HRESULT(WINAPI*)(int);
    const auto fn = reinterpret_cast<SetAwareness>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
    // 1: PROCESS_SYSTEM_DPI_AWARE. The library stays loaded for the process.
    return fn && SUCCEEDED(fn(1));
#else
    return false;
#endif
}

} // namespace zachs
