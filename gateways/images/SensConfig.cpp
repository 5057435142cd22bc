/*
 * Holds the gateway's sensitivity blocks in one of two record layouts, plain or scaled. The entry
 * size is the switch between them: SetLayout changes it together with the count position and the
 * entry class, and IsScaled reads it back. SetLayout converts no entries, so ReadRecord,
 * EnableScaling and CopyFromImage delete the entries before calling it. For an edit,
 * CheckEntryLimit fills the shared sensitivity dialog, which ValidateEntryForm and ReadFromForm
 * then read. A changed default sensitivity is also passed to the owning gateway, if there is one.
 */
#include "gateways/images/SensConfig.h"

#include "foundation/core/Globals.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/TextConversions.h"
#include "gateways/images/GatewayConfig.h"
#include "legacy/image240c/GatewayImages.h"
#include "legacy/image240c/Maps240c.h"
#include "project/images/UserConfigBinFile.h"
#include "project/units/UnitObject.h"

namespace {

const QString SensFileName = QStringLiteral("Senscfg.bin");
const QString NotApplicable = QStringLiteral("N/A");

void ShowRow(TUserConfigEntry& entry, const QStringList& texts)
{
    IUserConfigListView* view = entry.GetOwner().GetListView();
    if (view && entry.GetListItem())
        view->SetRowTexts(entry.GetListItem(), texts);
}

TUserConfigSetup SensSetup(TMaps240c* maps)
{
    TUserConfigSetup setup;
    setup.TypeWord = TSensConfig::OldRecordType;
    setup.FileName = (maps ? maps->GetUnit().GetProjectFolder() : QString()) + SensFileName;
    return setup;
}

} // namespace

// ---- Entries ------------------------------------------------------------------------------------

QStringList TSensConfigEntry::RowTexts() const
{
    // Index 3 must stay the sensitivity, because TScaleConfigEntry::ShowInListView replaces that
    // text. GetCount is virtual, so a scaled entry gives its count without the switch bits.
    return {QString(), QString::number(GetWord(0)), QString::number(GetCount()), QString::number(GetWord(2))};
}

void TSensConfigEntry::ShowInListView(bool newRow)
{
    TUserConfigEntry::ShowInListView(newRow);
    ShowRow(*this, RowTexts());
}

// SetCount is virtual: for a scaled entry it changes the low 14 bits of word 1 and leaves the two
// switches to TScaleConfigEntry::ReadFromForm.
void TSensConfigEntry::ReadFromForm()
{
    const TSensitivityDialog& dialog = SensitivityDialog();
    SetWord(0, static_cast<quint16>(TMaps240c::NumberOfText(dialog.IOReg)));
    SetCount(dialog.IOCount);
    SetWord(2, static_cast<quint16>(TMaps240c::NumberOfText(dialog.Sensitivity)));
}

// Keeps bits 15 and 14 and replaces the rest. With word 1 at 0xC004, SetCount(10) gives 0xC00A;
// the mask stops a count above 16383 from turning on a switch.
void TScaleConfigEntry::SetCount(int count)
{
    SetWord(1, static_cast<quint16>((GetWord(1) & (ScalingBit | SensitivityBit)) | (count & 0x3FFF)));
}

void TScaleConfigEntry::SetScalingEnabled(bool on)
{
    SetWord(1, static_cast<quint16>(on ? GetWord(1) | ScalingBit : GetWord(1) & ~ScalingBit));
}

void TScaleConfigEntry::SetSensitivityEnabled(bool on)
{
    SetWord(1, static_cast<quint16>(on ? GetWord(1) | SensitivityBit : GetWord(1) & ~SensitivityBit));
}

// Limits of 4000 and 20000 become word 3 = 4000 and word 4 = 16000, and RadioMax adds the two
// again. ValidateEntryForm demands a minimum below the maximum while scaling is on.
void TScaleConfigEntry::SetRadio(int minimum, int maximum)
{
    SetWord(3, static_cast<quint16>(minimum));
    SetWord(4, static_cast<quint16>(maximum - minimum));
}

void TScaleConfigEntry::SetFieldbus(int minimum, int maximum)
{
    SetWord(5, static_cast<quint16>(minimum));
    SetWord(6, static_cast<quint16>(maximum - minimum));
}

