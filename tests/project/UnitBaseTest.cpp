// The unit base: configuration versions and the questions before a
// configuration is loaded or written, names, broadcast references, the
// project XML element, model messages, configuration files, forms, the tree
// node and deletion.
#include "UnitTestSupport.h"
#include "foundation/core/Globals.h"

#include "foundation/ObjectTestSupport.h"
#include "foundation/text/StringDef.h"
#include "foundation/xml/XMLProject.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>
#include <vector>

using namespace tarvix::test;

// The views' tree node, as the fake tree keeps it.
class TTreeNode
{
public:
    // The class stands outside the unnamed namespace because the tree interfaces overridden below
    // take pointers to this very type. Inside it, the name would mean a different class and the
    // overrides would not match.
    QString Caption;
    TTreeNode* Parent = nullptr;
    // Set by InsertNodeBefore alone, so a test can tell an inserted node from an appended one.
    TTreeNode* Before = nullptr;
    IObjectObserver* Data = nullptr;
};

namespace {

// ---- Stand-ins ----------------------------------------------------------------------

// A mapping container that records what it is asked.
class TFakeContainer : public TObjectBasic, public IUnitMappingContainer
{
public:
    // One text per call, in call order, so that a test can check the sequence as well as the
    // calls.
    QStringList Calls;
    std::vector<TObjectMessage> Messages;
    // A value other than mrOk, so a test can see that the answer is passed through and not
    // replaced by a plain success.
    int SelectAnswer = 7;
    // Holds the version the unit handed over with the last read, for the tests that follow a
    // version from its source to the container.
    TConfigVersion ReadVersion;

    void UpdateMeshDestinationsFromUnit() override { Calls.append(QStringLiteral("FromUnit")); }
    void UpdateMeshDestinationsFromProject() override { Calls.append(QStringLiteral("FromProject")); }
    int CountUnresolvedDestinations() const override { return 0; }
    int SelectDestinationDevices(QObject*) override
    {
        Calls.append(QStringLiteral("Select"));
        return SelectAnswer;
    }
    void AddTreeNodes(QObject*, IViewTree* tree, TTreeNode* unitNode) override
    {
        tree->AddChildNode(unitNode)->Caption = QStringLiteral("Mappings");
    }
    // Messages are kept apart from Calls because the tests compare their codes and not a text.
    void HandleMessage(TObjectMessage message, IObjectInterface*) override { Messages.push_back(message); }
    void LoadConfiguration(TXMLBase*, TXMLNode node, TXMLNode& ownNode, bool, TConfigVersion version) override
    {
        ReadVersion = version;
        // The container takes the node it was given as its own and looks for no child. That is why
        // a read of a whole file is recorded with the name of the root, "Read Config".
        ownNode = node;
        Calls.append(QStringLiteral("Read ") + QString::fromUtf8(node.name()));
    }
    void WriteToConfiguration(TXMLBase*, TXMLNode node, bool, TConfigVersion, TXMLNode& ownNode) override
    {
        // One empty element is enough to show in the saved text that the container was asked to
        // write.
        ownNode = TXMLBase::AddElement(node, QStringLiteral("Mappings"));
    }
};

// A project document that counts its saves and writes nothing.
class TCountingProject : public TXMLProject
{
public:
    // Without this the document would have no project structure, and the Units node that bindings
    // search and extend would be missing.
    TCountingProject() { CreateProjectDocument(); }
    int Saves = 0;
    // Nothing reaches the disk, so the number of saves can be compared exactly after each
    // operation.
    void Save() override { ++Saves; }
};

// The tests share one unit, Pump, which is a member of the fake list but owned by the fixture.
class UnitBase : public TUnitTest
{
protected:
    void SetUp() override
    {
        // The base class comes first, as the list used below belongs to it.
        TUnitTest::SetUp();
        // The factory is installed before the unit is created, so that network information the
        // unit asks for comes from these two fake networks and not from the machine.
        Networks.emplace(TestUnitNetworks(), [] {
            auto networks = std::make_unique<TFakeNetworks>();
            networks->Items.push_back(std::make_unique<TFakeNetwork>(QStringLiteral("eth0"), 0xC0A80001u));
            // This number is the radio address that the records in the tests spell out in dotted
            // form. A record with the same address therefore counts as no change.
            networks->Items.push_back(std::make_unique<TFakeNetwork>(QStringLiteral("IPRadio0"), 0x0A000005u));
            return networks;
        });
        Unit = TUnitBase::CreateWithOwner<TN8TestUnit>(&List);
        // SetName gives the ID, which becomes the ID attribute in the project XML. SetUnitName
        // gives the name the user sees. The two must not be swapped, as bindings search by the
        // first.
        Unit->SetName(QStringLiteral("unit-id"));
        Unit->SetUnitName(QStringLiteral("Pump"));
        Unit->SetTypeName(QStringLiteral("N8"));
        // The version holds the major number in the high byte and the minor in the low byte, so
        // 0x0101 is 1.1. Every other version must be refused.
        Unit->SetSupportedConfigVersions({0x0101});
        // The list gets a plain pointer. Units handed over with AddUnit are owned by it instead
        // and appear in List.Owned.
        List.Add(Unit.get());
    }

    // The record of a device like the unit.
    static TDeviceInfoRec Device(const QString& name, const QString& radio, quint16 version = 0x0101)
    {
        TDeviceInfoRec record;
        record.DeviceName = name;
        // The default record describes a readable configuration of a supported version, so a test
        // changes just the part it is about.
        record.RadioIPAddressText = radio;
        record.ConfigVersion = version;
        record.VersionValid = true;
        return record;
    }

    // Members go in reverse order: the network factory first, then the unit, and the base fixture
    // with its list after both.
    std::unique_ptr<TUnitBase> Unit;
    std::optional<TScopedInstall<TNetworksFactory>> Networks;
};

// ---- Configuration versions --------------------------------------------------------------

TEST_F(UnitBase, CheckFormatVersion)
{
    QString message;
    // An accepted version leaves the message empty, so callers can go by either the result or the
    // text.
    EXPECT_TRUE(Unit->CheckFormatVersion(0x0101, message));
    EXPECT_TRUE(message.isEmpty());
    // 0x0203 is shown as 2.3, high byte first.
    EXPECT_FALSE(Unit->CheckFormatVersion(0x0203, message));
    EXPECT_EQ(message, QStringLiteral("This configuration/format version (2.3) is not supported!") + CRLF + CRLF +
                           QStringLiteral("There may be another version of this software which will support it."));
}

TEST_F(UnitBase, ConfirmConfigurationLoadAnswersAtOnceOrAsks)
{
    struct TCase
    {
        QString Name;
        QString Radio;
        QString VersionText;
        bool Asks;
        QString Lines; // expected change lines, or the blank-unit text when empty
    };
    // The question comes when the name is missing or would change, or when a given radio address
    // differs. The version text causes no question by itself; it adds a line to one that is asked
    // anyway, as the Tank row shows.
    const TCase cases[] = {
        {QStringLiteral("Pump"), QStringLiteral("10.0.0.5"), QString(), false, QString()},
        // A record without radio address changes nothing of it.
        {QStringLiteral("Pump"), QString(), QString(), false, QString()},
        {QString(), QStringLiteral("10.0.0.5"), QString(), true, QString()},
        {QStringLiteral("Tank"), QStringLiteral("10.0.0.5"), QStringLiteral("1.1"), true,
         FormatChangeLine(QStringLiteral("Name: "), QStringLiteral("Pump"), QStringLiteral("Tank")) + CRLF},
        {QStringLiteral("Pump"), QStringLiteral("10.0.0.9"), QString(), true,
         FormatChangeLine(QStringLiteral("Radio IP Address: "), QStringLiteral("10.0.0.5"),
                          QStringLiteral("10.0.0.9")) +
             CRLF},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name.toStdString() + " " + c.Radio.toStdString());
        // The prompt records are counted per case, so those of the case before have to go.
        TestPrompt().Clear();
        TDeviceInfoRec record = Device(c.Name, c.Radio);
        record.ConfigVersionText = c.VersionText;
        // An answer is queued only where a question is due. Cancel is used because it differs from
        // the mrOk that comes back when nothing is asked.
        if (c.Asks)
            TestPrompt().Answer(mrCancel);
        EXPECT_EQ(Unit->ConfirmConfigurationLoad(record), c.Asks ? mrCancel : mrOk);
        // This must be an ASSERT: the code below takes the first record, which does not exist if
        // no question came.
        ASSERT_EQ(TestPrompt().Records().size(), c.Asks ? 1u : 0u);
        if (!c.Asks)
            continue;
        const TPromptRecord& asked = TestPrompt().Records().front();
        EXPECT_EQ(asked.Type, TMsgDlgType::mtWarning);
        EXPECT_EQ(asked.Buttons, mbOKCancel);
        // A row with no expected lines stands for the text about a blank configuration. That text
        // replaces the list of changes and is not added to it.
        if (c.Lines.isEmpty())
            EXPECT_EQ(asked.Text, QStringLiteral("The configuration being loaded may be blank or unitialised.") + CRLF +
                                      CRLF + QStringLiteral("The Device Name has not been Set.") + CRLF + CRLF +
                                      QStringLiteral("Continue with Load ?"));
        else
            EXPECT_EQ(asked.Text,
                      QStringLiteral("The configuration being loaded will change the following configuration "
                                     "value(s).") +
                          CRLF + CRLF + c.Lines + CRLF + CRLF +
                          (c.VersionText.isEmpty()
                               ? QString()
                               : QStringLiteral("Configuration version: ") + c.VersionText + CRLF + CRLF) +
                          QStringLiteral("Continue with configuration load?"));
    }
}

