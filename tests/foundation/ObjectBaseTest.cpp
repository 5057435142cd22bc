// Field-bearing objects: owned fields, applying a change (save once, notify
// the object and its owning list), reset through the field list, and the
// views reached through their factories.
#include "foundation/objects/ObjectBase.h"

#include "ObjectTestSupport.h"
#include "QtPrinters.h"
#include "foundation/objects/ObjectListBase.h"
#include "foundation/objects/ViewFactories.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// The views' tree node, here only something to point at.
class TTreeNode
{
public:
    int Id = 0;
};

namespace {

using tarvix::test::TCountingDocument;
using tarvix::test::TRecordingView;

// A model object whose database save also writes its file when not deep, as
// the bindings do.
class TSettings : public TObjectBase
{
public:
    explicit TSettings(IObjectInterface* owner = nullptr) : TObjectBase(owner)
    {
        Port = NewField<TFieldInteger>(QStringLiteral("Port"));
        Port->SetRange(1, 65535, 502);
        Port->ResetToDefault();
        Enabled = NewField<TFieldBoolean>(QStringLiteral("Enabled"));
        Enabled->SetDefault(true);
        Enabled->ResetToDefault();
        Enabled->SetInConfig(false);
        Spare = NewField<TFieldString>(QStringLiteral("Spare")); // owned, not listed
        GetFieldList()->AddField(Port);
        GetFieldList()->AddField(Enabled);
    }
    void SaveToDatabase(bool deep) override
    {
        DeepFlags.push_back(deep);
        if (!deep)
            SaveDocumentFile(GetDocument());
    }
    TFieldInteger* Port;
    TFieldBoolean* Enabled;
    TFieldString* Spare;
    std::vector<bool> DeepFlags;
};

class TSettingsList : public TObjectListBase
{
public:
    TSettingsList()
    {
        SetItemClass(&MakeObjectOfClass<TSettings>);
        SetMaxCount(10);
    }
};

TEST(ObjectBase, ConstructionDefaults)
{
    TObjectBase object;
    ASSERT_NE(object.GetFieldList(), nullptr);
    EXPECT_EQ(object.GetFieldList()->GetOwner(), nullptr);
    EXPECT_EQ(object.GetFieldList()->GetFieldList(), nullptr);
    EXPECT_FALSE(object.GetReadFieldsByName());
    EXPECT_TRUE(object.GetReadFieldsByPosition());
    EXPECT_EQ(object.GetElementTypeName(), QString());
    TObjectListBase list;
    EXPECT_TRUE(list.GetReadFieldsByName());
    EXPECT_FALSE(list.GetReadFieldsByPosition());
}

// The field list is made when first asked for, once: later asks, and asks
// from several threads at once, get the same living list; a field list has
// none of its own.
TEST(ObjectBase, FieldListIsMadeOnceWhenFirstAskedFor)
{
    for (int round = 0; round < 20; ++round) {
        TObjectBase object;
        std::vector<TFieldListDynamic*> seen(4, nullptr);
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < seen.size(); ++t)
            threads.emplace_back([&object, &seen, t] { seen[t] = object.GetFieldList(); });
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_NE(seen[0], nullptr);
        for (TFieldListDynamic* list : seen)
            EXPECT_EQ(list, seen[0]);
        EXPECT_EQ(object.GetFieldList(), seen[0]);
        EXPECT_TRUE(TObjectBasic::IsValidObject(seen[0]));
        EXPECT_EQ(seen[0]->GetFieldList(), nullptr);
    }
}

TEST(ObjectBase, IndexInOwner)
{
    TSettingsList list;
    list.Add(list.CreateItem());
    list.Add(list.CreateItem());
    EXPECT_EQ(AsObjectBase(list.GetItem(1))->IndexInOwner(), 1);
    TObjectBase plainOwner;
    EXPECT_EQ(TSettings(&plainOwner).IndexInOwner(), -1);
    EXPECT_EQ(TSettings().IndexInOwner(), -1);
}

TEST(ObjectBase, FieldsAreOwnedByTheirObject)
{
    TFieldDynamic* port = nullptr;
    TFieldDynamic* spare = nullptr;
    {
        TSettings settings;
        port = settings.Port;
        spare = settings.Spare;
        EXPECT_TRUE(settings.OwnsField(port));
        EXPECT_EQ(port->GetOwner(), &settings);
    }
    EXPECT_FALSE(TObjectBasic::IsValidObject(port));
    EXPECT_FALSE(TObjectBasic::IsValidObject(spare)); // not listed, still freed
}

TEST(ObjectBase, FreeAllFieldsClearsOwnerReferences)
{
    TSettings settings;
    TFieldInteger* port = settings.Port;
    settings.Port->SetOwnerReference(settings.Port);
    TFieldInteger outsider(&settings, QStringLiteral("Outsider")); // not owned by the object
    settings.GetFieldList()->AddField(&outsider);

    settings.GetFieldList()->FreeAllFields();
    EXPECT_EQ(settings.GetFieldList()->GetCount(), 0);
    EXPECT_EQ(settings.Port, nullptr);
    EXPECT_FALSE(TObjectBasic::IsValidObject(port));
    EXPECT_TRUE(outsider.IsValid());
    EXPECT_TRUE(settings.Spare->IsValid());
}

// A field whose constructor raises; it remembers where it was made.
class TRefusedField : public TFieldInteger
{
public:
    TRefusedField(IObjectInterface* owner, const QString& name) : TFieldInteger(owner, name)
    {
        Made = this;
        throw Exception(QStringLiteral("refused"));
    }
    static inline TObjectBasic* Made = nullptr;
};

