/*
 * Reads small settings files through TConfigDB objects and through free functions such as
 * ReadIniBool, and compares values, return flags and message texts with what the fixture holds.
 * The free functions work on one shared settings object, installed by SetConfigDB or
 * CreateConfigDBs, and answer with defaults or an exception while there is none. The later tests
 * follow the file names, which InitSettingsFileNames derives from a program path and which the
 * development file or a later call may replace before the settings objects are created. Objects
 * and names outlive a single test, so the fixture class resets them around each one.
 */
#include "foundation/settings/ConfigDBObject.h"

#include "QtPrinters.h"
#include "common/ScriptedPrompt.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

using tarvix::test::FixturePath;
using tarvix::test::TestPrompt;
using tarvix::test::WriteFileBytes;

namespace {

// Every test starts without settings objects and leaves none behind.
class ConfigDBFiles : public ::testing::Test
{
protected:
    // The free functions read shared objects, so one left by an earlier test would turn an
    // expected default into a value from its file.
    void SetUp() override { FreeAllConfigDBs(); }
    void TearDown() override
    {
        FreeAllConfigDBs();
        // Several tests point the names into a temporary folder that is gone once they end, so the
        // names are derived again from the running test program.
        InitSettingsFileNames(QCoreApplication::applicationFilePath());
    }
    static std::unique_ptr<TConfigDB> Fixture()
    {
        // Each call builds a separate object owned by the caller, which can keep it for direct
        // reads or move it into SetConfigDB.
        return std::make_unique<TConfigDB>(FixturePath(QStringLiteral("settings/profile_rules.cpf")));
    }
};

TEST_F(ConfigDBFiles, BooleanWords)
{
    const auto owner = Fixture();
    const TConfigDB& db = *owner;
    // Result is the returned flag, true only where a boolean word was found, and Value is what the
    // out parameter holds afterwards. Switch2 is listed with both defaults to show that its value
    // follows the default and is not a fixed one.
    struct
    {
        const char* Key;
        bool Default;
        bool Result;
        bool Value;
    } const cases[] = {
        {"Switch1", false, true, true},                                   // " on "
        {"Switch2", false, false, false},                                 // "1" is no boolean word: the default stays
        {"Switch2", true, false, true},   {"Switch3", true, true, false}, // "Off"
        {"Switch4", true, false, true},                                   // "maybe"
        {"Switch5", false, true, true},                                   // "YES"
        {"Empty", true, false, true},     {"NoSuchKey", false, false, false},
    };
    for (const auto& c : cases) {
        // Starting from the opposite of the default shows that the call writes the default itself.
        // For Switch4 the variable starts false, the call returns false, and yet the variable must
        // end up true.
        bool value = !c.Default;
        EXPECT_EQ(db.ReadIniBool(QStringLiteral("APPLICATION"), QLatin1String(c.Key), c.Default, value), c.Result)
            << c.Key;
        EXPECT_EQ(value, c.Value) << c.Key;
    }
}

// A key without a value raises the plain message; a key or a section the
// file lacks (what a file cut short leaves) goes on to name the file and the
// section as damaged.
TEST_F(ConfigDBFiles, RequiredValuesRaiseWithTheKeyFirst)
{
    const auto owner = Fixture();
    const TConfigDB& db = *owner;
    EXPECT_EQ(db.ReadRequiredIniString(QStringLiteral("BRANDSTR"), QStringLiteral("APPLICATION")),
              QStringLiteral("Tarvix Configuration Utility"));
    // The text begins with a space because it is appended directly to the full stop of the plain
    // message.
    const QString damaged =
        QStringLiteral(" The settings file '") + db.GetFileName() + QStringLiteral("' is damaged: ");
    const QString again = QStringLiteral(". Please install the program's settings file again.");
    // Then holds what follows the plain message. It is empty for the three keys that stand in the
    // section without a usable value, and the two Missing rows tell an absent key from an absent
    // section.
    const struct
    {
        const char* Key;
        const char* Section;
        QString Then;
    } cases[] = {
        {"Empty", "APPLICATION", QString()},
        {"Blank", "APPLICATION", QString()},
        {"NoEquals", "APPLICATION", QString()},
        {"Missing", "APPLICATION",
         damaged + QStringLiteral("the section [APPLICATION] ends without the setting Missing") + again},
        {"Missing", "NOSUCHSECTION", damaged + QStringLiteral("the section [NOSUCHSECTION] is missing") + again},
    };
    for (const auto& c : cases) {
        // The exception is caught by hand because its text is compared. ADD_FAILURE is reached
        // only when the call returns, and it lets the remaining rows run.
        try {
            db.ReadRequiredIniString(QLatin1String(c.Key), QLatin1String(c.Section));
            ADD_FAILURE() << c.Key << " did not raise";
        } catch (const EConfigDBException& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Unable to get / find configuration value for ") +
                                       QLatin1String(c.Key) + QStringLiteral(" in section ") +
                                       QLatin1String(c.Section) + QStringLiteral(" in the INI file.") + c.Then);
        }
    }
}

