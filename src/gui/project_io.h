// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// Reading a project file from disk, bounded: a file above the size limit is
// refused before it is read, and only regular files are opened.

#include "core/project_file.h"

#include <QString>

#include <variant>

namespace zachs {

// The loaded texts, or the cause (German, the operating system's words for a file
// that cannot be opened or read) to show after "Projekt konnte nicht geladen
// werden:\n".
std::variant<LoadedProject, QString> read_project_file(const QString& path);

} // namespace zachs
