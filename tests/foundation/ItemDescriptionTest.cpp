// Items a list makes after the first of their class: their fields made with
// a setup are copies of the class's description, and they equal items made
// field by field, whatever later changes one of them and whatever shape the
// constructor gives them.
#include "foundation/objects/ObjectBase.h"

#include "FieldPortrait.h"
#include "QtPrinters.h"
#include "foundation/objects/ObjectListBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

using tarvix::test::FieldPortrait;
using tarvix::test::ObjectPortrait;

// A field of every class, each set up with what a class gives its fields,
// a field without a setup between them, and a hook of the object's own.
class TDescribedItem : public TObjectBase
{
public:
    // The shape the next item takes, as a constructor argument would give it:
    // a field more at the start, and another setup for the integer.
    static inline bool NextWide = false;
    // How often the integer's setup ran.
    static inline int IntegerSetups = 0;

    // Takes the shape from NextWide at the moment of construction, so the flag has to be set
    // before the item is made. Fields are created one after another and handed to the field list
    // together at the end.
    explicit TDescribedItem(IObjectInterface* owner) : TObjectBase(owner), Wide(NextWide)
    {
        if (Wide)
            Extra = NewField<TFieldBoolean>(QStringLiteral("Extra"), [](TFieldBoolean& field) {
                field.SetDefault(true);
                field.ResetToDefault();
            });
        // Both shapes use the same field name here, so the name alone cannot tell which setup
        // applies. The setups are plain static functions that each count their runs.
        Integer = NewField<TFieldInteger>(QStringLiteral("Integer"), Wide ? &SetUpWideInteger : &SetUpInteger);
        Byte = NewField<TFieldByte>(QStringLiteral("Byte"), [](TFieldByte& field) {
            field.SetRange(0, 200, 7);
            field.ResetToDefault();
            field.SetReadOnly(true);
        });
        Boolean = NewField<TFieldBoolean>(QStringLiteral("Boolean"), [](TFieldBoolean& field) {
            field.SetDefault(true);
            field.ResetToDefault();
            field.SetWriteDefault(true);
            field.SetInConfig(false);
        });
        // Has no setup to be copied from: the range is set on the field itself, and this line runs
        // for each item made.
        Plain = NewField<TFieldInteger>(QStringLiteral("Plain"));
        Plain->SetRange(0, 9, 3);
        Real = NewField<TFieldDouble>(QStringLiteral("Real"), [](TFieldDouble& field) {
            field.SetRange(-1.5, 99.25, 2.5);
            field.ResetToDefault();
            field.SetValueInValChild(false);
        });
        Text = NewField<TFieldString>(QStringLiteral("Text"), [](TFieldString& field) {
            field.SetDatabaseElementName(QStringLiteral("TextElement"));
            field.SetDefault(QStringLiteral("none"));
            field.ResetToDefault();
            field.SetLengthLimits(1, 20);
            field.SetCaption(QStringLiteral("A text"));
            field.SetUseCData(true);
            field.SetHexEncoded(true);
            field.SetExpandLineFeedsOnRead(true);
            field.SetValueTagDescription(TXMLTagDescription{QStringLiteral("v"), QString(), QString()});
        });
        // The object's own hook, set on the copy.
        Text->SetOnValidate([this](TFieldDynamic*, QString&) { ++Validated; });
        Ansi = NewField<TFieldAnsiString>(QStringLiteral("Ansi"), [](TFieldAnsiString& field) {
            field.SetValue(QStringLiteral("abc"));
            field.SetInDatabase(false);
        });
        Address = NewField<TFieldIPAddress>(QStringLiteral("Address"), [](TFieldIPAddress& field) {
            field.SetDefault(0x0A000001);
            field.ResetToDefault();
            field.SetFrameClass(nullptr);
        });
        Mask = NewField<TFieldIPAddressMask>(QStringLiteral("Mask"), [](TFieldIPAddressMask& field) {
            field.SetDatabaseElementName(QStringLiteral("NetMask"));
        });
        AddressID = NewField<TFieldIPAddressID>(QStringLiteral("AddressID"), [](TFieldIPAddressID& field) {
            field.SetIDElementName(QStringLiteral("AddressIDElement"));
            field.SetIDText(QStringLiteral("unit-7"));
            // The hook captures nothing, so it does not depend on which item it was first set up
            // for.
            field.SetOnIPAddressIDLookup([](const QString&) { return quint32(0x01020304); });
        });
        IntegerID = NewField<TFieldIntegerID>(QStringLiteral("IntegerID"), [](TFieldIntegerID& field) {
            field.SetDefaultIDText(QStringLiteral("#4"));
            field.SetRange(0, 100, 4);
            field.ResetToDefault();
        });
        // Combines settings shared between fields with some of the field's own. The shared ones
        // are taken over first and the range is set after them.
        HashID = NewField<TFieldIntegerHashID>(QStringLiteral("HashID"), [](TFieldIntegerHashID& field) {
            // Built once, at the first run of this setup, from a model field without an owner. The
            // language makes other threads wait while a local static is being initialised, which
            // matters because a test below makes such items on several threads.
            static const TFieldDynamic::TSettings shared = [] {
                TFieldIntegerHashID model(nullptr, QStringLiteral("Model"));
                model.SetIDElementName(QStringLiteral("HashIDElement"));
                // Gets the field as an argument and captures no object, so one hook can serve the
                // fields of many items. It maps 5 to 1005, the number the tests look for.
                model.SetOnMapValue([](TFieldDynamic*, qint32 value) { return value + 1000; });
                return model.GetSettings();
            }();
            field.UseSettings(shared);
            field.SetRange(-1, 127, -1);
            field.SetLowestNumber(1);
            field.ResetToDefault();
        });
        // Fixes the order of the fields in the list. Extra is null in a narrow item and is
        // skipped, so a narrow item lists 12 fields and a wide one 13.
        for (TFieldDynamic* field : std::initializer_list<TFieldDynamic*>{
                 Extra, Integer, Byte, Boolean, Plain, Real, Text, Ansi, Address, Mask, AddressID, IntegerID, HashID})
            if (field)
                GetFieldList()->AddField(field);
    }

