// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/configstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file, so a comparison
// with non-empty content reports a vanished file as a mismatch.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because a fatal gtest assertion leaves the function with a plain return. That
// return ends this helper only: the calling test is marked failed but goes on. The QFile closes at
// the end of the scope, so a store opened after the call reads the whole content.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A store over an in-memory document given as text.
class StoreFromText {
public:
    // The text takes the way through a real file so that Existing mode parses it. The folder
    // member is already constructed when this body runs, although it is declared below the store.
    explicit StoreFromText(const QByteArray &xml)
    {
        m_path = m_dir.filePath(QStringLiteral("doc.xml"));
        writeFile(m_path, xml);
        // Created only after the file is on disk: in Existing mode a missing path would give an
        // empty store instead of an error.
        store = std::make_unique<ConfigStore>(m_path, ConfigStore::Mode::Existing);
    }
    std::unique_ptr<ConfigStore> store;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace

// Sections nest: with MainWindow and then Toolbar open, "State/Visible" lands in
// MainWindow/Toolbar/State. The reads after the last CloseKey use full paths from the root, which
// shows where each value really went.
TEST(ConfigStore, KeysResolveThroughOpenSectionsAndFromTheRoot)
{
    ConfigStore store;
    store.OpenKey(QStringLiteral("MainWindow"));
    store.SetValue(QStringLiteral("Dimensions/Width"), 900);
    store.OpenKey(QStringLiteral("Toolbar"));
    store.SetValue(QStringLiteral("State/Visible"), true);
    store.SetValue(QStringLiteral("/Top/Name"), QStringLiteral("root")); // "/" ignores the open sections
    store.CloseKey();
    store.CloseKey();
    store.CloseKey(); // nothing open: does nothing
    store.OpenKey(QString()); // ignored

    EXPECT_EQ(store.GetValue(QStringLiteral("MainWindow/Dimensions/Width"), 0), 900);
    EXPECT_EQ(store.GetValue(QStringLiteral("MainWindow/Toolbar/State/Visible"), false), true);
    EXPECT_EQ(store.GetValue(QStringLiteral("Top/Name"), ""), QStringLiteral("root"));
    // A section path with several components is resolved like a key.
    store.OpenKey(QStringLiteral("MainWindow/Toolbar"));
    EXPECT_EQ(store.GetValue(QStringLiteral("State/Visible"), false), true);
    store.CloseKey();

    const QByteArray xml = store.toXml();
    // The last component of a key becomes an attribute and the ones before it become nested
    // elements: MainWindow/Dimensions/Width is the attribute Width of Dimensions inside
    // MainWindow. The blanks in the expected text are part of the check, two for each level.
    EXPECT_TRUE(xml.contains("<MainWindow>\n    <Dimensions Width=\"900\""));
    EXPECT_TRUE(xml.contains("<Toolbar>\n      <State Visible=\"True\""));
    EXPECT_TRUE(xml.contains("<Top Name=\"root\""));
}

// Each write in the loop goes to another parent than the one before, so a lookup that matched an
// element by its own name alone would mix A/X with B/X, and one that lost the characters beyond
// ASCII could mix up the German names.
TEST(ConfigStore, KeysInTurnsAndNamesBeyondAsciiFindTheirOwnElements)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.trx"));
    {
        ConfigStore store(path, ConfigStore::Mode::Fresh);
        // One child name below two parents, and names that differ only beyond ASCII, written in turns.
        for (int i = 0; i < 3; ++i) {
            const QString n = QString::number(i);
            store.SetValue(QStringLiteral("A/X/v") + n, i);
            store.SetValue(QStringLiteral("B/X/v") + n, 10 + i);
            store.SetValue(QStringLiteral("Größe/Maß/wert") + n, 20 + i);
            store.SetValue(QStringLiteral("Größe/Mass/grün") + n, 30 + i);
        }
        // An element of the open section, then one of the same name below the root.
        store.OpenKey(QStringLiteral("A"));
        // With A open, "X/v3" joins the X that the loop made below A, while "/X/top" must create a
        // new X below the root rather than reuse that one.
        store.SetValue(QStringLiteral("X/v3"), 3);
        store.SetValue(QStringLiteral("/X/top"), 4);
        store.CloseKey();
        const QByteArray xml = store.toXml();
        EXPECT_TRUE(xml.contains("<A>\n    <X v0=\"0\" v1=\"1\" v2=\"2\" v3=\"3\" />")) << xml.constData();
        EXPECT_TRUE(xml.contains("<X top=\"4\" />")) << xml.constData();
        EXPECT_TRUE(xml.contains("<B>\n    <X v0=\"10\" v1=\"11\" v2=\"12\" />")) << xml.constData();
        EXPECT_TRUE(xml.contains("<Maß wert0=\"20\" wert1=\"21\" wert2=\"22\" />")) << xml.constData();
        EXPECT_TRUE(xml.contains("<Mass grün0=\"30\" grün1=\"31\" grün2=\"32\" />")) << xml.constData();
        // The three are A/X, B/X and the X below the root; a fourth would mean that a later write
        // had made a duplicate instead of finding its element.
        EXPECT_EQ(xml.count("<X "), 3);
        store.Flush();
    }
    // Read back in a different order from the writing, so that the result cannot depend on keys
    // arriving in the same sequence.
    ConfigStore store(path, ConfigStore::Mode::Existing);
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i);
        EXPECT_EQ(store.GetValue(QStringLiteral("B/X/v") + n, -1), 10 + i);
        EXPECT_EQ(store.GetValue(QStringLiteral("A/X/v") + n, -1), i);
        EXPECT_EQ(store.GetValue(QStringLiteral("Größe/Mass/grün") + n, -1), 30 + i);
        EXPECT_EQ(store.GetValue(QStringLiteral("Größe/Maß/wert") + n, -1), 20 + i);
    }
}

