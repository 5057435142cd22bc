/*
 * Reads a GSD file, the text description of a Profibus DP slave, into the fields of TGSDFile. Both
 * constructors end in Read, which splits the contents into lines, checks that they describe a DP
 * slave and then runs the section readers in a fixed order, since later sections use what earlier
 * ones stored. The readers share the line list FLines, which exists only while Read runs, and the
 * cursor FPos, which FindKeyword moves. Errors are shown to the user where they are caught or
 * raised and are then thrown on to the caller.
 */
#include "gateways/profibus/GSDFile.h"

#include "foundation/services/Prompt.h"
#include "gateways/profibus/GSDScanner.h"
#include "project/images/UserConfigBinFile.h"
#include "project/images/UserConfigObject.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <unordered_map>

namespace {

// A slave record holds at most this many configuration identifiers. A Module
// line's bytes are all read, however many: a module whose bytes do not fit
// in a slave record is refused when it is placed in a slot.
constexpr int MaxSlotCount = 244;

// The position in this table and in MaxTsdrKeywords is the index into BaudSupp and MaxTsdr.
// HighestBaudRateText reads BaudSupp by TGSDBaudRate value, so the order must follow that enum.
constexpr std::string_view BaudSuppKeywords[GSDBaudRateCount] = {
    "9.6_supp", "19.2_supp", "45.45_supp", "93.75_supp", "187.5_supp",
    "500_supp", "1.5M_supp", "3M_supp",    "6M_supp",    "12M_supp",
};
constexpr std::string_view MaxTsdrKeywords[GSDBaudRateCount] = {
    "MaxTsdr_9.6", "MaxTsdr_19.2", "MaxTsdr_45.45", "MaxTsdr_93.75", "MaxTsdr_187.5",
    "MaxTsdr_500", "MaxTsdr_1.5M", "MaxTsdr_3M",    "MaxTsdr_6M",    "MaxTsdr_12M",
};

// The number in a keyword such as EXT_USER_PRM_DATA_CONST(4); 0 without one.
qint64 KeywordNumber(std::string_view keyword)
{
    // ParseGSDNumber moves the view it is given past the number; here that is only the local copy
    // of the keyword.
    qint64 number = 0;
    return ParseGSDNumber(keyword, number) ? number : 0;
}

// An offset of a reference or constant line as an index; an offset that no
// parameter data reaches (a 64-bit pattern read as negative included) stays
// beyond every end.
int OffsetOf(qint64 number)
{
    // 0x7FFF lies above any length a byte can declare (255), and adding a definition's size to it
    // still leaves plenty of room in an int.
    return number < 0 || number > 0x7FFF ? 0x7FFF : static_cast<int>(number);
}

} // namespace

const QStringList& SlaveFamilyNames()
{
    // The position is the Slave_Family number of the file, so the order must stay as it is.
    static const QStringList names = {
        QStringLiteral("General"),   QStringLiteral("Drives"),   QStringLiteral("Switching devices"),
        QStringLiteral("I/O"),       QStringLiteral("Valves"),   QStringLiteral("Controllers"),
        QStringLiteral("HMI (MMI)"), QStringLiteral("Encoders"), QStringLiteral("NC/RC"),
        QStringLiteral("Gateway"),   QStringLiteral("PLCs"),     QStringLiteral("Ident Systems"),
        QStringLiteral("Unknown"),
    };
    return names;
}

TGSDFile::TGSDFile(const QString& path) : FPath(path)
{
    QByteArray contents;
    try {
        // This block covers only the access to the file. Read stands outside it because it shows
        // its own errors, which would otherwise appear twice.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
        // Checked before readAll, so an oversized file is never loaded into memory.
        if (file.size() > MaxFileSize)
            throw EUserConfigError(QStringLiteral("The file is too large for a GSD file."));
        contents = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw EReadError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    } catch (const Exception& e) {
        ShowError(FPath + QStringLiteral("\n\r") + e.Message());
        throw;
    }
    Read(contents);
}

