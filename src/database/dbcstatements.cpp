// SPDX-License-Identifier: GPL-3.0-or-later
// DBC statements, one parse function each, with the grammar above it.
#include "database/dbcstatements.h"

#include "database/dbcnumbers.h"
#include "database/dbcparser.h"
#include "database/messagedecoder.h"
#include "database/textencoding.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

// Reads DBC text statement by statement and fills the database. run() takes a keyword from the
// lexer and calls its parse method, which reads on through expect(), endStatement() and the read
// methods; when one of these returns false, the problem is reported and the statement skipped, so
// the caller just returns. Messages, signals, nodes and definitions are stored at once, while
// statements that refer to them wait in m_references until the text is read to its end. m_current
// links SG_ lines to the BO_ line before them. Text that must outlast the parse goes through
// store() or intern().
const std::string_view Keywords[] = {
    "VERSION", "NS_", "NS_DESC_", "BS_", "BU_", "VAL_TABLE_", "BO_", "SG_", "BO_TX_BU_", "CM_", "BA_DEF_",
    "BA_DEF_DEF_", "BA_", "BA_DEF_REL_", "BA_DEF_DEF_REL_", "BA_REL_", "BA_DEF_SGTYPE_", "BA_SGTYPE_", "VAL_",
    "SIG_VALTYPE_", "SG_MUL_VAL_", "SIG_GROUP_", "EV_", "EV_DATA_", "ENVVAR_DATA_", "SGTYPE_", "SGTYPE_VAL_",
    "SIG_TYPE_REF_", "SIGTYPE_VALTYPE_", "CAT_DEF_", "CAT_", "FILTER", "BU_SG_REL_", "BU_EV_REL_", "BU_BO_REL_",
};

// Statements we read past on purpose: nothing of the model comes from them.
const std::string_view Skipped[] = {
    "BA_DEF_REL_", "BA_DEF_DEF_REL_", "BA_REL_", "BA_DEF_SGTYPE_", "BA_SGTYPE_", "SIG_GROUP_", "EV_", "EV_DATA_",
    "ENVVAR_DATA_", "SGTYPE_", "SGTYPE_VAL_", "SIG_TYPE_REF_", "SIGTYPE_VALTYPE_", "CAT_DEF_", "CAT_", "FILTER",
    "BU_SG_REL_", "BU_EV_REL_", "BU_BO_REL_", "NS_DESC_",
};

bool isKeyword(std::string_view word)
{
    // A quick way out for ordinary names, as this is asked for many words: the table's words have
    // at least three characters and end in '_', except for two. A new keyword without the '_' must
    // be added here too, or it is never recognised.
    if (word.size() < 3 || (word.back() != '_' && word != "VERSION" && word != "FILTER"))
        return false;
    return std::find(std::begin(Keywords), std::end(Keywords), word) != std::end(Keywords);
}

bool isKeywordToken(const TDbcToken& t)
{
    // The kind is checked so that a quoted "BO_" does not count as a keyword.
    return t.kind == TDbcToken::Identifier && isKeyword(t.text);
}

// A statement that refers to messages or signals, applied once the whole file is read: references

} // namespace

// Adds a problem at a token's position. The file name comes from the database, so it has to be set
// before parsing begins.
void TDbcParser::problem(const TDbcToken& at, TDbSeverity severity, std::string message)
{
    TDbProblem p;
    p.file = m_db.fileName;
    p.line = at.line;
    // Without a line there is no column either.
    if (at.line > 0) {
        // Both ends are clamped so that the slice lies within the text and start is never behind
        // end. A token at the start of its line gives an empty slice and so column 1.
        const size_t end = std::min(at.offset, m_text.size());
        const size_t start = std::min(at.lineStart, end);
        p.column = int(utf8Length(m_text.substr(start, end - start))) + 1;
    }
    p.severity = severity;
    p.message = std::move(message);
    m_result.problems.push_back(std::move(p));
}

// Names a token for a message: strings without their content, anything else quoted and cut to 40
// bytes.
std::string TDbcParser::describe(const TDbcToken& t) const
{
    switch (t.kind) {
    case TDbcToken::End:
        return "the end of the file";
    case TDbcToken::String:
    case TDbcToken::BadString:
        return "a string";
    default: {
        std::string text(t.text.substr(0, 40));
        return "'" + text + "'";
    }
    }
}

// Reading goes on after the statement's ';', or at the next line that starts with a keyword.
void TDbcParser::skipStatement()
{
    for (;;) {
        const TDbcToken& t = peek();
        // Looks before it takes: a keyword that starts a line belongs to the next statement and
        // must stay in the lexer for run().
        if (t.kind == TDbcToken::End || (t.atLineStart && isKeywordToken(t)))
            return;
        const TDbcToken taken = next();
        if (taken.is(';'))
            return;
    }
}

// The ';' that closes a statement; a missing one before the next statement is only a warning.
bool TDbcParser::endStatement(const TDbcToken& keyword)
{
    const TDbcToken& t = peek();
    if (t.is(';')) {
        next();
        return true;
    }
    // The statement is complete but for its ';', so true lets the caller keep what it read.
    // Nothing is consumed, as the token found here begins the next statement.
    if (t.kind == TDbcToken::End || (t.atLineStart && isKeywordToken(t))) {
        warning(t, "';' missing at the end of " + std::string(keyword.text));
        return true;
    }
    // Something else follows, so the statement as a whole is in doubt; false makes the caller drop
    // it.
    error(t, "';' expected at the end of " + std::string(keyword.text) + ", found " + describe(t));
    skipStatement();
    return false;
}

