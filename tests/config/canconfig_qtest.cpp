// SPDX-License-Identifier: GPL-3.0-or-later
// The CAN interface dialog: what it shows for the current settings, how the
// channel list follows the hardware, the result fields and its keys.

#include "config/canconfigunit.h"
#include "config/caninterfacechoices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

class CanConfigDialogTest : public QObject {
    Q_OBJECT

private:
    // Takes plain integers so that the data rows can pass values outside the valid range, such as
    // hardware 17 or channel 0. The bit rate is a row of the bit-rate list, not a speed: 2 means
    // "500 kBit/s". Members that are not set here, among them the CAN FD ones, keep the defaults
    // of CanSettings.
    static CanSettings settings(int hardware, int channel, int baudrate, const char *name = "Loopback CAN")
    {
        CanSettings can;
        can.CanHardware = TCanHardware(hardware);
        // The channel is stored in eight bits, so a test value has to lie within 0 to 255 to
        // arrive unchanged; 200 still does.
        can.CanChannel = uint8_t(channel);
        can.CanBaudrate = baudrate;
        can.CanName = QString::fromLatin1(name);
        return can;
    }

    // Returns the texts in row order, so a comparison with a list checks the order and the number
    // of entries as well as their wording.
    static QStringList entries(const QComboBox *list)
    {
        QStringList texts;
        for (int n = 0; n < list->count(); ++n)
            texts.append(list->itemText(n));
        return texts;
    }

private Q_SLOTS:
    void controlsAndTexts()
    {
        // The empty third argument says that there are no SocketCAN interfaces, which keeps the
        // hardware list at its four fixed entries on every machine.
        TCanConfigDialog dialog(settings(3, 1, 2), nullptr, {});
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Configure CAN interface"));
        QCOMPARE(dialog.property("helpKeyword").toString(), QStringLiteral("HTML/CANinterface.html"));
        QCOMPARE(dialog.gbCanInterface->title(), QStringLiteral("Specify your CAN interface settings"));
        // The row order matters to the other tests, which choose hardware by row: 0 is the
        // loopback, 1 USB, 2 PCI and 3 the PC Card.
        QCOMPARE(entries(dialog.cbbHardware), (QStringList{"Loopback CAN", "Peak CAN USB", "Peak CAN PCI", "Peak CAN PC Card"}));
        QCOMPARE(entries(dialog.cbbBaudrate),
                 (QStringList{"1 MBit/s", "800 kBit/s", "500 kBit/s", "250 kBit/s", "125 kBit/s", "100 kBit/s",
                              "83.333 kBit/s", "33.333 kBit/s", "20 kBit/s", "10 kBit/s", "5 kBit/s"}));
        // Equal to the number of bit rates, so the opened list shows all eleven without scrolling.
        QCOMPARE(dialog.cbbBaudrate->maxVisibleItems(), 11);
        QCOMPARE(dialog.btnOK->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.btnCancel->text(), QStringLiteral("Cancel"));
        // Walks through all child widgets, so a control added later is checked too. Widgets
        // without an object name and Qt's internal ones, whose names start with "qt_", are
        // skipped. Labels named "lbl..." need no accessible name. The object name is the failure
        // message, which tells which control lacks one.
        for (QWidget *control : dialog.findChildren<QWidget *>()) {
            if (!control->objectName().isEmpty() && !control->objectName().startsWith(QLatin1String("qt_")))
                QVERIFY2(!control->accessibleName().isEmpty() || control->objectName().startsWith(QLatin1String("lbl")),
                         qPrintable(control->objectName()));
        }
        QVERIFY(dialog.width() >= 298 && dialog.height() >= 184);
    }

