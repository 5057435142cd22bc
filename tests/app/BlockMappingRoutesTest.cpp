// A gateway's block mappings through the running main window: the entry
// editor's repeater lists offer the units that can relay (a 240-C among
// them), a stored route through any unit is applied again as it stands, and
// the list shows every column of a mapping, the repeaters by name; a POLL
// offers no change of state, is made to a 240-G that a normal mapping serves
// and kept with the project, and one that cannot be made stores nothing; a
// mapping to a unit known only by its address shows the register it stores.
#include "FixtureProjects.h"

#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/ConfigImagePage.h"
#include "app/pages/PageHost.h"
#include "gateways/images/BlockMappings.h"
#include "legacy/image240c/Maps240c.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/gateway/UserCfgAddForm.h"
#include "views/tables/RowListModel.h"
#include "views/tree/ProjectTreeModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace tarvix::test {
namespace {

class BlockMappingRoutes : public TProgramServicesTest
{
protected:
    // The stored project the test opens a copy of.
    virtual QString Fixture() const { return QStringLiteral("gateway"); }

    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        const QString folder = Scratch.filePath(Fixture());
        ASSERT_TRUE(CopyFixtureProject(Fixture(), folder));
        OpenProjectThroughWindow(*Window, folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
    }

    // A unit of the type added to the open project at the address.
    void AddUnit(const QString& name, const QString& model, int address)
    {
        TUnits* units = Window->Session->Units();
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        TestPrompt().Answer(mrYes);
        TUnit* unit = units->AddUnit(units->GetCount(), model, 0xFFFF);
        ASSERT_NE(unit, nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
        unit->SetUnitName(name);
        unit->SaveUnitRow();
    }

    // The block mappings page of the gateway, shown from its node.
    TConfigImagePage* ShowBlockMappings(const QString& unitName)
    {
        for (TTreeNode* node : Window->Tree->TreeModel()->AllNodes()) {
            auto* image = dynamic_cast<TBlockMappings*>(node->GetUserConfig());
            auto* unit = image ? dynamic_cast<TUnit*>(image->GetUnit()) : nullptr;
            if (unit && unit->GetUnitName() == unitName && Window->Tree->SelectNode(node))
                return qobject_cast<TConfigImagePage*>(Window->Pages->CurrentPage());
        }
        return nullptr;
    }

    // The page of the gateway's own image.
    TConfigImagePage* ShowGatewayImage(const QString& unitName)
    {
        for (TTreeNode* node : Window->Tree->TreeModel()->AllNodes()) {
            TUserConfig* image = node->GetUserConfig();
            auto* unit = image ? dynamic_cast<TUnit*>(image->GetUnit()) : nullptr;
            if (unit && unit->GetUnitName() == unitName && TMaps240c::Of(unit) &&
                image == TMaps240c::Of(unit)->GetGatewayImage() && Window->Tree->SelectNode(node))
                return qobject_cast<TConfigImagePage*>(Window->Pages->CurrentPage());
        }
        return nullptr;
    }

    static QComboBox* Repeater(TUserCfgAdd_Form& form, int n)
    {
        return form.findChild<QComboBox*>(QStringLiteral("BM_SF%1_ComboBox").arg(n));
    }
    static QStringList Items(QComboBox* combo)
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        return items;
    }
    static void ChooseDestination(TUserCfgAdd_Form& form, const QString& caption)
    {
        QListWidget* rows = form.Destinations();
        for (int row = 0; row < rows->count(); ++row)
            if (rows->item(row)->text() == caption)
                rows->setCurrentRow(row);
    }
    // Apply; a dialog the check keeps open is cancelled. True when Apply
    // closed it.
    static bool Apply(TUserCfgAdd_Form& form)
    {
        form.findChild<QPushButton*>(QStringLiteral("OK_BitBtn"))->click();
        if (!form.isVisible())
            return true;
        form.findChild<QPushButton*>(QStringLiteral("Cancel_BitBtn"))->click();
        return false;
    }
    // The texts a row of the page's list shows, from the first column on.
    static QStringList RowTexts(TConfigImagePage& page, int row)
    {
        QStringList texts;
        QAbstractItemModel* model = page.UserCfg_ListView->model();
        for (int column = 0; column < model->columnCount(); ++column)
            texts.append(model->data(model->index(row, column)).toString());
        return texts;
    }
    TUnit* UnitNamed(const QString& name) const
    {
        return dynamic_cast<TUnit*>(Window->Session->Units()->FindByName(name));
    }
    // The image's node left for its unit's (the image is saved), then the
    // project closed and opened again.
    void LeaveAndReopen(const QString& unitName)
    {
        ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(UnitNamed(unitName))));
        Window->Projects->CloseProject();
        OpenProjectThroughWindow(*Window, Scratch.filePath(Fixture()));
        ASSERT_TRUE(ProgramValues().ProjectOpen);
    }
    // A click on the row of the page's list (the row the Edit button takes).
    static void ClickRow(TConfigImagePage& page, int row)
    {
        const QRect cell = page.UserCfg_ListView->visualRect(page.UserCfg_ListView->model()->index(row, 2));
        QTest::mouseClick(page.UserCfg_ListView->viewport(), Qt::LeftButton, {}, cell.center());
    }
};

