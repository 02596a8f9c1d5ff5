// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "testkit/gui_helpers.h"

#include <QMessageBox>
#include <QTimer>

namespace zachs::testkit {

void RecordingDialogs::message(QWidget* parent, MessageKind kind, const QString& title,
                               const QString& text) {
    messages.append({kind, title, text});
    if (during_message)
        during_message(messages.last());
    if (real_modal_ms > 0) {
        QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
        QTimer::singleShot(real_modal_ms, Qt::PreciseTimer, &box, &QMessageBox::accept);
        opened_at.push_back(std::chrono::steady_clock::now());
        box.exec();
        closed_at.push_back(std::chrono::steady_clock::now());
    }
}

QStringList RecordingDialogs::titles() const {
    QStringList out;
    for (const ShownMessage& m : messages)
        out << m.title;
    return out;
}

QStringList RecordingDialogs::texts() const {
    QStringList out;
    for (const ShownMessage& m : messages)
        out << m.text;
    return out;
}

QString RecordingDialogs::open_file(QWidget*, const QString& title, const QStringList& filters) {
    file_dialogs.append({title, filters, QString()});
    return open_answers.isEmpty() ? QString() : open_answers.takeFirst();
}

QString RecordingDialogs::save_file(QWidget*, const QString& title, const QStringList& filters,
                                    const QString& default_suffix) {
    file_dialogs.append({title, filters, default_suffix});
    return save_answers.isEmpty() ? QString() : save_answers.takeFirst();
}

} // namespace zachs::testkit

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

namespace zachs::testkit {

ModalDriver::ModalDriver() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
    timer_.start(20);
}

void ModalDriver::look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        MessageKind kind = MessageKind::Information;
        if (box->icon() == QMessageBox::Critical)
            kind = MessageKind::Error;
        else if (box->icon() == QMessageBox::Warning)
            kind = MessageKind::Warning;
        messages.append({kind, box->windowTitle(), box->text()});
        box->accept();
        return;
    }
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        file_dialog_titles << dialog->windowTitle();
        file_dialog_filters = dialog->nameFilters();
        const QString answer = file_answers.isEmpty() ? QString() : file_answers.takeFirst();
        if (answer.isEmpty()) {
            dialog->reject();
            return;
        }
        // Type the name where the operator types it, and press Return.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            name->setText(answer);
            QTest::keyClick(name, Qt::Key_Return);
        } else {
            dialog->selectFile(answer);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }
    }
}

} // namespace zachs::testkit