// Many fields of every size in one object: each lies apart from every other,
// aligned, alive until freed; fields freed early (and one whose constructor
// raised) leave the others intact and count as freed.
TEST(ObjectBase, ManyFieldsOfEverySizeLiveApartUntilFreed)
{
    std::vector<std::pair<TFieldDynamic*, std::size_t>> fields;
    {
        TObjectBase object;
        for (int i = 0; i < 400; ++i) {
            const QString name = QStringLiteral("F%1").arg(i);
            switch (i % 6) {
            case 0:
                fields.emplace_back(object.NewField<TFieldInteger>(name), sizeof(TFieldInteger));
                break;
            case 1:
                fields.emplace_back(object.NewField<TFieldBoolean>(name), sizeof(TFieldBoolean));
                break;
            case 2:
                fields.emplace_back(object.NewField<TFieldString>(name), sizeof(TFieldString));
                break;
            case 3:
                fields.emplace_back(object.NewField<TFieldByte>(name), sizeof(TFieldByte));
                break;
            case 4:
                fields.emplace_back(object.NewField<TFieldIPAddressID>(name), sizeof(TFieldIPAddressID));
                break;
            default:
                EXPECT_THROW(object.NewField<TRefusedField>(name), Exception);
                EXPECT_FALSE(TObjectBasic::IsValidObject(TRefusedField::Made));
                EXPECT_FALSE(object.OwnsField(static_cast<TFieldDynamic*>(TRefusedField::Made)));
                break;
            }
        }
        std::vector<std::pair<std::uintptr_t, std::uintptr_t>> spans;
        for (const auto& [field, size] : fields) {
            const auto start = reinterpret_cast<std::uintptr_t>(field);
            EXPECT_EQ(start % alignof(TFieldDynamic), 0u);
            spans.emplace_back(start, start + size);
        }
        std::sort(spans.begin(), spans.end());
        for (std::size_t i = 1; i < spans.size(); ++i)
            EXPECT_LE(spans[i - 1].second, spans[i].first);

        // Every third field goes through the field list's FreeAllFields.
        for (std::size_t i = 0; i < fields.size(); i += 3)
            object.GetFieldList()->AddField(fields[i].first);
        object.GetFieldList()->FreeAllFields();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            TFieldDynamic* field = fields[i].first;
            EXPECT_EQ(field->IsValid(), i % 3 != 0) << i;
            EXPECT_EQ(object.OwnsField(field), i % 3 != 0) << i;
            if (i % 3 != 0) {
                EXPECT_EQ(field->GetFieldName(), QStringLiteral("F%1").arg(i / 5 * 6 + i % 5));
                EXPECT_EQ(field->GetOwner(), &object);
            }
        }
        // Fields made after the others were freed.
        auto* late = object.NewField<TFieldString>(QStringLiteral("Late"));
        late->SetValue(QStringLiteral("kept"));
        EXPECT_EQ(late->GetValue(), QStringLiteral("kept"));
        fields.emplace_back(late, sizeof(TFieldString));
    }
    for (const auto& [field, size] : fields)
        EXPECT_FALSE(TObjectBasic::IsValidObject(field));
}

// Objects of a class allocated with room for their first fields after them:
// the fields they make as they are made (none, a few, more than the room
// holds) and later lie apart, alive until the object is freed; the first
// ones lie in the room; an object made inside another's constructor before
// its first field takes its own room (the outer one's fields go to the heap),
// and one whose constructor raises leaves the others' fields intact.
class TRoomObject : public TObjectBase
{
public:
    static void* operator new(std::size_t size) { return AllocateWithFieldRoom(size); }
    static void operator delete(void* memory) noexcept { FreeWithFieldRoom(memory); }

    explicit TRoomObject(int fields, bool nested = false, bool raise = false)
    {
        if (nested)
            Inner.reset(new TRoomObject(2));
        if (raise)
            throw Exception(QStringLiteral("refused"));
        for (int i = 0; i < fields; ++i)
            Add();
    }
    TFieldString* Add()
    {
        auto* field = NewField<TFieldString>(QStringLiteral("F%1").arg(Fields.size()));
        field->SetValue(QStringLiteral("V%1").arg(Fields.size()));
        Fields.push_back(field);
        return field;
    }
    std::unique_ptr<TRoomObject> Inner;
    std::vector<TFieldString*> Fields;
};

TEST(ObjectBase, ObjectsAllocatedWithFieldRoomKeepTheirFieldsApart)
{
    const struct
    {
        int Made;  // by the constructor
        int Later; // after it
        bool Nested;
    } cases[] = {{0, 0, false}, {0, 3, false}, {1, 0, false}, {3, 2, false}, {40, 5, false}, {2, 1, true}};
    for (const auto& c : cases) {
        std::vector<TFieldString*> fields;
        {
            std::unique_ptr<TRoomObject> object(new TRoomObject(c.Made, c.Nested));
            for (int i = 0; i < c.Later; ++i)
                object->Add();
            fields = object->Fields;
            if (object->Inner)
                fields.insert(fields.end(), object->Inner->Fields.begin(), object->Inner->Fields.end());
            std::vector<std::pair<std::uintptr_t, std::uintptr_t>> spans;
            for (TFieldString* field : fields) {
                const auto start = reinterpret_cast<std::uintptr_t>(field);
                spans.emplace_back(start, start + sizeof(TFieldString));
            }
            std::sort(spans.begin(), spans.end());
            for (std::size_t i = 1; i < spans.size(); ++i)
                EXPECT_LE(spans[i - 1].second, spans[i].first);
            for (std::size_t i = 0; i < object->Fields.size(); ++i) {
                EXPECT_TRUE(object->Fields[i]->IsValid());
                EXPECT_EQ(object->Fields[i]->GetValue(), QStringLiteral("V%1").arg(i));
            }
            // The first field lies in the room after the object (of an object
            // made inside another's constructor: the room of the inner one).
            TRoomObject* roomTaker = object->Inner ? object->Inner.get() : object.get();
            if (!roomTaker->Fields.empty()) {
                const auto at = reinterpret_cast<std::uintptr_t>(roomTaker);
                const auto first = reinterpret_cast<std::uintptr_t>(roomTaker->Fields.front());
                EXPECT_GT(first, at);
                EXPECT_LT(first, at + sizeof(TRoomObject) + 2048) << c.Made << " " << c.Later;
            }
        }
        for (TFieldString* field : fields)
            EXPECT_FALSE(TObjectBasic::IsValidObject(field));
    }
    // A constructor that raises frees the object; objects made then are whole.
    EXPECT_THROW(TRoomObject(1, false, true), Exception);
    EXPECT_THROW(std::unique_ptr<TRoomObject>(new TRoomObject(1, false, true)), Exception);
    TObjectBase plain;
    TFieldString* field = plain.NewField<TFieldString>(QStringLiteral("P"));
    std::unique_ptr<TRoomObject> after(new TRoomObject(2));
    EXPECT_TRUE(field->IsValid());
    EXPECT_TRUE(after->Fields[1]->IsValid());
}

