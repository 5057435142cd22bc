// Object lists and field lists: entries and ownership, the maximum count,
// adding and deleting with their saves and notifications, confirmation,
// and resets.
#include "foundation/objects/ObjectListBase.h"

#include "ObjectTestSupport.h"
#include "QtPrinters.h"
#include "common/ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

namespace {

using tarvix::test::TCountingDocument;
using tarvix::test::TestPrompt;
using tarvix::test::TRecordingView;

class TItem : public TObjectBase
{
public:
    explicit TItem(IObjectInterface* owner = nullptr) : TObjectBase(owner) {}
    bool ChangesOnReset = true;
    int ResetCalls = 0;
    bool FailDeleteNode = false;
    std::vector<bool> DeepSaves;
    bool ResetItemToDefaults() override
    {
        ++ResetCalls;
        return ChangesOnReset;
    }
    void DeleteDatabaseNode() override
    {
        if (FailDeleteNode)
            throw Exception(QStringLiteral("node gone"));
    }
    void SaveToDatabase(bool deep) override { DeepSaves.push_back(deep); }
};

// A list whose own database save, when not deep, also writes its file (as the
// bindings do) unless `SavesFileItself` is cleared.
class TItemList : public TObjectListBase
{
public:
    explicit TItemList(int maxCount = 50)
    {
        SetItemClass(&MakeObjectOfClass<TItem>);
        SetMaxCount(maxCount);
    }
    bool SavesFileItself = true;
    int ListSaves = 0;
    void SaveToDatabase(bool deep) override
    {
        ++ListSaves;
        if (!deep && SavesFileItself)
            SaveDocumentFile(GetDocument());
    }
    TItem* Append()
    {
        auto item = std::make_unique<TItem>(this);
        TItem* raw = item.get();
        Add(std::move(item));
        return raw;
    }
    TItem* Item(int index) const { return static_cast<TItem*>(GetItem(index)); }
};

struct TListFixture
{
    explicit TListFixture(int items = 3)
    {
        list.BindDatabaseNode(&document, document.DocumentElement());
        for (int i = 0; i < items; ++i)
            list.Append();
        list.AddObserver(&view);
    }
    TCountingDocument document;
    TItemList list;
    TRecordingView view;
};

TEST(ObjectList, EntriesAndOwnership)
{
    TItemList list;
    TItem* first = list.Append();
    TItem* second = list.Append();
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.IndexOf(second), 1);
    EXPECT_EQ(list.IndexOf(nullptr), -1);
    EXPECT_THROW(list.GetItem(2), EListError);
    EXPECT_THROW(list.GetItem(-1), EListError);

    std::unique_ptr<TObjectBasic> taken = list.Delete(0); // removed, not freed: handed back
    EXPECT_EQ(taken.get(), first);
    EXPECT_TRUE(first->IsValid());
    EXPECT_EQ(list.GetCount(), 1);

    std::unique_ptr<TObjectBasic> old = list.SetItem(0, std::move(taken));
    EXPECT_EQ(old.get(), second);
    EXPECT_EQ(list.GetItem(0), first);
    old.reset();

    EXPECT_EQ(list.GetItemsOfClass<TItem>(), (QList<TItem*>{first}));
    EXPECT_TRUE(list.GetItemsOfClass<TItemList>().isEmpty());

    auto* dying = new TItemList;
    TItem* held = dying->Append();
    delete dying;
    EXPECT_FALSE(TObjectBasic::IsValidObject(held)); // a list frees what it holds
}

TEST(ObjectList, CreateItemUsesTheItemClass)
{
    TItemList list;
    std::unique_ptr<TObjectBase> item = list.CreateItem();
    ASSERT_NE(dynamic_cast<TItem*>(item.get()), nullptr);
    EXPECT_EQ(item->GetOwner(), &list);
    EXPECT_EQ(list.GetCount(), 0);
    TObjectListBase plain;
    EXPECT_EQ(plain.CreateItem(), nullptr);
}

