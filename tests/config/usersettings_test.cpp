// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/configstore.h"
#include "configtestutil.h"

// The per-user configuration folder is pointed into the test's own folder, so
// that no test reads or writes the real user's settings.
class UserSettingsTest : public ConfigTest {
protected:
    // The variable is changed only after the base class is set up, and TearDown() undoes the two
    // steps in reverse order.
    void SetUp() override
    {
        ConfigTest::SetUp();
        m_savedXdg = qgetenv("XDG_CONFIG_HOME");
        // qgetenv() returns an empty array both for an unset variable and for an empty one, so a
        // separate flag is needed to restore the right state.
        m_hadXdg = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", path(QStringLiteral("xdg")).toUtf8());
    }
    void TearDown() override
    {
        if (m_hadXdg)
            qputenv("XDG_CONFIG_HOME", m_savedXdg);
        else
            qunsetenv("XDG_CONFIG_HOME");
        ConfigTest::TearDown();
    }

private:
    QByteArray m_savedXdg;
    bool m_hadXdg = false;
};

TEST_F(UserSettingsTest, LivesInTheTrelvanoFolderOfTheUsersConfigurationFolder)
{
    // The program's folder is appended to XDG_CONFIG_HOME, whereas a folder passed to the
    // constructor is used as it is, as the last check shows.
    EXPECT_EQ(UserSettingsFile::defaultFolder(), path(QStringLiteral("xdg/Trelvano")));
    EXPECT_EQ(UserSettingsFile().filePath(), path(QStringLiteral("xdg/Trelvano/Trelvano.cfg")));
    EXPECT_EQ(UserSettingsFile(settingsFolder()).filePath(), settingsFolder() + QStringLiteral("/Trelvano.cfg"));
}

TEST_F(UserSettingsTest, WithoutAFileTheCanInterfaceIsTheLoopbackDefault)
{
    const CanSettings can = UserSettingsFile(settingsFolder()).LoadMostRecentCan();
    EXPECT_EQ(can.CanName, QStringLiteral("Loopback CAN"));
    EXPECT_EQ(can.CanHardware, hwLoopback);
    EXPECT_EQ(can.CanChannel, 1);
    EXPECT_EQ(can.CanBaudrate, 2);
}

TEST_F(UserSettingsTest, CreatesMissingFoldersAndKeepsTheOtherSection)
{
    // Several levels of this path do not exist yet, so the first save has to create the whole
    // chain.
    const QString folder = path(QStringLiteral("deep/er/Trelvano"));
    const UserSettingsFile settings(folder);
    // The file must exist before it is remembered, because a path without a file is stored as
    // "Untitled".
    writeFile(path("open.trx"), "<CONFIG/>");
    settings.SaveMostRecentConfiguration(path("open.trx"));
    const CanSettings can{QStringLiteral("Peak CAN PC Card"), hwPeakPcCard, 2, 7};
    // This second save goes into a file that already holds the other section, which must survive
    // it.
    settings.SaveMostRecentCan(can);

    EXPECT_EQ(settings.LoadMostRecentCan(), can);
    EXPECT_EQ(settings.LoadMostRecentConfigurationName(), path("open.trx"));
    ConfigStore store(settings.filePath(), ConfigStore::Mode::Existing);
    // Reads the keys directly, which pins their names in the file and not just a matching pair of
    // save and load. The fallbacks differ from the expected values, so a missing key fails the
    // test.
    EXPECT_EQ(store.GetValue(QStringLiteral("MostRecentCan/CAN/Hardware"), -1), 2);
    EXPECT_EQ(store.GetValue(QStringLiteral("MostRecentConfig/Filename"), ""), path("open.trx"));
}

