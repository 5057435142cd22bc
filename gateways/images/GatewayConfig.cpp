/*
 * Holds what the gateway images share: access to the page and to the two dialog states, and the
 * base image with its optional sensitivity image. Construction ties an image to its register
 * image; settings then live in header words, and a setter that alters one marks the image modified
 * so that a save has something to write. Module transfer, tree display, clearing and copying pass
 * through here so that the sensitivity image, where there is one, follows its owner. Page and
 * dialog state is shared by all images, not kept per image.
 */
#include "gateways/images/GatewayConfig.h"

#include "foundation/core/Globals.h"
#include "foundation/services/Prompt.h"
#include "gateways/images/SensConfig.h"
#include "legacy/image240c/Maps240c.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/units/UnitObject.h"

// ---- Page and dialogs ----------------------------------------------------------------------------

IGatewayPage* GatewayPage()
{
    // The cast yields nil both when no page is installed and when the installed one is not a
    // gateway page, so callers need just one check.
    return dynamic_cast<IGatewayPage*>(TUserConfig::GetPage());
}

IGatewayDialogs::~IGatewayDialogs() = default;

TSeam<IGatewayDialogs*>& GatewayDialogsSeam()
{
    // Built on the first call, so code that runs during static initialisation can use it whatever
    // the order of the source files.
    static TSeam<IGatewayDialogs*> seam;
    return seam;
}

TSensitivityDialog& SensitivityDialog()
{
    static TSensitivityDialog dialog;
    return dialog;
}

TEntryEditor& EntryEditor()
{
    static TEntryEditor editor;
    return editor;
}

bool RunEntryEditor(TEntryEditor& editor)
{
    IGatewayDialogs* dialogs = GatewayDialogsSeam().Get();
    editor.Showing = true;
    // Without installed dialogs the result is a cancel, so the caller applies nothing.
    const int result = dialogs ? dialogs->ShowEntryEditor(editor) : mrCancel;
    editor.Showing = false;
    return result == mrOk;
}

TUserConfigEntry* SelectedEntryOf(const TUserConfig& image)
{
    IUserConfigListView* view = image.GetListView();
    TListItem* row = view ? view->FirstSelectedRow() : nullptr;
    return row ? view->RowEntry(row) : nullptr;
}

QString ScalingSelectionOf(int radioMin, int radioMax, int fieldbusMin, int fieldbusMax)
{
    // All four limits must match: 16384..49152 to 0..32767 gives "Integer", while the same radio
    // range to 0..32766 falls through to "Custom".
    if (radioMin == 16384 && radioMax == 49152 && fieldbusMin == 0 && fieldbusMax == 32767)
        return QStringLiteral("Integer");
    if (radioMin == 16384 && radioMax == 49152 && fieldbusMin == 0 && fieldbusMax == 4095)
        return QStringLiteral("12bit");
    return QStringLiteral("Custom");
}

QString FirmwareVersionText(double version)
{
    return QString::number(version, 'f', 2);
}

// ---- TGatewayConfig ------------------------------------------------------------------------------

namespace {

TUserConfigSetup SetupOf(quint16 protocolType, const TUserConfigEntriesClass& entriesClass)
{
    TUserConfigSetup setup;
    setup.TypeWord = protocolType;
    setup.EntriesClass = entriesClass;
    return setup;
}

} // namespace

// The base is given false whatever load says, because the subclass must set its layout before it
// calls LoadFromFile. Here load decides just two things: whether entries mark register usage, and
// whether a 240-G gets its sensitivity image.
TGatewayConfig::TGatewayConfig(TMaps240c* maps, quint16 protocolType, bool load,
                               const TUserConfigEntriesClass& entriesClass)
    : TUserConfig(static_cast<IUserConfigMap*>(maps), false, SetupOf(protocolType, entriesClass)), FMaps(maps),
      FMarksUsage(load)
{
    IUserConfigUnit* owner = GetUnit();
    if (load && owner && owner->Is240G())
        FSensConfig = std::make_unique<TSensConfig>(maps, load, this);
}

