// The driver libraries' driver objects over a Wirelane that answers with
// the fuzzer's bytes: every reply a unit could send (garbled values, short
// and failed reads, mapping memories of any content) ends in a result and an
// error code, never in a crash or a read without end.
#include "drivers/core/DriverObject.h"
#include "drivers/core/NumberText.h"
#include "drivers/core/TimeText.h"
#include "drivers/core/t240/T2404Driver.h"
#include "drivers/core/t240/T240Codes.h"
#include "drivers/core/t240/T240Models.h"
#include "drivers/core/t360/T3602Driver.h"
#include "drivers/core/t360/T360KDriver.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

using namespace tarvix::drivers;

namespace {

// Answers every call from the fuzzer's bytes.
class TFuzzLink final : public IWirelaneCalls
{
public:
    // The link keeps a reference to the provider and no copy, so the provider has to outlive the
    // link and the driver that owns it.
    explicit TFuzzLink(FuzzedDataProvider& data) : FData(data) {}

    bool OpenPort(int, int) override { return Done(); }
    // Closing succeeds every time and takes no byte from the input.
    bool ClosePort() override { return true; }
    bool LoggOn() override { return Done(); }
    bool ReadChar(const std::string&, std::string& reply) override { return Reply(reply); }
    bool WriteChar(const std::string&, const std::string&) override { return Done(); }
    bool ReadInt(const std::string&, std::string& reply) override { return Reply(reply); }
    bool WriteInt(const std::string&, const std::string&) override { return Done(); }
    bool ReadIntSpace(const std::string&, std::string& reply, const std::string&) override { return Reply(reply); }
    bool WriteIntSpace(const std::string&, const std::string&, const std::string&) override { return Done(); }
    bool ReadIntCmd(const std::string&, std::string& reply, const std::string&) override { return Reply(reply); }
    bool WriteIntCmd(const std::string&, const std::string&, const std::string&) override { return Done(); }
    bool ReadFloatCmd(const std::string&, std::string& reply, const std::string&) override { return Reply(reply); }
    bool Write(const std::string&, const std::string&) override { return Done(); }
    bool Read(const std::string&, const std::string&, std::string& reply) override { return Reply(reply); }
    bool ReadAll(const std::string&, const std::string&, std::string& reply) override { return Reply(reply); }

private:
    // Each answer costs one byte. With the bytes used up the answer is false, so a caller that
    // goes on only while its calls succeed comes to an end.
    bool Done() { return FData.remaining_bytes() > 0 && FData.ConsumeBool(); }
    // A failed read leaves the reply empty instead of keeping what the caller had in it. A
    // successful one gives at most 40 characters of any value, and may also be empty, so success
    // does not promise a text.
    bool Reply(std::string& reply)
    {
        if (FData.remaining_bytes() == 0) {
            reply.clear();
            return false;
        }
        const bool done = FData.ConsumeBool();
        reply = done ? FData.ConsumeRandomLengthString(40) : std::string();
        return done;
    }
    // Shared with the target's body: the driver's calls and the arguments drawn below use up one
    // stream, so a driver that makes one more call shifts all that follows.
    FuzzedDataProvider& FData;
};

// The driver takes over the link. Numbers 0 to 4 have their own case and whatever else gives the
// last driver, so the range drawn by the caller must grow with a new case.
std::unique_ptr<TDriverObject> MakeDriver(int which, FuzzedDataProvider& data)
{
    auto link = std::make_unique<TFuzzLink>(data);
    switch (which) {
    case 0:
        return std::make_unique<t240::TT240Driver>(std::move(link));
    case 1:
        return std::make_unique<t240::TT2402Driver>(std::move(link));
    case 2:
        return std::make_unique<t240::TT2403Driver>(std::move(link));
    case 3:
        return std::make_unique<t240::TT2404Driver>(std::move(link));
    case 4:
        return std::make_unique<t360::TT360KDriver>(std::move(link), std::chrono::milliseconds(0));
    default:
        return std::make_unique<t360::TT3602Driver>(std::move(link), std::chrono::milliseconds(0));
    }
}

// Unlike assert, this also stops a build with NDEBUG.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    // Declared after the provider and so destroyed before it, which keeps the link's reference
    // valid to the end.
    const std::unique_ptr<TDriverObject> driver = MakeDriver(data.ConsumeIntegralInRange(0, 5), data);
    std::int32_t unitType = 0;
    // The result is not looked at: the calls below are also made on a driver whose log on failed.
    driver->LoggOn(unitType);