TEST_F(UserSettingsTest, UnchangedValuesLeaveTheFileUntouched)
{
    // Laid out as the store would never write it, so any rewrite shows.
    const QByteArray original =
        "<CONFIG><MostRecentCan><CAN Name=\"Peak CAN USB\" Baudrate=\"0\" Channel=\"3\" Hardware=\"0\"/>"
        "</MostRecentCan><MostRecentConfig Filename=\"Untitled\"/></CONFIG>";
    const UserSettingsFile settings(settingsFolder());
    writeFile(settings.filePath(), original);
    // Both saves pass exactly what the file already holds, so they must compare before writing.
    // Even a rewrite with equal values would change the layout.
    settings.SaveMostRecentCan({QStringLiteral("Peak CAN USB"), hwPeakUsb, 3, 0});
    settings.SaveMostRecentConfiguration(QStringLiteral("Untitled"));
    EXPECT_EQ(readFile(settings.filePath()), original);

    // Only the channel differs, 4 instead of 3. This proves that the saves above were skipped
    // because nothing had changed, not because saving does nothing.
    settings.SaveMostRecentCan({QStringLiteral("Peak CAN USB"), hwPeakUsb, 4, 0});
    EXPECT_NE(readFile(settings.filePath()), original);
}

TEST_F(UserSettingsTest, AConfigurationWithoutAFileIsRememberedAsUntitled)
{
    const UserSettingsFile settings(settingsFolder());
    settings.SaveMostRecentConfiguration(path("never/saved.trx"));
    EXPECT_EQ(settings.LoadMostRecentConfigurationName(), QStringLiteral("Untitled"));
    settings.SaveMostRecentConfiguration(QStringLiteral("Untitled"));
    EXPECT_EQ(settings.LoadMostRecentConfigurationName(), QStringLiteral("Untitled"));
}

TEST_F(UserSettingsTest, AFolderThatCannotBeCreatedIsSilentlySkipped)
{
    // A regular file stands where a parent folder is needed, so creating the folder below it must
    // fail. The saves then leave no file behind, and loading gives the defaults.
    writeFile(path("blocker"), "a file where the folder should be");
    const UserSettingsFile settings(path("blocker/Trelvano"));
    settings.SaveMostRecentCan({QStringLiteral("Peak CAN USB"), hwPeakUsb, 1, 0});
    settings.SaveMostRecentConfiguration(path("x.trx"));
    EXPECT_FALSE(settings.exists());
    EXPECT_EQ(settings.LoadMostRecentCan(), CanSettings());
}

TEST_F(UserSettingsTest, ADamagedFileReadsAsDefaultsAndIsReplacedOnTheNextWrite)
{
    const UserSettingsFile settings(settingsFolder());
    // The elements are never closed, so this is not well-formed XML.
    writeFile(settings.filePath(), "<CONFIG><MostRecentCan>");
    EXPECT_EQ(settings.LoadMostRecentCan(), CanSettings());
    // A null name means that nothing was remembered, which is distinct from the remembered name
    // "Untitled".
    EXPECT_TRUE(settings.LoadMostRecentConfigurationName().isNull());

    const CanSettings can{QStringLiteral("Peak CAN PCI"), hwPeakPci, 1, 3};
    settings.SaveMostRecentCan(can);
    EXPECT_EQ(settings.LoadMostRecentCan(), can);
}

TEST_F(UserSettingsTest, ADisabledFileIsNeverWritten)
{
    writeFile(path("c.trx"), "<CONFIG><ConfigExplorer><CAN Hardware=\"1\"/></ConfigExplorer></CONFIG>");
    // The disabled pass must come first: both passes check the same path, and the file left by the
    // enabled pass would make the disabled one fail.
    for (const bool disabled : {true, false}) {
        SCOPED_TRACE(disabled);
        TGeneratorList list;
        TMessageFilterManager filters;
        ConfigFile config(list, filters, disabled ? UserSettingsFile::disabled() : UserSettingsFile());
        ASSERT_TRUE(config.LoadConfiguration(path("c.trx")));
        config.SaveMostRecentConfiguration();
        // Enabled, the default file takes the interface and the name.
        EXPECT_EQ(QFileInfo::exists(path("xdg/Trelvano/Trelvano.cfg")), !disabled);
    }
}

