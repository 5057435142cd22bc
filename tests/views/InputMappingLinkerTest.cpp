// The "Mapping Linker" dialog over an unknown input mapping of an N8 unit:
// the source units an address or ID reference names, the failures, the
// source I/O choices and the legacy mapping it creates.

#include "TreeTestSupport.h"

#include "foundation/core/Exceptions.h"
#include "legacy/LegacyServices.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/units/UnitsN8.h"
#include "views/ViewsServices.h"
#include "views/n8/destinations/InputMappingLinkerForm.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <optional>

using namespace tarvix::test;

namespace {

// What a source unit's mapping list was asked to add.
struct TAddedIOMapping
{
    QString Source;
    QStringList Repeaters;
    // The ID of the unit that receives the value, not its address.
    QString DestinationRef;
    QString DestinationIO;
};

// The record lives in the fixture and not in the list, so the test can read it whatever becomes of
// the unit's own list.
class TRecordingMapList : public TFakeMapList
{
public:
    explicit TRecordingMapList(QList<TAddedIOMapping>* added) : FAdded(added) {}
    TMapping* AddIOMapping(const QString& sourceIOName, const QStringList& repeaters, const QString& destinationRef,
                           const QString& destinationIOName, bool) override
    {
        FAdded->append({sourceIOName, repeaters, destinationRef, destinationIOName});
        // No mapping is built. The dialog has to cope with null here and still link the incoming
        // mapping.
        return nullptr;
    }

private:
    QList<TAddedIOMapping>* FAdded;
};

class TInputMappingLinkerTest : public TN8ProjectTest
{
protected:
    void SetUp() override
    {
        // The view classes are registered before the base sets up the project and stay until after
        // its teardown.
        FViews.emplace();
        RegisterViewClasses(*FViews);
        TN8ProjectTest::SetUp();
        TTestUnitParts parts;
        parts.Maps = [this](TUnit&) { return std::make_unique<TRecordingMapList>(&Added); };
        // The legacy I/O points of the unit type.
        parts.IOList = [](TUnit& unit, bool newUnit) { return CreateLegacyIOList(unit, newUnit); };
        // Installed before AddN8, so the unit is built with the recording list and the legacy I/O
        // points. The optional lets TearDown end the installation at a chosen moment.
        FParts.emplace(TestUnitParts(), parts);
        Unit = AddN8(12);
        // A fatal failure in SetUp keeps the test body from running, so the tests use Unit without
        // checking it.
        ASSERT_NE(Unit, nullptr);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the project goes first, while the test parts and view classes it
        // was built with are still installed.
        TN8ProjectTest::TearDown();
        FParts.reset();
        FViews.reset();
    }
    // An unknown input mapping of the N8 unit from the source reference,
    // its legacy register 7, along no repeaters.
    TMappingV1Incoming* Incoming(const QString& source)
    {
        TMappingsV1Incoming* list = Unit->GetMappings()->GetLegacyIncoming();
        auto made = std::make_unique<TMappingV1Incoming>(list);
        // The plain pointer is taken before the move; from then on the list owns the mapping, and
        // the pointer is valid while the list keeps it.
        TMappingV1Incoming* mapping = made.get();
        list->Add(std::move(made));
        mapping->Assign(source, {QStringLiteral("-1")}, 40001, 7, 0);
        return mapping;
    }
    // Gives null when the unit could not be added, so callers check the result before using it.
    TUnit* Radio(int address, const QString& name)
    {
        TUnit* unit = Add(QStringLiteral("RADIO"), address);
        if (unit)
            unit->SetUnitName(name);
        return unit;
    }
    static QStringList Items(const QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts.append(list->item(i)->text());
        return texts;
    }