TGSDFile::TGSDFile(const QString& path, const QByteArray& contents) : FPath(path)
{
    // The path is not opened here; it serves for messages and GetFileName only.
    Read(contents);
}

TGSDFile::~TGSDFile() = default;

QString TGSDFile::GetFileName() const
{
    return QFileInfo(FPath).fileName();
}

void TGSDFile::Read(const QByteArray& contents)
{
    try {
        FLines = std::make_unique<TGSDLines>(contents);
        // Contents without a header line are no error: nothing is read, the fields keep their
        // initial values and FHasHeader stays false for the caller to test.
        FHasHeader = FLines->HeaderLine() >= 0;
        if (FHasHeader) {
            bool protocolFound = false;
            bool stationFound = false;
            ProtocolIdent = ReadByte("Protocol_Ident", true, &protocolFound);
            // Station_Type is looked up only once Protocol_Ident was found, so a file lacking both
            // brings one missing-entry message instead of two.
            if (protocolFound)
                StationType = ReadByte("Station_Type", true, &stationFound);
            if (!protocolFound || !stationFound || ProtocolIdent != 0 || StationType != 0)
                throw EUserConfigError(QStringLiteral("Not a valid GSD File for a Profibus DP Slave"));
            // The order from here on matters. ReadModules looks up the definitions that
            // ReadExtUserPrmData collects, and ReadDPV1 changes the finished UserPrmData and needs
            // FailSafe.
            ReadDeviceKeywords();
            ReadSlaveFamily();
            ReadExtUserPrmData();
            FailSafe = ReadFlag("Fail_Safe");
            MinSlaveIntervall = ReadWord("Min_Slave_Intervall", true);
            ReadModules();
            ReadDPV1();
        }
    } catch (const Exception& e) {
        FLines.reset();
        // An empty message comes from RaiseEntryError, which has already shown its text.
        if (!e.Message().isEmpty())
            ShowError(FPath + QStringLiteral("\n\r") + e.Message());
        throw;
    }
    FLines.reset();
}

// ---- The scanner ----

int TGSDFile::FindKeyword(std::string_view name, bool fromTop)
{
    // FPos is left on the line after the hit, where the readers of a block's body begin. After a
    // miss it stands at the end, so a further search without fromTop finds nothing either.
    if (fromTop)
        FPos = FLines->HeaderLine() + 1;
    const int line = FLines->FindKeyword(GSDUpper(name), FPos);
    FPos = line >= 0 ? line + 1 : FLines->Count();
    return line;
}

void TGSDFile::ShowMissing(std::string_view name) const
{
    ShowError(QStringLiteral("Unable to find GSD File entry for \"") + GSDText(name) + QStringLiteral("\" in file ") +
              FPath);
}

bool TGSDFile::ReadInteger(std::string_view name, bool showMessage, qint64& value)
{
    value = 0;
    // Each lookup starts at the top, so single keywords may stand in any order in the file. This
    // also moves FPos, so a loop that walks the file must not call it between its steps.
    const int line = FindKeyword(name, true);
    std::string_view text = line >= 0 ? FLines->Value(line) : std::string_view();
    // An entry whose value is not a number counts as missing, and the value handed back is then 0.
    if (line < 0 || !ParseGSDNumber(text, value)) {
        value = 0;
        if (showMessage)
            ShowMissing(name);
        return false;
    }
    return true;
}

quint16 TGSDFile::ReadWord(std::string_view name, bool showMessage, bool* found)
{
    qint64 value = 0;
    const bool present = ReadInteger(name, showMessage, value);
    if (found != nullptr)
        *found = present;
    return static_cast<quint16>(value);
}

quint8 TGSDFile::ReadByte(std::string_view name, bool showMessage, bool* found)
{
    qint64 value = 0;
    const bool present = ReadInteger(name, showMessage, value);
    if (found != nullptr)
        *found = present;
    return static_cast<quint8>(value);
}