    // The setup of the narrow shape. The counter lets a test tell whether an item ran it or was
    // given a copy of its result.
    static void SetUpInteger(TFieldInteger& field)
    {
        ++IntegerSetups;
        field.SetDatabaseElementName(QStringLiteral("Int"));
        field.SetRange(-5, 500, 42);
        field.ResetToDefault();
        field.SetMinConfigVersion(257);
        field.SetUnitText(QStringLiteral("ms"));
        field.SetXMLTagDescription(QStringLiteral("int"), QStringLiteral("kind"), QStringLiteral("a"));
        field.AddXMLConfigParentNodeDesc(QStringLiteral("group"), QStringLiteral("name"), QStringLiteral("g"));
        field.AddDatabaseParentNodeDesc(QStringLiteral("Numbers"));
    }
    // Differs from the narrow setup in element name, range and default, so an integer copied from
    // the wrong shape shows in the portrait.
    static void SetUpWideInteger(TFieldInteger& field)
    {
        ++IntegerSetups;
        field.SetDatabaseElementName(QStringLiteral("WideInt"));
        field.SetRange(0, 65535, 600);
        field.ResetToDefault();
    }

    // Declared ahead of the fields and const, so the shape is settled before the constructor body
    // asks for it and cannot change afterwards.
    const bool Wide;
    // Counts the calls of this item's own validation hook, which captures the item; a hook copied
    // from another item would raise that item's counter.
    int Validated = 0;
    // Stays null in a narrow item, so the constructor can test it when it fills the list.
    TFieldBoolean* Extra = nullptr;
    TFieldInteger* Integer;
    TFieldByte* Byte;
    TFieldBoolean* Boolean;
    TFieldInteger* Plain;
    TFieldDouble* Real;
    TFieldString* Text;
    TFieldAnsiString* Ansi;
    TFieldIPAddress* Address;
    TFieldIPAddressMask* Mask;
    TFieldIPAddressID* AddressID;
    TFieldIntegerID* IntegerID;
    TFieldIntegerHashID* HashID;
};

