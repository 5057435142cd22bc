// The registers of a unit: the restriction tables every unit hands out, the
// register lookups answered by an N8 I/O list or a legacy I/O list, and the
// I/O selector.
#include "UnitTestSupport.h"

#include "foundation/services/Prompt.h"
#include "project/units/IORegisterTypes.h"

using namespace tarvix::test;

namespace {

// Tests how a unit answers questions about its I/O registers: which address ranges it hands out,
// what it knows about a register, and how a selector form lets the user pick one. Fake lists and a
// fake form sit behind the unit, giving scripted answers and recording some of the calls, so the
// tests can tell where an answer came from and in what order the form was set up. The form keeps
// its records in static members, which the selector fixture resets before each test. An N8 list,
// once set, takes precedence over a legacy list.
TIOAddressRestrictionRange Range(qint32 first, qint32 last, quint8 dataType, quint8 direction, const QString& name)
{
    TIOAddressRestrictionRange range;
    range.First = first;
    range.Last = last;
    range.DataType = dataType;
    range.Direction = direction;
    range.Name = name;
    return range;
}

// BlockRegister starts out equal to the register itself; Legacy overwrites it with -1 afterwards.
TIORegisterDescription Described(int reg, const QString& name, quint8 type)
{
    TIORegisterDescription description;
    description.Register = reg;
    description.BlockRegister = reg;
    description.Name = name;
    description.IOType = type;
    description.RegistersPerValue = 1;
    return description;
}

// A register map with bit, word and general ranges of every direction.
TIOAddressRestrictionRangeArray RegisterMap()
{
    // The order matters: one test picks entries 0 to 2 by position, and the filter test expects
    // the first addresses in this sequence.
    return {
        Range(1, 3000, ioDataBit, ioDirectionOutput, QStringLiteral("Digital Outputs")),
        Range(5001, 5100, ioDataBit, ioDirectionAny, QStringLiteral("Bits either way")),
        Range(10001, 12500, ioDataBit, ioDirectionInput, QStringLiteral("Digital Inputs")),
        Range(30001, 32500, ioDataWord, ioDirectionInput, QStringLiteral("Analogue Inputs")),
        Range(40001, 42500, ioDataWord, ioDirectionOutput, QStringLiteral("Analogue Outputs")),
        Range(50000, 50010, ioDataAny, ioDirectionAny, QStringLiteral("Anything")),
    };
}

// An N8 I/O list that answers from a few registers and records the lists of
// ranges asked for.
class TFakeN8IOList : public TObjectBasic, public IUnitIORegisters
{
public:
    // QMap iterates in key order, so descriptions come out by rising address whatever the order of
    // insertion.
    QMap<int, TIORegisterDescription> Registers;
    TIOAddressRestrictionRangeArray Map = RegisterMap();
    // Mutable because the lookups that record into these lists are const in the interface.
    mutable QList<int> RangeListsAsked;
    mutable QList<int> SubUnitsAsked;