bool TGSDFile::ReadFlag(std::string_view name, bool showMessage)
{
    qint64 value = 0;
    // The result can be ignored because a missing entry leaves 0, which reads as false; any other
    // number is true.
    ReadInteger(name, showMessage, value);
    return value != 0;
}

QString TGSDFile::ReadString(std::string_view name, bool showMessage)
{
    const int line = FindKeyword(name, true);
    const QString text = line >= 0 ? GSDText(GSDQuotedText(FLines->Value(line))) : QString();
    // An entry that is present but has an empty text is reported as missing too.
    if (text.isEmpty() && showMessage)
        ShowMissing(name);
    return text;
}

void TGSDFile::RaiseEntryError(const QString& text) const
{
    // Never returns. The text is shown here and the exception carries none, which tells Read not
    // to show a second message.
    ShowError(QStringLiteral("Invalid GSD File Entry  in: ") + FPath + QStringLiteral(". ") + text);
    throw EUserConfigError(QString());
}

int TGSDFile::SkipModuleBlock(int line) const
{
    // Starts after the given line and returns the ENDMODULE line. A block that is never closed
    // gives Count(), which ends the caller's loop as well.
    for (++line; line < FLines->Count(); ++line) {
        if (FLines->Contains(line, "ENDMODULE"))
            return line;
    }
    return line;
}

// ---- Device ----

void TGSDFile::ReadDeviceKeywords()
{
    // Entries read with true are reported when missing, but reading goes on with an empty text or
    // 0.
    VendorName = ReadString("Vendor_Name", true);
    ModelName = ReadString("Model_Name", true);
    Revision = ReadString("Revision", true);
    IdentNumber = ReadWord("Ident_Number", true);
    FMSSupp = ReadFlag("FMS_Supp");
    HardwareRelease = ReadString("Hardware_Release", true);
    SoftwareRelease = ReadString("Software_Release", true);
    BitmapDevice = ReadString("Bitmap_Device", false);
    for (int rate = 0; rate < GSDBaudRateCount; ++rate)
        BaudSupp[static_cast<std::size_t>(rate)] = ReadFlag(BaudSuppKeywords[rate]);
    for (int rate = 0; rate < GSDBaudRateCount; ++rate)
        MaxTsdr[static_cast<std::size_t>(rate)] = ReadWord(MaxTsdrKeywords[rate], false);
    Redundancy = ReadFlag("Redundancy");
    RepeaterCtrlSig = ReadByte("Repeater_Ctrl_Sig", false);
    Pins24V = ReadByte("24V_Pins", false);
    ImplementationType = ReadString("Implementation_Type", false);
    bool found = false;
    MaxDiagDataLen = ReadByte("Max_Diag_Data_Len", true, &found);
    // Only a missing entry gets 6; a number in the file is kept up to 240, so 244 becomes 240.
    if (!found)
        MaxDiagDataLen = 6;
    MaxDiagDataLen = std::min<quint8>(MaxDiagDataLen, 240);
    FreezeModeSupp = ReadFlag("Freeze_Mode_supp");
    SyncModeSupp = ReadFlag("Sync_Mode_supp");
    AutoBaudSupp = ReadFlag("Auto_Baud_supp");
    SetSlaveAddSupp = ReadFlag("Set_Slave_Add_supp");
}

void TGSDFile::ReadSlaveFamily()
{
    const int line = FindKeyword("Slave_Family", true);
    if (line < 0)
        return;
    const std::string_view value = FLines->Value(line);
    // The value is a number with optional sub-families behind '@': 3@Digital@24V gives family 3,
    // "I/O", and the sub-families "Digital" and "24V". Without '@' the whole value is taken as the
    // number. Parts after the third are dropped.
    const std::size_t at = value.find('@');
    std::string_view family = value.substr(0, at);
    qint64 number = 0;
    if (ParseGSDNumber(family, number))
        SlaveFamily = static_cast<quint8>(number);
    if (at == std::string_view::npos)
        return;
    const QStringList parts = GSDText(value.substr(at + 1)).split(QLatin1Char('@'));
    for (int i = 0; i < parts.size() && i < 3; ++i)
        SubFamilies.append(parts[i].trimmed());
}