TEST_F(UnitBase, ConfirmConfigurationLoadTakesTheNameTheListWouldGive)
{
    TUnitBase other(&List);
    other.SetUnitName(QStringLiteral("Tank"));
    // With Tank in the list the name of the loaded record is taken. The question must show the
    // name Pump would really get, "Tank (1)", and not the one in the record.
    List.Add(&other);
    TestPrompt().Answer(mrOk);
    EXPECT_EQ(Unit->ConfirmConfigurationLoad(Device(QStringLiteral("Tank"), QStringLiteral("10.0.0.5"))), mrOk);
    ASSERT_EQ(TestPrompt().Records().size(), 1u);
    EXPECT_TRUE(TestPrompt().Records().front().Text.contains(
        FormatChangeLine(QStringLiteral("Name: "), QStringLiteral("Pump"), QStringLiteral("Tank (1)"))));
}

TEST_F(UnitBase, ConfirmConfigurationLoadRefusesBadVersions)
{
    TDeviceInfoRec invalid = Device(QStringLiteral("Pump"), QString());
    // The flag alone is enough for a refusal: the version number in this record is still the
    // supported 0x0101.
    invalid.VersionValid = false;
    try {
        Unit->ConfirmConfigurationLoad(invalid);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("There is an error in the configuration/format version information. ") +
                                   CRLF + CRLF + QStringLiteral("This configuration can not be loaded"));
    }
    try {
        // This version is readable but not supported, so the exception carries the text that
        // CheckFormatVersion makes.
        Unit->ConfirmConfigurationLoad(Device(QStringLiteral("Pump"), QString(), 0x0203));
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("This configuration/format version (2.3)")));
    }
    // Both refusals have to come before the user is asked, since there is nothing left to confirm.
    EXPECT_TRUE(TestPrompt().Records().empty());
}

TEST_F(UnitBase, ListConfigurationChanges)
{
    // The same name and radio address on both sides: the answer is mrOk at once, without a prompt.
    EXPECT_EQ(Unit->ConfirmConfigurationUpdate(Device(QStringLiteral("Pump"), QStringLiteral("10.0.0.5"))), mrOk);
    EXPECT_TRUE(TestPrompt().Records().empty());

    TestPrompt().Answer(mrOk);
    TDeviceInfoRec record = Device(QStringLiteral("Old"), QStringLiteral("10.0.0.7"));
    record.ConfigVersionText = QStringLiteral("1.0");
    // The direction is the reverse of a load. The record holds what the device has now and the
    // unit what will replace it, so the lines read from "Old" to "Pump".
    EXPECT_EQ(Unit->ListConfigurationChanges(record, TConfigVersionRec{0, 0x0101}), mrOk);
    ASSERT_EQ(TestPrompt().Records().size(), 1u);
    EXPECT_EQ(TestPrompt().Records().front().Text,
              QStringLiteral("This device configuration update will change the following configuration value(s).") +
                  CRLF + CRLF +
                  FormatChangeLine(QStringLiteral("Name: "), QStringLiteral("Old"), QStringLiteral("Pump")) + CRLF +
                  FormatChangeLine(QStringLiteral("Radio IP Address: "), QStringLiteral("10.0.0.7"),
                                   QStringLiteral("10.0.0.5")) +
                  CRLF + QStringLiteral("Current configuration version: 1.0") + CRLF + CRLF + CRLF + CRLF +
                  QStringLiteral("Continue with device configuration update?"));
}

// ---- Names and fields ---------------------------------------------------------------------------

TEST_F(UnitBase, SetNameChecked)
{
    // A second unit in the list makes "Tank" a taken name.
    TUnitBase other(&List);
    other.SetUnitName(QStringLiteral("Tank"));
    List.Add(&other);
    TRecordingView view;
    Unit->AddObserver(&view);

    struct TCase
    {
        QString Name;
        QString Error; // empty: accepted
        QString Result;
    };
    // The name is trimmed before it is checked: three spaces are too short, and " Tank " collides
    // with Tank. The unit's own name is no collision with itself and is accepted.
    const TCase cases[] = {
        {QStringLiteral("   "), QStringLiteral("Unit name is too short"), QStringLiteral("Pump")},
        {QStringLiteral(" Tank "), QStringLiteral("There is already a unit with this name!"), QStringLiteral("Pump")},
        {QStringLiteral("Pump"), QString(), QStringLiteral("Pump")},
        {QStringLiteral("  Well 2 "), QString(), QStringLiteral("Well 2")},
    };
    // Accepting a name sends one notice even if it is the name the unit already has, so "Pump"
    // raises the count to 1 and "Well 2" to 2. Refused names send none.
    int accepted = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        if (c.Error.isEmpty()) {
            EXPECT_NO_THROW(Unit->SetNameChecked(c.Name));
            ++accepted;
        } else {
            try {
                Unit->SetNameChecked(c.Name);
                ADD_FAILURE() << "no exception";
            } catch (const EUnit_Name& e) {
                EXPECT_EQ(e.Message(), c.Error);
            }
        }
        // A refused name must leave the old one in place, so both refusals still read "Pump".
        EXPECT_EQ(Unit->GetUnitName(), c.Result);
        EXPECT_EQ(view.CountOf(omUnitNameChanged), accepted);
    }
    // The view lives on this test's stack while the unit belongs to the fixture and lasts longer.
    // It has to be taken off before it goes.
    Unit->RemoveObserver(&view);
}

TEST_F(UnitBase, BroadcastAddressAsReference)
{
    struct TCase
    {
        int Stored;
        QString Reference; // set after reading
        QString Read;
        int After;
    };
    // A number after "#" is taken if it is a valid address: 5 is stored, while 200 and 0 become
    // -1. Empty text, "0" and "-1" clear the value to 0. "NONE" and a text that names an ID leave
    // 7 as it was. Reading gives "#7" for 7, but nothing for 0 or 200.
    const TCase cases[] = {
        {0, QStringLiteral("#5"), QString(), 5},
        {200, QStringLiteral("#200"), QString(), -1},
        {7, QStringLiteral("NONE"), QStringLiteral("#7"), 7},
        {7, QString(), QStringLiteral("#7"), 0},
        {7, QStringLiteral("0"), QStringLiteral("#7"), 0},
        {7, QStringLiteral("-1"), QStringLiteral("#7"), 0},
        {7, QStringLiteral("unit-id"), QStringLiteral("#7"), 7},
        {127, QStringLiteral("#0"), QStringLiteral("#127"), -1},
    };
    for (const TCase& c : cases) {
        TTestUnit unit;
        unit.SetBroadcastAddress(c.Stored);
        SCOPED_TRACE(c.Reference.toStdString());
        // The reference is read before the new one is set, so Read belongs to Stored and After to
        // Reference.
        EXPECT_EQ(unit.GetBroadcastAddressRef(), c.Read);
        unit.SetBroadcastAddressRef(c.Reference);
        EXPECT_EQ(unit.GetBroadcastAddress(), c.After);
    }

    // With a broadcast field the field keeps the reference.
    auto* field = Unit->NewField<TFieldIntegerHashID>(QStringLiteral("Broadcast"));
    // Slot 2 is where the unit looks for its broadcast field. Once it is filled, references go to
    // the field, which can also hold an ID such as "group-id" that the plain number could not.
    Unit->SetSubclassField(2, field);
    Unit->SetBroadcastAddressRef(QStringLiteral("group-id"));
    EXPECT_EQ(field->GetIDText(), QStringLiteral("group-id"));
    EXPECT_EQ(Unit->GetBroadcastAddressRef(), QStringLiteral("group-id"));
    Unit->SetBroadcastAddressRef(QStringLiteral("#9"));
    // A numeric reference reaches the field as its number, 9. A unit without the field answers -1.
    EXPECT_EQ(TUnitBase::GetBroadcastFieldValue(Unit.get()), 9);
    TTestUnit legacy;
    EXPECT_EQ(TUnitBase::GetBroadcastFieldValue(&legacy), -1);
}