    QList<TAddedIOMapping> Added;
    TUnitN8* Unit = nullptr;

private:
    std::optional<TServiceScope> FViews;
    std::optional<TScopedInstall<TTestUnitParts>> FParts;
};

TEST_F(TInputMappingLinkerTest, ReferencesNameTheirSourceUnitsOrFail)
{
    TUnit* first = Radio(5, QStringLiteral("West Pump"));
    TUnit* second = Radio(6, QStringLiteral("East Pump"));
    ASSERT_TRUE(first && second);
    // Both radios now share address 5, which makes "#5" ambiguous. They are added at different
    // addresses and brought together only here.
    second->SetAddressText(QStringLiteral("5"));
    struct TCase
    {
        QString Source;
        QStringList Units; // listed; empty: the failure
        QString Failure;
    };
    // A leading "#" marks an address, anything else a unit ID. The ID of the first radio lists the
    // second as well, because the list shows the units at the same address.
    const TCase cases[] = {
        {QStringLiteral("#5"), {QStringLiteral("West Pump"), QStringLiteral("East Pump")}, QString()},
        {first->GetUnitID(), {QStringLiteral("West Pump"), QStringLiteral("East Pump")}, QString()},
        {QStringLiteral("#77"), {}, QStringLiteral("No source unit with address #77 could be found")},
        {QStringLiteral("GONE"), {}, QStringLiteral("No source unit with ID GONE could be found")},
    };
    for (const TCase& step : cases) {
        SCOPED_TRACE(step.Source.toStdString());
        // The form is built without failing; the reference is resolved in LoadView, which is where
        // the exception comes from.
        TForm_ViewInputMappingLinker form(nullptr, Incoming(step.Source));
        if (!step.Failure.isEmpty()) {
            // Caught by hand because the message text is compared, not just the type.
            try {
                form.LoadView();
                ADD_FAILURE() << "no failure";
            } catch (const Exception& error) {
                EXPECT_EQ(error.Message(), step.Failure);
            }
            continue;
        }
        form.LoadView();
        EXPECT_EQ(Items(form.SourceUnit_ListView), step.Units);
        EXPECT_FALSE(form.Locked());
        // An ID reference selects its unit; an address reference none.
        EXPECT_EQ(form.ChosenUnit(), step.Source.startsWith(u'#') ? nullptr : first);
    }
}

TEST_F(TInputMappingLinkerTest, ASourceIOChosenCreatesTheLegacyMappingAndLinks)
{
    TUnit* source = Radio(5, QStringLiteral("West Pump"));
    ASSERT_NE(source, nullptr);
    TMappingV1Incoming* mapping = Incoming(QStringLiteral("#5"));
    TForm_ViewInputMappingLinker form(nullptr, mapping);
    form.LoadView();
    // OK needs both a source unit and a source I/O. It is checked here with neither chosen, again
    // with the unit alone, and last with both.
    EXPECT_FALSE(form.BitBtn_OK->isEnabled());
    // Choosing the row fills the unit's edit box and the I/O list at once, so the checks below
    // need no waiting.
    form.SourceUnit_ListView->setCurrentRow(0);
    EXPECT_EQ(form.SourceUnit_Edit->text(), QStringLiteral("West Pump"));
    // No gateway: no "Select I/O Register" entry, no "...".
    EXPECT_FALSE(Items(form.ListView_SourceInput).contains(QStringLiteral("Select I/O Register")));
    EXPECT_FALSE(form.OrigImage_SpeedButton->isEnabled());
    ASSERT_GT(form.ListView_SourceInput->count(), 0) << "the unit's registers";
    EXPECT_FALSE(form.BitBtn_OK->isEnabled());
    form.ListView_SourceInput->setCurrentRow(0);
    EXPECT_EQ(form.SourceInput_Edit->text(), form.ListView_SourceInput->item(0)->text());
    ASSERT_TRUE(form.BitBtn_OK->isEnabled());

    // click() runs the handler before it returns, so the recorded call can be read on the next
    // line.
    form.BitBtn_OK->click();
    ASSERT_EQ(Added.size(), 1);
    EXPECT_TRUE(Added.first().Repeaters.isEmpty()) << "a \"-1\" route is no path";
    // Legacy register 7 (counted from 0) is the legacy unit's "#8", as the
    // N8 unit names it for a mapping the legacy unit makes itself.
    EXPECT_EQ(Added.first().DestinationIO, QStringLiteral("#8"));
    // The destination is the N8 unit that holds the unknown mapping; the call itself goes to the
    // source unit's list.
    EXPECT_EQ(Added.first().DestinationRef, Unit->GetUnitID());
    EXPECT_FALSE(Added.first().Source.isEmpty());
    // Linking replaces the address reference "#5" with the ID of the chosen unit.
    EXPECT_EQ(mapping->GetSourceText(), source->GetUnitID());
}

TEST_F(TInputMappingLinkerTest, AGatewaySourceOffersTheRegisterSelector)
{
    TUnit* gateway = Add(QStringLiteral("GATE"), 8);
    ASSERT_NE(gateway, nullptr);
    ASSERT_TRUE(gateway->IsType240C());
    // The reference is an ID, so LoadView selects the gateway itself and fills the I/O list
    // without a row being chosen.
    TForm_ViewInputMappingLinker form(nullptr, Incoming(gateway->GetUnitID()));
    form.LoadView();
    ASSERT_EQ(form.ChosenUnit(), gateway);
    ASSERT_GT(form.ListView_SourceInput->count(), 0);
    EXPECT_EQ(form.ListView_SourceInput->item(0)->text(), QStringLiteral("Select I/O Register"));
    EXPECT_TRUE(form.OrigImage_SpeedButton->isEnabled());
    // The selector entry is only offered, not chosen, so there is no source I/O yet.
    EXPECT_FALSE(form.BitBtn_OK->isEnabled());
}

TEST_F(TInputMappingLinkerTest, AUnitAtAVirtualAddressKeepsItsSource)
{
    TUnit* source = Radio(100, QStringLiteral("Virtual"));
    ASSERT_NE(source, nullptr);
    // The address is set again only if adding the unit gave it another one; the lock tested below
    // depends on address 100.
    if (source->GetAddress() != 100)
        source->SetAddressText(QStringLiteral("100"));
    TForm_ViewInputMappingLinker form(nullptr, Incoming(source->GetUnitID()));
    form.LoadView();
    // At address 5 an ID reference leaves the list free to change; at 100 the form is locked, with
    // the unit still chosen.
    EXPECT_TRUE(form.Locked());
    EXPECT_FALSE(form.SourceUnit_ListView->isEnabled());
    EXPECT_EQ(form.SourceUnit_ListView->toolTip(), TForm_ViewInputMappingLinker::LockedHint);
    EXPECT_EQ(form.ChosenUnit(), source);
}

} // namespace
