// SPDX-License-Identifier: GPL-3.0-or-later
// The message edit dialog over a signal database: the message's name beside
// the identifier, its signals' values edited in place writing the data bytes,
// bytes typed changing the signals, a value the signal cannot hold refused,
// and a message picked by name filling the frame (a CAN FD one its long frame).

#include "generator/editmessageunit.h"
#include "generator/generatorlist.h"
#include "generator/messagesignalsunit.h"
#include "signals/signaldatabases.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

class MessageSignalsTest : public QObject {
    Q_OBJECT

    TSignalDatabases m_databases;

    static QStringList column(const TEditMessageDialog &dialog, int column)
    {
        QStringList texts;
        const QTableWidget *table = dialog.grpBoxSignals->tblSignals;
        for (int row = 0; row < table->rowCount(); ++row) {
            if (auto *choice = qobject_cast<QComboBox *>(table->cellWidget(row, column)))
                texts.append(choice->currentText());
            else
                texts.append(table->item(row, column)->text());
        }
        return texts;
    }
    static QString bytes(const TEditMessageDialog &dialog)
    {
        QStringList texts;
        for (int i = 0; i < 8; ++i)
            texts.append(dialog.EdtData[size_t(i)]->text());
        return texts.join(QLatin1Char(' '));
    }
    static TTreeData body()
    {
        TTreeData entry;
        entry.msg.id = 0x200;
        entry.msg.dlc = 4;
        const uint8_t data[] = {0x12, 0x34, 0x01, 0x01};
        std::copy(std::begin(data), std::end(data), entry.msg.data);
        return entry;
    }

private Q_SLOTS:
    void initTestCase() { m_databases.Load({QStringLiteral(TEST_DATA_DIR "/vehicle.dbc")}, {}); }

    void withoutDatabasesTheDialogIsAsBefore()
    {
        TEditMessageDialog dialog;
        dialog.LoadFromData(body());
        QVERIFY(dialog.grpBoxSignals->isHidden());
        QVERIFY(dialog.LblMessageName->text().isEmpty());
    }

    void signalValuesAndBytesFollowEachOther()
    {
        TEditMessageDialog dialog;
        dialog.SetDatabases(&m_databases.Set());
        dialog.LoadFromData(body());
        QVERIFY(!dialog.grpBoxSignals->isHidden());
        QVERIFY(dialog.height() >= TEditMessageDialog().height() + dialog.grpBoxSignals->sizeHint().height());
        QCOMPARE(dialog.LblMessageName->text(), QStringLiteral("Body"));
        QCOMPARE(column(dialog, TMessageSignalsBox::ColSignal),
                 (QStringList{QStringLiteral("Speed"), QStringLiteral("Mode"), QStringLiteral("DoorState")}));
        QCOMPARE(column(dialog, TMessageSignalsBox::ColValue),
                 (QStringList{QStringLiteral("46.6"), QStringLiteral("1"), QStringLiteral("Open (1)")}));

        // A physical value typed into the table: Motorola bits, nearest raw value.
        QTableWidget *table = dialog.grpBoxSignals->tblSignals;
        table->item(0, TMessageSignalsBox::ColValue)->setText(QStringLiteral("100.004"));
        QCOMPARE(bytes(dialog), QStringLiteral("27 10 01 01 00 00 00 00"));
        QCOMPARE(column(dialog, TMessageSignalsBox::ColValue).constFirst(), QStringLiteral("100"));
        QCOMPARE(column(dialog, TMessageSignalsBox::ColRaw).constFirst(), QStringLiteral("0x2710"));

        // An enumeration's drop-down.
        auto *door = qobject_cast<QComboBox *>(table->cellWidget(2, TMessageSignalsBox::ColValue));
        QVERIFY(door);
        door->setCurrentIndex(0);
        Q_EMIT door->activated(0);
        QCOMPARE(bytes(dialog), QStringLiteral("27 10 01 00 00 00 00 00"));

        // A byte typed: another multiplexor value shows its own signal.
        dialog.EdtData[2]->setText(QStringLiteral("02"));
        QCOMPARE(column(dialog, TMessageSignalsBox::ColSignal).constLast(), QStringLiteral("Lamp"));

        // Out of the raw range: refused, the bytes stay.
        table->item(0, TMessageSignalsBox::ColValue)->setText(QStringLiteral("1000"));
        QCOMPARE(bytes(dialog), QStringLiteral("27 10 02 00 00 00 00 00"));
        QVERIFY(!dialog.grpBoxSignals->Problem().isEmpty());
        QCOMPARE(column(dialog, TMessageSignalsBox::ColValue).constFirst(), QStringLiteral("100"));
        table->item(0, TMessageSignalsBox::ColValue)->setText(QStringLiteral("fast"));
        QVERIFY(dialog.grpBoxSignals->Problem().contains(QStringLiteral("fast")));

        // A shorter length leaves out what the frame no longer holds.
        dialog.EdtDLC->setValue(2);
        QCOMPARE(column(dialog, TMessageSignalsBox::ColSignal), QStringList{QStringLiteral("Speed")});
        // An identifier no database knows: no name, no signals.
        dialog.EdtID->setText(QStringLiteral("7FF"));
        QVERIFY(dialog.LblMessageName->text().isEmpty());
        QCOMPARE(table->rowCount(), 0);
    }

