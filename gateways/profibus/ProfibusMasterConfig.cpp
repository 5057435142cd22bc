/*
 * Keeps a Profibus master's gateway image and the slave database it owns in step. Clearing,
 * re-keying, writing and reading each go through both halves, and a read that fails in the
 * database rolls the already replaced images back from snapshots. Header options are changed
 * through setters that leave the modified flag alone when the stored value stays the same. The
 * free functions at the end walk the project's units for masters and gather their GSD and picture
 * files into one sorted list.
 */
#include "gateways/profibus/ProfibusMasterConfig.h"

#include "gateways/images/WireBytes.h"
#include "legacy/image240c/Maps240c.h"
#include "project/unitlist/UnitsObject.h"

#include <QFileInfo>

#include <algorithm>

namespace {

TAnybusConfig::TInterface MasterInterface()
{
    // The base constructor takes this description, so it has to be complete before any member of
    // the derived class exists.
    TAnybusConfig::TInterface interface;
    interface.ProtocolType = ptProfibusMaster;
    interface.Caption = QStringLiteral("Profibus Master Configuration");
    interface.HeaderBytes = ProfibusMasterHeader::Size;
    interface.NetworkCode = 5;
    interface.DefaultMSBitFirst = false;
    interface.DefaultMSByteFirst = true;
    interface.AreaLengths.fill(0);
    return interface;
}

// Inserts the text where it keeps the list sorted, unless it is there.
void InsertSorted(QStringList& list, const QString& text)
{
    // The binary search needs a list that is already sorted. Inserting "b" into {"a", "c"} puts it
    // at index 1; a second "b" finds itself there and is dropped.
    const auto at = std::lower_bound(list.begin(), list.end(), text);
    if (at == list.end() || *at != text)
        list.insert(at, text);
}

} // namespace

TProfibusMstrConfig::TProfibusMstrConfig(TMaps240c* maps, bool load) : TAnybusConfig(maps, load, MasterInterface())
{
    SetName(QStringLiteral("Profibus Master Configuration"));
    SetDataAreaEnd(DataAreaBound);
    // The master's words beyond the common fieldbus header.
    SetHeaderWord(1, static_cast<quint16>(HeaderWord(1) | 0x0400 | 0x0200 | 0x0100 | 0x0080));
    // Pairs of word index and value; word 14 is stored bytes 28 and 29. They are set before
    // LoadRecord, so these defaults cannot overwrite what a stored record brings.
    const QList<std::pair<int, quint16>> words{{14, 0x0012}, {15, 8}, {16, 0}, {21, 1}, {22, 3}, {23, 192}};
    for (const auto& [word, value] : words)
        SetHeaderWord(word, value);
    if (load)
        LoadRecord();
    // Made last, so FDatabase is null until here: overrides that use it, such as ClearEntries,
    // must not run from the base constructor or from LoadRecord. The load flag is passed inverted.
    FDatabase = std::make_unique<TProfibusDatabase>(maps, !load, this);
}

TProfibusMstrConfig::~TProfibusMstrConfig()
{
    // Freed while this object is still whole, because the database was handed `this` as its master
    // configuration.
    FDatabase.reset();
}

int TProfibusMstrConfig::GetDPRAMByteCount() const
{
    return AreaSize();
}

int TProfibusMstrConfig::GetBusParameterProfile() const
{
    return GetHeaderWireWord(*this, ProfibusMasterHeader::MasterOptions) & ProfibusMasterHeader::ProfileBits;
}

void TProfibusMstrConfig::SetBusParameterProfile(int profile)
{
    using namespace ProfibusMasterHeader;
    const quint16 old = GetHeaderWireWord(*this, MasterOptions);
    // Replaces the two low bits only: 0x000D with profile 2 becomes 0x000E. A profile outside 0 to
    // 3 is cut to its two low bits.
    const auto word = static_cast<quint16>((old & ~ProfileBits) | (quint16(profile) & ProfileBits));
    if (word == old)
        return;
    SetHeaderWireWord(*this, MasterOptions, word);
    SetModified(true);
}

QString TProfibusMstrConfig::GetGatewayTypeName() const
{
    const IUserConfigUnit* unit = GetUnit();
    return unit != nullptr ? unit->GetTypeSection() : QString();
}

bool TProfibusMstrConfig::StatusDumpDisabled() const
{
    return (HeaderWord(1) & StatusDumpDisabledBit) != 0;
}

void TProfibusMstrConfig::SetStatusDumpDisabled(bool disabled)
{
    using namespace ProfibusMasterHeader;
    // The three places have different polarity: this bit is set when the dump is off, while the
    // two option bits and the flag byte are set when it is on. MasterOptions is a byte position
    // and the call takes a word index, hence 48 / 2 = 24.
    SetOptionBit(StatusDumpDisabledBit, disabled, 1);
    SetOptionBit(StatusDumpOptionBits, !disabled, MasterOptions / 2);
    const quint8 flag = disabled ? 0 : 1;
    // Returns early for the flag byte alone; the option bits were already dealt with above.
    if (GetHeaderWireByte(*this, StatusDumpFlag) == flag)
        return;
    SetHeaderWireByte(*this, StatusDumpFlag, flag);
    SetModified(true);
}

void TProfibusMstrConfig::ClearEntries()
{
    FDatabase->ClearEntries();
    TAnybusConfig::ClearEntries();
}

void TProfibusMstrConfig::SetUnitAddressWord(quint16 word)
{
    FDatabase->SetUnitAddressWord(word);
    TAnybusConfig::SetUnitAddressWord(word);
}