    // The first three columns are what goes into the dialog, the next four what it shows, and the
    // last three what it returns after OK. The rows with impossible input show the fallback in
    // both places, so a wrong value is replaced and not handed back.
    void showsTheCurrentSettings_data()
    {
        QTest::addColumn<int>("hardware");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("baudrate");
        QTest::addColumn<QString>("hardwareText");
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<QString>("channelText");
        QTest::addColumn<QString>("baudrateText");
        QTest::addColumn<int>("resultHardware");
        QTest::addColumn<int>("resultChannel");
        QTest::addColumn<int>("resultBaudrate");

        const QStringList eight = canChannelNames(8);
        QTest::newRow("loopback offers one channel") << 3 << 1 << 2 << "Loopback CAN" << QStringList{"Channel 1"}
                                                     << "Channel 1" << "500 kBit/s" << 3 << 1 << 2;
        QTest::newRow("USB channel 5") << 0 << 5 << 0 << "Peak CAN USB" << eight << "Channel 5" << "1 MBit/s" << 0 << 5 << 0;
        QTest::newRow("PCI channel 8") << 1 << 8 << 10 << "Peak CAN PCI" << eight << "Channel 8" << "5 kBit/s" << 1 << 8 << 10;
        QTest::newRow("PC Card has two channels") << 2 << 2 << 6 << "Peak CAN PC Card"
                                                  << QStringList{"Channel 1", "Channel 2"} << "Channel 2"
                                                  << "83.333 kBit/s" << 2 << 2 << 6;
        // Channel 5 is beyond the card's two channels, so the list falls back to "Channel 1" and
        // the result is 1, not 5. The bit rate 3 is valid and stays as it is.
        QTest::newRow("a channel the PC Card lacks") << 2 << 5 << 3 << "Peak CAN PC Card"
                                                     << QStringList{"Channel 1", "Channel 2"} << "Channel 1"
                                                     << "250 kBit/s" << 2 << 1 << 3;
        // Channels count from 1, so 0 has no row and becomes channel 1.
        QTest::newRow("channel 0") << 0 << 0 << 1 << "Peak CAN USB" << eight << "Channel 1" << "800 kBit/s" << 0 << 1 << 1;
        QTest::newRow("channel 200") << 0 << 200 << 1 << "Peak CAN USB" << eight << "Channel 1" << "800 kBit/s" << 0 << 1 << 1;
        // Hardware 17 has no entry. The dialog shows the loopback and OK returns its number 3, so
        // the unknown number does not survive.
        QTest::newRow("unknown hardware shows loopback") << 17 << 1 << 2 << "Loopback CAN" << QStringList{"Channel 1"}
                                                         << "Channel 1" << "500 kBit/s" << 3 << 1 << 2;
        // The list has the rows 0 to 10, so 11 is the first value past its end; it falls back to
        // row 2, "500 kBit/s". The next row tests the other end with -1.
        QTest::newRow("bit rate code 11") << 3 << 1 << 11 << "Loopback CAN" << QStringList{"Channel 1"} << "Channel 1"
                                          << "500 kBit/s" << 3 << 1 << 2;
        QTest::newRow("bit rate code -1") << 3 << 1 << -1 << "Loopback CAN" << QStringList{"Channel 1"} << "Channel 1"
                                          << "500 kBit/s" << 3 << 1 << 2;
    }

    void showsTheCurrentSettings()
    {
        QFETCH(int, hardware);
        QFETCH(int, channel);
        QFETCH(int, baudrate);
        // The name is left at the default "Loopback CAN" for every row. The USB row must
        // nevertheless return "Peak CAN USB", which shows that the name comes from the chosen
        // entry and not from the settings passed in.
        TCanConfigDialog dialog(settings(hardware, channel, baudrate));
        QTEST(dialog.cbbHardware->currentText(), "hardwareText");
        QTEST(entries(dialog.cbbChannel), "channels");
        QTEST(dialog.cbbChannel->currentText(), "channelText");
        QTEST(dialog.cbbBaudrate->currentText(), "baudrateText");
        dialog.btnOKClick();
        // QTEST needs the same type as the column, and that is int, hence the cast of the
        // enumeration.
        QTEST(int(dialog.CanHardware), "resultHardware");
        QTEST(dialog.CanChannel, "resultChannel");
        QTEST(dialog.CanBaudrate, "resultBaudrate");
        QTEST(dialog.CanName, "hardwareText");
        QCOMPARE(dialog.chosenSettings().CanChannel, uint8_t(dialog.CanChannel));
    }