    TIORegisterDescription GetRegisterDescription(int address) const override
    {
        if (Registers.contains(address))
            return Registers.value(address);
        // An unknown address still gets a description that carries the address, only with no name
        // and no type. That differs from a cleared description, whose Register is -1, and
        // RegisterByReference relies on the difference.
        TIORegisterDescription none = Described(address, QString(), IOTypeNone);
        return none;
    }
    TIORegisterDescriptionArray GetSubUnitRegisterDescriptions(int subUnit,
                                                               const TIOTypeBroadArray& kinds) const override
    {
        SubUnitsAsked.append(subUnit);
        TIORegisterDescriptionArray found;
        for (TIOTypeBroad kind : kinds)
            for (const TIORegisterDescription& description : Registers)
                if ((kind == TIOTypeBroad::tIOB_DigOut) == (description.IOType == 3))
                    found.append(description);
        return found;
    }
    QString GetRegisterName(int address) const override
    {
        // The prefix sets this name apart from the default name, so a test notices if a unit mixes
        // up the two lookups.
        return Registers.contains(address) ? QStringLiteral("User ") + Registers.value(address).Name : QString();
    }
    QString GetDefaultRegisterName(int address) const override { return Registers.value(address).Name; }
    // A known register counts 2 although its description says 1 register per value, so the number
    // can be traced to this method. The 0 for an unknown one is also distinct from the -1 a unit
    // gives without any list.
    int GetRegisterCount(int address) const override { return Registers.contains(address) ? 2 : 0; }
    bool FindAddressRange(int address, TIOAddressRestrictionRange& range) const override
    {
        // Both ends of a range belong to it and the first match wins. On a miss the caller's range
        // is not written.
        for (const TIOAddressRestrictionRange& candidate : Map)
            if (candidate.First <= address && address <= candidate.Last) {
                range = candidate;
                return true;
            }
        return false;
    }
    TIOAddressRestrictionRangeArray GetAddressRanges(int list) const override
    {
        RangeListsAsked.append(list);
        // Only the full list has ranges here; a request for another list is still recorded but
        // comes back empty.
        return list == IORegisterListFull ? Map : TIOAddressRestrictionRangeArray();
    }
};

std::unique_ptr<TFakeN8IOList> N8ListWithRegisters()
{
    auto list = std::make_unique<TFakeN8IOList>();
    // Type 3 makes register 1 a digital output for the filter in GetSubUnitRegisterDescriptions;
    // type 4 puts register 30001 with all other kinds.
    list->Registers.insert(1, Described(1, QStringLiteral("DO1"), 3));
    list->Registers.insert(30001, Described(30001, QStringLiteral("AI1"), 4));
    return list;
}

// A legacy I/O list with I/O at two addresses and one named point.
class TRegisterIOList : public TFakeIOList
{
public:
    TIORegisterDescription DescribeRegisterOfIOName(const QString& name) const override
    {
        // DIN1 is the only name known, and it leads to the same description as address 5. Other
        // names give a cleared description.
        return name == QStringLiteral("DIN1") ? Legacy(5, QStringLiteral("Digital In 1"), 0) : TIORegisterDescription();
    }
    TIORegisterDescription DescribeRegisterAtAddress(int address) const override
    {
        switch (address) {
        case 5:
            return Legacy(5, QStringLiteral("Digital In 1"), 0);
        case 9:
            return Legacy(9, QStringLiteral("Digital Out 1"), 3);
        default:
            return {};
        }
    }
    TIORegisterDescriptionArray GetRegisterDescriptions(const TIOTypeBroadArray& kinds) const override
    {
        TIORegisterDescriptionArray found;
        // Outputs are added before inputs whatever the order of the kinds asked for, which is why
        // the tests expect 9 before 5.
        if (kinds.contains(TIOTypeBroad::tIOB_DigOut))
            found.append(DescribeRegisterAtAddress(9));
        if (kinds.contains(TIOTypeBroad::tIOB_DigIn))
            found.append(DescribeRegisterAtAddress(5));
        return found;
    }
    // An unknown address yields a cleared description, so its caption is empty.
    QString GetCaptionAtAddress(int address) const override { return DescribeRegisterAtAddress(address).Name; }
    QString GetCaptionAtAddress2(int address) const override
    {
        // A text of its own shows which of the two caption lookups a unit used: the tests expect
        // this one as the default register name of 5.
        return address == 5 ? QStringLiteral("Second caption") : QString();
    }
    // The 2 at address 9 is the number the legacy test expects as Register9Count.
    int GetImageIndexAtAddress(int address) const override { return address == 9 ? 2 : -1; }

private:
    static TIORegisterDescription Legacy(int address, const QString& caption, quint8 type)
    {
        TIORegisterDescription description = Described(address, caption, type);
        // Legacy entries have no block register, unlike those built by Described alone.
        description.BlockRegister = -1;
        return description;
    }
};

// The answers a unit gives about registers 1, 5, 9 and 30001.
struct TRegisterAnswers
{
    QString Register1Name;
    QString Register5Name;
    QString Register5DefaultName;
    int Register9Count = 0;
    QList<int> DescribedRegisters;
    bool RangeOf30001 = false;

