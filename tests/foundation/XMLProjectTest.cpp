// The project's XML file: skeleton, checks after loading, version prompts and
// stamping, and a byte-exact round trip of a UTF-16 file.
#include "foundation/xml/XMLProject.h"

#include "foundation/core/Exceptions.h"
#include "foundation/text/FixedFormats.h"
#include "foundation/text/VersionInfo.h"
#include "foundation/text/VersionObj.h"

#include "ObjectTestSupport.h"
#include "QtPrinters.h"
#include "common/ScriptedPrompt.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using tarvix::test::FixturePath;
using tarvix::test::Raw;
using tarvix::test::ReadFileBytes;
using tarvix::test::TestPrompt;
using tarvix::test::WriteFileBytes;

// One fixed time serves both as the clock's answer and as the expected Date text, so the stamping
// test gives the same result whenever it runs.
const QDateTime FixedMoment(QDate(2024, 3, 5), QTime(13, 5, 7));

// A project file whose clock stands still.
class TStillProject : public TXMLProject
{
protected:
    QDateTime CurrentDateTime() const override { return FixedMoment; }
};

class XMLProjectFile : public ::testing::Test
{
protected:
    // Each call in a test names the same file. The fixture and its temporary directory are made
    // anew for each test, so no test sees a file left by another.
    QString Path() const { return Dir.filePath("Config.Dat"); }
    QTemporaryDir Dir;
};

// The skeleton grows in two steps: CreateProjectDocument makes DB with an empty Units, and
// FindOrAddDatabaseNodes then adds Details and an IDNumb of 0. A nil DB node gives false instead
// of new nodes.
TEST_F(XMLProjectFile, NewSkeletonInItsOrder)
{
    TXMLProject project;
    const TXMLNode root = project.CreateProjectDocument();
    EXPECT_EQ(root, project.RootNode());
    EXPECT_EQ(Raw(root), "<Vexcon><DB><Units/></DB></Vexcon>");
    EXPECT_EQ(project.UnitsNode(), root.child("DB").child("Units"));

    TProjectDatabaseNodes nodes;
    EXPECT_FALSE(project.FindOrAddDatabaseNodes(TXMLNode(), nodes));
    ASSERT_TRUE(project.FindOrAddDatabaseNodes(project.DBNode(), nodes));
    EXPECT_EQ(Raw(root), "<Vexcon><DB><Details><SystemAddress/><Name/></Details><Units><IDNumb>0</IDNumb>"
                         "</Units></DB></Vexcon>");
    EXPECT_EQ(nodes.Name, root.child("DB").child("Details").child("Name"));
    // The project's own DatabaseNodes must hand out the very node that the call put into the local
    // struct, not an equal copy.
    EXPECT_EQ(nodes.IDNumb, project.DatabaseNodes().IDNumb);
    EXPECT_EQ(nodes.Units, project.UnitsNode());

    // Over an existing skeleton (names in any case) nothing is added.
    const std::string before = Raw(root);
    // The 5 is a marker: if the second call made IDNumb again or reset it, the text would read 0
    // below.
    TXMLBase::SetNodeText(nodes.IDNumb, "5");
    TXMLNode details = nodes.Details;
    details.set_name("DETAILS");
    ASSERT_TRUE(project.FindOrAddDatabaseNodes(project.DBNode(), nodes));
    EXPECT_EQ(nodes.Details, details);
    EXPECT_EQ(TXMLBase::GetNodeText(nodes.IDNumb), "5");
    // The two elements are DETAILS and Units. A search that minded case would miss the renamed
    // node and add a second Details, giving three.
    EXPECT_EQ(root.child("DB").select_nodes("*").size(), 2u);
}

TEST_F(XMLProjectFile, DetailsGoBeforeExistingUnits)
{
    TXMLProject project;
    pugi::xml_document source;
    source.load_string("<DB><Units><Unit/></Units></DB>");
    TProjectDatabaseNodes nodes;
    // The project has no document here; the method works on the DB node it is given, even one from
    // a foreign document. Missing parts are put in front of what exists: Details before Units,
    // IDNumb before Unit.
    ASSERT_TRUE(project.FindOrAddDatabaseNodes(source.document_element(), nodes));
    EXPECT_EQ(Raw(source.document_element()),
              "<DB><Details><SystemAddress/><Name/></Details><Units><IDNumb>0</IDNumb><Unit/></Units></DB>");
}

