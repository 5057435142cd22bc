// The "Broadcast unit configuration" dialog over an N8 project with two
// broadcast groups: the group the unit's reference names opens selected,
// "Disable Broadcasts to this unit" greys the list and gives the choice
// back, and OK stores the choice in the project file.
#include "n8model/N8UnitTestSupport.h"

#include "n8model/units/UnitsN8.h"
#include "views/n8/BroadcastUnitSelectorForm.h"
#include "views/tables/RowListModel.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace tarvix::test;

// Builds a project with one N8 unit and the broadcast groups 5 and 9, which the dialog lists in
// that order, so row 0 is group 5 and row 1 is group 9. The tests set the unit's reference, open
// the dialog on it and drive the dialog's own widgets.
class TBroadcastSelectorTest : public TN8ProjectTest
{
protected:
    void SetUp() override
    {
        TN8ProjectTest::SetUp();
        Unit = AddN8(12);
        ASSERT_NE(Unit, nullptr);
        Group5 = Unit->CreateBroadcastGroup(5);
        Group9 = Unit->CreateBroadcastGroup(9);
        ASSERT_NE(Group5, nullptr);
        ASSERT_NE(Group9, nullptr);
    }
    // The selected row's address text; empty for none.
    static QString Selected(const TForm_ViewUnitBroadcastUnitSelector& form)
    {
        const QModelIndexList rows = form.ListView_Units->selectionModel()->selectedRows();
        // selectedRows gives the index in column 0 of each selected row, and that column holds the
        // unit address.
        return rows.isEmpty() ? QString() : rows.first().data().toString();
    }
    static void Pick(TForm_ViewUnitBroadcastUnitSelector& form, int row)
    {
        // The choice goes through the selection model, as a user's would. ClearAndSelect drops the
        // former row, and Rows selects the whole row, without which selectedRows would not report
        // it.
        form.ListView_Units->selectionModel()->setCurrentIndex(form.ListView_Units->Model()->index(row, 0),
                                                               QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows);
    }

    TUnitN8* Unit = nullptr;
    TUnitBase* Group5 = nullptr;
    TUnitBase* Group9 = nullptr;
};

TEST_F(TBroadcastSelectorTest, TheUnitsReferenceChoosesTheRowAndOKNeedsAChoice)
{
    // A reference can be written as "#" and the address or as the group's unit ID. An address
    // without a group, an unknown ID and a blank reference each leave the list without a
    // selection.
    const struct
    {
        QString Reference;
        QString Selected;
    } cases[] = {
        {QStringLiteral("#5"), QStringLiteral("5")}, {QStringLiteral("#9"), QStringLiteral("9")},
        {Group9->GetUnitID(), QStringLiteral("9")},  {QStringLiteral("#40"), QString()},
        {QStringLiteral("{gone}"), QString()},       {QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Reference.toStdString());
        Unit->SetBroadcastAddressRef(c.Reference);
        // The form is made anew in each round, after the reference is set, because the test
        // expects the opening selection to come from it.
        TForm_ViewUnitBroadcastUnitSelector form(nullptr, Unit);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Broadcast unit configuration"));
        TRowListModel& rows = *form.ListView_Units->Model();
        ASSERT_EQ(rows.Count(), 2);
        EXPECT_EQ(rows.ColumnCaption(0), QStringLiteral("Unit Address"));
        EXPECT_EQ(rows.Caption(0), QStringLiteral("5"));
        EXPECT_EQ(rows.SubItem(0, 0), Group5->GetUnitName());
        EXPECT_EQ(rows.ImageIndex(1), 3);
        EXPECT_EQ(Selected(form), c.Selected);
        EXPECT_FALSE(form.CheckBox_DisableBroadcasts->isChecked()) << "never set from the unit";
        EXPECT_EQ(form.Button_OK->isEnabled(), !c.Selected.isEmpty());
        // In the last three cases OK starts disabled, so this pick shows that choosing a row is
        // enough to enable it.
        Pick(form, 1);
        EXPECT_TRUE(form.Button_OK->isEnabled());
    }
}