void TScaleConfigEntry::ShowInListView(bool newRow)
{
    // Calls the version of TUserConfigEntry directly, passing over the one in TSensConfigEntry, so
    // that the row texts are written once and in full.
    TUserConfigEntry::ShowInListView(newRow);
    QStringList texts = RowTexts();
    if (!SensitivityEnabled())
        texts[3] = NotApplicable;
    if (ScalingEnabled())
        texts << QString::number(RadioMin()) << QString::number(RadioMax()) << QString::number(FieldbusMin())
              << QString::number(FieldbusMax());
    else
        texts << NotApplicable << NotApplicable << NotApplicable << NotApplicable;
    ShowRow(*this, texts);
}

void TScaleConfigEntry::ReadFromForm()
{
    TSensConfigEntry::ReadFromForm();
    const TSensitivityDialog& dialog = SensitivityDialog();
    SetScalingEnabled(dialog.Scaling != QLatin1String("Disable"));
    SetSensitivityEnabled(!dialog.DisableSens);
    SetRadio(dialog.RadioMin, dialog.RadioMax);
    SetFieldbus(dialog.FieldbusMin, dialog.FieldbusMax);
}

// ---- The image ----------------------------------------------------------------------------------------

TSensConfig::TSensConfig(TMaps240c* maps, bool load, TGatewayConfig* owner)
    : TUserConfig(static_cast<IUserConfigMap*>(maps), false, SensSetup(maps)), FOwner(owner)
{
    SetBaseAddress(ModuleAddress);
    SetHeaderSize(HeaderBytes);
    SetHeaderWord(1, 1000);
    SetLayout(false);
    if (!load)
        return;
    // Runs in the constructor body, where virtual calls already reach this class's ReadRecord.
    // That method deletes the entries before it reads, so a second load replaces the first instead
    // of adding to it.
    LoadFromFile();
    if (!ChangeType(RecordType))
        LoadFromFile();
}

// Saving comes first, while the entry objects still exist. Both steps belong in this destructor:
// once the base destructor runs, virtual calls no longer reach the overrides of this class.
TSensConfig::~TSensConfig()
{
    SaveOnClose();
    ClearEntryObjects();
}

// The block count sits at byte 4 (header word 2) for scaled blocks and at byte 0 (word 0) for
// plain ones. Entry objects made earlier keep their class, so call this with an empty table.
void TSensConfig::SetLayout(bool scaled)
{
    SetEntrySize(scaled ? ScaledEntryBytes : SensitivityEntryBytes);
    SetCountOffset(scaled ? 4 : 0);
    // The limit check stays at 50 blocks; New refuses a 22nd scaled block
    // with a message of its own.
    SetMaxCount(MaxSensitivityBlocks);
    if (scaled)
        SetEntryClass(UserConfigEntryClass<TScaleConfigEntry>());
    else
        SetEntryClass(UserConfigEntryClass<TSensConfigEntry>());
}

void TSensConfig::ReadRecord(TBinFile& file)
{
    // The layout follows header word 2: a scaled image counts its blocks
    // there.
    QIODevice& stream = file.Stream();
    // Peeks at the record: a 4-byte length, then the first three header words. If the record is
    // too short for that, the words stay 0 and the plain layout is chosen.
    const qint64 start = stream.pos();
    quint32 length = 0;
    quint16 words[3] = {0, 0, 0};
    // A record cut short is the base's to report.
    if (file.Size() - start >= 4) {
        ReadLongBE(stream, length, 4);
        if (length >= 6 && file.Size() - stream.pos() >= 6)
            ReadWordsBE(stream, words, 6);
    }
    // Goes back to the start because the base reads the record again from its length. The old
    // entries go before the layout changes, while their class and size still match it.
    stream.seek(start);
    DeleteAllEntries();
    SetLayout(words[2] != 0);
    TUserConfig::ReadRecord(file);
}

TTreeNode* TSensConfig::AddTreeNode(IUserConfigTree& tree, TTreeNode* parent)
{
    return tree.AddChildNode(parent, QStringLiteral("Sensitivities"), 4, 10, this);
}