// Items a list makes take their first field memory as large as the item of
// their class made before took in all: an item of the same size as the one
// before has its fields side by side in one block; items that grow or shrink
// from one to the next, and an object made inside an item's constructor,
// keep every field alive and apart until freed.
class TSizedItem : public TObjectBase
{
public:
    explicit TSizedItem(IObjectInterface* owner) : TObjectBase(owner)
    {
        if (MakeInner)
            Inner = std::make_unique<TRoomObject>(3);
        for (int i = 0; i < NextFields; ++i)
            Fields.push_back(NewField<TFieldString>(QStringLiteral("F%1").arg(i)));
    }
    static inline int NextFields = 0;
    static inline bool MakeInner = false;
    std::unique_ptr<TRoomObject> Inner;
    std::vector<TFieldString*> Fields;
};

TEST(ObjectBase, ListItemsOfAClassTakeTheRoomTheLastOneTook)
{
    TObjectListBase list;
    list.SetItemClass(&MakeObjectOfClass<TSizedItem>);
    const struct
    {
        int Fields;
        bool Inner;
    } cases[] = {{0, false}, {3, false}, {3, false},   {40, false}, {40, false}, {200, false}, {200, false},
                 {5, false}, {5, false}, {300, false}, {40, true},  {40, true},  {0, false},   {12, false}};
    std::vector<std::unique_ptr<TObjectBase>> items;
    std::vector<TFieldString*> all;
    int before = -1;
    for (const auto& c : cases) {
        TSizedItem::NextFields = c.Fields;
        TSizedItem::MakeInner = c.Inner;
        items.push_back(list.CreateItem());
        auto* item = dynamic_cast<TSizedItem*>(items.back().get());
        ASSERT_NE(item, nullptr);
        for (std::size_t i = 0; i < item->Fields.size(); ++i) {
            EXPECT_TRUE(item->Fields[i]->IsValid()) << c.Fields << " field " << i;
            all.push_back(item->Fields[i]);
        }
        if (item->Inner) {
            for (TFieldString* field : item->Inner->Fields)
                EXPECT_TRUE(field->IsValid());
        }
        if (c.Fields == before && c.Fields > 1) {
            const auto first = reinterpret_cast<std::uintptr_t>(item->Fields.front());
            const auto last = reinterpret_cast<std::uintptr_t>(item->Fields.back());
            EXPECT_EQ(last - first, std::uintptr_t(c.Fields - 1) * sizeof(TFieldString)) << c.Fields;
        }
        before = c.Fields;
    }
    std::vector<std::uintptr_t> starts;
    for (TFieldString* field : all)
        starts.push_back(reinterpret_cast<std::uintptr_t>(field));
    std::sort(starts.begin(), starts.end());
    for (std::size_t i = 1; i < starts.size(); ++i)
        EXPECT_LE(starts[i - 1] + sizeof(TFieldString), starts[i]);
    for (const std::unique_ptr<TObjectBase>& item : items) {
        for (TFieldString* field : static_cast<TSizedItem*>(item.get())->Fields)
            EXPECT_TRUE(field->IsValid());
    }
    items.clear();
    for (TFieldString* field : all)
        EXPECT_FALSE(TObjectBasic::IsValidObject(field));
}

// A field that holds an object of its own.
class TFieldWithPart : public TFieldInteger
{
public:
    using TFieldInteger::TFieldInteger;
    TObjectBasic Part;
};

// A field that gives its base no owner, whatever NewField passes.
class TFieldWithoutOwner : public TFieldInteger
{
public:
    TFieldWithoutOwner(IObjectInterface*, const QString& name) : TFieldInteger(nullptr, name) {}
};

// A field that makes another field of its owner while it is made.
class TFieldMakingAnother : public TFieldInteger
{
public:
    TFieldMakingAnother(IObjectInterface* owner, const QString& name) : TFieldInteger(owner, name)
    {
        Inner = static_cast<TObjectBase*>(owner)->NewField<TFieldBoolean>(name + QStringLiteral("Inner"));
    }
    TFieldBoolean* Inner = nullptr;
};

// A field that notes its name when it is freed.
class TFieldNotingItsEnd : public TFieldInteger
{
public:
    TFieldNotingItsEnd(IObjectInterface* owner, const QString& name) : TFieldInteger(owner, name) {}
    ~TFieldNotingItsEnd() override { Ended.push_back(GetFieldName()); }
    static inline QStringList Ended;
};

// The same, noting the ends of both.
class TFieldMakingAnotherNoting : public TFieldNotingItsEnd
{
public:
    TFieldMakingAnotherNoting(IObjectInterface* owner, const QString& name) : TFieldNotingItsEnd(owner, name)
    {
        Inner = static_cast<TObjectBase*>(owner)->NewField<TFieldNotingItsEnd>(name + QStringLiteral("Inner"));
    }
    TFieldNotingItsEnd* Inner = nullptr;
};

// A field that, when it is freed, notes how IsValidObject answers for the
// objects watched.
class TFieldAskingAtItsEnd : public TFieldInteger
{
public:
    using TFieldInteger::TFieldInteger;
    ~TFieldAskingAtItsEnd() override { Ask(GetFieldName()); }
    static void Ask(const QString& asker)
    {
        std::vector<bool> answers;
        for (const TObjectBasic* object : Watched)
            answers.push_back(TObjectBasic::IsValidObject(object));
        Answers.emplace_back(asker, answers);
    }
    static inline std::vector<const TObjectBasic*> Watched;
    static inline std::vector<std::pair<QString, std::vector<bool>>> Answers;
};

