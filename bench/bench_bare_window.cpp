// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// The floor for the start-up figure (bare_window.h). bench/run starts it
// beside zachs-panel, so what the panel costs on top of Qt itself is read as a
// ratio measured on the same X server in the same run.

#include "bare_window.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto window = zachs::bench::bare_window();
    window->show();
    return app.exec();
}