// Takes one punctuation character. The failing token is not consumed here but left to
// skipStatement(), which may find that it already starts the next statement.
bool TDbcParser::expect(char punct, const TDbcToken& keyword)
{
    const TDbcToken& t = peek();
    if (t.is(punct)) {
        next();
        return true;
    }
    error(t, std::string("'") + punct + "' expected in " + std::string(keyword.text) + ", found " + describe(t));
    skipStatement();
    return false;
}

// A number token that parse accepts, or an error that names what was expected.
template <typename T, typename Parse>
bool TDbcParser::readParsed(T& value, const char* what, const char* kind, Parse parse)
{
    const TDbcToken& t = peek();
    // The token is taken only after parse has accepted its text, so a number of the wrong form,
    // such as a fraction where a whole number is needed, ends in the same error as a word would.
    if (t.kind == TDbcToken::Number) {
        if (auto v = parse(t.text)) {
            value = *v;
            next();
            return true;
        }
    }
    error(t, std::string(what) + " expected (" + kind + "), found " + describe(t));
    skipStatement();
    return false;
}

bool TDbcParser::readUnsigned(uint64_t& value, const char* what)
{
    return readParsed(value, what, "a whole number", parseDbcUnsigned);
}

bool TDbcParser::readNumber(double& value, const char* what)
{
    return readParsed(value, what, "a number", parseDbcDouble);
}

bool TDbcParser::readName(std::string_view& value, const char* what)
{
    const TDbcToken& t = peek();
    // A keyword at the start of a line means that the name is missing and a new statement begins;
    // elsewhere the same word is accepted as a name.
    if (t.kind == TDbcToken::Identifier && !(t.atLineStart && isKeyword(t.text))) {
        value = t.text;
        next();
        return true;
    }
    error(t, std::string(what) + " expected, found " + describe(t));
    skipStatement();
    return false;
}

bool TDbcParser::readString(std::string_view& value, const char* what)
{
    const TDbcToken& t = peek();
    if (t.kind == TDbcToken::String) {
        // The view may point into the lexer's scratch, which later strings overwrite. Callers
        // store the text or copy it before they read on.
        value = t.text;
        next();
        return true;
    }
    if (t.kind == TDbcToken::BadString)
        error(t, std::string(what) + ": the string is not closed");
    else
        error(t, std::string(what) + " expected (a quoted string), found " + describe(t));
    skipStatement();
    return false;
}

// A message identifier as written: bit 31 marks a 29-bit one.
bool TDbcParser::readMessageKey(uint64_t& key, TDbcToken& where)
{
    where = peek();
    uint64_t written = 0;
    if (!readUnsigned(written, "message identifier"))
        return false;
    key = written;
    // Puts an identifier above 0x7FF that lacks bit 31 under the same key parseMessage() uses:
    // 2048 becomes 0x80000800, just like 2147485696, which has the bit written out. Both methods
    // must apply the same rule, or references to such messages are not found.
    if (written <= 0xFFFFFFFFu && !(written & 0x80000000u) && written > 0x7FF)
        key |= 0x80000000u;
    return true;
}

// Returns one stored copy for equal texts, for units, node names and the like that occur again and
// again.
std::string_view TDbcParser::intern(std::string_view text)
{
    if (text.empty())
        return {};
    auto it = m_interned.find(text);
    if (it != m_interned.end())
        return it->second;
    const std::string_view stored = store(text);
    // The key has to be the stored copy; the caller's view may end long before the map does.
    m_interned.emplace(stored, stored);
    return stored;
}

// Networks repeat the same lists of receivers and transmitters: each distinct list is stored once.
std::span<const std::string_view> TDbcParser::storeNames(const std::vector<std::string_view>& names)
{
    if (names.empty())
        return {};
    // The joined names serve as the key, with a line break after each so that A, BC and AB, C stay
    // apart. Order counts: A, B and B, A are two lists. The buffer is a member so that its memory
    // is used again.
    std::string& key = m_nameListKey;
    key.clear();
    for (std::string_view n : names) {
        key += n;
        key += '\n';
    }
    auto it = m_nameLists.find(key);
    if (it != m_nameLists.end())
        return it->second;
    // The callers pass names that are already interned or stored, not views of passing text.
    const std::span<const std::string_view> list = m_db.storeStrings(names);
    m_nameLists.emplace(key, list);
    return list;
}

std::span<const TDbValueDescription> TDbcParser::sortedUnique(std::vector<TDbValueDescription>& items)
{
    // The last description of a raw value wins.
    std::stable_sort(items.begin(), items.end(),
                     [](const TDbValueDescription& a, const TDbValueDescription& b) { return a.raw < b.raw; });
    // The sort is stable, so equal raw values keep their order and the later one overwrites the
    // earlier. 1 "On", 0 "Off", 1 "Run" ends as 0 "Off", 1 "Run". The result is a view of items
    // and has to be stored before items changes or goes away.
    size_t out = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (out > 0 && items[out - 1].raw == items[i].raw)
            items[out - 1] = items[i];
        else
            items[out++] = items[i];
    }
    items.resize(out);
    return items;
}