// An object with three such fields that asks the same when it is freed
// (before its fields are).
class TOwnerAskingAtItsEnd : public TObjectBase
{
public:
    explicit TOwnerAskingAtItsEnd(IObjectInterface* owner = nullptr) : TObjectBase(owner)
    {
        for (const char* name : {"A", "B", "C"})
            Fields.push_back(NewField<TFieldAskingAtItsEnd>(QLatin1String(name)));
    }
    ~TOwnerAskingAtItsEnd() override { TFieldAskingAtItsEnd::Ask(QStringLiteral("owner")); }
    std::vector<TFieldDynamic*> Fields;
};

// Objects making from none to many fields (the first few are kept in the
// object, more on the heap, fields also made while another is made): the
// fields freed early by the field list end at once, the rest with their
// object, in the order they were made; each is owned and alive exactly until
// it ends.
TEST(ObjectBase, OwnedFieldsEndInTheOrderTheyWereMade)
{
    for (const int count : {0, 1, 3, 4, 5, 8, 9, 17, 40}) {
        for (const int freedEvery : {0, 2, 3}) {
            TFieldNotingItsEnd::Ended.clear();
            QStringList early;
            QStringList late;
            std::vector<TFieldDynamic*> fields;
            {
                TObjectBase object;
                for (int i = 0; i < count; ++i) {
                    const QString name = QStringLiteral("F%1").arg(i);
                    if (i % 7 == 6) {
                        // Makes its inner field first.
                        auto* outer = object.NewField<TFieldMakingAnotherNoting>(name);
                        fields.push_back(outer->Inner);
                        fields.push_back(outer);
                    } else {
                        fields.push_back(object.NewField<TFieldNotingItsEnd>(name));
                    }
                }
                for (std::size_t i = 0; i < fields.size(); ++i) {
                    const QString name = fields[i]->GetFieldName();
                    if (freedEvery && i % freedEvery == 0) {
                        object.GetFieldList()->AddField(fields[i]);
                        early.append(name);
                    } else {
                        late.append(name);
                    }
                }
                object.GetFieldList()->FreeAllFields();
                ASSERT_EQ(TFieldNotingItsEnd::Ended, early) << count << " " << freedEvery;
                for (std::size_t i = 0; i < fields.size(); ++i) {
                    const bool kept = !(freedEvery && i % freedEvery == 0);
                    EXPECT_EQ(object.OwnsField(fields[i]), kept) << count << " " << i;
                    EXPECT_EQ(TObjectBasic::IsValidObject(fields[i]), kept) << count << " " << i;
                }
                TFieldNotingItsEnd::Ended.clear();
            }
            EXPECT_EQ(TFieldNotingItsEnd::Ended, late) << count << " " << freedEvery;
            for (TFieldDynamic* field : fields)
                EXPECT_FALSE(TObjectBasic::IsValidObject(field));
        }
    }
}

// A field freed early, or with its owner, never answers alive again, also
// asked by a sibling freed after it; the owner answers alive until its own
// base is gone, and its fields still alive answer so in its destructor.
TEST(ObjectBase, FreedFieldsNeverAnswerAliveWhileTheirSiblingsAndOwnerAreFreed)
{
    TFieldAskingAtItsEnd::Answers.clear();
    std::vector<TFieldDynamic*> fields;
    {
        TOwnerAskingAtItsEnd owner;
        fields = owner.Fields;
        TFieldAskingAtItsEnd::Watched = {&owner, fields[0], fields[1], fields[2]};
        owner.GetFieldList()->AddField(fields[0]);
        owner.GetFieldList()->FreeAllFields();
    }
    const auto& answers = TFieldAskingAtItsEnd::Answers;
    ASSERT_EQ(answers.size(), 4u);
    // A asks as it is freed by the field list: the others are alive.
    EXPECT_EQ(answers[0].first, QStringLiteral("A"));
    EXPECT_TRUE(answers[0].second[0]);
    EXPECT_TRUE(answers[0].second[2]);
    EXPECT_TRUE(answers[0].second[3]);
    // The owner: A gone, B and C alive.
    EXPECT_EQ(answers[1].first, QStringLiteral("owner"));
    EXPECT_EQ(answers[1].second, (std::vector<bool>{true, false, true, true}));
    // B and C, freed with the owner in the order made: the owner still
    // answers alive, every field freed before answers dead.
    EXPECT_EQ(answers[2].first, QStringLiteral("B"));
    EXPECT_TRUE(answers[2].second[0]);
    EXPECT_FALSE(answers[2].second[1]);
    EXPECT_EQ(answers[3].first, QStringLiteral("C"));
    EXPECT_TRUE(answers[3].second[0]);
    EXPECT_FALSE(answers[3].second[1]);
    EXPECT_FALSE(answers[3].second[2]);
    for (const TFieldDynamic* field : fields)
        EXPECT_FALSE(TObjectBasic::IsValidObject(field));
    TFieldAskingAtItsEnd::Watched.clear();
}