    // The defaulted comparison covers every member, so a single EXPECT_EQ checks all the answers
    // at once, and a member added later is included without further work.
    friend bool operator==(const TRegisterAnswers&, const TRegisterAnswers&) = default;
};

TRegisterAnswers AnswersOf(const TUnitBase& unit)
{
    TRegisterAnswers answers;
    answers.Register1Name = unit.GetIORegisterName(1);
    answers.Register5Name = unit.GetIORegisterName(5);
    answers.Register5DefaultName = unit.GetIODefaultRegisterName(5);
    answers.Register9Count = unit.GetIORegisterCount(9);
    // Only the register numbers are kept, in the order received, so a change of order fails the
    // comparison too. Outputs are asked for before inputs.
    for (const TIORegisterDescription& description :
         unit.GetIORegisterDescriptions(0, {TIOTypeBroad::tIOB_DigOut, TIOTypeBroad::tIOB_DigIn}))
        answers.DescribedRegisters.append(description.Register);
    TIOAddressRestrictionRange range;
    answers.RangeOf30001 = unit.GetIORegisterRange(30001, range);
    return answers;
}

class UnitIORegisters : public TUnitTest
{
protected:
    void SetUp() override
    {
        TUnitTest::SetUp();
        // The unit starts without an N8 list. Tests that need one set it themselves, so the empty
        // answers can be checked first.
        Unit = TUnitBase::CreateWithOwner<TN8TestUnit>(&List);
        Unit->SetUnitName(QStringLiteral("Pump"));
    }

    std::unique_ptr<TUnitBase> Unit;
};

// ---- Restriction tables --------------------------------------------------------------------------

TIOAddressRestrictionRangeArray Filled(TIORestrictionBuilder builder)
{
    // A stale entry shows that the routine empties the table first.
    TIOAddressRestrictionRangeArray ranges{Range(7, 8, ioDataBit, ioDirectionInput, QStringLiteral("stale"))};
    // The builder has to clear the array itself; if it only appended, the stale entry would remain
    // at the front and the comparison would fail.
    builder(ranges);
    return ranges;
}

TEST_F(UnitIORegisters, EveryUnitHandsOutTheGeneralAndModbusTables)
{
    const TIOAddressRestrictionRangeArray general{
        Range(0, 65535, ioDataAny, ioDirectionAny, QStringLiteral("General IO"))};
    const TIOAddressRestrictionRangeArray modbus{
        Range(1, 9999, ioDataBit, ioDirectionOutput, QStringLiteral("Output Coils")),
        Range(10001, 19999, ioDataBit, ioDirectionInput, QStringLiteral("Input Bits")),
        Range(30001, 39999, ioDataWord, ioDirectionInput, QStringLiteral("Input Registers")),
        Range(40001, 49999, ioDataWord, ioDirectionOutput, QStringLiteral("Output Registers")),
    };
    std::unique_ptr<TTestUnit> legacyHolder;
    TTestUnit& legacy = Place(legacyHolder, QStringLiteral("Legacy"), {5}, true);
    // The casts give both pointers one type, which the braced list needs for its element type to
    // be deduced. The same expectations then hold for an N8 unit and a project unit.
    for (const TUnitBase* unit : {static_cast<const TUnitBase*>(Unit.get()), static_cast<const TUnitBase*>(&legacy)}) {
        SCOPED_TRACE(unit->GetUnitName().toStdString());
        const struct
        {
            const char* Name;
            TIORestrictionBuilder Builder;
            // A reference, not a copy: general and modbus are declared above and outlive the
            // table.
            const TIOAddressRestrictionRangeArray& Expected;
        } cases[] = {
            {"grid", unit->GetIOGridRestrictions(), general},
            {"write", unit->GetWriteRestrictions(), modbus},
            {"read", unit->GetReadRestrictions(), modbus},
            {"sensitivity blocks", unit->GetSensitivityBlockRestrictions(), general},
            {"update failure", unit->GetUpdateFailureRestrictions(), general},
            {"aux", unit->GetAuxRestrictions(), general},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Name);
            // Filled calls the builder, so a null one has to end the test here and not crash it.
            ASSERT_NE(c.Builder, nullptr);
            EXPECT_EQ(Filled(c.Builder), c.Expected);
        }
    }
}