TEST_F(TBroadcastSelectorTest, DisablingGreysTheListAndGivesTheChoiceBack)
{
    Unit->SetBroadcastAddressRef(QStringLiteral("#5"));
    TForm_ViewUnitBroadcastUnitSelector form(nullptr, Unit);
    // The pick differs from the stored reference, so the row that comes back at the end tells a
    // remembered choice (9) from one read again from the unit (5).
    Pick(form, 1);
    form.CheckBox_DisableBroadcasts->click();
    EXPECT_FALSE(form.ListView_Units->isEnabled());
    EXPECT_EQ(Selected(form), QString());
    // With broadcasts disabled OK needs no row, since storing no group is then a complete answer.
    EXPECT_TRUE(form.Button_OK->isEnabled());
    form.CheckBox_DisableBroadcasts->click();
    EXPECT_TRUE(form.ListView_Units->isEnabled());
    EXPECT_EQ(Selected(form), QStringLiteral("9")) << "the choice made before ticking";
    EXPECT_TRUE(form.Button_OK->isEnabled());
}

TEST_F(TBroadcastSelectorTest, OKStoresTheChoiceInTheProjectFile)
{
    // Name and ID are kept as text because the project is reopened in the loop. After that the
    // unit is looked up by name again, and the fixture's pointers are no longer used.
    const QString unitName = Unit->GetUnitName();
    const QString group9 = Group9->GetUnitID();
    struct TCase
    {
        const char* What;
        bool Disable;
        QString Stored;
    };
    // The group is stored by its unit ID, not as "#9"; disabling stores a blank reference.
    const TCase cases[] = {{"broadcasts disabled", true, QString()}, {"the second group", false, group9}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        auto* unit = dynamic_cast<TUnitN8*>(ByName(unitName));
        ASSERT_NE(unit, nullptr);
        // Each round starts from "#5", which is neither expected result, so an OK that stored
        // nothing would be noticed.
        unit->SetBroadcastAddressRef(QStringLiteral("#5"));
        int result = 0;
        {
            // The form lives in its own block so that it is gone before the project it works on is
            // reopened.
            TForm_ViewUnitBroadcastUnitSelector form(nullptr, unit);
            if (c.Disable)
                form.CheckBox_DisableBroadcasts->click();
            else
                Pick(form, 1);
            // The page's broadcast group command opens the selector.
            InCommand([&] { form.Button_OK->click(); });
            result = form.result();
        }
        EXPECT_EQ(result, mrOk);
        EXPECT_EQ(unit->GetBroadcastAddressRef(), c.Stored);
        // Stops the test if reopening fails, as the lookup below would have no project to search.
        ASSERT_NO_FATAL_FAILURE(Reopen());
        auto* reopened = dynamic_cast<TUnitN8*>(ByName(unitName));
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(reopened->GetBroadcastAddressRef(), c.Stored);
    }
}

TEST_F(TBroadcastSelectorTest, CancelChangesNothingAndNoUnitMeansNoChoice)
{
    Unit->SetBroadcastAddressRef(QStringLiteral("#5"));
    {
        TForm_ViewUnitBroadcastUnitSelector form(nullptr, Unit);
        // A different row is picked first, so that Cancel has a change to discard.
        Pick(form, 1);
        form.Button_Cancel->click();
        EXPECT_EQ(form.result(), mrCancel);
    }
    EXPECT_EQ(Unit->GetBroadcastAddressRef(), QStringLiteral("#5"));

    // Without a unit the dialog still opens, with an empty list and therefore with OK disabled.
    TForm_ViewUnitBroadcastUnitSelector none(nullptr, nullptr);
    EXPECT_EQ(none.ListView_Units->Model()->Count(), 0);
    EXPECT_FALSE(none.Button_OK->isEnabled());
}

} // namespace