// A list freed with its items (the last first): every item and field freed
// before answers dead to the destructors that follow, and all are dead
// afterwards.
TEST(ObjectBase, ItemsFreedWithTheirListAnswerDeadToThoseFreedAfterThem)
{
    TFieldAskingAtItsEnd::Answers.clear();
    auto list = std::make_unique<TObjectListBase>();
    std::vector<const TObjectBasic*> watched;
    for (int i = 0; i < 5; ++i) {
        auto item = std::make_unique<TOwnerAskingAtItsEnd>(list.get());
        watched.push_back(item.get());
        for (TFieldDynamic* field : item->Fields)
            watched.push_back(field);
        list->Add(std::move(item));
    }
    TFieldAskingAtItsEnd::Watched = watched;
    list.reset();
    // Each item asks four times (itself, then its fields).
    const auto& answers = TFieldAskingAtItsEnd::Answers;
    ASSERT_EQ(answers.size(), 20u);
    for (std::size_t turn = 0; turn < 5; ++turn) {
        const std::size_t item = 4 - turn;
        for (std::size_t ask = 0; ask < 4; ++ask) {
            const std::vector<bool>& seen = answers[turn * 4 + ask].second;
            for (std::size_t other = 0; other < 5; ++other) {
                if (other == item)
                    continue;
                for (std::size_t k = 0; k < 4; ++k)
                    EXPECT_EQ(seen[other * 4 + k], other < item) << turn << " " << ask << " " << other;
            }
            EXPECT_TRUE(seen[item * 4]); // the item itself, until its base is gone
        }
    }
    for (const TObjectBasic* object : watched)
        EXPECT_FALSE(TObjectBasic::IsValidObject(object));
    TFieldAskingAtItsEnd::Watched.clear();
}

// Fields keep their liveness in their owner's field memory, other objects in
// the registry: IsValidObject answers for both exactly as a list of the
// objects alive does, from this thread and from another, through fields of
// several owners made in turn over many blocks, fields with objects inside,
// fields made while another is made, a field whose base has another owner,
// fields freed one by one, by the field list and with their owner.
TEST(ObjectBase, LivenessOfFieldsAnswersAsTheObjectsAlive)
{
    std::vector<std::pair<const TObjectBasic*, bool>> known; // every object made, whether alive
    const auto made = [&](const TObjectBasic* object) { known.emplace_back(object, true); };
    const auto freed = [&](const TObjectBasic* object) {
        for (auto& [entry, alive] : known)
            if (entry == object)
                alive = false;
    };
    const auto check = [&](const char* stage) {
        const auto answers = [&] {
            std::vector<bool> valid;
            for (const auto& [object, alive] : known) {
                valid.push_back(TObjectBasic::IsValidObject(object));
                // Inside an object, never at its start: no object.
                valid.push_back(TObjectBasic::IsValidObject(
                    reinterpret_cast<const TObjectBasic*>(reinterpret_cast<const std::byte*>(object) + 8)));
            }
            return valid;
        };
        // (An object may be made where one was freed.)
        std::vector<bool> expected;
        for (const auto& entry : known) {
            expected.push_back(std::any_of(known.begin(), known.end(), [&](const auto& other) {
                return other.first == entry.first && other.second;
            }));
            expected.push_back(false);
        }
        EXPECT_EQ(answers(), expected) << stage;
        std::vector<bool> elsewhere;
        std::thread([&] { elsewhere = answers(); }).join();
        EXPECT_EQ(elsewhere, expected) << stage << " (another thread)";
    };

    auto first = std::make_unique<TObjectBase>();
    auto second = std::make_unique<TObjectBase>();
    made(first.get());
    made(second.get());
    std::vector<TFieldDynamic*> firstFields;
    std::vector<TFieldDynamic*> secondFields;
    for (int i = 0; i < 300; ++i) {
        const QString name = QStringLiteral("F%1").arg(i);
        TFieldDynamic* field = nullptr;
        switch (i % 5) {
        case 0: {
            auto* withPart = first->NewField<TFieldWithPart>(name);
            made(&withPart->Part);
            field = withPart;
            break;
        }
        case 1:
            field = first->NewField<TFieldString>(name);
            break;
        case 2: {
            auto* making = first->NewField<TFieldMakingAnother>(name);
            made(making->Inner);
            firstFields.push_back(making->Inner);
            field = making;
            break;
        }
        case 3:
            field = first->NewField<TFieldWithoutOwner>(name);
            EXPECT_EQ(field->GetOwner(), nullptr);
            break;
        default:
            field = first->NewField<TFieldIPAddress>(name);
            break;
        }
        made(field);
        firstFields.push_back(field);
        if (i % 7 == 0) {
            secondFields.push_back(second->NewField<TFieldInteger>(name));
            made(secondFields.back());
        }
    }
    check("made");

    // Every third field of the first object through its field list (which
    // frees those that name their owner).
    std::vector<const TObjectBasic*> doomed;
    for (std::size_t i = 0; i < firstFields.size(); i += 3) {
        first->GetFieldList()->AddField(firstFields[i]);
        if (!firstFields[i]->GetOwner())
            continue;
        doomed.push_back(firstFields[i]);
        if (auto* withPart = dynamic_cast<TFieldWithPart*>(firstFields[i]))
            doomed.push_back(&withPart->Part);
    }
    first->GetFieldList()->FreeAllFields();
    for (const TObjectBasic* object : doomed)
        freed(object);
    check("some freed");

    // Plain objects made among the fields' blocks, then the second object
    // with its fields.
    auto plain = std::make_unique<TObjectBasic>();
    made(plain.get());
    for (TFieldDynamic* field : secondFields)
        freed(field);
    freed(second.get());
    second.reset();
    auto after = std::make_unique<TObjectBase>();
    made(after.get());
    made(after->NewField<TFieldString>(QStringLiteral("After")));
    check("second freed");

    for (const auto& [object, alive] : known)
        if (alive && object != plain.get())
            freed(object);
    first.reset();
    after.reset();
    check("all but one freed");
}

// A base whose constructor makes a few fields, and classes of it that make
// many more of every size in their own constructors.
class TFieldBase : public TObjectBase
{
public:
    TFieldBase()
    {
        for (int i = 0; i < 3; ++i)
            Made.emplace_back(NewField<TFieldBoolean>(QStringLiteral("Base%1").arg(i)), sizeof(TFieldBoolean));
    }
    std::vector<std::pair<TFieldDynamic*, std::size_t>> Made;
};