TEST_F(BlockMappingRoutes, TheRepeatersAreTheUnitsThatRelayAndAStoredRouteIsAppliedAgain)
{
    AddUnit(QStringLiteral("Relay"), QStringLiteral("240-C"), 20);
    AddUnit(QStringLiteral("Well Pump"), QStringLiteral("240-1"), 8);
    TConfigImagePage* page = ShowBlockMappings(QStringLiteral("Line Master"));
    ASSERT_NE(page, nullptr);
    TUserConfig* image = page->CurrentImage();
    ASSERT_NE(dynamic_cast<TBlockMappings*>(image), nullptr);
    ASSERT_EQ(image->GetCount(), 0);

    // New: Write Words to "Modbus Plus" (13) by the 240-C at 20, then the
    // unit at 8 typed as its address.
    QStringList offered;
    QStringList destinations;
    TScriptedModal modal;
    modal.Expect<TUserCfgAdd_Form>([&](TUserCfgAdd_Form& form) {
        form.BMCommand()->setCurrentIndex(TBlockMapping::WriteWords);
        for (int row = 0; row < form.Destinations()->count(); ++row)
            destinations.append(form.Destinations()->item(row)->text());
        form.Destinations()->setCurrentRow(int(destinations.indexOf(QStringLiteral("Modbus Plus"))));
        offered = Items(Repeater(form, 1));
        Repeater(form, 1)->setCurrentIndex(Repeater(form, 1)->findText(QStringLiteral("Relay")));
        Repeater(form, 2)->setCurrentText(QStringLiteral("8"));
        form.findChild<QPushButton*>(QStringLiteral("OK_BitBtn"))->click();
    });
    page->AddSerialMapping_BitBtn->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    // Every other gateway relays, and so does the 240-C; the 240-1's type
    // takes no block maps. Destinations take block mappings: no 240-C.
    EXPECT_EQ(offered,
              (QStringList{QStringLiteral("None"), QStringLiteral("Profibus Slave"), QStringLiteral("Modbus Plus"),
                           QStringLiteral("DeviceNet"), QStringLiteral("Ethernet"), QStringLiteral("Relay")}));
    EXPECT_EQ(destinations,
              (QStringList{QStringLiteral("Unknown Unit"), QStringLiteral("Profibus Slave"),
                           QStringLiteral("Modbus Plus"), QStringLiteral("DeviceNet"), QStringLiteral("Ethernet")}));
    EXPECT_TRUE(TestPrompt().Texts().filter(QStringLiteral("Invalid")).isEmpty())
        << TestPrompt().Texts().join(u'\n').toStdString();
    ASSERT_EQ(image->GetCount(), 1);
    auto* entry = dynamic_cast<TBlockMapping*>(image->GetEntry(0));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetRepeater(0), 20);
    EXPECT_EQ(entry->GetRepeater(1), 8);
    EXPECT_EQ(entry->GetDestination(), 13);

    // Edit: the combos name both repeaters, and Apply takes the route as it
    // stands (the unit at 8 is in no list).
    QStringList shown;
    bool closed = false;
    modal.Expect<TUserCfgAdd_Form>([&](TUserCfgAdd_Form& form) {
        shown = {Repeater(form, 1)->currentText(), Repeater(form, 2)->currentText(), Repeater(form, 3)->currentText()};
        form.findChild<QPushButton*>(QStringLiteral("OK_BitBtn"))->click();
        closed = !form.isVisible();
    });
    TestPrompt().Clear();
    page->ListModel()->SelectAndShow(0);
    page->Edit_SerialMapping_BitBtn->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Relay"), QStringLiteral("Well Pump"), QStringLiteral("None")}));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(entry->GetRepeater(0), 20);
    EXPECT_EQ(entry->GetRepeater(1), 8);
    EXPECT_EQ(entry->GetDestination(), 13);

    // The editor outlives the project: opened again for another image after
    // a reopen, it shows no unit of the project that went.
    Window->Projects->CloseProject();
    OpenProjectThroughWindow(*Window, Scratch.filePath(QStringLiteral("gateway")));
    ASSERT_TRUE(ProgramValues().ProjectOpen);
    TConfigImagePage* master = ShowGatewayImage(QStringLiteral("Line Master"));
    ASSERT_NE(master, nullptr);
    modal.Expect<TUserCfgAdd_Form>([](TUserCfgAdd_Form& form) {
        EXPECT_EQ(form.CurrentPanel()->objectName(), QStringLiteral("MMaster_Panel"));
        form.findChild<QPushButton*>(QStringLiteral("Cancel_BitBtn"))->click();
    });
    master->AddSerialMapping_BitBtn->click();
    EXPECT_TRUE(modal.ScriptUsedUp());
}