void TProfibusMstrConfig::WriteToModule()
{
    FDatabase->CheckWritable();
    TAnybusConfig::WriteToModule();
    FDatabase->WriteToModule();
}

namespace {

// What an image held before a read, to put back when the read fails.
class TImageSnapshot
{
public:
    // A null image is allowed: the snapshot is then empty and Restore does nothing.
    explicit TImageSnapshot(TUserConfig* image)
        : FImage(image), FWords(image ? image->GetImageWords() : TWordArrayDynamic()),
          FCount(image ? image->GetCount() : 0), FModified(image && image->IsModified())
    {}
    // The words return, and the record in the project file with them.
    void Restore() const
    {
        if (!FImage)
            return;
        FImage->SetFromWords(FWords, FCount);
        // Marked modified for the save, after which the flag from before the read returns, so a
        // failed read does not change whether the image counts as modified.
        FImage->SetModified(true);
        FImage->SaveToFile();
        FImage->SetModified(FModified);
    }

private:
    TUserConfig* FImage;
    TWordArrayDynamic FWords;
    quint16 FCount;
    bool FModified;
};

} // namespace

void TProfibusMstrConfig::ReadFromModule()
{
    // Both snapshots must be taken before the base read, which replaces the words they copy.
    const TImageSnapshot image(this);
    const TImageSnapshot sensitivities(GetSensitivityImage());
    TAnybusConfig::ReadFromModule();
    try {
        FDatabase->ReadFromModule();
    } catch (...) {
        // The gateway image's records were replaced by the read: they return.
        image.Restore();
        sensitivities.Restore();
        throw;
    }
    // Reached only when both reads went through, so a half-read database is not saved here.
    FDatabase->SaveToFile();
}

TTreeNode* TProfibusMstrConfig::AddTreeNode(IUserConfigTree& tree, TTreeNode* parent)
{
    TTreeNode* node = TAnybusConfig::AddTreeNode(tree, parent);
    tree.AddChildNode(parent, NetworkNodeCaption, 9, 10, this);
    // The caller gets the image's own node, not the network node added after it.
    return node;
}

void TProfibusMstrConfig::ApplyPageSettings()
{
    TAnybusConfig::ApplyPageSettings();
    if (IGatewayPage* page = GatewayPage())
        SetStatusDumpDisabled(page->Controls().Fieldbus.DisableStatusDump);
}

void TProfibusMstrConfig::ShowSettingsPage()
{
    // With no editor installed, or one that reports no change, nothing is saved.
    const TProfibusNetworkEditor& editor = ProfibusNetworkEditorSeam().Get();
    if (editor && editor(*this))
        FDatabase->SaveToFile();
}

TSeam<TProfibusNetworkEditor>& ProfibusNetworkEditorSeam()
{
    // Created on first use, so an editor can be installed whatever the order in which static
    // objects are initialised.
    static TSeam<TProfibusNetworkEditor> seam;
    return seam;
}

QString GSDBitmapFile(const QString& folder, const QString& bitmapDevice)
{
    // Only the base name counts: a name from the file never leaves the folder.
    const QString name = QFileInfo(QString(bitmapDevice).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    // Backslashes count as separators, so "..\pics\DP1" is reduced to "DP1". Names that would
    // still denote a folder, and empty ones, give no file.
    if (name.isEmpty() || name == QStringLiteral("..") || name == QStringLiteral("."))
        return {};
    for (const QString& extension : {QStringLiteral(".dib"), QStringLiteral(".bmp")}) {
        const QFileInfo file(folder + QLatin1Char('/') + name + extension);
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return {};
}

void CollectProfibusFiles(const TProfibusMstrConfig& config, QStringList& list)
{
    // The caller's list may come in any order and with repeats; InsertSorted relies on this
    // clean-up.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    const TProfibusDatabase& database = config.Database();
    for (int n = 0; n < database.SlaveCount(); ++n) {
        const TGSDFile* file = database.GetSlave(n)->GetGSDFile().get();
        if (file == nullptr)
            continue;
        const QFileInfo info(file->GetPath());
        InsertSorted(list, info.absoluteFilePath());
        // The picture is looked for in the folder of the slave's own GSD file, and a missing one
        // is simply left out.
        if (!file->BitmapDevice.isEmpty())
            if (const QString picture = GSDBitmapFile(info.absolutePath(), file->BitmapDevice); !picture.isEmpty())
                InsertSorted(list, picture);
    }
}

std::vector<TProfibusMstrConfig*> ProjectProfibusMasters(const TUnits& units)
{
    std::vector<TProfibusMstrConfig*> masters;
    for (int n = 0; n < units.GetCount(); ++n) {
        const TMaps240c* maps = TMaps240c::Of(units.UnitItem(n));
        I240cOwnedImage* config = maps ? maps->GetGatewayConfig() : nullptr;
        // A unit drops out when it has no maps, no gateway configuration, or one of another type.
        if (auto* master = config ? dynamic_cast<TProfibusMstrConfig*>(&config->GetImage()) : nullptr)
            masters.push_back(master);
    }
    return masters;
}

QStringList ProjectProfibusFiles(const TUnits& units)
{
    QStringList list;
    // All masters add to the same list, so a GSD file used by two of them appears once.
    for (const TProfibusMstrConfig* master : ProjectProfibusMasters(units))
        CollectProfibusFiles(*master, list);
    return list;
}