TEST_F(UnitBase, ValueHooksFollowTheProject)
{
    List.SecurityCodeSet = true;
    // The bytes 0A, FF and 10 appear in the field as upper case hex text, with the leading zero
    // kept.
    List.SecurityCode = QByteArray::fromHex("0AFF10");
    TCountingProject document;
    TXMLNode config = document.SetDocumentElement(QStringLiteral("Config"));
    // A field takes part in the writing only once it is in the unit's field list, so the three are
    // added by hand.
    Unit->GetFieldList()->AddField(Unit->GetSystemAddressField());
    Unit->GetFieldList()->AddField(Unit->GetSecurityEnabledField());
    Unit->GetFieldList()->AddField(Unit->GetSecurityCodeField());
    TXMLNode row;
    // Writing is the moment the project's values are pulled into the fields. The assertions
    // therefore come after the call.
    Unit->GetFieldList()->WriteToConfiguration(&document, config, true, TConfigVersion{0, 0x0101}, row);
    EXPECT_EQ(Unit->GetSystemAddressField()->GetValue(), 4321);
    EXPECT_TRUE(Unit->GetSecurityEnabledField()->GetValue());
    EXPECT_EQ(Unit->GetSecurityCodeField()->GetValue(), QStringLiteral("0AFF10"));

    // Outside a project the fields keep their own values.
    List.Project = false;
    Unit->GetSystemAddressField()->SetValue(77);
    // The same write now leaves the system address at 77. The security code still reads 0AFF10
    // because the first write stored it and nothing has replaced it.
    Unit->GetFieldList()->WriteToConfiguration(&document, config, true, TConfigVersion{0, 0x0101}, row);
    EXPECT_EQ(Unit->GetSystemAddressField()->GetValue(), 77);
    EXPECT_EQ(Unit->GetOwnSystemAddress(), 77);
    EXPECT_EQ(Unit->GetSecurityCodeField()->GetValue(), QStringLiteral("0AFF10"));
}

// ---- Project XML -----------------------------------------------------------------------------------

TEST_F(UnitBase, ElementRoundTrip)
{
    TCountingProject document;
    Unit->BindToXMLByID(&document);
    // Binding again must find the element by its ID and not append a second one, so one Unit
    // element remains.
    Unit->BindToXMLByID(&document);
    ASSERT_EQ(TXMLBase::FindChildElements(document.UnitsNode(), QStringLiteral("Unit"), true).size(), 1u);

    TRecordingView view;
    Unit->AddObserver(&view);
    Unit->SetNote(QStringLiteral("north field"));
    // Each of the two setters sends its own notice and saves the document, which makes two saves.
    // SaveToDatabase then adds the third.
    Unit->SetProgrammed(true);
    EXPECT_EQ(view.CountOf(omUnitNoteChanged), 1);
    EXPECT_EQ(view.CountOf(omUnitProgrammedChanged), 1);
    EXPECT_EQ(document.Saves, 2);
    Unit->SaveToDatabase(false);
    EXPECT_EQ(document.Saves, 3);
    Unit->RemoveObserver(&view);

    const TXMLNode element = Unit->GetUnitElement();
    EXPECT_EQ(QString::fromUtf8(element.attribute("ID").value()), QStringLiteral("unit-id"));
    EXPECT_EQ(QString::fromUtf8(element.attribute("name").value()), QStringLiteral("Pump"));
    EXPECT_EQ(QString::fromUtf8(element.attribute("Type").value()), QStringLiteral("N8"));
    EXPECT_EQ(TXMLBase::GetNodeText(TXMLBase::FindChildElement(element, QStringLiteral("Note"), true)),
              QStringLiteral("north field"));
    EXPECT_EQ(TXMLBase::GetNodeText(TXMLBase::FindChildElement(element, QStringLiteral("Programmed"), true)),
              QStringLiteral("1"));

    auto again = TUnitBase::CreateWithOwner<TN8TestUnit>(&List);
    // The same ID is all the second unit shares with the first, so the values it loads can only
    // come from the element.
    again->SetName(QStringLiteral("unit-id"));
    again->BindToXMLByID(&document);
    // Here the round trip is completed: "1" in the Programmed element is read back as true.
    again->LoadFromDatabase(true);
    EXPECT_EQ(again->GetNote(), QStringLiteral("north field"));
    EXPECT_TRUE(again->IsProgrammed());

    // A document that is no project file binds nothing.
    TCountingDocument plain;
    auto unbound = TUnitBase::CreateWithOwner<TN8TestUnit>(&List);
    unbound->BindToXMLByID(&plain);
    // The unit stays without an element and the bind does not raise.
    EXPECT_FALSE(unbound->GetUnitElement());
}

// A project document whose Units element holds the element of the XML text.
std::unique_ptr<TCountingProject> ProjectWithUnitElement(const QString& xml)
{
    auto made = std::make_unique<TCountingProject>();
    pugi::xml_document fragment;
    // pugixml reads UTF-8 here, so the text is converted first. Cases with letters beyond ASCII
    // depend on it.
    const QByteArray bytes = xml.toUtf8();
    EXPECT_TRUE(fragment.load_buffer(bytes.constData(), std::size_t(bytes.size())));
    // append_copy makes a deep copy, so the element stays valid after the local fragment is gone.
    made->UnitsNode().append_copy(fragment.first_child());
    return made;
}

// The position of a child among its parent's children; -1 for no node.
int ChildPosition(TXMLNode node)
{
    // A node handle is tied to its document, so elements of two documents cannot be compared
    // directly. Their positions can.
    if (!node)
        return -1;
    int position = 0;
    // Comments and text count as children too. The loop ends because the node is a child of the
    // parent it starts from.
    for (TXMLNode child = node.parent().first_child(); child != node; child = child.next_sibling())
        ++position;
    return position;
}

// Where units of the IDs, bound one after the other, find their Unit
// elements in the document: with the load's element index or by the walk.
std::vector<int> BoundElementPositions(TFakeUnitList& list, TXMLProject& document, const QStringList& ids,
                                       bool withIndex)
{
    // The scope has to outlive the loop, as the index serves the bindings made while it exists.
    // The optional lets the same code run without one.
    std::optional<TUnitElementIndexScope> scope;
    if (withIndex)
        scope.emplace();
    std::vector<int> positions;
    for (const QString& id : ids) {
        auto unit = TUnitBase::CreateWithOwner<TN8TestUnit>(&list);
        unit->SetName(id);
        // An ID that is not found gets a new element at the end. The result is then the position
        // of the added element, and the next search sees a longer document.
        unit->BindToXMLByID(&document);
        positions.push_back(ChildPosition(unit->GetUnitElement()));
    }
    return positions;
}

// The position of an attribute among its element's attributes; -1 for none.
int AttributePosition(TXMLNode element, TXMLAttribute attribute)
{
    // Attribute positions serve the same purpose as child positions: they make finds in two
    // separate documents comparable.
    if (!attribute)
        return -1;
    int position = 0;
    for (TXMLAttribute at = element.first_attribute(); at != attribute; at = at.next_attribute())
        ++position;
    return position;
}

// For each Unit element: a unit bound to it takes the parts the project
// document finds, and the document stays as it was.
void ExpectPartsAsTheDocumentFindsThem(TFakeUnitList& list, const QStringList& cases)
{
    for (const QString& xml : cases) {
        SCOPED_TRACE(xml.toStdString());
        // Two equal documents are built because both lookups work on live elements. The unit binds
        // in the first, and the project document searches the second by itself.
        const std::unique_ptr<TCountingProject> bound = ProjectWithUnitElement(xml);
        const std::unique_ptr<TCountingProject> plain = ProjectWithUnitElement(xml);
        const TXMLNode boundElement = bound->UnitsNode().first_child();
        const TXMLNode plainElement = plain->UnitsNode().first_child();
        auto unit = TUnitBase::CreateWithOwner<TN8TestUnit>(&list);
        unit->BindToXML(bound.get(), boundElement);
        const TProjectUnitNodes& parts = unit->GetUnitNodeParts();
        TProjectUnitNodes expected;
        // This gives the reference result. It has to succeed before the parts are worth comparing,
        // hence the ASSERT.
        ASSERT_TRUE(TXMLProject::GetUnitNodeParts(plainElement, expected));
        EXPECT_EQ(AttributePosition(boundElement, parts.Type), AttributePosition(plainElement, expected.Type));
        EXPECT_EQ(AttributePosition(boundElement, parts.Name), AttributePosition(plainElement, expected.Name));
        EXPECT_EQ(AttributePosition(boundElement, parts.ID), AttributePosition(plainElement, expected.ID));
        EXPECT_EQ(ChildPosition(parts.Note), ChildPosition(expected.Note));
        // Comparing the saved bytes shows that binding left the same document behind as the plain
        // lookup.
        EXPECT_EQ(bound->SaveToBytes(), plain->SaveToBytes());
    }
}