void TSensConfig::SetUpPage()
{
    TUserConfig::SetUpPage();
    const QString what = IsScaled() ? QStringLiteral("Sens / Scale") : QStringLiteral("Sensitivity");
    if (IGatewayPage* page = GatewayPage()) {
        TGatewayPageControls& controls = page->Controls();
        controls.ButtonCaptions = {QStringLiteral("New ") + what + QStringLiteral(" Block"),
                                   QStringLiteral("Edit ") + what + QStringLiteral(" Block"),
                                   QStringLiteral("Delete ") + what + QStringLiteral(" Block")};
        controls.Sensitivity.Visible = true;
        controls.Sensitivity.EnableScaling = IsScaled();
        controls.Sensitivity.DefaultSensitivity = QString::number(HeaderWord(1));
    }
}

// Values that are out of range or unchanged are dropped without a message. The range test comes
// before the cast, as 65536 would otherwise be stored as 0.
void TSensConfig::ApplyPageSettings()
{
    const IGatewayPage* page = GatewayPage();
    if (!page)
        return;
    const int value =
        TMaps240c::NumberOfText(const_cast<IGatewayPage*>(page)->Controls().Sensitivity.DefaultSensitivity);
    if (value < 1 || value > 65535 || value == HeaderWord(1))
        return;
    SetHeaderWord(1, static_cast<quint16>(value));
    SetModified(true);
    if (FOwner) {
        FOwner->SetModified(true);
        FOwner->SetDefaultSensitivity(static_cast<quint16>(value));
    }
}

void TSensConfig::SetUpListColumns()
{
    IGatewayPage* page = GatewayPage();
    if (!page)
        return;
    QList<TListColumn> columns = {
        {QString(), 20}, {QStringLiteral("I/O Reg")}, {QStringLiteral("I/O Count")}, {QStringLiteral("Sensitivity")}};
    if (IsScaled())
        columns << TListColumn{QStringLiteral("Radio Min")} << TListColumn{QStringLiteral("Radio Max")}
                << TListColumn{QStringLiteral("Fieldbus Min")} << TListColumn{QStringLiteral("Fieldbus Max")};
    page->Controls().Columns = columns;
}

void TSensConfig::DisableScalingControls(TSensitivityDialog& dialog)
{
    dialog.Scaling = QStringLiteral("Disable");
    dialog.RadioMin = 0;
    dialog.RadioMax = 65535;
    dialog.FieldbusMin = 0;
    dialog.FieldbusMax = 65535;
    dialog.ScalingEnabled = false;
}

// Needs the four limits in the dialog first, since the selection is worked out from them.
// CheckEntryLimit fills them before it calls this with false.
void TSensConfig::ApplyScalingDisabled(TSensitivityDialog& dialog, bool disabled)
{
    if (disabled) {
        DisableScalingControls(dialog);
        return;
    }
    dialog.ScalingEnabled = true;
    dialog.Scaling = ScalingSelectionOf(dialog.RadioMin, dialog.RadioMax, dialog.FieldbusMin, dialog.FieldbusMax);
}

void TSensConfig::ApplySensitivityDisabled(TSensitivityDialog& dialog, bool disabled)
{
    dialog.DisableSens = disabled;
    dialog.SensitivityEnabled = !disabled;
}

