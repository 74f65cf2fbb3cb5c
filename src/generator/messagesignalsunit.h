// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The signal part of the message edit dialog: a "Message" drop-down of every
// message the loaded databases know, and a table of the signals the edited
// frame holds with their physical values, editable in place (a drop-down of
// the value descriptions for enumerations). Editing a value writes its bits
// into the data bytes through the database's encoder; the table follows every
// change of the identifier, length or bytes. Without databases it stays hidden.

#include <QGroupBox>

#include <array>
#include <cstdint>
#include <vector>

class QComboBox;
class QLabel;
class QTableWidget;
class TDatabaseSet;
struct TDbMessage;
struct TDbSignal;

class TMessageSignalsBox final : public QGroupBox {
    Q_OBJECT
public:
    enum Column { ColSignal, ColValue, ColUnit, ColRaw, ColumnCount };
    // A frame's bytes, up to a CAN FD frame's 64.
    using Payload = std::array<uint8_t, 64>;
    // A message of the databases as the dialog takes it.
    struct PickedMessage {
        uint32_t id = 0;
        bool ext = false;
        bool fd = false;   // a CAN FD message (dlc its DLC code)
        bool brs = false;
        int dlc = 0;
        Payload data{};    // the signals' initial values
    };

    explicit TMessageSignalsBox(QWidget *parent = nullptr);

    // The databases to list and decode with (not owned); nullptr or an empty set hides the box.
    void SetDatabases(const TDatabaseSet *set);
    bool HasDatabases() const { return m_set != nullptr && !m_messages.empty(); }

    // The dialog's frame changed (identifier, width, length in bytes or bytes): the table shows its signals.
    void ShowFrame(uint32_t id, bool ext, int length, const Payload &data);
    // The message the frame's identifier stands for; null when none.
    const TDbMessage *Message() const { return m_message; }

    // Writes a physical value (or, for a signal with value descriptions, a raw
    // value) of the table's row into the frame: false, with the reason shown,
    // when the encoder refuses it.
    bool SetPhysicalValue(int row, double value);
    bool SetRawValue(int row, int64_t raw);
    // The reason the last value was refused; empty after a value that was taken.
    QString Problem() const;

    QComboBox *CmbMessage = nullptr;
    QTableWidget *tblSignals = nullptr;
    QLabel *LblProblem = nullptr;

Q_SIGNALS:
    // New data bytes for the dialog's fields.
    void dataEdited(const TMessageSignalsBox::Payload &data);
    // A message picked by name: identifier, width, kind, length and initial data.
    void messagePicked(const TMessageSignalsBox::PickedMessage &message);

private:
    void pickMessage(int index);
    void cellEdited(int row, int column);
    bool finishEdit(const struct TEncodeResult &result, const Payload &data);
    const TDbSignal *signalOfRow(int row) const;

    const TDatabaseSet *m_set = nullptr;
    std::vector<const TDbMessage *> m_messages; // the drop-down's items after "(none)"
    const TDbMessage *m_message = nullptr;
    std::vector<const TDbSignal *> m_rows;      // the table's signals
    Payload m_data{};
    int m_length = 0; // bytes
    bool m_filling = false; // the table is being filled: no edits
};