TEST_F(UnitBase, UnitElementsFoundByIDAsWithoutTheIndex)
{
    // 70 characters, so that this ID does not fit the space meant for IDs of usual length.
    const QString longID = QStringLiteral("L").repeated(70);
    // One function fills both documents, so a difference in the results must come from the search
    // and not from the data.
    const auto fill = [&](TCountingProject& document) {
        TXMLNode units = document.UnitsNode();
        const auto unit = [&](const char* name, std::initializer_list<std::pair<const char*, QString>> attributes) {
            TXMLNode element = units.append_child(name);
            for (const auto& [attribute, value] : attributes)
                element.append_attribute(attribute).set_value(value.toUtf8().constData());
        };
        // The order matters, since the results are positions. This element is 0 and the comment
        // further down is 9, which puts the element with "E" and "F" at 10.
        unit("Unit", {{"ID", QStringLiteral("A")}});
        unit("unit", {{"ID", QStringLiteral("B")}});
        unit("UNIT", {{"ID", QStringLiteral("A")}});                     // the first of an ID wins
        unit("Unit", {{"id", QStringLiteral("C")}});                     // no "ID" attribute as written
        unit("Unit", {});                                                // none at all
        unit("Unit", {{"ID", QString()}});                               // an empty ID
        unit("Unit", {{"ID", QStringLiteral("\u00dcn\u00eft-\u00e4")}}); // beyond ASCII
        unit("Unit", {{"ID", longID}});                                  // longer than the stack's room
        unit("Other", {{"ID", QStringLiteral("D")}});                    // no Unit element
        // A comment is a child like the elements: it takes up a position but must not be found as
        // a unit.
        units.append_child(pugi::node_comment).set_value("ID");
        unit("Unit", {{"name", QStringLiteral("x")}, {"ID", QStringLiteral("E")}, {"ID", QStringLiteral("F")}});
        // A letter with a combining accent is an ID of its own, so asking for plain "G" must not
        // find it.
        unit("Unit", {{"ID", QStringLiteral("G\u0301")}});
        unit("\u00dcnit", {{"ID", QStringLiteral("Z")}}); // no Unit element either
        for (int n = 0; n < 100; ++n)                     // enough for the table to grow
            unit("Unit", {{"ID", QStringLiteral("U%1").arg(n)}});
    };
    // The questions mix hits with near misses: wrong case, a second ID attribute, an element that
    // is no unit, and a long ID with one character more. "absent" comes twice, so the second
    // search must find what the first one added.
    QStringList ids{QStringLiteral("A"),
                    QStringLiteral("B"),
                    QStringLiteral("C"),
                    QStringLiteral("D"),
                    QStringLiteral("E"),
                    QStringLiteral("F"),
                    QString(),
                    QStringLiteral("\u00dcn\u00eft-\u00e4"),
                    longID,
                    QStringLiteral("G"),
                    QStringLiteral("G\u0301"),
                    QStringLiteral("a"),
                    QStringLiteral("absent"),
                    QStringLiteral("absent"),
                    QStringLiteral("\u00e4bsent"),
                    QStringLiteral("A"),
                    longID + QStringLiteral("x"),
                    QStringLiteral("Z")};
    // Asked backwards in steps of 3, that is U99, U96 down to U0, so the answers cannot come from
    // simply following the document.
    for (int n = 99; n >= 0; n -= 3)
        ids.append(QStringLiteral("U%1").arg(n));
    for (int n = 0; n < 80; ++n) // added ones grow the table too
        ids.append(QStringLiteral("New%1").arg(n));
    // New7 was added by the loop above. The index must know elements added during its lifetime, or
    // a second New7 would appear.
    ids.append(QStringLiteral("New7"));

    // Bindings add elements, so the two runs need a document each. Sharing one would let the first
    // run change what the second finds.
    TCountingProject indexed;
    TCountingProject walked;
    fill(indexed);
    fill(walked);
    const std::vector<int> withIndex = BoundElementPositions(List, indexed, ids, true);
    const std::vector<int> withoutIndex = BoundElementPositions(List, walked, ids, false);
    EXPECT_EQ(withIndex, withoutIndex);
    // Equal results could both be wrong, so two positions are checked against known values. "A"
    // also stands at 2, but the first one wins.
    EXPECT_EQ(withIndex[0], 0);
    EXPECT_EQ(withIndex[4], 10); // "E", the first "ID" of its element
    // Equal bytes prove that both ways also added the same elements in the same order.
    EXPECT_EQ(indexed.SaveToBytes(), walked.SaveToBytes());
}

// IDs of eight characters and more are read eight at a time: a character
// beyond ASCII anywhere in a block (just beyond it, in the upper half of the
// 16-bit range, a surrogate pair) leads to the same element as the walk.
TEST_F(UnitBase, UnitElementsOfLongerIDsFoundAsWithoutTheIndex)
{
    // The lengths run from 8 characters upwards, with the special character at the start, in the
    // middle or at the end of a block.
    const QStringList ids{
        QStringLiteral("ABCDEFGH"),
        QStringLiteral("ABCDEFG\u0080"),
        QStringLiteral("\u007fBCDEFGHIJKLMNOP"),
        QStringLiteral("ABCDEFGHIJ\u4e2d\u6587MNOPQRSTUVWX"),
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVW\uff21"),
        QStringLiteral("ABCDEFGH\U0001F600IJKLMNOP"),
        QStringLiteral("\uff21BCDEFGH"),
        QStringLiteral("abcdefgh"),
    };
    // Position i in the document belongs to entry i of the list, which the loop at the end relies
    // on.
    const auto fill = [&](TCountingProject& document) {
        for (const QString& id : ids)
            document.UnitsNode().append_child("Unit").append_attribute("ID").set_value(id.toUtf8().constData());
    };
    TCountingProject indexed;
    TCountingProject walked;
    fill(indexed);
    fill(walked);
    QStringList asked = ids;
    // Four near misses, each one character away from an ID above, such as U+0081 for U+0080. A
    // comparison that dropped bits of a character would report a match.
    asked << QStringLiteral("ABCDEFG\u0081") << QStringLiteral("ABCDEFGHIJ\u4e2d\u6588MNOPQRSTUVWX")
          << QStringLiteral("\uff22BCDEFGH") << QStringLiteral("ABCDEFGh");
    const std::vector<int> withIndex = BoundElementPositions(List, indexed, asked, true);
    const std::vector<int> withoutIndex = BoundElementPositions(List, walked, asked, false);
    EXPECT_EQ(withIndex, withoutIndex);
    // The stored IDs must be found at their own places. Agreement between the two ways would not
    // show that by itself.
    for (int i = 0; i < int(ids.size()); ++i)
        EXPECT_EQ(withIndex[std::size_t(i)], i) << i;
    EXPECT_EQ(indexed.SaveToBytes(), walked.SaveToBytes());
}