// A list of described items and an item of the same shape made field by
// field (no list makes it).
struct TDescribedList
{
    // The factory makes nothing but TDescribedItem, and the cast in Make relies on that.
    TDescribedList() { List.SetItemClass(&MakeObjectOfClass<TDescribedItem>); }
    // Goes through the list's CreateItem, the way on which later items are given copies. Ownership
    // passes from the base pointer to one of the real type.
    std::unique_ptr<TDescribedItem> Make()
    {
        std::unique_ptr<TObjectBase> made = List.CreateItem();
        return std::unique_ptr<TDescribedItem>(static_cast<TDescribedItem*>(made.release()));
    }
    // Calls the constructor directly with the list as owner but without CreateItem, so each setup
    // runs. The result is the measure for the items the list makes.
    std::unique_ptr<TDescribedItem> MakeLongWay() { return std::make_unique<TDescribedItem>(&List); }
    // The tests declare the list before the items they keep, so the items are destroyed before
    // their owner.
    TObjectListBase List;
};

TEST(ItemDescription, ItemsMadeFromTheDescriptionEqualItemsMadeFieldByField)
{
    TDescribedItem::NextWide = false;
    TDescribedList list;
    const std::unique_ptr<TDescribedItem> first = list.Make();
    // Taken after the first item, whose setups may run, so that the check below concerns the
    // second and third alone.
    const int setups = TDescribedItem::IntegerSetups;
    const std::unique_ptr<TDescribedItem> second = list.Make();
    const std::unique_ptr<TDescribedItem> third = list.Make();
    // The later items copied the integer instead of setting it up.
    EXPECT_EQ(TDescribedItem::IntegerSetups, setups);
    const std::unique_ptr<TDescribedItem> longWay = list.MakeLongWay();
    EXPECT_EQ(TDescribedItem::IntegerSetups, setups + 1);

    const QStringList expected = ObjectPortrait(*longWay);
    // The number of fields of a narrow item; it also keeps an empty portrait from making the
    // comparisons below pass.
    ASSERT_EQ(expected.size(), 12);
    EXPECT_EQ(ObjectPortrait(*first), expected);
    EXPECT_EQ(ObjectPortrait(*second), expected);
    EXPECT_EQ(ObjectPortrait(*third), expected);

    // Equal content is not enough for a copied field: it must also belong to its new item and not
    // to the one it was copied from.
    for (TDescribedItem* item : {second.get(), third.get()}) {
        TFieldListDynamic* fields = item->GetFieldList();
        for (int i = 0; i < fields->GetCount(); ++i) {
            TFieldDynamic* field = fields->GetField(i);
            EXPECT_EQ(field->GetOwner(), item) << i;
            EXPECT_TRUE(field->IsValid()) << i;
            EXPECT_TRUE(item->OwnsField(field)) << i;
        }
        // Shared hooks find their object through the field; the object's own
        // hook is its own.
        EXPECT_EQ(item->HashID->MapValue(5), 1005);
        // Validate takes the text by reference, so it needs a variable and not a literal.
        QString text = QStringLiteral("x");
        item->Text->Validate(text);
        EXPECT_EQ(item->Validated, 1);
        EXPECT_EQ(item->AddressID->GetIDText(), QStringLiteral("unit-7"));
    }
    // The validations above ran on the copies, so a hook still tied to the first item would have
    // raised this count.
    EXPECT_EQ(first->Validated, 0);
}

