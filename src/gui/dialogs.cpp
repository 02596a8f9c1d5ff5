// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "gui/dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace zachs {

void Dialogs::message(QWidget* parent, MessageKind kind, const QString& title,
                      const QString& text) {
    QMessageBox::Icon icon = QMessageBox::Information;
    if (kind == MessageKind::Error)
        icon = QMessageBox::Critical;
    else if (kind == MessageKind::Warning)
        icon = QMessageBox::Warning;
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setObjectName(QString::fromLatin1(MESSAGE_OBJECT_NAME));
    // Causes, paths and controller lines are shown as they came, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

namespace {
QString run_file_dialog(QWidget* parent, const QString& title, const QStringList& filters,
                        QFileDialog::AcceptMode mode, const QString& default_suffix) {
    QFileDialog dialog(parent, title);
    dialog.setObjectName(QString::fromLatin1(Dialogs::FILE_DIALOG_OBJECT_NAME));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    if (!default_suffix.isEmpty())
        dialog.setDefaultSuffix(default_suffix);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}
} // namespace

QString Dialogs::open_file(QWidget* parent, const QString& title, const QStringList& filters) {
    return run_file_dialog(parent, title, filters, QFileDialog::AcceptOpen, QString());
}

QString Dialogs::save_file(QWidget* parent, const QString& title, const QStringList& filters,
                           const QString& default_suffix) {
    return run_file_dialog(parent, title, filters, QFileDialog::AcceptSave, default_suffix);
}

void Dialogs::open_url(const QString& url) {
    QDesktopServices::openUrl(QUrl(url));
}

QString file_address(const QString& local_path) {
    return QUrl::fromLocalFile(local_path).toString(QUrl::FullyEncoded);
}

} // namespace zachs