TEST(IORestrictionRanges, FilterByDataTypeAndDirection)
{
    // A range marked ioDirectionAny passes whichever direction is asked for, so 5001 appears in
    // all three bit rows. Asking for ioDirectionAny in turn accepts ranges of every direction. The
    // range at 50000 has the type ioDataAny and passes only when all types are asked for; neither
    // bits nor words alone bring it in.
    const struct
    {
        const char* Name;
        TDataTypeArray Types;
        quint8 Direction;
        QList<qint32> Firsts;
    } cases[] = {
        {"bits to outputs", BitDataTypes(), ioDirectionOutput, {1, 5001}},
        {"bits either way", BitDataTypes(), ioDirectionAny, {1, 5001, 10001}},
        {"bits from inputs", BitDataTypes(), ioDirectionInput, {5001, 10001}},
        {"words to outputs", {ioDataWord}, ioDirectionOutput, {40001}},
        {"every type", AllDataTypes(), ioDirectionAny, {1, 5001, 10001, 30001, 40001, 50000}},
        {"no types", {}, ioDirectionAny, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QList<qint32> firsts;
        for (const TIOAddressRestrictionRange& range : FilterIORestrictionRanges(RegisterMap(), c.Types, c.Direction))
            firsts.append(range.First);
        EXPECT_EQ(firsts, c.Firsts);
    }
}

TEST_F(UnitIORegisters, AddressRestrictionsKeepTheBitRangesOfTheFullMap)
{
    EXPECT_TRUE(Unit->GetIOAddressRestrictions().isEmpty());
    EXPECT_TRUE(Unit->GetIOAddressRestrictionsAll().isEmpty());

    auto list = std::make_unique<TFakeN8IOList>();
    // SetN8IOList takes ownership, so the plain pointer is taken before the move to read the
    // records later. It is valid only while the unit keeps the list.
    TFakeN8IOList* io = list.get();
    Unit->SetN8IOList(std::move(list));
    const TIOAddressRestrictionRangeArray map = RegisterMap();
    // The first call keeps bit ranges that can be written, 1 and 5001. The second also keeps the
    // pure inputs at 10001. Word ranges and the one at 50000 are missing from both.
    EXPECT_EQ(Unit->GetIOAddressRestrictions(), TIOAddressRestrictionRangeArray({map.at(0), map.at(1)}));
    EXPECT_EQ(Unit->GetIOAddressRestrictionsAll(), TIOAddressRestrictionRangeArray({map.at(0), map.at(1), map.at(2)}));
    // Each call asks for the full list once; the two checks before the list was set left no
    // record.
    EXPECT_EQ(io->RangeListsAsked, QList<int>({IORegisterListFull, IORegisterListFull}));
}

// ---- Register lookups --------------------------------------------------------------------------------

TEST_F(UnitIORegisters, RegisterByReference)
{
    Unit->SetN8IOList(N8ListWithRegisters());
    const struct
    {
        QString Reference;
        int Register; // -1: the cleared description
    } cases[] = {
        {QStringLiteral("#1"), 1},
        {QStringLiteral("#30001"), 30001},
        // A register the list has no point at is still described by it.
        {QStringLiteral("#65535"), 65535},
        {QStringLiteral("#0"), 0},
        {QStringLiteral("#70000"), -1},
        {QStringLiteral("#-1"), -1},
        {QStringLiteral("#x"), -1},
        {QStringLiteral("#"), -1},
        // Names find nothing in the unit base.
        {QStringLiteral("DO1"), -1},
        {QStringLiteral("A"), -1},
        {QString(), -1},
    };
    // The cast to a reference throws if the unit holds another kind of list, so the loop never
    // runs against the wrong one.
    const TFakeN8IOList& io = dynamic_cast<const TFakeN8IOList&>(*Unit->GetN8IOList());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Reference.toStdString());
        // The expected value comes from the list itself, so #65535 must return its nameless
        // description with Register 65535, not a cleared one. Numbers from 0 to 65535 reach the
        // list; 70000, -1 and text that is no number do not.
        const TIORegisterDescription expected =
            c.Register < 0 ? TIORegisterDescription() : io.GetRegisterDescription(c.Register);
        EXPECT_EQ(Unit->GetIORegisterByRef(c.Reference), expected);
    }
}