// The list shows each column of a mapping: the timing, the status register
// and the five repeaters, each by its unit's name.
TEST_F(BlockMappingRoutes, TheListShowsEveryColumnOfAMappingWithItsRepeatersByName)
{
    AddUnit(QStringLiteral("Relay"), QStringLiteral("240-C"), 20);
    AddUnit(QStringLiteral("Well Pump"), QStringLiteral("240-1"), 8);
    TConfigImagePage* page = ShowBlockMappings(QStringLiteral("Line Master"));
    ASSERT_NE(page, nullptr);
    TScriptedModal modal;
    modal.Expect<TUserCfgAdd_Form>([](TUserCfgAdd_Form& form) {
        form.BMCommand()->setCurrentIndex(TBlockMapping::WriteWords);
        ChooseDestination(form, QStringLiteral("Modbus Plus"));
        Repeater(form, 1)->setCurrentIndex(Repeater(form, 1)->findText(QStringLiteral("Relay")));
        Repeater(form, 2)->setCurrentText(QStringLiteral("8"));
        form.findChild<QSpinBox*>(QStringLiteral("BM_Offset_SpinEdit"))->setValue(30);
        EXPECT_TRUE(Apply(form));
    });
    page->AddSerialMapping_BitBtn->click();
    ASSERT_TRUE(modal.ScriptUsedUp());
    ASSERT_EQ(page->ListModel()->Count(), 1);
    QStringList headers;
    QAbstractItemModel* model = page->UserCfg_ListView->model();
    for (int column = 0; column < model->columnCount(); ++column)
        if (!page->UserCfg_ListView->isColumnHidden(column))
            headers.append(model->headerData(column, Qt::Horizontal).toString());
    EXPECT_EQ(headers.join(u'|').toStdString(),
              "|Inv|Input|Dest Unit|Output|I/O Count|Cmd Type|Period|Offset|Delay|Status Lcn|Repeater 1|Repeater 2|"
              "Repeater 3|Repeater 4|Repeater 5");
    const QStringList row = RowTexts(*page, 0);
    ASSERT_EQ(row.size(), 16);
    EXPECT_EQ(row.mid(1, 2).join(u'|').toStdString(), "N|I/O Reg " + row[2].mid(8).toStdString());
    EXPECT_EQ(row.mid(3).join(u'|').toStdString(),
              "Modbus Plus|" + row[4].toStdString() +
                  "|1|Write WORDs|10 Minutes|30 Seconds|5 Seconds|I/O Reg 9500|Relay|Well Pump|||");
}