TEST_F(XMLProjectFile, UnitHelpers)
{
    pugi::xml_document source;
    source.load_string("<Units><Unit NAME='P1' id='99' TYPE='N8'><NOTE>n</NOTE></Unit><Unit name='x'/></Units>");
    const TXMLNode units = source.document_element();
    TProjectUnitNodes parts;
    ASSERT_TRUE(TXMLProject::GetUnitNodeParts(units.first_child(), parts));
    EXPECT_STREQ(parts.Name.value(), "P1");
    EXPECT_STREQ(parts.ID.value(), "99");
    EXPECT_STREQ(parts.Type.value(), "N8");
    EXPECT_STREQ(parts.Note.child_value(), "n");
    // The names keep the case they were read in, so finding NAME, id, TYPE and NOTE neither
    // renames nor adds anything. Only the quotes differ from the source, because the writer uses
    // double ones.
    EXPECT_EQ(Raw(units.first_child()), "<Unit NAME=\"P1\" id=\"99\" TYPE=\"N8\"><NOTE>n</NOTE></Unit>");
    EXPECT_FALSE(TXMLProject::GetUnitNodeParts(TXMLNode(), parts));

    TProjectUnitAttributes attributes;
    EXPECT_TRUE(TXMLProject::GetUnitAttributes(units.first_child(), attributes));
    // The second unit has only a name. The result is false because id and type are missing, yet
    // the name that was found is still filled in, as the next check shows.
    EXPECT_FALSE(TXMLProject::GetUnitAttributes(units.last_child(), attributes));
    EXPECT_STREQ(attributes.Name.value(), "x");
    EXPECT_EQ(Raw(units.last_child()), "<Unit name=\"x\"/>"); // nothing added

    TXMLProject::AddUnitElement(units);
    TXMLProject::InsertUnitElement(units, 0).append_attribute("n").set_value("first");
    EXPECT_STREQ(units.first_child().attribute("n").value(), "first");
    // Two units from the source, one added and one inserted make four. Position 0 put the inserted
    // one in front, which its n attribute proves.
    EXPECT_EQ(TXMLBase::FindChildElements(units, "Unit", true).size(), 4u);
}

// Only documents of the project class (and classes made from it) are taken
// as the project's XML file; a plain document and nil are not.
TEST(XMLProjectDocument, AsXMLProjectTakesProjectDocumentsOnly)
{
    TXMLBase plain;
    TXMLProject project;
    TStillProject derived;
    const struct
    {
        TXMLBase* Document;
        TXMLProject* Expected;
    } cases[] = {
        {nullptr, nullptr},
        {&plain, nullptr},
        {&project, &project},
        {&derived, &derived},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TXMLProject::AsXMLProject(c.Document), c.Expected);
}

TEST_F(XMLProjectFile, AfterLoadChecks)
{
    struct Case
    {
        // When loads is false, Load must throw EProjectLoadXML and hasUnits is not looked at.
        const char* label;
        const char* xml;
        bool loads;
        bool hasUnits;
    };
    // A root with neither DB nor DBE, or with both, still loads but offers no Units node. DB on
    // its own must hold Units, and DBE on its own is refused. Root and Units must match in case
    // here, unlike the lookup in FindOrAddDatabaseNodes.
    const Case cases[] = {
        {"DB with units", "<Vexcon><DB><Units/></DB></Vexcon>", true, true},
        {"neither DB nor DBE", "<Vexcon><Other/></Vexcon>", true, false},
        {"both DB and DBE", "<Vexcon><DB/><DBE/></Vexcon>", true, false},
        {"wrong root", "<Project><DB><Units/></DB></Project>", false, false},
        {"root in other case", "<vexcon><DB><Units/></DB></vexcon>", false, false},
        {"DBE alone", "<Vexcon><DBE><Units/></DBE></Vexcon>", false, false},
        {"DB without units", "<Vexcon><DB><Details/></DB></Vexcon>", false, false},
        {"DB with units in other case", "<Vexcon><DB><units/></DB></Vexcon>", false, false},
    };
    for (const Case& c : cases) {
        WriteFileBytes(Path(), c.xml);
        TXMLProject project;
        // These files carry no version attributes, so without this the ones with a DB could stop
        // at the version question before the structure is judged.
        project.SetSkipVersionCheck(true);
        project.SetFileNameIfClosed(Path());
        if (c.loads) {
            EXPECT_NO_THROW(project.Load()) << c.label;
            EXPECT_EQ(bool(project.UnitsNode()), c.hasUnits) << c.label;
            EXPECT_TRUE(project.IsFileOpen()) << c.label;
        } else {
            try {
                project.Load();
                // Reached only when Load returns normally. An exception of another type passes the
                // catch below and fails the test as well.
                ADD_FAILURE() << c.label << ": no exception";
            } catch (const EProjectLoadXML& e) {
                EXPECT_EQ(e.Message(), "Error loading project file '" + Path() + "'") << c.label;
            }
            // A refused file must not stay open in the project, and its bytes on disk must be
            // untouched.
            EXPECT_FALSE(project.IsFileOpen()) << c.label;
            EXPECT_EQ(ReadFileBytes(Path()), QByteArray(c.xml)) << c.label;
        }
    }
}