template <int Count> class TManyFields : public TFieldBase
{
public:
    TManyFields()
    {
        for (int i = 0; i < Count; ++i) {
            const QString name = QStringLiteral("F%1").arg(i);
            if (i % 3 == 0)
                Made.emplace_back(NewField<TFieldString>(name), sizeof(TFieldString));
            else if (i % 3 == 1)
                Made.emplace_back(NewField<TFieldInteger>(name), sizeof(TFieldInteger));
            else
                Made.emplace_back(NewField<TFieldIPAddressID>(name), sizeof(TFieldIPAddressID));
            GetFieldList()->AddField(Made.back().first);
        }
    }
};

// Objects of one class made in turn take their fields' room and entries as
// the earlier ones needed: every field of every object still lies apart from
// all others, aligned, listed in order and alive until its object is freed,
// also when classes of other sizes are made in between.
TEST(ObjectBase, ObjectsOfOneClassMadeInTurnKeepTheirFieldsApart)
{
    std::vector<std::unique_ptr<TFieldBase>> objects;
    for (int round = 0; round < 4; ++round) {
        objects.push_back(std::make_unique<TManyFields<400>>());
        objects.push_back(std::make_unique<TManyFields<5>>());
        objects.push_back(std::make_unique<TManyFields<90>>());
    }
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> spans;
    std::vector<const TObjectBasic*> fields;
    for (const auto& object : objects) {
        const int listed = object->GetFieldList()->GetCount();
        EXPECT_EQ(std::size_t(listed) + 3, object->Made.size());
        for (int i = 0; i < listed; ++i)
            EXPECT_EQ(object->GetFieldList()->GetField(i), object->Made[std::size_t(i) + 3].first);
        for (const auto& [field, size] : object->Made) {
            const auto start = reinterpret_cast<std::uintptr_t>(field);
            EXPECT_EQ(start % alignof(TFieldDynamic), 0u);
            EXPECT_TRUE(field->IsValid());
            EXPECT_TRUE(object->OwnsField(field));
            spans.emplace_back(start, start + size);
            fields.push_back(field);
        }
    }
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i)
        EXPECT_LE(spans[i - 1].second, spans[i].first);
    objects.clear();
    for (const TObjectBasic* field : fields)
        EXPECT_FALSE(TObjectBasic::IsValidObject(field));
}

struct TApplyFixture
{
    TApplyFixture()
    {
        list.BindDatabaseNode(&document, document.DocumentElement());
        list.Add(list.CreateItem());
        list.Add(list.CreateItem());
        item = static_cast<TSettings*>(list.GetItem(1));
        item->BindDatabaseNode(&document, document.DocumentElement());
        for (TObjectBasic* object : {static_cast<TObjectBasic*>(&list), static_cast<TObjectBasic*>(item)}) {
            object->AddObserver(&editor);
            object->AddObserver(&other);
        }
        other.OnNotify = [this](const TObjectMessage&) { savesSeenByObservers.push_back(document.Saves); };
    }
    TCountingDocument document;
    TSettingsList list;
    TSettings* item = nullptr;
    TRecordingView editor, other;
    std::vector<int> savesSeenByObservers;
};

TEST(ApplyChange, SavesOnceThenTellsTheItemAndTheOwningList)
{
    TApplyFixture f;
    f.item->ApplyChange(false, true, &f.editor);
    EXPECT_EQ(f.item->DeepFlags, std::vector<bool>{false});
    EXPECT_EQ(f.document.Saves, 1); // the save inside SaveToDatabase and the one after it make one
    EXPECT_TRUE(f.editor.Messages.empty());
    ASSERT_EQ(f.other.Messages.size(), 2u);
    EXPECT_EQ(f.other.Messages[0].Code, omValueChanged);
    EXPECT_EQ(f.other.Messages[0].Sender, f.item);
    EXPECT_EQ(f.other.Messages[1].Code, omItemChanged);
    EXPECT_EQ(f.other.Messages[1].Sender, &f.list);
    EXPECT_EQ(f.other.Messages[1].Item, f.item);
    EXPECT_EQ(f.other.Messages[1].Index, 1);
    EXPECT_EQ(f.savesSeenByObservers, (std::vector<int>{1, 1})); // saved before anyone is told
}

TEST(ApplyChange, FileSavesByDeepAndSaveFile)
{
    const struct
    {
        bool saveIf;
        bool deep;
        bool saveFile;
        int saves;
    } cases[] = {
        {false, false, false, 1},                          // ApplyChange(false): saved
        {false, true, false, 0},                           // ApplyChange(true): a tree save, the caller writes the file
        {true, true, true, 1},                             // SaveIf(true, save): saved whatever deep is
        {true, true, false, 0},   {true, false, false, 1}, // the object's own database save still writes the file
        {true, false, true, 1},
    };
    for (const auto& c : cases) {
        TApplyFixture f;
        if (c.saveIf)
            f.item->ApplyChangeSaveIf(c.deep, false, c.saveFile, nullptr);
        else
            f.item->ApplyChange(c.deep, false, nullptr);
        EXPECT_EQ(f.document.Saves, c.saves) << c.saveIf << c.deep << c.saveFile;
        EXPECT_EQ(f.item->DeepFlags, std::vector<bool>{c.deep});
        EXPECT_EQ(f.other.Messages.size(), 1u); // no owner notification asked
    }
}

TEST(ApplyChange, WithoutDocumentOrListOwner)
{
    TRecordingView view;
    TObjectBase owner;
    TSettings settings(&owner);
    settings.AddObserver(&view);
    owner.AddObserver(&view);
    settings.ApplyChange(false, true, nullptr);
    ASSERT_EQ(view.Messages.size(), 2u); // 1125 here, 1527 on the owner with index -1
    EXPECT_EQ(view.Messages[1].Code, omItemChanged);
    EXPECT_EQ(view.Messages[1].Index, -1);
}

