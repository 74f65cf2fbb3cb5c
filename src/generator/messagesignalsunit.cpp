// SPDX-License-Identifier: GPL-3.0-or-later
#include "generator/messagesignalsunit.h"

#include "can/canmsg.h"

#include "signals/databaseheaders.h"
#include "signals/signaltext.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Passes the length along, because a string_view need not end in a zero byte.
QString text(std::string_view view)
{
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

// A new table item is editable by default, so the flags are set in full to make read-only cells
// possible.
QTableWidgetItem *cell(const QString &text, bool editable)
{
    auto *item = new QTableWidgetItem(text);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable)
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    return item;
}

} // namespace

// Builds the box hidden; SetDatabases decides whether it appears. Frame bytes come in through
// ShowFrame and fill the table. An edit leaves as dataEdited and a picked message as
// messagePicked, and the owner is expected to take over the change and call ShowFrame again.
TMessageSignalsBox::TMessageSignalsBox(QWidget *parent) : QGroupBox(QStringLiteral("Signals"), parent)
{
    setObjectName(QStringLiteral("grpBoxSignals"));

    CmbMessage = new QComboBox(this);
    CmbMessage->setObjectName(QStringLiteral("CmbMessage"));
    CmbMessage->setAccessibleName(QStringLiteral("Message"));
    CmbMessage->setToolTip(QStringLiteral("Pick a message of the databases: identifier, length and initial values follow"));
    CmbMessage->setEditable(false);
    auto *lblMessage = new QLabel(QStringLiteral("&Message:"), this);
    lblMessage->setObjectName(QStringLiteral("LblMessage"));
    lblMessage->setBuddy(CmbMessage);
    // activated fires for a choice by the user, not for setCurrentIndex, so ShowFrame can select
    // the matching message without picking it anew.
    connect(CmbMessage, &QComboBox::activated, this, &TMessageSignalsBox::pickMessage);

    tblSignals = new QTableWidget(0, ColumnCount, this);
    tblSignals->setObjectName(QStringLiteral("tblSignals"));
    tblSignals->setAccessibleName(QStringLiteral("Signals of the message"));
    tblSignals->setHorizontalHeaderLabels(
        {QStringLiteral("Signal"), QStringLiteral("Value"), QStringLiteral("Unit"), QStringLiteral("Raw")});
    tblSignals->verticalHeader()->hide();
    tblSignals->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblSignals->setSelectionMode(QAbstractItemView::SingleSelection);
    tblSignals->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    tblSignals->horizontalHeader()->setStretchLastSection(true);
    tblSignals->horizontalHeader()->resizeSection(ColSignal, 110);
    tblSignals->horizontalHeader()->resizeSection(ColValue, 110);
    tblSignals->horizontalHeader()->resizeSection(ColUnit, 45);
    tblSignals->setMinimumHeight(140);
    // cellChanged also fires when code fills a cell; m_filling tells the two cases apart.
    connect(tblSignals, &QTableWidget::cellChanged, this, &TMessageSignalsBox::cellEdited);

    LblProblem = new QLabel(this);
    LblProblem->setObjectName(QStringLiteral("LblProblem"));
    LblProblem->setAccessibleName(QStringLiteral("Signal value problem"));
    LblProblem->setWordWrap(true);
    QPalette palette = LblProblem->palette();
    palette.setColor(QPalette::WindowText, Qt::darkRed);
    LblProblem->setPalette(palette);

    auto *row = new QHBoxLayout;
    row->addWidget(lblMessage);
    row->addWidget(CmbMessage, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(tblSignals, 1);
    layout->addWidget(LblProblem);
    hide();
}

void TMessageSignalsBox::SetDatabases(const TDatabaseSet *set)
{
    // The box keeps pointers into the set, so the set must stay alive and unchanged while they are
    // in use. The table is not rebuilt here; the next ShowFrame renews m_message and the rows.
    m_set = set;
    m_messages.clear();
    CmbMessage->clear();
    CmbMessage->addItem(QStringLiteral("(none)"));
    if (set) {
        for (const auto &database : set->databases()) {
            for (const TDbMessage &message : database->messages) {
                // Only what a lookup of its identifier finds: a clash's loser is not offered.
                const TDbFrameMatch *match = set->find(message.id, message.extended);
                // Compares addresses, not contents: of two messages with the same identifier, the
                // one that find returns is offered.
                if (match && match->message == &message)
                    m_messages.push_back(&message);
            }
        }
        // From here on the order is fixed: m_messages[i] belongs to combo box item i + 1, as item
        // 0 is "(none)". The stable sort keeps messages of equal name in database order.
        std::stable_sort(m_messages.begin(), m_messages.end(),
                         [](const TDbMessage *a, const TDbMessage *b) { return a->name < b->name; });
    }
    for (const TDbMessage *message : m_messages) {
        // Identifier 0x1AB shows as "1AB", or as "1ABx" when it is extended.
        const QString id = QString::number(message->id, 16).toUpper() + (message->extended ? QStringLiteral("x") : QString());
        CmbMessage->addItem(text(message->name) + QStringLiteral(" (") + id + QLatin1Char(')'));
    }
    setVisible(HasDatabases());
}

const TDbSignal *TMessageSignalsBox::signalOfRow(int row) const
{
    return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)] : nullptr;
}