TEST_F(UnitIORegisters, LookupsWithoutAnIOListGiveEmptyAnswers)
{
    const TIORegisterDescription cleared;
    EXPECT_EQ(cleared.Register, -1);
    EXPECT_EQ(cleared.IOType, IOTypeNone);
    EXPECT_EQ(Unit->GetIORegisterDescription(1), cleared);
    EXPECT_EQ(Unit->GetIORegisterByName(QStringLiteral("DO1")), cleared);
    // The register count is -1 here, where an N8 list that does not know the register would give
    // 0.
    EXPECT_EQ(AnswersOf(*Unit), (TRegisterAnswers{QString(), QString(), QString(), -1, {}, false}));
    // The range is filled beforehand to show that a failed lookup leaves the caller's value alone.
    TIOAddressRestrictionRange range = Range(1, 2, ioDataBit, ioDirectionInput, QStringLiteral("kept"));
    EXPECT_FALSE(Unit->GetIORegisterRange(1, range));
    EXPECT_EQ(range.Name, QStringLiteral("kept"));
}

TEST_F(UnitIORegisters, TheN8IOListAnswersTheLookups)
{
    Unit->SetN8IOList(N8ListWithRegisters());
    const TFakeN8IOList& io = dynamic_cast<const TFakeN8IOList&>(*Unit->GetN8IOList());
    EXPECT_EQ(Unit->GetIORegisterDescription(30001), io.Registers.value(30001));
    EXPECT_EQ(Unit->GetIORegisterName(1), QStringLiteral("User DO1"));
    EXPECT_EQ(Unit->GetIODefaultRegisterName(1), QStringLiteral("DO1"));
    EXPECT_EQ(Unit->GetIORegisterCount(1), 2);
    EXPECT_EQ(Unit->GetIORegisterDescriptions(1, {TIOTypeBroad::tIOB_DigOut}),
              TIORegisterDescriptionArray({io.Registers.value(1)}));
    // The sub-unit number reaches the list unchanged.
    EXPECT_EQ(io.SubUnitsAsked, QList<int>({1}));
    TIOAddressRestrictionRange range;
    // 30005 has no register entry but lies within 30001 to 32500. The answer depends on the range
    // map alone, and 20000 falls in the gap between 12500 and 30001.
    ASSERT_TRUE(Unit->GetIORegisterRange(30005, range));
    EXPECT_EQ(range.Name, QStringLiteral("Analogue Inputs"));
    EXPECT_FALSE(Unit->GetIORegisterRange(20000, range));
}

TEST_F(UnitIORegisters, ProjectUnitsAskTheirLegacyListUnlessTheyHaveAnN8List)
{
    // Starting from a copy of the current parts means that only the I/O list factory is replaced.
    TTestUnitParts parts = TestUnitParts().Get();
    parts.IOList = [](TUnit&, bool) { return std::make_unique<TRegisterIOList>(); };
    const TScopedInstall registerLists(TestUnitParts(), parts);
    std::unique_ptr<TTestUnit> holder;
    TTestUnit& unit = Place(holder, QStringLiteral("Legacy"), {5}, true);

    // Register 1 is unknown to the legacy list, so its name is empty. No range is found for 30001
    // either, although the list does describe registers.
    EXPECT_EQ(AnswersOf(unit),
              (TRegisterAnswers{
                  QString(), QStringLiteral("Digital In 1"), QStringLiteral("Second caption"), 2, {9, 5}, false}));
    EXPECT_EQ(unit.GetIORegisterByRef(QStringLiteral("#9")).Name, QStringLiteral("Digital Out 1"));
    EXPECT_EQ(unit.GetIORegisterByRef(QStringLiteral("DIN1")).Register, 5);
    EXPECT_EQ(unit.GetIORegisterByRef(QStringLiteral("DIN2")), TIORegisterDescription());
    EXPECT_EQ(unit.GetIORegisterByRef(QStringLiteral("#6")), TIORegisterDescription());

    // An N8 list answers instead, the legacy list left unasked.
    unit.SetN8IOList(N8ListWithRegisters());
    // All the answers change source together: register 5 loses its names, the count for 9 drops
    // from 2 to 0, and the range of 30001 is now found. There is no falling back to the legacy
    // list for what the N8 list does not know, as the lookup of DIN1 below confirms.
    EXPECT_EQ(AnswersOf(unit),
              (TRegisterAnswers{QStringLiteral("User DO1"), QString(), QString(), 0, {1, 30001}, true}));
    EXPECT_EQ(unit.GetIORegisterByRef(QStringLiteral("DIN1")), TIORegisterDescription());
    EXPECT_EQ(unit.GetIORegisterByRef(QStringLiteral("#1")).Name, QStringLiteral("DO1"));
}

