// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// Where the operator's manual is looked for, given the program's folder:
//
//   <folder>/Bedienungsanleitung.pdf                            beside the program
//       (the Windows zip and installer, and the build tree)
//   <folder>/../share/doc/zachs-panel/Bedienungsanleitung.pdf   the Debian package
//       and an install by CMake (<prefix>/bin beside <prefix>/share)
//   <folder>/../share/doc/zachs-panel/html/index.html           the same as HTML,
//       for when the PDF is missing
//
// Plain path text, joined with '/' (the separator Qt uses on every system); the
// caller opens the first that is a regular file.

#include <string>
#include <string_view>
#include <vector>

namespace zachs {

// The manual's file name, beside the program and in the documentation folder.
inline constexpr std::string_view MANUAL_PDF_NAME = "Bedienungsanleitung.pdf";
// The documentation folder, seen from the program's folder.
inline constexpr std::string_view MANUAL_DOC_FOLDER = "../share/doc/zachs-panel";
// The HTML manual's first page inside the documentation folder.
inline constexpr std::string_view MANUAL_HTML_INDEX = "html/index.html";

// The candidates in the order they are tried. Separators at the end of `folder`
// ('/' or '\\') are not doubled; an empty folder (no program folder known) gives
// no candidate at all, never a path from the root.
std::vector<std::string> manual_candidates(std::string_view program_folder);

} // namespace zachs