// Reads the whole text, then applies the references and finishes the database. Returns the number
// of statements, where 0 tells readDbcText() that this is no DBC file.
int TDbcParser::run()
{
    for (;;) {
        // One token is taken in each round, so the loop moves on even when skipStatement() stops
        // at once.
        const TDbcToken t = next();
        if (t.kind == TDbcToken::End)
            break;
        if (t.kind != TDbcToken::Identifier || !isKeyword(t.text)) {
            if (t.kind == TDbcToken::BadString)
                error(t, "the string is not closed");
            else
                error(t, "a statement keyword expected, found " + describe(t) + "; skipped to the next statement");
            skipStatement();
            continue;
        }
        // SG_ is left out of this warning, so signals may follow each other on one line.
        if (!t.atLineStart && !t.isWord("SG_"))
            warning(t, std::string(t.text) + " does not start a line");
        // Counts keywords, not successes: a file whose statements are all broken still counts as a
        // DBC file.
        ++m_statements;
        const std::string_view k = t.text;
        using Statement = void (TDbcParser::*)(const TDbcToken&);
        static const std::pair<std::string_view, Statement> statements[] = {
            {"VERSION", &TDbcParser::parseVersion},
            {"NS_", &TDbcParser::parseNewSymbols},
            {"BS_", &TDbcParser::parseBitTiming},
            {"BU_", &TDbcParser::parseNodes},
            {"VAL_TABLE_", &TDbcParser::parseValueTable},
            {"BO_", &TDbcParser::parseMessageLine},
            {"SG_", &TDbcParser::parseSignal},
            {"BO_TX_BU_", &TDbcParser::parseTransmitters},
            {"CM_", &TDbcParser::parseComment},
            {"BA_DEF_", &TDbcParser::parseAttributeDefinition},
            {"BA_DEF_DEF_", &TDbcParser::parseAttributeDefault},
            {"BA_", &TDbcParser::parseAttribute},
            {"VAL_", &TDbcParser::parseValueDescriptions},
            {"SIG_VALTYPE_", &TDbcParser::parseValueType},
            {"SG_MUL_VAL_", &TDbcParser::parseMuxValues},
        };
        // The default for a keyword that has no entry in the table.
        Statement parse = &TDbcParser::skipKnown;
        for (const auto& [keyword, function] : statements)
            if (keyword == k) {
                parse = function;
                break;
            }
        (this->*parse)(t);
    }
    // Nothing was recognised, so there is nothing to resolve.
    if (m_statements == 0)
        return 0;
    // The order is fixed: references look up messages and signals by index and by pointer, and
    // finish() then moves and shrinks those containers.
    applyReferences();
    finish();
    for (const auto& [keyword, count] : m_skipped)
        m_result.skippedStatements.emplace_back(std::string(keyword), count);
    // Problems found while resolving come after those of the parse and are sorted in between them
    // here. The sort is stable, so problems at the same position stay in the order they were
    // reported. It has to come last, as m_brokenProblem is an index into this list.
    std::stable_sort(m_result.problems.begin(), m_result.problems.end(), [](const TDbProblem& a, const TDbProblem& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    return m_statements;
}

// VERSION "text"
void TDbcParser::parseVersion(const TDbcToken&)
{
    std::string_view v;
    if (readString(v, "VERSION's text"))
        m_db.version = store(v);
}

// NS_ : followed by keywords, one per line, indented; the list ends at the first word that starts
// an unindented line with more on it (normally BS_).
void TDbcParser::parseNewSymbols(const TDbcToken&)
{
    // The ':' may be missing.
    if (peek().is(':'))
        next();
    for (;;) {
        const TDbcToken& t = peek();
        // These words look like statements to run(), so the list is used up here. BS_, BU_ and BO_
        // end it even when they are indented.
        if (t.kind != TDbcToken::Identifier || t.isWord("BS_") || t.isWord("BU_") || t.isWord("BO_"))
            return;
        if (t.atLineStart && t.offset == t.lineStart) {
            // Unindented: a symbol only when alone on its line.
            TDbcLexer probe = m_lexer;
            // The probe is a copy of the lexer, so looking ahead leaves the real one in place. The
            // first next() passes the word itself, the second shows what follows: for an
            // unindented CM_ with a string behind it on the same line, the list is over and CM_ is
            // left for run().
            probe.next();
            const TDbcToken after = probe.next();
            if (after.kind != TDbcToken::End && !after.atLineStart)
                return;
        }
        next();
    }
}

// BS_ : [baudrate : BTR1 , BTR2] -- read past
void TDbcParser::parseBitTiming(const TDbcToken& keyword)
{
    if (!expect(':', keyword))
        return;
    // The statement has no ';' to look for, so it ends with its line.
    while (peek().kind != TDbcToken::End && !peek().atLineStart)
        next();
}

// BU_ : NodeA NodeB ...
void TDbcParser::parseNodes(const TDbcToken& keyword)
{
    if (!expect(':', keyword))
        return;
    for (;;) {
        const TDbcToken& t = peek();
        // The list may run over several lines; a keyword ends it even in the middle of a line.
        // Commas between names are passed over.
        if (t.kind != TDbcToken::Identifier || isKeyword(t.text)) {
            if (t.is(',')) {
                next();
                continue;
            }
            break;
        }
        // The first entry stays, so a node named twice is in the database once.
        if (m_db.findNode(t.text))
            warning(t, "node " + std::string(t.text) + " is listed twice");
        else
            m_db.nodes.push_back(TDbNode{intern(t.text), {}});
        next();
    }
    // A closing ';' is accepted but not needed.
    if (peek().is(';'))
        next();
}

// <raw> "<text>" pairs up to the ';'
bool TDbcParser::readValuePairs(std::vector<TDbValueDescription>& into, const TDbcToken& keyword)
{
    for (;;) {
        const TDbcToken& t = peek();
        if (t.is(';')) {
            next();
            return true;
        }
        // The pairs read so far are kept when only the ';' is missing.
        if (t.kind == TDbcToken::End || (t.atLineStart && isKeywordToken(t))) {
            warning(t, "';' missing at the end of " + std::string(keyword.text));
            return true;
        }
        const TDbcToken rawToken = t;
        // A number that parseDbcRaw() does not accept is treated like a token of the wrong kind.
        std::optional<int64_t> raw = rawToken.kind == TDbcToken::Number ? parseDbcRaw(rawToken.text) : std::nullopt;
        if (!raw) {
            error(rawToken, "a raw value expected in " + std::string(keyword.text) + ", found " + describe(rawToken));
            skipStatement();
            return false;
        }
        next();
        std::string_view text;
        if (!readString(text, "the value's description"))
            return false;
        // Stored before the next pair is read, as the text may stand in the lexer's scratch.
        into.push_back(TDbValueDescription{*raw, store(text)});
    }
}

// VAL_TABLE_ Name 0 "Off" 1 "On" ;
void TDbcParser::parseValueTable(const TDbcToken& keyword)
{
    // Copied for the warning below, which is given when the lexer is already far past the name.
    const TDbcToken at = peek();
    std::string_view name;
    if (!readName(name, "value table name"))
        return;
    std::vector<TDbValueDescription> values;
    if (!readValuePairs(values, keyword))
        return;
    // Checked only after the pairs are read, so the lexer stands behind the whole statement in
    // either case.
    if (m_db.findValueTable(name)) {
        warning(at, "value table " + std::string(name) + " is defined twice; the first one is kept");
        return;
    }
    m_db.valueTables.push_back(TDbValueTable{store(name), m_db.storeValueDescriptions(sortedUnique(values))});
}

// A broken BO_ line's problem also counts the signals lost with it.
void TDbcParser::parseMessageLine(const TDbcToken& keyword)
{
    // The problem count before the call shows afterwards whether the BO_ line reported something
    // of its own.
    const size_t before = m_result.problems.size();
    parseMessage(keyword);
    // Remembered only when no message came of the line. It is the index of the first problem the
    // line caused, and parseSignal() adds the lost signals to its message. npos means there is no
    // such problem.
    m_brokenProblem = !m_current && m_result.problems.size() > before ? before : std::string::npos;
    m_orphans = 0;
}

// BO_ <id> <MessageName> : <length> <Transmitter>
void TDbcParser::parseMessage(const TDbcToken& keyword)
{
    // Cleared first, so that after any early return the following SG_ lines are not added to the
    // previous message.
    m_current = nullptr;
    TDbcToken idToken;
    uint64_t written = 0;
    idToken = peek();
    if (!readUnsigned(written, "message identifier"))
        return;
    std::string_view name;
    if (!readName(name, "message name"))
        return;
    if (!expect(':', keyword))
        return;
    const TDbcToken lengthToken = peek();
    uint64_t length = 0;
    if (!readUnsigned(length, "message length"))
        return;
    std::string_view transmitter;
    // The transmitter is optional and must stand on the same line; the first word of the next line
    // is normally SG_.
    if (peek().kind == TDbcToken::Identifier && !peek().atLineStart) {
        transmitter = peek().text;
        next();
    }
    // One warning covers the rest of the line, which the inner loop passes over.
    while (peek().kind != TDbcToken::End && !peek().atLineStart) {
        warning(peek(), "unexpected " + describe(peek()) + " after the message's transmitter; ignored");
        while (peek().kind != TDbcToken::End && !peek().atLineStart)
            next();
    }

    // Tested before the identifier checks and the message list, since this entry only collects
    // signals that belong to no message. It is found by its identifier or by its name.
    if (written == IndependentMessageId || name == IndependentMessage) {
        m_independent = TDbMessage{};
        m_independent.name = store(name);
        m_independent.line = keyword.line;
        m_hasIndependent = true;
        m_current = &m_independent;
        // -2 instead of an index tells messageFor() to use m_independent.
        m_messageByKey.emplace(written, -2);
        return;
    }

    TDbMessage m;
    uint64_t key = written;
    // Rejects what is wider than 32 bits, and bit 31 together with bit 29 or 30, because an
    // extended identifier has only 29 bits.
    if (written > 0xFFFFFFFFu || ((written & 0x80000000u) && (written & 0x60000000u))) {
        error(idToken, "message identifier " + std::string(idToken.text) + " is not a CAN identifier; message "
                           + std::string(name) + " skipped");
        return;
    }
    // Bit 31 is the mark and not a part of the identifier: 2147485696 is 0x80000800 and gives the
    // extended identifier 0x800.
    if (written & 0x80000000u) {
        m.extended = true;
        m.id = uint32_t(written & 0x1FFFFFFFu);
    } else if (written > 0x7FF) {
        // Without bit 31, values from 0x20000000 to 0x7FFFFFFF get past the first check and fit no
        // frame.
        if (written > 0x1FFFFFFFu) {
            error(idToken, "message identifier " + std::string(idToken.text) + " is larger than 29 bits; message "
                               + std::string(name) + " skipped");
            return;
        }
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", unsigned(written));
        warning(idToken, "message " + std::string(name) + ": identifier " + std::string(idToken.text) + " (0x" + hex
                             + ") is above 0x7FF without the extended bit 31; taken as a 29-bit identifier");
        m.extended = true;
        m.id = uint32_t(written);
        // The key gets the mark the file left out, so that readMessageKey() arrives at the same
        // value and the two spellings count as one identifier.
        key |= 0x80000000u;
    } else {
        m.id = uint32_t(written);
    }
    // Limited before the cast below, which would turn 256 into 0.
    if (length > 64) {
        warning(lengthToken, "message " + std::string(name) + ": length " + std::to_string(length)
                                 + " is more than 64 bytes; taken as 64");
        length = 64;
    }
    m.name = store(name);
    m.length = uint8_t(length);
    if (!transmitter.empty() && transmitter != NoNode)
        m.transmitters = storeNames({intern(transmitter)});
    m.line = keyword.line;
    const int index = int(m_db.messages.size());
    // emplace() does not replace an entry, so the first message keeps the identifier. A second one
    // is still added to the list, with its own signals, but references by identifier do not reach
    // it.
    auto [it, inserted] = m_messageByKey.emplace(key, index);
    if (!inserted) {
        const int firstIndex = it->second;
        // The entry found may be the independent message, whose -2 must not be used as an index.
        const int firstLine = firstIndex >= 0 ? m_db.messages[size_t(firstIndex)].line : m_independent.line;
        warning(idToken, "message " + std::string(name) + " has the identifier of the message at line "
                             + std::to_string(firstLine) + "; that one decodes, its comments and attributes apply to it");
    }
    m_db.messages.push_back(std::move(m));
    // Valid until the next push_back to the list, which happens only in this method, after
    // m_current has been cleared.
    m_current = &m_db.messages.back();
}

// SG_ <name> [M | m<k> | m<k>M] : <start>|<len>@<order><sign> (<factor>,<offset>) [<min>|<max>] "<unit>" <receivers>
void TDbcParser::parseSignal(const TDbcToken& keyword)
{
    const TDbcToken nameToken = peek();
    std::string_view name;
    if (!readName(name, "signal name"))
        return;
    TDbSignal s;
    // A word between the name and the ':' can only be the multiplexer indicator.
    if (peek().kind == TDbcToken::Identifier) {
        const TDbcToken mux = next();
        const std::string_view ind = mux.text;
        if (ind == "M") {
            s.muxRole = TDbMuxRole::Multiplexor;
        } else if (ind.size() >= 2 && ind[0] == 'm') {
            // The length check above makes sure that digits is not empty when back() is called.
            std::string_view digits = ind.substr(1);
            const bool alsoMultiplexor = digits.back() == 'M';
            if (alsoMultiplexor)
                digits.remove_suffix(1);
            uint32_t k = 0;
            auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), k);
            // All characters have to be used up. m12M gives 12 and both roles; m1x leaves the x,
            // mM leaves no digits and m4294967296 does not fit in 32 bits, so these three are
            // errors.
            if (ec != std::errc() || p != digits.data() + digits.size() || digits.empty()) {
                error(mux, "signal " + std::string(name) + ": '" + std::string(ind)
                               + "' is no multiplexer indicator (M, m<number> or m<number>M, number below 2^32)");
                skipStatement();
                return;
            }
            s.muxRole = alsoMultiplexor ? TDbMuxRole::MultiplexedMultiplexor : TDbMuxRole::Multiplexed;
            s.muxValue = k;
        } else {
            error(mux, "signal " + std::string(name) + ": '" + std::string(ind)
                           + "' is no multiplexer indicator (M, m<number> or m<number>M)");
            skipStatement();
            return;
        }
    }
    if (!expect(':', keyword))
        return;
    const TDbcToken layoutToken = peek();
    uint64_t start = 0, length = 0, order = 0;
    if (!readUnsigned(start, "start bit") || !expect('|', keyword) || !readUnsigned(length, "signal length")
        || !expect('@', keyword))
        return;
    const TDbcToken orderToken = peek();
    if (!readUnsigned(order, "byte order (0 or 1)"))
        return;
    // Checked here, while the rest of the statement is still unread and can be skipped.
    if (order > 1) {
        error(orderToken, "signal " + std::string(name) + ": byte order @" + std::to_string(order)
                              + " is neither @1 (Intel) nor @0 (Motorola)");
        skipStatement();
        return;
    }
    const TDbcToken signToken = peek();
    if (!signToken.is('+') && !signToken.is('-')) {
        error(signToken, "signal " + std::string(name) + ": '+' or '-' expected after the byte order, found "
                             + describe(signToken));
        skipStatement();
        return;
    }
    next();
    double factor = 1, offset = 0, minimum = 0, maximum = 0;
    if (!expect('(', keyword) || !readNumber(factor, "factor") || !expect(',', keyword)
        || !readNumber(offset, "offset") || !expect(')', keyword) || !expect('[', keyword)
        || !readNumber(minimum, "minimum") || !expect('|', keyword) || !readNumber(maximum, "maximum")
        || !expect(']', keyword))
        return;
    std::string_view unit;
    if (!readString(unit, "unit"))
        return;
    // The end of m_names is borrowed for the receivers. Slices queued by BO_TX_BU_ lie in front of
    // receiversFrom and are not touched.
    std::vector<std::string_view>& receivers = m_names;
    const size_t receiversFrom = receivers.size();
    for (;;) {
        const TDbcToken& t = peek();
        if (t.is(',')) {
            next();
            continue;
        }
        // There is no ';' after the receivers, so a keyword at any place ends the list, also an
        // SG_ on the same line.
        if (t.kind != TDbcToken::Identifier || isKeyword(t.text))
            break;
        if (t.text != NoNode)
            receivers.push_back(intern(t.text));
        next();
    }
    const std::vector<std::string_view> list(receivers.begin() + long(receiversFrom), receivers.end());
    // Back to the old size, or the slices of later statements would begin behind names that are no
    // longer needed.
    receivers.resize(receiversFrom);

    // The limits are checked only now, when the statement is read to its end, so a plain return is
    // enough and nothing has to be skipped.
    if (length < 1 || length > 64) {
        error(layoutToken, "signal " + std::string(name) + ": length " + std::to_string(length)
                               + " is outside 1 to 64 bits; signal skipped");
        return;
    }
    if (start > 511) {
        error(layoutToken, "signal " + std::string(name) + ": start bit " + std::to_string(start)
                               + " lies beyond 64 bytes; signal skipped");
        return;
    }
    // Comes after the checks above, so a signal with an impossible layout gets an error of its own
    // and is not counted here.
    if (!m_current) {
        if (m_brokenProblem == std::string::npos) {
            error(keyword, "signal " + std::string(name) + " belongs to no message (SG_ before any BO_); skipped");
        } else {
            // Told once, with the broken BO_ line.
            std::string& text = m_result.problems[m_brokenProblem].message;
            // Replaces the count added for the previous signal: " (1 signal of it skipped)"
            // becomes " (2 signals of it skipped)". The first time there is nothing to cut off.
            if (m_orphans > 0)
                text.erase(text.rfind(" ("));
            ++m_orphans;
            text += " (" + std::to_string(m_orphans) + (m_orphans == 1 ? " signal" : " signals") + " of it skipped)";
        }
        return;
    }
    s.name = store(name);
    s.startBit = uint16_t(start);
    s.length = uint16_t(length);
    // order is 0 or 1 at this point, so anything but Intel is Motorola.
    s.byteOrder = order == 1 ? TDbByteOrder::Intel : TDbByteOrder::Motorola;
    s.isSigned = signToken.is('-');
    s.factor = factor;
    s.offset = offset;
    s.minimum = minimum;
    s.maximum = maximum;
    s.unit = intern(unit);
    s.receivers = storeNames(list);
    // Signals refer to their multiplexor by a 16-bit signed index. With 32767 signals the highest
    // index is 32766, which fits.
    if (m_current->signals.size() >= 32767) {
        error(nameToken, "message " + std::string(m_current->name) + " has more than 32767 signals; "
                             + std::string(name) + " skipped");
        return;
    }
    // Needs start bit, length and byte order to be set in s already.
    const unsigned bytesNeeded = signalLayout(s).bytesNeeded;
    // Only a warning: the signal is kept and decodes when a frame is long enough. The independent
    // message is left out because the length on its line is not taken over.
    if (bytesNeeded > m_current->length && m_current != &m_independent)
        warning(nameToken, "signal " + std::string(name) + " needs " + std::to_string(bytesNeeded)
                               + " bytes, message " + std::string(m_current->name) + " has "
                               + std::to_string(m_current->length) + "; it decodes from frames that long");
    m_current->signals.push_back(s);
}

