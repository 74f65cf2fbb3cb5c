// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The signal database model: what one DBC file says about a network.
//
//   TDbReadResult r = readDbcFile("vehicle.dbc");      // dbcreader.h
//   const TSignalDatabase& db = *r.database;
//   for (const TDbMessage& m : db.messages)             // VECTOR__INDEPENDENT_SIG_MSG is not listed
//       for (const TDbSignal& s : m.signals) ...
//   db.findMessage(0x123, false); m.findSignal("EngineSpeed"); s.valueLabel(raw);
//
// A loaded database is read-only and shared (std::shared_ptr<const TSignalDatabase>). Its texts are
// std::string_view into the database's own string store, so the database moves but never copies;
// pointers to its messages and signals stay valid as long as it lives. All texts are UTF-8.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

enum class TDbByteOrder : uint8_t { Intel, Motorola };   // @1 little-endian, @0 big-endian

enum class TDbValueType : uint8_t { Integer, Float, Double };   // Float: IEEE 32 bit, Double: 64 bit

enum class TDbMuxRole : uint8_t {
    None,                    // always present
    Multiplexor,             // M
    Multiplexed,             // m<k>: present when its multiplexor's raw value is selected
    MultiplexedMultiplexor,  // m<k>M: selected by one multiplexor and selecting others
};

// A raw value range that selects a multiplexed signal, both ends included.
struct TDbMuxRange {
    uint64_t from = 0;
    uint64_t to = 0;
};

// One value description: raw value (bit pattern of the raw integer, so negative values of a signed
// signal compare equal to its decoded raw) and its text.
struct TDbValueDescription {
    int64_t raw = 0;
    std::string_view text;
};

struct TDbSignal {
    std::string_view name;
    uint16_t startBit = 0;   // as written: the LSB for Intel, the MSB (sawtooth numbering) for Motorola
    uint16_t length = 1;     // bits, 1 to 64
    TDbByteOrder byteOrder = TDbByteOrder::Intel;
    bool isSigned = false;   // two's complement over length bits
    TDbValueType valueType = TDbValueType::Integer;
    TDbMuxRole muxRole = TDbMuxRole::None;
    int16_t multiplexor = -1;   // index in the message's signals of the selecting multiplexor, -1 none
    uint32_t muxValue = 0;      // k of m<k>; used when muxRanges is empty
    std::span<const TDbMuxRange> muxRanges;   // from SG_MUL_VAL_: overrides muxValue
    double factor = 1.0;
    double offset = 0.0;
    double minimum = 0.0;     // documentation only; never a clamp when decoding
    double maximum = 0.0;
    std::string_view unit;
    std::span<const std::string_view> receivers;   // without Vector__XXX
    std::optional<double> initialValue;   // raw, from GenSigStartValue
    std::string_view comment;
    std::span<const TDbValueDescription> valueDescriptions;   // sorted by raw, one per raw value

    // The text for a raw value (bit pattern as decoded), or an empty view.
    std::string_view valueLabel(int64_t raw) const;
    // Whether raw (the multiplexor's raw value) selects this signal.
    bool selectedBy(uint64_t multiplexorRaw) const;
    bool isMultiplexed() const {
        return muxRole == TDbMuxRole::Multiplexed || muxRole == TDbMuxRole::MultiplexedMultiplexor;
    }
    bool isMultiplexor() const {
        return muxRole == TDbMuxRole::Multiplexor || muxRole == TDbMuxRole::MultiplexedMultiplexor;
    }
};

struct TDbMessage {
    uint32_t id = 0;          // without the extended flag bit
    bool extended = false;    // 29-bit identifier
    std::string_view name;
    uint8_t length = 0;       // bytes, up to 64
    std::span<const std::string_view> transmitters;   // BO_'s own (unless Vector__XXX), then BO_TX_BU_
    std::optional<double> cycleTime;   // milliseconds, from GenMsgCycleTime
    bool fd = false;          // CAN FD frame (VFrameFormat ..._FD, or BusType "CAN FD")
    bool bitRateSwitch = false;   // CANFD_BRS
    bool j1939 = false;       // matched on its PGN (VFrameFormat J1939PG or ProtocolType J1939)
    std::string_view comment;
    std::vector<TDbSignal> signals;   // in file order
    int line = 0;             // where BO_ stands in the file, for messages to the user