TEST(Reset, ThroughTheFieldListSavesEvenWhenNothingChanged)
{
    TCountingDocument document;
    TSettings settings;
    settings.BindDatabaseNode(&document, document.DocumentElement());
    settings.GetFieldList()->BindDatabaseNode(&document, document.DocumentElement());
    TRecordingView fieldListView, objectView;
    settings.GetFieldList()->AddObserver(&fieldListView);
    settings.AddObserver(&objectView);

    settings.ResetToDefaults(true, nullptr);
    EXPECT_EQ(document.Saves, 1);
    EXPECT_EQ(fieldListView.CountOf(omValueChanged), 1);
    EXPECT_EQ(fieldListView.CountOf(omItemChanged), 0); // the field list has no owner
    EXPECT_TRUE(objectView.Messages.empty());

    settings.Port->SetValue(1);
    settings.Enabled->SetValue(false);
    settings.Spare->SetValue(QStringLiteral("kept")); // not in the field list
    settings.ResetConfigToDefaults(false, nullptr);
    EXPECT_EQ(settings.Port->GetValue(), 502);
    EXPECT_FALSE(settings.Enabled->GetValue()); // not a configuration field
    settings.ResetToDefaults(false, nullptr);
    EXPECT_TRUE(settings.Enabled->GetValue());
    EXPECT_EQ(settings.Spare->GetValue(), QStringLiteral("kept"));
    EXPECT_EQ(fieldListView.CountOf(omValueChanged), 3);
}

// ---- Views through their factories ------------------------------------------------

class TFakeForm : public IViewForm
{
public:
    TFakeForm(int result, bool raises, int* alive) : FResult(result), FRaises(raises), FAlive(alive) { ++*FAlive; }
    ~TFakeForm() override { --*FAlive; }
    int ShowModal() override
    {
        if (FRaises)
            throw Exception(QStringLiteral("dialog failed"));
        return FResult;
    }

private:
    int FResult;
    bool FRaises;
    int* FAlive;
};

class TFakeFormClass : public TFormViewClass
{
public:
    int Result = 1;
    bool Raises = false;
    mutable int Alive = 0;
    mutable TObjectBasic* BoundObject = nullptr;
    mutable TObjectBase* BoundItem = nullptr;
    mutable TObjectListBase* BoundList = nullptr;
    std::unique_ptr<IViewForm> CreateForObject(QObject*, TObjectBasic* object) const override
    {
        BoundObject = object;
        return std::make_unique<TFakeForm>(Result, Raises, &Alive);
    }
    std::unique_ptr<IViewForm> CreateForListItem(QObject*, TObjectBase* item, TObjectListBase* list) const override
    {
        BoundItem = item;
        BoundList = list;
        return std::make_unique<TFakeForm>(Result, Raises, &Alive);
    }
};

TEST(Views, EditModalShowsAndFreesTheForm)
{
    TSettings settings;
    EXPECT_EQ(settings.EditModal(nullptr), 0); // no class: nothing shown
    EXPECT_EQ(settings.EditModalWith(nullptr, {}), 0);

    TFakeFormClass formClass;
    formClass.Result = 2;
    settings.SetEditFormClass(&formClass);
    EXPECT_EQ(settings.EditModal(nullptr), 2);
    EXPECT_EQ(formClass.BoundItem, &settings);
    EXPECT_EQ(formClass.BoundList, nullptr);
    EXPECT_EQ(formClass.Alive, 0);

    formClass.Raises = true;
    EXPECT_THROW(settings.EditModalWith(nullptr, {}), Exception);
    EXPECT_EQ(formClass.Alive, 0); // freed also when showing raised

    EXPECT_EQ(settings.CreateFormOfClass(nullptr, nullptr), nullptr);
    auto form = settings.CreateFormOfClass(nullptr, &formClass);
    EXPECT_NE(form, nullptr);
    EXPECT_EQ(formClass.BoundObject, &settings);
}

class TFakeRowClass : public TListViewItemClass
{
public:
    mutable std::vector<std::unique_ptr<TRecordingView>> Rows;
    mutable int LastIndex = -2;
    mutable TObjectBase* LastObject = nullptr;
    IObjectObserver* CreateWithIndex(QObject*, int rowIndex, TObjectBase* object) const override
    {
        LastIndex = rowIndex;
        LastObject = object;
        Rows.push_back(std::make_unique<TRecordingView>());
        return Rows.back().get();
    }
};

class TFakeTreeItemClass : public TTreeViewItemClass
{
public:
    mutable std::vector<std::unique_ptr<TRecordingView>> Items;
    mutable TTreeNode* LastNode = nullptr;
    IObjectObserver* CreateForNode(QObject*, TObjectBase*, TTreeNode* node) const override
    {
        LastNode = node;
        Items.push_back(std::make_unique<TRecordingView>());
        return Items.back().get();
    }
};

class TFakeTree : public IViewTree
{
public:
    std::vector<std::unique_ptr<TTreeNode>> Nodes;
    std::vector<std::pair<TTreeNode*, TTreeNode*>> Children; // (parent, child)
    std::vector<std::pair<TTreeNode*, IObjectObserver*>> Data;
    TTreeNode* AddChildNode(TTreeNode* parent) override
    {
        Nodes.push_back(std::make_unique<TTreeNode>());
        Nodes.back()->Id = static_cast<int>(Nodes.size());
        Children.emplace_back(parent, Nodes.back().get());
        return Nodes.back().get();
    }
    void SetNodeData(TTreeNode* node, IObjectObserver* item) override { Data.emplace_back(node, item); }
};

