// Menu bar, about dialog and the logo images.

#include "gui/theme.h"
#include "gui/zachs_gui.h"
#include "widgets/grid_place.h"
#include "widgets/settings.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>

// Registers the compiled-in logo (assets/zachs_logo.qrc). zachs_gui is a static
// library: this reference is what links the resource into the program. Qt's
// macro has to stand outside any namespace.
static void register_logo_resource() {
    Q_INIT_RESOURCE(zachs_logo);
}

namespace zachs {

namespace {
// A label that reports a left press, for the web link.
class LinkLabel : public QLabel {
public:
    LinkLabel(const QString& text, std::function<void()> on_press)
        : QLabel(text), on_press_(std::move(on_press)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            on_press_();
        QLabel::mousePressEvent(event);
    }

private:
    std::function<void()> on_press_;
};

QFont arial(int points, bool bold) {
    QFont f(QStringLiteral("Arial"), points);
    f.setBold(bold);
    return f;
}
} // namespace

QPoint centred_over(const QRect& main_area, const QSize& dialog) {
    const int x = main_area.x() + main_area.width() / 2 - dialog.width() / 2;
    const int y = main_area.y() + main_area.height() / 2 - dialog.height() / 2;
    return {std::max(0, x), std::max(0, y)};
}

QImage subsample_by_4(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = (image.width() + 3) / 4;
    const int h = (image.height() + 3) / 4;
    QImage small(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            small.setPixel(x, y, image.pixel(x * 4, y * 4));
    return small;
}

void ZAchsGUI::create_menubar() {
    QMenuBar* bar = menuBar();
    // The menu bar keeps the platform's colours, not the window's blue.
    QPalette platform = QApplication::palette(bar);
    platform.setResolveMask(~QPalette::ResolveMask(0));
    bar->setPalette(platform);
    QMenu* file = bar->addMenu(QStringLiteral("Datei"));
    file->setObjectName(QStringLiteral("menu_datei"));
    file->addAction(QStringLiteral("Datei laden"), this, &ZAchsGUI::load_project);
    file->addAction(QStringLiteral("Speichern"), this, &ZAchsGUI::save_project);
    file->addAction(QStringLiteral("Speichern unter"), this, &ZAchsGUI::save_project_as);
    file->addSeparator();
    // Leaves the event loop at once; unlike quit(), exit() does not close the
    // windows first, so nothing runs on the way out.
    file->addAction(QStringLiteral("Beenden"), qApp, [] { QCoreApplication::exit(0); });
    QMenu* info = bar->addMenu(QStringLiteral("Info"));
    info->setObjectName(QStringLiteral("menu_info"));
    info->addAction(QStringLiteral("Programm-Info"), this, &ZAchsGUI::show_about);
}

void ZAchsGUI::load_logo() {
    // A zachs_logo.png in the working directory replaces the compiled-in logo.
    QImage image;
    if (!image.load(QString::fromLatin1(LOGO_FILE_NAME), "PNG") || image.isNull()) {
        static const bool registered = (register_logo_resource(), true);
        Q_UNUSED(registered);
        image = QImage(QString::fromLatin1(LOGO_RESOURCE), "PNG");
    }
    if (image.isNull()) {
        logo_img_200_.reset();
        logo_img_small_.reset();
        return;
    }
    logo_img_200_ = image;
    logo_img_small_ = subsample_by_4(image);
}

void ZAchsGUI::show_about() {
    const int padding = S(18);
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("about_dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Über"));
    dialog->setAutoFillBackground(true);
    // Classic widgets: they set their own colours, not the panel's theme.
    // The panel's styles first, so that the dialog's own rules come after them.
    dialog->setStyleSheet(panel_style_sheet() +
                          QStringLiteral("QDialog, QFrame#about_content { background: %1; }"
                                         "QLabel { background: %1; color: white; }")
                              .arg(THEME_WINDOW_BG));
    // Input of the whole application goes to the dialog while it is open.
    dialog->setWindowModality(Qt::ApplicationModal);

    auto* outer = new QGridLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    auto* content = new QFrame();
    content->setObjectName(QStringLiteral("about_content"));
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    outer->addWidget(content, 0, 0);
    outer->itemAtPosition(0, 0)->widget()->setContentsMargins(padding, padding, padding, padding);

    if (logo_img_200_) {
        auto* logo = new QLabel();
        logo->setObjectName(QStringLiteral("about_logo"));
        logo->setPixmap(QPixmap::fromImage(*logo_img_200_));
        place(grid, logo, 0, 0, QStringLiteral("nw"), {0, padding}, pad(0), 5, 1);
    }
    auto text_row = [&](int row, QLabel* label, const QFont& font, Pad pady, const char* name) {
        label->setObjectName(QString::fromLatin1(name));
        label->setFont(font);
        place(grid, label, row, 1, QStringLiteral("w"), pad(0), pady);
    };
    text_row(0, new QLabel(APP_TITLE), arial(UI_FONT_SIZE_PT + 6, true), pad(0), "about_title");
    text_row(1, new QLabel(APP_FILENAME), arial(UI_FONT_SIZE_PT, false), {S(6), 0},
             "about_filename");
    text_row(2, new QLabel(QStringLiteral("Version: ") + APP_VERSION),
             arial(UI_FONT_SIZE_PT, false), pad(0), "about_version");
    text_row(3, new QLabel(QStringLiteral("Entwickelt von ") + APP_AUTHOR),
             arial(UI_FONT_SIZE_PT, false), {S(10), 0}, "about_author");
    auto* link = new LinkLabel(APP_URL, [this] { dialogs_->open_url(APP_URL); });
    link->setStyleSheet(QStringLiteral("color: %1;").arg(THEME_LINK));
    link->setCursor(Qt::PointingHandCursor);
    text_row(4, link, arial(UI_FONT_SIZE_PT, false), pad(0), "about_link");

    auto* separator = new QFrame();
    separator->setObjectName(QStringLiteral("about_separator"));
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("background: %1;").arg(THEME_TEXT));
    place(outer, separator, 1, 0, QStringLiteral("we"), pad(padding), pad(0));

    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("about_ok"));
    ok->setFlat(true);
    ok->setFont(arial(UI_FONT_SIZE_PT, true));
    ok->setStyleSheet(QStringLiteral("QPushButton { background: #6e87ad; color: white; border: 0;"
                                     " padding: %1px %2px; }")
                          .arg(S(6))
                          .arg(S(18)));
    connect(ok, &QPushButton::clicked, dialog, &QDialog::close);
    place(outer, ok, 2, 0, QStringLiteral("e"), pad(padding), {S(12), padding});

    // Size known, then centre over the main window (inner area, halves rounded down).
    dialog->adjustSize();
    dialog->move(centred_over(geometry(), dialog->size()));
    dialog->show();
    ok->setFocus();
}

} // namespace zachs