TEST_F(UnitIORegisters, ProjectUnitsWithoutIOListsGiveEmptyAnswers)
{
    TTestUnit unit;
    // The rest of the test only means something if a unit made this way really has no legacy list,
    // so it stops here otherwise.
    ASSERT_EQ(unit.GetInputOutputs(), nullptr);
    EXPECT_EQ(AnswersOf(unit), (TRegisterAnswers{QString(), QString(), QString(), -1, {}, false}));
    EXPECT_EQ(unit.GetIORegisterByRef(QStringLiteral("#5")), TIORegisterDescription());
    EXPECT_EQ(unit.GetIORegisterByRef(QStringLiteral("DIN1")), TIORegisterDescription());
}

// ---- I/O selector -----------------------------------------------------------------------------------

// A selector that records how it was set up and answers as scripted.
class TFakeIOSelector : public IUnitIOSelectorForm
{
public:
    // Static, because SelectIO creates and destroys the form within one call. The test never holds
    // that object, and the records have to outlive it.
    static inline QStringList Calls;
    static inline int Result = mrOk;
    static inline int Chosen = 40007;
    static inline TUnitBase* Unit = nullptr;
    // Counts destructor runs, which shows whether the unit released the form or handed it on.
    static inline int Freed = 0;

    ~TFakeIOSelector() override { ++Freed; }
    int ShowModal() override
    {
        // Recorded like the set-up calls, so a test can check that the form is shown last. It
        // returns at once without opening a window.
        Calls.append(QStringLiteral("ShowModal"));
        return Result;
    }
    void SetIgnoreUsedRegisters(bool ignore) override { Calls.append(QStringLiteral("Ignore %1").arg(int(ignore))); }
    void SetAllowUsedRegisters(bool allow) override { Calls.append(QStringLiteral("Allow %1").arg(int(allow))); }
    void AddPagesForUnitRanges(const TDataTypeArray& dataTypes, int direction, int list) override
    {
        QStringList types;
        for (quint8 type : dataTypes)
            types.append(QString::number(type));
        // Types are joined by commas, then direction and list follow. Bits and words for outputs
        // on list L read "UnitPages 1,2 2 L".
        Calls.append(QStringLiteral("UnitPages %1 %2 %3").arg(types.join(QLatin1Char(','))).arg(direction).arg(list));
    }
    void AddPagesForRanges(const TIOAddressRestrictionRangeArray& ranges) override
    {
        QStringList pages;
        for (const TIOAddressRestrictionRange& range : ranges)
            pages.append(QStringLiteral("%1 %2..%3").arg(range.Name).arg(range.First).arg(range.Last));
        // One call makes one entry, however many ranges it holds. Separate calls per range would
        // therefore show up as extra entries.
        Calls.append(QStringLiteral("Pages ") + pages.join(QStringLiteral("; ")));
    }
    void SetCurrentAddress(int address) override { Calls.append(QStringLiteral("Current %1").arg(address)); }
    void SelectAddressAndCount(int address, int count) override
    {
        Calls.append(QStringLiteral("Select %1 %2").arg(address).arg(count));
    }
    int SelectedAddress() const override { return Chosen; }
};

class UnitIOSelector : public UnitIORegisters
{
protected:
    void SetUp() override
    {
        UnitIORegisters::SetUp();
        // Static values survive from one test to the next, so anything a test changes must be put
        // back here. A new static member needs its reset here as well.
        TFakeIOSelector::Calls.clear();
        TFakeIOSelector::Result = mrOk;
        TFakeIOSelector::Unit = nullptr;
        TFakeIOSelector::Freed = 0;
        TFakeIOSelector::Chosen = 40007;
    }