// With two A elements the first one serves both reading and writing: A/v gives 1, and w is added
// beside v="1" while the second A stays as it was.
TEST(ConfigStore, ReadsTheFirstElementOfANameAndAppendsNewOnesAfterExistingChildren)
{
    StoreFromText doc("<CONFIG><A v=\"1\"/><B/><A v=\"2\"/></CONFIG>");
    ConfigStore &store = *doc.store;
    EXPECT_EQ(store.GetValue(QStringLiteral("A/v"), 0), 1);
    store.SetValue(QStringLiteral("C/v"), 3);
    store.SetValue(QStringLiteral("A/w"), 4);
    const QByteArray xml = store.toXml();
    // The new C has to come after B, which was there before. If C were missing, its index would be
    // -1 and the comparison would fail as well.
    EXPECT_LT(xml.indexOf("<B"), xml.indexOf("<C v=\"3\""));
    EXPECT_TRUE(xml.contains("<A v=\"1\" w=\"4\""));
    EXPECT_TRUE(xml.contains("<A v=\"2\" />"));
}

// Covers the ways a read can miss: inside an opened section that does not exist, for each of the
// three value types, and for a missing attribute of an existing element. The document text is
// compared before and after because a created but empty element would show there.
TEST(ConfigStore, ReadingNeverCreatesAnything)
{
    StoreFromText doc("<CONFIG><A v=\"1\"/></CONFIG>");
    ConfigStore &store = *doc.store;
    const QByteArray before = store.toXml();
    store.OpenKey(QStringLiteral("Missing/Deeper"));
    EXPECT_EQ(store.GetValue(QStringLiteral("X/y"), 7), 7);
    EXPECT_EQ(store.GetValue(QStringLiteral("y"), true), true);
    EXPECT_EQ(store.GetValue(QStringLiteral("y"), "dflt"), QStringLiteral("dflt"));
    store.CloseKey();
    EXPECT_EQ(store.GetValue(QStringLiteral("A/missing"), -3), -3);
    EXPECT_EQ(store.toXml(), before);
    EXPECT_FALSE(store.modified());
}

