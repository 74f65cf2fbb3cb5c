// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Several loaded databases, looked up by frame identifier in O(1).
//
//   TDatabaseSet set;
//   for (const TDbProblem& w : set.add(readDbcFile("a.dbc").database)) report(w.toString());
//   if (const TDbFrameMatch* m = set.find(frame.id, frame.ext)) {      // per frame, allocates nothing
//       m->decoder.decode(frame.data, frame.dlc, buffer);              // buffer: m->decoder.signalCount()
//   }
//
// The first database added wins an identifier that several define (with a warning naming both
// files). J1939 messages match every frame of their PGN, whatever its priority, source address and,
// for PDU1 formats, destination: a frame looks for its exact identifier first, then for a J1939
// message of its PGN and source address, then for one of its PGN.

#include "database/dbproblem.h"
#include "database/messagedecoder.h"
#include "database/signaldatabase.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct TDbFrameMatch {
    const TSignalDatabase* database;
    const TDbMessage* message;
    TMessageDecoder decoder;
};

class TDatabaseSet {
public:
    TDatabaseSet();
    ~TDatabaseSet();
    TDatabaseSet(const TDatabaseSet&) = delete;
    TDatabaseSet& operator=(const TDatabaseSet&) = delete;

    // Adds a database (ignored when null); returns the warnings about identifiers already taken.
    std::vector<TDbProblem> add(std::shared_ptr<const TSignalDatabase> database);
    void clear();

    const TDbFrameMatch* find(uint32_t id, bool extended) const;
    // Decodes a frame when some database knows it: its match, or null (out left alone).
    const TDbFrameMatch* decode(uint32_t id, bool extended, const uint8_t* payload, size_t length,
                                std::span<TDecodedSignal> out, size_t* presentCount = nullptr) const;

    const std::vector<std::shared_ptr<const TSignalDatabase>>& databases() const { return m_databases; }
    size_t messageCount() const { return m_matches.size(); }
    // The widest message of all databases: a decode buffer of this size fits every frame.
    size_t maxSignalCount() const { return m_maxSignals; }

private:
    struct Table;
    std::vector<std::shared_ptr<const TSignalDatabase>> m_databases;
    std::vector<std::unique_ptr<TDbFrameMatch>> m_matches;
    std::unique_ptr<Table> m_exact;      // key: id | extended << 31
    std::unique_ptr<Table> m_pgnSource;  // key: PGN << 8 | source address, J1939 messages only
    std::unique_ptr<Table> m_pgn;        // key: PGN, J1939 messages only
    size_t m_maxSignals = 0;
};