QString TGSDFile::HighestBaudRateText() const
{
    static const std::pair<TGSDBaudRate, const char*> rates[] = {
        {gbr12M, "12 Mbit/sec"},      {gbr6M, "6 Mbit/sec"},        {gbr3M, "3 Mbit/sec"},
        {gbr1M5, "1.5 Mbit/sec"},     {gbr500k, "500 Kbit/sec"},    {gbr187k5, "187.5 Kbit/sec"},
        {gbr93k75, "93.75 Kbit/sec"}, {gbr45k45, "45.45 Kbit/sec"}, {gbr19k2, "19.2 Kbit/sec"},
        {gbr9k6, "9.6 Kbit/sec"},
    };
    // The table runs from the fastest rate down, so the first supported one is the highest: with
    // 9.6, 19.2 and 1.5M supported the result is "1.5 Mbit/sec". "ERROR" means that no rate is
    // supported.
    for (const auto& [rate, text] : rates) {
        if (BaudSupp[static_cast<std::size_t>(rate)])
            return QLatin1String(text);
    }
    return QStringLiteral("ERROR");
}

QString TGSDFile::SlaveFamilyName() const
{
    // Numbers from 13 up have no name and give an empty text; 12 is the last one, "Unknown".
    return SlaveFamily < SlaveFamilyNames().size() ? SlaveFamilyNames()[SlaveFamily] : QString();
}

// ---- User parameters ----

void TGSDFile::ReadExtUserPrmData()
{
    // Only the first search starts at the top. The later ones go on from FPos, which the loop body
    // has moved past the end of the definition just read.
    for (int line = FindKeyword("ExtUserPrmData", true); line >= 0; line = FindKeyword("ExtUserPrmData", false)) {
        auto definition = std::make_unique<TExtUserPrmData>();
        definition->File = this;
        const std::string_view value = FLines->Value(line);
        // The reference is taken from the text before the quote, so a digit in the name is not
        // mistaken for it: 7 "Channel 4 mode" gives 7.
        std::string_view number = value.substr(0, value.find('"'));
        qint64 reference = 0;
        if (ParseGSDNumber(number, reference))
            definition->Reference = reference;
        definition->Name = GSDText(GSDQuotedText(value));
        // Every line up to the end keyword goes to the definition, which picks out what it knows.
        // A definition without an end keyword takes the rest of the file.
        for (; FPos < FLines->Count() && !FLines->Contains(FPos, "ENDEXTUSERPRMDATA"); ++FPos)
            definition->ParseLine(FLines->Text(FPos), FLines->Keyword(FPos));
        if (FPos < FLines->Count())
            ++FPos;
        ExtUserPrmData.Add(std::move(definition));
    }

    // The text tables must be complete before the loops below take pointers to them, as adding
    // another could move them. PrmTexts must therefore not grow afterwards.
    ReadPrmTexts();
    // The first table of each number.
    std::unordered_map<qint64, const TPrmText*> tables;
    for (const TPrmText& table : PrmTexts)
        tables.try_emplace(table.Reference, &table);
    for (int i = 0; i < ExtUserPrmData.Count(); ++i) {
        TExtUserPrmData& definition = ExtUserPrmData.Items(i);
        const auto table = tables.find(definition.PrmTextRef);
        // A definition whose number has no table gets a null PrmText.
        definition.PrmText = table != tables.end() ? table->second : nullptr;
    }

    MaxUserPrmDataLen = ReadByte("Max_User_Prm_Data_Len", false);
    UserPrmDataLen = ReadByte("User_Prm_Data_Len", false);
    // Without a stated maximum the data may not grow beyond its declared length.
    if (MaxUserPrmDataLen == 0)
        MaxUserPrmDataLen = UserPrmDataLen;
    UserPrmData = QByteArray(UserPrmDataLen, '\0');

    // Both calls are made in any case, so they must not be joined into one || expression, which
    // would skip the references once constants are found. The constants go first and the defaults
    // of the references are written over them. The plain User_Prm_Data line counts only when
    // neither kind was applied.
    const bool constants = ApplyExtUserPrmDataConsts();
    const bool references = ApplyExtUserPrmDataRefs();
    if (!constants && !references)
        ReadUserPrmData();
}