// The name becomes the suffix of the generated test name, so it must be unique in the table and
// keep to letters, digits and underscores. An expected value of -99 stands for the default.
struct IntCase {
    const char *name;
    const char *text;
    int expected;
};

class ConfigStoreIntegers : public testing::TestWithParam<IntCase> {};

TEST_P(ConfigStoreIntegers, ReadsDecimalTextOrTheDefault)
{
    const IntCase &c = GetParam();
    ConfigStore store;
    store.SetValue(QStringLiteral("K/v"), QString::fromUtf8(c.text));
    // No case holds the text -99, so getting it back means the text was refused and the default
    // used.
    EXPECT_EQ(store.GetValue(QStringLiteral("K/v"), -99), c.expected);
}

// The range ends are exact: 2147483647 is read, 2147483648 is one too many and gives the default.
// The smallest value is spelt -2147483647 - 1 because the minus sign is applied after the literal,
// and 2147483648 alone does not fit a 32-bit int.
INSTANTIATE_TEST_SUITE_P(Forms, ConfigStoreIntegers,
    testing::Values(IntCase{"positive", "125", 125},
                    IntCase{"negative", "-1", -1},
                    IntCase{"zero", "0", 0},
                    IntCase{"largest", "2147483647", 2147483647},
                    IntCase{"smallest", "-2147483648", -2147483647 - 1},
                    IntCase{"too_large", "2147483648", -99},
                    IntCase{"empty", "", -99},
                    IntCase{"word", "abc", -99},
                    IntCase{"fraction", "1.5", -99},
                    IntCase{"trailing_garbage", "12px", -99},
                    IntCase{"hexadecimal", "0x10", -99}),
    [](const auto &info) { return std::string(info.param.name); });

// Two equal expectations mean that the text itself decides; false followed by true means that the
// text is not recognised and the default comes through.
struct BoolCase {
    const char *name;
    const char *text;
    bool ifDefaultFalse;
    bool ifDefaultTrue;
};

class ConfigStoreBooleans : public testing::TestWithParam<BoolCase> {};

TEST_P(ConfigStoreBooleans, ReadsTrueAndFalseInAnyCaseAndOtherTextAsTheDefault)
{
    const BoolCase &c = GetParam();
    ConfigStore store;
    store.SetValue(QStringLiteral("K/b"), QString::fromUtf8(c.text));
    // One read could not tell a recognised value from the default. "1" gives false here and true
    // on the next line, so it is not taken as a boolean.
    EXPECT_EQ(store.GetValue(QStringLiteral("K/b"), false), c.ifDefaultFalse);
    EXPECT_EQ(store.GetValue(QStringLiteral("K/b"), true), c.ifDefaultTrue);
}

