// GSD files: any bytes read as a GSD file either raise the reader's error or
// give a description whose modules, parameters and values hold together and
// are used without reading or writing outside their bytes. The same bytes as
// text are read as numbers, and the first eight as a number written in both
// bases read back.
#include "fuzz/FuzzSupport.h"
#include "gateways/profibus/GSDFile.h"
#include "gateways/profibus/GSDScanner.h"
#include "project/images/UserConfigObject.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The user parameter data of the file as a parameter's bytes.
class TBytes : public IUserPrmBytes
{
public:
    explicit TBytes(QByteArray bytes) : FBytes(std::move(bytes)) {}
    quint8 GetPrmByte(int n) const override { return n >= 0 && n < FBytes.size() ? static_cast<quint8>(FBytes[n]) : 0; }
    void SetPrmByte(int n, quint8 value) override
    {
        if (n >= 0 && n < FBytes.size())
            FBytes[n] = static_cast<char>(value);
    }

private:
    QByteArray FBytes;
};

void Check(bool condition)
{
    if (!condition)
        abort();
}

// Every number of the text by its own prefix: each takes some of the text.
// A list read in one pass takes what repeated searches take (the first
// numbers only: repeated searches take time that grows with the square).
void ReadNumbers(std::string_view text)
{
    for (bool negative : {false, true}) {
        std::string_view rest = text;
        qint64 value = 0;
        std::size_t before = rest.size();
        while (ParseGSDPrefixedNumber(rest, value, negative)) {
            Check(rest.size() < before);
            before = rest.size();
        }
        rest = text;
        TGSDNumberList list(text);
        qint64 listed = 0;
        for (int n = 0; n < 64; ++n) {
            const bool more = ParseGSDNumber(rest, value, negative);
            Check(list.Next(listed, negative) == more);
            if (!more)
                break;
            Check(listed == value && list.Rest().data() == rest.data() && list.Rest().size() == rest.size());
        }
    }
}

// A 64-bit value written in hexadecimal and in decimal reads back.
void ReadBack(const uint8_t* data, size_t size)
{
    qint64 value = 0;
    std::memcpy(&value, data, std::min(size, sizeof(value)));
    char text[64];
    std::snprintf(text, sizeof(text), "0x%llx %lld", static_cast<unsigned long long>(value),
                  static_cast<long long>(value));
    std::string_view rest = text;
    qint64 hex = 0;
    qint64 decimal = 0;
    Check(ParseGSDPrefixedNumber(rest, hex, false) && hex == value);
    Check(ParseGSDPrefixedNumber(rest, decimal, true) && decimal == value);
}

void UseDefinition(const TGSDFile& file, const TExtUserPrmData& definition)
{
    // Found by its number: itself or an earlier one of the same number.
    const TExtUserPrmData* found = file.ExtUserPrmData.FindByReference(definition.Reference);
    Check(found != nullptr && found->Reference == definition.Reference);
    // Bound to a table of its own number.
    Check(definition.PrmText == nullptr || definition.PrmText->Reference == definition.PrmTextRef);
    (void)definition.ValueText(definition.Default);
}

void UseModule(const TGSDFile& file, const TGSDModule& module)
{
    Check(module.TotalCount == module.Bytes.size() && module.TotalCount >= 1);
    Check(module.PrmBytes.size() == module.ExtModulePrmDataLen);
    (void)module.CfgText();
    const QByteArray all = module.GetAllCfgBytes();
    // The bytes cut again give the same identifiers.
    const auto again = TGSDModule::FromConfigBytes(all, &file, module.Name);
    Check(again && again->IdentifierCount() == module.IdentifierCount());
    Check(file.FindModule(module) != nullptr);
    for (const TPrmReference& reference : module.PrmRefs) {
        if (const TExtUserPrmData* definition = file.ExtUserPrmData.FindByReference(reference.Reference)) {
            TBytes bytes(module.PrmBytes);
            const qint64 value = definition->ReadValue(bytes, reference.Offset);
            definition->WriteValue(bytes, reference.Offset, value);
            (void)definition->ValueText(value);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool prepared = [] {
        fuzz::EnsureCoreApplication();
        fuzz::InstallSilentPrompt();
        return true;
    }();
    (void)prepared;
    ReadNumbers(std::string_view(reinterpret_cast<const char*>(data), size));
    ReadBack(data, size);
    try {
        const TGSDFile file(QStringLiteral("fuzz.gsd"), fuzz::Bytes(data, size));
        Check(file.UserPrmData.size() == file.UserPrmDataLen || !file.HasHeader());
        Check(file.UserPrmData.size() <= 255);
        Check(file.SlotMax >= 0 && file.SlotMax <= 244);
        (void)file.HighestBaudRateText();
        (void)file.SlaveFamilyName();
        for (const auto& module : file.Modules)
            UseModule(file, *module);
        for (int i = 0; i < file.ExtUserPrmData.Count(); ++i)
            UseDefinition(file, file.ExtUserPrmData.Items(i));
        for (const TPrmReference& reference : file.UserPrmDataRefs) {
            const TExtUserPrmData* definition = file.ExtUserPrmData.FindByReference(reference.Reference);
            Check(definition != nullptr && definition->Used);
            Check(reference.Offset + definition->Size <= file.UserPrmData.size());
            TBytes bytes(file.UserPrmData);
            const qint64 value = definition->ReadValue(bytes, reference.Offset);
            Check(definition->WriteValue(bytes, reference.Offset, value) == value || value > definition->Maximum ||
                  value < definition->Minimum);
            (void)definition->ValueIndex(value);
        }
    } catch (const EUserConfigError&) {
    }
    return 0;
}
