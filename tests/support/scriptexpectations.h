// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The expectations a script test file carries in its comments, read by one
// parser for every folder of script files (the engine's and the runtime
// library's):
//   // expect: LINE                 a line the script writes, in order ("// expect:" alone: an empty line)
//   // expect error: MESSAGE        a compiler message (also "expect warning:", "expect hint:");
//                                   when any is given, the messages must match exactly
//   // expect runtime error: TEXT   the script ends with this uncaught runtime error
//   // given file: NAME             an empty file made in the working folder before the run
//   // given folder: NAME           a folder made in the working folder before the run
// A marker counts when the end of the line or a space follows it; the text
// after it loses that space and its trailing spaces. Every expectation is
// checked in every file: a file that expects warnings also has its output checked.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

struct ScriptExpectations {
    std::vector<std::string> output;
    std::vector<std::string> messages;
    std::optional<std::string> runtimeError;
    std::vector<std::string> givenFiles;
    std::vector<std::string> givenFolders;

    static ScriptExpectations parse(const std::string &source)
    {
        ScriptExpectations expected;
        std::istringstream lines(source);
        for (std::string line; std::getline(lines, line);) {
            if (auto text = directive(line, "// expect:"))
                expected.output.push_back(*text);
            else if (auto error = directive(line, "// expect error:"))
                expected.messages.push_back(*error);
            else if (auto warning = directive(line, "// expect warning:"))
                expected.messages.push_back(*warning);
            else if (auto hint = directive(line, "// expect hint:"))
                expected.messages.push_back(*hint);
            else if (auto runtime = directive(line, "// expect runtime error:"))
                expected.runtimeError = *runtime;
            else if (auto file = directive(line, "// given file:"))
                expected.givenFiles.push_back(*file);
            else if (auto folder = directive(line, "// given folder:"))
                expected.givenFolders.push_back(*folder);
        }
        return expected;
    }

    // The text after marker on the line, or nothing without the marker.
    static std::optional<std::string> directive(const std::string &line, std::string_view marker)
    {
        const size_t at = line.find(marker);
        if (at == std::string::npos)
            return std::nullopt;
        std::string value = line.substr(at + marker.size());
        while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
            value.pop_back();
        if (value.empty())
            return value;
        if (value[0] != ' ')
            return std::nullopt;
        return value.substr(1);
    }
};

// What compiling and running a script file gave.
struct ScriptResult {
    bool compiled = false;                    // compiled without errors
    std::vector<std::string> messages;        // the compiler's messages as text
    std::vector<std::string> output;          // the lines it wrote
    std::optional<std::string> runtimeError;  // the uncaught runtime error it ended with
};

inline void expectScriptResult(const std::string &name, const ScriptExpectations &expected, const ScriptResult &result)
{
    if (expected.messages.empty()) {
        std::string all;
        for (const std::string &message : result.messages)
            all += message + "\n";
        ASSERT_TRUE(result.compiled) << name << ":\n" << all;
    } else {
        EXPECT_EQ(result.messages, expected.messages) << name;
    }
    EXPECT_EQ(result.output, expected.output) << name;
    EXPECT_EQ(result.runtimeError, expected.runtimeError) << name;
}

// The bytes of a script test file.
inline std::string readScriptFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The test name of a case named after its file: what is no letter or digit becomes '_'.
template <class Case>
std::string scriptCaseName(const ::testing::TestParamInfo<Case> &info)
{
    std::string name = info.param.name;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}