INSTANTIATE_TEST_SUITE_P(Forms, ConfigStoreBooleans,
    testing::Values(BoolCase{"True", "True", true, true},
                    BoolCase{"TRUE", "TRUE", true, true},
                    BoolCase{"tRuE", "tRuE", true, true},
                    BoolCase{"False", "False", false, false},
                    BoolCase{"false", "false", false, false},
                    BoolCase{"FaLSe", "FaLSe", false, false},
                    BoolCase{"one", "1", false, true},
                    BoolCase{"zero", "0", false, true},
                    BoolCase{"yes", "yes", false, true},
                    BoolCase{"empty", "", false, true},
                    BoolCase{"padded", " True", false, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ConfigStore, WritesBooleansAsTrueAndFalseAndTextsUnchanged)
{
    ConfigStore store;
    store.SetValue(QStringLiteral("a"), true);
    store.SetValue(QStringLiteral("b"), false);
    // Holds the characters that need escaping in an attribute, both kinds of quote and letters
    // beyond ASCII, so both the escaping and the encoding are tested.
    const QString text = QStringLiteral("Motor <\"Drehzahl\"> & Ümlaut ✓ 'x'");
    store.SetValue(QStringLiteral("c"), text);
    const QByteArray xml = store.toXml();
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(xml.contains("a=\"True\" b=\"False\""));
    EXPECT_EQ(store.GetValue(QStringLiteral("c"), ""), text);

    // And the text survives the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.xml"));
    {
        ConfigStore out(path, ConfigStore::Mode::Fresh);
        out.SetValue(QStringLiteral("S/c"), text);
    } // released: flushed
    ConfigStore in(path, ConfigStore::Mode::Existing);
    EXPECT_EQ(in.GetValue(QStringLiteral("S/c"), ""), text);
}

// The flag follows the stored text, not its meaning: writing 5 over "5" leaves it down, while
// writing true over "TRUE" raises it.
TEST(ConfigStore, ModifiedOnlyWhenTheTextChanges)
{
    // An existing file in a layout the store would not write: any rewrite shows.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.cfg"));
    const QByteArray original = "<?xml version=\"1.0\"?>\n<CONFIG><S   n=\"5\" b=\"TRUE\" t=\"x\"/>  <!-- kept --></CONFIG>";
    writeFile(path, original);
    {
        ConfigStore store(path, ConfigStore::Mode::Existing);
        store.SetValue(QStringLiteral("S/n"), 5);
        store.SetValue(QStringLiteral("S/t"), QStringLiteral("x"));
        EXPECT_FALSE(store.modified());
        // "TRUE" reads as true, but writing true changes the text to "True".
        store.SetValue(QStringLiteral("S/b"), true);
        EXPECT_TRUE(store.modified());
        store.SetValue(QStringLiteral("S/b"), QStringLiteral("TRUE")); // back to the file's text
    } // the flag stays set once raised, so the file is written on release
    EXPECT_NE(readFile(path), original);

    // The first block has rewritten the file, so the original layout is put back before the second
    // half.
    writeFile(path, original);
    {
        ConfigStore store(path, ConfigStore::Mode::Existing);
        store.SetValue(QStringLiteral("S/n"), 5);
        // With the flag down, Flush must leave the file alone. The comparison below is byte for
        // byte, so even the odd blanks and the comment have to survive.
        store.Flush();
    }
    EXPECT_EQ(readFile(path), original);
}

TEST(ConfigStore, ExistingModeRefusesAnotherRootElement)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("w.trx"));
    writeFile(path, "<?xml version=\"1.0\"?><SETTINGS><MainWindow/></SETTINGS>");
    try {
        ConfigStore store(path, ConfigStore::Mode::Existing);
        // Reached only if the constructor returns; the expected exception jumps past it to the
        // handler.
        FAIL() << "a wrong root element was accepted";
    } catch (const ConfigError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("XML file has wrong root element name"));
    }
    // Fresh mode does not read the file at all.
    ConfigStore fresh(path, ConfigStore::Mode::Fresh);
    EXPECT_EQ(fresh.GetValue(QStringLiteral("MainWindow/x"), 1), 1);
}

TEST(ConfigStore, ExistingModeRefusesDocumentsThatAreNotWellFormed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.trx"));
    // An existing but empty file is refused, unlike a missing one, which starts an empty store.
    for (const QByteArray &content : {QByteArray("<CONFIG><MainWindow></CONFIG>"), QByteArray(""),
                                      QByteArray("not xml at all")}) {
        writeFile(path, content);
        EXPECT_THROW(ConfigStore(path, ConfigStore::Mode::Existing), ConfigError) << content.constData();
    }
}

