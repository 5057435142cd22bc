#include "gateways/profibus/ProfibusMasterConfig.h"

#include "gateways/images/WireBytes.h"

#include <QFileInfo>

#include <algorithm>

namespace {

constexpr quint16 CreationOptions = ProfibusMasterHeader::StatusDumpDisabled | 0x0400 | 0x0200 | 0x0100 | 0x0080;
constexpr quint16 StatusLocationAtCreation = 4500;
constexpr quint16 NetworkTypeCode = 5;
constexpr quint32 FirstEntryAddress = TUserConfig::DefaultBaseAddress + ProfibusMasterHeader::Size;

TUserConfigSetup MasterSetup()
{
    TUserConfigSetup setup;
    setup.TypeWord = TProfibusMstrConfig::ProtocolType;
    return setup;
}

// Inserts the text where it keeps the list sorted, unless it is there.
void InsertSorted(QStringList& list, const QString& text)
{
    const auto at = std::lower_bound(list.begin(), list.end(), text);
    if (at == list.end() || *at != text)
        list.insert(at, text);
}

} // namespace

TProfibusMstrConfig::TProfibusMstrConfig(IUserConfigMap* map, bool noLoad) : TUserConfig(map, false, MasterSetup())
{
    using namespace ProfibusMasterHeader;
    SetName(QStringLiteral("Profibus Master Configuration"));
    SetHeaderSize(Size);
    SetCountOffset(EntryCount);
    SetEntrySize(EntrySize);
    SetMaxCount(MaxEntries);
    SetHeaderWireWord(*this, Options, CreationOptions);
    SetHeaderWireWord(*this, StatusLocation, StatusLocationAtCreation);
    SetHeaderWireWord(*this, NetworkType, NetworkTypeCode);
    SetHeaderWireWord(*this, ProfibusMasterHeader::ProtocolType, TProfibusMstrConfig::ProtocolType);
    SetHeaderWireLong(*this, FirstEntry, FirstEntryAddress);
    const QList<std::pair<int, quint16>> words{{28, 0x0012}, {30, 8}, {32, 0}, {34, 1},
                                               {36, 1},      {42, 1}, {44, 3}, {46, 192}};
    for (const auto& [position, value] : words)
        SetHeaderWireWord(*this, position, value);
    if (!noLoad)
        LoadFromFile();
    FDatabase = std::make_unique<TProfibusDatabase>(map, noLoad, this);
}

TProfibusMstrConfig::~TProfibusMstrConfig()
{
    FDatabase.reset();
}

int TProfibusMstrConfig::GetDPRAMByteCount() const
{
    return TProfibusDatabase::DefaultDPRAMByteCount;
}

int TProfibusMstrConfig::GetBusParameterProfile() const
{
    return GetHeaderWireWord(*this, ProfibusMasterHeader::MasterOptions) & ProfibusMasterHeader::ProfileBits;
}

void TProfibusMstrConfig::SetBusParameterProfile(int profile)
{
    using namespace ProfibusMasterHeader;
    const quint16 old = GetHeaderWireWord(*this, MasterOptions);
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
    return (GetHeaderWireWord(*this, ProfibusMasterHeader::Options) & ProfibusMasterHeader::StatusDumpDisabled) != 0;
}

void TProfibusMstrConfig::SetStatusDumpDisabled(bool disabled)
{
    using namespace ProfibusMasterHeader;
    const quint16 options = GetHeaderWireWord(*this, Options);
    const quint16 master = GetHeaderWireWord(*this, MasterOptions);
    SetHeaderWireWord(*this, Options,
                      disabled ? options | ProfibusMasterHeader::StatusDumpDisabled
                               : options & ~ProfibusMasterHeader::StatusDumpDisabled);
    SetHeaderWireWord(*this, MasterOptions, disabled ? master & ~StatusDumpOptionBits : master | StatusDumpOptionBits);
    SetHeaderWireByte(*this, StatusDumpFlag, disabled ? 0 : 1);
    SetModified(true);
}

void TProfibusMstrConfig::ClearEntries()
{
    FDatabase->ClearEntries();
    TUserConfig::ClearEntries();
}

void TProfibusMstrConfig::SetUnitAddressWord(quint16 word)
{
    FDatabase->SetUnitAddressWord(word);
    TUserConfig::SetUnitAddressWord(word);
}

void TProfibusMstrConfig::WriteToModule()
{
    FDatabase->CheckWritable();
    TUserConfig::WriteToModule();
    FDatabase->WriteToModule();
}

void TProfibusMstrConfig::ReadFromModule()
{
    const TWordArrayDynamic before = GetImageWords();
    const quint16 count = GetCount();
    const bool modified = IsModified();
    TUserConfig::ReadFromModule();
    try {
        FDatabase->ReadFromModule();
    } catch (...) {
        // The image's record was replaced by the read: it returns.
        SetFromWords(before, count);
        SetModified(true);
        SaveToFile();
        SetModified(modified);
        throw;
    }
    FDatabase->SaveToFile();
}

TTreeNode* TProfibusMstrConfig::AddTreeNode(IUserConfigTree& tree, TTreeNode* parent)
{
    TTreeNode* node = TUserConfig::AddTreeNode(tree, parent);
    tree.AddChildNode(parent, NetworkNodeCaption, 9, 10, this);
    return node;
}

void TProfibusMstrConfig::ShowSettingsPage()
{
    const TProfibusNetworkEditor& editor = ProfibusNetworkEditorSeam().Get();
    if (editor && editor(*this))
        FDatabase->SaveToFile();
}

TSeam<TProfibusNetworkEditor>& ProfibusNetworkEditorSeam()
{
    static TSeam<TProfibusNetworkEditor> seam;
    return seam;
}

QString GSDBitmapFile(const QString& folder, const QString& bitmapDevice)
{
    // Only the base name counts: a name from the file never leaves the folder.
    const QString name = QFileInfo(QString(bitmapDevice).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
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
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    const TProfibusDatabase& database = config.Database();
    for (int n = 0; n < database.SlaveCount(); ++n) {
        const TGSDFile* file = database.GetSlave(n)->GetGSDFile().get();
        if (file == nullptr)
            continue;
        const QFileInfo info(file->GetPath());
        InsertSorted(list, info.absoluteFilePath());
        if (!file->BitmapDevice.isEmpty())
            if (const QString picture = GSDBitmapFile(info.absolutePath(), file->BitmapDevice); !picture.isEmpty())
                InsertSorted(list, picture);
    }
}
