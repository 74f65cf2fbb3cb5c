// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message edit dialog: identifier and its width, length and data bytes,
// cyclic period and pause, trigger key and comment of one generator message.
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

    QLineEdit *EdtID = nullptr;
    QSpinBox *EdtDLC = nullptr;
    std::array<QLineEdit *, 8> EdtData{};
    QCheckBox *ChbExtID = nullptr;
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

    // The largest period the generator keeps (milliseconds); a larger one is cut back to it.
    static constexpr int64_t MaxPeriod = 2147483647;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void EdtIDChange();
    void EdtDLCChange();
    void CheckDataByte(QLineEdit *edit);
    void EnableDataEdits(int length);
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
    QSize m_baseSize;               // the dialog without the signal box
    bool m_writingFields = false;   // the signal table writes the fields: no table refresh per field
};