// Fills the shared dialog, shows it and passes an accepted edit to EditEntry. False comes only
// from the base's limit check; a missing selection, a full scaled table and a cancelled dialog
// return true.
bool TSensConfig::CheckEntryLimit(bool adding)
{
    if (!TUserConfig::CheckEntryLimit(adding))
        return false;
    TSensitivityDialog& dialog = SensitivityDialog();
    dialog.Config = this;
    const bool scaled = IsScaled();
    dialog.ArrowsVisible = scaled;
    dialog.Widened = scaled;
    dialog.Caption = scaled ? QStringLiteral("IO Register Block Sensitivity and Scaling")
                            : QStringLiteral("IO Register Block Sensitivity");
    dialog.DisableSensVisible = scaled;
    dialog.DisableSens = scaled;
    dialog.SensitivityEnabled = !scaled;
    dialog.CountLabel = QStringLiteral("I/O Count");
    dialog.SensitivityVisible = true;
    if (adding) {
        // The header and 21 scaled blocks take 12 + 21 * 14 = 306 bytes; a 22nd block would make
        // 320, more than the 312 from 0x5EC8 to 0x5FFF. Fifty plain blocks take exactly 12 + 50 *
        // 6 = 312.
        if (scaled && GetCount() >= MaxScaledBlocks) {
            ShowError(QStringLiteral("No free Sensitivity Configuration Space."));
            return true;
        }
        dialog.IOReg = QStringLiteral("0");
        dialog.IOCount = 1;
        dialog.Sensitivity = QStringLiteral("1");
        DisableScalingControls(dialog);
    } else {
        const auto* entry = dynamic_cast<const TSensConfigEntry*>(SelectedEntryOf(*this));
        if (!entry)
            return true;
        dialog.IOReg = QString::number(entry->GetWord(0));
        dialog.IOCount = entry->GetCount();
        dialog.Sensitivity = QString::number(entry->GetWord(2));
        // Set first, so that a plain block, or a scaled one with its scaling bit clear, does not
        // show limits left over from an earlier edit.
        DisableScalingControls(dialog);
        if (const auto* scaledEntry = dynamic_cast<const TScaleConfigEntry*>(entry)) {
            ApplySensitivityDisabled(dialog, !scaledEntry->SensitivityEnabled());
            if (scaledEntry->ScalingEnabled()) {
                dialog.RadioMin = scaledEntry->RadioMin();
                dialog.RadioMax = scaledEntry->RadioMax();
                dialog.FieldbusMin = scaledEntry->FieldbusMin();
                dialog.FieldbusMax = scaledEntry->FieldbusMax();
                ApplyScalingDisabled(dialog, false);
            }
        }
    }
    IGatewayDialogs* dialogs = GatewayDialogsSeam().Get();
    if (dialogs && dialogs->ShowSensitivityDialog(dialog) == mrOk)
        EditEntry(adding);
    return true;
}

bool TSensConfig::ValidateEntryForm()
{
    const TSensitivityDialog& dialog = SensitivityDialog();
    if (!TMaps240c::IsValidRegisterText(dialog.IOReg)) {
        ShowError(QStringLiteral("Invalid I/O Register."));
        return false;
    }
    if (dialog.Scaling != QLatin1String("Disable") &&
        (dialog.RadioMin >= dialog.RadioMax || dialog.FieldbusMin >= dialog.FieldbusMax)) {
        ShowError(QStringLiteral("Min Scaled Value must be less than Max Scaled Value."));
        return false;
    }
    return true;
}

