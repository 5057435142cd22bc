// Mps720.bin, the record file of 720R-MT block-mapping images: whatever lies
// in it loads into an image or is refused with a clear error; an image that
// loads saves to a record that loads again to the same words; and its
// entries compile, or fail with the compiler's message, and what compiles
// decompiles into entries that compile to the same tables from the second
// round on.
#include "devices/r720/BlockMaps720RMT.h"
#include "devices/r720/Config720RMT.h"
#include "devices/r720/Unit720RMT.h"
#include "fuzz/FuzzSupport.h"

#include <exception>

namespace {

class TFuzzKey : public IUserConfigUnit
{
public:
    quint16 GetAddressWord() const override { return 0x000C; }
    bool Is240G() const override { return false; }
    QString GetTypeSection() const override { return QString(); }
    QString GetProjectFolder() const override { return fuzz::ScratchDir().path() + QLatin1Char('/'); }
};

// compile, decompile, and the tables of the compile of what came back.
bool RoundTrip(const QList<T720RMTCompileEntry>& entries, T720RMTTables& tables, QList<T720RMTCompileEntry>& again)
{
    try {
        tables = CompileBlockMappings(entries);
        TChains chains;
        T720RMTMappingList mappings;
        if (!chains.Split(tables.Chains) || !mappings.Parse(tables.Mappings))
            abort(); // the compiler's own tables always read back
        bool unused = false;
        again.clear();
        for (const T720RMTDecompiledEntry& record : DecompileRecords(chains, mappings, tables.Timers, unused))
            again.append(CompileEntryOf(record));
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// The file is a sequence of whole records (key words, length, payload).
bool WholeRecords(const uint8_t* data, size_t size)
{
    size_t position = 0;
    while (position + 8 <= size) {
        const size_t length = size_t(data[position + 4]) << 24 | size_t(data[position + 5]) << 16 |
                              size_t(data[position + 6]) << 8 | size_t(data[position + 7]);
        if (length > size - position - 8)
            return false;
        position += 8 + length;
    }
    return position == size;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureCoreApplication();
    fuzz::WriteScratchFile(QStringLiteral("Mps720.bin"), data, size);
    TUnit720RMT unit;
    TFuzzKey key;
    QList<quint16> words;
    {
        TBlockMaps720RMT image(unit, key, true);
        if (!image.LoadFromFile() || image.GetCount() > TBlockMaps720RMT::MaxEntries)
            return 0;
        for (int i = 0; i < image.GetCount(); ++i)
            (void)image.Entry(i)->ListTexts();
        words = image.GetImageWords();

        T720RMTTables first;
        QList<T720RMTCompileEntry> decompiled;
        if (RoundTrip(CompileEntriesOf(image, AddressRefResolver()), first, decompiled)) {
            // A damaged image may hold triggers the unit's own entries make
            // into set-point scripts, which then no longer fit; from the
            // second round on the entries are the unit's and are stable.
            T720RMTTables second;
            QList<T720RMTCompileEntry> again;
            if (!RoundTrip(decompiled, second, again))
                return 0;
            T720RMTTables third;
            QList<T720RMTCompileEntry> last;
            if (!RoundTrip(again, third, last) || third.Chains != second.Chains || third.Mappings != second.Mappings ||
                third.Scripts != second.Scripts)
                abort();
        }
        // A file with a damaged record elsewhere is refused for writing.
        image.SetModified(true);
        try {
            image.SaveToFile();
        } catch (const EStreamError&) {
            image.SetModified(false);
            return 0;
        }
    }
    // Saving into a file with a damaged record is the record file's matter.
    if (!WholeRecords(data, size))
        return 0;
    TBlockMaps720RMT reloaded(unit, key, true);
    if (!reloaded.LoadFromFile() || reloaded.GetImageWords() != words)
        abort();
    return 0;
}
