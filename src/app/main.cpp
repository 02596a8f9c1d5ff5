// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// Entry point of the panel.

#include "gui/dpi_awareness.h"
#include "gui/qt_translations.h"
#include "gui/x11_key_repeat.h"
#include "gui/zachs_gui.h"
#include "link/serial_connection.h"

#include <QApplication>
#include <QPointer>

int main(int argc, char** argv) {
    // Before QApplication, which would otherwise choose the awareness itself.
    zachs::declare_dpi_awareness();
    QApplication app(argc, argv);
    // Before the window shows: on an X server a held key then repeats as presses
    // and sends one release, the moment it goes up. Elsewhere nothing changes.
    zachs::enable_detectable_key_repeat();
    // Qt's own texts (file dialogs, context menus, error causes) in German, before
    // the first widget exists.
    zachs::install_qt_translations(app);
    QPointer<zachs::ZAchsGUI> window = new zachs::ZAchsGUI();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    const int rc = app.exec();
    // The window waits for the receivers of its status queue as it goes; one that
    // did not end in time still may not outlive the application object. Nothing is
    // sent.
    delete window.data();
    zachs::SerialConnection::shutdown_all(500);
    return rc;
}
