// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "gui/qt_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace zachs {

namespace {
// Loads the catalogues of QT_CATALOGUES found in `dir`; returns their names.
QStringList install_from(QCoreApplication& app, const QString& dir) {
    QStringList loaded;
    for (const QStringList& choices : QT_CATALOGUES) {
        for (const QString& catalogue : choices) {
            // The translator lives as long as the application.
            auto* translator = new QTranslator(&app);
            if (translator->load(catalogue, dir) &&
                QCoreApplication::installTranslator(translator)) {
                loaded << catalogue;
                break;
            }
            delete translator;
        }
    }
    return loaded;
}
} // namespace

QStringList install_qt_translations(QCoreApplication& app, const QString& folder) {
    if (!folder.isEmpty())
        return install_from(app, folder);
    const QStringList loaded =
        install_from(app, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!loaded.isEmpty())
        return loaded;
    // The Windows folder keeps them in "translations" beside the program. Qt's own
    // folder is that one only while Qt takes the program's folder as its prefix
    // (Qt6Core.dll beside the program, no qt.conf naming another place).
    return install_from(
        app, QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")));
}

} // namespace zachs
