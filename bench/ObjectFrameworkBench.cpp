// The object framework under load: creating model objects with their fields,
// and telling a change to the observers of an object.
#include "foundation/objects/ObjectListBase.h"

#include <benchmark/benchmark.h>

namespace {

// A model object with ten typed fields in its field list, set up the way the
// model classes do it.
class TBenchObject : public TObjectBase
{
public:
    explicit TBenchObject(IObjectInterface* owner = nullptr) : TObjectBase(owner)
    {
        // The range is set before the reset, with 0, 10, 20 and 30 as the third argument for the
        // four fields.
        for (int i = 0; i < 4; ++i) {
            auto* field = NewField<TFieldInteger>(IntegerNames[i]);
            field->SetRange(0, 1000, 10 * i);
            field->ResetToDefault();
            GetFieldList()->AddField(field);
        }
        auto* name = NewField<TFieldString>(QStringLiteral("Name"));
        name->SetLengthLimits(1, 32);
        GetFieldList()->AddField(name);
        GetFieldList()->AddField(NewField<TFieldString>(QStringLiteral("Description")));
        GetFieldList()->AddField(NewField<TFieldBoolean>(QStringLiteral("Enabled")));
        GetFieldList()->AddField(NewField<TFieldDouble>(QStringLiteral("Scale")));
        GetFieldList()->AddField(NewField<TFieldIPAddress>(QStringLiteral("Address")));
        GetFieldList()->AddField(NewField<TFieldIPAddressMask>(QStringLiteral("Mask")));
    }

private:
    // Shared by all objects, so creating one does not build these four strings again.
    static inline const QString IntegerNames[4] = {QStringLiteral("Port"), QStringLiteral("Timeout"),
                                                   QStringLiteral("Retries"), QStringLiteral("Address")};
};

class TCountingObserver : public IObjectObserver
{
public:
    int Count = 0;
    bool CanLeaveView() override { return true; }
    TNotifyFromHandler GetNotifyFromHandler() override { return nullptr; }
    void NotifyFrom(IObjectObserver*, TObjectMessage) override {}
    // The comparison adds 1 for a message with a nonzero code and 0 otherwise.
    void Notify(TObjectMessage message) override { Count += message.Code != 0; }
    TNotifyHandler GetNotifyHandler() override
    {
        // The lambda captures nothing; it takes the observer as an argument and reaches the
        // override through the virtual Notify.
        return [](IObjectObserver* observer, TObjectMessage message) { observer->Notify(message); };
    }
    void AttachToModel() override {}
    void DetachFromModel() override {}
    void LoadView() override {}
    void RefreshView() override {}
};

void BM_Create10000ObjectsWith10Fields(benchmark::State& state)
{
    for (auto _ : state) {
        auto list = std::make_unique<TObjectListBase>();
        for (int i = 0; i < 10000; ++i)
            list->Add(std::make_unique<TBenchObject>(list.get()));
        benchmark::DoNotOptimize(list->GetCount());
        // Destruction is kept out of the measured time. The explicit reset must stay inside the
        // pause: left to the end of the loop body, the list would be freed with the clock running.
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Create10000ObjectsWith10Fields)->Unit(benchmark::kMillisecond);

void BM_Free10000ObjectsWith10Fields(benchmark::State& state)
{
    for (auto _ : state) {
        // The mirror of the creation benchmark: building the list is untimed and only the reset is
        // measured.
        state.PauseTiming();
        auto list = std::make_unique<TObjectListBase>();
        for (int i = 0; i < 10000; ++i)
            list->Add(std::make_unique<TBenchObject>(list.get()));
        state.ResumeTiming();
        list.reset();
    }
    // Counts objects rather than lists, so the reported rate is objects freed per second.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Free10000ObjectsWith10Fields)->Unit(benchmark::kMillisecond);

void BM_BroadcastTo10Observers(benchmark::State& state)
{
    TBenchObject object;
    TCountingObserver observers[10];
    for (TCountingObserver& observer : observers)
        object.AddObserver(&observer);
    for (auto _ : state)
        object.NotifyObservers(&object, omValueChanged, &observers[3]);
    benchmark::DoNotOptimize(observers[0].Count);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BroadcastTo10Observers);

// An edit of a field whose object and owning list each have ten observers:
// 1125 to the field's, the object's and the list's observers (no document).
void BM_FieldEditNotifiesUpTheChain(benchmark::State& state)
{
    TObjectListBase list;
    // The raw pointer stays usable after the list takes ownership on the next line, because the
    // list lives until the function ends.
    auto* object = new TBenchObject(&list);
    list.Add(std::unique_ptr<TObjectBasic>(object));
    // Field 0 is the integer "Port", as the constructor adds the integer fields first. The cast is
    // unchecked, so that order must hold.
    auto* field = static_cast<TFieldInteger*>(object->GetFieldList()->GetField(0));
    // Observers 0 to 9 watch the field, 10 to 19 the object and 20 to 29 the list.
    TCountingObserver observers[30];
    for (int i = 0; i < 10; ++i) {
        field->AddObserver(&observers[i]);
        object->AddObserver(&observers[10 + i]);
        list.AddObserver(&observers[20 + i]);
    }
    qint32 value = 0;
    // The value runs 1, 2, up to 255, then 256 & 0xFF gives 0 and it starts over. It stays within
    // the field's range of 0 to 1000 and differs from the one before, so no edit repeats the
    // current value.
    for (auto _ : state)
        field->SetValueFromEditor(&observers[0], ++value & 0xFF);
    benchmark::DoNotOptimize(observers[29].Count);
    // One item is one edit, however many observers it reaches.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FieldEditNotifiesUpTheChain);

} // namespace

BENCHMARK_MAIN();