namespace {

// The name is used twice: as the test name suffix, and in the test body to pick the line number
// expected for UnclosedRoot.
struct MalformedCase {
    const char *name;
    const char *faultyLine; // the third line of the document
};

// Each document is well-formed but for its third line; pugixml alone takes most of them.
const MalformedCase malformedCases[] = {
    {"SecondRootElement", "</CONFIG><CONFIG>"},
    {"TextAfterTheRoot", "</CONFIG>trailing text"},
    {"UndefinedEntityInText", "<A>&nbsp;</A></CONFIG>"},
    {"UndefinedEntityInAttribute", "<A B=\"&bogus;\"/></CONFIG>"},
    {"RawLessThanInAttribute", "<A B=\"1<2\"/></CONFIG>"},
    {"RawAmpersandInAttribute", "<A B=\"this & that\"/></CONFIG>"},
    {"DuplicateAttribute", "<A B=\"1\" B=\"2\"/></CONFIG>"},
    {"ControlCharacterInAttribute", "<A B=\"\x01\"/></CONFIG>"},
    {"ControlCharacterInText", "<A>\x07</A></CONFIG>"},
    {"ReferenceToAControlCharacter", "<A B=\"&#1;\"/></CONFIG>"},
    {"MismatchedEndTag", "<A></B></CONFIG>"},
    {"UnclosedRoot", "<A/>"},
    {"DocumentTypeDeclaration", "<!DOCTYPE CONFIG [<!ENTITY e \"x\">]><CONFIG/>"},
};

class ConfigStoreMalformed : public ::testing::TestWithParam<MalformedCase> {};

} // namespace

TEST_P(ConfigStoreMalformed, IsRefusedWithItsLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.trx"));
    const QByteArray content = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n") +
                               GetParam().faultyLine + "\n";
    writeFile(path, content);
    try {
        ConfigStore store(path, ConfigStore::Mode::Existing);
        FAIL() << "accepted: " << content.constData();
    } catch (const ConfigError &e) {
        const QString message = e.message();
        EXPECT_TRUE(message.startsWith(QStringLiteral("The file \"") + path +
                                       QStringLiteral("\" is not a well-formed XML document: ")))
            << message.toStdString();
        // An unclosed root is found where the document ends, on the line after.
        const QString line = std::string_view(GetParam().name) == "UnclosedRoot" ? QStringLiteral("(line 4, ")
                                                                                 : QStringLiteral("(line 3, ");
        EXPECT_TRUE(message.contains(line)) << message.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, ConfigStoreMalformed, ::testing::ValuesIn(malformedCases),
                         [](const ::testing::TestParamInfo<MalformedCase> &info) { return info.param.name; });

TEST(ConfigStore, WellFormedDocumentsAreTakenWhateverTheirForm)
{
    // Comments, processing instructions, CDATA, references, a colon in a name,
    // blanks after the root: all well-formed.
    StoreFromText doc("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- saved by hand -->\n<?tool x?>\n"
                      "<CONFIG><A B=\"&lt;&amp;&#65;&#x42;&quot;\" x:y=\"1\"><![CDATA[<text>]]></A></CONFIG>\n\n");
    // Traced: &lt; gives <, &amp; gives &, &#65; is decimal for A, &#x42; is hexadecimal for B,
    // and &quot; gives the closing quote.
    EXPECT_EQ(doc.store->GetValue(QStringLiteral("A/B"), QString()), QStringLiteral("<&AB\""));
    // Only the slash separates the components of a key, so the colon stays part of the attribute
    // name.
    EXPECT_EQ(doc.store->GetValue(QStringLiteral("A/x:y"), 0), 1);
}

TEST(ConfigStore, TextsThatXmlCannotHoldAreLeftOutSoTheFileReadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.trx"));
    // The literal is split after \x01 because the b that follows is a hexadecimal digit and would
    // be read as part of the escape. 0xD800 is half of a surrogate pair without its partner, while
    // U+1F600 is a complete pair in a QString, so dropping must tell the two apart.
    const QString text = QStringLiteral("a\x01" "b\tc\nd") + QChar(0xD800) + QStringLiteral("e\U0001F600");
    {
        ConfigStore store(path, ConfigStore::Mode::Fresh);
        store.SetValue(QStringLiteral("S/Comment"), text);
        store.Flush();
    }
    ConfigStore store(path, ConfigStore::Mode::Existing);
    // Only the control character and the lone surrogate are gone. XML parsers turn a raw tab or
    // newline in an attribute into a blank, so getting both back shows that they were written in a
    // form that survives parsing.
    EXPECT_EQ(store.GetValue(QStringLiteral("S/Comment"), QString()), QStringLiteral("ab\tc\nde\U0001F600"));
}

TEST(ConfigStore, ManyNumberedElementsAreWrittenOnceEachInOrder)
{
    ConfigStore store;
    const int count = 5000;
    for (int i = 0; i < count; ++i)
        store.SetValue(QStringLiteral("S/Message") + QString::number(i) + QStringLiteral("/Id"), i);
    // Uses ASSERT so that a broken lookup stops at the first wrong element instead of reporting
    // thousands.
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(store.GetValue(QStringLiteral("S/Message") + QString::number(i) + QStringLiteral("/Id"), -1), i);
    const QByteArray xml = store.toXml();
    // The blank after the number keeps Message9 from matching Message90. The order is that of
    // writing: sorted as text, Message10 would come before Message9.
    EXPECT_LT(xml.indexOf("<Message9 "), xml.indexOf("<Message10 "));
    EXPECT_EQ(xml.count("<Message"), count);
}

TEST(ConfigStore, ExistingModeOnAMissingFileStartsEmptyAndCreatesItOnFlush)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.cfg"));
    {
        ConfigStore store(path, ConfigStore::Mode::Existing);
        EXPECT_EQ(store.GetValue(QStringLiteral("A/b"), 3), 3);
        store.Flush(); // nothing written, nothing to write
        EXPECT_FALSE(QFile::exists(path));
        store.SetValue(QStringLiteral("A/b"), 4);
        store.Flush();
        // A successful Flush lowers the flag.
        EXPECT_FALSE(store.modified());
    }
    ConfigStore again(path, ConfigStore::Mode::Existing);
    EXPECT_EQ(again.GetValue(QStringLiteral("A/b"), 3), 4);
}

