// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The find dialog: asks for the identifier (hexadecimal) and the extended flag
// of the messages to look for in the trace, and, when the trace holds frames
// of several channels, for the channel (any by default).

#include <QDialog>

#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFindMsgDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TFindMsgDialog(QWidget *parent = nullptr);

    // The field shows the identifier in upper-case hexadecimal, the box the flag.
    void SetValues(uint32_t id, bool ext);
    // False when the field's text is not a hexadecimal number (an empty field).
    bool GetValues(uint32_t &id, bool &ext) const;

    // The channels to choose from (number and name); none hides the choice.
    struct ChannelChoice {
        int number;
        QString name;
    };
    void SetChannels(const std::vector<ChannelChoice> &channels, int selected);
    // The chosen channel's number; TTraceModel::AnyChannel for any.
    int Channel() const;

    QLabel *lblID = nullptr;
    QLineEdit *EdtID = nullptr;
    QCheckBox *ChbExtID = nullptr;
    QLabel *lblChannel = nullptr;
    QComboBox *cbbChannel = nullptr;
    QPushButton *btnFind = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Only hexadecimal digits are typed, a to f as A to F; Backspace, copy and paste pass.
    bool EdtIDKeyPress(QKeyEvent *event);
    // Values beyond 29 bits are cut back; above 7FF the extended box is ticked.
    void EdtIDChange();
    // Escape cancels; Enter finds, unless Cancel has the focus.
    bool FormKeyPress(QKeyEvent *event);
};