TEST_F(UnitBase, UnitElementPartsAsTheProjectDocumentFindsThem)
{
    // Each case: the Unit element's attributes and children, as XML.
    const QStringList cases{
        QStringLiteral(R"(<Unit Type="T" name="N" ID="I"><Note>n</Note></Unit>)"),
        QStringLiteral(R"(<Unit ID="I" NAME="N" type="T"><other/><NOTE/><Note/></Unit>)"),
        QStringLiteral(R"(<Unit Type="1" Type="2" name="N" ID="I" Id="J"><note/></Unit>)"),
        QStringLiteral(R"(<Unit Types="T" name="N" ID="I"><Note/></Unit>)"),
        QStringLiteral(R"(<Unit Type="T" nam="N" ID="I"><Note/></Unit>)"),
        QStringLiteral(R"(<Unit Type="T" name="N"><Note/></Unit>)"),
        QStringLiteral(R"(<Unit Type="T" name="N" ID="I"><Notes/></Unit>)"),
        QStringLiteral(R"(<Unit Type="T" name="N" ID="I"><!--Note--><?Note x?>text<Note/></Unit>)"),
        QStringLiteral(R"(<Unit Type="T" name="N" ID="I"/>)"),
        QStringLiteral(R"(<Unit/>)"),
        QStringLiteral("<Unit Typ\u00e9=\"x\" Type=\"T\" name=\"N\" ID=\"I\"><Note/></Unit>"),
        QStringLiteral("<Unit Type=\"T\" name=\"N\" ID=\"I\"><N\u00f6te/><Note/></Unit>"),
        QStringLiteral("<Unit Type=\"T\" name=\"N\" ID=\"I\"><Note/><N\u00f6te/></Unit>"),
        QStringLiteral("<Unit \u0130D=\"x\" Type=\"T\" name=\"N\" ID=\"I\"><Note/></Unit>"),
        QStringLiteral(R"(<Unit T-pe="x" TYPE="T" nAmE="N" iD="I"><nOtE/></Unit>)"),
    };
    // The cases cover names in other case, repeated parts, names one letter too long or too short,
    // parts that are missing, and letters beyond ASCII before and after the part looked for. The
    // expected result is not written down here; it is whatever the project document finds.
    ExpectPartsAsTheDocumentFindsThem(List, cases);
}

// Names read in one pass at its edges: names of eight and nine bytes, names
// that hold the part's name with other name characters ('-', '_', '.', a
// digit), capitals anywhere; the parts are those the project document finds.
TEST_F(UnitBase, UnitElementPartsOfNamesAtTheEdgesOfOnePass)
{
    // "TypeName" has eight bytes and "TypeNames" nine, and likewise "Notebook" and "Notebooks".
    // Such names stand before the real part, so one taken by mistake would show as a wrong
    // position.
    const QStringList cases{
        QStringLiteral(R"(<Unit TYPE_="x" Type="T" NAME.="x" name="N" I-D="x" ID="I"><Note1/><Note/></Unit>)"),
        QStringLiteral(
            R"(<Unit TypeName="x" TypeNames="y" tYPE="T" Nam="x" NaMe="N" Id="I"><Notebook/><NOTE/></Unit>)"),
        QStringLiteral(R"(<Unit Type="T" name="N" ID="I"><Notebooks/><Note.x/><_Note/><note/></Unit>)"),
        QStringLiteral(R"(<Unit Type="T" name="N" ID="I"><NotE/></Unit>)"),
        QStringLiteral(R"(<Unit Type="T" name="N" IDENTITY="x"><Note/></Unit>)"),
    };
    ExpectPartsAsTheDocumentFindsThem(List, cases);
}

// A unit loaded right after its binding reads the Note element the binding
// found; it loads exactly as a unit that looks for the element again: the
// same note and the same document, for notes in other cases, repeated, after
// other children or children beyond ASCII, missing (then added), and for
// elements whose parts the general way adds.
TEST_F(UnitBase, NoteFoundByTheBindingLoadsAsTheNoteLookedFor)
{
    const QStringList cases{
        QStringLiteral(R"(<Unit Type="T" name="N" ID="I"><Note>n</Note></Unit>)"),
        QStringLiteral(
            R"(<Unit ID="I" NAME="N" type="T"><other>o</other><NOTE>upper</NOTE><Note>second</Note></Unit>)"),
        QStringLiteral(R"(<Unit Type="T" name="N" ID="I"><note>lower</note><Programmed>true</Programmed></Unit>)"),
        QStringLiteral(R"(<Unit Type="T" name="N" ID="I"><Programmed>1</Programmed><nOtE>mixed</nOtE></Unit>)"),
        QStringLiteral(R"(<Unit Type="T" name="N" ID="I"><Notes>not it</Notes></Unit>)"),
        QStringLiteral(R"(<Unit Type="T" name="N" ID="I"><!--Note--><?Note x?>text<Note>after</Note></Unit>)"),
        QStringLiteral(R"(<Unit Type="T" name="N" ID="I"/>)"),
        QStringLiteral(R"(<Unit name="N"><Note>no ID</Note></Unit>)"),
        QStringLiteral("<Unit Type=\"T\" name=\"N\" ID=\"I\"><N\u00f6te>x</N\u00f6te><Note>y</Note></Unit>"),
        QStringLiteral("<Unit Type=\"T\" name=\"N\" ID=\"I\"><Note>z\u00e4</Note><N\u00f6te/></Unit>"),
        QStringLiteral(R"(<Unit Type="T" name="N" ID="I"><Note/><Note>empty first</Note></Unit>)"),
        QStringLiteral(R"(<Unit Type="T" name="N" ID="I"><Note><![CDATA[<data>]]></Note></Unit>)"),
    };
    for (const QString& xml : cases) {
        SCOPED_TRACE(xml.toStdString());
        // Both loads may add missing elements, so each way of loading works on its own copy of the
        // document.
        const std::unique_ptr<TCountingProject> hinted = ProjectWithUnitElement(xml);
        const std::unique_ptr<TCountingProject> plain = ProjectWithUnitElement(xml);
        auto first = TUnitBase::CreateWithOwner<TN8TestUnit>(&List);
        first->BindToXML(hinted.get(), hinted->UnitsNode().first_child());
        // This call belongs directly after BindToXML, because it relies on the Note element found
        // there. A change to the element's children in between would make that find outdated.
        first->LoadFromDatabaseJustBound(true);
        auto second = TUnitBase::CreateWithOwner<TN8TestUnit>(&List);
        second->BindToXML(plain.get(), plain->UnitsNode().first_child());
        // The ordinary load searches for the element and serves as the reference for the note, the
        // programmed mark and the bytes.
        second->LoadFromDatabase(true);
        EXPECT_EQ(first->GetNote(), second->GetNote());
        EXPECT_EQ(first->IsProgrammed(), second->IsProgrammed());
        EXPECT_EQ(hinted->SaveToBytes(), plain->SaveToBytes());
        // A later load looks for the element again.
        TXMLBase::SetNodeText(
            TXMLBase::FindChildElement(hinted->UnitsNode().first_child(), QStringLiteral("Note"), false),
            QStringLiteral("changed"));
        // If the find of the binding were kept beyond the first load, a later change could be
        // missed. The changed text must therefore come through.
        first->LoadFromDatabase(true);
        EXPECT_EQ(first->GetNote(), QStringLiteral("changed"));
    }
}

// ---- Model messages ------------------------------------------------------------------------------------

TEST_F(UnitBase, AddressMessagesTravelThroughTheList)
{
    auto container = std::make_unique<TFakeContainer>();
    // The container is moved into the unit, so a plain pointer is kept to read its records
    // afterwards. It is valid as long as the unit keeps the container.
    TFakeContainer* mappings = container.get();
    Unit->SetMappingContainer(std::move(container));
    auto rbx = std::make_unique<TRecordingObject>();
    // The address identifies the sender: the unit accepts the RBX message from this very object
    // and ignores it from others.
    TObjectBasic* rbxList = rbx.get();
    Unit->SetRBXDescriptionList(std::move(rbx));
    TRecordingView view;
    Unit->AddObserver(&view);

    TRecordingObject network;
    TObjectMessage changed = InitObjectMessage(omUnitAddressesChanged, &network);
    // The message comes from the network object, but the list and the views receive it with the
    // unit as its sender. The unit speaks for its parts.
    TObjectBasic::SendMessageTo(Unit.get(), changed, nullptr);
    ASSERT_EQ(List.Received.size(), 1u);
    EXPECT_EQ(List.Received[0].Sender, Unit.get());
    ASSERT_EQ(view.CountOf(omUnitAddressesChanged), 1);
    EXPECT_EQ(view.Messages.back().Sender, Unit.get());

    // The unit's own 1154 is not passed on again.
    TObjectBasic::SendMessageTo(Unit.get(), InitObjectMessage(omUnitAddressesChanged, Unit.get()), nullptr);
    // Without this stop a message the unit has sent itself would be announced again. To report a
    // change of its own, the unit uses NotifyAddressesChanged.
    EXPECT_EQ(List.Received.size(), 1u);
    Unit->NotifyAddressesChanged();
    ASSERT_EQ(List.Received.size(), 2u);
    EXPECT_EQ(List.Received[1].Code, omUnitAddressesChanged);

    // 1205 only from the unit's own list; 1574 only from its RBX list.
    TObjectBasic::SendMessageTo(Unit.get(), InitObjectMessage(omUnitListAddressesChanged, &network), nullptr);
    TObjectBasic::SendMessageTo(Unit.get(), InitObjectMessage(omUnitListAddressesChanged, &List), nullptr);
    TObjectBasic::SendMessageTo(Unit.get(), InitObjectMessage(omRBXDescriptionChanged, &network), nullptr);
    TObjectBasic::SendMessageTo(Unit.get(), InitObjectMessage(omRBXDescriptionChanged, rbxList), nullptr);
    // Four messages were sent and two arrive: those whose sender was the unit's own list or its
    // own RBX list. The two from the network object are dropped.
    ASSERT_EQ(mappings->Messages.size(), 2u);
    EXPECT_EQ(mappings->Messages[0].Code, omUnitListAddressesChanged);
    EXPECT_EQ(mappings->Messages[1].Code, omRBXDescriptionChanged);
    EXPECT_EQ(view.CountOf(omUnitListAddressesChanged), 1);
    // The list's address message goes to the container and the views, but the RBX message stops at
    // the container.
    EXPECT_EQ(view.CountOf(omRBXDescriptionChanged), 0);
    Unit->RemoveObserver(&view);
}

