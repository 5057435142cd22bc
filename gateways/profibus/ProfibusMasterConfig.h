// The gateway configuration of a Profibus DP master (protocol type 12): the
// gateway's Anybus fieldbus image, record "Profibus Master Configuration" in
// the project's UserCfg.bin with its 58-byte header and 14-byte entries, and
// the master database it owns (ProfibusDatabase.h) with the slaves and their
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
#include "gateways/fieldbus/AnybusConfig.h"
#include "gateways/profibus/ProfibusDatabase.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// Stored byte positions of the master's own header fields (the common
// fieldbus words are the Anybus image's).
namespace ProfibusMasterHeader {
constexpr int MasterOptions = 48, StatusDumpFlag = 50;
constexpr int Size = 58;
constexpr quint16 StatusDumpOptionBits = 0x0004 | 0x0008;
constexpr quint16 ProfileBits = 0x0003;
} // namespace ProfibusMasterHeader

class TUnits;

class TProfibusMstrConfig : public TAnybusConfig, public IProfibusMasterConfig
{
public:
    // The highest fieldbus location an entry of this image may use: entries
    // are split there instead of at the end of the dual-port memory.
    static constexpr int DataAreaBound = 1536;
    static inline const QString NetworkNodeCaption = QStringLiteral("Profibus Network Config");

    // The image of the gateway of `maps`; with `load` its record is loaded
    // (and its entries mark their registers). Then the database is made for
    // the same gateway.
    TProfibusMstrConfig(TMaps240c* maps, bool load);
    // The database goes first (it saves itself), then the image.
    ~TProfibusMstrConfig() override;

    TProfibusDatabase& Database() const { return *FDatabase; }

    // ---- What the database asks ----
    // The area size of the gateway's fieldbus section (DPRAM_NumBytes).
    int GetDPRAMByteCount() const override;
    int GetBusParameterProfile() const override;
    void SetBusParameterProfile(int profile);
    QString GetGatewayTypeName() const override;

    // ---- Status dump ----
    bool StatusDumpDisabled() const;
    // Bit 0x4000 of the option word, and the master's own two bits and flag
    // byte; modified only when something changes.
    void SetStatusDumpDisabled(bool disabled);

    // ---- Image ----
    // The database's slaves and module lists go as well: their files are
    // deleted when the database is freed.
    void ClearEntries() override;
    void SetUnitAddressWord(quint16 word) override;
    // Refused before anything is sent when the database cannot be written;
    // then the gateway image (with its sensitivity image), then the
    // database.
    void WriteToModule() override;
    // The gateway image, then the database. When the database cannot be read
    // the images return to what they held, so the project stays as it was.
    void ReadFromModule() override;
    TTreeNode* AddTreeNode(IUserConfigTree& tree, TTreeNode* parent) override;
    // The fieldbus page's settings, then the master's status dump bits from
    // the same "Disable" box.
    void ApplyPageSettings() override;
    // The network editor for this configuration (shown modally through its
    // seam); the database is saved when the editor reports a change.
    void ShowSettingsPage() override;
    void ReadSettingsPage() override {}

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
// The same over every gateway of the project whose configuration is a
// Profibus master, into one sorted list without duplicates.
QStringList ProjectProfibusFiles(const TUnits& units);
// Every gateway configuration of the project that is a Profibus master, in
// the order of the units.
std::vector<TProfibusMstrConfig*> ProjectProfibusMasters(const TUnits& units);
// The picture file of a Bitmap_Device name: its base name with ".dib", else
// ".bmp", inside the folder; empty when neither exists.
QString GSDBitmapFile(const QString& folder, const QString& bitmapDevice);