    // Walks one dialog through loopback, USB, PCI and PC Card, because what happens to the channel
    // depends on the one chosen before.
    void channelFollowsTheHardware()
    {
        TCanConfigDialog dialog(settings(3, 1, 2));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Loopback to USB: eight channels, "Channel 1" still chosen.
        dialog.cbbHardware->setCurrentIndex(1);
        // Called directly after the row change. The CAN FD test further down changes rows without
        // this call and still sees the dialog follow, so the handler has to give the same result
        // when it runs twice for one row.
        dialog.cbbHardwareChange();
        QCOMPARE(dialog.cbbChannel->count(), 8);
        QCOMPARE(dialog.cbbChannel->currentText(), QStringLiteral("Channel 1"));
        // Channel 5 survives PCI (eight channels) but not the PC Card (two).
        dialog.cbbChannel->setCurrentIndex(4);
        dialog.cbbHardware->setCurrentIndex(2);
        dialog.cbbHardwareChange();
        QCOMPARE(dialog.cbbChannel->currentText(), QStringLiteral("Channel 5"));
        dialog.cbbHardware->setCurrentIndex(3);
        dialog.cbbHardwareChange();
        QCOMPARE(dialog.cbbChannel->count(), 2);
        QCOMPARE(dialog.cbbChannel->currentText(), QStringLiteral("Channel 1"));
        // Reads the channel that the shortened list fell back to, so the result must be channel 1
        // and not the 5 chosen earlier.
        dialog.btnOKClick();
        QCOMPARE(dialog.chosenSettings().CanName, QStringLiteral("Peak CAN PC Card"));
        QCOMPARE(dialog.chosenSettings().CanHardware, hwPeakPcCard);
        QCOMPARE(dialog.chosenSettings().CanChannel, uint8_t(1));
    }