void TMessageSignalsBox::ShowFrame(uint32_t id, bool ext, int length, const Payload &data)
{
    m_data = data;
    // The length is limited to the buffer, so the decoder is not told of bytes that don't exist.
    m_length = std::clamp(length, 0, int(data.size()));
    const TDbFrameMatch *match = m_set ? m_set->find(id, ext) : nullptr;
    m_message = match ? match->message : nullptr;
    const auto at = std::find(m_messages.begin(), m_messages.end(), m_message);
    // A frame unknown to the databases selects item 0, "(none)"; otherwise the position in
    // m_messages is shifted by one.
    CmbMessage->setCurrentIndex(m_message && at != m_messages.end() ? int(at - m_messages.begin()) + 1 : 0);

    // Set for the whole rebuild, because each setItem would otherwise run cellEdited as if the
    // user had typed.
    m_filling = true;
    m_rows.clear();
    std::vector<TDecodedSignal> decoded(match ? match->decoder.signalCount() : 0);
    if (match)
        match->decoder.decode(m_data.data(), size_t(m_length), decoded);
    tblSignals->setRowCount(0);
    for (const TDecodedSignal &signal : decoded) {
        // Signals the frame does not carry get no row. A table row is therefore not the signal's
        // index in the message, and m_rows keeps the link between the two.
        if (!signal.present)
            continue;
        const int row = tblSignals->rowCount();
        tblSignals->insertRow(row);
        m_rows.push_back(signal.signal);
        tblSignals->setItem(row, ColSignal, cell(text(signal.signal->name), false));
        tblSignals->setItem(row, ColUnit, cell(text(signal.signal->unit), false));
        tblSignals->setItem(row, ColRaw, cell(RawValueText(signal.rawUnsigned(), signal.signal->length), false));
        if (!signal.signal->valueDescriptions.empty()) {
            // An enumeration: pick one of its texts; a raw value without one shows as a number.
            auto *choice = new QComboBox;
            choice->setAccessibleName(text(signal.signal->name));
            int current = -1;
            for (const TDbValueDescription &description : signal.signal->valueDescriptions) {
                if (description.raw == signal.raw)
                    current = choice->count();
                choice->addItem(text(description.text) + QStringLiteral(" (") + QString::number(description.raw) +
                                    QLatin1Char(')'),
                                QVariant::fromValue<qlonglong>(description.raw));
            }
            // With descriptions for 0 and 1 and a raw value of 3, no item matches. A third item is
            // added at index 2 that shows the number and carries raw 3, so the display stays true
            // to the bytes.
            if (current < 0) {
                current = choice->count();
                choice->addItem(PhysicalValueText(signal.value), QVariant::fromValue<qlonglong>(signal.raw));
            }
            choice->setCurrentIndex(current);
            // A read-only item lies under the combo box, so the cell can't open a text editor as
            // well.
            tblSignals->setItem(row, ColValue, cell(QString(), false));
            tblSignals->setCellWidget(row, ColValue, choice);
            connect(choice, &QComboBox::activated, this,
                    [this, row, choice](int index) { SetRawValue(row, choice->itemData(index).toLongLong()); });
        } else {
            tblSignals->setItem(row, ColValue, cell(PhysicalValueText(signal.value), true));
        }
    }
    m_filling = false;
}

