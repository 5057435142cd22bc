// The N8 unit type class: the configuration versions of the unit type
// settings, broadcast groups of a unit read from a module, bringing a read
// unit into the project or in place of a unit, and register names.
#include "N8UnitTestSupport.h"

#include "comms/n8/ConnectionHistory.h"

#include "foundation/text/StringDef.h"
#include "n8model/N8ViewClasses.h"
#include "n8model/io/IOList.h"

// A node of the project tree as the tests see it.
class TTreeNode
{
public:
    // This type stands outside the unnamed namespace because the methods of IProjectTree take
    // pointers to the global TTreeNode. Inside it would be a different type and the overrides of
    // TNodeTree would not match.
    TTreeNode* Parent = nullptr;
    QString Caption;
    IObjectObserver* Data = nullptr;
};

namespace {

using namespace tarvix::test;

// ---- The configuration versions of the unit type ----

class TN8TypeSettingsTest : public TN8ProjectTest
{
protected:
    // A new N8 unit under settings whose N8 section has the keys.
    std::unique_ptr<TUnitN8> UnitWith(const QByteArray& keys)
    {
        // The settings are in force only while the unit is made. The tests query the unit after
        // they are gone, so the unit has to take its values from them during creation.
        TScopedSettings settings(N8Settings(keys));
        return TUnitBase::CreateWithOwner<TUnitN8>(nullptr);
    }
    // The message a unit under the keys fails with ("" when none).
    QString FailureWith(const QByteArray& keys)
    {
        // The unit is dropped at once, since only the error raised while it is made matters here.
        try {
            UnitWith(keys);
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    }
};

TEST_F(TN8TypeSettingsTest, WithoutKeysOneDefaultOption)
{
    std::unique_ptr<TUnitN8> unit = UnitWith(QByteArray());
    EXPECT_EQ(unit->GetConfigVersionOptions(), QStringList{"(Default) Firmware version 1.2 (Config file version 1.1)"});
    // The version word is the major number times 256 plus the minor, so 257 is 1 * 256 + 1, the
    // 1.1 named in the option text.
    EXPECT_EQ(unit->GetConfigVersionValues(), QList<qint32>{257});
    EXPECT_EQ(unit->GetConfigVersionDefaultIndex(), 0);
}

TEST_F(TN8TypeSettingsTest, ListsOfDifferentLengthsAreOneCombinedError)
{
    // Two options stand against one value. The options and values belong together by position, so
    // lists of unequal length cannot be paired and the unit is not made.
    const QString message = FailureWith("ConfigVersionOptions=Version 1.0, Version 1.1\nConfigVersionValues=256\n");
    EXPECT_TRUE(message.startsWith(QStringLiteral("Application INI file error!") + CRLF + CRLF + "  File: '"))
        << message.toStdString();
    // The message names the section and the common start of the three keys, because the fault lies
    // between two of them and not in one.
    EXPECT_TRUE(message.contains(QStringLiteral("'") + CRLF + "    [N8UNIT]  ConfigVersion..." + CRLF + "      "))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith("lists are different lengths")) << message.toStdString();
}

TEST_F(TN8TypeSettingsTest, TheDefaultIndexMustBeANumberAndIsKeptWithinTheList)
{
    // An index that is no number stops the unit from being made, while a number beyond the list is
    // accepted and limited when it is read.
    EXPECT_TRUE(FailureWith("ConfigVersionOptions=A, B\nConfigVersionValues=256, 257\nConfigVersionDefaultIndex=x\n")
                    .endsWith("Invalid 'ConfigVersionDefaultIndex'"));
    std::unique_ptr<TUnitN8> unit =
        UnitWith("ConfigVersionOptions=A, B\nConfigVersionValues=256, 257\nConfigVersionDefaultIndex=5\n");
    // The stored index keeps the 5 of the settings. Only the index handed out is limited, here to
    // 1, the last place in a list of two.
    EXPECT_EQ(unit->GetStoredConfigVersionDefaultIndex(), 5);
    EXPECT_EQ(unit->GetConfigVersionDefaultIndex(), 1);
    EXPECT_EQ(unit->GetConfigVersionOptions(), (QStringList{"A", "B"}));
    EXPECT_EQ(unit->GetConfigVersionValues(), (QList<qint32>{256, 257}));
    // Without the index key the last option is the default.
    unit = UnitWith("ConfigVersionOptions=A, B\nConfigVersionValues=256, 257\n");
    EXPECT_EQ(unit->GetConfigVersionDefaultIndex(), 1);
}

TEST_F(TN8TypeSettingsTest, TheUsbAndProductKeys)
{
    // The IDs stay texts with their 0x prefix and are not turned into numbers. Spaces around the
    // entries of the list are dropped.
    std::unique_ptr<TUnitN8> unit = UnitWith(
        "USB_DEV_VID=0x1234\nUSB_DEV_PID=0x0001\nUSB_DEV_PIDs= 0x0002 , 0x0003 \nDEVICE_INFO_Product_Name=N8\n");
    EXPECT_EQ(unit->GetUsbVendorID(), "0x1234");
    EXPECT_EQ(unit->GetUsbProductID(), "0x0001");
    EXPECT_EQ(unit->GetUsbProductIDs(), (QStringList{"0x0002", "0x0003"}));
    EXPECT_EQ(unit->GetDeviceInfoProductName(), "N8");
}

// ---- Units read from a module ----

// The load dialog: runs a script on the unit it was made for, answers its
// result.
class TScriptedLoadForm : public IUnitLoadForm
{
public:
    TScriptedLoadForm(TUnitBase* unit, std::function<int(TUnitBase&)> script) : FUnit(unit), FScript(std::move(script))
    {}
    // Without a script the dialog behaves as if the user had cancelled it. With one, the script
    // works on the unit the dialog was made for, and its result decides whether the load goes on.
    int ShowModal() override { return FScript ? FScript(*FUnit) : mrCancel; }
    void SetConnectedUnit(TUnitBase*) override {}
    void LoadView() override {}

private:
    TUnitBase* FUnit;
    std::function<int(TUnitBase&)> FScript;
};

// Each form receives a copy of the script at the moment it is made. A test therefore sets the
// script before it starts a load; changing it later has no effect on a form that already exists.
class TScriptedLoadFormClass : public TFormViewClass
{
public:
    std::unique_ptr<IViewForm> CreateForObject(QObject*, TObjectBasic* object) const override
    {
        return std::make_unique<TScriptedLoadForm>(dynamic_cast<TUnitBase*>(object), Script);
    }
    std::unique_ptr<IViewForm> CreateForListItem(QObject*, TObjectBase*, TObjectListBase*) const override
    {
        return nullptr;
    }
    std::function<int(TUnitBase&)> Script;
};

// The configuration a connected N8 of the project's system reports.
QString ConnectedN8(const QString& name, int address, int broadcast, int system)
{
    // Each arg call fills the lowest marker still present, so the calls follow the marker numbers
    // and not the places in the text: the system address comes last although %4 stands before %2.
    // The name goes in without escaping, so it must not hold markup characters, nor a marker such
    // as %2, which a later call would fill.
    return QStringLiteral(R"(<group name="N8Config"><group name="identification">
        <item name="DeviceName"><val>%1</val></item><item name="ProductName"><val>N8</val></item></group>
        <group name="KAVROProtocol"><item name="SystemAddress"><val>%4</val></item>
        <item name="UnitAddress"><val>%2</val></item>
        <item name="BroadcastAddress"><val>%3</val></item></group></group>)")
        .arg(name)
        .arg(address)
        .arg(broadcast)
        .arg(system);
}

class TN8LoadTest : public TN8ProjectTest
{
protected:
    // Every test starts with a dialog that reads a unit named Pump at address 12 with broadcast
    // address 0, which asks for no group. Tests that need something else call ReadConnected again.
    void SetUp() override
    {
        TN8ProjectTest::SetUp();
        FSavedForm = N8ViewClasses().UnitLoadForm;
        N8ViewClasses().UnitLoadForm = &FormClass;
        ReadConnected(QStringLiteral("Pump"), 12, 0);
    }
    // The saved class goes back because the shared view classes would otherwise keep a pointer to
    // a member of a destroyed fixture.
    void TearDown() override
    {
        N8ViewClasses().UnitLoadForm = FSavedForm;
        TN8ProjectTest::TearDown();
    }
    // The load dialog reads the connected unit's configuration and ends
    // with OK.
    void ReadConnected(const QString& name, int address, int broadcast)
    {
        // The system address is taken now and not when the dialog runs, so a test that changes it
        // has to do so before this call.
        const int system = Project->GetSystemAddress();
        // The values are captured by copy because the script runs after this method has returned.
        FormClass.Script = [name, address, broadcast, system](TUnitBase& unit) {
            // The text has no version of its own, so the version is handed in beside it.
            unit.ReadConfigurationText(nullptr, ConnectedN8(name, address, broadcast, system),
                                       TConfigVersionRec{0, 257});
            return int(mrOk);
        };
    }
    // The saved unit stands for one that already belongs to the project, so its name or address
    // can collide with what a load brings in.
    TUnitN8* N8At(int address, const QString& name)
    {
        TUnitN8* unit = AddN8(address);
        unit->SetUnitName(name);
        unit->SaveToDatabase(true);
        return unit;
    }