TEST(ConfigStore, FlushIntoAMissingFolderThrowsAndKeepsTheFlag)
{
    QTemporaryDir dir;
    ConfigStore store(dir.filePath(QStringLiteral("no/such/folder/x.trx")), ConfigStore::Mode::Fresh);
    store.SetValue(QStringLiteral("A/b"), 1);
    EXPECT_THROW(store.Flush(), ConfigError);
    // The flag stays up after a failure, so the values still count as unsaved and a later Flush
    // tries again.
    EXPECT_TRUE(store.modified());
}

TEST(ConfigStore, AFailedWriteKeepsThePreviousFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.trx"));
    const QByteArray previous = "<CONFIG><Old value=\"1\"/></CONFIG>";
    writeFile(path, previous);

    // Fresh mode starts without the Old element, so the final read of Old/value shows that the
    // file was replaced and not merged.
    ConfigStore store(path, ConfigStore::Mode::Fresh);
    // Each attribute takes at least eight characters, as in Key1="1", so the document exceeds
    // 16000 bytes and cannot fit under the 4096 byte limit set below.
    for (int i = 0; i < 2000; ++i)
        store.SetValue(QStringLiteral("Big/Key%1").arg(i), i);

    // Limit the size of files this process may write (applies to every user,
    // root included), so the write fails part way through.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
    // the write call returns an error that the store can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard one keeps its value, so the process may raise the
    // soft limit again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The outcome is only noted here and checked after the limit and the signal handler are
    // restored, so a failing check cannot leave them changed for other tests.
    bool threw = false;
    try {
        store.Flush();
    } catch (const ConfigError &) {
        threw = true;
    }
    // The limit goes back before the handler: in the reverse order a large write in between could
    // still end the process.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(threw);
    EXPECT_TRUE(store.modified());
    // The old content must be intact to the byte, neither truncated nor partly overwritten.
    EXPECT_EQ(readFile(path), previous);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.trx")})
        << "no temporary file is left behind";

    // Once writing is possible again the same store succeeds.
    store.Flush();
    ConfigStore reread(path, ConfigStore::Mode::Existing);
    EXPECT_EQ(reread.GetValue(QStringLiteral("Big/Key1999"), 0), 1999);
    EXPECT_EQ(reread.GetValue(QStringLiteral("Old/value"), 0), 0);
}