// POLL sends no change of state: while it is chosen the delay and "Disable
// COS" are off limits; for the other commands the switch is free and the
// delay is typed while the switch leaves it on.
TEST_F(BlockMappingRoutes, APollOffersNoChangeOfState)
{
    TConfigImagePage* page = ShowBlockMappings(QStringLiteral("Line Master"));
    ASSERT_NE(page, nullptr);
    QStringList seen;
    TScriptedModal modal;
    modal.Expect<TUserCfgAdd_Form>([&seen](TUserCfgAdd_Form& form) {
        auto* delay = form.findChild<QSpinBox*>(QStringLiteral("BM_Delay_SpinEdit"));
        ASSERT_NE(delay, nullptr);
        const auto look = [&](const char* step) {
            seen.append(QStringLiteral("%1: switch %2, delay %3")
                            .arg(QLatin1String(step))
                            .arg(form.DisableCOS()->isEnabled() ? u"free" : u"off")
                            .arg(delay->isEnabled() ? u"free" : u"off"));
        };
        look("new");
        form.BMCommand()->setCurrentIndex(TBlockMapping::Poll);
        look("POLL");
        QTest::mouseClick(form.DisableCOS(), Qt::LeftButton);
        EXPECT_FALSE(form.DisableCOS()->isChecked()) << "a click on the greyed switch";
        form.BMCommand()->setCurrentIndex(TBlockMapping::WriteWords);
        look("Write Words");
        form.DisableCOS()->click();
        EXPECT_EQ(delay->value(), 255);
        look("Disable COS ticked");
        form.BMCommand()->setCurrentIndex(TBlockMapping::Poll);
        look("POLL again");
        form.BMCommand()->setCurrentIndex(TBlockMapping::ReadWords);
        look("Read Words");
        form.findChild<QPushButton*>(QStringLiteral("Cancel_BitBtn"))->click();
    });
    page->AddSerialMapping_BitBtn->click();
    ASSERT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(seen.join(u'\n').toStdString(), "new: switch free, delay free\n"
                                              "POLL: switch off, delay off\n"
                                              "Write Words: switch free, delay free\n"
                                              "Disable COS ticked: switch free, delay off\n"
                                              "POLL again: switch off, delay off\n"
                                              "Read Words: switch free, delay off");
}

// A POLL to a 240-G whose remote a normal mapping made: both register
// fields read 0 and pass, the mapping is stored and listed, also after the
// project is opened again, and its editor offers no change of state.
TEST_F(BlockMappingRoutes, APollToA240GIsMadeAndKept)
{
    TUnit* master = UnitNamed(QStringLiteral("Line Master"));
    TUnit* slave = UnitNamed(QStringLiteral("Profibus Slave"));
    ASSERT_TRUE(master && slave);
    ASSERT_NE(TMaps240c::Of(master)->AddMappingFromValues(TMappingKind::OP, QStringLiteral("#40"), {}, {},
                                                          slave->GetUnitID(), QStringLiteral("#20"), false, true),
              nullptr);
    TConfigImagePage* page = ShowBlockMappings(QStringLiteral("Line Master"));
    ASSERT_NE(page, nullptr);
    QStringList fields;
    bool applied = false;
    TScriptedModal modal;
    modal.Expect<TUserCfgAdd_Form>([&](TUserCfgAdd_Form& form) {
        form.BMCommand()->setCurrentIndex(TBlockMapping::Poll);
        ChooseDestination(form, QStringLiteral("Profibus Slave"));
        fields = {form.findChild<QLineEdit*>(QStringLiteral("BM_SourceIO_Edit"))->text(),
                  form.findChild<QLineEdit*>(QStringLiteral("BM_DestIO_Edit"))->text()};
        TestPrompt().Clear();
        applied = Apply(form);
    });
    page->AddSerialMapping_BitBtn->click();
    ASSERT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(fields, (QStringList{QStringLiteral("0"), QStringLiteral("0")}));
    EXPECT_TRUE(applied) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    TUserConfig* image = page->CurrentImage();
    ASSERT_EQ(image->GetCount(), 1);
    auto* entry = dynamic_cast<TBlockMapping*>(image->GetEntry(0));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetCommand(), TBlockMapping::Poll);
    EXPECT_EQ(entry->GetDestination(), slave->GetAddress());
    const std::string listed = "|N/A|Profibus Slave|N/A|1|POLL";
    EXPECT_EQ(RowTexts(*page, 0).mid(1, 6).join(u'|').toStdString(), listed);

    TestPrompt().Clear();
    ASSERT_NO_FATAL_FAILURE(LeaveAndReopen(QStringLiteral("Line Master")));
    page = ShowBlockMappings(QStringLiteral("Line Master"));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->ListModel()->Count(), 1);
    EXPECT_EQ(RowTexts(*page, 0).mid(1, 6).join(u'|').toStdString(), listed);
    EXPECT_TRUE(TestPrompt().Texts().filter(QStringLiteral("POLL")).isEmpty())
        << TestPrompt().Texts().join(u'\n').toStdString();

    bool switchFree = true;
    modal.Expect<TUserCfgAdd_Form>([&switchFree](TUserCfgAdd_Form& form) {
        switchFree = form.DisableCOS()->isEnabled();
        form.findChild<QPushButton*>(QStringLiteral("Cancel_BitBtn"))->click();
    });
    page->ListModel()->SelectAndShow(0);
    page->Edit_SerialMapping_BitBtn->click();
    ASSERT_TRUE(modal.ScriptUsedUp());
    EXPECT_FALSE(switchFree);
}