class TFormCounter : public TFormViewClass
{
public:
    mutable int Created = 0;
    mutable TObjectListBase* List = nullptr;
    std::unique_ptr<IViewForm> CreateForObject(QObject*, TObjectBasic*) const override { return nullptr; }
    std::unique_ptr<IViewForm> CreateForListItem(QObject*, TObjectBase* item, TObjectListBase* list) const override
    {
        ++Created;
        EXPECT_EQ(item, nullptr);
        List = list;
        return nullptr;
    }
};

// A list that gathers items from elsewhere and reports its own maximum.
class TGatheringList : public TItemList
{
public:
    TGatheringList() : TItemList(2) {}
    int GetMaxCount() const override { return 99; }
    int GetCount() const override { return 99; }
};

TEST(ObjectList, MaximumCount)
{
    const struct
    {
        int maxCount;
        int items;
        const char* message; // nullptr: may add
    } cases[] = {{0, 0, "Maximum of (0) items reached."},
                 {50, 49, nullptr},
                 {50, 50, "Maximum of (50) items reached."},
                 {2, 3, "Maximum of (2) items reached."}};
    for (const auto& c : cases) {
        TItemList list(c.maxCount);
        for (int i = 0; i < c.items; ++i)
            list.AddItem(list.CreateItem(), QStringLiteral("tr"), nullptr, false); // AddItem never checks
        EXPECT_EQ(list.GetCount(), c.items);
        TFormCounter forms;
        list.SetItemEditFormClass(&forms);
        if (!c.message) {
            EXPECT_FALSE(list.IsFull());
            EXPECT_EQ(list.AddWithEditForm(nullptr, {}), 0);
            EXPECT_EQ(forms.Created, 1);
            EXPECT_EQ(forms.List, &list);
            continue;
        }
        EXPECT_TRUE(list.IsFull());
        try {
            list.AddWithEditForm(nullptr, {});
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(forms.Created, 0); // refused before any dialog opens
    }

    TGatheringList gathering;
    try {
        gathering.CheckCanAdd();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Maximum of (2) items reached.")); // the stored maximum
    }
}

TEST(ObjectList, AddItemBindsSavesAppendsAndNotifies)
{
    TListFixture f(1);
    TRecordingView editor;
    f.list.AddObserver(&editor);
    auto created = f.list.CreateItem();
    auto* item = static_cast<TItem*>(created.get());
    EXPECT_EQ(f.list.AddItem(std::move(created), QStringLiteral("tr"), &editor, true), item);
    EXPECT_EQ(f.list.GetItem(1), item);
    EXPECT_EQ(item->DeepSaves, std::vector<bool>{true});
    EXPECT_EQ(item->GetDocument(), &f.document);
    EXPECT_EQ(QString::fromUtf8(item->GetDatabaseNode().name()), QStringLiteral("tr"));
    EXPECT_EQ(item->GetDatabaseNode().parent(), f.document.DocumentElement());
    EXPECT_TRUE(editor.Messages.empty());
    ASSERT_EQ(f.view.Messages.size(), 1u);
    EXPECT_EQ(f.view.Messages[0].Code, omItemAdded);
    EXPECT_EQ(f.view.Messages[0].Sender, &f.list);
    EXPECT_EQ(f.view.Messages[0].Item, item);
    EXPECT_EQ(f.view.Messages[0].Index, 1);

    TItemList unbound;
    auto loose = unbound.CreateItem();
    TObjectBase* added = unbound.AddItem(std::move(loose), QStringLiteral("tr"), nullptr, false);
    EXPECT_TRUE(static_cast<TItem*>(added)->DeepSaves.empty()); // nothing to save into
    EXPECT_EQ(unbound.GetCount(), 1);
}

TEST(ObjectList, DeleteAtOutsideTheListDoesNothing)
{
    TListFixture f;
    for (int index : {-1, 3}) {
        f.list.DeleteAt(index, true, true, nullptr);
        f.list.DeleteFromView(nullptr, index);
    }
    EXPECT_EQ(f.list.GetCount(), 3);
    EXPECT_EQ(f.list.ListSaves, 0);
    EXPECT_EQ(f.document.Saves, 0);
    EXPECT_TRUE(f.view.Messages.empty());
}

TEST(ObjectList, DeletionsFreeSaveAndNotify)
{
    const struct
    {
        bool savesFileItself;
        bool saveFile;
        bool notify;
        int fileSaves;
    } cases[] = {{false, false, true, 0}, {false, true, true, 1}, {true, false, false, 1}, {true, true, true, 1}};
    for (const auto& c : cases) {
        TListFixture f;
        f.list.SavesFileItself = c.savesFileItself;
        TItem* doomed = f.list.Item(1);
        f.list.DeleteAt(1, c.saveFile, c.notify, nullptr);
        EXPECT_FALSE(TObjectBasic::IsValidObject(doomed));
        EXPECT_EQ(f.list.GetCount(), 2);
        EXPECT_EQ(f.list.ListSaves, 1);
        EXPECT_EQ(f.document.Saves, c.fileSaves) << c.savesFileItself << c.saveFile;
        if (!c.notify) {
            EXPECT_TRUE(f.view.Messages.empty());
            continue;
        }
        ASSERT_EQ(f.view.Messages.size(), 1u);
        EXPECT_EQ(f.view.Messages[0].Code, omItemDeleted);
        EXPECT_EQ(f.view.Messages[0].Item, doomed); // compared only
        EXPECT_EQ(f.view.Messages[0].Index, 1);
    }
}

TEST(ObjectList, DeleteObjectFreesOnlyWhatTheListHolds)
{
    TListFixture f;
    TItem stranger; // held by nobody's list: must survive
    f.list.DeleteObject(&stranger, true, true, nullptr);
    f.list.DeleteObject(nullptr, true, true, nullptr);
    EXPECT_TRUE(stranger.IsValid());
    EXPECT_EQ(f.list.GetCount(), 3);
    EXPECT_EQ(f.list.ListSaves, 0);
    EXPECT_EQ(f.document.Saves, 0);
    EXPECT_TRUE(f.view.Messages.empty());

    TItemList other;
    TItem* foreign = other.Append();
    f.list.DeleteObject(foreign, true, true, nullptr);
    EXPECT_TRUE(foreign->IsValid());

    TItem* listed = f.list.Item(2);
    f.list.DeleteObject(listed, true, true, nullptr);
    EXPECT_FALSE(TObjectBasic::IsValidObject(listed));
    ASSERT_EQ(f.view.Messages.size(), 1u);
    EXPECT_EQ(f.view.Messages[0].Index, 2);
    EXPECT_EQ(f.document.Saves, 1);
}

TEST(ObjectList, AFailingElementDeletionStillFreesSavesAndNotifies)
{
    TListFixture f;
    TItem* doomed = f.list.Item(0);
    doomed->FailDeleteNode = true;
    EXPECT_THROW(f.list.DeleteAt(0, true, true, nullptr), Exception);
    EXPECT_FALSE(TObjectBasic::IsValidObject(doomed));
    EXPECT_EQ(f.list.GetCount(), 2);
    EXPECT_EQ(f.document.Saves, 1);
    EXPECT_EQ(f.view.CountOf(omItemDeleted), 1);
}

TEST(ObjectList, DeleteWithConfirm)
{
    {
        TListFixture f;
        TestPrompt().SetLenient(false);
        TestPrompt().Answer(mrCancel);
        EXPECT_EQ(f.list.DeleteWithConfirm({}, f.list.Item(1)), 0);
        EXPECT_EQ(f.list.GetCount(), 3);
        EXPECT_EQ(f.document.Saves, 0);
        EXPECT_TRUE(f.view.Messages.empty());
        ASSERT_EQ(TestPrompt().Records().size(), 1u);
        EXPECT_EQ(TestPrompt().Records()[0].Text, QStringLiteral("Delete the selected item?"));
        EXPECT_EQ(TestPrompt().Records()[0].Type, TMsgDlgType::mtConfirmation);
        EXPECT_EQ(TestPrompt().Records()[0].Buttons, mbOKCancel);
    }
    {
        TListFixture f;
        TRecordingView second;
        f.list.AddObserver(&second);
        TItem* doomed = f.list.Item(1);
        TestPrompt().Clear();
        TestPrompt().Answer(mrOk);
        EXPECT_EQ(f.list.DeleteWithConfirm({}, doomed), 1);
        EXPECT_FALSE(TObjectBasic::IsValidObject(doomed));
        EXPECT_EQ(f.document.Saves, 1);
        for (TRecordingView* view : {&f.view, &second}) {
            ASSERT_EQ(view->Messages.size(), 1u);
            EXPECT_EQ(view->Messages[0].Code, omItemDeleted);
            EXPECT_EQ(view->Messages[0].Index, 1);
        }
    }
    {
        TListFixture f;
        TItem stranger;
        TestPrompt().Clear();
        EXPECT_EQ(f.list.DeleteWithConfirm({}, &stranger), 0);
        EXPECT_EQ(f.list.DeleteWithConfirm({}, nullptr), 0);
        EXPECT_TRUE(TestPrompt().Records().empty()); // nothing asked
    }
}

TEST(ObjectList, DeleteFromViewSkipsTheView)
{
    TListFixture f;
    TRecordingView editor;
    f.list.AddObserver(&editor);
    f.list.SavesFileItself = false;
    f.list.DeleteFromView(&editor, 0);
    EXPECT_EQ(f.list.GetCount(), 2);
    EXPECT_EQ(f.document.Saves, 1);
    EXPECT_TRUE(editor.Messages.empty());
    EXPECT_EQ(f.view.CountOf(omItemDeleted), 1);
}

TEST(ObjectList, ResetDeletesEveryItemAndSavesTheFileOnce)
{
    TListFixture f;
    f.list.ResetToDefaults(true, nullptr);
    EXPECT_EQ(f.list.GetCount(), 0);
    EXPECT_EQ(f.document.Saves, 1); // not once per deleted item
    ASSERT_EQ(f.view.Messages.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.view.Messages[i].Code, omItemDeleted);
        EXPECT_EQ(f.view.Messages[i].Index, 0);
    }
    EXPECT_EQ(f.view.Messages[3].Code, omValueChanged);

    TListFixture quiet;
    quiet.list.SavesFileItself = false;
    quiet.list.ResetConfigToDefaults(false, nullptr);
    EXPECT_EQ(quiet.list.GetCount(), 0);
    EXPECT_EQ(quiet.document.Saves, 0);
}

