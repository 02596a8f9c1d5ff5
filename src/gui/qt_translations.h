// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// Qt's own texts in German: the file dialogs, the context menus of text fields,
// the standard buttons and the causes Qt gives for file and port errors. The
// panel is German only, so the catalogues are loaded whatever the system's
// language is.

#include <QList>
#include <QStringList>

class QCoreApplication;

namespace zachs {

// The catalogues that are loaded when present, in this order, each with the one
// tried in its place when it is missing. "qt_de" names the catalogues of Qt's
// modules (Debian ships it with qtbase_de beside it; windeployqt merges the
// modules a program uses into it); the serial port's may stand on its own.
inline const QList<QStringList> QT_CATALOGUES = {
    {QStringLiteral("qt_de"), QStringLiteral("qtbase_de")},
    {QStringLiteral("qtserialport_de")},
};

// Loads Qt's German catalogues from Qt's translations folder into `app`, before
// any widget is built; when that folder has none of them, from the folder
// "translations" beside the program (the layout of the Windows folder). A missing
// or unreadable catalogue is skipped without a word. Returns the names of those
// loaded. `folder` replaces both folders when given.
QStringList install_qt_translations(QCoreApplication& app, const QString& folder = QString());

} // namespace zachs
