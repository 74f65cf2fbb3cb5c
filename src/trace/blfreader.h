// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads the CAN frames of a binary log file (.blf) one at a time, in file
// order and in constant memory: the file is read in blocks and one log
// container at a time is expanded.
//
// Read as frames: CAN messages (both kinds, remote frames by their flag),
// CAN FD messages (both kinds), and error frames (without classes, which the
// file does not hold). Other objects are skipped and counted by type.
//
// Damaged files are read as far as they can be: a container that does not
// expand is skipped (the objects in it are lost), bytes that are no object
// are skipped up to the next object, and a file cut short hands over every
// complete object before the cut, the part of a cut container included.
// Each of these is reported as a damage with its file offset. No size in the
// file is trusted beyond the bytes that are there.

#include "trace/logrecord.h"
#include "trace/zlibblock.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TBlfDamage {
    int64_t offset = 0;  // file offset of the object (or container) where it lies
    std::string text;    // what was skipped, e.g. "container that does not expand (invalid distance)"
};

struct TBlfReadReport {
    int64_t objects = 0;         // objects read, frames and others, containers not counted
    int64_t containers = 0;
    int64_t skippedObjects = 0;  // of types that hold no CAN frame
    std::vector<std::pair<uint32_t, int64_t>> skippedTypes;  // type and count, by type
    int64_t corruptContainers = 0;
    int64_t firstCorruptContainer = 0;  // file offset of the first of them
    int64_t badStretches = 0;    // runs of bytes that were no object, or objects that did not parse
    int64_t firstBadStretch = 0; // file offset of (the container that holds) the first of them
    bool cut = false;            // the file ends within an object
    int64_t cutOffset = 0;       // file offset of that object

    // The output-window lines: what was skipped and where the file stopped; empty when nothing was.
    QStringList texts() const;
};

class TBlfReader {
public:
    // Reads the file header at the device's position; false (errorText())
    // when it is no BLF header. A reader reads one file.
    bool open(QIODevice &device);
    QString errorText() const { return m_error; }
    // Wall-clock microseconds since 1970 of the file's time 0 (the header's
    // start time, local time); 0 when the header has none.
    int64_t startTimeUs() const { return m_startTime; }
    // The object count the header states (0 in a file whose writer did not finish it).
    uint32_t statedObjects() const { return m_statedObjects; }

    // The next frame; record.timeUs is microseconds since the file's time 0.
    // False at the end of the file or when a read fails (readFailed()).
    bool next(TLogRecord &record);
    // The 1-based number of the object next() handed over last, among all objects.
    int64_t objectNumber() const { return m_report.objects; }
    bool readFailed() const { return m_readFailed; }
    // Damages found since the last call, oldest first; the list is emptied.
    bool takeDamage(TBlfDamage &damage);
    const TBlfReadReport &report() const { return m_report; }

private:
    enum class Parsed { Frame, Skipped, Bad };
    bool nextTopLevel();
    bool readContainer(uint32_t objectSize, bool complete);
    bool fill(size_t bytes);
    int parseInner(TLogRecord &record);
    Parsed parseFrame(const uint8_t *object, uint32_t headerSize, uint32_t size, uint32_t type,
                      TLogRecord &record);
    void finishInner();
    // The bytes before the next object signature at p (the last three stay: they may begin one), counted as skipped.
    size_t scanToObject(const uint8_t *p, size_t avail);
    void appendInner(const uint8_t *data, size_t size);
    void damage(int64_t offset, std::string text);
    void badStretch(int64_t offset, std::string text);
    void corruptContainer(int64_t offset, std::string text);
    void countSkipped(uint32_t type);
    int64_t innerOffset() const;

    QIODevice *m_device = nullptr;
    QString m_error;
    int64_t m_startTime = 0;
    uint32_t m_statedObjects = 0;
    bool m_readFailed = false;
    bool m_end = false;

    // The file, read in blocks: bytes [m_rawPos, m_rawEnd) of m_raw start at file offset m_rawOffset + m_rawPos.
    std::vector<uint8_t> m_raw;
    size_t m_rawPos = 0, m_rawEnd = 0;
    int64_t m_rawOffset = 0;
    bool m_eof = false;
    uint64_t m_topRemaining = 0;  // bytes of a top-level object outside containers still to pass on
    int64_t m_topOffset = 0;      // file offset of the current top-level object
    bool m_topResync = false;     // scanning the top level for the next object

    // The object stream the containers carry: [m_innerPos, m_innerEnd) of m_inner.
    std::vector<uint8_t> m_inner;
    size_t m_innerPos = 0, m_innerEnd = 0;
    size_t m_innerBoundary = 0;     // where the last container's bytes begin in m_inner
    int64_t m_previousOrigin = 0;   // file offset of the container before the boundary
    int64_t m_origin = 0;           // file offset of the container after it
    uint64_t m_skip = 0;            // bytes of a skipped object still to pass
    bool m_resync = false;          // scanning for the next object
    uint64_t m_resyncBytes = 0;
    bool m_resyncNonZero = false;
    bool m_quietResync = false;     // after a container was lost: the stream continues mid-object

    TZlibInflater m_inflater;
    TBlfReadReport m_report;
    std::vector<TBlfDamage> m_damages;
    char m_channelText[8] = {};
};