// The closing part of each expected warning. It comes once at the end, even when two findings
// stand before it, as in the case where nothing is readable.
QString Advice()
{
    return QStringLiteral("It is advisable to make a backup copy of the configuration database before "
                          "continuing!\r\n\r\nContinue?");
}

TEST_F(XMLProjectFile, CheckVersionsAsksWhenVersionsDiffer)
{
    const QString program = GetProgramVersionText();
    TVersionObj programVersion;
    ASSERT_TRUE(programVersion.Parse(program));
    const QString older = QStringLiteral("0.9");
    const QString newer = QString::number(programVersion.GetPart(0) + 1) + QStringLiteral(".0.0.0");
    struct Case
    {
        QString label;
        QString attributes;
        QString warning; // empty: no question
    };
    // Versions are compared part by part as numbers: 00.09 is read as 0 and 9 and shown as 0.9,
    // and 1.0.1 counts as newer than 1.0 because of its extra part. The newer program case also
    // shows that the attribute names may be in lower case.
    const std::vector<Case> cases = {
        {"current", "SWV=\"" + program + "\" FV=\"1.0\"", ""},
        {"brand with current versions", "Brand=\"Other Maker\" SWV=\"" + program + "\" FV=\"1.0\"",
         "This file is a 'Other Maker' configuration database!\r\n\r\n" + Advice()},
        {"no version text", "SWV=\"abc\" FV=\"1.0\"",
         "Unable to determine application version of configuration database!\r\n\r\n" + Advice()},
        {"older program, leading zeros dropped", "SWV=\"00.09\" FV=\"1.0\"",
         "This configuration database has been modified by an older version of configuration software. (" + older +
             ")\r\n\r\n" + Advice()},
        {"newer program", "swv=\"" + newer + "\" fv=\"1.0\"",
         "This configuration database has been modified by a newer version of configuration software. (" + newer +
             ")\r\n\r\n" + Advice()},
        {"older format", "SWV=\"" + program + "\" FV=\"0.9\"",
         "The configuration database has an older file format version. (0.9), The current version is "
         "1.0\r\n\r\n" +
             Advice()},
        {"newer format with more parts", "SWV=\"" + program + "\" FV=\"1.0.1\"",
         "The configuration database has an newer file format version. (1.0.1), The current version is "
         "1.0\r\n\r\n" +
             Advice()},
        {"nothing readable", "",
         "Unable to determine application version of configuration database!\r\n\r\n"
         "Unable to determine file version of configuration database!\r\n\r\n" +
             Advice()},
    };
    for (const Case& c : cases) {
        // The prompt is shared by all cases; records left from an earlier one would upset the
        // count of questions below.
        TestPrompt().Clear();
        TestPrompt().SetLenient(false);
        if (!c.warning.isEmpty())
            TestPrompt().Answer(mrYes);
        WriteFileBytes(Path(), ("<Vexcon " + c.attributes + "><DB><Units/></DB></Vexcon>").toUtf8());
        TXMLProject project;
        project.SetFileNameIfClosed(Path());
        EXPECT_NO_THROW(project.Load()) << c.label.toStdString();
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(TestPrompt().Records().empty()) << c.label.toStdString();
            continue;
        }
        // However many findings there are, they are joined into one question. The assert also
        // guards front(), which must not be called on an empty list.
        ASSERT_EQ(TestPrompt().Records().size(), 1u) << c.label.toStdString();
        const auto& record = TestPrompt().Records().front();
        EXPECT_EQ(record.Text, c.warning) << c.label.toStdString();
        EXPECT_EQ(record.Type, TMsgDlgType::mtWarning);
        EXPECT_EQ(record.Buttons, TMsgDlgButtons(mbYes | mbCancel));
    }
}

