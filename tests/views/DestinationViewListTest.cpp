// The destination list of the mapping editors: the entry rows, the units
// sorted by name with their interface rows, and the caller's filters.

#include "FrameTestSupport.h"
#include "TreeTestSupport.h"

#include "n8model/units/UnitsN8.h"
#include "views/ViewsServices.h"
#include "views/dialogs/DestinationRows.h"
#include "views/dialogs/UnitViewList.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <optional>

using namespace tarvix::test;

namespace {

class TDestinationViewListTest : public TN8ProjectTest
{
protected:
    void SetUp() override
    {
        FViews.emplace();
        RegisterViewClasses(*FViews);
        TN8ProjectTest::SetUp();
        // In list order: a mesh unit (radio and Ethernet), a plain N8 unit
        // (Ethernet only) and a unit without IP interfaces. Sorted by name
        // with upper case first: Alpha, Zulu, mesh.
        Mesh = AddN8M(13);
        Plain = AddN8(12);
        Bare = Add(QStringLiteral("Other"), 14);
        ASSERT_TRUE(Mesh && Plain && Bare);
        Mesh->SetUnitName(QStringLiteral("mesh"));
        Plain->SetUnitName(QStringLiteral("Alpha"));
        Bare->SetUnitName(QStringLiteral("Zulu"));
    }
    void TearDown() override
    {
        Rows.clear();
        TN8ProjectTest::TearDown();
        FViews.reset();
    }
    // Each row as "<kind> <unit name>" (kind numbers of TDestinationKind).
    static QStringList Describe(const QList<TListViewDestination*>& rows)
    {
        QStringList texts;
        for (const TListViewDestination* row : rows)
            texts.append(QString::number(row->GetDestinationKind()) + u' ' +
                         (row->GetUnit() ? row->GetUnit()->GetUnitName() : QString()));
        return texts;
    }

    TUnit* Mesh = nullptr;
    TUnit* Plain = nullptr;
    TUnit* Bare = nullptr;
    std::vector<TListViewItemPtr> Rows;

private:
    std::optional<TServiceScope> FViews;
};

TEST_F(TDestinationViewListTest, EntryRowsThenUnitsByNameWithTheirInterfaces)
{
    struct TCase
    {
        const char* Name;
        TDestinationRowKinds Kinds;
        QStringList Rows;
    };
    const TCase cases[] = {
        {"units only", {false, false, true, 0}, {"3 Alpha", "3 Zulu", "3 mesh"}},
        {"entries and all interfaces",
         {true, true, true, dnRadio | dnEthernet},
         {"1 ", "2 ", "3 Alpha", "5 Alpha", "3 Zulu", "3 mesh", "4 mesh", "5 mesh"}},
        {"radio interfaces, no unit rows", {false, true, false, dnRadio}, {"2 ", "4 mesh"}},
        {"address entry, Ethernet",
         {true, false, true, dnEthernet},
         {"1 ", "3 Alpha", "5 Alpha", "3 Zulu", "3 mesh", "5 mesh"}},
    };
    QObject owner;
    for (const TCase& step : cases) {
        SCOPED_TRACE(step.Name);
        const size_t before = Rows.size();
        TUnitViewList list = BuildDestinationViewList(Units, &owner, Plain, step.Kinds, Rows);
        EXPECT_EQ(Describe(list.Rows), step.Rows);
        EXPECT_EQ(Rows.size() - before, size_t(list.Count())) << "every row is handed to the caller";
        EXPECT_EQ(list.Unit, Plain);
        EXPECT_FALSE(list.IncludeEmpty || list.ExcludedUnit || list.ExcludeBroadcastGroups);
    }
    EXPECT_EQ(Describe(BuildDestinationViewList(nullptr, &owner, nullptr, {true, false, true, 3}, Rows).Rows),
              QStringList{"1 "});
}

TEST_F(TDestinationViewListTest, TheCallersFiltersDecideWhatTheComboOffers)
{
    QObject owner;
    TUnitViewList list = BuildDestinationViewList(Units, &owner, Plain, {true, false, true, dnEthernet}, Rows);
    QComboBox combo;
    combo.setEditable(true);
    list.OwnCombo = &combo;
    list.IncludeEmpty = true;
    list.ExcludedUnit = Mesh;
    list.FillOwnCombo();
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items.append(combo.itemText(i));
    // The empty item, the address entry (no unit, always offered), Alpha's
    // unit and Ethernet rows and Zulu; nothing of the excluded mesh unit.
    const QStringList expected{QString(), list.Rows[0]->GetDataText(0, 1), QStringLiteral("Alpha"),
                               list.Rows[2]->GetDataText(2, 1), QStringLiteral("Zulu")};
    EXPECT_EQ(items, expected);
    EXPECT_EQ(TListViewDestination::OfComboItem(&combo, 1), list.Rows[0]);
    EXPECT_EQ(FindDestinationItem(&combo, Plain->GetUnitID(), true, QString()), 2);
    EXPECT_EQ(FindDestinationItem(&combo, Mesh->GetUnitID(), true, QString()), -1);
}

} // namespace
