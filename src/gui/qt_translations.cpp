#include "gui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace zachs {

QStringList install_qt_translations(QCoreApplication& app, const QString& folder) {
    const QString dir =
        folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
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

} // namespace zachs