    // The I/O selector class, making the fake selector (or, `withoutForm`,
    // none).
    class TSelectorClass : public TFormViewClass
    {
    public:
        explicit TSelectorClass(bool withoutForm) : FWithoutForm(withoutForm) {}
        std::unique_ptr<IViewForm> CreateForObject(QObject*, TObjectBasic* object) const override
        {
            // Covers the case where a class is registered but makes no form, which callers must
            // treat like a missing class.
            if (FWithoutForm)
                return nullptr;
            // Notes which object the form was requested for, so a test can check that the unit
            // passed itself.
            TFakeIOSelector::Unit = TUnitBase::AsUnitBase(object);
            return std::make_unique<TFakeIOSelector>();
        }
        std::unique_ptr<IViewForm> CreateForListItem(QObject*, TObjectBase*, TObjectListBase*) const override
        {
            return nullptr;
        }

    private:
        bool FWithoutForm;
    };

    void InstallSelector(bool withoutForm = false)
    {
        // The registration holds a pointer to the class object, so it is dropped before emplace
        // replaces that object and is made anew afterwards.
        Selector.reset();
        SelectorClass.emplace(withoutForm);
        Selector.emplace(ViewClasses(), QStringLiteral("TForm_ViewUnitIOSelector"), &*SelectorClass);
    }

    std::optional<TSelectorClass> SelectorClass;
    // Declared after SelectorClass so that it is destroyed first. Swapping the two would leave the
    // registration pointing at a destroyed class for a moment.
    std::optional<TScopedRegistration<const TViewClass*, QString>> Selector;
};

TEST_F(UnitIOSelector, WithoutASelectorNothingIsChosen)
{
    const TIOAddressRestrictionRange range = Range(1, 3000, ioDataBit, ioDirectionOutput, QStringLiteral("DO"));
    // The pass without a factory has to come first, since an installed selector stays until the
    // test ends.
    for (bool factoryInstalled : {false, true}) {
        SCOPED_TRACE(factoryInstalled ? "factory without form" : "no factory");
        if (factoryInstalled)
            InstallSelector(true);
        int reg = 17;
        // The two calls report a missing selector with different numbers, 2 here and 0 for
        // SelectIOInRange. Both leave reg at 17.
        EXPECT_EQ(Unit->SelectIO(nullptr, 5, ioDirectionAny, AllDataTypes(), IORegisterListFull, reg, 1), 2);
        EXPECT_EQ(Unit->SelectIOInRange(nullptr, 5, range, reg, 1), 0);
        EXPECT_EQ(reg, 17);
        EXPECT_EQ(Unit->CreateIOSelector(nullptr, 5, AllDataTypes(), ioDirectionAny, IORegisterListFull, 1), nullptr);
    }
}