void TMessageSignalsBox::cellEdited(int row, int column)
{
    // A row with a signal exists just when ShowFrame found a message, so m_message can be used
    // without a check below.
    if (m_filling || column != ColValue || !signalOfRow(row))
        return;
    bool ok = false;
    const double value = tblSignals->item(row, column)->text().trimmed().toDouble(&ok);
    if (!ok) {
        // The text is read before ShowFrame, which rebuilds the table and discards the item.
        // ShowFrame leaves the label alone, so the message stays visible.
        LblProblem->setText(QStringLiteral("\"%1\" is not a number.").arg(tblSignals->item(row, column)->text()));
        ShowFrame(m_message->id, m_message->extended, m_length, m_data); // back to what the bytes hold
        return;
    }
    SetPhysicalValue(row, value);
}

// Common end of both setters. On failure m_data is still the old payload, and redrawing it removes
// the rejected input. On success m_data is not set here; it follows when the receiver calls
// ShowFrame.
bool TMessageSignalsBox::finishEdit(const TEncodeResult &result, const Payload &data)
{
    if (!result.ok) {
        LblProblem->setText(QString::fromStdString(result.message));
        ShowFrame(m_message->id, m_message->extended, m_length, m_data);
        return false;
    }
    LblProblem->clear();
    Q_EMIT dataEdited(data); // the dialog's bytes change and show the frame again
    return true;
}

bool TMessageSignalsBox::SetPhysicalValue(int row, double value)
{
    const TDbSignal *signal = signalOfRow(row);
    if (!signal || !m_message)
        return false;
    // Encodes into a copy, so a value the encoder rejects leaves the shown frame untouched.
    Payload data = m_data;
    return finishEdit(encodeSignal(*m_message, *signal, value, data.data(), data.size()), data);
}

// Counterpart of SetPhysicalValue for enumerations: the combo box item carries the raw number, so
// no physical value is involved.
bool TMessageSignalsBox::SetRawValue(int row, int64_t raw)
{
    const TDbSignal *signal = signalOfRow(row);
    if (!signal || !m_message)
        return false;
    Payload data = m_data;
    return finishEdit(encodeRawSignal(*m_message, *signal, raw, data.data(), data.size()), data);
}

QString TMessageSignalsBox::Problem() const
{
    return LblProblem->text();
}

void TMessageSignalsBox::pickMessage(int index)
{
    // "(none)" at index 0 is no message, so choosing it emits nothing and leaves the frame as it
    // is.
    if (index <= 0 || size_t(index) > m_messages.size())
        return;
    const TDbMessage &message = *m_messages[size_t(index - 1)];
    // The initial values of the signals that have one; the others stay 0.
    PickedMessage picked;
    for (const TDbSignal &signal : message.signals) {
        // Multiplexed signals are left out, since they can share the same bits and one would
        // overwrite another. The initial value is written as a raw number, rounded to the nearest
        // integer: 2.5 becomes 3.
        if (signal.initialValue && !signal.isMultiplexed())
            encodeRawSignal(message, signal, int64_t(std::llround(*signal.initialValue)), picked.data.data(),
                            picked.data.size());
    }
    picked.id = message.id;
    picked.ext = message.extended;
    // A message longer than 8 bytes is a CAN FD one even where the database does not say so.
    picked.fd = message.fd || message.length > 8;
    picked.brs = picked.fd && message.bitRateSwitch;
    // A CAN FD frame takes the length code, a classic one the byte count. A message of 12 bytes
    // becomes CAN FD with code 9; one of 6 bytes without the FD mark keeps 6.
    picked.dlc = picked.fd ? std::min<int>(CanFdDlcOf(message.length), 15) : std::min<int>(message.length, 8);
    LblProblem->clear();
    // The box does not change its own display here; the receiver applies the picked values.
    Q_EMIT messagePicked(picked);
}