    // The focus column holds the object name of the control that gets the key. Return is the main
    // key and Enter the one on the keypad, and both have to confirm. On the Cancel button Return
    // must press that button instead of OK.
    void keys_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter on the bit-rate list confirms") << "cbbBaudrate" << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("Enter on the hardware list confirms") << "cbbHardware" << int(Qt::Key_Enter) << int(QDialog::Accepted);
        QTest::newRow("Enter on OK confirms") << "btnOK" << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("Enter on Cancel cancels") << "btnCancel" << int(Qt::Key_Return) << int(QDialog::Rejected);
        QTest::newRow("Escape cancels") << "cbbChannel" << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }

    void keys()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        TCanConfigDialog dialog(settings(0, 1, 2, "Peak CAN USB"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        // Looks the control up by object name, so renaming a widget in the dialog breaks these
        // rows; the check on the next line stops the test before a null pointer is used.
        auto *control = dialog.findChild<QWidget *>(focus);
        QVERIFY(control);
        control->setFocus();
        // Waits until the focus has arrived, since a key sent earlier could be judged against the
        // wrong control.
        QTRY_COMPARE(dialog.focusWidget(), control);
        QTest::keyClick(control, Qt::Key(key));
        QTEST(dialog.result(), "result");
        // QDialog::Rejected is 0, which is also the result of a dialog that has not been closed
        // yet. Without this check an ignored Escape would pass as a cancel.
        QVERIFY(!dialog.isVisible());
    }

    void socketCanInterfacesAreListedAndKeepTheirName()
    {
        // The two interfaces follow the four fixed entries, so can0 is row 4 and vcan0 row 5.
        TCanConfigDialog dialog(settings(3, 1, 2), nullptr, {"can0", "vcan0"});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(entries(dialog.cbbHardware).mid(4), (QStringList{"SocketCAN can0", "SocketCAN vcan0"}));
        QVERIFY(dialog.cbbBaudrate->isEnabled());
        // The dialog is visible here, so isHidden() speaks about the note itself and not about its
        // window.
        QVERIFY(dialog.lblBitrateNote->isHidden());

        dialog.cbbHardware->setCurrentIndex(5);
        dialog.cbbHardwareChange();
        QCOMPARE(entries(dialog.cbbChannel), QStringList{"Channel 1"});
        QVERIFY(!dialog.cbbBaudrate->isEnabled()); // the system sets a SocketCAN interface's bit rate
        QVERIFY(dialog.lblBitrateNote->isVisible());
        QVERIFY(dialog.lblBitrateNote->text().contains(QStringLiteral("ip link set can0 type can bitrate")));
        dialog.btnOKClick();
        const CanSettings chosen = dialog.chosenSettings();
        QCOMPARE(chosen.CanHardware, hwSocketCan);
        // The bare interface name and the display name are kept apart: "vcan0" identifies the
        // interface, while "SocketCAN vcan0" is the text of the list.
        QCOMPARE(chosen.CanInterface, QStringLiteral("vcan0"));
        QCOMPARE(chosen.CanName, QStringLiteral("SocketCAN vcan0"));
        QCOMPARE(chosen.CanChannel, uint8_t(1));
    }

    // Settings may name an interface that is absent at the moment. Opening the dialog and pressing
    // OK must not switch the user to other hardware.
    void aSocketCanInterfaceThatIsGoneStaysListed()
    {
        CanSettings current = settings(4, 1, 3, "SocketCAN can7");
        current.CanInterface = QStringLiteral("can7");
        TCanConfigDialog dialog(current, nullptr, {"can0"});
        // The absent can7 is added behind the interfaces that were found.
        QCOMPARE(entries(dialog.cbbHardware).mid(4), (QStringList{"SocketCAN can0", "SocketCAN can7"}));
        QCOMPARE(dialog.cbbHardware->currentText(), QStringLiteral("SocketCAN can7"));
        dialog.btnOKClick();
        // Compares the settings as a whole, so the bit rate 3 has to come back too, although a
        // SocketCAN interface does not let the user choose one.
        QCOMPARE(dialog.chosenSettings(), current);

        dialog.cbbHardware->setCurrentIndex(0);
        dialog.cbbHardwareChange();
        QVERIFY(dialog.cbbBaudrate->isEnabled());
        dialog.btnOKClick();
        QCOMPARE(dialog.chosenSettings().CanHardware, hwLoopback);
        // The interface name must not linger after a change to other hardware, or the settings
        // would name a SocketCAN interface for the loopback.
        QVERIFY(dialog.chosenSettings().CanInterface.isEmpty());
    }

    void canFdSwitchAndDataBitRate()
    {
        CanSettings current = settings(0, 1, 2, "Peak CAN USB");
        current.CanFd = true;
        // Given in bits per second, unlike CanBaudrate, which is a row number. The dialog
        // translates between the two forms: 8000000 selects "8 MBit/s".
        current.CanDataBitrate = 8000000;
        TCanConfigDialog dialog(current, nullptr, {});
        QCOMPARE(dialog.chbFd->text(), QStringLiteral("CAN FD"));
        QCOMPARE(dialog.chbFd->accessibleName(), QStringLiteral("CAN FD"));
        QCOMPARE(dialog.cbbDataBaudrate->accessibleName(), QStringLiteral("Data baudrate"));
        QCOMPARE(dialog.lblDataBaudrate->buddy(), dialog.cbbDataBaudrate);
        QCOMPARE(entries(dialog.cbbDataBaudrate),
                 (QStringList{"1 MBit/s", "2 MBit/s", "4 MBit/s", "5 MBit/s", "8 MBit/s"}));
        QVERIFY(dialog.chbFd->isChecked());
        QVERIFY(dialog.cbbDataBaudrate->isEnabled());
        QCOMPARE(dialog.cbbDataBaudrate->currentText(), QStringLiteral("8 MBit/s"));
        dialog.btnOKClick();
        // Pressing OK without a change must return equal settings, with the switch and the data
        // bit rate included.
        QCOMPARE(dialog.chosenSettings(), current);

        // Row 2 is "4 MBit/s" and comes back as 4000000.
        dialog.cbbDataBaudrate->setCurrentIndex(2);
        dialog.btnOKClick();
        QCOMPARE(dialog.chosenSettings().CanDataBitrate, 4000000);
        // click() works like a user's click and sends the signals on which the data bit-rate list
        // is switched on and off.
        dialog.chbFd->click();
        QVERIFY2(!dialog.cbbDataBaudrate->isEnabled(), "no data phase without CAN FD");
        dialog.btnOKClick();
        QVERIFY(!dialog.chosenSettings().CanFd);

        // A classic interface starts with the switch off and the default data bit rate.
        TCanConfigDialog classic(settings(3, 1, 2), nullptr, {});
        QVERIFY(!classic.chbFd->isChecked());
        QVERIFY(!classic.cbbDataBaudrate->isEnabled());
        QCOMPARE(classic.cbbDataBaudrate->currentText(), QStringLiteral("2 MBit/s"));
        classic.chbFd->click();
        QVERIFY(classic.cbbDataBaudrate->isEnabled());
        classic.btnOKClick();
        QVERIFY(classic.chosenSettings().CanFd);
        // The default row is returned as 2000000 without the user having touched the list.
        QCOMPARE(classic.chosenSettings().CanDataBitrate, 2000000);
    }

    void socketCanShowsTheSystemsCanFdSetup()
    {
        CanSettings current = settings(3, 1, 2);
        current.CanFd = true;
        current.CanDataBitrate = 5000000;
        // Stands in for the system's answer, as a pair of the CAN FD switch and the data bit rate.
        // It covers three cases: FD with a known rate, FD with rate 0 for "not reported", and a
        // classic interface.
        auto setup = [](const std::string &name) {
            if (name == "can0")
                return CanInterfaceFdSetup{true, 2000000};
            if (name == "vcan0")
                return CanInterfaceFdSetup{true, 0};
            return CanInterfaceFdSetup{};
        };
        TCanConfigDialog dialog(current, nullptr, {"can0", "can1", "vcan0"}, setup);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        // The user's own choice, CAN FD at 5 MBit/s, is overlaid by what the system reports for
        // can0. It has to be kept aside, because the end of this test expects it back.
        dialog.cbbHardware->setCurrentIndex(4); // can0
        QVERIFY(dialog.chbFd->isChecked());
        QVERIFY2(!dialog.chbFd->isEnabled(), "the system's setting, read only");
        QVERIFY(!dialog.cbbDataBaudrate->isEnabled());
        QVERIFY2(dialog.lblBitrateNote->text().contains(
                     QStringLiteral("can0 carries CAN FD frames, data phase at 2000000 bits/sec.")),
                 qPrintable(dialog.lblBitrateNote->text()));
        dialog.btnOKClick();
        // The box is checked at this moment, yet the result says no CAN FD: what is shown for a
        // SocketCAN interface is information, not the user's choice.
        QVERIFY2(!dialog.chosenSettings().CanFd, "nothing of it goes into the configuration");

        dialog.cbbHardware->setCurrentIndex(5); // can1, classic
        QVERIFY(!dialog.chbFd->isChecked());
        QVERIFY(dialog.lblBitrateNote->text().contains(QStringLiteral("can1 carries classic frames only")));
        QVERIFY(dialog.lblBitrateNote->text().contains(QStringLiteral("dbitrate 2000000 fd on")));
        dialog.cbbHardware->setCurrentIndex(6); // vcan0
        QVERIFY(dialog.lblBitrateNote->text().contains(QStringLiteral("the system reports no data bit rate")));

        // Back on the loopback the user's own choice is there again.
        dialog.cbbHardware->setCurrentIndex(0);
        QVERIFY(dialog.chbFd->isEnabled());
        QVERIFY(dialog.chbFd->isChecked());
        QCOMPARE(dialog.cbbDataBaudrate->currentText(), QStringLiteral("5 MBit/s"));
        dialog.btnOKClick();
        QVERIFY(dialog.chosenSettings().CanFd);
        // The OK pressed on can0 must not have overwritten the stored choice, so 5000000 returns
        // and not can0's 2000000.
        QCOMPARE(dialog.chosenSettings().CanDataBitrate, 5000000);
    }

    void hardwareListStartsWithTheFocus()
    {
        TCanConfigDialog dialog(settings(3, 1, 2));
        // Checked without show(): focusWidget() names the child that would get the focus once the
        // window is active.
        QCOMPARE(dialog.focusWidget(), dialog.cbbHardware);
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(CanConfigDialogTest)
#include "canconfig_qtest.moc"