// A block mapping into another gateway, edited and applied without a
// change, keeps the destination register it was given; a fresh choice of
// that gateway in the list offers its first free register.
TEST_F(BlockMappingRoutes, AnEditedMappingIntoAGatewayKeepsItsDestinationRegister)
{
    TConfigImagePage* page = ShowBlockMappings(QStringLiteral("Line Master"));
    ASSERT_NE(page, nullptr);
    TUserConfig* image = page->CurrentImage();
    const auto destinationField = [](TUserCfgAdd_Form& form) {
        return form.findChild<QLineEdit*>(QStringLiteral("BM_DestIO_Edit"));
    };
    TScriptedModal modal;
    QString firstFree;
    modal.Expect<TUserCfgAdd_Form>([&](TUserCfgAdd_Form& form) {
        form.BMCommand()->setCurrentIndex(TBlockMapping::WriteWords);
        ChooseDestination(form, QStringLiteral("Profibus Slave"));
        firstFree = destinationField(form)->text();
        destinationField(form)->setText(QStringLiteral("321"));
        EXPECT_TRUE(Apply(form));
    });
    page->AddSerialMapping_BitBtn->click();
    ASSERT_TRUE(modal.ScriptUsedUp());
    ASSERT_EQ(image->GetCount(), 1);
    auto* entry = dynamic_cast<TBlockMapping*>(image->GetEntry(0));
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->GetDestRegister(), 321);
    ASSERT_NE(firstFree, QStringLiteral("321"));

    QString shown;
    modal.Expect<TUserCfgAdd_Form>([&](TUserCfgAdd_Form& form) {
        shown = destinationField(form)->text();
        EXPECT_TRUE(Apply(form));
    });
    page->ListModel()->SelectAndShow(0);
    page->Edit_SerialMapping_BitBtn->click();
    ASSERT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(shown, QStringLiteral("321"));
    EXPECT_EQ(entry->GetDestRegister(), 321);
    EXPECT_EQ(RowTexts(*page, 0).at(4), QStringLiteral("I/O Reg 321"));
}