TEST(ObjectList, ResetInPlaceKeepsTheItems)
{
    const struct
    {
        bool anyChanges;
        bool saveFile;
        int saves;
    } cases[] = {
        {true, true, 1},  // the items' save and the list's own make one
        {false, true, 1}, // the list's own change still saves
        {true, false, 0},
    };
    for (const auto& c : cases) {
        TListFixture f;
        f.list.SavesFileItself = false;
        f.list.SetKeepItemsOnReset(true);
        for (int i = 0; i < 3; ++i)
            f.list.Item(i)->ChangesOnReset = c.anyChanges && i == 1;
        f.list.ResetToDefaults(c.saveFile, nullptr);
        EXPECT_EQ(f.list.GetCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(f.list.Item(i)->ResetCalls, 1);
        EXPECT_EQ(f.document.Saves, c.saves) << c.anyChanges << c.saveFile;
        EXPECT_EQ(f.view.CountOf(omItemDeleted), 0);
        EXPECT_EQ(f.view.CountOf(omValueChanged), 1);
    }
}

TEST(ObjectList, MessagesAndRefreshReachEveryItem)
{
    TListFixture f;
    TRecordingView itemView;
    for (int i = 0; i < 3; ++i)
        f.list.Item(i)->AddObserver(&itemView);
    f.list.RefreshItems(nullptr);
    EXPECT_EQ(itemView.CountOf(omRefresh), 3);
}

// ---- Field lists ---------------------------------------------------------------------

TEST(FieldList, NamesAreUniqueAndExact)
{
    TObjectBase object;
    auto* port = object.NewField<TFieldInteger>(QStringLiteral("Port"));
    auto* twin = object.NewField<TFieldString>(QStringLiteral("Port"));
    auto* name = object.NewField<TFieldString>(QStringLiteral("Name"));
    TFieldListDynamic& fields = *object.GetFieldList();
    EXPECT_EQ(fields.AddField(port), 0);
    EXPECT_EQ(fields.AddField(twin), -1);
    EXPECT_EQ(fields.AddField(name), 1);
    EXPECT_EQ(fields.AddField(nullptr), -1);
    EXPECT_EQ(fields.GetCount(), 2);

    EXPECT_EQ(fields.FieldByName(QStringLiteral("Port")), port);
    EXPECT_EQ(fields.FieldByName(QStringLiteral("port")), nullptr);
    EXPECT_EQ(fields.IndexOfName(QStringLiteral("Name")), 1);
    EXPECT_EQ(fields.IndexOfName(QStringLiteral("NAME")), -1);
    int index = 7;
    EXPECT_EQ(fields.FindByName(QStringLiteral("Missing"), index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(fields.GetField(1), name);
    EXPECT_EQ(fields.GetField(2), nullptr);
    EXPECT_EQ(fields.GetField(-1), nullptr);
    EXPECT_EQ(fields.GetFieldChecked(5, index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(fields.GetFieldChecked(0, index), port);
    EXPECT_EQ(index, 0);
}

// The name index against a walk of the list: fields added (names repeated
// in other cases, more than the first table holds), entries removed from
// anywhere and added again.
TEST(FieldList, FindsByNameWhatAWalkFinds)
{
    TObjectBase object;
    TFieldListDynamic& fields = *object.GetFieldList();
    std::vector<TFieldDynamic*> made;
    for (int i = 0; i < 300; ++i) {
        const QString name = QStringLiteral("F%1").arg(i % 240);
        made.push_back(object.NewField<TFieldInteger>(i >= 240 && i % 2 == 0 ? name.toLower() : name));
    }
    const auto walk = [&fields](const QString& name) {
        for (int i = 0; i < fields.GetCount(); ++i)
            if (fields.GetField(i)->GetFieldName() == name)
                return i;
        return -1;
    };
    const auto check = [&] {
        for (TFieldDynamic* field : made) {
            const QString& name = field->GetFieldName();
            ASSERT_EQ(fields.IndexOfName(name), walk(name)) << name.toStdString();
        }
        ASSERT_EQ(fields.IndexOfName(QStringLiteral("Missing")), -1);
    };
    std::mt19937 random(30);
    for (int round = 0; round < 3; ++round) {
        for (TFieldDynamic* field : made) {
            const bool listed = walk(field->GetFieldName()) >= 0;
            ASSERT_EQ(fields.AddField(field) < 0, listed) << field->GetFieldName().toStdString();
        }
        check();
        while (fields.GetCount() > 40) {
            fields.Delete(int(random() % unsigned(fields.GetCount())));
            if (random() % 16 == 0)
                check();
        }
        check();
    }
}

// Lists of objects that add the same names in the same order share what they
// know of those names; every list still refuses exactly its own duplicates
// and finds exactly its own fields: many objects of a few kinds made in turn
// (kinds that share their first names and then part, names repeated within
// one kind, names made at run time with the same text or with a text of
// their own per object, more of those than are shared), lists that lose an
// entry and go on, and lists that go on in another thread.
TEST(FieldList, ListsOfOneKindAddAndFindAsAWalkDoes)
{
    struct TKindedObject
    {
        std::unique_ptr<TObjectBase> Object = std::make_unique<TObjectBase>();
        std::vector<QString> Names;
        std::size_t Next = 0;
    };
    const auto walk = [](const TFieldListDynamic& fields, const QString& name) {
        for (int i = 0; i < fields.GetCount(); ++i)
            if (fields.GetField(i)->GetFieldName() == name)
                return i;
        return -1;
    };
    // Adds the object's next name and checks the answer and every lookup.
    const auto step = [&walk](TKindedObject& object) {
        TFieldListDynamic& fields = *object.Object->GetFieldList();
        const QString name = object.Names[object.Next++];
        const int before = walk(fields, name);
        const int count = fields.GetCount();
        const int added = fields.AddField(object.Object->NewField<TFieldInteger>(name));
        if (before >= 0)
            ASSERT_EQ(added, -1) << name.toStdString();
        else
            ASSERT_EQ(added, count) << name.toStdString();
        for (const QString& asked : object.Names)
            ASSERT_EQ(fields.IndexOfName(asked), walk(fields, asked)) << asked.toStdString();
        ASSERT_EQ(fields.IndexOfName(QStringLiteral("Missing")), -1);
    };

    const QStringList common = {QStringLiteral("SystemAddress"), QStringLiteral("Config Version"),
                                QStringLiteral("ESecEn"), QStringLiteral("Unit Note")};
    std::vector<std::vector<QString>> kinds;
    for (int kind = 0; kind < 6; ++kind) {
        std::vector<QString> names(common.begin(), common.end());
        for (int i = 0; i < 40; ++i)
            names.push_back(QStringLiteral("K%1F%2").arg(kind % 3).arg(i));
        if (kind >= 3) // the same start as kind - 3, then a name of its own
            names.insert(names.begin() + 10 + kind, QStringLiteral("Own%1").arg(kind));
        if (kind == 1) // repeated names: the same text, the same storage, other case
            names.insert(names.begin() + 7,
                         {names[2], QString(names[5].constData(), names[5].size()), names[6].toLower()});
        kinds.push_back(names);
    }
    // One kind puts a name of its own in place of two, another skips one
    // name later on (and so asks for what the first has there).
    kinds.push_back(kinds[0]);
    kinds.back()[12] = QStringLiteral("Swap");
    kinds.back().erase(kinds.back().begin() + 13);
    kinds.push_back(kinds[0]);
    kinds.back().erase(kinds.back().begin() + 20);
    // First one object of each kind after the other (the first kind lays
    // down the names the others part from).
    for (std::size_t kind : {0, 6, 7, 3, 1, 2}) {
        TKindedObject object;
        object.Names = kinds[kind];
        while (object.Next < object.Names.size()) {
            step(object);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
    std::mt19937 random(30);
    std::vector<TKindedObject> objects;
    for (int n = 0; n < 90; ++n) {
        TKindedObject object;
        if (n % 15 == 14) {
            // Names of its own (a text per object), beyond what is shared.
            for (int i = 0; i < 12; ++i)
                object.Names.push_back(QStringLiteral("Obj%1Field%2").arg(n).arg(i % 9));
        } else {
            object.Names = kinds[std::size_t(n) % kinds.size()];
            if (n % 4 == 1) // the same texts in storage of its own
                for (QString& name : object.Names)
                    name = QString(name.constData(), name.size());
        }
        objects.push_back(std::move(object));
    }
    // The objects add their fields in turn, a few names at a time.
    for (bool left = true; left;) {
        left = false;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            TKindedObject& object = objects[i];
            for (unsigned k = random() % 4; k > 0 && object.Next < object.Names.size(); --k) {
                step(object);
                if (::testing::Test::HasFatalFailure())
                    return;
            }
            if (i % 10 == 3 && object.Next == 20)
                object.Object->GetFieldList()->Delete(int(random() % 20u));
            left = left || object.Next < object.Names.size();
        }
    }
    // More objects with names of their own than the shared names take in.
    for (int n = 0; n < 40; ++n) {
        TKindedObject object;
        for (int i = 0; i < 10; ++i)
            object.Names.push_back(QStringLiteral("Solo%1Field%2").arg(n).arg(i % 7));
        while (object.Next < object.Names.size()) {
            step(object);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
    // Lists made in one thread go on in another.
    std::vector<TKindedObject> elsewhere(3);
    std::thread([&] {
        for (TKindedObject& object : elsewhere) {
            object.Names = kinds[0];
            while (object.Next < 20)
                step(object);
        }
    }).join();
    for (TKindedObject& object : elsewhere)
        while (object.Next < object.Names.size())
            step(object);
}

// Names of every length up to beyond the short ones, each against names of
// its length that differ from it in one unit only, wherever that unit
// stands: the list that lays the names down and one that follows it with
// the same texts in storage of their own tell them apart and refuse only
// the same text again.
TEST(FieldList, NamesThatDifferInOneUnitAnywhereAreDistinct)
{
    std::vector<QString> names;
    for (int length = 1; length <= 40; ++length) {
        QString base;
        for (int i = 0; i < length; ++i)
            base.append(QChar(u'a' + (length + i) % 26));
        names.push_back(base);
        for (int at = 0; at < length; ++at) {
            QString other = base;
            other[at] = QChar(u'A' + at % 26); // another letter, or the same one in another case
            names.push_back(other);
        }
    }
    for (int pass = 0; pass < 2; ++pass) {
        TObjectBase object;
        TFieldListDynamic& fields = *object.GetFieldList();
        for (std::size_t i = 0; i < names.size(); ++i) {
            const QString name = pass == 0 ? names[i] : QString(names[i].constData(), names[i].size());
            ASSERT_EQ(fields.AddField(object.NewField<TFieldInteger>(name)), int(i))
                << pass << " " << name.toStdString();
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            const QString again(names[i].constData(), names[i].size());
            EXPECT_EQ(fields.AddField(object.NewField<TFieldInteger>(again)), -1) << again.toStdString();
            EXPECT_EQ(fields.IndexOfName(again), int(i)) << again.toStdString();
        }
    }
}

TEST(FieldList, ResetAndCountConfigFields)
{
    TObjectBase object;
    TFieldListDynamic& fields = *object.GetFieldList();
    auto* a = object.NewField<TFieldInteger>(QStringLiteral("A"));
    auto* b = object.NewField<TFieldInteger>(QStringLiteral("B"));
    auto* c = object.NewField<TFieldInteger>(QStringLiteral("C"));
    for (TFieldInteger* field : {a, b, c}) {
        field->SetRange(0, 100, 5);
        fields.AddField(field);
    }
    b->SetInConfig(false);
    c->SetMinConfigVersion(257);
    EXPECT_EQ(fields.CountConfigFields({0, 256}), 1);
    EXPECT_EQ(fields.CountConfigFields({0, 257}), 2);

    a->SetValue(1);
    b->SetValue(1);
    c->SetValue(1);
    EXPECT_TRUE(fields.ResetConfigFields());
    EXPECT_EQ(a->GetValue(), 5);
    EXPECT_EQ(b->GetValue(), 1);
    EXPECT_EQ(c->GetValue(), 5); // every field reset, also after one reported a change
    EXPECT_TRUE(fields.ResetAllFields());
    EXPECT_EQ(b->GetValue(), 5);
    EXPECT_FALSE(fields.ResetAllFields());
}

TEST(FieldList, TagNamesAndEntriesItDoesNotOwn)
{
    TObjectBase object;
    TFieldListDynamic& fields = *object.GetFieldList();
    EXPECT_EQ(fields.GetXMLTagName(), QStringLiteral("tr"));
    EXPECT_EQ(fields.GetContainerTagName(), QStringLiteral("tr"));
    EXPECT_EQ(fields.GetItemTagName(), QStringLiteral("val"));
    fields.SetItemTagName(QStringLiteral("tr"));
    EXPECT_EQ(fields.GetItemTagName(), QStringLiteral("tr"));
    TObjectListBase list;
    EXPECT_EQ(list.GetItemTagName(), QStringLiteral("tr"));
    EXPECT_EQ(list.GetContainerTagName(), QString());

    auto* field = object.NewField<TFieldInteger>(QStringLiteral("A"));
    fields.AddField(field);
    fields.DeleteAt(0, false, false, nullptr);
    EXPECT_TRUE(field->IsValid()); // the object's, not the list's
    fields.AddField(field);
    EXPECT_EQ(fields.Delete(0), nullptr);
    EXPECT_TRUE(field->IsValid());
    EXPECT_THROW(fields.Add(std::make_unique<TFieldInteger>(nullptr, QStringLiteral("B"))), Exception);
}

} // namespace