void TGSDFile::ReadPrmTexts()
{
    // Walks with its own position and leaves FPos alone.
    int from = FLines->HeaderLine() + 1;
    for (int line = FLines->FindKeyword("PRMTEXT", from); line >= 0; line = FLines->FindKeyword("PRMTEXT", from)) {
        TPrmText table;
        std::string_view value = FLines->Value(line);
        qint64 reference = 0;
        if (ParseGSDNumber(value, reference))
            table.Reference = reference;
        int item = line + 1;
        for (; item < FLines->Count() && !FLines->Contains(item, "ENDPRMTEXT"); ++item) {
            std::string_view keyword = FLines->Keyword(item);
            if (!GSDContains(keyword, "TEXT"))
                continue;
            // The number in the keyword is the parameter value and the quoted text its label:
            // Text(2) = "Fast" gives the item 2, "Fast". Lines lacking either are left out.
            qint64 number = 0;
            if (!ParseGSDNumber(keyword, number))
                continue;
            const QString text = GSDText(GSDQuotedText(FLines->Value(item)));
            if (!text.isEmpty())
                table.Items.push_back({number, text});
        }
        PrmTexts.push_back(std::move(table));
        from = item + 1;
    }
}

int TGSDFile::NextSlaveLevelLine(int line, std::string_view keyword) const
{
    // The search begins after the given line, so passing the header line or the last hit both
    // work. Module blocks are stepped over because the same keywords inside them belong to the
    // module and are read by ReadModuleBody.
    for (++line; line < FLines->Count(); ++line) {
        if (FLines->IsKeywordLine(line, "MODULE"))
            line = SkipModuleBlock(line);
        else if (GSDContains(FLines->Keyword(line), keyword))
            return line;
    }
    return -1;
}

bool TGSDFile::ApplyExtUserPrmDataConsts()
{
    bool applied = false;
    for (int line = NextSlaveLevelLine(FLines->HeaderLine(), "EXT_USER_PRM_DATA_CONST"); line >= 0;
         line = NextSlaveLevelLine(line, "EXT_USER_PRM_DATA_CONST")) {
        const int offset = OffsetOf(KeywordNumber(FLines->Keyword(line)));
        std::string_view values = FLines->Value(line);
        qint64 value = 0;
        // Each number goes one byte further. With 2 bytes declared and a maximum of 5,
        // Ext_User_Prm_Data_Const(3) = 0x10,0x20 makes the data 5 bytes long: byte 2 is filled
        // with 0, bytes 3 and 4 get the values.
        for (int position = offset; ParseGSDNumber(values, value); ++position) {
            // Checked before the data grows, so an offset from the file
            // never makes it larger than its declared maximum.
            if (position + 1 > MaxUserPrmDataLen)
                RaiseEntryError(QStringLiteral("Indicated length of User_Prm_Data exceeded."));
            if (UserPrmData.size() < position + 1)
                UserPrmData.resize(position + 1, '\0');
            UserPrmData[position] = static_cast<char>(value);
        }
        // The cast loses nothing: the data starts at a length read as a byte and grows no further
        // than the maximum, also a byte.
        UserPrmDataLen = static_cast<quint8>(UserPrmData.size());
        applied = true;
    }
    return applied;
}