    TScriptedLoadFormClass FormClass;

private:
    const TFormViewClass* FSavedForm = nullptr;
};

TEST_F(TN8LoadTest, ANewUnitWithABroadcastAddressMakesItsGroup)
{
    // The unit is new, which the true passed to the load below says. It is filled in place, so
    // this pointer stays good after the load, unlike in a replacement.
    TUnitN8* unit = AddN8(12);
    ReadConnected(QStringLiteral("Pump"), 12, 7);
    ASSERT_TRUE(unit->LoadFromConnectedUnit(nullptr, true));
    TUnit* group = ByName(QStringLiteral("N8B#7"));
    ASSERT_NE(group, nullptr);
    EXPECT_NE(dynamic_cast<TUnitN8BroadcastGroup*>(group), nullptr);
    EXPECT_EQ(group->GetAddressText(), "7");
    // The unit refers to the group by the group's ID and not by the number 7.
    EXPECT_EQ(unit->GetBroadcastAddressRef(), group->GetUnitID());
    EXPECT_EQ(unit->GetUnitName(), "Pump");

    // A second unit with the same broadcast address refers to the group.
    TUnitN8* second = AddN8(13);
    // The address is the same 7, so the load has to find the group made above.
    ReadConnected(QStringLiteral("Tank"), 13, 7);
    ASSERT_TRUE(second->LoadFromConnectedUnit(nullptr, true));
    EXPECT_EQ(second->GetBroadcastAddressRef(), group->GetUnitID());
    // A second group would have had to take this numbered name, as the name without a number is in
    // use.
    EXPECT_EQ(ByName(QStringLiteral("N8B#7 (1)")), nullptr);
}

TEST_F(TN8LoadTest, TheGroupNameIsMadeUnique)
{
    // This unit holds the name the group would get but not its address. Address 7 is still free,
    // so the group is made and only its name gives way.
    N8At(20, QStringLiteral("N8B#7"));
    TUnitN8* unit = AddN8(12);
    ReadConnected(QStringLiteral("Pump"), 12, 7);
    ASSERT_TRUE(unit->LoadFromConnectedUnit(nullptr, true));
    TUnit* group = ByName(QStringLiteral("N8B#7 (1)"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(unit->GetBroadcastAddressRef(), group->GetUnitID());
}

TEST_F(TN8LoadTest, ABroadcastAddressOfAnotherUnitIsAQuestion)
{
    // Here a normal unit owns address 7, so no group can be made there and the user must choose.
    N8At(7, QStringLiteral("Seven"));
    TUnitN8* unit = AddN8(12);
    ReadConnected(QStringLiteral("Pump"), 12, 7);
    // Cancelling the question ends the whole load, not just the making of the group.
    TestPrompt().Answer(mrCancel);
    EXPECT_FALSE(unit->LoadFromConnectedUnit(nullptr, true));
    EXPECT_EQ(TestPrompt().Records().back().Text, QStringLiteral("The connected units broadcast address (7) is used "
                                                                 "by any existing unit in the system") +
                                                      CRLF + CRLF +
                                                      "Disable the broadcast group feature and continue?");
    EXPECT_EQ(TestPrompt().Records().back().Type, TMsgDlgType::mtError);

    // The second attempt starts on the same unit, so the cancelled one must have left it fit for
    // another load. OK brings the unit in without any broadcast group.
    TestPrompt().Answer(mrOk);
    ASSERT_TRUE(unit->LoadFromConnectedUnit(nullptr, true));
    EXPECT_TRUE(unit->GetBroadcastAddressRef().isEmpty());
}

TEST_F(TN8LoadTest, ARepeatedNameIsNotedOnTheUnit)
{
    // The name is already held by the unit at 20, so the one read gets a number, and its note
    // keeps the name the module reported.
    N8At(20, QStringLiteral("Pump"));
    TUnitN8* unit = AddN8(12);
    ASSERT_TRUE(unit->LoadFromConnectedUnit(nullptr, true));
    EXPECT_EQ(unit->GetUnitName(), "Pump (1)");
    EXPECT_TRUE(unit->GetNote().endsWith("  Loaded Unit Name: 'Pump' (This unit name is not unigue in this system)"));

    // A dialog that does not end with OK loads nothing.
    TUnitN8* other = AddN8(14);
    FormClass.Script = [](TUnitBase&) { return int(mrCancel); };
    EXPECT_FALSE(other->LoadFromConnectedUnit(nullptr, true));
}

// The replacement is given up at three stages: at the first question, in the dialog, and at the
// question about the broadcast address. After each the old unit must still be the one in the
// project.
TEST_F(TN8LoadTest, ARefusedReplacementKeepsTheUnit)
{
    TUnitN8* unit = N8At(12, QStringLiteral("Old"));
    const QString id = unit->GetUnitID();

    // No ends the load before a dialog is made, although the script from SetUp would have
    // succeeded.
    TestPrompt().Answer(mrNo);
    EXPECT_FALSE(unit->LoadFromConnectedUnit(nullptr, false));
    EXPECT_TRUE(TestPrompt().Records().back().Text.startsWith("Are you sure you want to replace this 'Old'"));
    EXPECT_EQ(ByName(QStringLiteral("Old")), unit);

    // Yes, then the dialog is cancelled.
    FormClass.Script = [](TUnitBase&) { return int(mrCancel); };
    TestPrompt().Answer(mrYes);
    EXPECT_FALSE(unit->LoadFromConnectedUnit(nullptr, false));
    EXPECT_EQ(ByName(QStringLiteral("Old")), unit);

    // Yes, the dialog reads a broadcast address another unit owns, and the
    // question is cancelled.
    N8At(7, QStringLiteral("Seven"));
    ReadConnected(QStringLiteral("New"), 12, 7);
    TestPrompt().Answer(mrYes);
    // The answers are used in order: Yes to the replacement, then Cancel to the broadcast question
    // that comes after the read.
    TestPrompt().Answer(mrCancel);
    EXPECT_FALSE(unit->LoadFromConnectedUnit(nullptr, false));
    EXPECT_EQ(ByName(QStringLiteral("Old")), unit);
    EXPECT_EQ(unit->GetUnitID(), id);
    // By this stage the new configuration had been read, so this checks that the unit it was read
    // into did not stay in the project.
    EXPECT_EQ(ByName(QStringLiteral("New")), nullptr);
}

TEST_F(TN8LoadTest, AnAcceptedReplacementTakesTheUnitsPlace)
{
    TUnitN8* unit = N8At(12, QStringLiteral("Old"));
    const QString id = unit->GetUnitID();
    // Taken before the load: an unchanged count, together with the missing old name, shows that
    // the old unit left when the new one came.
    const int count = Units->GetCount();
    ReadConnected(QStringLiteral("New"), 12, 0);
    TestPrompt().Answer(mrYes);
    ASSERT_TRUE(unit->LoadFromConnectedUnit(nullptr, false));
    auto* replaced = TUnitN8::AsUnitN8(ByName(QStringLiteral("New")));
    ASSERT_NE(replaced, nullptr);
    // The ID passes to the new unit, so references kept by ID still lead to the unit in this
    // place.
    EXPECT_EQ(replaced->GetUnitID(), id);
    EXPECT_EQ(ByName(QStringLiteral("Old")), nullptr);
    EXPECT_EQ(Units->GetCount(), count);
}

// The unit read has the same name as the unit it replaces. The search for a free name has to leave
// out the unit that is going away, or the result would be Pump (1) with a note.
TEST_F(TN8LoadTest, AReplacementKeepsItsOwnNameAndTheRememberedPasswords)
{
    TUnitN8* unit = N8At(12, QStringLiteral("Pump"));
    auto* history = dynamic_cast<TConnectionHistory*>(unit->GetConnectionHistory());
    ASSERT_NE(history, nullptr);
    // The passwords are remembered in the project and are not part of the configuration read, so
    // the load must carry them over from the old unit.
    history->SetPasswordLastSuccessful(QStringLiteral("worked"));
    history->SetPasswordLastProgrammed(QStringLiteral("programmed"));
    const QString id = unit->GetUnitID();
    TestPrompt().Answer(mrYes);
    ASSERT_TRUE(unit->LoadFromConnectedUnit(nullptr, false));
    // The lookup goes by ID because the name alone would not tell the old unit from the new one.
    auto* replaced = TUnitN8::AsUnitN8(Units->FindByID(id));
    ASSERT_NE(replaced, nullptr);
    EXPECT_NE(replaced, unit);
    EXPECT_EQ(replaced->GetUnitName(), "Pump") << "the name of the unit it replaces is free for it";
    EXPECT_FALSE(replaced->GetNote().contains("Loaded Unit Name"));
    const IConnectionPasswords* passwords = replaced->GetConnectionPasswords();
    ASSERT_NE(passwords, nullptr);
    EXPECT_EQ(passwords->GetLastSuccessfulPassword(), "worked");
    EXPECT_EQ(passwords->GetLastProgrammedPassword(), "programmed");
}

TEST_F(TN8LoadTest, DeletingAGroupClearsTheReferencesToIt)
{
    TUnitN8* unit = AddN8(12);
    ReadConnected(QStringLiteral("Pump"), 12, 7);
    ASSERT_TRUE(unit->LoadFromConnectedUnit(nullptr, true));
    auto* group = dynamic_cast<TUnitN8Class*>(ByName(QStringLiteral("N8B#7")));
    ASSERT_NE(group, nullptr);
    // The references are cleared by the confirmation itself, so they are already gone although
    // nothing here deletes the group.
    EXPECT_TRUE(group->ConfirmDelete());
    EXPECT_TRUE(unit->GetBroadcastAddressRef().isEmpty());
}

// A project tree that only keeps its nodes.
class TNodeTree : public IProjectTree
{
public:
    // The nodes are held by pointer so that their addresses stay the same while the vector grows;
    // parents and callers keep those addresses. The vector is in order of creation, and the tests
    // find nodes by their place in it.
    std::vector<std::unique_ptr<TTreeNode>> Nodes;
    TTreeNode* AddChildNode(TTreeNode* parent) override
    {
        Nodes.push_back(std::make_unique<TTreeNode>());
        Nodes.back()->Parent = parent;
        return Nodes.back().get();
    }
    void SetNodeData(TTreeNode* node, IObjectObserver* item) override { node->Data = item; }
    // The new node goes under the same parent but to the end of the vector, so the order among
    // siblings is not modelled.
    TTreeNode* InsertNodeBefore(TTreeNode* before) override { return AddChildNode(before->Parent); }
    void SetNodeCaption(TTreeNode* node, const QString& caption) override { node->Caption = caption; }
    void SetNodeImages(TTreeNode*, int, int) override {}
    void SetNodeUnit(TTreeNode*, TUnit*) override {}
    void SetNodeMappings(TTreeNode*, IUnitMapList*) override {}
    // Counts direct children only; nodes further down have another parent.
    int ChildCount(const TTreeNode* parent) const
    {
        return int(std::count_if(Nodes.begin(), Nodes.end(), [parent](const auto& n) { return n->Parent == parent; }));
    }
};

TEST_F(TN8LoadTest, TheBranchesOfTheUnitsInTheProjectTree)
{
    const struct
    {
        TUnitN8Class* Unit;
        int Children;
        bool Details;
    } cases[] = {
        // Mappings, Ethernet, RS-232, RS-485, Modbus TCP, I/O, fail-safe and
        // sensitivity blocks, (N8) Unit Details.
        {AddN8(12), 9, true},
        {AddN8M(14), 8, false},
        // The RBX devices only.
        {dynamic_cast<TUnitN8Class*>(Add(QStringLiteral("N8B"), 7)), 1, false},
    };
    for (const auto& test : cases) {
        ASSERT_NE(test.Unit, nullptr);
        TNodeTree tree;
        // The root is the first node in the tree, so the branches of the unit start at index 1.
        TTreeNode* root = tree.AddChildNode(nullptr);
        test.Unit->AddTreeChildNodes(nullptr, &tree, root);
        EXPECT_EQ(tree.ChildCount(root), test.Children) << test.Unit->GetTypeName().toStdString();
        // Unit Details has to be the last node added, and only the first case has it.
        EXPECT_EQ(tree.Nodes.back()->Caption == QStringLiteral("Unit Details"), test.Details);
        if (test.Children > 1) {
            // The five kinds of point and the RBX devices hang below the
            // I/O list.
            EXPECT_EQ(tree.Nodes.size(), size_t(test.Children) + 7);
            // Index 6 is the I/O list: the root is 0 and the five branches from Mappings to Modbus
            // TCP take 1 to 5. A new branch before it would move this index.
            EXPECT_EQ(tree.ChildCount(tree.Nodes.at(6).get()), 6);
        }
    }
}

TEST_F(TN8LoadTest, RegisterNames)
{
    TUnitN8* unit = AddN8(12);
    unit->GetIOs()->FindByAddress(30001)->SetUserName("Level");
    EXPECT_EQ(unit->GetIODisplayName("30001"), "Level");
    // A leading # is accepted and does not change which register is meant.
    EXPECT_EQ(unit->GetIODisplayName("#30001"), "Level");
    // Without a user name to show, the text is appended as it was given, even when it is not a
    // number.
    EXPECT_EQ(unit->GetIODisplayName("12"), "I/O Reg 12");
    EXPECT_EQ(unit->GetIODisplayName("abc"), "I/O Reg abc");
}

} // namespace
