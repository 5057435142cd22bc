/*
 * Maps a module's name, lengths and slot index to fixed bytes of a list entry, and sets up the
 * image that holds one slave's entries.
 */
#include "gateways/profibus/ProfibusModuleList.h"

#include "gateways/images/WireBytes.h"

namespace {

// The name fills bytes 6 to 37, which is the rest of the 38-byte entry.
constexpr int NameStart = 6;

TUserConfigSetup ModuleListSetup(quint16 stationAddress, const QString& fileName)
{
    TUserConfigSetup setup;
    setup.TypeWord = TModuleList::RecordType;
    setup.FileName = fileName;
    setup.UnitWord = stationAddress;
    return setup;
}

} // namespace

// ---- Entries ----

QString TModuleListEntry::GetName() const
{
    QByteArray name;
    for (int i = 0; i < NameSize; ++i) {
        const quint8 c = GetByte(NameStart + i); // in the words' own order: pairwise swapped when stored
        if (c == 0)
            break;
        name.append(static_cast<char>(c));
    }
    return QString::fromLatin1(name);
}

void TModuleListEntry::SetName(const QString& name)
{
    const QByteArray text = name.left(NameSize).toLatin1();
    // Unused places are zeroed, so a shorter name leaves nothing of a longer one behind. A name of
    // exactly 32 characters has no 0 byte, and GetName stops at the size instead.
    for (int i = 0; i < NameSize; ++i)
        SetByte(NameStart + i, i < text.size() ? static_cast<quint8>(text[i]) : 0);
}

quint8 TModuleListEntry::GetByteCount() const
{
    return GetWireByte(*this, 2);
}

void TModuleListEntry::SetByteCount(quint8 count)
{
    SetWireByte(*this, 2, count);
}

quint8 TModuleListEntry::GetSlotIndex() const
{
    return GetWireByte(*this, 3);
}

void TModuleListEntry::SetSlotIndex(quint8 index)
{
    SetWireByte(*this, 3, index);
}

quint8 TModuleListEntry::GetPrmLength() const
{
    return GetWireByte(*this, 5);
}

void TModuleListEntry::SetPrmLength(quint8 length)
{
    SetWireByte(*this, 5, length);
}

// ---- The list ----

TModuleList::TModuleList(IUserConfigMap* map, bool noLoad, quint16 stationAddress, const QString& fileName)
    : TUserConfig(map, false, ModuleListSetup(stationAddress, fileName))
{
    SetName(QStringLiteral("Profibus Slave Module List"));
    // The layout and entry class must be set before LoadFromFile, which builds the entries from
    // them.
    SetHeaderSize(2);
    SetCountOffset(0);
    SetMaxCount(MaxEntries);
    SetEntrySize(TModuleListEntry::Size);
    SetEntryClass(UserConfigEntryClass<TModuleListEntry>());
    if (!noLoad)
        LoadFromFile();
}

TModuleListEntry* TModuleList::GetModuleEntry(int n) const
{
    // The cast relies on the entry class registered in the constructor.
    return static_cast<TModuleListEntry*>(GetEntry(n));
}

void TModuleList::SetFromWords(const TWordArrayDynamic& words, quint16 count)
{
    // Checked before the base class takes the words, so a refused count leaves the list as it was.
    if (count > MaxEntries)
        RaiseIncorrectEntry();
    TUserConfig::SetFromWords(words, count);
}