TEST(ItemDescription, AFieldThatChangesASettingKeepsTheChangeToItself)
{
    TDescribedItem::NextWide = false;
    TDescribedList list;
    const std::unique_ptr<TDescribedItem> first = list.Make();
    // The item made the long way lives until the end of this statement; only its portrait is kept.
    const QStringList expected = ObjectPortrait(*list.MakeLongWay());
    // Each entry changes one thing in one field. Between them they touch settings, names, hooks,
    // ranges, flags and a plain value.
    const struct
    {
        const char* Change;
        std::function<void(TDescribedItem&)> Apply;
    } cases[] = {
        {"caption", [](TDescribedItem& item) { item.Text->SetCaption(QStringLiteral("Other")); }},
        {"ID element", [](TDescribedItem& item) { item.HashID->SetIDElementName(QStringLiteral("Other")); }},
        {"ID text", [](TDescribedItem& item) { item.AddressID->SetIDText(QStringLiteral("unit-9")); }},
        {"default ID text", [](TDescribedItem& item) { item.IntegerID->SetDefaultIDText(QStringLiteral("#9")); }},
        {"unit text", [](TDescribedItem& item) { item.Integer->SetUnitText(QStringLiteral("s")); }},
        {"value tag",
         [](TDescribedItem& item) {
             item.Text->SetValueTagDescription(TXMLTagDescription{QStringLiteral("w"), QString(), QString()});
         }},
        {"hook",
         [](TDescribedItem& item) { item.HashID->SetOnMapValue([](TFieldDynamic*, qint32 value) { return value; }); }},
        {"range", [](TDescribedItem& item) { item.Integer->SetRange(1, 2, 1); }},
        {"element name", [](TDescribedItem& item) { item.Integer->SetDatabaseElementName(QStringLiteral("Other")); }},
        {"tag", [](TDescribedItem& item) { item.Integer->SetXMLTagDescription(QStringLiteral("other")); }},
        {"path", [](TDescribedItem& item) { item.Integer->AddXMLConfigParentNodeDesc(QStringLiteral("other")); }},
        {"flag", [](TDescribedItem& item) { item.Real->SetValueInValChild(true); }},
        {"version", [](TDescribedItem& item) { item.Integer->SetMinConfigVersion(300); }},
        {"value", [](TDescribedItem& item) { item.Ansi->SetValue(QStringLiteral("changed")); }},
    };
    for (const auto& c : cases) {
        // Both items are made before the change, so the sibling shows whether a setting they share
        // was altered in place.
        const std::unique_ptr<TDescribedItem> changed = list.Make();
        const std::unique_ptr<TDescribedItem> sibling = list.Make();
        const QStringList before = ObjectPortrait(*changed);
        c.Apply(*changed);
        // First makes sure that the change took effect at all. The second condition serves the
        // "hook" case: the new hook returns its argument, so 5 maps to 5 instead of 1005 even if
        // the portrait looks the same.
        EXPECT_TRUE(ObjectPortrait(*changed) != before || changed->HashID->MapValue(5) == 5) << c.Change;
        EXPECT_EQ(ObjectPortrait(*sibling), expected) << c.Change;
        EXPECT_EQ(ObjectPortrait(*first), expected) << c.Change;
        // An item made after the change must still match, which shows that the description itself
        // was left alone. The next case starts from the same list.
        EXPECT_EQ(ObjectPortrait(*list.Make()), expected) << c.Change;
        EXPECT_EQ(sibling->HashID->MapValue(5), 1005) << c.Change;
    }
}

TEST(ItemDescription, AnItemOfAnotherShapeNeverTakesTheOthersFields)
{
    // Each order of the shapes: the description comes from the first item
    // made, narrow or wide.
    for (const bool wideFirst : {false, true}) {
        TDescribedItem::NextWide = false;
        // Made without a list or an owner, so the two measures cannot have been built from another
        // item's description.
        const QStringList narrow = ObjectPortrait(*std::make_unique<TDescribedItem>(nullptr));
        TDescribedItem::NextWide = true;
        const QStringList wide = ObjectPortrait(*std::make_unique<TDescribedItem>(nullptr));
        ASSERT_NE(narrow, wide);

        // A list of its own: a factory of its own, so a kind of its own.
        TObjectListBase list;
        // The two lambdas read alike, but each lambda expression has a type and a function of its
        // own. Were they merged into one, the second round would start with the description left
        // by the first.
        if (wideFirst)
            list.SetItemClass([](IObjectInterface* owner) -> std::unique_ptr<TObjectBase> {
                return std::make_unique<TDescribedItem>(owner);
            });
        else
            list.SetItemClass([](IObjectInterface* owner) -> std::unique_ptr<TObjectBase> {
                return std::make_unique<TDescribedItem>(owner);
            });
        // With narrow first this gives narrow, wide, narrow, wide, wide, narrow: each shape
        // follows the other and wide also follows itself, so a switch and a repeat are both tried.
        const bool shapes[] = {wideFirst, !wideFirst, wideFirst, !wideFirst, !wideFirst, wideFirst};
        for (const bool shape : shapes) {
            // Set right before CreateItem, because the constructor reads it at that moment.
            TDescribedItem::NextWide = shape;
            const std::unique_ptr<TObjectBase> item = list.CreateItem();
            EXPECT_EQ(ObjectPortrait(*item), shape ? wide : narrow) << wideFirst << shape;
        }
    }
    // The flag is static and outlives this test, so it is put back for whatever runs next.
    TDescribedItem::NextWide = false;
}