// BO_TX_BU_ <id> : NodeA,NodeB ;
void TDbcParser::parseTransmitters(const TDbcToken& keyword)
{
    TDbcReference r{};
    r.kind = TDbcReference::Transmitters;
    if (!readMessageKey(r.messageKey, r.where) || !expect(':', keyword))
        return;
    // The names go to m_names and the reference keeps only where they start and how many there
    // are; a pointer would not survive the vector's growth.
    r.first = m_names.size();
    for (;;) {
        const TDbcToken& t = peek();
        if (t.is(',')) {
            next();
            continue;
        }
        // This list has a ';' to close it, so a keyword ends it only at the start of a line and
        // may otherwise be a name.
        if (t.kind != TDbcToken::Identifier || (t.atLineStart && isKeyword(t.text)))
            break;
        m_names.push_back(t.text);
        next();
    }
    r.count = m_names.size() - r.first;
    // A dropped statement takes its names back out again.
    if (endStatement(keyword))
        m_references.push_back(r);
    else
        m_names.resize(r.first);
}

// CM_ "text" ; CM_ BU_ <node> "text" ; CM_ BO_ <id> "text" ; CM_ SG_ <id> <signal> "text" ; CM_ EV_ <name> "text" ;
void TDbcParser::parseComment(const TDbcToken& keyword)
{
    const TDbcToken& t = peek();
    std::string_view text;
    if (t.kind == TDbcToken::String || t.kind == TDbcToken::BadString) {
        // A string right after CM_ is the comment of the whole file. If there are several, the
        // last one stays.
        if (readString(text, "comment") && endStatement(keyword))
            m_db.comment = store(text);
        return;
    }
    TDbcReference r{};
    // A copy, because its text is needed for the error after the lexer has moved on.
    const TDbcToken objectToken = next();
    if (objectToken.isWord("BU_")) {
        r.kind = TDbcReference::NodeComment;
        r.where = peek();
        if (!readName(r.name, "node name"))
            return;
    } else if (objectToken.isWord("BO_")) {
        r.kind = TDbcReference::MessageComment;
        if (!readMessageKey(r.messageKey, r.where))
            return;
    } else if (objectToken.isWord("SG_")) {
        r.kind = TDbcReference::SignalComment;
        if (!readMessageKey(r.messageKey, r.where) || !readName(r.signal, "signal name"))
            return;
    } else if (objectToken.isWord("EV_")) {
        // The model has no environment variables: the statement is read in full, so that errors in
        // it are still reported, and then only counted.
        std::string_view envName;
        if (readName(envName, "environment variable name") && readString(text, "comment") && endStatement(keyword))
            ++m_skipped["CM_ EV_"];
        return;
    } else {
        error(objectToken, "CM_: a string or BU_, BO_, SG_ or EV_ expected, found " + describe(objectToken));
        skipStatement();
        return;
    }
    // The reference is queued only when the statement is complete, so half a comment is never
    // applied.
    if (!readString(text, "comment") || !endStatement(keyword))
        return;
    r.text = store(text);
    m_references.push_back(r);
}