    const TDbSignal* findSignal(std::string_view name) const;
    int signalIndex(std::string_view name) const;   // -1 when absent
};

struct TDbNode {
    std::string_view name;
    std::string_view comment;
};

struct TDbValueTable {
    std::string_view name;
    std::span<const TDbValueDescription> values;   // sorted by raw
};

enum class TDbObjectKind : uint8_t { Network, Node, Message, Signal, EnvironmentVariable };

enum class TDbAttributeType : uint8_t { Int, Hex, Float, String, Enum };

using TDbAttributeValue = std::variant<int64_t, double, std::string_view>;

struct TDbAttributeDefinition {
    std::string_view name;
    TDbObjectKind object = TDbObjectKind::Network;
    TDbAttributeType type = TDbAttributeType::String;
    double minimum = 0.0;   // Int, Hex, Float
    double maximum = 0.0;
    std::vector<std::string_view> enumValues;   // Enum
    std::optional<TDbAttributeValue> defaultValue;   // BA_DEF_DEF_ (Enum: its index as int64)
};

// A BA_ assignment. Enum values are stored as their index (int64), whatever the file wrote.
struct TDbAttributeAssignment {
    int definition = -1;        // index in attributeDefinitions
    TDbObjectKind object = TDbObjectKind::Network;
    int message = -1;           // index in messages (Message, Signal)
    int signal = -1;            // index in that message's signals (Signal)
    std::string_view objectName;   // node or environment variable name
    TDbAttributeValue value;
};

class TDbStringStore;

class TSignalDatabase {
public:
    TSignalDatabase();
    ~TSignalDatabase();
    TSignalDatabase(TSignalDatabase&&) noexcept;
    TSignalDatabase& operator=(TSignalDatabase&&) noexcept;
    TSignalDatabase(const TSignalDatabase&) = delete;
    TSignalDatabase& operator=(const TSignalDatabase&) = delete;

    std::string fileName;      // as given to the reader
    std::string_view version;  // VERSION
    std::string_view comment;  // CM_ "..."
    std::string_view protocolType;   // the network's ProtocolType attribute, e.g. J1939
    std::string_view busType;        // the network's BusType attribute, e.g. "CAN FD"
    std::vector<TDbNode> nodes;
    std::vector<TDbValueTable> valueTables;
    std::vector<TDbAttributeDefinition> attributeDefinitions;
    std::vector<TDbAttributeAssignment> attributes;
    std::vector<TDbMessage> messages;   // in file order, without VECTOR__INDEPENDENT_SIG_MSG
    // Signals of VECTOR__INDEPENDENT_SIG_MSG: in no frame, never decoded.
    std::vector<TDbSignal> independentSignals;

    const TDbMessage* findMessage(uint32_t id, bool extended) const;   // linear; decode through TDatabaseSet
    const TDbMessage* findMessage(std::string_view name) const;
    const TDbNode* findNode(std::string_view name) const;
    const TDbValueTable* findValueTable(std::string_view name) const;
    int findAttributeDefinition(std::string_view name) const;   // -1 when absent
    size_t signalCount() const;

    // The database's own copies of texts and lists; what they return lives as long as the database.
    std::string_view storeString(std::string_view text);
    std::span<const std::string_view> storeStrings(std::span<const std::string_view> items);
    std::span<const TDbValueDescription> storeValueDescriptions(std::span<const TDbValueDescription> items);
    std::span<const TDbMuxRange> storeMuxRanges(std::span<const TDbMuxRange> items);

    // Bytes held by the string store (the rest is in the vectors above).
    size_t storeBytes() const;

private:
    std::unique_ptr<TDbStringStore> m_store;
};