TEST_F(UnitBase, MeshDestinationsAndExpiryTimer)
{
    // Without a mapping container there is nothing to refresh, and the result is mrOk even though
    // the selection was requested.
    EXPECT_EQ(Unit->RefreshMeshDestinationsAfterLoad(nullptr, true), mrOk);
    auto container = std::make_unique<TFakeContainer>();
    TFakeContainer* mappings = container.get();
    Unit->SetMappingContainer(std::move(container));
    // With true the user's selection follows the two updates, and its answer 7 is returned. With
    // false the selection is skipped and the result is mrOk.
    EXPECT_EQ(Unit->RefreshMeshDestinationsAfterLoad(nullptr, true), 7);
    EXPECT_EQ(Unit->RefreshMeshDestinationsAfterLoad(nullptr, false), mrOk);
    // The order is part of the rule: first the unit's own data, then the project's, and the
    // selection at the end.
    EXPECT_EQ(mappings->Calls,
              QStringList({QStringLiteral("FromUnit"), QStringLiteral("FromProject"), QStringLiteral("Select"),
                           QStringLiteral("FromUnit"), QStringLiteral("FromProject")}));

    TRecordingView view;
    Unit->AddObserver(&view);
    Unit->SetExpiryPeriod(90);
    Unit->RestartExpiryTimer();
    // Restarting sets both ends from the period in seconds, so they lie exactly 90 apart.
    EXPECT_EQ(Unit->GetExpiryStart().secsTo(Unit->GetExpiryEnd()), 90);
    EXPECT_EQ(view.CountOf(omExpiryTimerRestarted), 1);
    Unit->SetExpiryPeriod(0);
    // A period of 0 switches the timer off. Both times become invalid and no notice is sent, so
    // the count stays at 1.
    Unit->RestartExpiryTimer();
    EXPECT_FALSE(Unit->GetExpiryStart().isValid());
    EXPECT_FALSE(Unit->GetExpiryEnd().isValid());
    EXPECT_EQ(view.CountOf(omExpiryTimerRestarted), 1);
    Unit->RemoveObserver(&view);

    // The unit passes the search on to the list, whose call record names the network. The answer
    // is the first number after the net address.
    EXPECT_EQ(Unit->AllocateRadioIPAddress(Unit->GetNetworkInformation()->FindByName(QStringLiteral("IPRadio0")),
                                           0x0A000000u, 0x0A0000FFu),
              0x0A000001u);
    EXPECT_EQ(List.Calls.last(), QStringLiteral("FindFreeIPAddress IPRadio0"));
    EXPECT_EQ(Unit->GetNetworkList().size(), 2);
    EXPECT_EQ(Unit->GetDefaultRadioNetAddress(), 0x0A000000u);
    TTestUnit outside;
    // With no unit list there is no project to ask, so the unit falls back on fixed defaults. The
    // name comes back unchanged because there are no others to compare it with.
    SetTheUnitList(nullptr);
    EXPECT_EQ(outside.GetDefaultRadioNetAddress(), 0xC0A86400u);
    EXPECT_EQ(outside.GetDefaultRadioNetMask(), 0xFFFFFF00u);
    EXPECT_EQ(outside.MakeUniqueName(QStringLiteral("Pump")), QStringLiteral("Pump"));
}

// ---- Configuration files --------------------------------------------------------------------------------

// A configuration document whose device information the test sets.
class TFakeConfigDocument : public TUnitConfigDocument
{
public:
    // The code under test creates the document through the factory, so the test never holds the
    // object. A static member is the way to reach it.
    static inline TDeviceInfoRec Info;
    // The path is ignored: the version a load sees comes from Info, whatever the file contains.
    TDeviceInfoRec ReadDeviceInfo(const QString&) const override { return Info; }
};

// A unit that writes its configuration under a root of its own.
class TConfiguredUnit : public TN8TestUnit
{
public:
    using TN8TestUnit::TN8TestUnit;
    bool ReadConfigurationXML(TXMLBase* document, TXMLNode& root) override
    {
        // Setting the root is what makes this unit write something. The base unit builds no
        // document, as the stream test shows.
        root = document->SetDocumentElement(QStringLiteral("Config"));
        return true;
    }
};

class UnitConfigurationFiles : public UnitBase
{
protected:
    void SetUp() override
    {
        // The base fixture creates the unit that the container is attached to below, so it has to
        // run first.
        UnitBase::SetUp();
        Documents.emplace(TestConfigDocuments(), [] { return std::make_unique<TFakeConfigDocument>(); });
        // Info is static and survives from test to test. It is set anew here because the refusal
        // test changes it.
        TFakeConfigDocument::Info = Device(QStringLiteral("Pump"), QString());
        auto container = std::make_unique<TFakeContainer>();
        // The unit owns the container after the move. This pointer is for reading its records.
        Mappings = container.get();
        Unit->SetMappingContainer(std::move(container));
    }
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = Dir.filePath(name);
        WriteFileBytes(path, bytes);
        return path;
    }

    // The folder and the files in it are removed when the fixture is destroyed.
    QTemporaryDir Dir;
    TFakeContainer* Mappings = nullptr;
    std::optional<TScopedInstall<TConfigDocumentFactory>> Documents;
};

TEST_F(UnitConfigurationFiles, LoadReadsWithTheFilesVersion)
{
    const QString path = WriteFile(QStringLiteral("unit.xml"), "<Config><Mappings/></Config>");
    EXPECT_TRUE(Unit->LoadConfigurationFile(nullptr, path, false));
    // The file itself names no version. The value comes from the device information and must reach
    // the container unchanged.
    EXPECT_EQ(Mappings->ReadVersion.VersionNumber, 0x0101);
    EXPECT_EQ(Mappings->Calls, QStringList(QStringLiteral("Read Config")));
}

TEST_F(UnitConfigurationFiles, LoadRefusals)
{
    const QString good = WriteFile(QStringLiteral("unit.xml"), "<Config/>");
    const QString missing = Dir.filePath(QStringLiteral("missing.xml"));
    // The element is never closed, so the file exists but cannot be parsed. The user gets the same
    // message as for a missing file.
    const QString broken = WriteFile(QStringLiteral("broken.xml"), "<Config>");
    const QString wrongKind = QStringLiteral("'") + missing + CRLF + QStringLiteral(" is not an N8 Configuration File");
    struct TCase
    {
        QString File;
        bool VersionValid;
        quint16 Version;
        QString Error;
    };
    // The third row is refused although 0x0101 is supported, so the validity mark counts on its
    // own and the number is of no help then.
    const TCase cases[] = {
        {missing, true, 0x0101, wrongKind},
        {broken, true, 0x0101,
         QStringLiteral("'") + broken + CRLF + QStringLiteral(" is not an N8 Configuration File")},
        {good, false, 0x0101, QStringLiteral("Invalid configuration format version")},
        {good, true, 0x0203, QStringLiteral("Unsupported configuration version")},
    };
    for (const TCase& c : cases) {
        // The information is set before the load because the load reads it through the factory's
        // document.
        TFakeConfigDocument::Info.VersionValid = c.VersionValid;
        TFakeConfigDocument::Info.ConfigVersion = c.Version;
        try {
            Unit->LoadConfigurationFile(nullptr, c.File, false);
            ADD_FAILURE() << "no exception for " << c.Error.toStdString();
        } catch (const EUnitXMLConfigReadError& e) {
            EXPECT_EQ(e.Message(), c.Error);
        }
    }
    // The checks come before the reading: a refused file must not have reached the container, or
    // the unit would be left half loaded.
    EXPECT_TRUE(Mappings->Calls.isEmpty());
}

