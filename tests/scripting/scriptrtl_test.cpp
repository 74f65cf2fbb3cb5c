// SPDX-License-Identifier: GPL-3.0-or-later
// The runtime library. Every script file below tests/scripting/rtl runs with
// the library and fixed English date settings ('.' as date separator), in a
// fresh temporary folder that is the current directory meanwhile, with the
// files and folders it names made there first. The expectations are written in
// the file itself (support/scriptexpectations.h).
#include "scripting/rtllocale.h"

#include "engine/engine.h"
#include "support/scriptexpectations.h"

#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct RtlScript {
    std::string name; // below tests/scripting/rtl
    fs::path path;
};

void PrintTo(const RtlScript &script, std::ostream *os)
{
    *os << script.name;
}

std::vector<RtlScript> findScripts()
{
    std::vector<RtlScript> scripts;
    const fs::path root = fs::path(TEST_DATA_DIR) / "rtl";
    for (const auto &entry : fs::directory_iterator(root))
        if (entry.is_regular_file() && entry.path().extension() == ".pas")
            scripts.push_back({entry.path().filename().string(), entry.path()});
    std::sort(scripts.begin(), scripts.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
    return scripts;
}

// A temporary folder that is the current directory while the object lives.
class WorkFolder {
public:
    WorkFolder()
        : m_previous(fs::current_path())
    {
        std::string pattern = (fs::temp_directory_path() / "scriptrtl-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
        fs::current_path(m_path);
    }
    ~WorkFolder()
    {
        std::error_code ignored;
        fs::current_path(m_previous, ignored);
        fs::remove_all(m_path, ignored);
    }
    const fs::path &path() const { return m_path; }

private:
    fs::path m_previous;
    fs::path m_path;
};

RtlFormatSettings fixedSettings()
{
    RtlFormatSettings settings; // English names, dd/mm/yyyy and hh:nn:ss
    settings.dateSeparator = '.';
    return settings;
}

class RtlScriptFile : public ::testing::TestWithParam<RtlScript> {};

TEST_P(RtlScriptFile, RunsAsExpected)
{
    const RtlScript &file = GetParam();
    const std::string source = readScriptFile(file.path);
    WorkFolder folder;
    ASSERT_FALSE(folder.path().empty());

    const ScriptExpectations expected = ScriptExpectations::parse(source);
    for (const std::string &name : expected.givenFiles) {
        const fs::path given(name);
        if (given.has_parent_path())
            fs::create_directories(given.parent_path());
        std::ofstream{given};
    }
    for (const std::string &name : expected.givenFolders)
        fs::create_directories(name);

    engine::Script script;
    ScriptResult result;
    script.writeLine = [&](std::string_view text) { result.output.emplace_back(text); };
    script.addFunction("procedure Write(const s: string);",
                       [&](engine::HostCall &call) { result.output.emplace_back(call.string(0)); });
    RegisterRuntimeLibrary(script, fixedSettings());

    try {
        result.compiled = script.compile(source);
        if (result.compiled)
            script.runMain();
    } catch (const engine::ScriptRuntimeError &e) {
        result.compiled = true;
        result.runtimeError = e.what();
    }
    for (const auto &message : script.messages())
        result.messages.push_back(message.toString());
    expectScriptResult(file.name, expected, result);
}

INSTANTIATE_TEST_SUITE_P(Rtl, RtlScriptFile, ::testing::ValuesIn(findScripts()), scriptCaseName<RtlScript>);

// Locale formats in the Pascal letters: the separators become '/' and ':',
// letters of the text are quoted, the time zone is left out.
TEST(RtlFormatSettings, QtFormatsBecomePascalFormats)
{
    struct Case {
        const char *qt;
        char dateSeparator;
        char timeSeparator;
        const char *pascal;
    };
    const Case cases[] = {
        {"M/d/yy", '/', ':', "m/d/yy"},
        {"dd.MM.yyyy", '.', ':', "dd/mm/yyyy"},
        {"h:mm:ss AP t", '/', ':', "h:nn:ss ampm"},
        {"t HH:mm:ss", '/', ':', "hh:nn:ss"},
        {"H.mm.ss", '.', '.', "h/nn/ss"},
        {"dddd, d 'de' MMMM 'de' yyyy", '/', ':', "dddd, d \"de\" mmmm \"de\" yyyy"},
        {"d.MM.yy 'г'.", '.', ':', "d/mm/yy г/"},
        {"HH:mm:ss.zzz", '/', ':', "hh:nn:ss.zzz"},
        {"yyyy-MM-dd 'at' h 'o''clock'", '-', ':', "yyyy/mm/dd \"at\" h \"o'clock\""},
        {"dd/MM/yyyy", '.', ':', "dd\"/\"mm\"/\"yyyy"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pascalDateTimeFormat(QString::fromUtf8(c.qt), c.dateSeparator, c.timeSeparator), c.pascal) << c.qt;
}

TEST(RtlFormatSettings, LocalesWriteTheirOwnDatesAndTimes)
{
    struct Case {
        const char *locale;
        const char *date; // DateToStr of 2024-02-29 13:05:09
        const char *time; // TimeToStr of the same
        const char *month;
    };
    const Case cases[] = {
        {"en_US", "2/29/24", "1:05:09 PM", "February"},
        {"de_DE", "29.02.24", "13:05:09", "Februar"},
        {"fi_FI", "29.2.2024", "13.05.09", "helmikuuta"},
    };
    const double value = 45351.0 + (13 * 3600 + 5 * 60 + 9) / 86400.0;
    for (const Case &c : cases) {
        const RtlFormatSettings settings = FormatSettingsOfLocale(QLocale(QString::fromUtf8(c.locale)));
        EXPECT_EQ(formatDateTime(settings.shortDateFormat, value, settings), c.date) << c.locale;
        EXPECT_EQ(formatDateTime(settings.longTimeFormat, value, settings), c.time) << c.locale;
        EXPECT_EQ(formatDateTime("mmmm", value, settings), c.month) << c.locale;
    }
}

// A source of settings is asked once, and only when a script first writes or
// reads a date: a script without dates never reads the system locale.
int settingsAsked = 0;
const RtlFormatSettings &countedSettings()
{
    static const RtlFormatSettings settings = fixedSettings();
    ++settingsAsked;
    return settings;
}

TEST(RtlFormatSettings, ASourceIsAskedAtTheFirstDateOnly)
{
    engine::Script script;
    std::vector<std::string> out;
    script.writeLine = [&](std::string_view line) { out.emplace_back(line); };
    RegisterRuntimeLibrary(script, &countedSettings);
    settingsAsked = 0;
    ASSERT_TRUE(script.compile("var d: TDateTime;\n"
                               "procedure NoDates; begin d := EncodeDate(2024, 2, 29); WriteLn(IntToStr(Trunc(d))); end;\n"
                               "procedure Dates; begin WriteLn(DateToStr(d)); WriteLn(FormatDateTime('dd/mm', d)); end;\n"
                               "begin end."));
    script.call(script.findProc("NoDates"));
    EXPECT_EQ(settingsAsked, 0);
    script.call(script.findProc("Dates"));
    script.call(script.findProc("Dates"));
    EXPECT_EQ(settingsAsked, 1);
    EXPECT_EQ(out, (std::vector<std::string>{"45351", "29.02.2024", "29.02", "29.02.2024", "29.02"}));
}

// Beep rings whatever bell the program set, once per call, also when it was
// set after the script compiled; clearing the handler brings the terminal bell back.
int beeps = 0;

TEST(RtlBeep, CallsTheHandlerTheProgramSet)
{
    engine::Script script;
    RegisterRuntimeLibrary(script, fixedSettings());
    ASSERT_TRUE(script.compile("begin Beep; Beep; end."));
    beeps = 0;
    SetBeepHandler([] { ++beeps; });
    script.runMain();
    EXPECT_EQ(beeps, 2);

    SetBeepHandler(nullptr);
    script.runMain();
    EXPECT_EQ(beeps, 2);
}

} // namespace
