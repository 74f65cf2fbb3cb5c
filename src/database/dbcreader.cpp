// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/dbcreader.h"

#include "database/dbclexer.h"
#include "database/dbcstatements.h"
#include "database/textencoding.h"

#include <algorithm>
#include <fstream>
#include <iterator>

// Turns the bytes of a DBC file into a TDbReadResult. readDbcFile() loads the file and hands its
// bytes to readDbcText(), which rejects what cannot be DBC text, brings the rest to UTF-8 and lets
// readDbcStatements() fill a new database. The database is put into the result only when at least
// one statement was found, so a null database goes with at least one error in problems.
int TDbReadResult::errorCount() const
{
    int n = 0;
    for (const TDbProblem& p : problems)
        n += p.severity == TDbSeverity::Error;
    return n;
}

int TDbReadResult::warningCount() const
{
    // Counts whatever is not an Error, so a further severity would be counted here too.
    return int(problems.size()) - errorCount();
}

static bool looksBinary(std::string_view bytes)
{
    const size_t n = std::min<size_t>(bytes.size(), 4096);
    for (size_t i = 0; i < n; ++i)
        if (bytes[i] == '\0')
            return true;
    return false;
}

TDbReadResult readDbcText(std::string_view bytes, const std::string& fileName)
{
    TDbReadResult result;
    auto fail = [&](std::string message) {
        TDbProblem p;
        p.file = fileName;
        p.severity = TDbSeverity::Error;
        p.message = std::move(message);
        result.problems.push_back(std::move(p));
        return result;
    };
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    // Tested before looksBinary(): plain letters in UTF-16 carry zero bytes and would get the less
    // helpful message about binary data.
    if ((bytes.size() >= 2 && (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")))
        return fail("not a DBC file: the text is UTF-16; save it as UTF-8 or Windows-1252");
    if (looksBinary(bytes))
        return fail("not a DBC file: it holds binary data");

    // Declared outside the if because bytes points into it until the parse is over.
    std::string converted;
    if (!isValidUtf8(bytes)) {
        converted = windows1252ToUtf8(bytes);
        bytes = converted;
        result.windows1252 = true;
    }
    auto database = std::make_shared<TSignalDatabase>();
    database->fileName = fileName;
    const int statements = readDbcStatements(bytes, *database, result);
    if (statements == 0)
        return fail("not a DBC file: no DBC statement (VERSION, BU_, BO_, ...) found");
    result.database = std::move(database);
    return result;
}

TDbReadResult readDbcFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        TDbReadResult result;
        TDbProblem p;
        p.file = path;
        p.severity = TDbSeverity::Error;
        p.message = "cannot open the file";
        result.problems.push_back(std::move(p));
        return result;
    }
    std::string bytes;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // A stream that cannot seek gives no usable size; it is read through its buffer to the end
    // instead.
    if (size > 0) {
        bytes.resize(size_t(size));
        in.read(bytes.data(), size);
        bytes.resize(size_t(in.gcount()));
    } else {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return readDbcText(bytes, path);
}
