// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/canconfigunit.h"

#include "can/candriverfactory.h"
#include "config/caninterfacechoices.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int DesignTimeChannelCount = 8; // the channel list before it is filled for a hardware

// Calling view() here already creates the popup's widgets, so they exist when the constructor
// installs its event filter on the children.
QComboBox *makeList(const char *name, const QString &accessibleName, const QStringList &entries, QWidget *parent)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setAccessibleName(accessibleName);
    list->view()->setAccessibleName(accessibleName + QStringLiteral(" choices")); // the open list, read on its own
    list->setEditable(false);
    list->addItems(entries);
    return list;
}

} // namespace

// Order matters here: the controls are built first, then the signals connected, then the event
// filter installed, and the settings loaded last, so that loading them already drives the
// handlers. m_choices is never empty because the fixed hardware rows come first; the calls of
// front() below rely on that.
TCanConfigDialog::TCanConfigDialog(const CanSettings &current, QWidget *parent,
                                   const std::vector<std::string> &socketCanInterfaces, SocketCanFdQuery socketCanFd)
    : QDialog(parent), m_choices(canInterfaceChoices(socketCanInterfaces, current)), m_socketCanFd(std::move(socketCanFd))
{
    setObjectName(QStringLiteral("CanConfigDialog"));
    setWindowTitle(QStringLiteral("Configure CAN interface"));
    setAccessibleName(windowTitle());
    setProperty("helpKeyword", QStringLiteral("HTML/CANinterface.html"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    gbCanInterface = new QGroupBox(QStringLiteral("Specify your CAN interface settings"), this);
    gbCanInterface->setObjectName(QStringLiteral("gbCanInterface"));
    gbCanInterface->setAccessibleName(gbCanInterface->title());

    QStringList hardwareNames;
    for (const CanInterfaceChoice &choice : m_choices)
        hardwareNames.append(choice.name);
    cbbHardware = makeList("cbbHardware", QStringLiteral("Hardware"), hardwareNames, gbCanInterface);
    cbbChannel = makeList("cbbChannel", QStringLiteral("Channel"), canChannelNames(DesignTimeChannelCount),
                          gbCanInterface);
    cbbBaudrate = makeList("cbbBaudrate", QStringLiteral("Baudrate"), canBaudrateNames(), gbCanInterface);
    // A combo box shows ten entries by default; this opens all eleven rates without scrolling.
    cbbBaudrate->setMaxVisibleItems(cbbBaudrate->count());

    auto *form = new QFormLayout(gbCanInterface);
    // Takes the label pointer by reference, so each call also sets the member.
    auto addRow = [&](QLabel *&label, const char *name, const QString &text, QComboBox *list) {
        label = new QLabel(text, gbCanInterface);
        label->setObjectName(QString::fromLatin1(name));
        label->setBuddy(list);
        form->addRow(label, list);
    };
    addRow(lblHardware, "lblHardware", QStringLiteral("Hardware:"), cbbHardware);
    addRow(lblChannel, "lblChannel", QStringLiteral("Channel:"), cbbChannel);
    addRow(lblBaudrate, "lblBaudrate", QStringLiteral("Baudrate:"), cbbBaudrate);
    chbFd = new QCheckBox(QStringLiteral("CAN FD"), gbCanInterface);
    chbFd->setObjectName(QStringLiteral("chbFd"));
    chbFd->setAccessibleName(QStringLiteral("CAN FD"));
    form->addRow(QString(), chbFd);
    cbbDataBaudrate = makeList("cbbDataBaudrate", QStringLiteral("Data baudrate"), canDataBitrateNames(), gbCanInterface);
    cbbDataBaudrate->setMaxVisibleItems(cbbDataBaudrate->count());
    addRow(lblDataBaudrate, "lblDataBaudrate", QStringLiteral("Data baudrate:"), cbbDataBaudrate);
    lblBitrateNote = new QLabel(QStringLiteral("The system sets the bit rate of a SocketCAN interface; as "
                                               "administrator: ip link set can0 type can bitrate 500000"),
                                gbCanInterface);
    lblBitrateNote->setObjectName(QStringLiteral("lblBitrateNote"));
    lblBitrateNote->setWordWrap(true);
    lblBitrateNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden before the size is taken below, so the dialog starts without room for it;
    // showBitrateNote makes the room when needed.
    lblBitrateNote->setVisible(false);
    form->addRow(lblBitrateNote);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setAccessibleName(QStringLiteral("OK"));
    // eventFilter decides what Enter does, so neither button acts as an automatic default.
    btnOK->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAccessibleName(QStringLiteral("Cancel"));
    btnCancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbCanInterface);
    layout->addStretch(1);
    layout->addLayout(buttons);
    // A fixed dialog border: the client area is 298 x 184 pixels unless the font needs more.
    setMinimumSize(298, 184);
    setFixedSize(sizeHint().expandedTo(QSize(298, 184)));

    // activated comes only from a choice by the user. The channel list for the initial hardware is
    // therefore filled by ShowCurrentSettings itself.
    connect(cbbHardware, &QComboBox::activated, this, [this] { cbbHardwareChange(); });
    // currentIndexChanged also comes when the code sets the index, so the SocketCAN note appears
    // for loaded settings too.
    connect(cbbHardware, &QComboBox::currentIndexChanged, this, [this] {
        showFdControls();
        showBitrateNote();
    });
    connect(chbFd, &QCheckBox::toggled, this, [this](bool on) {
        if (socketCanChosen())
            return; // the system's setting, shown
        m_fdChoice = on;
        cbbDataBaudrate->setEnabled(on);
    });
    connect(btnOK, &QPushButton::clicked, this, &TCanConfigDialog::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TCanConfigDialog::btnCancelClick);

    // The dialog sees key presses before its controls.
    installEventFilter(this);
    // Reaches only widgets that exist by now, at any depth; one created later needs the filter
    // installed on it as well.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);

    ShowCurrentSettings(current);
    cbbHardware->setFocus();
}

// Reads the result fields and not the controls, so a changed selection shows up here only after
// takeSelections has run.
CanSettings TCanConfigDialog::chosenSettings() const
{
    CanSettings can;
    can.CanName = CanName;
    can.CanHardware = CanHardware;
    can.CanChannel = uint8_t(CanChannel);
    can.CanBaudrate = CanBaudrate;
    can.CanInterface = CanInterface;
    can.CanFd = CanFd;
    can.CanDataBitrate = CanDataBitrate;
    return can;
}

// Loads the settings into the controls and then reads them back, so the result fields hold what
// the lists can show: a channel outside the list, for instance, becomes channel 1.
void TCanConfigDialog::ShowCurrentSettings(const CanSettings &current)
{
    cbbHardware->setCurrentIndex(ChoiceIndex(m_choices, current));
    // The channel is set while the list still has its initial eight entries, and FillChannelList
    // then keeps the position if the hardware has it. Channel 3 is position 2; with only two
    // channels it falls back to position 0.
    cbbChannel->setCurrentIndex(ChannelToIndex(current.CanChannel, DesignTimeChannelCount));
    FillChannelList(current.CanHardware);
    cbbBaudrate->setCurrentIndex(BaudrateToIndex(current.CanBaudrate));
    // Set after the hardware, whose change signal has already run showFdControls with the old
    // value; the call below shows the right one. It is also needed when the index stayed at 0 and
    // no signal came.
    m_fdChoice = current.CanFd && current.CanHardware != hwSocketCan;
    cbbDataBaudrate->setCurrentIndex(DataBitrateToIndex(current.CanDataBitrate));
    showFdControls();
    takeSelections();
    // takeSelections leaves the name alone. The stored one is kept until OK replaces it with the
    // entry's text.
    CanName = current.CanName;
}

void TCanConfigDialog::FillChannelList(int32_t hardware)
{
    // Read before clear(), which resets the index to -1.
    int position = cbbChannel->currentIndex();
    const int count = GetCanChannelCount(hardware);
    cbbChannel->clear();
    cbbChannel->addItems(canChannelNames(count));
    if (position < 0 || position >= cbbChannel->count())
        position = 0;
    cbbChannel->setCurrentIndex(position);
}

void TCanConfigDialog::cbbHardwareChange()
{
    // value() falls back to the first entry, the loopback, when nothing is selected (index -1).
    FillChannelList(m_choices.value(cbbHardware->currentIndex(), m_choices.front()).code);
}

bool TCanConfigDialog::socketCanChosen() const
{
    return m_choices.value(cbbHardware->currentIndex(), m_choices.front()).code == hwSocketCan;
}

// Asks anew at each call, so the answer follows the system while the dialog is open. Without a
// query function the interface counts as classic. Meant for a SocketCAN entry, as the others have
// an empty interface name.
CanInterfaceFdSetup TCanConfigDialog::chosenSocketCanFd() const
{
    const QString name = m_choices.value(cbbHardware->currentIndex(), m_choices.front()).interfaceName;
    return m_socketCanFd ? m_socketCanFd(name.toStdString()) : CanInterfaceFdSetup{};
}

// Runs at each change of the hardware entry. It disables the baudrate list for SocketCAN, writes
// the note for the chosen interface and refits the dialog.
void TCanConfigDialog::showBitrateNote()
{
    const bool socketCan = socketCanChosen();
    cbbBaudrate->setEnabled(!socketCan);
    if (socketCan) {
        const QString name = m_choices.value(cbbHardware->currentIndex(), m_choices.front()).interfaceName;
        const CanInterfaceFdSetup setup = chosenSocketCanFd();
        QString fdText;
        // arg() replaces both places of %1, so the name appears in the sentence and in the
        // command.
        if (!setup.fd)
            fdText = QStringLiteral("%1 carries classic frames only; for CAN FD: ip link set %1 type can bitrate "
                                    "500000 dbitrate 2000000 fd on").arg(name);
        else if (setup.dataBitRate)
            fdText = QStringLiteral("%1 carries CAN FD frames, data phase at %2 bits/sec.").arg(name).arg(setup.dataBitRate);
        else
            fdText = QStringLiteral("%1 carries CAN FD frames; the system reports no data bit rate.").arg(name);
        lblBitrateNote->setText(QStringLiteral("The system sets the bit rate of a SocketCAN interface; as "
                                               "administrator: ip link set can0 type can bitrate 500000\n") +
                                fdText);
    }
    // isHidden() tells the label's own flag. isVisible() would be false for any label until the
    // dialog is on screen, and this already runs in the constructor.
    if (lblBitrateNote->isHidden() != !socketCan)
        lblBitrateNote->setVisible(socketCan);
    // The size is fixed, so the dialog must be refitted by hand: it grows for the note and shrinks
    // back to no less than 298 x 184 without it.
    setFixedSize(sizeHint().expandedTo(QSize(298, 184)));
}

void TCanConfigDialog::showFdControls()
{
    // Keeps setChecked from reaching the toggled handler, so showing the system's setting does not
    // pass for a choice by the user.
    const QSignalBlocker blocker(chbFd);
    if (socketCanChosen()) {
        chbFd->setChecked(chosenSocketCanFd().fd);
        chbFd->setEnabled(false);
        cbbDataBaudrate->setEnabled(false);
        return;
    }
    chbFd->setEnabled(true);
    // Brings back the user's own switch after a SocketCAN entry: FD on for a Peak adapter, then
    // can0, then the adapter again shows it on.
    chbFd->setChecked(m_fdChoice);
    cbbDataBaudrate->setEnabled(m_fdChoice);
}

void TCanConfigDialog::takeSelections()
{
    const CanInterfaceChoice &choice = m_choices.value(cbbHardware->currentIndex(), m_choices.front());
    CanHardware = choice.code;
    CanInterface = choice.interfaceName;
    CanChannel = IndexToChannel(cbbChannel->currentIndex(), cbbChannel->count());
    CanBaudrate = IndexToBaudrate(cbbBaudrate->currentIndex());
    // For SocketCAN the box shows the system's setting, which must not end up in the
    // configuration.
    CanFd = choice.code != hwSocketCan && chbFd->isChecked();
    CanDataBitrate = IndexToDataBitrate(cbbDataBaudrate->currentIndex());
}

void TCanConfigDialog::btnOKClick()
{
    // The fields are filled before accept(), which ends the dialog and lets the caller read them.
    takeSelections();
    CanName = cbbHardware->currentText();
    accept();
}

void TCanConfigDialog::btnCancelClick()
{
    reject();
}

// Returning true stops the key here, so the focused control never gets Escape or Enter; other
// events take their usual way.
bool TCanConfigDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape) {
            btnCancelClick();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter means OK wherever the focus is, except on Cancel.
            if (focusWidget() == btnCancel)
                btnCancelClick();
            else
                btnOKClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
