// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "core/manual_paths.h"

#include <initializer_list>

namespace zachs {

std::vector<std::string> manual_candidates(std::string_view program_folder) {
    if (program_folder.empty())
        return {};
    // "/" stays the root: without its separator it is "", and every candidate
    // below begins with one.
    std::string_view folder = program_folder;
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.remove_suffix(1);
    const auto join = [&folder](std::initializer_list<std::string_view> parts) {
        std::string path(folder);
        for (const std::string_view part : parts) {
            path += '/';
            path += part;
        }
        return path;
    };
    return {join({MANUAL_PDF_NAME}), join({MANUAL_DOC_FOLDER, MANUAL_PDF_NAME}),
            join({MANUAL_DOC_FOLDER, MANUAL_HTML_INDEX})};
}

} // namespace zachs
