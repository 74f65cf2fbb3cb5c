// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The CAN interface dialog: hardware, channel and bit rate of the
// configuration's CAN interface. Starts from the current settings; after OK
// the explorer takes the four result fields.

#include "can/socketcaninterfaces.h"
#include "config/caninterfacechoices.h"
#include "config/cansettings.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

class TCanConfigDialog final : public QDialog {
    Q_OBJECT
public:
    // What the system has set up of CAN FD on a SocketCAN interface.
    using SocketCanFdQuery = std::function<CanInterfaceFdSetup(const std::string &interfaceName)>;

    // socketCanInterfaces: the SocketCAN interfaces to offer (those the system has).
    TCanConfigDialog(const CanSettings &current, QWidget *parent = nullptr,
                     const std::vector<std::string> &socketCanInterfaces = ListCanInterfaces(),
                     SocketCanFdQuery socketCanFd = CanInterfaceFd);

    // Result fields, valid after OK.
    TCanHardware CanHardware = hwLoopback;
    int CanChannel = 1;  // counted from 1
    int CanBaudrate = 2; // bit-rate code 0 .. 10
    QString CanName;
    QString CanInterface; // the SocketCAN interface; empty for the other kinds
    bool CanFd = false;   // CAN FD switched on (never for SocketCAN, whose setup the system keeps)
    int32_t CanDataBitrate = CanSettings::DefaultDataBitrate; // bits per second
    // The result fields as settings.
    CanSettings chosenSettings() const;

    void cbbHardwareChange();
    void btnOKClick();
    void btnCancelClick();

    QGroupBox *gbCanInterface = nullptr;
    QLabel *lblHardware = nullptr;
    QLabel *lblChannel = nullptr;
    QLabel *lblBaudrate = nullptr;
    QLabel *lblBitrateNote = nullptr; // shown for SocketCAN, whose bit rate the system sets
    QComboBox *cbbHardware = nullptr;
    QComboBox *cbbChannel = nullptr;
    QComboBox *cbbBaudrate = nullptr;
    QCheckBox *chbFd = nullptr;           // "CAN FD"
    QLabel *lblDataBaudrate = nullptr;
    QComboBox *cbbDataBaudrate = nullptr; // the data phase bit rate, for CAN FD
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    // Escape and Enter, seen before the focused control.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillChannelList(int32_t hardware);
    void ShowCurrentSettings(const CanSettings &current);
    void takeSelections();
    void showBitrateNote();
    // The CAN FD controls for the chosen hardware: editable for the adapters
    // and the loopback, what the system reports (read only) for SocketCAN.
    void showFdControls();
    bool socketCanChosen() const;
    // What the system has set up of CAN FD on the chosen SocketCAN interface.
    CanInterfaceFdSetup chosenSocketCanFd() const;

    QList<CanInterfaceChoice> m_choices; // the hardware list's entries
    SocketCanFdQuery m_socketCanFd;
    bool m_fdChoice = false; // the switch as the user set it, kept while a SocketCAN entry shows the system's
};