bool TGSDFile::ApplyExtUserPrmDataRefs()
{
    bool applied = false;
    for (int line = NextSlaveLevelLine(FLines->HeaderLine(), "EXT_USER_PRM_DATA_REF"); line >= 0;
         line = NextSlaveLevelLine(line, "EXT_USER_PRM_DATA_REF")) {
        const int offset = OffsetOf(KeywordNumber(FLines->Keyword(line)));
        std::string_view value = FLines->Value(line);
        qint64 reference = 0;
        ParseGSDNumber(value, reference);
        TExtUserPrmData* definition = ExtUserPrmData.FindByReference(reference);
        // A reference to an unknown definition is passed over and does not count as applied, so on
        // its own it does not keep ReadUserPrmData from running.
        if (definition == nullptr)
            continue;
        definition->Used = true;
        // First byte behind the parameter: offset 4 and size 2 give 6, so data of 5 bytes grows to
        // 6 if the maximum allows it. A parameter inside the present data needs no check.
        const int end = offset + definition->Size;
        if (UserPrmData.size() < end) {
            if (end > MaxUserPrmDataLen)
                RaiseEntryError(
                    QStringLiteral("Indicated length of User_Prm_Data exceeded by Ext_User_Prm_Data_Ref %1.")
                        .arg(reference));
            UserPrmData.resize(end, '\0');
            UserPrmDataLen = static_cast<quint8>(end);
        }
        UserPrmDataRefs.push_back({offset, reference});
        // Comes after the resize so that the bytes it fills exist.
        definition->WriteDefault(UserPrmData, offset);
        applied = true;
    }
    return applied;
}

void TGSDFile::ReadUserPrmData()
{
    bool found = false;
    const quint8 length = ReadByte("User_Prm_Data_Len", false, &found);
    if (!found)
        return;
    UserPrmDataLen = length;
    QByteArray data;
    const int line = FindKeyword("User_Prm_Data", true);
    if (line >= 0) {
        std::string_view values = FLines->Value(line);
        qint64 value = 0;
        // One more than a byte length can declare is enough to refuse it.
        while (data.size() <= 255 && ParseGSDNumber(values, value))
            data.append(static_cast<char>(value));
    }
    // The count must match exactly, so too few bytes are refused as well as too many. A file
    // without a User_Prm_Data line passes only with a declared length of 0.
    if (data.size() != length)
        RaiseEntryError(QStringLiteral("implied length of User_Prm_Data exceeds User_Prm_Data_Len."));
    UserPrmData = data;
}

// ---- Modules ----

void TGSDFile::ReadModules()
{
    ModularStation = ReadFlag("Modular_Station");
    if (ModularStation) {
        MaxModule = ReadByte("Max_Module", true);
        MaxInputLen = ReadByte("Max_Input_Len", true);
        MaxOutputLen = ReadByte("Max_Output_Len", true);
        MaxDataLen = ReadWord("Max_Data_Len", true);
        ModulOffset = ReadWord("Modul_Offset", false);
        // The universal module takes index 0 of a modular station; the modules from the file
        // follow it. The loop for SlotMax below relies on this and starts at 1.
        Modules.push_back(TGSDModule::CreateUniversal(this));
    }
    // The lookups above have moved FPos, and ReadNextModule searches on from it, so it is put back
    // to the top.
    FPos = FLines->HeaderLine() + 1;
    while (ReadNextModule()) {
    }
    if (!ModularStation) {
        // A station that is not modular has one fixed configuration: only the first module is
        // kept, and its identifiers are the slots.
        if (Modules.size() > 1)
            Modules.resize(1);
        MaxModule = static_cast<quint8>(Modules.size());
        SlotMax = Modules.empty() ? 0 : std::min(Modules.front()->IdentifierCount(), MaxSlotCount);
        return;
    }
    // Starting at 1 still gives a station whose file lists no modules one slot per possible
    // module.
    int largest = 1;
    for (std::size_t i = 1; i < Modules.size(); ++i)
        largest = std::max(largest, Modules[i]->IdentifierCount());
    // With 16 modules of at most 4 identifiers this is 64; with 64 modules of 8 it would be 512
    // and is held at 244.
    SlotMax = std::min(MaxModule * largest, MaxSlotCount);
}

