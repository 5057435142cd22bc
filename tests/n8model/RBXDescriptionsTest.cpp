// Descriptions of RBX expansion modules: where their registers lie, what
// they are called, and how the list keeps them.
#include "n8model/io/RBXDescriptions.h"
#include "n8model/io/IOsN8.h"
#include "project/units/UnitBaseObject.h"

#include "N8TestSupport.h"
#include "foundation/ObjectTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace tarvix::test;

// Each module owns 20 consecutive numbers in a register space, so the ID is (number within the
// space - 1) / 20. 40 gives 39 / 20 = 1 and 41 gives 40 / 20 = 2.
TEST(RBXDescriptions, DeviceIDOfRegister)
{
    const struct
    {
        qint32 Register;
        int ID;
    } cases[] = {{20, 0}, {21, 1}, {40, 1}, {41, 2}, {25120, 0}, {45120, 255}, {45121, 0}, {-5, 0}, {10021, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(TRBXDeviceDescriptionList::DeviceIDOfRegister(c.Register), c.ID) << c.Register;
}

TEST(RBXDescriptions, RegistersArePlacedAndNamedPerModule)
{
    TRBXDeviceDescriptionList list;
    // The list takes ownership of the description, which is then reached through Device().
    list.Add(std::make_unique<TRBXDeviceDescription>(&list));
    // Module 2 starts after 2 * 20 = 40, so its first output is 41 and its sixteenth 56. The same
    // offset applies in the other spaces: 10059 is the 19th input number.
    list.Device(0)->SetFromForm("EXP_IO_2", 2, nullptr, 1);
    const TIORegisterDescriptionArray registers = list.GetRegisterDescriptions();
    QHash<int, QString> names;
    for (const auto& d : registers)
        names.insert(d.Register, d.Name);
    EXPECT_EQ(names.value(41), "EXP_IO_2.DO1");
    EXPECT_EQ(names.value(56), "EXP_IO_2.DO16");
    EXPECT_EQ(names.value(10059), "EXP_IO_2.Error");
    EXPECT_EQ(names.value(30052), "EXP_IO_2.PinCount8");
    EXPECT_EQ(names.value(40056), "EXP_IO_2.PO8");
    EXPECT_EQ(list.Device(0)->GetDeviceTypeName(), "260S-11");
    EXPECT_EQ(list.Device(0)->RegisterName(30059), "EXP_IO_2.LostLinkCount");

    // Kinds select the blocks: status registers 24/25 count as digital inputs.
    QStringList digitalIn;
    // The outputs DO1 to DO16 stay out. The last of the 18 names is the status register Detect.
    for (const auto& d : list.GetRegisterDescriptionsOfKind(TIOTypeBroad::tIOB_DigIn))
        digitalIn.append(d.Name);
    EXPECT_EQ(digitalIn.size(), 18);
    EXPECT_EQ(digitalIn.last(), "EXP_IO_2.Detect");
}

TEST(RBXDescriptions, OneRegisterOfAModule)
{
    TRBXDeviceDescriptionList list;
    list.Add(std::make_unique<TRBXDeviceDescription>(&list));
    list.Device(0)->SetFromForm("EXP_IO_1", 1, nullptr, 3);
    // 30040 is the 20th and last number of module 1 in its space: 39 / 20 = 1.
    TIORegisterDescription d = list.GetRegisterDescription(30040);
    EXPECT_EQ(d.Name, "EXP_IO_1.ModuleType");
    EXPECT_EQ(d.IOType, 28);
    EXPECT_EQ(d.Register, 30040);
    d = list.GetRegisterDescription(30021); // no analogue inputs on this type
    // A register that is not described comes back as a description with register -1 and no type,
    // not as an exception, so callers have to test for it.
    EXPECT_EQ(d.Register, -1);
    EXPECT_EQ(d.IOType, IOTypeNone);
    // 61 gives 60 / 20 = 3, and the list holds module 1 alone.
    EXPECT_EQ(list.GetRegisterDescription(61).Register, -1); // no module 2

    // A description without a list and without a type has to answer with empty results.
    TRBXDeviceDescription none(nullptr);
    EXPECT_TRUE(none.GetRegisterDescriptions().isEmpty());
    EXPECT_TRUE(none.GetDeviceTypeName().isEmpty());
}

TEST(RBXDescriptions, FreeIDsAndUniqueness)
{
    TRBXDeviceDescriptionList list;
    EXPECT_EQ(list.FreeDeviceID(), 1);
    for (int id : {1, 2, 4}) {
        list.Add(std::make_unique<TRBXDeviceDescription>(&list));
        list.Device(list.GetCount() - 1)->SetFromForm("EXP_IO_" + QString::number(id), id, nullptr, 2);
    }
    // The lowest gap is taken, 3 between 2 and 4, not the number after the highest.
    EXPECT_EQ(list.FreeDeviceID(), 3);
    // The second argument is the description to leave out of the comparison. With null, ID 2
    // collides with its holder; the holder's own check on the next line leaves itself out and
    // passes.
    EXPECT_FALSE(list.IsDeviceIDUnique(2, nullptr));
    EXPECT_TRUE(list.Device(1)->IsDeviceIDUniqueInList(2));
    EXPECT_FALSE(list.Device(1)->IsNameUniqueInList("EXP_IO_4"));
    // Adds 21 modules to the three present, which makes 24 and uses up the IDs 1 to 24.
    for (int id = 3; id <= 24; ++id) {
        if (id == 4)
            continue;
        list.Add(std::make_unique<TRBXDeviceDescription>(&list));
        // The repeated name "X" is accepted: SetFromForm does not enforce unique names, so a
        // caller has to ask IsNameUniqueInList first.
        list.Device(list.GetCount() - 1)->SetFromForm("X", id, nullptr, 2);
    }
    EXPECT_EQ(list.FreeDeviceID(), -1);
    EXPECT_THROW(list.CheckCanAdd(), Exception);
}

TEST(RBXDescriptions, ChangesReachTheUnitAsRBXChange)
{
    TRecordingObject unit;
    TRBXDeviceDescriptionList list(&unit);
    TRecordingView view;
    list.AddObserver(&view);
    list.Add(std::make_unique<TRBXDeviceDescription>(&list));
    // One form edit sets name, ID and type but sends a single message. Observers of the list learn
    // which item changed and its index.
    list.Device(0)->SetFromForm("EXP_IO_1", 1, nullptr, 1);
    ASSERT_EQ(view.CountOf(omItemChanged), 1);
    EXPECT_EQ(view.Messages.back().Item, list.Device(0));
    EXPECT_EQ(view.Messages.back().Index, 0);
    // The unit has one message after both Add and SetFromForm, and its code is the RBX one, not
    // the list's omItemChanged.
    ASSERT_EQ(unit.Received.size(), 1u);
    EXPECT_EQ(unit.Received[0].Message.Code, omRBXDescriptionChanged);
}

TEST(RBXDescriptions, ProjectElementsAndCopies)
{
    TN8CountingDocument document;
    const TXMLNode root = document.DocumentElement();
    TRBXDeviceDescriptionList list;
    list.BindDatabaseElement(&document, root);
    // AddDevice creates the description and its row in the bound project element in one step.
    list.AddDevice("EXP_IO_1", 1, nullptr, 2);
    list.AddDevice("EXP_IO_3", 3, nullptr, 3);
    EXPECT_EQ(RawXML(root), "<Root><RBXs><tr><Name>EXP_IO_1</Name><DeviceID>1</DeviceID><DeviceType>2</DeviceType>"
                            "</tr><tr><Name>EXP_IO_3</Name><DeviceID>3</DeviceID><DeviceType>3</DeviceType></tr>"
                            "</RBXs></Root>");

    TRBXDeviceDescriptionList loaded;
    loaded.BindDatabaseElement(&document, root);
    loaded.LoadFromDatabase(true);
    ASSERT_EQ(loaded.GetCount(), 2);
    EXPECT_EQ(loaded.Device(1)->GetName(), "EXP_IO_3");

    TN8CountingDocument other;
    TRBXDeviceDescriptionList target;
    target.BindDatabaseElement(&other, other.DocumentElement());
    target.AddDevice("OLD", 9, nullptr, 1);
    // Copying replaces the target's content. The module "OLD" goes from the list and its row from
    // the target's document, which ends with two rows and not three.
    list.CopyTo(&target);
    ASSERT_EQ(target.GetCount(), 2);
    EXPECT_EQ(target.Device(0)->GetDeviceID(), 1);
    EXPECT_EQ(RawXML(other.DocumentElement()).count("<tr>"), 2);
}

TEST(RBXDescriptions, TheIOListShowsModuleRegistersAfterItsOwn)
{
    TIOsN8 ios(nullptr);
    TRBXDeviceDescriptionList devices;
    devices.Add(std::make_unique<TRBXDeviceDescription>(&devices));
    devices.Device(0)->SetFromForm("EXP_IO_1", 1, nullptr, 3);
    // The IO list is given a plain pointer; the modules stay owned by the device list.
    ios.SetRBXDevices(&devices);
    EXPECT_EQ(ios.GetRegisterName(21), "EXP_IO_1.DO1");
    EXPECT_EQ(ios.GetRegisterDescription(30040).Name, "EXP_IO_1.ModuleType");
    // An empty set of kinds means no filter, and true adds the module registers.
    const TIORegisterDescriptionArray all = ios.GetRegisterDescriptionsOfKinds({}, true);
    const TIORegisterDescriptionArray own = ios.GetRegisterDescriptions(false);
    EXPECT_EQ(all.size(), own.size() + devices.GetRegisterDescriptions().size());
    // The module registers form one block at the end, so the first of them sits at the index equal
    // to the number of own registers.
    EXPECT_EQ(all.at(own.size()).Name, "EXP_IO_1.DO1");
}

} // namespace