TEST_F(XMLProjectFile, CancelAtTheVersionWarningAbortsTheLoad)
{
    // The text x cannot be read as a version, which is enough to bring up the warning that is then
    // cancelled.
    WriteFileBytes(Path(), "<Vexcon SWV=\"x\" FV=\"1.0\"><DB><Units/></DB></Vexcon>");
    TestPrompt().Answer(mrCancel);
    TXMLProject project;
    project.SetFileNameIfClosed(Path());
    try {
        project.Load();
        ADD_FAILURE() << "no exception";
    } catch (const EUserAbort& e) {
        EXPECT_EQ(e.Message(), "User Abort");
    }
    EXPECT_FALSE(project.IsFileOpen());

    // Skipping the check opens the same file without a question.
    TestPrompt().Clear();
    TestPrompt().SetLenient(false);
    TXMLProject skipping;
    skipping.SetSkipVersionCheck(true);
    skipping.SetFileNameIfClosed(Path());
    EXPECT_NO_THROW(skipping.Load());

    // A file without DB and DBE is never checked.
    skipping.CloseFile();
    // The same unreadable SWV as above, but with neither DB nor DBE under the root, so no question
    // may come even though checking is on.
    WriteFileBytes(Path(), "<Vexcon SWV=\"x\"/>");
    TXMLProject checking;
    checking.SetFileNameIfClosed(Path());
    EXPECT_NO_THROW(checking.Load());
}

TEST_F(XMLProjectFile, StampsVersionsAndDateButNeverTheBrand)
{
    TStillProject project;
    // The root must exist before stamping, since the versions are kept as its attributes.
    project.CreateProjectDocument();
    project.SetEncoding("UTF-16");
    project.StampVersions();
    EXPECT_EQ(project.GetAppVersionText(), GetProgramVersionText());
    EXPECT_EQ(project.GetFileVersionText(), "1.0");
    project.SetFileNameIfClosed(Path());
    project.Save();
    const TXMLNode root = project.RootNode();
    EXPECT_EQ(QString::fromUtf8(root.attribute("SWV").value()), GetProgramVersionText());
    EXPECT_STREQ(root.attribute("FV").value(), "1.0");
    EXPECT_EQ(QString::fromUtf8(root.attribute("Date").value()), DateTimeToStoredText(FixedMoment));
    EXPECT_FALSE(root.attribute("Brand"));
    EXPECT_TRUE(ReadFileBytes(Path()).startsWith("\xFF\xFE<\0?\0x\0m\0l\0"));

    // A plain document keeps no versions and writes none.
    TXMLBase plain;
    plain.SetDocumentElement("r");
    // On the base class the setter has no effect: the getter stays empty and the root gets no SWV.
    plain.SetAppVersion("1.2");
    EXPECT_EQ(plain.GetAppVersionText(), "");
    EXPECT_FALSE(plain.DocumentElement().attribute("SWV"));
}

TEST_F(XMLProjectFile, Utf16RoundTripChangesOnlyTheChangedField)
{
    // Works on a copy so that saving leaves the fixture as it is.
    ASSERT_TRUE(QFile::copy(FixturePath("xml/Config.Dat"), Path()));
    // The saved file is compared byte for byte with a stored one, so a date taken from the real
    // clock would break the match.
    TStillProject project;
    project.SetFileNameIfClosed(Path());
    project.Load();
    EXPECT_EQ(project.Encoding(), "UTF-16");
    TProjectDatabaseNodes nodes;
    // The file must already have all these nodes; any node added here would show up as a
    // difference in the final comparison.
    ASSERT_TRUE(project.FindOrAddDatabaseNodes(project.DBNode(), nodes));
    EXPECT_EQ(TXMLBase::GetNodeText(nodes.Name), "Pump Station");
    TXMLBase::SetNodeText(nodes.Name, "Pump Station North");
    project.Save();
    EXPECT_EQ(ReadFileBytes(Path()), ReadFileBytes(FixturePath("xml/ConfigRenamed.Dat")));
}

} // namespace
