// GSD files: any bytes read as a GSD file either raise the reader's error or
// give a description whose modules, parameters and values hold together and
// are used without reading or writing outside their bytes.
#include "fuzz/FuzzSupport.h"
#include "gateways/profibus/GSDFile.h"
#include "project/images/UserConfigObject.h"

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
    try {
        const TGSDFile file(QStringLiteral("fuzz.gsd"), fuzz::Bytes(data, size));
        Check(file.UserPrmData.size() == file.UserPrmDataLen || !file.HasHeader());
        Check(file.UserPrmData.size() <= 255);
        Check(file.SlotMax >= 0 && (!file.ModularStation || file.SlotMax <= 244));
        (void)file.HighestBaudRateText();
        (void)file.SlaveFamilyName();
        for (const auto& module : file.Modules)
            UseModule(file, *module);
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
