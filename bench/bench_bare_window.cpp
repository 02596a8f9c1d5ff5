// The floor for the start-up figure: a bare Qt Widgets main window with the
// panel's title and six empty group boxes in a grid, captioned as the panel's
// panels are. No style, no fonts, no logo, no translations. bench/run starts it
// beside zachs-panel, so what the panel costs on top of Qt itself is read as a
// ratio measured on the same X server in the same run.

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QMainWindow>
#include <QString>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Z-Achse Steuerung"));
    auto* central = new QWidget(&window);
    auto* grid = new QGridLayout(central);
    const char* const captions[] = {"Verbindung",         "Status",    "Projekt / Datei",
                                    "LEDs (GUI-Anzeige)", "Steuerung", "Achse / Position"};
    int n = 0;
    for (const char* caption : captions) {
        grid->addWidget(new QGroupBox(QString::fromUtf8(caption), central), n / 2, n % 2);
        ++n;
    }
    window.setCentralWidget(central);
    window.show();
    return app.exec();
}
