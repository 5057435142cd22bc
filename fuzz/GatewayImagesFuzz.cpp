// Gateway images as a project record or a module's read-back gives their
// words: the first byte picks the image class, the rest are the words
// (whole entries). Loading raises a clear error or succeeds; every entry
// that loads lists, marks and goes into S1 records, and what loaded loads
// again to the same words.
#include "fuzz/FuzzSupport.h"
#include "gateways/fieldbus/AnybusInterfaces.h"
#include "gateways/fieldbus/EthernetConfig.h"
#include "gateways/images/BlockMappings.h"
#include "gateways/images/Df1Config.h"
#include "gateways/images/MMasterConfig.h"
#include "gateways/images/SensConfig.h"
#include "gateways/images/SerialConfigs.h"
#include "gateways/profibus/ProfibusMasterConfig.h"
#include "project/images/UserConfigBinFile.h"

#include <QDir>

#include <functional>
#include <memory>
#include <vector>

namespace {

using TMaker = std::function<std::unique_ptr<TUserConfig>()>;

template <class T> TMaker Maker()
{
    return [] { return std::make_unique<T>(nullptr, false); };
}

const std::vector<TMaker>& Makers()
{
    static const std::vector<TMaker> makers = {
        Maker<TComliConfig>(),        Maker<TMMasterConfig>(),
        Maker<TMSlaveConfig>(),       Maker<TDf1Config>(),
        Maker<TProfibusConfig>(),     Maker<TEthernet_TCP_IT_IP>(),
        Maker<TEthernet_TCP_IT>(),    Maker<TEthernet_TCP>(),
        Maker<TGenericConfig>(),      Maker<TModbusPlusConfig>(),
        Maker<TDeviceNetConfig>(),    Maker<TRepeaterConfig>(),
        Maker<TBlockMappings>(),      [] { return std::make_unique<TSensConfig>(nullptr, false, nullptr); },
        Maker<TProfibusMstrConfig>(),
    };
    return makers;
}

// Loads the words with as many whole entries as they hold.
bool Load(TUserConfig& image, TWordArrayDynamic words)
{
    const qsizetype header = image.GetHeaderWords().size();
    const int entryWords = image.GetEntrySize() / 2;
    if (words.size() < header)
        return false;
    const qsizetype count =
        entryWords > 0 ? std::min<qsizetype>((words.size() - header) / entryWords, image.GetMaxCount()) : 0;
    words.resize(header + count * entryWords);
    try {
        image.SetFromWords(words, quint16(count));
        return true;
    } catch (const Exception&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureCoreApplication();
    fuzz::InstallSilentPrompt();
    // Images without a unit name their record files without a folder: while
    // they live the scratch folder is the current one, so nothing lands in
    // the source tree (and libFuzzer finds its corpus again afterwards).
    class TInScratch
    {
    public:
        TInScratch() : FPrevious(QDir::currentPath())
        {
            fuzz::Require(QDir::setCurrent(fuzz::ScratchDir().path()), "cannot work in the scratch folder");
        }
        ~TInScratch() { QDir::setCurrent(FPrevious); }

    private:
        QString FPrevious;
    } inScratch;
    if (size < 1)
        return 0;
    const TMaker& make = Makers()[data[0] % Makers().size()];
    const QList<quint16> words = BytesToWords(fuzz::Bytes(data + 1, size - 1));
    std::unique_ptr<TUserConfig> image = make();
    if (!Load(*image, TWordArrayDynamic(words.begin(), words.end()))) {
        image->SetModified(false);
        return 0;
    }
    for (int i = 0; i < image->GetCount(); ++i)
        image->GetEntry(i)->ShowInListView(false);
    QStringList records;
    try {
        image->BuildSRecordList(records);
    } catch (const Exception&) {
    }
    if (auto* sens = dynamic_cast<TSensConfig*>(image.get()))
        TSensConfig::ExpectedWordCount(sens->GetImageWords());

    // What loaded loads again to the same words.
    const TWordArrayDynamic loaded = image->GetImageWords();
    std::unique_ptr<TUserConfig> again = make();
    fuzz::Require(Load(*again, loaded), "loaded words do not load again");
    fuzz::Require(again->GetImageWords() == loaded, "loading again changes the words");
    image->SetModified(false);
    again->SetModified(false);
    return 0;
}
