/*
 * Records each message and file request before anything else happens, then passes messages to a
 * callback or a real box and answers file requests from a queue, oldest answer first, or with an
 * empty string.
 */
#include "gui_helpers.h"

#include <QMessageBox>
#include <QTimer>

namespace zachs::test {

void RecordingDialogs::message(QWidget* parent, MessageKind kind, const QString& title,
                               const QString& text) {
    messages.append({kind, title, text});
    if (during_message)
        during_message(messages.last());
    if (real_modal_ms > 0) {
        QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
        // Armed before exec(), which blocks in its own event loop until accept() ends it.
        QTimer::singleShot(real_modal_ms, &box, &QMessageBox::accept);
        box.exec();
    }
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

} // namespace zachs::test