TEST_F(UnitConfigurationFiles, DialogLoadRemembersTheFolder)
{
    const QString path = WriteFile(QStringLiteral("unit.xml"), "<Config/>");
    // An empty optional stands for a cancelled file dialog. The load returns false without an
    // exception, and no folder is remembered.
    TestPrompt().AnswerText(std::nullopt);
    EXPECT_FALSE(Unit->LoadConfigurationFileFrom(nullptr, QString(), true));
    EXPECT_TRUE(List.LastFolder.isEmpty());
    TestPrompt().AnswerText(path);
    EXPECT_TRUE(Unit->LoadConfigurationFileFrom(nullptr, QString(), true));
    // The folders are compared as QDir, so a different spelling of the same path does not fail the
    // test.
    EXPECT_EQ(QDir(List.LastFolder), QDir(Dir.path()));
    EXPECT_EQ(QDir(Unit->GetLastConfigFolder()), QDir(Dir.path()));
}

TEST_F(UnitConfigurationFiles, SaveWritesTheBuiltConfiguration)
{
    TConfiguredUnit unit(&List);
    auto container = std::make_unique<TFakeContainer>();
    // The container supplies the Mappings element that the saved text is searched for.
    unit.SetMappingContainer(std::move(container));
    const QString path = Dir.filePath(QStringLiteral("saved.xml"));
    // The path comes from the dialog answer, since the call below passes an empty file name.
    TestPrompt().AnswerText(path);
    EXPECT_TRUE(unit.SaveUnitConfigurationFileTo(nullptr, QString(), TConfigVersionRec{0, 0x0101}));
    const QByteArray saved = ReadFileBytes(path);
    EXPECT_TRUE(saved.contains("<Config>")) << saved.constData();
    // The tag is searched without its closing bracket because an empty element may be written in
    // the short form.
    EXPECT_TRUE(saved.contains("<Mappings")) << saved.constData();
    EXPECT_EQ(QDir(List.LastFolder), QDir(Dir.path()));

    // The base unit builds nothing: the stream stays as it was.
    QByteArray stream = "<Old/>";
    // Having nothing to write is no failure: the result is true and the old content stays.
    EXPECT_TRUE(Unit->WriteUnitConfigurationToStream(nullptr, stream, TConfigVersionRec{0, 0x0101}));
    EXPECT_EQ(stream, QByteArray("<Old/>"));
    // The same stream is used again to show that a built configuration replaces the content and is
    // not appended to it.
    EXPECT_TRUE(unit.WriteUnitConfigurationToStream(nullptr, stream, TConfigVersionRec{0, 0x0101}));
    EXPECT_TRUE(stream.contains("<Config>"));
    EXPECT_FALSE(stream.contains("<Old"));
}

TEST_F(UnitConfigurationFiles, ReadWithoutDocumentRaises)
{
    try {
        // The missing document must lead to an exception of the configuration read type, so a
        // caller can treat it like other read errors.
        Unit->ReadConfiguration(nullptr, TXMLNode(), true, TConfigVersion{0, 0x0101});
        ADD_FAILURE() << "no exception";
    } catch (const EUnitXMLConfigReadError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error reading configuration file"));
    }
    Unit->ReadConfigurationText(nullptr, QStringLiteral("<Config/>"), TConfigVersionRec{0, 0x0102});
    // The version passed by the caller goes through to the container. 0x0102 is not among the
    // unit's supported versions, so this call does not check it against them.
    EXPECT_EQ(Mappings->ReadVersion.VersionNumber, 0x0102);
}

// ---- Forms and copies ----------------------------------------------------------------------------------------

class TFakeLoadForm : public IUnitLoadForm
{
public:
    // The form is created inside the call under test, so its answer has to be set in advance
    // through a static member.
    static inline int Result = mrOk;
    // Shown and Connected record which unit plays which part: the copy is shown, and the connected
    // unit is its source.
    static inline TUnitBase* Shown = nullptr;
    static inline TUnitBase* Connected = nullptr;
    explicit TFakeLoadForm(TUnitBase* unit) : FUnit(unit) {}
    int ShowModal() override
    {
        Shown = FUnit;
        return Result;
    }
    void SetConnectedUnit(TUnitBase* unit) override { Connected = unit; }
    void LoadView() override {}

private:
    TUnitBase* FUnit;
};

// A copy that is a project unit and shows the fake load form.
class TCopyUnit : public TTestUnit
{
public:
    // The form is made for the copy itself, so Shown can later be compared with the unit that was
    // added.
    std::unique_ptr<IUnitLoadForm> CreateLoadForm(QObject*) override { return std::make_unique<TFakeLoadForm>(this); }
};