TEST_F(UserSettingsTest, OpeningAConfigurationRemembersItsCanInterfaceForNewOnes)
{
    writeFile(path("c.trx"),
              "<CONFIG><ConfigExplorer><CAN Hardware=\"1\" Channel=\"2\" Baudrate=\"6\" Name=\"Peak CAN PCI\"/>"
              "</ConfigExplorer></CONFIG>");
    ConfigUnderTest t(settingsFolder());
    // Loading alone must store the interface; nothing here calls SaveMostRecentConfiguration() or
    // SaveMostRecentCan().
    ASSERT_TRUE(t.config.LoadConfiguration(path("c.trx")));
    const CanSettings expected{QStringLiteral("Peak CAN PCI"), hwPeakPci, 2, 6};
    EXPECT_EQ(UserSettingsFile(settingsFolder()).LoadMostRecentCan(), expected);

    ConfigUnderTest fresh(settingsFolder()); // a new start
    // The cast limits the comparison to the CAN settings and leaves out the rest of
    // ConfigExplorer.
    EXPECT_EQ(static_cast<const CanSettings &>(fresh.config.ConfigExplorer), expected);
}

// A switch from SocketCAN to the loopback leaves the interface name behind in
// the file; it is not carried into new configurations.
TEST_F(UserSettingsTest, ASwitchAwayFromSocketCanLeavesNoInterfaceForNewConfigurations)
{
    const UserSettingsFile settings(settingsFolder());
    const CanSettings socketCan{QStringLiteral("SocketCAN can0"), hwSocketCan, 1, 2, QStringLiteral("can0")};
    settings.SaveMostRecentCan(socketCan);
    EXPECT_EQ(settings.LoadMostRecentCan(), socketCan);
    // This goes over the SocketCAN entry in the same file, and the load that follows must give no
    // interface name even so.
    settings.SaveMostRecentCan(CanSettings());
    EXPECT_EQ(settings.LoadMostRecentCan(), CanSettings());

    ConfigUnderTest fresh(settingsFolder());
    fresh.config.SaveConfiguration(path("new.trx"));
    EXPECT_FALSE(readFile(path("new.trx")).contains("Interface")) << readFile(path("new.trx")).constData();
}

TEST_F(UserSettingsTest, TheLastConfigurationIsReopenedAtTheNextStart)
{
    writeFile(path("s.pas"), "");
    {
        ConfigUnderTest first(settingsFolder());
        first.config.ConfigExplorer.Scripts = {path("s.pas")};
        first.config.MainWindow.Width = 1111;
        first.config.SaveConfiguration(path("last.trx"));
        // SaveMostRecentConfiguration() takes no path, so the name is set on the configuration
        // before the call.
        first.config.ConfigFileName = path("last.trx");
        first.config.SaveMostRecentConfiguration();
    }
    // Leaves the current folder, so a name stored relative to it would no longer lead to the file.
    QDir::setCurrent(QDir::rootPath());
    ConfigUnderTest next(settingsFolder());
    // Set on purpose, to show that reopening clears the flag.
    next.config.ConfigModified = true;
    next.config.LoadMostRecentConfiguration();
    EXPECT_EQ(next.config.ConfigFileName, path("last.trx"));
    EXPECT_EQ(next.config.MainWindow.Width, 1111);
    EXPECT_EQ(next.config.ConfigExplorer.Scripts, QStringList{path("s.pas")});
    EXPECT_FALSE(next.config.ConfigModified);
}