// BA_DEF_ [BU_|BO_|SG_|EV_] "AttrName" INT min max | HEX min max | FLOAT min max | STRING | ENUM "a","b",... ;
void TDbcParser::parseAttributeDefinition(const TDbcToken& keyword)
{
    TDbAttributeDefinition def;
    const TDbcToken& first = peek();
    // No word before the name means that the attribute keeps the object kind def starts with.
    if (first.kind == TDbcToken::Identifier) {
        if (first.isWord("BU_"))
            def.object = TDbObjectKind::Node;
        else if (first.isWord("BO_"))
            def.object = TDbObjectKind::Message;
        else if (first.isWord("SG_"))
            def.object = TDbObjectKind::Signal;
        else if (first.isWord("EV_"))
            def.object = TDbObjectKind::EnvironmentVariable;
        else {
            error(first, "BA_DEF_: BU_, BO_, SG_, EV_ or the attribute's name expected, found " + describe(first));
            skipStatement();
            return;
        }
        next();
    }
    const TDbcToken nameToken = peek();
    std::string_view name;
    if (!readString(name, "attribute name"))
        return;
    // An escaped name lives in the lexer's scratch only until a few more strings are read.
    const std::string nameText(name);
    // name now points to the local copy, so it stays good while the ENUM strings are read.
    name = nameText;
    const TDbcToken typeToken = peek();
    std::string_view type;
    if (!readName(type, "attribute type (INT, HEX, FLOAT, STRING or ENUM)"))
        return;
    // These three share one form; minimum and maximum are both required.
    if (type == "INT" || type == "HEX" || type == "FLOAT") {
        def.type = type == "INT" ? TDbAttributeType::Int : type == "HEX" ? TDbAttributeType::Hex : TDbAttributeType::Float;
        if (!readNumber(def.minimum, "attribute minimum") || !readNumber(def.maximum, "attribute maximum"))
            return;
    } else if (type == "STRING") {
        def.type = TDbAttributeType::String;
    } else if (type == "ENUM") {
        def.type = TDbAttributeType::Enum;
        for (;;) {
            const TDbcToken& t = peek();
            if (t.is(',')) {
                next();
                continue;
            }
            // Whatever is not a string ends the list, and endStatement() then judges whether it
            // may stand there.
            if (t.kind != TDbcToken::String)
                break;
            // Interned at once: the text may lie in the scratch, and lists such as "No", "Yes"
            // come up in many definitions.
            def.enumValues.push_back(intern(t.text));
            next();
        }
    } else {
        error(typeToken, "attribute " + std::string(name) + ": unknown type " + std::string(type)
                             + " (INT, HEX, FLOAT, STRING or ENUM)");
        skipStatement();
        return;
    }
    if (!endStatement(keyword))
        return;
    // The first definition wins, as with value tables. The name is stored only below, so a
    // repeated definition leaves no copy behind.
    if (m_db.findAttributeDefinition(name) >= 0) {
        warning(nameToken, "attribute " + std::string(name) + " is defined twice; the first definition is kept");
        return;
    }
    def.name = store(name);
    m_db.attributeDefinitions.push_back(std::move(def));
}

