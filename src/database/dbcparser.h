// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The DBC parser's state, shared by its two halves: dbcstatements.cpp reads the statements,
// dbcresolve.cpp applies what refers to messages and signals once the whole file is read.

#include "database/dbcattributes.h"
#include "database/dbclexer.h"
#include "database/dbcreader.h"

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A statement that refers to messages or signals, applied once the whole file is read: references
// may come before what they name.
struct TDbcReference {
    enum Kind { MessageComment, SignalComment, NodeComment, Attribute, AttributeDefault, ValueDescriptions,
                ValueType, MuxValues, Transmitters };
    Kind kind;
    TDbcToken where;                 // the object's token, for messages
    uint64_t messageKey = 0;
    std::string_view signal;         // in the source
    std::string_view name;           // node, attribute, value table, multiplexor, in the source
    std::string_view text;           // stored comment
    TDbcAttributeLiteral literal;    // attribute value as written
    TDbObjectKind object = TDbObjectKind::Network;   // BA_'s object
    TDbcToken objectWhere;           // BA_'s object token
    size_t first = 0, count = 0;     // into the reader's lists of descriptions, ranges or names
    int number = 0;                  // SIG_VALTYPE_ type
};

// Reads one DBC text into a database; readDbcStatements is its only user.
class TDbcParser {
public:
    static constexpr std::string_view NoNode = "Vector__XXX";
    static constexpr std::string_view IndependentMessage = "VECTOR__INDEPENDENT_SIG_MSG";
    static constexpr uint64_t IndependentMessageId = 0xC0000000u;

    TDbcParser(std::string_view text, TSignalDatabase& db, TDbReadResult& result)
        : m_lexer(text), m_text(text), m_db(db), m_result(result)
    {
    }

    int run();

private:
    // --- problems
    void problem(const TDbcToken& at, TDbSeverity severity, std::string message);
    void error(const TDbcToken& at, std::string message) { problem(at, TDbSeverity::Error, std::move(message)); }
    void warning(const TDbcToken& at, std::string message) { problem(at, TDbSeverity::Warning, std::move(message)); }
    void skipStatement();
    bool endStatement(const TDbcToken& keyword);
    std::string describe(const TDbcToken& t) const;

    // --- tokens
    TDbcToken next() { return m_lexer.next(); }
    const TDbcToken& peek() { return m_lexer.peek(); }
    bool expect(char punct, const TDbcToken& keyword);
    template <typename T, typename Parse>
    bool readParsed(T& value, const char* what, const char* kind, Parse parse);
    bool readUnsigned(uint64_t& value, const char* what);
    bool readNumber(double& value, const char* what);
    bool readName(std::string_view& value, const char* what);
    bool readString(std::string_view& value, const char* what);
    bool readMessageKey(uint64_t& key, TDbcToken& where);
    bool readValuePairs(std::vector<TDbValueDescription>& into, const TDbcToken& keyword);

    // --- statements
    void parseVersion(const TDbcToken& keyword);
    void parseNewSymbols(const TDbcToken& keyword);
    void parseBitTiming(const TDbcToken& keyword);
    void parseNodes(const TDbcToken& keyword);
    void parseValueTable(const TDbcToken& keyword);
    void parseMessageLine(const TDbcToken& keyword);
    void parseMessage(const TDbcToken& keyword);
    void parseSignal(const TDbcToken& keyword);
    void parseTransmitters(const TDbcToken& keyword);
    void parseComment(const TDbcToken& keyword);
    void parseAttributeDefinition(const TDbcToken& keyword);
    void parseAttributeDefault(const TDbcToken& keyword);
    void parseAttribute(const TDbcToken& keyword);
    void readAttributeValue(TDbcReference& r, const TDbcToken& keyword, const char* what);
    void parseValueDescriptions(const TDbcToken& keyword);
    void parseValueType(const TDbcToken& keyword);
    void parseMuxValues(const TDbcToken& keyword);
    void skipKnown(const TDbcToken& keyword);

    // --- after the file
    void applyReferences();
    void applyReference(const TDbcReference& r);
    TDbMessage* messageFor(const TDbcReference& r, int* index);
    TDbSignal* signalFor(const TDbcReference& r, int* messageIndex, int* signalIndex);
    void finish();
    void resolveMultiplexing(TDbMessage& m);
    void checkNames();

    std::string_view intern(std::string_view text);
    std::string_view store(std::string_view text) { return m_db.storeString(text); }
    std::span<const std::string_view> storeNames(const std::vector<std::string_view>& names);
    static std::span<const TDbValueDescription> sortedUnique(std::vector<TDbValueDescription>& items);

    TDbcLexer m_lexer;
    std::string_view m_text;
    TSignalDatabase& m_db;
    TDbReadResult& m_result;
    int m_statements = 0;

    TDbMessage* m_current = nullptr;     // the message SG_ lines belong to; null after a broken BO_
    size_t m_brokenProblem = std::string::npos;   // the broken BO_'s problem, which counts its signals
    int m_orphans = 0;
    TDbMessage m_independent;            // VECTOR__INDEPENDENT_SIG_MSG
    bool m_hasIndependent = false;
    std::unordered_map<uint64_t, int> m_messageByKey;   // first definition of each id (-2: independent)
    std::unordered_map<std::string_view, std::string_view> m_interned;
    std::unordered_map<std::string, std::span<const std::string_view>> m_nameLists;
    std::string m_nameListKey;
    std::map<std::string_view, int> m_skipped;

    std::vector<TDbcReference> m_references;
    std::vector<TDbValueDescription> m_descriptions;
    std::vector<TDbMuxRange> m_ranges;
    std::vector<std::string_view> m_names;
    TDbcAttributes m_attributes{m_db};
};