TEST_F(UserSettingsTest, AnUntitledOrVanishedConfigurationStartsANewOne)
{
    for (const bool vanished : {false, true}) {
        SCOPED_TRACE(vanished);
        const UserSettingsFile settings(settingsFolder());
        if (vanished) {
            writeFile(path("gone.trx"), "<CONFIG/>");
            settings.SaveMostRecentConfiguration(path("gone.trx"));
            // Removed only after it was remembered. Had it been missing earlier, the save would
            // have stored "Untitled" and this pass would repeat the other one.
            QFile::remove(path("gone.trx"));
        } else {
            settings.SaveMostRecentConfiguration(QStringLiteral("Untitled"));
            // A file of that name in the current folder is not the untitled configuration.
            writeFile(path("Untitled"), "<CONFIG><MainWindow><Dimensions Width=\"555\"/></MainWindow></CONFIG>");
            // Makes the decoy reachable under the bare name "Untitled". If it were opened, the
            // width would read 555 and not the default of 900.
            QDir::setCurrent(path(""));
        }
        ConfigUnderTest t(settingsFolder());
        // A generator, a changed width and a file name are put in place first, so that the checks
        // below can see each of them reset.
        t.list.Append();
        t.config.MainWindow.Width = 1234;
        t.config.ConfigFileName = QStringLiteral("was set");
        t.config.LoadMostRecentConfiguration();
        EXPECT_EQ(t.config.ConfigFileName, QStringLiteral("Untitled"));
        EXPECT_EQ(t.list.Count(), 0);
        EXPECT_EQ(t.config.MainWindow.Width, 900);
    }
}

TEST_F(UserSettingsTest, WithoutASettingsFileNothingIsLoaded)
{
    ConfigUnderTest t(settingsFolder());
    t.list.Append();
    t.config.MainWindow.Width = 1234;
    t.config.ConfigModified = true;
    t.config.LoadMostRecentConfiguration();
    // In contrast to a remembered "Untitled", a missing settings file resets nothing: the
    // generator and the width stay as they were. Only the modified flag is cleared.
    EXPECT_EQ(t.list.Count(), 1);
    EXPECT_EQ(t.config.MainWindow.Width, 1234);
    EXPECT_EQ(t.config.ConfigFileName, QStringLiteral("Untitled"));
    EXPECT_FALSE(t.config.ConfigModified);
}

TEST_F(UserSettingsTest, ASocketCanInterfaceKeepsItsNameAndOthersWriteNoInterfaceKey)
{
    const UserSettingsFile settings(settingsFolder());
    const CanSettings socketCan{QStringLiteral("SocketCAN can0"), hwSocketCan, 1, 3, QStringLiteral("can0")};
    settings.SaveMostRecentCan(socketCan);
    EXPECT_EQ(settings.LoadMostRecentCan(), socketCan);

    // A separate folder gives a fresh file, so an interface key found there could only come from
    // this save and not from the SocketCAN one.
    const UserSettingsFile other(path(QStringLiteral("other")));
    other.SaveMostRecentCan(CanSettings{});
    ConfigStore store(other.filePath(), ConfigStore::Mode::Existing);
    EXPECT_EQ(store.GetValue(QStringLiteral("MostRecentCan/CAN/Interface"), "absent"), QStringLiteral("absent"));
}

TEST_F(UserSettingsTest, AClassicInterfaceRemembersNoCanFdOfAnEarlierOne)
{
    const UserSettingsFile settings(settingsFolder());
    CanSettings fd{QStringLiteral("Peak CAN USB"), hwPeakUsb, 1, 2};
    fd.CanFd = true;
    fd.CanDataBitrate = 4000000;
    settings.SaveMostRecentCan(fd);
    // Shows first that the CAN FD settings do reach the file and come back; otherwise their
    // absence further down would prove nothing.
    EXPECT_EQ(settings.LoadMostRecentCan(), fd);

    // The file is updated in place: the earlier switch must not stay behind.
    const CanSettings classic{QStringLiteral("Peak CAN PCI"), hwPeakPci, 1, 2};
    settings.SaveMostRecentCan(classic);
    EXPECT_EQ(settings.LoadMostRecentCan(), classic);
    // Searches the text of the file, because a load could ignore stale keys and still compare
    // equal.
    EXPECT_FALSE(readFile(settings.filePath()).contains("Fd=")) << readFile(settings.filePath()).toStdString();
    EXPECT_FALSE(readFile(settings.filePath()).contains("DataBitrate="));
}
