/*
 * Checks how the recent-project list is ordered, how the settings key is chosen and how both reach
 * the settings store. The free functions work on values passed to them, while TTarvixRegEntries
 * holds the settings in public fields that WriteSettings stores and ReadSettings loads. The store
 * tests write a file, through an entries object or as raw text, and then look at what an entries
 * object or a plain QSettings finds in it. Changes to the list are also passed on to an attached
 * menu and a change handler.
 */
#include "foundation/settings/TarvixRegistry.h"

#include "QtPrinters.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using tarvix::test::ReadFileBytes;
using tarvix::test::WriteFileBytes;

namespace {

// The record itself starts with the backup path; this helper takes the location first so that the
// tests can leave out what they do not care about.
TProjectRegRecord Rec(const char* location, const char* name = "n", const char* backup = "")
{
    return TProjectRegRecord{QLatin1String(backup), QLatin1String(location), QLatin1String(name)};
}

// Reduces a list to its locations, so the order can be compared without the names and backup
// paths.
QStringList Locations(const TProjectRegRecords& list)
{
    QStringList locations;
    for (const TProjectRegRecord& record : list)
        locations << record.Location;
    return locations;
}

TEST(RecentProjects, MoveToTop)
{
    struct
    {
        const char* Case;
        TProjectRegRecords Before;
        const char* Location;
        int Maximum;
        // The index the entry had before the move, or -1 when the list did not hold it.
        int Result;
        // A list that has reached its maximum gives up its last entry for a new one. With a
        // maximum of 0 a list of one therefore stays at one, now holding /b, and an empty list
        // stays empty. A match takes over the new spelling, blanks included, as the entry "  /p/X
        // " shows.
        QStringList After;
    } const cases[] = {
        {"new entry grows the list", {Rec("/a"), Rec("/b")}, "/c", 4, -1, {"/c", "/a", "/b"}},
        {"full list drops the oldest",
         {Rec("/a"), Rec("/b"), Rec("/c"), Rec("/d")},
         "/e",
         4,
         -1,
         {"/e", "/a", "/b", "/c"}},
        {"case and blanks are ignored", {Rec("/a"), Rec("/P/x"), Rec("/c")}, "  /p/X ", 4, 1, {"  /p/X ", "/a", "/c"}},
        {"entry already on top", {Rec("/a"), Rec("/b")}, "/A", 4, 0, {"/A", "/b"}},
        {"last entry of a full list",
         {Rec("/a"), Rec("/b"), Rec("/c"), Rec("/d")},
         "/d",
         4,
         3,
         {"/d", "/a", "/b", "/c"}},
        {"empty list", {}, "/a", 4, -1, {"/a"}},
        {"maximum of 0 keeps none", {}, "/a", 0, -1, {}},
        {"maximum of 0 never grows a list", {Rec("/a")}, "/b", 0, -1, {"/b"}},
    };
    for (const auto& c : cases) {
        TProjectRegRecords list = c.Before;
        EXPECT_EQ(MoveRecentProjectToTop(QLatin1String(c.Location), QStringLiteral("New"), list,
                                         QStringLiteral("/backup"), c.Maximum),
                  c.Result)
            << c.Case;
        EXPECT_EQ(Locations(list), c.After) << c.Case;
        // An empty list has no first entry, so indexing it below would be out of range.
        if (list.isEmpty())
            continue;
        // The name and backup path of the call go into the top entry, also when the project was
        // already listed.
        EXPECT_EQ(list[0].Name, QStringLiteral("New")) << c.Case;
        EXPECT_EQ(list[0].BackupPath, QStringLiteral("/backup")) << c.Case;
    }
}

TEST(RegistryKey, ChosenFromTheSettings)
{
    // The outer blanks are there on purpose: the expected keys hold the product name without them.
    const QString product = QStringLiteral(" Tarvix Configuration Utility ");
    struct
    {
        // A blank setting gives the default key, and -V in either case appends version and build,
        // here 2.3 and 41, to it. Other text is taken as the key itself, so -V2 is no switch.
        const char* RegistryKey;
        QString Expected;
    } const cases[] = {
        {"", QStringLiteral("KavroTech\\Tarvix Configuration Utility")},
        {"   ", QStringLiteral("KavroTech\\Tarvix Configuration Utility")},
        {"-V", QStringLiteral("KavroTech\\Tarvix Configuration Utility 2.3.41")},
        {"-v", QStringLiteral("KavroTech\\Tarvix Configuration Utility 2.3.41")},
        {"Acme\\Other Tool", QStringLiteral("Acme\\Other Tool")},
        {"-V2", QStringLiteral("-V2")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            MakeRegistryProductKey(QLatin1String(c.RegistryKey), product, QStringLiteral("2.3"), QStringLiteral("41")),
            c.Expected)
            << c.RegistryKey;

    // The key is split at its first backslash into organisation and product. Backslashes further
    // on become slashes, with a doubled one counted once, and a key without a backslash leaves the
    // product empty.
    EXPECT_EQ(RegistryLocationOfProductKey(QStringLiteral("KavroTech\\Tarvix Configuration Utility")),
              (TRegistryLocation{QStringLiteral("KavroTech"), QStringLiteral("Tarvix Configuration Utility")}));
    EXPECT_EQ(RegistryLocationOfProductKey(QStringLiteral("Acme\\Tools\\\\Tarvix")),
              (TRegistryLocation{QStringLiteral("Acme"), QStringLiteral("Tools/Tarvix")}));
    EXPECT_EQ(RegistryLocationOfProductKey(QStringLiteral("Single")),
              (TRegistryLocation{QStringLiteral("Single"), QString()}));
}

TEST(RegistryKey, NativeStoreIsNamedAfterOrganisationAndProduct)
{
    TTarvixRegEntries entries;
    entries.ProductKey = QStringLiteral("KavroTech\\Tarvix Configuration Utility");
    EXPECT_EQ(entries.GetRootPath(), QStringLiteral("\\Software\\KavroTech\\Tarvix Configuration Utility"));
    // Just the end of the name is compared, since the directory before it depends on the user's
    // environment.
    EXPECT_TRUE(entries.StorageFileName().endsWith(QStringLiteral("KavroTech/Tarvix Configuration Utility.conf")))
        << entries.StorageFileName().toStdString();
}

// ---------------------------------------------------------------------------

// Records what the entries show in their menu.
class TFakeMenu : public IRecentProjectMenu
{
public:
    // The round brackets matter: they make count empty strings, so ShowItem and HideItem can
    // assign by index.
    explicit TFakeMenu(int count) : Items(count) {}
    int ItemCount() const override { return static_cast<int>(Items.size()); }
    void ShowItem(int index, const QString& caption, const QString& hint) override
    {
        // Caption and hint are joined, so comparing one string checks both.
        Items[index] = caption + QStringLiteral(" | ") + hint;
    }
    void HideItem(int index) override { Items[index] = QStringLiteral("hidden"); }
    QStringList Items;
};

// GoogleTest builds a new fixture for each test, so the tests do not see each other's stores. The
// temporary directory is removed with the fixture.
class Registry : public ::testing::Test
{
protected:
    // Gives a name and creates nothing; the file appears when a test writes to it.
    QString StoreFile() const { return FDir.filePath(QStringLiteral("registry.conf")); }
    QTemporaryDir FDir;
};

TEST_F(Registry, EveryValueRoundTrips)
{
    {
        // The writer lives in a block of its own and is gone before the reader opens the same
        // file.
        TTarvixRegEntries out(StoreFile());
        out.Width = 1024;
        out.Height = 768;
        out.Left = -1920; // a monitor left of the main one
        out.Top = 5;
        out.Splitter = 250;
        out.ComPort = 101;
        out.DebugPort = 5021;
        // Commas, backslashes and quotes have a meaning of their own in the settings file. An
        // unescaped comma, for one, would read back as a list.
        out.BackupPath = QStringLiteral("C:\\Backups, old\\\"quoted\"");
        out.AddRecentProject(QStringLiteral("/p/One/Project.ini"), QStringLiteral("One, with comma"),
                             QStringLiteral("/b1"));
        out.AddRecentProject(QStringLiteral("C:\\p\\Two\\Project.ini"), QStringLiteral("Two"), QStringLiteral("/b2"));
        ASSERT_TRUE(out.WriteSettings());
    }
    TTarvixRegEntries in(StoreFile());
    ASSERT_TRUE(in.ReadSettings());
    EXPECT_EQ(in.Width, 1024);
    EXPECT_EQ(in.Height, 768);
    EXPECT_EQ(in.Left, -1920);
    EXPECT_EQ(in.Top, 5);
    EXPECT_EQ(in.Splitter, 250);
    EXPECT_EQ(in.ComPort, 101);
    EXPECT_EQ(in.DebugPort, 5021);
    EXPECT_EQ(in.BackupPath, QStringLiteral("C:\\Backups, old\\\"quoted\""));
    // The project added last comes first, so Two is at index 0.
    ASSERT_EQ(in.RecentProjectCount(), 2);
    // Backup paths of recent projects are written but not read back.
    EXPECT_EQ(in.RecentProjects[0], Rec("C:\\p\\Two\\Project.ini", "Two"));
    EXPECT_EQ(in.RecentProjects[1], Rec("/p/One/Project.ini", "One, with comma"));
    // Looks at the raw file, because the list that was read back cannot show that the backup path
    // was stored.
    EXPECT_TRUE(ReadFileBytes(StoreFile()).contains("BackupPath=/b2"));
}

TEST_F(Registry, ReadingStopsAtTheFirstBadNumber)
{
    // Values are read in a fixed order and kept as they arrive. Width is taken, the missing Height
    // ends the reading, and the bad Left is not reached.
    WriteFileBytes(StoreFile(), "[Settings]\nWidth=800\nLeft=abc\nTop=1\n");
    TTarvixRegEntries entries(StoreFile());
    EXPECT_FALSE(entries.ReadSettings()); // Height missing
    EXPECT_EQ(entries.Width, 800);
    EXPECT_EQ(entries.Height, 0);

    // With Height present the reading gets one step further and stops at Left, so Top keeps its 0.
    // The new text differs in length from the old one, which lets the same file name be used
    // again.
    WriteFileBytes(StoreFile(), "[Settings]\nWidth=800\nHeight=600\nLeft=abc\nTop=1\n");
    EXPECT_FALSE(entries.ReadSettings());
    EXPECT_EQ(entries.Height, 600);
    EXPECT_EQ(entries.Top, 0);

    // A value stored as another type (a list) is no text.
    WriteFileBytes(StoreFile(), "[Settings]\nWidth=1, 2\n");
    EXPECT_FALSE(entries.ReadSettings());

    // No store yet: nothing to read.
    TTarvixRegEntries fresh(FDir.filePath(QStringLiteral("none.conf")));
    EXPECT_FALSE(fresh.ReadSettings());
    // A read that finds nothing leaves the fields at their defaults.
    EXPECT_EQ(fresh.ComPort, 1);
}

// The debug port came after the other settings: a store without it, or
// with a value that is no port, reads as before and keeps the port.
TEST_F(Registry, TheDebugPortIsReadOnlyWhenItIsAPort)
{
    // These six numbers are what ReadSettings needs to succeed. The text ends with a line break,
    // so a case can append its DebugPort line to the same section.
    const QByteArray settings = "[Settings]\nWidth=1\nHeight=2\nLeft=3\nTop=4\nSplitter=5\nComPort=6\n";
    TTarvixRegEntries entries(StoreFile());
    EXPECT_EQ(entries.DebugPort, DefaultDebugPort);
    const struct
    {
        const char* Stored;
        // Both ends of the range, 0 and 65535, are taken. One step outside it, or a text, leaves
        // the default, and ReadSettings still succeeds.
        qint32 Read;
    } cases[] = {{"", DefaultDebugPort},
                 {"DebugPort=502\n", 502},
                 {"DebugPort=0\n", 0},
                 {"DebugPort=65535\n", 65535},
                 {"DebugPort=65536\n", DefaultDebugPort},
                 {"DebugPort=-1\n", DefaultDebugPort},
                 {"DebugPort=port\n", DefaultDebugPort}};
    // Each case in a file of its own: settings files are cached by name and
    // a rewrite of the same size in the same millisecond reads as unchanged.
    int index = 0;
    for (const auto& c : cases) {
        const QString file = FDir.filePath(QStringLiteral("debugport-%1.conf").arg(index++));
        WriteFileBytes(file, settings + c.Stored);
        // A new object starts from the default port; a reused one would still hold the port of the
        // case before.
        TTarvixRegEntries stored(file);
        EXPECT_TRUE(stored.ReadSettings()) << c.Stored;
        EXPECT_EQ(stored.DebugPort, c.Read) << c.Stored;
        EXPECT_EQ(stored.ComPort, 6) << c.Stored;
    }
}

// A missing key leaves its place empty; an entry naming no project is left
// out and one without a name shows its folder's, the entries after either
// staying in the list.
TEST_F(Registry, RecentListWithAGapAnEntryLeftOutAndOneWithoutAName)
{
    // Project1 is missing, Project3 has no location and Project4 no name. The backslash in a key
    // separates the group from the name, as a slash does in QSettings calls.
    WriteFileBytes(StoreFile(), "[Settings]\nWidth=1\nHeight=2\nLeft=3\nTop=4\nSplitter=5\nComPort=6\n"
                                "[Projects]\n"
                                "Project0\\Location=/p/A/Project.ini\nProject0\\Name=A\n"
                                "Project2\\Location=/p/C/Project.ini\nProject2\\Name=C\n"
                                "Project3\\Location=\nProject3\\Name=D\n"
                                "Project4\\Location=/p/Plant E/Project.ini\nProject4\\Name=\n"
                                "Project5\\Location=/p/F/Project.ini\nProject5\\Name=F\n");
    TTarvixRegEntries entries(StoreFile());
    // Set before reading, because it decides how many keys are looked at: Project0 to Project5.
    entries.MaxRecentProjects = 6;
    ASSERT_TRUE(entries.ReadSettings());
    // A missing BackupPath does not make the read fail, unlike a missing number.
    EXPECT_EQ(entries.BackupPath, QString());
    // Six places are read and Project3 is dropped, which leaves five. The entries after it move
    // up, so Plant E is at index 3 and F at 4.
    ASSERT_EQ(entries.RecentProjectCount(), 5);
    EXPECT_EQ(entries.RecentProjects[1], TProjectRegRecord());
    EXPECT_EQ(entries.RecentProjectName(2), QStringLiteral("C"));
    EXPECT_EQ(entries.RecentProjectLocation(3), QStringLiteral("/p/Plant E/Project.ini"));
    EXPECT_EQ(entries.RecentProjectName(3), QStringLiteral("Plant E"));
    EXPECT_EQ(entries.RecentProjectName(4), QStringLiteral("F"));

    // Only as many keys as the maximum are looked at.
    entries.MaxRecentProjects = 2;
    // Reading replaces the list instead of adding to it. Project0 and the missing Project1 are
    // looked at, and a gap with nothing after it is not kept, so one entry remains.
    ASSERT_TRUE(entries.ReadRecentProjects());
    EXPECT_EQ(entries.RecentProjectCount(), 1);
}

// A project without a name is kept under its folder's name, which is what
// the store then holds: a list written with it reads back whole.
TEST_F(Registry, AProjectWithoutANameIsKeptUnderItsFoldersName)
{
    TTarvixRegEntries entries(StoreFile());
    entries.AddRecentProject(QStringLiteral("/p/A/Project.ini"), QStringLiteral("A"), QString());
    // A name of blanks counts as no name, and the folder is found in a path with backslashes too.
    entries.AddRecentProject(QStringLiteral("C:\\Sites\\North\\Project.ini"), QStringLiteral("  "), QString());
    entries.AddRecentProject(QStringLiteral("/p/B/Project.ini"), QString(), QString());
    ASSERT_TRUE(entries.WriteSettings());
    // A copy of the list as it was written, with the filled-in names, to compare the stored
    // entries with.
    const TProjectRegRecords written = entries.RecentProjects;
    EXPECT_EQ(entries.RecentProjectName(0), QStringLiteral("B"));
    EXPECT_EQ(entries.RecentProjectName(1), QStringLiteral("North"));

    // A second object reads the store, so the names have to come from the file and not from the
    // first object's memory.
    TTarvixRegEntries read(StoreFile());
    ASSERT_TRUE(read.ReadSettings());
    ASSERT_EQ(read.RecentProjectCount(), 3);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(read.RecentProjectLocation(n), written[n].Location) << n;
        EXPECT_EQ(read.RecentProjectName(n), written[n].Name) << n;
    }
}

TEST_F(Registry, ShrunkListLeavesNoStaleKeys)
{
    TTarvixRegEntries entries(StoreFile());
    for (const char* name : {"A", "B", "C", "D"})
        entries.AddRecentProject(QStringLiteral("/p/") + QLatin1String(name) + QStringLiteral("/Project.ini"),
                                 QLatin1String(name), QString());
    ASSERT_TRUE(entries.WriteSettings());
    // The list is D, C, B, A. Removing index 0 twice leaves B and A, so index 2 is now just past
    // the end and is refused, as -1 is.
    EXPECT_TRUE(entries.RemoveRecentProject(0));
    EXPECT_TRUE(entries.RemoveRecentProject(0));
    EXPECT_FALSE(entries.RemoveRecentProject(2));
    EXPECT_FALSE(entries.RemoveRecentProject(-1));
    // Writes the list again over a store that still holds four projects. If the old Project2 and
    // Project3 stayed, a later read would bring back B and A a second time.
    ASSERT_TRUE(entries.WriteRecentProjects());

    // A plain QSettings shows the keys that are really in the store, with no reading rules of the
    // entries in between.
    QSettings store(StoreFile(), QSettings::NativeFormat);
    store.beginGroup(QStringLiteral("Projects"));
    EXPECT_EQ(store.childGroups(), (QStringList{QStringLiteral("Project0"), QStringLiteral("Project1")}));
    EXPECT_EQ(store.value(QStringLiteral("Project1/Name")).toString(), QStringLiteral("A"));
}

TEST_F(Registry, AMaximumOfNoRecentProjectsKeepsNone)
{
    TTarvixRegEntries entries(StoreFile());
    entries.MaxRecentProjects = 0;
    entries.AddRecentProject(QStringLiteral("/p/A/Project.ini"), QStringLiteral("A"), QString());
    // With a maximum of 0 the added project is not kept, and the call raises no error.
    EXPECT_EQ(entries.RecentProjectCount(), 0);
    ASSERT_TRUE(entries.WriteSettings());
    QSettings store(StoreFile(), QSettings::NativeFormat);
    store.beginGroup(QStringLiteral("Projects"));
    // No project group may be left in the store either, or a later read with a larger maximum
    // would find one.
    EXPECT_TRUE(store.childGroups().isEmpty());
}

TEST_F(Registry, AccessorsAndMenu)
{
    TTarvixRegEntries entries(StoreFile());
    TFakeMenu menu(3);
    int changes = 0;
    // The menu and the handler are attached before the first project is added, so that this first
    // change reaches them as well.
    entries.RecentMenuItems = &menu;
    entries.OnRecentProjectsChanged = [&](TTarvixRegEntries& sender) {
        EXPECT_EQ(&sender, &entries);
        ++changes;
    };
    entries.AddRecentProject(QStringLiteral("/home/u/Projects/Plant/Project.ini"), QStringLiteral("Plant"), QString());
    EXPECT_EQ(changes, 1);
    // The hint is the project's folder with its closing slash. Menu items beyond the end of the
    // list are hidden.
    EXPECT_EQ(menu.Items, (QStringList{QStringLiteral("Plant | /home/u/Projects/Plant/"), QStringLiteral("hidden"),
                                       QStringLiteral("hidden")}));
    EXPECT_EQ(entries.RecentProjectLocation(0), QStringLiteral("/home/u/Projects/Plant/Project.ini"));
    // One level above the hint: the folder that contains the project's own folder.
    EXPECT_EQ(entries.RecentProjectFolder(0), QStringLiteral("/home/u/Projects/"));
    // An index outside the list, past the end or negative, gives an empty text instead of an
    // error.
    EXPECT_EQ(entries.RecentProjectLocation(1), QString());
    EXPECT_EQ(entries.RecentProjectName(-1), QString());
    EXPECT_EQ(entries.RecentProjectFolder(5), QString());

    // More projects than menu items: the items show the first ones.
    for (const char* name : {"B", "C", "D"})
        entries.AddRecentProject(QStringLiteral("C:\\P\\") + QLatin1String(name) + QStringLiteral("\\Project.ini"),
                                 QLatin1String(name), QString());
    EXPECT_EQ(entries.RecentProjectCount(), 4);
    // The newest project is shown first, so the three items hold D, C and B, while Plant stays in
    // the list without an item. A path with backslashes keeps them in the hint and in the folder.
    EXPECT_EQ(menu.Items[0], QStringLiteral("D | C:\\P\\D\\"));
    EXPECT_EQ(entries.RecentProjectFolder(0), QStringLiteral("C:\\P\\"));
    EXPECT_EQ(menu.Items[2], QStringLiteral("B | C:\\P\\B\\"));
    // Four projects were added and the handler ran once for each.
    EXPECT_EQ(changes, 4);
}

} // namespace