// Every object an item is made of (the item, its field list, its fields):
// the registry answers alive for exactly the addresses of those alive now,
// after items are freed and others are made in their memory.
TEST(ItemDescription, TheRegistryAnswersForItemsFreedAndMadeAgain)
{
    TDescribedItem::NextWide = false;
    TDescribedList list;
    // Lists the addresses of one item, its field list and its fields: 14 for a narrow item, so 168
    // for the 12 items made below.
    const auto partsOf = [](TDescribedItem& item) {
        std::vector<const TObjectBasic*> parts{&item, item.GetFieldList()};
        for (int i = 0; i < item.GetFieldList()->GetCount(); ++i)
            parts.push_back(item.GetFieldList()->GetField(i));
        return parts;
    };
    std::vector<std::unique_ptr<TDescribedItem>> items;
    for (int i = 0; i < 12; ++i)
        items.push_back(list.Make());
    // Keeps the addresses of freed objects as well, for comparison only; they are not followed. An
    // address may stand in it several times, which merely repeats a check.
    std::vector<const TObjectBasic*> everSeen;
    const auto check = [&](const char* stage) {
        // Built anew at each stage from the items that still exist. An address that was freed and
        // then used again counts as alive, since it belongs to a living part once more.
        std::set<const TObjectBasic*> alive;
        for (const std::unique_ptr<TDescribedItem>& item : items)
            if (item)
                for (const TObjectBasic* part : partsOf(*item)) {
                    alive.insert(part);
                    everSeen.push_back(part);
                }
        for (const TObjectBasic* part : everSeen)
            EXPECT_EQ(TObjectBasic::IsValidObject(part), alive.count(part) > 0) << stage;
    };
    check("made");
    // Frees items 0, 2, 4 and so on, six in all, which leaves living items between the gaps.
    for (std::size_t i = 0; i < items.size(); i += 2)
        items[i].reset();
    check("every other freed");
    // Made again, mostly in the memory just freed.
    for (std::size_t i = 0; i < items.size(); i += 2)
        items[i] = list.Make();
    check("made again");
    for (std::unique_ptr<TDescribedItem>& item : items)
        item.reset();
    check("all freed");
}

TEST(ItemDescription, ItemsOfOneClassMadeOnSeveralThreads)
{
    TDescribedItem::NextWide = false;
    // Worked out before the threads start, so they only read it.
    const QStringList expected = ObjectPortrait(*std::make_unique<TDescribedItem>(nullptr));
    // A single factory for all threads, so their separate lists make items of the same kind and
    // may meet in its description.
    const auto factory = [](IObjectInterface* owner) -> std::unique_ptr<TObjectBase> {
        return std::make_unique<TDescribedItem>(owner);
    };
    // One slot for each thread. A thread writes to its own slot only, and the vector keeps its
    // size, so no lock is needed.
    std::vector<QStringList> seen(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t] {
            TObjectListBase list;
            list.SetItemClass(factory);
            std::vector<std::unique_ptr<TObjectBase>> items;
            for (int i = 0; i < 50; ++i)
                items.push_back(list.CreateItem());
            // A portrait that differs ends the thread early and leaves its slot empty, so the
            // failure is reported by the main thread below. Four threads with 50 items each make
            // 200 items.
            for (const std::unique_ptr<TObjectBase>& item : items)
                if (ObjectPortrait(*item) != expected)
                    return;
            seen[t] = expected;
        });
    // The slots are read only after each thread has ended.
    for (std::thread& thread : threads)
        thread.join();
    for (const QStringList& portraits : seen)
        EXPECT_EQ(portraits, expected);
}

} // namespace