TEST_F(UnitBase, CreateFromConnectedUnit)
{
    // The optional makes it possible to end this registration in the middle of the test and
    // register another class under the same name.
    std::optional<TScopedRegistration<TUnitModelClass, QString>> copies;
    copies.emplace(
        UnitClasses(), QStringLiteral("N8"),
        TUnitModelClass{[](IObjectInterface*) -> std::unique_ptr<TUnitBase> { return std::make_unique<TCopyUnit>(); }});
    TFakeLoadForm::Result = mrOk;
    // With true the list becomes the owner of the copy, and the returned pointer refers to the
    // unit in the list.
    TUnitBase* added = Unit->CreateFromConnectedUnit(nullptr, true, nullptr);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(TFakeLoadForm::Shown, added);
    EXPECT_EQ(TFakeLoadForm::Connected, Unit.get());
    // The check of the connected unit must come before the adding, so a unit that fails it does
    // not enter the project.
    EXPECT_EQ(List.Calls, QStringList({QStringLiteral("CheckConnectedUnit Pump"), QStringLiteral("AddUnit")}));
    EXPECT_EQ(List.Owned.size(), 1u);

    std::unique_ptr<TUnitBase> kept;
    // With false the copy goes to the caller through the last argument. The list still owns one
    // unit, the one from before.
    TUnitBase* handed = Unit->CreateFromConnectedUnit(nullptr, false, &kept);
    EXPECT_EQ(handed, kept.get());
    EXPECT_EQ(List.Owned.size(), 1u);

    TFakeLoadForm::Result = mrCancel;
    // Cancelling the form returns null and the copy does not enter the list.
    EXPECT_EQ(Unit->CreateFromConnectedUnit(nullptr, true, nullptr), nullptr);
    EXPECT_EQ(List.Owned.size(), 1u);

    // The type name "N8" must be free before the class below can be registered under it.
    copies.reset();
    // This factory makes a plain TUnitBase, which cannot be a project unit. The copy must be
    // refused with an exception instead of being used as a TUnit.
    const TScopedRegistration bases(
        UnitClasses(), QStringLiteral("N8"),
        {[](IObjectInterface* owner) -> std::unique_ptr<TUnitBase> { return std::make_unique<TUnitBase>(owner); }});
    try {
        Unit->CreateFromConnectedUnit(nullptr, true, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const EUnit& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Not a TUnit"));
    }
}

// ---- Tree and deletion ------------------------------------------------------------------------------------------

class TFakeTree : public IProjectTree
{
public:
    // The nodes are held through pointers so that their addresses stay the same when the vector
    // grows. The tests keep such addresses across further inserts.
    std::vector<std::unique_ptr<TTreeNode>> Nodes;
    TTreeNode* AddChildNode(TTreeNode* parent) override
    {
        Nodes.push_back(std::make_unique<TTreeNode>());
        Nodes.back()->Parent = parent;
        return Nodes.back().get();
    }
    void SetNodeData(TTreeNode* node, IObjectObserver* item) override { node->Data = item; }
    TTreeNode* InsertNodeBefore(TTreeNode* before) override
    {
        // The new node takes the parent of the node it is put before, so that node must not be
        // null. The vector keeps the order of creation, not the order in the tree.
        TTreeNode* node = AddChildNode(before->Parent);
        node->Before = before;
        return node;
    }
    void SetNodeCaption(TTreeNode* node, const QString& caption) override { node->Caption = caption; }
    void SetNodeImages(TTreeNode*, int, int) override {}
    void SetNodeUnit(TTreeNode*, TUnit*) override {}
    void SetNodeMappings(TTreeNode*, IUnitMapList*) override {}
};

class TRecordingTreeItemClass : public TTreeViewItemClass
{
public:
    // CreateForNode is const in the interface, yet the class has to keep what it creates; mutable
    // allows that. The items stay alive as long as this object.
    mutable std::vector<std::unique_ptr<TRecordingView>> Items;
    IObjectObserver* CreateForNode(QObject*, TObjectBase*, TTreeNode*) const override
    {
        Items.push_back(std::make_unique<TRecordingView>());
        return Items.back().get();
    }
};

TEST_F(UnitBase, TreeNodeCarriesTheUnitsItem)
{
    // Declared before the registration so that it is destroyed after it. The registry would
    // otherwise hold a pointer to an object that is gone.
    TRecordingTreeItemClass itemClass;
    const TScopedRegistration registered(ViewClasses(), QStringLiteral("TTreeViewUnitNode"), &itemClass);
    Unit->SetMappingContainer(std::make_unique<TFakeContainer>());
    TFakeTree tree;
    TTreeNode* root = tree.AddChildNode(nullptr);
    // With no node to stand before, the new node is appended under the parent. The second call
    // gives such a node and no parent, so the place comes from it.
    TTreeNode* first = Unit->InsertTreeNode(nullptr, &tree, nullptr, root);
    TTreeNode* second = Unit->InsertTreeNode(nullptr, &tree, first, nullptr);
    EXPECT_EQ(first->Parent, root);
    EXPECT_EQ(second->Before, first);
    EXPECT_EQ(first->Caption, QStringLiteral("Pump"));
    ASSERT_EQ(itemClass.Items.size(), 2u);
    EXPECT_EQ(first->Data, itemClass.Items[0].get());
    // The item is both the node's data and an observer of the unit, which is how the tree learns
    // of changes.
    EXPECT_TRUE(Unit->HasObserver(itemClass.Items[0].get()));
    // The mapping container adds its branch under the unit's node.
    ASSERT_EQ(tree.Nodes.size(), 5u);
    // The nodes are created in the order root, first, its Mappings, second, its Mappings. That
    // makes five, with the first branch at index 2.
    EXPECT_EQ(tree.Nodes[2]->Caption, QStringLiteral("Mappings"));
    EXPECT_EQ(tree.Nodes[2]->Parent, first);
    // The items die with itemClass at the end of this test, before the fixture's unit. They must
    // be taken off first.
    for (const auto& item : itemClass.Items)
        Unit->RemoveObserver(item.get());
}

// A unit "Doomed" bound to the document and handed to the list.
TUnitBase* AddDoomedUnit(TFakeUnitList& list, TCountingProject& document)
{
    auto owned = TUnitBase::CreateWithOwner<TN8TestUnit>(&list);
    owned->SetName(QStringLiteral("doomed-id"));
    owned->SetUnitName(QStringLiteral("Doomed"));
    // The ID must be set before this call, as the new element is created for it. A deletion has to
    // remove the same element again.
    owned->BindToXMLByID(&document);
    // The plain pointer is taken before the move, because the unique pointer is empty afterwards.
    // The list then owns the unit.
    TUnitBase* doomed = owned.get();
    list.AddUnit(std::move(owned));
    return doomed;
}

TEST_F(UnitBase, ConfirmAndDeleteFreesTheUnit)
{
    TCountingProject document;
    TUnitBase* doomed = AddDoomedUnit(List, document);
    TRecordingView view;
    doomed->AddObserver(&view);

    // The refusal comes first, since the unit must still exist for the second attempt.
    TestPrompt().Answer(mrNo);
    EXPECT_FALSE(doomed->ConfirmAndDelete());
    EXPECT_TRUE(TObjectBasic::IsValidObject(doomed));

    TestPrompt().Answer(mrYes);
    EXPECT_TRUE(doomed->ConfirmAndDelete());
    // From here on the pointer is stale. It may be looked up or compared, but not followed.
    EXPECT_FALSE(TObjectBasic::IsValidObject(doomed));
    // The view is told while the unit goes away. There is no RemoveObserver afterwards because the
    // unit that held the view no longer exists.
    EXPECT_EQ(view.CountOf(omRefresh), 1);
    EXPECT_TRUE(List.Calls.contains(QStringLiteral("NotifyUnitDeleted Doomed")));
    EXPECT_FALSE(List.Units.contains(doomed));
    // Deleting covers the project file as well: the element is gone, and a single save writes the
    // change.
    EXPECT_TRUE(TXMLBase::FindChildElements(document.UnitsNode(), QStringLiteral("Unit"), true).empty());
    EXPECT_EQ(document.Saves, 1);
    EXPECT_EQ(TestPrompt().Records().back().Text,
              QStringLiteral("Are you sure you want to delete unit 'Doomed' from this project?"));
}

TEST_F(UnitBase, ADeletionWhoseNoticeFailsStillFreesTheUnit)
{
    TCountingProject document;
    TUnitBase* doomed = AddDoomedUnit(List, document);
    // Makes the notice to the list raise, which is a step in the middle of the deletion.
    List.NotifyFails = true;

    TestPrompt().Answer(mrYes);
    try {
        // The failure has to reach the caller, but only after the deletion is finished. The
        // assertions after the block check both the memory and the document.
        doomed->ConfirmAndDelete();
        ADD_FAILURE() << "the failure of the notice passes on";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("an observer failed"));
    }
    // The rest of the deletion ran: nothing holds a half-deleted unit.
    EXPECT_FALSE(TObjectBasic::IsValidObject(doomed));
    EXPECT_FALSE(List.Units.contains(doomed));
    // The list owned the unit, so an empty Owned shows that it was freed and not just taken out of
    // the member list.
    EXPECT_TRUE(List.Owned.empty());
    EXPECT_TRUE(TXMLBase::FindChildElements(document.UnitsNode(), QStringLiteral("Unit"), true).empty());
    EXPECT_EQ(document.Saves, 1);
}

// A unit of the newer generation: a project unit whose data lives in the
// project XML.
class TXMLUnit : public TUnit
{
public:
    explicit TXMLUnit(IObjectInterface* owner) : TUnit(owner)
    {
        // The unit is a TUnit, but this mark makes the project XML the place where its data is
        // kept.
        SetDataInProjectXML(true);
        SetTreeNodeIsView(true);
    }
    bool UsesDriverLibrary() const override { return false; }
    bool HasUnitDetails() const override { return false; }
    // Calls the factory installed by the fixture, so the unit gets the same two fake networks as
    // the others.
    std::unique_ptr<IUnitNetworkInformation> CreateNetworkInformation() override { return TestUnitNetworks().Get()(); }
};

TEST_F(UnitBase, UnitsKeptInTheProjectXMLUseTheBaseOperations)
{
    auto unit = TUnitBase::CreateWithOwner<TXMLUnit>(&List);
    ASSERT_NE(unit->GetNoteField(), nullptr);
    ASSERT_NE(unit->GetNetworkInformation(), nullptr);
    EXPECT_EQ(unit->GetUnits(), &List);
    TCountingProject document;
    unit->SetName(QStringLiteral("xml-id"));
    unit->SetUnitName(QStringLiteral("Node"));
    unit->BindToXMLByID(&document);
    unit->SaveToDatabase(false);
    // The binding alone saves nothing. The single save comes from SaveToDatabase.
    EXPECT_EQ(document.Saves, 1);
    EXPECT_EQ(QString::fromUtf8(unit->GetUnitElement().attribute("name").value()), QStringLiteral("Node"));

    // Its address is set as the base sets it (a change of it is picked and
    // checked as any unit's: the main window's tests).
    unit->SetAddress(7, true);
    EXPECT_EQ(unit->GetAddressText(), QStringLiteral("7"));
    unit->SetTypeName(QStringLiteral("N8"));
    // The list now knows another name for the type N8. The unit must go on reporting the one it
    // was given.
    List.RadioModels.insert(QStringLiteral("N8"), QStringLiteral("Translated"));
    EXPECT_EQ(unit->GetTypeName(), QStringLiteral("N8"));
    // Setting the address and the type changed the unit without writing the project, and without
    // asking the user.
    EXPECT_EQ(document.Saves, 1);
    EXPECT_TRUE(TestPrompt().Records().empty());
}

TEST_F(UnitBase, ChangeAddressAsksThePicker)
{
    // The base picks nothing: no change.
    EXPECT_FALSE(Unit->ChangeAddress(5));
    // -1 means that no address was picked. ChangeAddress takes it as a cancellation and returns
    // false, although CanChangeAddress allows the change.
    EXPECT_EQ(Unit->PickNewAddress(5), -1);
    EXPECT_TRUE(Unit->CanChangeAddress(5));
    Unit->SetAddress(12, false);
    EXPECT_EQ(Unit->GetAddressText(), QStringLiteral("12"));
    EXPECT_EQ(Unit->GetAddress(), 12);
    // The number is read from the text with the spaces ignored, so " 14 " gives 14. Text that is
    // no number gives -1.
    Unit->SetAddressText(QStringLiteral(" 14 "));
    EXPECT_EQ(Unit->GetAddress(), 14);
    Unit->SetAddressText(QStringLiteral("x"));
    EXPECT_EQ(Unit->GetAddress(), -1);
}

} // namespace
