// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// The catalogue of the panel's message boxes: every entry with its id, kind,
// title and text exactly as the operator reads it (the manual describes each),
// the parts that vary filled in once and as they came, and the boxes shown
// through the dialogs seam.

#include "gui/messages.h"
#include "testkit/gui_helpers.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QWidget>

using namespace zachs;
using namespace zachs::testkit;

Q_DECLARE_METATYPE(zachs::MessageKind)
Q_DECLARE_METATYPE(zachs::MessageId)

class TestMessages : public QObject {
    Q_OBJECT
private slots:
    // The whole catalogue, in its order: a new message box needs a row here.
    void catalogue_data() {
        QTest::addColumn<MessageId>("key");
        QTest::addColumn<MessageKind>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const auto error = MessageKind::Error;
        const auto warning = MessageKind::Warning;
        const auto information = MessageKind::Information;
        QTest::newRow("kein-port") << MessageId::KeinPort << error << "Fehler"
                                   << QStringLiteral("Bitte einen seriellen Port auswählen.");
        QTest::newRow("port-fehler") << MessageId::PortFehler << error << "Fehler"
                                     << QStringLiteral("Konnte Port %1 nicht öffnen:\n%2");
        QTest::newRow("not-homed")
            << MessageId::NotHomed << warning << "Referenzfahrt erforderlich"
            << QStringLiteral("Der Controller meldet: NOT_HOMED.\n\nIch starte jetzt automatisch "
                              "die Referenzfahrt (HOME).\nSobald wieder STATE_NORMAL erreicht "
                              "ist,\nwird die gewünschte Position automatisch angefahren.");
        QTest::newRow("nicht-verbunden")
            << MessageId::NichtVerbunden << warning << "Nicht verbunden"
            << "Bitte zuerst mit dem Controller verbinden.";
        QTest::newRow("controller-fehler")
            << MessageId::ControllerFehler << error << "Controller-Fehler"
            << "%1";
        QTest::newRow("speichern-referenz")
            << MessageId::SpeichernReferenz << warning << "Referenzfahrt erforderlich"
            << QStringLiteral("Zum Speichern bitte zuerst HOME ausführen und abwarten, bis wieder "
                              "STATE_NORMAL erreicht ist.");
        QTest::newRow("speed-ungueltig")
            << MessageId::SpeedUngueltig << error << "Fehler"
            << QStringLiteral("Bitte eine gültige Zahl für cm/s eingeben.");
        QTest::newRow("pos-ungueltig") << MessageId::PosUngueltig << error << "Fehler"
                                       << QStringLiteral("Bitte eine gültige Zahl in cm eingeben.");
        QTest::newRow("speichern-fehler") << MessageId::SpeichernFehler << error << "Fehler"
                                          << "Projekt konnte nicht gespeichert werden:\n%1";
        QTest::newRow("gespeichert") << MessageId::Gespeichert << information << "Gespeichert"
                                     << "Projekt gespeichert:\n%1";
        QTest::newRow("laden-fehler") << MessageId::LadenFehler << error << "Fehler"
                                      << "Projekt konnte nicht geladen werden:\n%1";
        QTest::newRow("geladen") << MessageId::Geladen << information << "Geladen"
                                 << "Projekt geladen:\n%1";
        QTest::newRow("handbuch-fehlt")
            << MessageId::HandbuchFehlt << information << "Bedienungsanleitung"
            << "Die Bedienungsanleitung wurde auf diesem Rechner nicht gefunden.\n"
               "Sie steht zum Herunterladen bereit unter:\n%1";
    }
    void catalogue() {
        QFETCH(MessageId, key);
        QFETCH(MessageKind, kind);
        QFETCH(QString, title);
        QFETCH(QString, text);
        const MessageSpec& spec = message_spec(key);
        QCOMPARE(spec.key, key);
        QCOMPARE(QString::fromLatin1(spec.id), QString::fromLatin1(QTest::currentDataTag()));
        QCOMPARE(spec.kind, kind);
        QCOMPARE(spec.title, title);
        QCOMPARE(spec.text, text);
        // The row's place in the table is the entry's place in the list.
        const auto& all = all_messages();
        const auto index = static_cast<std::size_t>(key);
        QVERIFY(index < all.size());
        QCOMPARE(&all[index], &spec);
    }