// Rebuilds the blocks in the other layout. Turning scaling on asks only if there are more than 21
// blocks; turning it off asks whenever there are blocks, since their scaling is lost. The count
// word of the layout left behind must end as 0: ReadRecord takes a non-zero word 2 for a scaled
// image, and ExpectedWordCount looks at word 0 first.
void TSensConfig::EnableScaling(bool on)
{
    if (on == IsScaled())
        return;
    const int count = GetCount();
    if (count > 0) {
        IGatewayPage* page = GatewayPage();
        if (on && count > MaxScaledBlocks) {
            if (MessageDlg(QStringLiteral("A Maximum of %1 Sensitivity blocks are allowed with Scaling. Continue and "
                                          "delete extra Sensitivity blocks?")
                               .arg(MaxScaledBlocks),
                           TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk) {
                // Puts the box back to the present layout. Should that raise another call, the
                // first test ends it.
                if (page)
                    page->Controls().Sensitivity.EnableScaling = !on;
                return;
            }
        } else if (!on && MessageDlg(QStringLiteral("Continue and delete all Scaling information?"),
                                     TMsgDlgType::mtWarning, mbOKCancel) != mrOk) {
            if (page)
                page->Controls().Sensitivity.EnableScaling = !on;
            return;
        }
    }
    // The blocks kept: first register, count and sensitivity.
    struct TBlock
    {
        quint16 First, Count, Sensitivity;
    };
    QList<TBlock> blocks;
    // The blocks are copied out before their entries are deleted. GetCount removes the switch
    // bits, so a scaled count word of 0xC004 is kept as 4.
    for (int i = 0; i < count && (!on || i < MaxScaledBlocks); ++i) {
        const auto* entry = dynamic_cast<const TSensConfigEntry*>(GetEntry(i));
        blocks.append(
            {GetEntry(i)->GetWord(0), static_cast<quint16>(entry ? entry->GetCount() : 0), GetEntry(i)->GetWord(2)});
    }
    DeleteAllEntries();
    SetLayout(on);
    for (const TBlock& block : blocks) {
        TUserConfigEntry* entry = GetEntry(AppendEntry());
        entry->SetWord(0, block.First);
        entry->SetWord(2, block.Sensitivity);
        if (auto* scaled = dynamic_cast<TScaleConfigEntry*>(entry)) {
            // For a count of 4, word 1 ends as 0x4004: the block's sensitivity stays in force and
            // its scaling is off.
            scaled->SetCount(block.Count);
            scaled->SetSensitivityEnabled(true);
            scaled->SetScalingEnabled(false);
        } else {
            entry->SetWord(1, block.Count);
        }
    }
    // The other layout's count word holds nothing now.
    SetHeaderWord(on ? 0 : 2, 0);
    SetModified(true);
    Display();
}

// Warns and changes nothing. Scaling and the reset on comms fail are tested separately, so
// firmware below 1.76 can bring two messages, one or none.
void TSensConfig::CheckScalingFirmware(double firmwareVersion)
{
    if (firmwareVersion >= 1.76)
        return;
    const QString version = FirmwareVersionText(firmwareVersion);
    if (IsScaled())
        MessageDlg(QStringLiteral("You have enabled IO Register Scaling on the \"Sensitivities\" page, but the "
                                  "connected module does not support this feature.") +
                       LFCR +
                       QStringLiteral("Module firmware version 1.76 or later is required, but the connected module "
                                      "has firmare version %1.")
                           .arg(version) +
                       LFCR +
                       QStringLiteral("ALL configured Sensitivity/Scaling blocks will be DISABLED by the module.") +
                       LFCR +
                       QStringLiteral("To enable only Block Sensitivities WITHOUT scaling uncheck \"Enable Scaling\" "
                                      "on the \"Sensitivities\" page.") +
                       LFCR,
                   TMsgDlgType::mtWarning, mbOK);
    if (GetCommsFailReset(this))
        MessageDlg(
            QStringLiteral("You have enabled \"Reset Registers on Comm's Fail\" on the \"Comm's Fail Times\" "
                           "page, but the connected module does not support this feature.") +
                LFCR +
                QStringLiteral("Module firmware version 1.76 or later is required, but the connected module "
                               "has firmare version %1.")
                    .arg(version) +
                LFCR +
                QStringLiteral("ALL IO Registers will NOT be reset upon Comm's Fail. Only the Comm's Fail bit in "
                               "the status register will be set.") +
                LFCR + QStringLiteral("Refer to the user manual for more information on Comm's Fail status.") + LFCR,
            TMsgDlgType::mtWarning, mbOK);
}

// Words 0 and 2 are the block counts of the plain and the scaled layout. Two plain blocks give 6 +
// 2 * 3 = 12 words, three scaled ones 6 + 3 * 7 = 27. Word 0 wins if both are set.
int TSensConfig::ExpectedWordCount(const TWordArrayDynamic& words)
{
    const int word0 = words.value(0);
    const int word2 = words.value(2);
    return HeaderBytes / 2 + (word0 != 0 ? word0 * 3 : word2 * 7);
}

void TSensConfig::ShowCommsFailReset()
{
    if (IGatewayPage* page = GatewayPage())
        page->Controls().Sensitivity.CommsFailReset = GetCommsFailReset(this);
}

// Unlike ApplyPageSettings, this does not compare with the old setting, and it goes on to save the
// file at once.
void TSensConfig::ApplyCommsFailReset()
{
    IGatewayPage* page = GatewayPage();
    if (!page)
        return;
    SetCommsFailReset(this, page->Controls().Sensitivity.CommsFailReset);
    SetModified(true);
    SaveToFile();
}

// The layout has to match the other image before CopyFrom runs, because it fixes the entry size,
// the count position and the entry class.
void TSensConfig::CopyFromImage(TSensConfig& other)
{
    DeleteAllEntries();
    SetLayout(other.IsScaled());
    CopyFrom(other);
}