    void aMessagePickedByNameFillsTheFrame()
    {
        TEditMessageDialog dialog;
        dialog.SetDatabases(&m_databases.Set());
        dialog.LoadFromData(TTreeData());
        QComboBox *messages = dialog.grpBoxSignals->CmbMessage;
        const int pgn = messages->findText(QStringLiteral("Pgn (18FEF1FEx)"));
        QVERIFY(pgn > 0);
        QCOMPARE(messages->itemText(1), QStringLiteral("Body (200)")); // sorted by name
        messages->setCurrentIndex(pgn);
        Q_EMIT messages->activated(pgn);
        QCOMPARE(dialog.EdtID->text(), QStringLiteral("18FEF1FE"));
        QVERIFY(dialog.ChbExtID->isChecked());
        QCOMPARE(dialog.EdtDLC->value(), 8);
        QCOMPARE(dialog.LblMessageName->text(), QStringLiteral("Pgn"));
        QCOMPARE(column(dialog, TMessageSignalsBox::ColSignal), QStringList{QStringLiteral("Level")});
    }

    // Messages of a CAN FD database: by length or frame format, with their bit-rate switch.
    void aCanFdMessagePickedFillsTheLongFrame()
    {
        TSignalDatabases fdDatabases;
        fdDatabases.Load({QStringLiteral(TEST_DATA_DIR "/fdvehicle.dbc")}, {});
        TEditMessageDialog dialog;
        dialog.SetDatabases(&fdDatabases.Set());
        dialog.LoadFromData(TTreeData());
        QComboBox *messages = dialog.grpBoxSignals->CmbMessage;
        auto pick = [&](const QString &item) {
            const int index = messages->findText(item);
            QVERIFY2(index > 0, qPrintable(item));
            messages->setCurrentIndex(index);
            Q_EMIT messages->activated(index);
        };

        pick(QStringLiteral("Radar (300)"));
        QVERIFY(dialog.ChbFd->isChecked());
        QVERIFY(dialog.ChbBrs->isChecked());
        QCOMPARE(dialog.EdtDLC->value(), 15);
        QCOMPARE(dialog.LblFdLength->text(), QStringLiteral("64 bytes"));
        QCOMPARE(dialog.VisibleDataRows(), 8);
        QCOMPARE(dialog.EdtData[62]->text(), QStringLiteral("34")); // Tail's initial value 0x1234
        QCOMPARE(dialog.EdtData[63]->text(), QStringLiteral("12"));
        QCOMPARE(column(dialog, TMessageSignalsBox::ColSignal),
                 (QStringList{QStringLiteral("Range"), QStringLiteral("Tail")}));
        // A value beyond the eighth byte is written into its bytes.
        dialog.grpBoxSignals->tblSignals->item(1, TMessageSignalsBox::ColValue)->setText(QStringLiteral("65535"));
        QCOMPARE(dialog.EdtData[62]->text(), QStringLiteral("FF"));
        QCOMPARE(dialog.EdtData[63]->text(), QStringLiteral("FF"));
        // A byte typed beyond the eighth changes the signal.
        dialog.EdtData[63]->setText(QStringLiteral("00"));
        QCOMPARE(column(dialog, TMessageSignalsBox::ColValue).constLast(), QStringLiteral("255"));

        pick(QStringLiteral("Short (301)")); // 12 bytes without a frame format: CAN FD all the same
        QVERIFY(dialog.ChbFd->isChecked());
        QVERIFY(!dialog.ChbBrs->isChecked());
        QCOMPARE(dialog.EdtDLC->value(), 9);
        QCOMPARE(dialog.VisibleDataRows(), 2);
        QCOMPARE(column(dialog, TMessageSignalsBox::ColSignal), QStringList{QStringLiteral("Code")});

        pick(QStringLiteral("Status (302x)"));
        QVERIFY(dialog.ChbFd->isChecked());
        QVERIFY(dialog.ChbExtID->isChecked());
        QCOMPARE(dialog.EdtDLC->value(), 8);
        QCOMPARE(dialog.VisibleDataRows(), 1);

        pick(QStringLiteral("Classic (303)"));
        QVERIFY(!dialog.ChbFd->isChecked());
        QVERIFY(!dialog.ChbExtID->isChecked());
        QCOMPARE(dialog.EdtDLC->value(), 8);
        QCOMPARE(dialog.VisibleDataRows(), 1);
    }
};

QTEST_MAIN(MessageSignalsTest)
#include "messagesignals_qtest.moc"