TEST_F(UnitIOSelector, SelectIOShowsTheUnitsRangesAndTakesTheChoiceOnOK)
{
    InstallSelector();
    const struct
    {
        const char* Name;
        int List;
        int Result;
        int Register; // after the call
        // The full list expects used registers to be ignored, the second list does not. The flag
        // depends on the list, not on the result.
        QString IgnoreUsed;
    } cases[] = {
        {"ok", IORegisterListFull, mrOk, 40007, QStringLiteral("Ignore 1")},
        {"cancel", IORegisterListFull, mrCancel, 12, QStringLiteral("Ignore 1")},
        {"second list", IORegisterListSecond, mrOk, 40007, QStringLiteral("Ignore 0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeIOSelector::Calls.clear();
        TFakeIOSelector::Result = c.Result;
        TFakeIOSelector::Freed = 0;
        // Set afresh for each row: after a cancel it must still be 12, while OK replaces it with
        // the chosen 40007.
        int reg = 12;
        EXPECT_EQ(Unit->SelectIO(nullptr, 40001, ioDirectionOutput, {ioDataBit, ioDataWord}, c.List, reg, 3), c.Result);
        EXPECT_EQ(reg, c.Register);
        EXPECT_EQ(TFakeIOSelector::Unit, Unit.get());
        // The form is gone by the time SelectIO returns, on cancel as well as on OK.
        EXPECT_EQ(TFakeIOSelector::Freed, 1);
        // The whole sequence is compared, so the order counts: flags, then pages, then the current
        // address and the selection, and the form is shown only once it is set up.
        EXPECT_EQ(TFakeIOSelector::Calls,
                  QStringList({c.IgnoreUsed, QStringLiteral("Allow 1"),
                               QStringLiteral("UnitPages 1,2 2 %1").arg(c.List), QStringLiteral("Current 40001"),
                               QStringLiteral("Select 40001 3"), QStringLiteral("ShowModal")}));
    }
}

TEST_F(UnitIOSelector, ShowIOSelectorHandsOverTheSetUpSelector)
{
    InstallSelector();
    std::unique_ptr<IUnitIOSelectorForm> form =
        Unit->ShowIOSelector(nullptr, -1, BitDataTypes(), ioDirectionAny, IORegisterListFull, 1);
    ASSERT_NE(form, nullptr);
    // The same set-up as in SelectIO but without ShowModal, which is left to the caller. The
    // address -1 is passed on as it is.
    EXPECT_EQ(TFakeIOSelector::Calls,
              QStringList({QStringLiteral("Ignore 1"), QStringLiteral("Allow 1"), QStringLiteral("UnitPages 1 0 0"),
                           QStringLiteral("Current -1"), QStringLiteral("Select -1 1")}));
    // The caller now owns the form, so it must still exist while form holds it.
    EXPECT_EQ(TFakeIOSelector::Freed, 0);
}

TEST_F(UnitIOSelector, SelectIOInRangeShowsThatRangeOnly)
{
    InstallSelector();
    const TIOAddressRestrictionRange range =
        Range(30001, 32500, ioDataWord, ioDirectionInput, QStringLiteral("Analogue Inputs"));
    int reg = -1;
    TFakeIOSelector::Chosen = 30010;
    EXPECT_EQ(Unit->SelectIOInRange(nullptr, 30002, range, reg, 2), mrOk);
    EXPECT_EQ(reg, 30010);
    // Used registers are not ignored here, unlike in SelectIO with the full list, and the page
    // comes from the range passed in, not from the unit's own ranges.
    EXPECT_EQ(TFakeIOSelector::Calls,
              QStringList({QStringLiteral("Ignore 0"), QStringLiteral("Allow 1"),
                           QStringLiteral("Pages Analogue Inputs 30001..32500"), QStringLiteral("Current 30002"),
                           QStringLiteral("Select 30002 2"), QStringLiteral("ShowModal")}));

    TFakeIOSelector::Result = mrCancel;
    // Reset because the first call left 30010 in it. The form would still offer 30010, so an
    // unwanted write after a cancel would be noticed.
    reg = -1;
    EXPECT_EQ(Unit->SelectIOInRange(nullptr, 30002, range, reg, 2), mrCancel);
    EXPECT_EQ(reg, -1);
}

TEST_F(UnitIOSelector, SelectRegisterInRangesShowsOnePagePerRange)
{
    const TIOAddressRestrictionRangeArray ranges = {
        Range(30001, 32500, ioDataWord, ioDirectionInput, QStringLiteral("Analogue Inputs")),
        Range(40001, 42500, ioDataWord, ioDirectionOutput, QStringLiteral("Analogue Outputs"))};
    int reg = -1;
    // No selector class: nothing opens and the register stays.
    EXPECT_EQ(Unit->SelectRegisterInRanges(nullptr, 40002, ranges, reg, 2), 0);
    EXPECT_EQ(reg, -1);
    EXPECT_TRUE(TFakeIOSelector::Calls.isEmpty());

    InstallSelector();
    // 40005 lies in the second range, so the choice is not tied to the first page.
    TFakeIOSelector::Chosen = 40005;
    EXPECT_EQ(Unit->SelectRegisterInRanges(nullptr, 40002, ranges, reg, 2), mrOk);
    EXPECT_EQ(reg, 40005);
    // Both ranges arrive in a single call, in the order given, and the rest of the set-up matches
    // that for a single range.
    EXPECT_EQ(
        TFakeIOSelector::Calls,
        QStringList({QStringLiteral("Ignore 0"), QStringLiteral("Allow 1"),
                     QStringLiteral("Pages Analogue Inputs 30001..32500; Analogue Outputs 40001..42500"),
                     QStringLiteral("Current 40002"), QStringLiteral("Select 40002 2"), QStringLiteral("ShowModal")}));
}

} // namespace