TEST_F(ConfigDBFiles, NumberedListsEndAtTheFirstGap)
{
    const auto owner = Fixture();
    const TConfigDB& db = *owner;
    const QList<QStringList> x = db.ReadIniNumberedLists(QStringLiteral("LISTS"), QStringLiteral("X"));
    // An assertion is needed here, since the two lines below index the list and must not run on a
    // shorter one.
    ASSERT_EQ(x.size(), 2);
    EXPECT_EQ(x[0], (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // The first element contains a comma itself, so a separator inside an element must not split
    // it: the list has two elements, not three.
    EXPECT_EQ(x[1], (QStringList{QStringLiteral("a,b"), QStringLiteral("c")}));
    // A name without lists gives an empty result and no exception.
    EXPECT_TRUE(db.ReadIniNumberedLists(QStringLiteral("LISTS"), QStringLiteral("Y")).isEmpty());
    EXPECT_EQ(db.ReadIniNumberedLists(QStringLiteral("LISTS"), QStringLiteral("Z")).size(), 1);
}

TEST_F(ConfigDBFiles, SectionsAndFileQueries)
{
    const auto owner = Fixture();
    const TConfigDB& db = *owner;
    EXPECT_TRUE(db.IniFileExists());
    EXPECT_TRUE(db.GetFileName().endsWith(QStringLiteral("profile_rules.cpf")));
    // Section and key are found whatever their case: the file's own spelling is WIN and
    // FormBuxFix, as the two section reads below show.
    EXPECT_TRUE(db.IniValueExists(QStringLiteral("win"), QStringLiteral("FORMBUXFIX")));
    EXPECT_FALSE(db.IniValueExists(QStringLiteral("WIN"), QStringLiteral("FrameScale")));
    EXPECT_EQ(db.ReadSection(QStringLiteral("WIN")), QStringList{QStringLiteral("FormBuxFix")});
    EXPECT_EQ(db.ReadSectionValues(QStringLiteral("WIN")), QStringList{QStringLiteral("FormBuxFix=FALSE")});

    QTemporaryDir dir;
    // A file that does not exist is no error: the object can be built, reports the file as absent
    // and answers reads with the caller's default.
    const TConfigDB missing(dir.filePath(QStringLiteral("none.cpf")));
    EXPECT_FALSE(missing.IniFileExists());
    EXPECT_EQ(missing.ReadIniString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("d")),
              QStringLiteral("d"));
    // A folder where the file should be cannot be opened.
    try {
        TConfigDB unreadable(dir.path());
        ADD_FAILURE() << "no exception";
    } catch (const EConfigDBException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to open configuration file - ") + dir.path());
    }
}

TEST_F(ConfigDBFiles, GlobalReadsWithAndWithoutTheSettingsObject)
{
    bool value = false;
    // Nothing is installed yet, so the plain read falls back to the default, although the fixture
    // has a value for this key. The required read has no default to give and throws.
    EXPECT_EQ(ReadIniString(QStringLiteral("APPLICATION"), QStringLiteral("BRANDSTR"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_THROW(ReadRequiredIniString(QStringLiteral("BRANDSTR"), QStringLiteral("APPLICATION")), EConfigDBException);
    // The variable started as false, so the true found below was written by the call even without
    // a settings object.
    EXPECT_FALSE(ReadIniBool(QStringLiteral("APPLICATION"), QStringLiteral("Switch1"), true, value));
    EXPECT_TRUE(value);
    EXPECT_TRUE(IsCommsModuleGeneric());

    // Ownership moves to the shared settings object, and from here the same free functions read
    // the fixture. TearDown frees it.
    SetConfigDB(Fixture());
    EXPECT_EQ(ReadRequiredIniString(QStringLiteral("BRANDSTR"), QStringLiteral("APPLICATION")),
              QStringLiteral("Tarvix Configuration Utility"));
    EXPECT_TRUE(IniValueExists(QStringLiteral("APPLICATION"), QStringLiteral("Number")));
    // The key is missing from the fixture.
    EXPECT_TRUE(IsCommsModuleGeneric());
}

TEST_F(ConfigDBFiles, CommsModuleGenericFollowsItsWord)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.cpf"));
    // Only a recognised word can turn the answer to false. Spaces and case do not matter in " Yes
    // ", and "0" is no boolean word, so the answer stays true as it does for a missing key.
    for (const auto& [text, expected] : {std::pair{"no", false}, std::pair{" Yes ", true}, std::pair{"0", true}}) {
        WriteFileBytes(path, QByteArray("[APPLICATION]\r\nCommsModuleGeneric=") + text + "\r\n");
        // The new object replaces the one from the previous pass, so each answer comes from the
        // text just written.
        SetConfigDB(std::make_unique<TConfigDB>(path));
        EXPECT_EQ(IsCommsModuleGeneric(), expected) << text;
    }
}

// ---------------------------------------------------------------------------

TEST_F(ConfigDBFiles, FileNamesFollowTheProgramFile)
{
    QTemporaryDir dir;
    // No file of this name exists in the folder: the names are worked out from the path text
    // alone.
    InitSettingsFileNames(dir.filePath(QStringLiteral("Renamed")));
    EXPECT_EQ(ProgramName(), QStringLiteral("Renamed"));
    EXPECT_EQ(ProgramFolder(), QDir(dir.path()).absolutePath());
    // The two settings names are still bare file names at this point, while the development file
    // below already carries the full folder.
    EXPECT_EQ(SettingsFileName(), QStringLiteral("Renamed.cpf"));
    EXPECT_EQ(ExtraSettingsFileName(), QStringLiteral("Renamed_ETC.ini"));
    ASSERT_NE(DevIni(), nullptr);
    EXPECT_EQ(DevIni()->FileName(), dir.filePath(QStringLiteral("Renamed_Dev.ini")));

    // This has to come before the write below, which uses SettingsFileName() as its path. Both
    // files are then in place when CreateConfigDBs builds the objects.
    PrefixSettingsFileNameWithProgramFolder();
    EXPECT_EQ(SettingsFileName(), dir.filePath(QStringLiteral("Renamed.cpf")));
    WriteFileBytes(SettingsFileName(), "[APPLICATION]\r\nBRAND=Renamed brand\r\n");
    WriteFileBytes(dir.filePath(QStringLiteral("Renamed_ETC.ini")), "[WIN]\r\nFrameScale=off\r\n");
    CreateConfigDBs();
    ASSERT_NE(ConfigDB(), nullptr);
    EXPECT_EQ(ReadIniString(QStringLiteral("APPLICATION"), QStringLiteral("BRAND"), QString()),
              QStringLiteral("Renamed brand"));
    ASSERT_NE(ConfigDBETC(), nullptr);
    EXPECT_EQ(ConfigDBETC()->FileName(), dir.filePath(QStringLiteral("Renamed_ETC.ini")));
    ASSERT_TRUE(ConfigDBETC()->FileExists());
    // Unlike the main settings object, the extra one is opened before reading and closed
    // afterwards, and IniFile() is null once it is closed.
    ASSERT_TRUE(ConfigDBETC()->Open());
    bool frameScale = true;
    // Both the default and the variable are true, so false can only come from the "off" in the
    // file.
    EXPECT_TRUE(ConfigDBETC()->ReadIniBool(QStringLiteral("WIN"), QStringLiteral("FrameScale"), true, frameScale));
    EXPECT_FALSE(frameScale);
    ConfigDBETC()->Close();
    EXPECT_EQ(ConfigDBETC()->IniFile(), nullptr);

    // A program file with an ending loses only that ending.
    EXPECT_EQ(ProgramNameOf(QStringLiteral("/opt/x/Tarvix.exe")), QStringLiteral("Tarvix"));
    EXPECT_EQ(ProgramNameOf(QStringLiteral("/opt/x/Tarvix")), QStringLiteral("Tarvix"));
}

TEST_F(ConfigDBFiles, DevelopmentFileOverridesAfterConfirmation)
{
    QTemporaryDir dir;
    InitSettingsFileNames(dir.filePath(QStringLiteral("Tarvix")));
    WriteFileBytes(DevIni()->FileName(), "[DEVELOPMENT]\r\nBroadCast=ON\r\nDebugMenu=yes\r\n"
                                         "ConfigINIFile=Other.cpf\r\nConfigINIFileETC=Other_ETC.ini\r\n"
                                         "TEST_TEMPLATES= Tests \r\n");
    TestPrompt().SetLenient(false);
    // One answer is queued for each of the two announcements, the main settings file first and the
    // extra file second.
    TestPrompt().Answer(mrOk).Answer(mrOk);
    EXPECT_TRUE(ApplyDevelopmentSettingsFiles());
    EXPECT_EQ(TestPrompt().Texts(),
              (QStringList{QStringLiteral("Development using config ini file 'Other.cpf'"),
                           QStringLiteral("Development using config etc ini file 'Other_ETC.ini'")}));
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtInformation), 2);
    EXPECT_TRUE(DevIni()->BroadCast);
    EXPECT_TRUE(DevIni()->DebugMenu);
    EXPECT_EQ(DevIni()->ReadIniString(QStringLiteral("DEVELOPMENT"), QStringLiteral("TEST_TEMPLATES"), QString()),
              QStringLiteral("Tests"));
    EXPECT_EQ(SettingsFileName(), QStringLiteral("Other.cpf"));
    EXPECT_EQ(ExtraSettingsFileName(), QStringLiteral("Other_ETC.ini"));

    // Closing the announcement any other way ends the program.
    InitSettingsFileNames(dir.filePath(QStringLiteral("Tarvix")));
    // The names were just set back to those of the program, so the check below shows that a
    // refused announcement leaves them as they were.
    TestPrompt().Answer(mrCancel);
    EXPECT_FALSE(ApplyDevelopmentSettingsFiles());
    EXPECT_EQ(SettingsFileName(), QStringLiteral("Tarvix.cpf"));
}

TEST_F(ConfigDBFiles, WithoutDevelopmentFileNothingIsAskedOrChanged)
{
    QTemporaryDir dir;
    InitSettingsFileNames(dir.filePath(QStringLiteral("Tarvix")));
    TestPrompt().SetLenient(false);
    EXPECT_FALSE(DevIni()->FileExists());
    // True means that the program may go on, so having no development file counts as success, not
    // as a refusal.
    EXPECT_TRUE(ApplyDevelopmentSettingsFiles());
    EXPECT_FALSE(DevIni()->DebugMenu);
    EXPECT_EQ(SettingsFileName(), QStringLiteral("Tarvix.cpf"));
    // A full path given by the development file is not put under the program folder.
    SetSettingsFileName(QStringLiteral("/etc/elsewhere.cpf"));
    PrefixSettingsFileNameWithProgramFolder();
    EXPECT_EQ(SettingsFileName(), QStringLiteral("/etc/elsewhere.cpf"));
}

TEST_F(ConfigDBFiles, ShippedSettingsFileHoldsTheDefaults)
{
    // This reads the settings file beside the test program instead of the fixture, so a changed
    // default there has to be changed here too.
    const TConfigDB db((tarvix::test::TestBinDir() + QStringLiteral("/Tarvix.cpf")));
    ASSERT_TRUE(db.IniFileExists());
    const auto app = [&](const char* key) {
        // The marker makes an absent key fail visibly in the comparisons below.
        return db.ReadIniString(SettingsKeys::Application, QLatin1String(key), QStringLiteral("<missing>"));
    };
    EXPECT_EQ(app("BRANDSTR"), QStringLiteral("Tarvix Configuration Utility"));
    EXPECT_EQ(app("BRAND"), QStringLiteral("Kavro"));
    EXPECT_EQ(app("RECENT_PROJECTS_MAX"), QStringLiteral("6"));
    EXPECT_EQ(app("BackupProjectPrompt"), QStringLiteral("ON"));
    EXPECT_EQ(app("REGISTRY_KEY"), QString());
    for (const char* key : {"LoadUnitProtocolSupport", "LoadUnitAddressSupport", "Version1ProtocolSupport",
                            "RepeaterSupport", "CommsModuleGeneric"}) {
        bool value = false;
        // The returned flag shows that the key holds a boolean word, and since the default is
        // false, the true value must come from the file.
        EXPECT_TRUE(db.ReadIniBool(SettingsKeys::Application, QLatin1String(key), false, value)) << key;
        EXPECT_TRUE(value) << key;
    }
    for (const char* key : {"FormBuxFix", "FrameScale"}) {
        bool value = false;
        EXPECT_TRUE(db.ReadIniBool(SettingsKeys::Win, QLatin1String(key), false, value)) << key;
        EXPECT_TRUE(value) << key;
    }
    EXPECT_EQ(db.ReadRequiredIniString(QStringLiteral("Production"), SettingsKeys::Misc), QStringLiteral("0"));
}

} // namespace