    // Nothing in the list that the table above does not name, ids unique and
    // plain ASCII (lower case, digits, '-'), every entry at the place of its key.
    void list_complete() {
        const auto& all = all_messages();
        QCOMPARE(int(all.size()), 13);
        static const QRegularExpression plain(QStringLiteral("^[a-z0-9]+(-[a-z0-9]+)*$"));
        QSet<QString> ids;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const QString id = QString::fromLatin1(all[i].id);
            QVERIFY2(plain.match(id).hasMatch(), qPrintable(id));
            QVERIFY2(!ids.contains(id), qPrintable(id));
            ids.insert(id);
            QCOMPARE(static_cast<std::size_t>(all[i].key), i);
            QVERIFY(!all[i].title.isEmpty());
            QVERIFY(!all[i].text.isEmpty());
        }
    }

    // Filled in once: what is filled in is never read for placeholders again, and
    // markup or line breaks in it stay as they came.
    void fill_data() {
        QTest::addColumn<MessageId>("key");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("port and cause")
            << MessageId::PortFehler << QStringList{"/dev/ttyUSB0", "Zugriff verweigert"}
            << QStringLiteral("Konnte Port /dev/ttyUSB0 nicht öffnen:\nZugriff verweigert");
        QTest::newRow("placeholders in the port name")
            << MessageId::PortFehler << QStringList{"COM%2", "%1 belegt"}
            << QStringLiteral("Konnte Port COM%2 nicht öffnen:\n%1 belegt");
        QTest::newRow("controller line as it came")
            << MessageId::ControllerFehler << QStringList{"ERR;<b>LIMIT</b>;%1&amp;"}
            << "ERR;<b>LIMIT</b>;%1&amp;";
        QTest::newRow("empty controller line")
            << MessageId::ControllerFehler << QStringList{""} << "";
        QTest::newRow("path with a line break")
            << MessageId::Gespeichert << QStringList{"/tmp/a\nb %1.json"}
            << "Projekt gespeichert:\n/tmp/a\nb %1.json";
        QTest::newRow("cause with several lines")
            << MessageId::LadenFehler << QStringList{"Zeile 1\nZeile 2"}
            << "Projekt konnte nicht geladen werden:\nZeile 1\nZeile 2";
        QTest::newRow("address") << MessageId::HandbuchFehlt
                                 << QStringList{"https://www.vantrel.example"}
                                 << "Die Bedienungsanleitung wurde auf diesem Rechner nicht "
                                    "gefunden.\nSie steht zum Herunterladen bereit unter:\n"
                                    "https://www.vantrel.example";
        QTest::newRow("no placeholder, argument left over")
            << MessageId::KeinPort << QStringList{"x"}
            << QStringLiteral("Bitte einen seriellen Port auswählen.");
        QTest::newRow("missing argument stays visible")
            << MessageId::PortFehler << QStringList{"COM3"}
            << QStringLiteral("Konnte Port COM3 nicht öffnen:\n%2");
    }
    void fill() {
        QFETCH(MessageId, key);
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        QCOMPARE(fill_message(message_spec(key), args), expected);
    }

    // The fixed parts the manual must hold: cut at the placeholders and the line
    // breaks.
    void parts_data() {
        QTest::addColumn<MessageId>("key");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one line") << MessageId::NichtVerbunden
                                  << QStringList{"Bitte zuerst mit dem Controller verbinden."};
        QTest::newRow("two placeholders")
            << MessageId::PortFehler << QStringList{"Konnte Port", "nicht öffnen:"};
        QTest::newRow("only a placeholder") << MessageId::ControllerFehler << QStringList{};
        QTest::newRow("empty line between")
            << MessageId::NotHomed
            << QStringList{"Der Controller meldet: NOT_HOMED.",
                           "Ich starte jetzt automatisch die Referenzfahrt (HOME).",
                           "Sobald wieder STATE_NORMAL erreicht ist,",
                           QStringLiteral("wird die gewünschte Position automatisch angefahren.")};
        QTest::newRow("address at the end")
            << MessageId::HandbuchFehlt
            << QStringList{"Die Bedienungsanleitung wurde auf diesem Rechner nicht gefunden.",
                           "Sie steht zum Herunterladen bereit unter:"};
    }
    void parts() {
        QFETCH(MessageId, key);
        QFETCH(QStringList, expected);
        QCOMPARE(fixed_parts(message_spec(key)), expected);
    }

    // Every entry reaches the seam with its kind, its title and its filled text.
    void shown_through_seam() {
        RecordingDialogs dialogs;
        QWidget parent;
        const QStringList args{"<i>eins</i>", "zwei %1"};
        for (const MessageSpec& spec : all_messages())
            show_message(dialogs, &parent, spec.key, args);
        QCOMPARE(dialogs.messages.size(), qsizetype(all_messages().size()));
        for (std::size_t i = 0; i < all_messages().size(); ++i) {
            const MessageSpec& spec = all_messages()[i];
            const ShownMessage& shown = dialogs.messages[qsizetype(i)];
            QCOMPARE(shown.kind, spec.kind);
            QCOMPARE(shown.title, spec.title);
            QCOMPARE(shown.text, fill_message(spec, args));
        }
        QCOMPARE(dialogs.messages[int(MessageId::PortFehler)].text,
                 QStringLiteral("Konnte Port <i>eins</i> nicht öffnen:\nzwei %1"));
        QVERIFY(dialogs.urls.isEmpty());
    }
};

QTEST_MAIN(TestMessages)
#include "test_messages.moc"