// An attribute value as written: a number or a string.
static bool readLiteral(TDbcLexer& lexer, TDbcAttributeLiteral& literal)
{
    // Uses the lexer directly and reports nothing. On false the token is still there, and the
    // caller describes it in its error.
    const TDbcToken& t = lexer.peek();
    literal.where = t;
    if (t.kind == TDbcToken::Number) {
        literal.isText = false;
        literal.text = t.text;
        lexer.next();
        return true;
    }
    if (t.kind == TDbcToken::String) {
        literal.isText = true;
        literal.text = t.text;
        lexer.next();
        return true;
    }
    return false;
}

// An attribute's value (a number or a string) and the ';'; the reference is kept when both are there.
void TDbcParser::readAttributeValue(TDbcReference& r, const TDbcToken& keyword, const char* what)
{
    if (!readLiteral(m_lexer, r.literal)) {
        error(peek(), "attribute " + std::string(r.name) + ": " + what + " expected, found " + describe(peek()));
        skipStatement();
        return;
    }
    // Only strings need storing before the next token is read. A number keeps the view the lexer
    // gave it until the reference is applied.
    if (r.literal.isText)
        r.literal.text = store(r.literal.text);
    if (endStatement(keyword))
        m_references.push_back(r);
}

// BA_DEF_DEF_ "AttrName" <default> ;
void TDbcParser::parseAttributeDefault(const TDbcToken& keyword)
{
    TDbcReference r{};
    r.kind = TDbcReference::AttributeDefault;
    r.where = peek();
    if (!readString(r.name, "attribute name"))
        return;
    // The name is needed when the references are applied, long after the scratch has been used
    // again.
    r.name = store(r.name);
    readAttributeValue(r, keyword, "a default value");
}

