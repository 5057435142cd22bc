// How an object's fields end with it: fields of classes whose own members
// need no destructor, holding nothing of their own, are dropped with their
// owner's field memory; every other field is destroyed, and none of them,
// nor the owner, answers alive afterwards.
#include "foundation/objects/ObjectBase.h"

#include "ObjectTestSupport.h"
#include "foundation/objects/ObjectListBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using tarvix::test::TRecordingView;

// A field of a class that says nothing about its end (a derived class never
// inherits what its base says): counts its destructor runs.
class TFieldCountingItsEnd : public TFieldInteger
{
public:
    using TFieldInteger::TFieldInteger;
    ~TFieldCountingItsEnd() override { ++Ended; }
    static inline int Ended = 0;
};

// A row of plain fields of every class that may be dropped unvisited, made
// with setups (as a list's items take them from their class's description)
// and without.
class TPlainRow : public TObjectBase
{
public:
    explicit TPlainRow(IObjectInterface* owner = nullptr) : TObjectBase(owner)
    {
        Fields.push_back(NewField<TFieldInteger>(QStringLiteral("Integer"), [](TFieldInteger& field) {
            field.SetDatabaseElementName(QStringLiteral("Int"));
            field.SetRange(0, 100, 7);
            field.ResetToDefault();
        }));
        Fields.push_back(NewField<TFieldIntegerHashID>(QStringLiteral("Reference"), [](TFieldIntegerHashID& field) {
            field.SetIDElementName(QStringLiteral("RefID"));
            field.SetRange(-1, 127, -1);
            field.ResetToDefault();
        }));
        Fields.push_back(NewField<TFieldBoolean>(QStringLiteral("Boolean")));
        Fields.push_back(NewField<TFieldByte>(QStringLiteral("Byte")));
        Fields.push_back(NewField<TFieldDouble>(QStringLiteral("Double")));
        Fields.push_back(NewField<TFieldIPAddress>(QStringLiteral("Address")));
        Fields.push_back(NewField<TFieldIPAddressMask>(QStringLiteral("Mask")));
        Fields.push_back(NewField<TFieldIPAddressID>(QStringLiteral("AddressID")));
        Fields.push_back(NewField<TFieldIntegerID>(QStringLiteral("IntegerID")));
        for (TFieldDynamic* field : Fields)
            GetFieldList()->AddField(field);
    }
    std::vector<TFieldDynamic*> Fields;
};

// What a plain field takes that makes its end something to do, and what
// tells afterwards that the end released it (a text whose only holder is
// the test again).
struct TTaking
{
    const char* What;
    std::function<void(TFieldDynamic& field, const QString& text)> Take;
};

const std::vector<TTaking>& Takings()
{
    static const std::vector<TTaking> takings = {
        {"XML tag", [](TFieldDynamic& field, const QString& text) { field.SetXMLTagDescription(text); }},
        {"configuration parent path",
         [](TFieldDynamic& field, const QString& text) { field.AddXMLConfigParentNodeDesc(text); }},
        {"database parent path",
         [](TFieldDynamic& field, const QString& text) { field.AddDatabaseParentNodeDesc(text); }},
        {"caption", [](TFieldDynamic& field, const QString& text) { field.SetCaption(text); }},
        {"ID element name", [](TFieldDynamic& field, const QString& text) { field.SetIDElementName(text); }},
        {"ID text",
         [](TFieldDynamic& field, const QString& text) { static_cast<TFieldIntegerHashID&>(field).SetIDText(text); }},
        {"shared settings",
         [](TFieldDynamic& field, const QString& text) {
             TFieldIntegerHashID source(nullptr, QStringLiteral("Source"));
             source.SetCaption(text);
             field.UseSettings(source.GetSettings());
         }},
        {"value tag",
         [](TFieldDynamic& field, const QString& text) {
             field.SetValueTagDescription(TXMLTagDescription{text, {}, {}});
         }},
    };
    return takings;
}

// A text of its own on the heap (its holders are counted).
QString OwnText(const char* text)
{
    QString made = QString::fromLatin1(text);
    made.detach();
    return made;
}

} // namespace