// A POLL to a unit no normal mapping serves cannot be made: a new one is
// not stored at all and an edited mapping stays as it was, with its marks
// in the register image, so that the block mappings file is as it was.
TEST_F(BlockMappingRoutes, APollThatCannotBeMadeStoresNothing)
{
    const QString message =
        QStringLiteral("Unable to add POLL Mapping. You must add a normal IO Mapping from Unit #14 first.");
    TConfigImagePage* page = ShowBlockMappings(QStringLiteral("Line Master"));
    ASSERT_NE(page, nullptr);
    TUserConfig* image = page->CurrentImage();
    TScriptedModal modal;
    modal.Expect<TUserCfgAdd_Form>([](TUserCfgAdd_Form& form) {
        form.BMCommand()->setCurrentIndex(TBlockMapping::WriteWords);
        ChooseDestination(form, QStringLiteral("Modbus Plus"));
        EXPECT_TRUE(Apply(form));
    });
    page->AddSerialMapping_BitBtn->click();
    ASSERT_TRUE(modal.ScriptUsedUp());
    ASSERT_EQ(image->GetCount(), 1);
    const int source = static_cast<TBlockMapping*>(image->GetEntry(0))->GetSource();
    TMaps240c* maps = TMaps240c::Of(UnitNamed(QStringLiteral("Line Master")));
    ASSERT_EQ(maps->RegisterUsage(source), ruBlockOutput);
    const auto wordsOf = [image] {
        TWordArrayDynamic words;
        for (int n = 0; n < image->GetEntry(0)->WordCount(); ++n)
            words.append(image->GetEntry(0)->GetWord(n));
        return words;
    };
    const TWordArrayDynamic words = wordsOf();
    const QStringList row = RowTexts(*page, 0);
    // The file as the page leaves it.
    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(UnitNamed(QStringLiteral("Line Master")))));
    const QByteArray stored = ReadFileBytes(image->GetFileName());
    page = ShowBlockMappings(QStringLiteral("Line Master"));
    ASSERT_NE(page, nullptr);

    // The write made a POLL, then a new POLL, each to DeviceNet (14) from its
    // row and by its address typed: neither is made, and the write stays the
    // write it was.
    for (const bool adding : {false, true})
        for (const bool typed : {false, true}) {
            SCOPED_TRACE(std::string(adding ? "new, " : "edited, ") + (typed ? "typed" : "row"));
            bool applied = false;
            modal.Expect<TUserCfgAdd_Form>([&](TUserCfgAdd_Form& form) {
                form.BMCommand()->setCurrentIndex(TBlockMapping::Poll);
                if (typed)
                    form.findChild<QLineEdit*>(QStringLiteral("BM_DestUnit_Edit"))->setText(QStringLiteral("14"));
                else
                    ChooseDestination(form, QStringLiteral("DeviceNet"));
                applied = Apply(form);
            });
            TestPrompt().Clear();
            page->ListModel()->SelectAndShow(0);
            (adding ? page->AddSerialMapping_BitBtn : page->Edit_SerialMapping_BitBtn)->click();
            ASSERT_TRUE(modal.ScriptUsedUp());
            EXPECT_TRUE(applied);
            EXPECT_EQ(TestPrompt().Texts().join(u'\n').toStdString(), message.toStdString());
            ASSERT_EQ(image->GetCount(), 1);
            EXPECT_EQ(page->ListModel()->Count(), 1);
            EXPECT_EQ(wordsOf(), words);
            EXPECT_EQ(static_cast<TBlockMapping*>(image->GetEntry(0))->GetDestination(), 13);
            EXPECT_EQ(maps->RegisterUsage(source), ruBlockOutput) << "the write's registers are still marked";
            EXPECT_EQ(RowTexts(*page, 0), row);
        }

    ASSERT_TRUE(Window->Tree->SelectNode(Window->Tree->FindNodeOfUnit(UnitNamed(QStringLiteral("Line Master")))));
    EXPECT_EQ(ReadFileBytes(image->GetFileName()), stored);
    TestPrompt().Clear();
    ASSERT_NO_FATAL_FAILURE(LeaveAndReopen(QStringLiteral("Line Master")));
    page = ShowBlockMappings(QStringLiteral("Line Master"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ListModel()->Count(), 1);
    EXPECT_EQ(RowTexts(*page, 0), row);
    EXPECT_TRUE(TestPrompt().Texts().filter(QStringLiteral("POLL")).isEmpty())
        << TestPrompt().Texts().join(u'\n').toStdString();
}

// The legacy project's 240-C "Control Room" and its block mappings.
class LegacyBlockMappings : public BlockMappingRoutes
{
protected:
    QString Fixture() const override { return QStringLiteral("legacy"); }
};

