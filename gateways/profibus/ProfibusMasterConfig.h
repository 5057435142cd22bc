// The gateway configuration of a Profibus DP master (protocol type 12): the
// gateway's fieldbus image, record "Profibus Master Configuration" in the
// project's UserCfg.bin with its 58-byte header and 14-byte entries, and the
// master database it owns (ProfibusDatabase.h) with the slaves and their
// module lists.
//
// The database is made after the image was loaded, is re-keyed, cleared,
// written and read together with it, and is freed first. The image adds the
// "Profibus Network Config" node beside its own in the project tree, opens
// the network editor as its settings page, keeps the status dump bits of
// the master option word, and names the GSD and picture files a project
// backup must carry.
#pragma once

#include "foundation/services/Seam.h"
#include "gateways/profibus/ProfibusDatabase.h"
#include "project/images/UserConfigObject.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Stored byte positions of the header.
namespace ProfibusMasterHeader {
constexpr int Options = 2, StatusLocation = 4, EntryCount = 6, NetworkType = 8, ProtocolType = 10, FirstEntry = 12,
              AreaLengths = 16, MasterOptions = 48, StatusDumpFlag = 50;
constexpr int Size = 58;
constexpr quint16 StatusDumpDisabled = 0x4000;
constexpr quint16 StatusDumpOptionBits = 0x0004 | 0x0008;
constexpr quint16 ProfileBits = 0x0003;
} // namespace ProfibusMasterHeader

class TProfibusMstrConfig : public TUserConfig, public IProfibusMasterConfig
{
public:
    static constexpr quint16 ProtocolType = 12;
    static constexpr quint16 EntrySize = 14;
    static constexpr quint16 MaxEntries = 550;
    // The highest fieldbus location an entry of this image may use.
    static constexpr int DataAreaBound = 1536;
    static inline const QString NetworkNodeCaption = QStringLiteral("Profibus Network Config");

    // The image of the gateway of `map`; unless `noLoad` its record is
    // loaded. Then the database is made for the same map.
    TProfibusMstrConfig(IUserConfigMap* map, bool noLoad);
    // The database goes first (it saves itself), then the image.
    ~TProfibusMstrConfig() override;

    TProfibusDatabase& Database() const { return *FDatabase; }

    // ---- What the database asks ----
    int GetDPRAMByteCount() const override;
    int GetBusParameterProfile() const override;
    void SetBusParameterProfile(int profile);
    QString GetGatewayTypeName() const override;

    // ---- Status dump ----
    bool StatusDumpDisabled() const;
    // Bit 0x4000 of the option word, and the master's own two bits and flag
    // byte.
    void SetStatusDumpDisabled(bool disabled);

    // ---- Image ----
    bool IsGatewayConfig() const override { return true; }
    bool IsAnybusConfig() const override { return true; }
    // The database's slaves and module lists go as well: their files are
    // deleted when the database is freed.
    void ClearEntries() override;
    void SetUnitAddressWord(quint16 word) override;
    // Refused before anything is sent when the database cannot be written;
    // then the image, then the database.
    void WriteToModule() override;
    // The image, then the database. When the database cannot be read the
    // image returns to what it held, so the project stays as it was.
    void ReadFromModule() override;
    TTreeNode* AddTreeNode(IUserConfigTree& tree, TTreeNode* parent) override;
    // The network editor for this configuration (shown modally through its
    // seam); the database is saved when the editor reports a change.
    void ShowSettingsPage();

private:
    std::unique_ptr<TProfibusDatabase> FDatabase;
};

// The network editor, installed by the views: shows it modally for the
// configuration and answers whether it changed the database (and the
// database still needs saving).
using TProfibusNetworkEditor = std::function<bool(TProfibusMstrConfig& config)>;
TSeam<TProfibusNetworkEditor>& ProfibusNetworkEditorSeam();

// The files a project backup carries for a Profibus master: the GSD file of
// every slave that has one, and the picture of its Bitmap_Device inside the
// GSD folder, each once; `list` stays sorted.
void CollectProfibusFiles(const TProfibusMstrConfig& config, QStringList& list);
// The picture file of a Bitmap_Device name: its base name with ".dib", else
// ".bmp", inside the folder; empty when neither exists.
QString GSDBitmapFile(const QString& folder, const QString& bitmapDevice);
