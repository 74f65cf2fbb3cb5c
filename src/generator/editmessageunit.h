// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message edit dialog: identifier and its width, length and data bytes,
// frame kind (remote, CAN FD with its bit-rate switch), cyclic period and
// pause, trigger key and comment of one generator message.
// The generator creates it for one edit, loads it from the entry, shows it
// modally and reads the fields back; while the user types, the dialog only
// keeps its fields within range. It never touches the entry itself.

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TDatabaseSet;
class TMessageSignalsBox;
struct TTreeData;

class TEditMessageDialog final : public QDialog {
    Q_OBJECT
public:
    // Item i of the key list stands for TriggerKeys[i]: 0 (none), 'a'..'z', '0'..'9'.
    static constexpr int TriggerKeyCount = 37;
    static const std::array<char, TriggerKeyCount> TriggerKeys;

    explicit TEditMessageDialog(QWidget *parent = nullptr);

    // Fills the fields from the entry, as if the user had typed them.
    void LoadFromData(const TTreeData &entry);
    // The signal databases (not owned): the message's name beside the
    // identifier, its signals to edit and a drop-down to pick a message by
    // name. Without any, the dialog is as it always was.
    void SetDatabases(const TDatabaseSet *set);
    // The selected trigger key; character 0 for "none".
    char GetTriggerKey() const;

    // Data byte fields: one row of 8 for a classic frame, as many rows of 8 as a
    // CAN FD frame's length needs.
    static constexpr int DataFieldCount = 64;

    QLineEdit *EdtID = nullptr;
    QSpinBox *EdtDLC = nullptr;       // the length; a CAN FD frame's DLC code (0 to 15)
    QLabel *LblFdLength = nullptr;    // a CAN FD frame's length in bytes beside its DLC code
    std::array<QLineEdit *, DataFieldCount> EdtData{};
    QCheckBox *ChbExtID = nullptr;
    QCheckBox *ChbRemote = nullptr;   // a remote frame: a request without data (not with CAN FD)
    QCheckBox *ChbFd = nullptr;       // a CAN FD frame
    QCheckBox *ChbBrs = nullptr;      // the CAN FD frame's data phase at the data bit rate
    QGroupBox *grpBoxBackground = nullptr;
    QGroupBox *grpBoxCyclic = nullptr;
    QLineEdit *EdtPeriod = nullptr;
    QCheckBox *ChbPaused = nullptr;
    QGroupBox *grpBoxTrigger = nullptr;
    QComboBox *CmbTriggerKey = nullptr;
    QLineEdit *EdtComment = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QLabel *LblMessageName = nullptr;
    TMessageSignalsBox *grpBoxSignals = nullptr;
    // The length field's text as typed (the spin box may hold none).
    QString DlcText() const;
    // The data bytes of the fields; empty or unreadable fields read as 0.
    std::array<uint8_t, DataFieldCount> DataBytes() const;
    // The number of data rows shown (1 unless a CAN FD frame's length needs more).
    int VisibleDataRows() const;

    // The largest period the generator keeps (milliseconds); a larger one is cut back to it.
    static constexpr int64_t MaxPeriod = 2147483647;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void EdtIDChange();
    void EdtDLCChange();
    void CheckDataByte(QLineEdit *edit);
    void EnableDataEdits(int length);
    // The frame kind changed (remote, CAN FD): which fields apply, and the length's range.
    void FrameKindChange();
    // The bytes the length field stands for: the DLC code's length for a CAN FD frame.
    int DataLength() const;
    void setDataFields(const uint8_t *bytes, int count);
    void EdtPeriodChange();
    // Key filters; true when the key is dropped.
    bool HexKeyFilter(QLineEdit *edit, QChar key);
    bool DlcKeyFilter(QChar key);
    bool PeriodKeyFilter(QChar key);
    bool FormKeyPress(QChar key);
    // The frame of the fields, shown by the signal table and the name beside the identifier.
    void refreshSignals();
    void fitSize();

    QLineEdit *m_dlcEdit = nullptr; // the text field inside EdtDLC
    QSize m_baseSize;               // the dialog with one data row, without the signal box
    int m_dataRowHeight = 0;        // what one more row of data fields adds
    bool m_writingFields = false;   // the signal table writes the fields: no table refresh per field
};