bool TGSDFile::ReadNextModule()
{
    const int line = FindKeyword("Module", false);
    if (line < 0)
        return false;
    const std::string_view value = FLines->Value(line);
    // False ends the loop in ReadModules, so a Module line without a quoted name, or without bytes
    // behind it, closes the list there and no later module is read.
    if (value.find('"') == std::string_view::npos)
        return false;
    // Only numbers behind the name are configuration bytes: "2 AI" 0x51 gives the single byte
    // 0x51.
    TGSDNumberList numbers(GSDAfterQuotedText(value));
    QByteArray bytes;
    qint64 number = 0;
    while (numbers.Next(number))
        bytes.append(static_cast<char>(number));
    if (bytes.isEmpty())
        return false;
    std::unique_ptr<TGSDModule> module = TGSDModule::FromConfigBytes(bytes, this, GSDText(GSDQuotedText(value)));
    // FindKeyword has left FPos on the line after the Module line, where the body starts; the call
    // moves it past ENDMODULE for the next search.
    ReadModuleBody(*module);
    Modules.push_back(std::move(module));
    return true;
}

void TGSDFile::ReadModuleBody(TGSDModule& module)
{
    for (; FPos < FLines->Count() && !FLines->Contains(FPos, "ENDMODULE"); ++FPos) {
        const std::string_view keyword = FLines->Keyword(FPos);
        std::string_view value = FLines->Value(FPos);
        qint64 number = 0;
        if (GSDContains(keyword, "EXT_MODULE_PRM_DATA_LEN")) {
            if (ParseGSDNumber(value, number)) {
                module.ExtModulePrmDataLen = static_cast<quint8>(number);
                // A length line replaces the bytes with zeros, so constants read before it are
                // lost.
                module.PrmBytes = QByteArray(module.ExtModulePrmDataLen, '\0');
            }
        } else if (GSDContains(keyword, "EXT_USER_PRM_DATA_REF")) {
            ParseGSDNumber(value, number);
            // Only noted here. The defaults are written after the loop, when the module has its
            // final length and all constants are in place.
            module.PrmRefs.push_back({OffsetOf(KeywordNumber(keyword)), number});
        } else if (GSDContains(keyword, "EXT_USER_PRM_DATA_CONST")) {
            // Constants count only inside the length declared before them.
            for (int position = OffsetOf(KeywordNumber(keyword));
                 position < module.PrmBytes.size() && ParseGSDNumber(value, number); ++position)
                module.PrmBytes[position] = static_cast<char>(number);
        }
    }
    if (FPos < FLines->Count())
        ++FPos;
    for (const TPrmReference& reference : module.PrmRefs) {
        if (const TExtUserPrmData* definition = ExtUserPrmData.FindByReference(reference.Reference))
            definition->WriteDefault(module.PrmBytes, reference.Offset);
    }
}

const TGSDModule* TGSDFile::FindModule(const TGSDModule& module) const
{
    for (const auto& candidate : Modules) {
        // A named module is matched by name alone, even if its bytes differ; one without a name is
        // matched by its bytes. The first match wins. The pointer stays owned by Modules, and null
        // means no match.
        if (!module.Name.isEmpty() ? candidate->Name == module.Name : candidate->Bytes == module.Bytes)
            return candidate.get();
    }
    return nullptr;
}

// ---- DPV1 ----

