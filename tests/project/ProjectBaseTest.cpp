// The project's XML file as the project base writes and reads it, and the
// seam through which the project reaches its unit list.
#include "project/folder/ProjectBaseObject.h"

#include "ProjectTestSupport.h"
#include "foundation/objects/FieldDynamic.h"
#include "foundation/objects/ObjectListBase.h"
#include "foundation/text/VersionInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace {

using namespace tarvix::test;

// Lists direct child elements in document order and skips text and comments. Comparing the whole
// list therefore also catches extra, repeated or misplaced elements.
QStringList ChildNames(const TXMLNode& node)
{
    QStringList names;
    for (TXMLNode child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            names << QString::fromUtf8(child.name());
    return names;
}

// Gives every test a temporary folder of its own. Config.Dat does not exist there until the test
// or the project writes it.
class ProjectBaseTest : public ::testing::Test
{
protected:
    QString ConfigPath() const { return FDir.filePath(QStringLiteral("Config.Dat")); }
    void WriteConfig(const QByteArray& utf8) const { WriteFileBytes(ConfigPath(), utf8); }
    // The file as another reader sees it.
    std::unique_ptr<TXMLBase> ReadBack() const
    {
        // The document is returned with its ownership because XML nodes are only handles into it.
        // A caller must keep it alive for as long as it uses nodes taken from it.
        auto document = std::make_unique<TXMLBase>();
        document->LoadFromFile(ConfigPath());
        return document;
    }
    // A missing root or DB yields a null node, whose child values read as empty text, so a wrong
    // file fails an expectation instead of crashing the test.
    static TXMLNode DB(const TXMLBase& document) { return document.DocumentElement().child("DB"); }

private:
    QTemporaryDir FDir;
};

TEST_F(ProjectBaseTest, MissingConfigDatIsCreatedWithTheProjectSkeleton)
{
    TProjectBase project(QStringLiteral("Fresh"));
    // Opening is enough to put the new file on disk. The bytes are read below without any save and
    // while the project still exists.
    project.OpenDocument(ConfigPath());
    ASSERT_TRUE(project.GetXMLProject());

    const QByteArray bytes = ReadFileBytes(ConfigPath());
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE")) << "UTF-16 with its byte-order mark";
    const std::unique_ptr<TXMLBase> file = ReadBack();
    const TXMLNode root = file->DocumentElement();
    EXPECT_STREQ(root.name(), "Vexcon");
    EXPECT_EQ(QString::fromUtf8(root.attribute("SWV").value()), GetProgramVersionText());
    EXPECT_STREQ(root.attribute("FV").value(), "1.0");
    // The date varies from run to run, so it is only required to be present and not empty.
    EXPECT_STRNE(root.attribute("Date").value(), "");
    const TXMLNode db = DB(*file);
    EXPECT_EQ(ChildNames(db), (QStringList{"Details", "Units", "ESecEn", "ESecCode"}));
    EXPECT_EQ(ChildNames(db.child("Details")), (QStringList{"SystemAddress", "Name"}));
    EXPECT_STREQ(db.child("Details").child_value("Name"), "Fresh");
    EXPECT_STREQ(db.child("Details").child_value("SystemAddress"), "0");
    EXPECT_EQ(ChildNames(db.child("Units")), QStringList{"IDNumb"});
    EXPECT_STREQ(db.child("Units").child_value("IDNumb"), "0");
    EXPECT_STREQ(db.child_value("ESecEn"), "0");
    EXPECT_STREQ(db.child_value("ESecCode"), "");
}

TEST_F(ProjectBaseTest, DetailsAndSecurityFieldsRoundTrip)
{
    {
        // Braces are needed here: with parentheses around QString() the line would declare a
        // function instead of a project.
        TProjectBase project{QString()};
        project.NewDocument(ConfigPath());
        // The name holds characters that XML must escape, so it comes back whole only if writing
        // and reading agree on the escapes.
        project.SetXMLName(QStringLiteral("Dam <North> & \"South\""));
        project.SetXMLSystemAddress(31999);
        project.ESecEn()->SetValue(true);
        project.ESecCode()->SetValue(QStringLiteral("AB\xff"));
        project.SaveToDatabase(false);
    }
    const std::unique_ptr<TXMLBase> file = ReadBack();
    EXPECT_STREQ(DB(*file).child_value("ESecEn"), "1");
    // The three characters have the codes 0x41, 0x42 and 0xFF, which gives 4142FF. Upper-casing
    // the text first makes the check independent of the case of the hex digits.
    EXPECT_EQ(QString::fromUtf8(DB(*file).child_value("ESecCode")).toUpper(), QStringLiteral("4142FF"))
        << "two hex digits a byte";

    // A second project with an empty name reads the file, so the values checked below cannot be
    // left over from the first one.
    TProjectBase project{QString()};
    project.OpenDocument(ConfigPath());
    project.LoadFromDatabase(false);
    EXPECT_EQ(project.GetXMLName(), QStringLiteral("Dam <North> & \"South\""));
    EXPECT_EQ(project.GetXMLSystemAddress(), 31999);
    EXPECT_TRUE(project.ESecEn()->GetValue());
    EXPECT_EQ(project.ESecCode()->GetValue(), QStringLiteral("AB\xff"));
}

TEST_F(ProjectBaseTest, MissingElementsAreAddedAndABadSystemAddressReadsZero)
{
    // The input lacks IDNumb, ESecEn and ESecCode, has Details after Units, and holds an address
    // that is not a number.
    WriteConfig("<?xml version=\"1.0\"?><Vexcon><DB><Units><Unit name=\"a\"/></Units>"
                "<Details><Name>Kept</Name><SystemAddress>abc</SystemAddress></Details></DB></Vexcon>");
    {
        TProjectBase project{QString()};
        project.OpenDocument(ConfigPath());
        project.LoadFromDatabase(false);
        EXPECT_EQ(project.GetXMLName(), QStringLiteral("Kept"));
        EXPECT_EQ(project.GetXMLSystemAddress(), 0);
        project.SaveToDatabase(false);
    }
    std::unique_ptr<TXMLBase> file = ReadBack();
    TXMLNode db = DB(*file);
    // The save replaces the unreadable text abc with the 0 that was loaded in its place.
    EXPECT_STREQ(db.child("Details").child_value("SystemAddress"), "0");
    // The missing IDNumb is put in front of the existing Unit, not appended after it.
    EXPECT_EQ(ChildNames(db.child("Units")), (QStringList{"IDNumb", "Unit"})) << "units are left alone";
    EXPECT_EQ(file->Encoding(), QStringLiteral("UTF-16")) << "saved in UTF-16 whatever it was read in";

    // DB without Details: every missing element appears with the next save.
    WriteConfig("<Vexcon><DB><Units/></DB></Vexcon>");
    {
        TProjectBase project(QStringLiteral("Named"));
        project.OpenDocument(ConfigPath());
        project.LoadFromDatabase(false);
        // The name given to the constructor does not fill in for a missing Name element. It is
        // used for a new document, while an existing file without a name reads as empty.
        EXPECT_TRUE(project.GetXMLName().isEmpty());
        project.SaveToDatabase(false);
    }
    file = ReadBack();
    db = DB(*file);
    // Details is inserted before the Units element that was already there, so the repaired file
    // has the same order as a new one.
    EXPECT_EQ(ChildNames(db), (QStringList{"Details", "Units", "ESecEn", "ESecCode"}));
    EXPECT_EQ(ChildNames(db.child("Details")), (QStringList{"SystemAddress", "Name"}));
}

TEST_F(ProjectBaseTest, FilesThatAreNoProjectRefuseToOpen)
{
    // The four texts have a wrong root, a DBE without DB, a DB without Units, and a root that
    // differs only in case.
    const QByteArray refused[] = {
        "<Other><DB><Units/></DB></Other>",
        "<Vexcon><DBE/></Vexcon>",
        "<Vexcon><DB><Details/></DB></Vexcon>",
        "<vexcon><DB><Units/></DB></vexcon>",
    };
    for (const QByteArray& text : refused) {
        SCOPED_TRACE(text.toStdString());
        WriteConfig(text);
        TProjectBase project{QString()};
        try {
            project.OpenDocument(ConfigPath());
            // Reaching this line means that no exception came. The failure is recorded and the
            // loop goes on to the remaining texts.
            ADD_FAILURE() << "opened";
        } catch (const EProjectLoadXML& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Error loading project file '") + ConfigPath() + "'");
        }
        EXPECT_EQ(ReadFileBytes(ConfigPath()), text) << "the file is left as it was";
    }

    // Neither DB nor DBE: it opens, reads defaults and writes nothing of its own.
    WriteConfig("<Vexcon><Other/></Vexcon>");
    TProjectBase project(QStringLiteral("Name"));
    project.OpenDocument(ConfigPath());
    // The load finds no DB and answers an empty name and address 0, not the name passed to the
    // constructor.
    project.LoadFromDatabase(true);
    EXPECT_TRUE(project.GetXMLName().isEmpty());
    EXPECT_EQ(project.GetXMLSystemAddress(), 0);
    EXPECT_NO_THROW(project.SaveToDatabase(false));
    // The save succeeds but adds no DB, so Other remains the only element under the root.
    EXPECT_EQ(ChildNames(ReadBack()->DocumentElement()), QStringList{"Other"});
}

TEST_F(ProjectBaseTest, HeldConfigDatCannotBeOpenedByAnotherWriter)
{
    TProjectBase project{QString()};
    // This has to be set before the open, so that the project holds on to the file once it has
    // opened it.
    project.SetKeepFileOpen(true);
    project.OpenDocument(ConfigPath());
    TXMLBase other;
    other.SetFileNameIfClosed(ConfigPath());
    EXPECT_THROW(other.OpenFile(), Exception);

    project.FreeDocument();
    EXPECT_FALSE(project.HasDocument());
    // The same object that was refused tries again, so a failed open must leave it usable with its
    // file name still set.
    EXPECT_NO_THROW(other.OpenFile()) << "released with the document";
}

// Whether Config.Dat is there is what its open answers: a file that does not
// exist (as QFileInfo::exists says) starts a new document, as a new project
// writes it; any other file is opened and loaded, or refused with the
// message its open gives.
TEST_F(ProjectBaseTest, ConfigDatIsLoadedMadeOrRefusedAsItsOpenSays)
{
    QTemporaryDir scratch;
    const QString project = scratch.filePath(QStringLiteral("project.dat"));
    {
        TProjectBase source(QStringLiteral("Kept"));
        // Creating the document writes a complete project file, which the cases below copy or link
        // to. The name Kept tells it apart from a project newly made as Fresh.
        source.NewDocument(project);
    }
    // Declared ahead of the cases because one of them captures it by reference and leaves a file
    // open in it after its lambda has returned.
    TXMLBase holder;
    const QString inUse =
        QStringLiteral("The process cannot access the file because it is being used by another process.");
    struct TCase
    {
        const char* Name;
        std::function<void(const QString& path)> Make;
        QString Expected; // (the start of) the outcome; <path> stands for the file's path
    };
    const TCase cases[] = {
        {"a project file", [&](const QString& path) { QFile::copy(project, path); }, "opened: Kept"},
        {"missing", [](const QString&) {}, "opened: Fresh"},
        {"a dangling link", [&](const QString& path) { QFile::link(scratch.filePath("gone"), path); }, "opened: Fresh"},
        {"a link to a project file", [&](const QString& path) { QFile::link(project, path); }, "opened: Kept"},
        {"a folder", [](const QString& path) { QDir().mkpath(path); },
         "raised: Cannot open file \"<path>\". Is a directory"},
        {"an empty file", [](const QString& path) { WriteFileBytes(path, QByteArray()); },
         "raised: Error loading XML file '<path>': No document element found"},
        {"not a project", [](const QString& path) { WriteFileBytes(path, "<Other><DB><Units/></DB></Other>"); },
         "raised: Error loading project file '<path>'"},
        {"held by another document",
         [&](const QString& path) {
             // The copy is a valid project file, so being held is the only reason for its open to
             // fail.
             QFile::copy(project, path);
             holder.SetFileNameIfClosed(path);
             holder.OpenFile();
         },
         "raised: Cannot open file \"<path>\". " + inUse},
        {"beneath a file", [](const QString& path) { WriteFileBytes(QFileInfo(path).absolutePath(), "not a folder"); },
         "raised: Cannot open file \"<path>\". Not a directory"},
    };
    // Turns an open into one comparable text: the message if it raised, otherwise the name that
    // base loads. Only exceptions derived from Exception count as an outcome; others would end the
    // test.
    const auto outcome = [](const std::function<void()>& open, TProjectBase& base) {
        try {
            open();
        } catch (const Exception& error) {
            return QStringLiteral("raised: ") + error.Message();
        }
        base.LoadFromDatabase(true);
        return QStringLiteral("opened: ") + base.GetXMLName();
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The open; then, in a folder made alike, what the old order did: ask
        // whether the file exists, make a new document when not, else open
        // the file (whose load is the same code either way).
        QString results[2];
        // Run 0 lets OpenDocument decide by itself. Run 1 asks for existence first and then takes
        // the matching path.
        for (int run = 0; run < 2; ++run) {
            // Each run needs a new folder because the open in run 0 may create Config.Dat, which
            // would make the missing case look like an existing file in run 1.
            QTemporaryDir dir;
            // For the last case the parent of Config.Dat is itself written as a plain file, so the
            // path cannot be reached. The name is converted to std::string to compare its text
            // rather than two pointers.
            const QString path =
                dir.filePath(std::string(c.Name) == "beneath a file" ? QStringLiteral("file/Config.Dat")
                                                                     : QStringLiteral("Config.Dat"));
            c.Make(path);
            // The name Fresh shows which way was taken: a result of "opened: Fresh" comes from a
            // new document, "opened: Kept" from the file's content.
            TProjectBase base(QStringLiteral("Fresh"));
            if (run == 0) {
                results[run] = outcome([&] { base.OpenDocument(path); }, base);
            } else if (!QFileInfo::exists(path)) {
                // QFileInfo::exists follows links, so a dangling link counts as missing and gets a
                // new document here.
                results[run] = outcome([&] { base.NewDocument(path); }, base);
            } else {
                TXMLBase probe;
                probe.SetFileNameIfClosed(path);
                // The probe only tests whether the file can be opened. Here base has no document,
                // so its name in this text means nothing, and on success the result of run 0 is
                // used instead.
                const QString opened = outcome([&] { probe.OpenFile(); }, base);
                probe.CloseFile();
                results[run] = opened.startsWith(QLatin1String("raised")) ? opened : results[0];
            }
            // The two temporary folders have different names, so the paths are replaced before the
            // messages can be compared with each other or with the expected text.
            results[run].replace(path, QStringLiteral("<path>"));
            // Releases the held copy before its folder is removed and before the next run gives
            // the holder another path. In the other cases nothing is open in it.
            holder.CloseFile();
        }
        EXPECT_TRUE(results[0].startsWith(c.Expected)) << results[0].toStdString();
        EXPECT_EQ(results[0], results[1]);
    }
}

// A unit list that records what the project asks of it.
class TFakeUnitList : public IProjectUnitList
{
public:
    // Every living list is entered in Created and taken out by its destructor. Tests can thus
    // reach a list that the project made and owns, and can see when it is freed.
    explicit TFakeUnitList(TProjectBase& project) : Project(&project) { Created.push_back(this); }
    ~TFakeUnitList() override { std::erase(Created, this); }

    // The list object is a member of the fake, so the pointer is valid only while the fake lives.
    TObjectListBase* GetListObject() override { return &List; }
    void BindToProjectDocument() override
    {
        Calls << QStringLiteral("bind");
        // Keeps the Units node of the current document, or a null node without one. The node is a
        // handle and must not be used once that document is gone.
        Bound = Project->GetXMLProject() ? Project->GetXMLProject()->UnitsNode() : TXMLNode();
    }
    void LoadUnitsFromDatabase(bool deep) override
    {
        Calls << (deep ? QStringLiteral("xml deep") : QStringLiteral("xml"));
    }
    void Load() override
    {
        // The call is recorded before the possible throw, so a failed load also appears in Calls.
        Calls << QStringLiteral("load");
        if (Fail)
            throw ECancelProgress();
    }

    TProjectBase* Project;
    TObjectListBase List;
    QStringList Calls;
    TXMLNode Bound;
    bool Fail = false;
    // Holds plain pointers that own nothing. It is shared by the whole test program, so a list
    // that outlived its test would show up in the next one.
    static inline std::vector<TFakeUnitList*> Created;
};

std::unique_ptr<IProjectUnitList> MakeFakeUnitList(TProjectBase& project)
{
    return std::make_unique<TFakeUnitList>(project);
}

class ProjectUnitListTest : public TProjectTestBase
{
protected:
    // Installs the fake's factory for the lifetime of the fixture, so projects made in the test
    // body get a TFakeUnitList.
    TScopedInstall<TUnitListClass> FUnitListClass{UnitListClassSeam(), &MakeFakeUnitList};
};

TEST_F(ProjectUnitListTest, ProjectOwnsItsUnitListAndLoadsItLast)
{
    TProjectCommandResult created = CreateProjectFolder(IniPath(), QStringLiteral("P"));
    ASSERT_TRUE(created.Project);
    ASSERT_EQ(TFakeUnitList::Created.size(), 1u);
    // This pointer is borrowed from the project and becomes invalid at the reset below.
    TFakeUnitList* units = TFakeUnitList::Created.front();
    EXPECT_EQ(created.Project->GetUnits(), units);
    // Binding has to come before loading, since the list needs its Units node first. Creating the
    // folder makes no call to load units from the XML.
    EXPECT_EQ(units->Calls, (QStringList{"bind", "load"}));
    EXPECT_STREQ(units->Bound.name(), "Units");
    created.Project->LoadFromDatabase(true);
    // A load from the database binds again before it reads the units and passes its deep flag on,
    // which adds two calls to the first two.
    EXPECT_EQ(units->Calls, (QStringList{"bind", "load", "bind", "xml deep"}));
    created.Project.reset();
    EXPECT_TRUE(TFakeUnitList::Created.empty()) << "freed with the project";

    TProjectCommandResult opened = OpenProjectFolder(IniPath(), {});
    ASSERT_TRUE(opened.Project);
    // Created was empty before the open, so its front is the list of the opened project.
    EXPECT_EQ(TFakeUnitList::Created.front()->Calls, (QStringList{"bind", "load"}));
}

TEST_F(ProjectUnitListTest, CancelWhileTheUnitsLoadEndsSilentlyWithoutAProject)
{
    // Runs with the fixture's ordinary factory, so a sound project is on disk before the failing
    // one is installed.
    MakeProject();
    // The list made for the opening project fails its load.
    const TScopedInstall failing(UnitListClassSeam(), [](TProjectBase& project) -> std::unique_ptr<IProjectUnitList> {
        auto list = std::make_unique<TFakeUnitList>(project);
        // The flag is set after construction and before the project receives the list, so its
        // first Load throws ECancelProgress.
        list->Fail = true;
        return list;
    });
    const TProjectCommandResult opened = OpenProjectFolder(IniPath(), {});
    // The cancel does not reach the caller as an exception. It comes back as a result without a
    // project, with no error marked as shown and no prompt recorded.
    EXPECT_FALSE(opened.Project);
    EXPECT_FALSE(opened.ErrorShown);
    EXPECT_TRUE(TestPrompt().Records().empty());
    // The half-opened project is destroyed together with its list, and the units database is not
    // left open either.
    EXPECT_TRUE(TFakeUnitList::Created.empty());
    EXPECT_EQ(UnitsDB(), nullptr);
}

} // namespace