// A block mapping to a unit known only by its address ("Unknown Unit"):
// edited, the dialog shows the address and the destination register stored,
// and Apply without a change keeps both, in the file and after a reopen. A
// destination register left empty is refused, never stored.
TEST_F(LegacyBlockMappings, AMappingToAnUnknownUnitShowsAndKeepsItsStoredRegister)
{
    TConfigImagePage* page = ShowBlockMappings(QStringLiteral("Control Room"));
    ASSERT_NE(page, nullptr);
    TUserConfig* image = page->CurrentImage();
    ASSERT_EQ(image->GetCount(), 0);
    const auto addressField = [](TUserCfgAdd_Form& form) {
        return form.findChild<QLineEdit*>(QStringLiteral("BM_DestUnit_Edit"));
    };
    TScriptedModal modal;
    modal.Expect<TUserCfgAdd_Form>([&](TUserCfgAdd_Form& form) {
        form.BMCommand()->setCurrentIndex(TBlockMapping::WriteWords);
        ChooseDestination(form, QStringLiteral("Unknown Unit"));
        QTest::keyClicks(addressField(form), QStringLiteral("44"));
        QTest::keyClicks(form.DestIO(), QStringLiteral("50"));
        EXPECT_TRUE(Apply(form)) << TestPrompt().Texts().join(u'\n').toStdString();
    });
    page->AddSerialMapping_BitBtn->click();
    ASSERT_TRUE(modal.ScriptUsedUp());
    ASSERT_EQ(image->GetCount(), 1);

    // Edit, then Apply as the dialog shows the mapping.
    const auto editUnchanged = [&](TConfigImagePage& shown) {
        QStringList fields;
        modal.Expect<TUserCfgAdd_Form>([&](TUserCfgAdd_Form& form) {
            fields = {addressField(form)->text(), form.DestIO()->text()};
            EXPECT_TRUE(Apply(form)) << TestPrompt().Texts().join(u'\n').toStdString();
        });
        ClickRow(shown, 0);
        shown.Edit_SerialMapping_BitBtn->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
        return fields;
    };
    const QStringList stored = {QStringLiteral("44"), QStringLiteral("50")};
    EXPECT_EQ(editUnchanged(*page), stored);
    auto* entry = dynamic_cast<TBlockMapping*>(image->GetEntry(0));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetDestination(), 44);
    EXPECT_EQ(entry->GetDestRegister(), 50);
    EXPECT_EQ(RowTexts(*page, 0).at(4), QStringLiteral("I/O Reg 50"));

    const QString file = image->GetFileName();
    const quint16 unitWord = image->GetUnitWord();
    ASSERT_NO_FATAL_FAILURE(LeaveAndReopen(QStringLiteral("Control Room")));
    // The count, then the entry: its destination register is its word 1.
    const std::optional<QList<quint16>> words = StoredRecordWords(file, 0, unitWord);
    ASSERT_TRUE(words && words->size() == 1 + 8);
    EXPECT_EQ(words->at(1 + 1), 50);
    page = ShowBlockMappings(QStringLiteral("Control Room"));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->ListModel()->Count(), 1);
    EXPECT_EQ(editUnchanged(*page), stored);
    EXPECT_EQ(RowTexts(*page, 0).at(4), QStringLiteral("I/O Reg 50"));

    // No register: refused with its message; the dialog stays open.
    bool applied = true;
    modal.Expect<TUserCfgAdd_Form>([&](TUserCfgAdd_Form& form) {
        form.BMCommand()->setCurrentIndex(TBlockMapping::WriteWords);
        ChooseDestination(form, QStringLiteral("Unknown Unit"));
        QTest::keyClicks(addressField(form), QStringLiteral("45"));
        TestPrompt().Clear();
        applied = Apply(form);
    });
    page->AddSerialMapping_BitBtn->click();
    ASSERT_TRUE(modal.ScriptUsedUp());
    EXPECT_FALSE(applied);
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Invalid I/O Register.")});
    EXPECT_EQ(page->CurrentImage()->GetCount(), 1);
}

} // namespace
} // namespace tarvix::test