// BA_ "AttrName" [BU_ <node> | BO_ <id> | SG_ <id> <signal> | EV_ <name>] <value> ;
void TDbcParser::parseAttribute(const TDbcToken& keyword)
{
    TDbcReference r{};
    r.kind = TDbcReference::Attribute;
    const TDbcToken nameToken = peek();
    std::string_view name;
    if (!readString(name, "attribute name"))
        return;
    r.name = store(name);
    // Problems with the attribute itself point at its name; those with the object use objectWhere,
    // set in the branches below.
    r.where = nameToken;
    // Stays in place when no object word follows and the attribute belongs to the whole network.
    r.object = TDbObjectKind::Network;
    const TDbcToken& t = peek();
    if (t.isWord("BU_")) {
        next();
        r.object = TDbObjectKind::Node;
        r.objectWhere = peek();
        if (!readName(r.signal, "node name"))
            return;
    } else if (t.isWord("BO_")) {
        next();
        r.object = TDbObjectKind::Message;
        if (!readMessageKey(r.messageKey, r.objectWhere))
            return;
    } else if (t.isWord("SG_")) {
        next();
        r.object = TDbObjectKind::Signal;
        if (!readMessageKey(r.messageKey, r.objectWhere) || !readName(r.signal, "signal name"))
            return;
    } else if (t.isWord("EV_")) {
        next();
        r.object = TDbObjectKind::EnvironmentVariable;
        r.objectWhere = peek();
        if (!readName(r.signal, "environment variable name"))
            return;
    }
    readAttributeValue(r, keyword, "a value");
}