void SettleNewImageRecord(TGatewayConfig& image)
{
    // Only an image that has no stored record and is marked modified goes on; an existing record
    // is never rewritten here.
    if (image.HasStoredRecord() || !image.IsModified())
        return;
    const TUnit* unit = image.GetGatewayUnit();
    if (!unit || unit->GetProtocolTypeIndex() != image.GetTypeWord()) {
        image.SetModified(false);
        return;
    }
    // A record the file cannot take is told; inside a command's change
    // scope the command is undone first.
    try {
        // A failed write is caught here, so the maker that called this still returns the image.
        image.SaveToFile();
    } catch (const Exception& e) {
        NoteProjectWriteFailure(e.Message());
    }
}

TGatewayConfig::~TGatewayConfig()
{
    // Saving comes first, while the entries and the sensitivity image still exist. The subclass
    // part is already destroyed at this point, so virtual calls made from here no longer reach
    // subclass overrides.
    SaveOnClose();
    ClearEntryObjects();
    FSensConfig.reset();
}

TUnit* TGatewayConfig::GetGatewayUnit() const
{
    return FMaps ? &FMaps->GetUnit() : nullptr;
}

TUserConfig* TGatewayConfig::GetSensitivityImage()
{
    return FSensConfig.get();
}

void TGatewayConfig::SetDefaultSensitivity(quint16 value)
{
    // The sign test must stay first, since -1 is no header word to read. An equal value returns
    // early and leaves the image unmodified.
    if (FDefaultSensitivityWord < 0 || HeaderWord(FDefaultSensitivityWord) == value)
        return;
    SetHeaderWord(FDefaultSensitivityWord, value);
    SetModified(true);
}

void TGatewayConfig::MarkRegisters(int first, int count, quint8 bit) const
{
    if (FMarksUsage && FMaps)
        FMaps->MarkRegisterUsage(first, count, bit);
}

void TGatewayConfig::UnmarkRegisters(int first, int count, quint8 bit) const
{
    if (FMarksUsage && FMaps)
        FMaps->ClearRegisterUsage(first, count, bit);
}

bool TGatewayConfig::IsFieldbusType() const
{
    // The repeater's 11 lies among the fieldbus numbers, but its image is a
    // serial one (no driver): it has no serial expansion and polls nobody.
    return GetTypeWord() >= ptProfibus && GetTypeWord() <= ptProfibusMaster && GetTypeWord() != ptRepeater;
}

bool TGatewayConfig::SerialExpansionEnabled() const
{
    // The type is tested before the bit, so the same bit set in another type's word 1 does not
    // count as serial expansion.
    return IsFieldbusType() && (HeaderWord(1) & SerialExpansionBit) != 0;
}

void TGatewayConfig::ShowSerialExpansion()
{
    IGatewayPage* page = GatewayPage();
    if (!page)
        return;
    TFieldbusControls& controls = page->Controls().Fieldbus;
    controls.SerialExpansionVisible = IsFieldbusType();
    controls.SerialExpansion = SerialExpansionEnabled();
}

void TGatewayConfig::ApplySerialExpansion()
{
    IGatewayPage* page = GatewayPage();
    if (page)
        ApplySerialExpansion(page->Controls().Fieldbus.SerialExpansion);
}

void TGatewayConfig::ApplySerialExpansion(bool on)
{
    if (!IsFieldbusType())
        return;
    const quint16 word = HeaderWord(1);
    // Only the one bit changes: 0x0003 becomes 0x0803 when on and 0x0003 again when off. The
    // operators work on int, hence the cast back to 16 bits.
    const auto updated = static_cast<quint16>(on ? word | SerialExpansionBit : word & ~SerialExpansionBit);
    SetHeaderWord(1, updated);
    SetModified(true);
}