TEST(Views, TreeNodesAndListRows)
{
    TSettings settings;
    TFakeTree tree;
    TTreeNode* plain = settings.AddTreeNode(nullptr, &tree, nullptr);
    ASSERT_EQ(tree.Data.size(), 1u);
    EXPECT_EQ(tree.Data[0], (std::pair<TTreeNode*, IObjectObserver*>{plain, nullptr}));

    TFakeTreeItemClass itemClass;
    settings.SetTreeItemClass(&itemClass);
    TTreeNode* node = settings.AddTreeNode(nullptr, &tree, plain);
    EXPECT_EQ(tree.Children.back(), (std::pair<TTreeNode*, TTreeNode*>{plain, node}));
    EXPECT_EQ(itemClass.LastNode, node);
    ASSERT_EQ(itemClass.Items.size(), 1u);
    EXPECT_EQ(itemClass.Items[0]->LoadViewCalls, 1);
    EXPECT_EQ(tree.Data.back().second, itemClass.Items[0].get());
    EXPECT_EQ(settings.AddTreeNode(nullptr, nullptr, nullptr), nullptr);

    EXPECT_EQ(settings.CreateListItem(nullptr, 3), nullptr);
    EXPECT_EQ(settings.CreateListDataItem(nullptr, 3), nullptr);
    TFakeRowClass rows, dataRows;
    settings.SetListItemClass(&rows);
    settings.SetListDataItemClass(&dataRows);
    EXPECT_NE(settings.CreateListItem(nullptr, 3), nullptr);
    EXPECT_EQ(rows.LastIndex, 3);
    EXPECT_EQ(rows.LastObject, &settings);
    EXPECT_NE(settings.CreateListDataItem(nullptr, 4), nullptr);
    EXPECT_EQ(dataRows.LastIndex, 4);
    EXPECT_EQ(rows.Rows.size(), 1u);
}

class TFakeFrameClass : public TFrameViewClass
{
public:
    mutable TObjectBasic* Object = nullptr;
    mutable TObjectArray Objects;
    mutable TObjectListBase* List = nullptr;
    QWidget* CreateForObject(QWidget*, TObjectBasic* object) const override
    {
        Object = object;
        return Frame();
    }
    QWidget* CreateForObjects(QWidget*, const TObjectArray& objects, TObjectListBase* list) const override
    {
        Objects = objects;
        List = list;
        return Frame();
    }
    // Never followed: only compared.
    QWidget* Frame() const { return reinterpret_cast<QWidget*>(const_cast<TFakeFrameClass*>(this)); }
};

TEST(Views, FramesOfObjectsAndLists)
{
    TFakeFrameClass frameClass;
    TSettingsList list;
    list.Add(list.CreateItem());
    EXPECT_EQ(list.CreateView(nullptr), nullptr);
    EXPECT_EQ(list.CreateListView(nullptr), nullptr);
    list.SetFrameClass(&frameClass);
    EXPECT_EQ(list.CreateView(nullptr), frameClass.Frame());
    EXPECT_EQ(frameClass.Object, &list);
    list.SetListFrameClass(&frameClass);
    EXPECT_EQ(list.CreateListView(nullptr), frameClass.Frame());
    EXPECT_EQ(frameClass.Objects, list.GetItems());
    EXPECT_EQ(frameClass.List, &list);

    EXPECT_EQ(TFieldString(nullptr, QStringLiteral("S")).GetFrameClass(), nullptr);
    {
        const TScopedRegistration registered(ViewClasses(), QStringLiteral("TFrame_ViewFieldString"), &frameClass);
        EXPECT_EQ(TFieldString(nullptr, QStringLiteral("S")).GetFrameClass(), &frameClass);
        EXPECT_EQ(TFieldAnsiString(nullptr, QStringLiteral("A")).GetFrameClass(), &frameClass);
        EXPECT_EQ(TFieldInteger(nullptr, QStringLiteral("I")).GetFrameClass(), nullptr);
    }
    EXPECT_EQ(TFieldString(nullptr, QStringLiteral("S")).GetFrameClass(), nullptr);
}

TEST(Views, AnObjectKeepsTheFrameClassItWasMadeWithUntilOneIsSet)
{
    TFakeFrameClass registeredClass;
    TFakeFrameClass otherClass;
    std::optional<TFieldString> text;
    std::optional<TFieldInteger> number;
    {
        const TScopedRegistration registered(ViewClasses(), QStringLiteral("TFrame_ViewFieldString"), &registeredClass);
        text.emplace(nullptr, QStringLiteral("S"));
        number.emplace(nullptr, QStringLiteral("I"));
    }
    // Made while the class was registered: kept after it left.
    EXPECT_EQ(text->GetFrameClass(), &registeredClass);
    EXPECT_EQ(number->GetFrameClass(), nullptr);
    TSettingsList list;
    for (TObjectBasic* object : std::initializer_list<TObjectBasic*>{&*text, &*number, &list}) {
        object->SetFrameClass(&otherClass);
        EXPECT_EQ(object->GetFrameClass(), &otherClass);
        // None set is none, also where the object's kind has a class.
        object->SetFrameClass(nullptr);
        EXPECT_EQ(object->GetFrameClass(), nullptr);
        EXPECT_EQ(object->CreateView(nullptr), nullptr);
    }
}

class TDeepObject : public TObjectBase
{
public:
    std::vector<std::pair<IObjectInterface*, bool>> Added, Removed;
    void AddObserverDeep(IObjectInterface* observer, bool recursive) override
    {
        Added.emplace_back(observer, recursive);
    }
    void RemoveObserverDeep(IObjectInterface* observer, bool recursive) override
    {
        Removed.emplace_back(observer, recursive);
    }
};

TEST(Observers, DeepHelpersReachTheChild)
{
    TRecordingView view;
    TObjectBase parent;
    TDeepObject child;
    parent.AddObserverToChild(&child, &view, true);
    parent.RemoveObserverFromChild(&child, &view, false);
    parent.AddObserverToChild(nullptr, &view, true);
    EXPECT_EQ(child.Added, (std::vector<std::pair<IObjectInterface*, bool>>{{&view, true}}));
    EXPECT_EQ(child.Removed, (std::vector<std::pair<IObjectInterface*, bool>>{{&view, false}}));

    TObjectBase::AddObserverTo(&child, &view);
    EXPECT_TRUE(child.HasObserver(&view));
    TObjectBase::RemoveObserverFrom(&child, &view);
    TObjectBase::AddObserverTo(nullptr, &view);
    EXPECT_FALSE(child.HasObserver(&view));

    child.AddObserver(&view);
    child.Refresh(nullptr);
    EXPECT_EQ(view.CountOf(omRefresh), 1);
}

} // namespace
