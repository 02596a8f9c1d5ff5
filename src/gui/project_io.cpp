// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "gui/project_io.h"

#include <QFile>
#include <QFileInfo>

namespace zachs {

std::variant<LoadedProject, QString> read_project_file(const QString& path) {
    QFile file(path);
    // Only a regular file: a device or a pipe could deliver without end, or block.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return QStringLiteral("Die Datei ist keine gewöhnliche Datei.");
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    // The size first: a larger file is not read at all. At most one byte more than
    // the limit is read, in case the file grows meanwhile.
    if (quint64(file.size()) > PROJECT_FILE_MAX_BYTES)
        return QString::fromStdString(project_too_large_cause(quint64(file.size())));
    const QByteArray bytes = file.read(qint64(PROJECT_FILE_MAX_BYTES) + 1);
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    auto result = read_project(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (auto* cause = std::get_if<std::string>(&result))
        return QString::fromStdString(*cause);
    return std::move(std::get<LoadedProject>(result));
}

} // namespace zachs