// Warnings gather in one text and are shown together, after which the caller goes on; inverted
// block mappings throw instead. For version 1.60 with serial expansion on, the first check passes,
// inverted mappings throw, and without them unacknowledged mappings warn.
void TGatewayConfig::CheckFirmwareFeatures(double firmwareVersion)
{
    const QString version = FirmwareVersionText(firmwareVersion);
    QString text;
    if (IsFieldbusType() && (HeaderWord(1) & SerialExpansionBit) != 0 && firmwareVersion < 1.5)
        text = QStringLiteral("You have enabled Serial Expansion, but the firmware version of the connected module "
                              "does not support this feature.") +
               LFCR + QStringLiteral("Any mappings to local 240S modules can NOT be enabled.") + LFCR +
               QStringLiteral("Module firmware version 1.50 or later is required, but the connected module has "
                              "firmare version %1.")
                   .arg(version) +
               LFCR + LFCR;
    I240cOwnedImage* blocks = FMaps ? FMaps->GetBlockMappings() : nullptr;
    if (firmwareVersion < 1.84 && blocks) {
        const int inverted = blocks->CountInverted();
        // The throw leaves before the message box, so a warning gathered above is not shown and
        // the scaling check is not reached.
        if (inverted > 0)
            throw Exception(
                QStringLiteral("This configuration contains %1 inverted block mapping(s)").arg(inverted) + LFCR +
                QStringLiteral("The firmware version of the connected unit does not support Inverted block mappings") +
                LFCR + QStringLiteral("This feature is available in firmware versions from 1.84") + LFCR + LFCR +
                QStringLiteral("Either turn off block mapping inversion for each inverted block mapping") + LFCR +
                QStringLiteral("or use a unit which supports this feature"));
    }
    // Both counts stay 0 from version 1.79 on, which switches off all three additions below.
    int blockNoAck = 0;
    int remoteNoAck = 0;
    if (firmwareVersion < 1.79) {
        blockNoAck = blocks ? blocks->CountNonAcknowledged() : 0;
        remoteNoAck = FMaps ? FMaps->CountNoAckRemotes() : 0;
    }
    if (remoteNoAck > 0)
        text += QStringLiteral("This configuration contains Non-Acknowledged mapping(s)") + LFCR;
    if (blockNoAck > 0)
        text +=
            QStringLiteral("This configuration contains %1 Non-Acknowledged block mapping(s)").arg(blockNoAck) + LFCR;
    if (blockNoAck > 0 || remoteNoAck > 0)
        text += QStringLiteral("The firmware version of the connected unit does not support this feature") + LFCR +
                QStringLiteral("This feature is available in firmware versions from 1.79") + LFCR + LFCR +
                QStringLiteral("Mappings will be programmed as Acknowledged mappings") + LFCR;
    if (!text.isEmpty())
        MessageDlg(text, TMsgDlgType::mtWarning, mbOK);
    if (FSensConfig)
        FSensConfig->CheckScalingFirmware(firmwareVersion);
}

void TGatewayConfig::BuildModuleSRecords(QStringList& list)
{
    BuildSRecordList(list);
    if (FSensConfig)
        FSensConfig->BuildSRecordList(list);
}

void TGatewayConfig::WriteToModule()
{
    // Both images' records go out in a single send, this image's first.
    QStringList records;
    BuildModuleSRecords(records);
    SendSRecords(records);
}

void TGatewayConfig::ReadFromModule()
{
    TUserConfig::ReadFromModule();
    if (FSensConfig)
        FSensConfig->ReadFromModule();
}

TTreeNode* TGatewayConfig::AddTreeNode(IUserConfigTree& tree, TTreeNode* parent)
{
    TTreeNode* node = TUserConfig::AddTreeNode(tree, parent);
    if (FSensConfig)
        FSensConfig->AddTreeNode(tree, parent);
    // The caller gets this image's own node; the sensitivity image's node is a sibling under the
    // same parent.
    return node;
}

void TGatewayConfig::ClearEntries()
{
    if (FSensConfig)
        FSensConfig->ClearEntries();
    TUserConfig::ClearEntries();
}

void TGatewayConfig::CopySettingsFrom(I240cOwnedImage& other)
{
    auto* source = dynamic_cast<TGatewayConfig*>(&other);
    // Tested before anything is deleted, so a source of another kind leaves this image as it was.
    if (!source)
        return;
    DeleteAllEntries();
    CopyFrom(*source);
    // Sensitivity settings are copied only when both sides have such an image; otherwise this
    // one's are left alone.
    if (FSensConfig && source->FSensConfig)
        FSensConfig->CopyFromImage(*source->FSensConfig);
}

// Sets only these four fields of the shared editor. The panel's values remain from its last use
// until the caller fills them, and Config is a plain pointer that does not keep the image alive.
TEntryEditor& PrepareEntryEditor(TUserConfig& image, TMaps240c* maps, const QString& panel, const QString& caption)
{
    TEntryEditor& editor = EntryEditor();
    editor.Config = &image;
    editor.Panel = panel;
    editor.Caption = caption;
    editor.UnitName = maps ? maps->GetUnit().GetUnitName() : QString();
    return editor;
}