// VAL_ <id> <signal> <raw> "<text>" ... ;  or  VAL_ <id> <signal> <ValueTable> ;  or  VAL_ <envvar> ... ;
void TDbcParser::parseValueDescriptions(const TDbcToken& keyword)
{
    // The other forms begin with a message identifier, which is a number, so a word here is the
    // name of an environment variable. Its pairs are read and thrown away.
    if (peek().kind == TDbcToken::Identifier) {
        std::vector<TDbValueDescription> ignored;
        next();
        if (readValuePairs(ignored, keyword))
            ++m_skipped["VAL_ (environment variable)"];
        return;
    }
    TDbcReference r{};
    r.kind = TDbcReference::ValueDescriptions;
    if (!readMessageKey(r.messageKey, r.where) || !readName(r.signal, "signal name"))
        return;
    // A word on the same line names a value table, which is looked up only when the references are
    // applied and may therefore be defined further down. At the start of a line it would be the
    // next statement after a missing ';'.
    if (peek().kind == TDbcToken::Identifier && !peek().atLineStart) {
        r.name = next().text;   // a value table
        if (endStatement(keyword))
            m_references.push_back(r);
        return;
    }
    // Collected apart first, so a statement that breaks off in the middle leaves nothing in
    // m_descriptions.
    std::vector<TDbValueDescription> values;
    if (!readValuePairs(values, keyword))
        return;
    r.first = m_descriptions.size();
    r.count = values.size();
    m_descriptions.insert(m_descriptions.end(), values.begin(), values.end());
    m_references.push_back(r);
}

// SIG_VALTYPE_ <id> <signal> : 1 ;
void TDbcParser::parseValueType(const TDbcToken& keyword)
{
    TDbcReference r{};
    r.kind = TDbcReference::ValueType;
    if (!readMessageKey(r.messageKey, r.where) || !readName(r.signal, "signal name"))
        return;
    // The ':' is accepted but not required.
    if (peek().is(':'))
        next();
    const TDbcToken typeToken = peek();
    uint64_t type = 0;
    if (!readUnsigned(type, "value type (0, 1 or 2)"))
        return;
    if (type > 2) {
        error(typeToken, "SIG_VALTYPE_ of " + std::string(r.signal) + ": " + std::to_string(type)
                             + " is not 0 (integer), 1 (float) or 2 (double)");
        skipStatement();
        return;
    }
    r.number = int(type);
    // Kept for later: applyReference() knows the signal's length and points its warning at this
    // number.
    r.literal.where = typeToken;
    if (endStatement(keyword))
        m_references.push_back(r);
}

// SG_MUL_VAL_ <id> <muxed signal> <multiplexor> 3-3, 5-7 ;
void TDbcParser::parseMuxValues(const TDbcToken& keyword)
{
    TDbcReference r{};
    r.kind = TDbcReference::MuxValues;
    if (!readMessageKey(r.messageKey, r.where) || !readName(r.signal, "multiplexed signal name")
        || !readName(r.name, "multiplexor name"))
        return;
    // Where this statement's ranges begin; a failure below cuts m_ranges back to here.
    r.first = m_ranges.size();
    for (;;) {
        const TDbcToken& t = peek();
        if (t.is(',')) {
            next();
            continue;
        }
        if (t.kind != TDbcToken::Number)
            break;
        TDbMuxRange range;
        if (!readUnsigned(range.from, "range start"))
            return;
        // "5-7" is a range, while a number without an end, such as "3", becomes 3-3 further down.
        if (peek().is('-')) {
            next();
            if (!readUnsigned(range.to, "range end"))
                return;
        } else if (peek().kind == TDbcToken::Number && peek().text.front() == '-') {
            // "3 -5": the lexer took the dash for a sign
            auto v = parseDbcUnsigned(peek().text.substr(1));
            if (!v) {
                error(peek(), "a range end expected, found " + describe(peek()));
                skipStatement();
                return;
            }
            range.to = *v;
            next();
        } else {
            range.to = range.from;
        }
        // Equal ends are fine and stand for one value; 7-5 is an error that drops the whole
        // statement.
        if (range.to < range.from) {
            error(t, "multiplexor range " + std::to_string(range.from) + "-" + std::to_string(range.to)
                         + " runs backwards");
            skipStatement();
            m_ranges.resize(r.first);
            return;
        }
        m_ranges.push_back(range);
    }
    r.count = m_ranges.size() - r.first;
    if (!endStatement(keyword)) {
        m_ranges.resize(r.first);
        return;
    }
    // Queued only when all ranges were read, so first and count always describe a complete slice.
    m_references.push_back(r);
}

void TDbcParser::skipKnown(const TDbcToken& keyword)
{
    // run() sends each keyword without a parse method here. A word added to Keywords therefore
    // needs either a line in run()'s table or an entry in Skipped; with neither it is reported as
    // an error.
    if (std::find(std::begin(Skipped), std::end(Skipped), keyword.text) != std::end(Skipped))
        ++m_skipped[keyword.text];
    else
        error(keyword, std::string(keyword.text) + " cannot stand here; skipped");
    // Needed in both cases: only the keyword has been taken so far.
    skipStatement();
}

// --- references, once the file is read

int readDbcStatements(std::string_view text, TSignalDatabase& database, TDbReadResult& result)
{
    // The parser lives for this one call, so whatever the database keeps must not point into the
    // parser's own members.
    TDbcParser parser(text, database, result);
    return parser.run();
}

