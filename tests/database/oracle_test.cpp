// SPDX-License-Identifier: GPL-3.0-or-later
// Random databases and payloads decoded by us and by canmatrix (run as a program), compared signal by
// signal: raw values and labels exactly, physical values within 1e-9 relative.
#include "bitreference.h"
#include "database/databaseset.h"
#include "database/dbcreader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <sys/wait.h>

namespace {

// Compares two decoders over generated input. Each entry of Profiles steers generateDatabase to
// one DBC text, which goes both to readDbcText and into a file for the script, along with random
// frames written as hex. runOracle runs the script once for all the files, and its output becomes
// a map from case, frame and signal name to an OracleValue. Only then are the kept frames decoded
// through a TDatabaseSet and held against that map in both directions, so a signal that just one
// side decodes fails too. The test is skipped when Python or canmatrix is not there.
struct Profile {
    const char* name;
    // Chance for each signal, drawn on its own: 0 gives none, 100 gives all of them.
    int motorolaPercent;
    int signedPercent;
    // Upper bound in bits, further cut to the size of the message. Floats and the two selectors
    // set their own length and ignore it.
    unsigned maxLength;
    bool floats;
    // Signal 0 of each message becomes the selector, and later ones may depend on it.
    bool multiplexed;
    bool extendedMux;   // a second multiplexor selected by the first, SG_MUL_VAL_ ranges
    bool labels;
    bool scaled;
    // In bytes, one drawn per message. With floats, no entry may be below 4: a float takes 32 bits
    // whatever the message holds, and bits - len + 1 would wrap around.
    std::vector<unsigned> messageLengths;
};

// The index of an entry seeds its random numbers and names its files, so inserting or moving an
// entry changes the data of those after it.
const Profile Profiles[] = {
    {"Intel bytes", 0, 0, 16, false, false, false, false, false, {8}},
    {"Motorola any length", 100, 0, 64, false, false, false, false, false, {8}},
    {"mixed signed", 50, 50, 64, false, false, false, false, true, {1, 2, 3, 5, 8}},
    {"long signals", 50, 30, 64, false, false, false, false, false, {8}},
    {"floats and doubles", 50, 0, 32, true, false, false, false, true, {8}},
    {"multiplexed", 33, 30, 24, false, true, false, true, true, {8}},
    {"multiplexed unscaled", 50, 30, 12, false, true, false, true, false, {2, 8}},
    {"value descriptions", 33, 50, 6, false, false, false, true, false, {4, 8}},
    {"extended multiplexing", 33, 30, 16, false, true, true, true, false, {8}},
    {"CAN FD lengths", 33, 30, 64, false, false, false, false, true, {12, 24, 64}},
};

// Kept as text so that both programs parse the very same digits, the exponent form and the
// negative factor included.
const char* const Factors[] = {"1", "0.5", "0.1", "0.001", "2.5", "1e-05", "-1", "0.0625"};
const char* const Offsets[] = {"0", "-40", "100.5", "0.25", "-1000"};

std::string generateDatabase(const Profile& p, std::mt19937_64& random, int messages)
{
    auto chance = [&](int percent) { return int(random() % 100) < percent; };
    std::string dbc = "VERSION \"\"\n\nNS_ :\n\tSIG_VALTYPE_\n\nBS_:\n\nBU_: Node\n\n";
    // Collects the statements that refer back to messages and signals; they are appended after the
    // last message, once everything they name is declared.
    std::string tail;
    for (int m = 0; m < messages; ++m) {
        // Messages 1, 4, 7 and so on get a 29-bit identifier, marked by bit 31 in the file:
        // message 1 has 0x12340 + 77 = 0x1238D and is written as 0x8001238D in decimal.
        const bool extended = m % 3 == 1;
        const uint32_t id = extended ? 0x80000000u | uint32_t(0x12340 + m * 77) : uint32_t(0x100 + m);
        const unsigned length = p.messageLengths[random() % p.messageLengths.size()];
        const unsigned bits = length * 8;
        dbc += "BO_ " + std::to_string(id) + " Message" + std::to_string(m) + ": " + std::to_string(length) + " Node\n";
        const int signals = 1 + int(random() % 8);
        // Each signal gets its place without regard to the others, so signals may overlap. That
        // does no harm here, because both sides only read the payload.
        for (int s = 0; s < signals; ++s) {
            std::string name = "S" + std::to_string(s);
            std::string mux;
            unsigned len = 1 + unsigned(random() % std::min(p.maxLength, bits));
            bool isSigned = chance(p.signedPercent);
            std::string valueType;
            if (p.floats && chance(40)) {
                // A double needs a message of at least 8 bytes; in a shorter one the choice falls
                // to a 32-bit float.
                len = bits >= 64 && chance(50) ? 64 : 32;
                valueType = len == 64 ? "2" : "1";
                isSigned = true;
            }
            // Two bits give the values 0 to 3, the same span as the m0 to m3 drawn for dependent
            // signals below, so each of them can be selected.
            if (p.multiplexed && s == 0) {
                name = "Selector";
                mux = " M";
                len = 2;
                isSigned = false;
            } else if (p.extendedMux && s == 1) {
                // Second is both selected and a selector. The range 1-2 takes the place of its m1,
                // so it is present for Selector 1 and 2. Its three bits give 0 to 7 for the
                // signals that depend on it.
                name = "Second";
                mux = " m1M";
                len = 3;
                isSigned = false;
                tail += "SG_MUL_VAL_ " + std::to_string(id) + " Second Selector 1-2;\n";
            } else if (p.multiplexed && chance(60)) {
                mux = " m" + std::to_string(random() % 4);
                if (p.extendedMux && s > 1) {
                    // Second exists here, since signal 1 was written before any signal that gets
                    // this far. From 2 and to 3 with the extra range give "2-3, 5-5": 4 falls in
                    // the gap and selects nothing. A range may run past what the selector can
                    // hold, such as 7-9 on three bits, and then just its lower part can match.
                    const bool bySecond = chance(50);
                    const unsigned from = unsigned(random() % (bySecond ? 8 : 4));
                    const unsigned to = from + unsigned(random() % 3);
                    tail += "SG_MUL_VAL_ " + std::to_string(id) + " " + name + (bySecond ? " Second " : " Selector ")
                            + std::to_string(from) + "-" + std::to_string(to)
                            + (chance(30) ? ", " + std::to_string(to + 2) + "-" + std::to_string(to + 2) : "") + ";\n";
                }
            }
            const bool motorola = chance(p.motorolaPercent);
            // The bound keeps the last bit inside the message. Position 10 is the third bit from
            // the top of byte 1: a Motorola signal starts at 8 + (7 - 2) = 13, an Intel one at 10.
            const unsigned pos = unsigned(random() % (bits - len + 1));   // first bit, counted from the MSB side
            unsigned start;
            if (motorola)
                start = (pos / 8) * 8 + (7 - pos % 8);   // the MSB in sawtooth numbering
            else
                start = pos;                             // the LSB
            std::string factor = "1", offset = "0";
            if (p.scaled && valueType.empty()) {
                factor = Factors[random() % std::size(Factors)];
                offset = Offsets[random() % std::size(Offsets)];
            }
            dbc += " SG_ " + name + mux + " : " + std::to_string(start) + "|" + std::to_string(len) + "@"
                   + (motorola ? "0" : "1") + (isSigned ? "-" : "+") + " (" + factor + "," + offset
                   + ") [0|0] \"u\" Node\n";
            if (!valueType.empty())
                tail += "SIG_VALTYPE_ " + std::to_string(id) + " " + name + " : " + valueType + ";\n";
            // The limit of 8 bits keeps the list to 256 entries at most. lo and hi span what the
            // length can hold, so 4 signed bits run from -8 to 7, and the values left out by
            // chance check that a missing label comes back empty.
            if (p.labels && valueType.empty() && len <= 8) {
                tail += "VAL_ " + std::to_string(id) + " " + name;
                const int64_t lo = isSigned ? -(int64_t(1) << (len - 1)) : 0;
                const int64_t hi = isSigned ? (int64_t(1) << (len - 1)) - 1 : (int64_t(1) << len) - 1;
                for (int64_t v = lo; v <= hi; ++v)
                    if (chance(60))
                        tail += " " + std::to_string(v) + " \"Label " + std::to_string(v) + "\"";
                tail += " ;\n";
            }
        }
        dbc += "\n";
    }
    return dbc + tail;
}

std::string hex(const std::vector<uint8_t>& data)
{
    std::string s;
    // Two hex digits and the closing null.
    char b[3];
    for (uint8_t v : data) {
        std::snprintf(b, sizeof b, "%02x", v);
        s += b;
    }
    return s;
}

struct Frame {
    // Without bit 31; whether the identifier has 29 bits is told by extended alone.
    uint32_t id;
    bool extended;
    std::vector<uint8_t> data;
};

struct OracleValue {
    // Kept as text because a double cannot hold every 64-bit integer exactly.
    std::string raw;
    double physical;
    std::string label;
};

// Runs the canmatrix script; false when canmatrix is not there.
bool runOracle(const std::vector<std::string>& args, std::string& output, int& status)
{
    std::string command = "/usr/bin/python3 " TEST_DATA_DIR "/canmatrix_decode.py";
    // The quotes keep a path with spaces together as one argument.
    for (const std::string& a : args)
        command += " '" + a + "'";
    command += " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    char buffer[65536];
    size_t n;
    // Reads to the end before pclose, so the script is never cut off while it still has output to
    // write.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    status = pclose(pipe);
    // 127 is the shell's code for a command it cannot find. With other exit codes or a death by
    // signal the result is true, and the caller judges the status itself, so a crash is a failure
    // and not a skip.
    return !(WIFEXITED(status) && (WEXITSTATUS(status) == 3 || WEXITSTATUS(status) == 127));
}

// scale widens the tolerance where a large offset cancels out. A value near 0 reached from an
// offset of -1000 may be off by 1e-6, though its own size would allow almost nothing.
bool close(double a, double b, double scale)
{
    // NaN and infinity are settled first: NaN equals nothing, itself included, and infinity minus
    // infinity is NaN, so equal values would fail the test below.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    if (std::isinf(a) || std::isinf(b))
        return a == b;
    return std::fabs(a - b) <= 1e-9 * std::max({std::fabs(a), std::fabs(b), scale});
}

} // namespace