    // Every time kind, read back.
    for (int kind = 1; kind <= 19; ++kind) {
        // Starts as a text of one character, so the length test also holds for a read that leaves
        // it alone.
        std::string time = "x";
        driver->ReadUpdateTime(time, kind, data.ConsumeIntegralInRange(0, 5));
        Check(time.size() < 64);
    }
    // These are handed on from call to call without being cleared, so a later read meets what an
    // earlier one left.
    std::string a, b, c, d, e;
    bool f1 = false, f2 = false, f3 = false;
    driver->ReadUnitInfo(a, b);
    driver->ReadSetpoint(a, b, data.ConsumeIntegralInRange(0, 3));
    driver->ReadSensitivity(a, 1, data.ConsumeIntegralInRange(0, 3));
    driver->ReadPulsedInputRate(a, 1);
    driver->ReadPulsedInputCount(f1, f2, f3, a, data.ConsumeIntegralInRange(0, 4));
    driver->ReadPulsedOutput(f1, data.ConsumeIntegralInRange(0, 9));
    driver->ReadDinDebounce(a);
    // Not each driver has the optional interfaces. The cast gives null for one without it, and its
    // calls are passed over.
    if (auto* raw = dynamic_cast<IRaw360Operations*>(driver.get()))
        raw->ReadPulsedMode360(f1, f2, f3, a, b, c, d, e);
    if (auto* k = dynamic_cast<IKOperations*>(driver.get())) {
        k->ReadTimers(a, b, c, d);
        k->ReadDividers(a, data.ConsumeBool() ? 2 : 4);
    }
    if (auto* security = dynamic_cast<ISecurityOperations*>(driver.get()))
        security->ReadSecurity();

    // The mapping list: it ends, whatever the memory holds.
    driver->StartReadingMapping();
    // Counts the records before the end. An end met on the 300th call leaves 299 and passes; 300
    // records without an end leave 300 and fail the check after the loop.
    int records = 0;
    for (; records < 300; ++records) {
        TMappingOut mapping;
        if (!driver->ReadMappings(mapping) || mapping.EndOfList)
            break;
        Check(mapping.Destination.size() < 16);
    }
    Check(records < 300);

    // And some writes, whatever Wirelane answers.
    TMappingIn mapping;
    mapping.Kind = data.ConsumeIntegralInRange(0, 4);
    // The ranges of these three start at -1, so negative numbers reach the driver too.
    mapping.SourceCode = data.ConsumeIntegralInRange(-1, 17);
    mapping.SourceNumber = data.ConsumeIntegralInRange(-1, 13);
    mapping.OutputField = data.ConsumeIntegralInRange(-1, 300);
    mapping.Destination = data.ConsumeRandomLengthString(6);
    for (std::string& repeater : mapping.Repeaters)
        repeater = data.ConsumeBool() ? std::string(NoRepeater) : data.ConsumeRandomLengthString(5);
    driver->StartProgrammingMapping();
    // The same mapping is programmed repeatedly. Each write the link answers takes a byte, so
    // successful writes bring the end nearer even if the driver never refuses.
    while (data.remaining_bytes() > 0 && driver->ProgramAMapping(mapping)) {
    }
    driver->StopProgrammingMapping();
    // Kinds 0 and 20 lie just outside the 1 to 19 read above.
    driver->ProgramUpdateTime(data.ConsumeRandomLengthString(20), data.ConsumeIntegralInRange(0, 20), 1);

    // The pure readers of texts.
    const std::string text = data.ConsumeRandomLengthString(64);
    TimeTextToMinutes(text);
    // A copy is handed over, so the parsers below still get the text as drawn, which is empty if
    // the loop above used up the bytes.
    std::string normal = text;
    NormaliseTimeText(normal);
    t240::ParseIdentification(text, {"01", "CC"});
    t360::ParseKRevision(text);
    // Only a text that parses as a number is written back, and neither form may come out empty.
    if (const auto number = ParseNumber(text))
        Check(!FixedText(*number, 4, 2).empty() && !GeneralText(*number).empty());
    return 0;
}