// Rows of plain fields, made alone and by a list (the second and later
// items copy their class's description), freed alone and with their list:
// afterwards neither a row nor any of its fields answers alive.
TEST(FieldEnd, PlainFieldsDroppedWithTheirRowAnswerDead)
{
    std::vector<const TObjectBasic*> watched;
    {
        auto list = std::make_unique<TObjectListBase>();
        list->SetItemClass(&MakeObjectOfClass<TPlainRow>);
        for (int i = 0; i < 4; ++i) {
            auto* row = static_cast<TPlainRow*>(list->CreateItem().release());
            list->Add(std::unique_ptr<TObjectBasic>(row));
            watched.push_back(row);
            watched.insert(watched.end(), row->Fields.begin(), row->Fields.end());
        }
        auto alone = std::make_unique<TPlainRow>();
        const std::vector<TFieldDynamic*> aloneFields = alone->Fields;
        for (const TFieldDynamic* field : aloneFields)
            EXPECT_TRUE(field->IsValid());
        alone.reset();
        for (const TFieldDynamic* field : aloneFields)
            EXPECT_FALSE(TObjectBasic::IsValidObject(field));
        for (const TObjectBasic* object : watched)
            EXPECT_TRUE(TObjectBasic::IsValidObject(object));
        // One row freed from its list, the rest with it.
        list->Delete(1).reset();
        for (std::size_t i = 0; i < watched.size(); ++i)
            EXPECT_EQ(TObjectBasic::IsValidObject(watched[i]), i / 10 != 1) << i;
    }
    for (const TObjectBasic* object : watched)
        EXPECT_FALSE(TObjectBasic::IsValidObject(object));
}

// A plain field that takes something of its own, in a row of plain fields,
// gives it back when the row is freed; its siblings are freed as well.
// (What has no count to look at, a binding or an observer list, the leak
// checker of a sanitised build sees.)
TEST(FieldEnd, PlainFieldThatTookSomethingReleasesItWithItsRow)
{
    for (const TTaking& taking : Takings()) {
        for (const bool itemOfList : {false, true}) {
            for (const std::size_t at : {std::size_t(1), std::size_t(7)}) {
                const QString text = OwnText("TakenText");
                std::vector<const TObjectBasic*> watched;
                {
                    TObjectListBase list;
                    list.SetItemClass(&MakeObjectOfClass<TPlainRow>);
                    std::unique_ptr<TPlainRow> alone;
                    // The list's second item copies the class's description.
                    TPlainRow* row = nullptr;
                    if (itemOfList) {
                        list.Add(list.CreateItem());
                        row = static_cast<TPlainRow*>(list.CreateItem().release());
                        list.Add(std::unique_ptr<TObjectBasic>(row));
                    } else {
                        alone = std::make_unique<TPlainRow>();
                        row = alone.get();
                    }
                    TFieldDynamic& field = *row->Fields[taking.What == std::string("ID text") ? 1 : at];
                    taking.Take(field, text);
                    ASSERT_FALSE(text.isDetached()) << taking.What;
                    watched.push_back(row);
                    watched.insert(watched.end(), row->Fields.begin(), row->Fields.end());
                }
                EXPECT_TRUE(text.isDetached()) << taking.What << " " << itemOfList << " " << at;
                for (const TObjectBasic* object : watched)
                    EXPECT_FALSE(TObjectBasic::IsValidObject(object)) << taking.What;
            }
        }
    }
}

// Fields of classes that say nothing about their end, and text fields,
// among plain ones: each is destroyed once with its row.
TEST(FieldEnd, FieldsOfOtherClassesAreDestroyedAmongPlainOnes)
{
    TFieldCountingItsEnd::Ended = 0;
    const QString value = OwnText("a value of its own");
    std::vector<const TObjectBasic*> watched;
    {
        TPlainRow row;
        TFieldCountingItsEnd* counting = row.NewField<TFieldCountingItsEnd>(QStringLiteral("Counting"));
        TFieldString* text = row.NewField<TFieldString>(QStringLiteral("Text"));
        text->SetValue(value);
        row.NewField<TFieldCountingItsEnd>(QStringLiteral("Counting2"));
        ASSERT_FALSE(value.isDetached());
        watched.push_back(&row);
        watched.insert(watched.end(), row.Fields.begin(), row.Fields.end());
        watched.push_back(counting);
        watched.push_back(text);
    }
    EXPECT_EQ(TFieldCountingItsEnd::Ended, 2);
    EXPECT_TRUE(value.isDetached());
    for (const TObjectBasic* object : watched)
        EXPECT_FALSE(TObjectBasic::IsValidObject(object));
}

// An observer that frees the row while a plain field of it tells its
// observers of a change: the broadcast stops there (the next observer hears
// nothing), as it does for any object freed by an observer.
TEST(FieldEnd, BroadcastOfAPlainFieldStopsWhenAnObserverFreesItsRow)
{
    auto row = std::make_unique<TPlainRow>();
    TFieldDynamic* field = row->Fields[3];
    TRecordingView first;
    TRecordingView second;
    field->AddObserver(&second);
    field->AddObserver(&first); // most recent first
    first.OnNotify = [&](const TObjectMessage&) { row.reset(); };
    field->NotifyObservers(field, omValueChanged, nullptr);
    EXPECT_EQ(first.Messages.size(), 1u);
    EXPECT_TRUE(second.Messages.empty());
    EXPECT_FALSE(TObjectBasic::IsValidObject(field));
}
