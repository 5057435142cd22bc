// What a 720R-M unit answers: register, identification, version, outputs
// and signal-strength replies, and a whole configuration space read back
// through the load's table readers and decompiled. Every reply is taken or
// refused without a crash; a configuration space decompiles or is refused
// with the load's errors.
#include "devices/r720/Codes720RM.h"
#include "devices/r720/Config720RMT.h"
#include "devices/r720/Unit720RMR.h"
#include "fuzz/FuzzSupport.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureCoreApplication();
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString text = QString::fromLatin1(bytes);

    int value = 0;
    (void)ParseRegisterReply(text, value);
    QString model;
    (void)ParseIdentificationReply(bytes, model);
    QString firmware;
    quint16 hardware = 0;
    (void)ParseVersionReply(text, firmware, hardware);
    (void)TextToTimeCode(text);
    try {
        T720RMRDiagnostics record;
        (void)ParseOutputsReply(text, record);
    } catch (const Exception&) {
    }
    try {
        (void)ParseRssiReply(text);
    } catch (const Exception&) {
    }

    // The bytes as the unit's memory from register 0.
    std::array<quint8, 1024> memory{};
    for (size_t i = 0; i < size && i < memory.size(); ++i)
        memory[i] = data[i];
    const TRegisterReader read = [&memory](int reg, quint8& byte) {
        if (reg < 0 || reg >= int(memory.size()))
            return false;
        byte = memory[std::size_t(reg)];
        return true;
    };
    const auto word = [&memory](int reg) { return int(memory[std::size_t(reg)] << 8 | memory[std::size_t(reg) + 1]); };
    T720RMTTables tables;
    if (!CheckTablePointers(word(416), word(414), tables))
        return 0;
    const int stop = tables.MappingsPointer >= 0 && tables.ScriptsPointer >= 0 ? tables.ScriptsPointer : -1;
    if (!ReadChainTable(read, tables, tables.Chains) ||
        !ReadMappingTable(read, tables.MappingsPointer, stop, 927, tables.Mappings) ||
        !ReadScriptTable(read, tables.ScriptsPointer, tables.MappingsPointer, tables.Scripts))
        return 0;
    for (int i = 0; i < 15; ++i)
        tables.Timers.append(quint16(word(128 + 2 * i)));
    TChains chains;
    T720RMTScripts scripts;
    T720RMTMappingList mappings;
    if (!chains.Split(tables.Chains) || !mappings.Parse(tables.Mappings))
        return 0;
    (void)scripts.Parse(tables.Scripts);
    try {
        bool unused = false;
        QList<T720RMTCompileEntry> entries;
        for (const T720RMTDecompiledEntry& record : DecompileRecords(chains, mappings, tables.Timers, unused))
            entries.append(CompileEntryOf(record));
        (void)CompileBlockMappings(entries);
    } catch (const Exception&) {
    }
    return 0;
}