void TGSDFile::ReadDPV1()
{
    DPV1Slave = ReadFlag("DPV1_Slave");
    if (!DPV1Slave)
        return;
    // The code below writes to bytes 0 to 2, so the data must have at least three, whatever length
    // the file declared.
    if (UserPrmData.size() < 3) {
        UserPrmData.resize(3, '\0');
        UserPrmDataLen = 3;
    }
    bool found = false;
    C1MaxDataLen = ReadByte("C1_Max_Data_Len", false, &found);
    // The found flag keeps a missing entry apart from an explicit 0, which is left as it is; the
    // same goes for the timeout.
    if (!found)
        C1MaxDataLen = 244;
    C1ResponseTimeout = ReadWord("C1_Response_Timeout", false, &found);
    if (!found)
        C1ResponseTimeout = 100;
    PullPlugAlarmSupp = ReadFlag("Pull_Plug_Alarm_supp");
    PullPlugAlarmRequired = ReadFlag("Pull_Plug_Alarm_required");
    ProcessAlarmSupp = ReadFlag("Process_Alarm_supp");
    ProcessAlarmRequired = ReadFlag("Process_Alarm_required");
    DiagnosticAlarmSupp = ReadFlag("Diagnostic_Alarm_Supp");
    DiagnosticAlarmRequired = ReadFlag("Diagnostic_Alarm_required");
    ManufacturerSpecificAlarmSupp = ReadFlag("Manufacturer_Specific_Alarm_supp");
    ManufacturerSpecificAlarmRequired = ReadFlag("Manufacturer_Specific_Alarm_required");
    StatusAlarmSupp = ReadFlag("Status_Alarm_supp");
    StatusAlarmRequired = ReadFlag("Status_Alarm_required");
    UpdateAlarmSupp = ReadFlag("Update_Alarm_supp");
    UpdateAlarmRequired = ReadFlag("Update_Alarm_required");
    // Built from the alarms that are required; those merely supported set no bit. Required
    // pull/plug and diagnostic alarms give 0x80 | 0x20 = 0xA0.
    AlarmMask =
        static_cast<quint8>((PullPlugAlarmRequired ? 0x80 : 0) | (ProcessAlarmRequired ? 0x40 : 0) |
                            (DiagnosticAlarmRequired ? 0x20 : 0) | (ManufacturerSpecificAlarmRequired ? 0x10 : 0) |
                            (StatusAlarmRequired ? 0x08 : 0) | (UpdateAlarmRequired ? 0x04 : 0));
    AlarmTypeModeSupp = ReadFlag("Alarm_Type_Mode_supp");
    AlarmSequenceModeCount = ReadByte("Alarm_Sequence_Mode_Count", false);
    // A required alarm needs at least one of the two alarm modes. This exception carries its text,
    // so Read shows it.
    if (!AlarmTypeModeSupp && AlarmSequenceModeCount == 0 && AlarmMask != 0)
        throw EUserConfigError(QStringLiteral("GS* File inconsistent in Keywords:\n\rAlarm_Type_Mode_supp = 0 and "
                                              "Alarm_Sequence_Mode_Count = 0 with supported alarms."));
    // With sequence mode only, the low three bits of byte 2 get 1, but a mode the file's own data
    // already holds there is kept.
    if (AlarmSequenceModeCount != 0 && !AlarmTypeModeSupp && AlarmMask != 0 && (UserPrmData[2] & 0x07) == 0)
        UserPrmData[2] = static_cast<char>(UserPrmData[2] | 0x01);
    // The bits are added with OR, so whatever the parameter data already set in this byte
    // survives; the same holds for byte 0 below.
    UserPrmData[1] = static_cast<char>(UserPrmData[1] | AlarmMask);
    if (FailSafe)
        UserPrmData[0] = static_cast<char>(UserPrmData[0] | 0x40);
    CheckCfgMode = ReadFlag("Check_Cfg_Mode");
    ExtraAlarmSAPSupp = ReadFlag("Extra_Alarm_SAP_supp");
    DPV1DataTypes = ReadFlag("DPV1_Data_Types");
}
