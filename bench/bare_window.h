// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The floor of the start-up figures: a bare Qt Widgets main window with the
// panel's title and six empty group boxes in a grid, captioned as the panel's
// panels are. No style, no fonts, no logo, no translations.

#include <QGridLayout>
#include <QGroupBox>
#include <QMainWindow>
#include <QString>
#include <QWidget>

#include <memory>

namespace zachs::bench {

inline std::unique_ptr<QMainWindow> bare_window() {
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle(QStringLiteral("Z-Achse Steuerung"));
    auto* central = new QWidget(window.get());
    auto* grid = new QGridLayout(central);
    const char* const captions[] = {"Verbindung",         "Status",    "Projekt / Datei",
                                    "LEDs (GUI-Anzeige)", "Steuerung", "Achse / Position"};
    int n = 0;
    for (const char* caption : captions) {
        grid->addWidget(new QGroupBox(QString::fromUtf8(caption), central), n / 2, n % 2);
        ++n;
    }
    window->setCentralWidget(central);
    return window;
}

} // namespace zachs::bench