TEST(Oracle, DecodesLikeCanmatrix)
{
    if (!std::filesystem::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no /usr/bin/python3";
    // The process id keeps test processes that run at the same time out of each other's files.
    const std::filesystem::path dir = std::filesystem::temp_directory_path()
                                      / ("trelvano-oracle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> args;
    std::vector<std::vector<Frame>> frames(std::size(Profiles));
    std::vector<std::shared_ptr<TSignalDatabase>> databases;
    for (size_t c = 0; c < std::size(Profiles); ++c) {
        std::mt19937_64 random(1000 + c);
        const std::string text = generateDatabase(Profiles[c], random, 30);
        const std::string dbcPath = (dir / ("case" + std::to_string(c) + ".dbc")).string();
        // The unnamed stream closes at the end of this statement, so the file is complete when the
        // script opens it.
        std::ofstream(dbcPath) << text;
        TDbReadResult r = readDbcText(text, dbcPath);
        ASSERT_TRUE(r.database) << Profiles[c].name;
        // Warnings are let through. The text after the check is evaluated only on failure, when
        // there is a problem to print.
        ASSERT_EQ(r.errorCount(), 0) << Profiles[c].name << ": " << r.problems[0].toString();
        databases.push_back(r.database);
        std::ofstream framesFile(dir / ("case" + std::to_string(c) + ".frames"));
        for (int i = 0; i < 400; ++i) {
            const TDbMessage& m = r.database->messages[random() % r.database->messages.size()];
            Frame f{m.id, m.extended, std::vector<uint8_t>(m.length)};
            for (uint8_t& b : f.data)
                b = uint8_t(random());
            framesFile << (m.extended ? (m.id | 0u) : m.id) << ' ' << (m.extended ? 1 : 0) << ' ' << hex(f.data) << '\n';
            frames[c].push_back(std::move(f));
        }
        // The script gets pairs of database and frames file in profile order, and the first field
        // of its output is used as the index of that pair.
        args.push_back(dbcPath);
        args.push_back((dir / ("case" + std::to_string(c) + ".frames")).string());
    }
    std::string output;
    int status = 0;
    const bool ran = runOracle(args, output, status);
    // Removed before the outcome is looked at, so a skip or a failed script leaves no files
    // behind.
    std::filesystem::remove_all(dir);
    if (!ran)
        GTEST_SKIP() << "canmatrix is not installed (Debian python3-canmatrix)";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "canmatrix failed";

    // case -> frame -> signal -> value
    std::map<size_t, std::map<size_t, std::map<std::string, OracleValue>>> oracle;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream fieldStream(line);
        std::string field;
        while (std::getline(fieldStream, field, '\t'))
            fields.push_back(field);
        if (fields.size() < 5)
            continue;
        // getline yields no field after a trailing tab, so a line with an empty label arrives with
        // five fields. The sixth is put back as an empty text.
        fields.resize(6);
        oracle[std::stoul(fields[0])][std::stoul(fields[1])][fields[2]] =
            OracleValue{fields[3], std::strtod(fields[4].c_str(), nullptr), fields[5]};
    }

    size_t compared = 0;
    for (size_t c = 0; c < std::size(Profiles); ++c) {
        // A new set for each profile, because the same identifiers come up in all of them.
        TDatabaseSet set;
        set.add(databases[c]);
        std::vector<TDecodedSignal> out(set.maxSignalCount());
        for (size_t i = 0; i < frames[c].size(); ++i) {
            const Frame& f = frames[c][i];
            const TDbFrameMatch* m = set.decode(f.id, f.extended, f.data.data(), f.data.size(), out);
            ASSERT_TRUE(m);
            // A frame without any output gets an empty map here, and the check of the counts below
            // then demands that we find no signal either.
            const std::map<std::string, OracleValue>& expected = oracle[c][i];
            size_t present = 0;
            for (size_t k = 0; k < m->decoder.signalCount(); ++k) {
                const TDecodedSignal& d = out[k];
                if (!d.present)
                    continue;
                ++present;
                const std::string name(d.signal->name);
                const std::string where = std::string(Profiles[c].name) + ", frame " + std::to_string(i) + " ("
                                          + std::string(m->message->name) + " " + hex(f.data) + "), signal " + name;
                auto it = expected.find(name);
                ASSERT_NE(it, expected.end()) << where << " is not decoded by canmatrix";
                const OracleValue& o = it->second;
                if (d.signal->valueType == TDbValueType::Integer) {
                    // raw holds the bit pattern in a signed type: an unsigned 64-bit signal of all
                    // ones would print as -1 instead of 18446744073709551615.
                    const std::string raw = d.signal->isSigned ? std::to_string(d.raw) : std::to_string(d.rawUnsigned());
                    EXPECT_EQ(raw, o.raw) << where;
                } else {
                    EXPECT_TRUE(close(d.rawValue, std::strtod(o.raw.c_str(), nullptr), 0)) << where << ": " << o.raw;
                }
                EXPECT_TRUE(close(d.value, o.physical, std::fabs(d.signal->offset)))
                    << where << ": " << d.value << " against " << o.physical;
                // canmatrix looks descriptions up by the physical value; they key on the raw one, so
                // labels compare where the two are the same.
                if (d.signal->factor == 1.0 && d.signal->offset == 0.0)
                    EXPECT_EQ(std::string(d.label()), o.label) << where;
                ++compared;
            }
            // The loop above finds signals that only we decode; the counts find those that only
            // canmatrix does.
            EXPECT_EQ(present, expected.size()) << Profiles[c].name << ", frame " << i;
        }
    }
    // Guards against a run that passes because hardly anything was compared, for instance if the
    // output format changed.
    EXPECT_GT(compared, 5000u);
}
