// What the register image dialog shows of a fieldbus image: pages of 100
// area bytes, each cell numbered with its location and painted bit by bit
// with the area's usage and the place the mapping being edited would take,
// and the bit-usage rows of the selected location and its neighbours.
#include "gateways/fieldbus/AnybusConfig.h"

#include "foundation/services/Prompt.h"

#include <algorithm>

namespace {

// The values are in blue-green-red order, so 0xFF0000 is blue and 0x0000FF is red.
constexpr quint32 ColourBeyondArea = 0x808080;
constexpr quint32 ColourWriteArea = 0xFF0000; // blue
constexpr quint32 ColourReadArea = 0xF0CAA6;  // sky blue
constexpr quint32 ColourConflict = 0x0000FF;  // red

// Exchanges the two bytes, 0x1234 becoming 0x3412, for words whose LS byte lies first in the area.
quint16 Swap(quint16 value)
{
    return static_cast<quint16>((value >> 8) | (value << 8));
}

} // namespace

TRegisterDialogLayout TAnybusConfig::PrepareDialog(const TRegisterDialogState&)
{
    const TAnybusPanel& panel = EntryEditor().Anybus;
    TRegisterDialogLayout layout;
    layout.DebugLayout = false;
    layout.LegendVisible = false;
    layout.SelectionVisible = false;
    layout.BitUsageVisible = true;
    layout.LocationLabel =
        panel.Command == 1 ? QStringLiteral("Write Area Location") : QStringLiteral("Read Area Location");
    layout.Caption = QStringLiteral("Fieldbus Register Selection");
    layout.SelectedBit = panel.BitOffset;
    return layout;
}

// Pages count from 1 here but from 0 in PageCells, so page 1 is captioned with the locations of
// area bytes 0 to 99. The cast is needed because LocationOfOffset is not const.
QString TAnybusConfig::PageCaption(int page) const
{
    auto* self = const_cast<TAnybusConfig*>(this);
    return (IsByteAddressMode() ? QStringLiteral("Byte Lcn's ") : QStringLiteral("Word Lcn's ")) +
           QString::number(self->LocationOfOffset((page - 1) * 100, 0)) + QLatin1Char('-') +
           QString::number(self->LocationOfOffset(page * 100 - 1, 0));
}

// In word mode a location covers two bytes: its number stands in the even byte's cell and the odd
// byte's cell stays blank.
QString TAnybusConfig::LocationCellText(int offset)
{
    if (offset >= AreaSize())
        return QStringLiteral("N/A");
    if (!IsByteAddressMode() && offset % 2 != 0)
        return {};
    return QString::number(LocationOfOffset(offset, 0));
}

QStringList TAnybusConfig::PageCells(int page, bool blank) const
{
    QStringList cells;
    auto* self = const_cast<TAnybusConfig*>(this);
    for (int offset = page * 100; offset < page * 100 + 100; ++offset)
        cells.append(blank ? QString() : self->LocationCellText(offset));
    return cells;
}

// Rounds up so that a partly filled last page counts: 512 bytes give 6 pages, 500 give 5, an empty
// area none.
int TAnybusConfig::PageCount(int) const
{
    return (AreaSize() + 99) / 100;
}

// Paints one byte's cell. The parts lie over one another in order: first the whole cell in the
// area's colour, then stripes over the bits that are selected or free, so a used bit that is not
// selected shows the base colour. A byte neither used nor selected gives a mask without parts.
TColourMask TAnybusConfig::GetLocationColours(int offset, const TRegisterDialogState& state) const
{
    TColourMask mask;
    mask.Size = state.PictureSize;
    const QRect whole(QPoint(0, 0), state.PictureSize);
    if (offset >= AreaSize()) {
        mask.Parts.append({whole, ColourBeyondArea});
        return mask;
    }
    TAnybusRecord candidate = FEditCopy;
    try {
        candidate = ReadEntryFromForm();
    } catch (const Exception&) {
    }
    const bool write = candidate.IsWrite();
    const quint8 used = AreaUsage(write, offset);
    const quint32 base = write ? ColourWriteArea : ColourReadArea;
    // The place comes from the dialog, not from the form. A start below 0 means nothing is
    // selected: it becomes 0 here to fit the unsigned word, and selected is then held at 0 below.
    candidate.W[3] = static_cast<quint16>(std::max(state.SelectionStart, 0));
    candidate.SetBitPosition(std::clamp(state.SelectedBit, 0, 7));
    const quint8 selected = state.SelectionStart >= 0 ? candidate.ByteUsageBits(offset) : 0;
    if (used == 0 && selected == 0)
        return mask;
    if (selected == 0xFF && used == 0) {
        mask.Parts.append({whole, ColourHighlight});
        return mask;
    }
    mask.Parts.append({whole, base});
    if (used == 0xFF && selected == 0)
        return mask;
    int x = 0;
    for (int i = 0; i < 8; ++i) {
        // The first three stripes are 5 pixels wide and the other five 6, 45 in all, as w + 1 is
        // both the width and the step.
        const int w = i < 3 ? 4 : 5;
        const quint8 bit = static_cast<quint8>(candidate.IsMSBitFirst() ? 0x80 >> i : 1 << i);
        const QRect stripe(x, 0, w + 1, state.PictureSize.height());
        // An overlap is a conflict in the write area alone; in the read area, bits already in use
        // are painted as a plain selection.
        if ((selected & bit) != 0)
            mask.Parts.append({stripe, (used & bit) != 0 && write ? ColourConflict : ColourHighlight});
        else if ((used & bit) == 0)
            mask.Parts.append({stripe, ColourWhite});
        x += w + 1;
    }
    return mask;
}

// Pairs cells with their texts, from the given offset on through the bytes the candidate spans. A
// negative offset stands for no selection and gives an empty list.
QList<QPair<int, QString>> TAnybusConfig::DeselectCells(int offset, const TRegisterDialogState& state) const
{
    QList<QPair<int, QString>> cells;
    if (offset < 0)
        return cells;
    auto* self = const_cast<TAnybusConfig*>(this);
    TAnybusRecord candidate = FEditCopy;
    try {
        candidate = ReadEntryFromForm();
    } catch (const Exception&) {
    }
    candidate.W[3] = static_cast<quint16>(offset);
    candidate.SetBitPosition(std::clamp(state.SelectedBit, 0, 7));
    for (int b = offset; b <= offset + candidate.ByteSpan(); ++b)
        cells.append({b, self->LocationCellText(b)});
    return cells;
}

// Names one end of a mapping's run. In word mode an even offset is the high byte and an odd one
// the low byte. A Mode 2 run from byte 3 to byte 4 is named "(Lo Byte)" at its first end and "(Hi
// Byte)" at its last; one that starts even and ends odd covers whole words and gets no suffix.
QString TAnybusConfig::LocationText(const TAnybusRecord& candidate, const QString& bitText, bool firstEnd)
{
    const bool bytes = IsByteAddressMode();
    QString text = (bytes ? QStringLiteral("BYTE Location ") : QStringLiteral("WORD Location ")) +
                   QString::number(EntryLocation(candidate));
    const bool odd = candidate.Offset() % 2 != 0;
    if (!bytes) {
        if (candidate.Mode() == 1 || (candidate.Mode() == 0 && candidate.IsMixedOrder()))
            text += odd ? QStringLiteral(" (Lo Byte)") : QStringLiteral(" (Hi Byte)");
        else if (candidate.Mode() == 2 && odd && firstEnd)
            text += QStringLiteral(" (Lo Byte)");
        else if (candidate.Mode() == 2 && !odd && !firstEnd)
            text += QStringLiteral(" (Hi Byte)");
    }
    if (candidate.Mode() == 0)
        text += bitText + QString::number(BitOffsetNumber(candidate));
    return text;
}

QString TAnybusConfig::BitUsageCaption(const TAnybusRecord& candidate, QString&)
{
    return QStringLiteral("BIT Usage for ") + LocationText(candidate, QStringLiteral(", Selected Bit = "), true);
}

// 0 stands for no legend, given for modes other than 0; 1 is MS bit first and 2 is LS bit first.
int TAnybusConfig::BitOrderLegend(const TAnybusRecord& candidate) const
{
    if (candidate.Mode() != 0)
        return 0;
    return candidate.IsMSBitFirst() ? 1 : 2;
}

// The first caption heads the row captions, so the list is one longer than the number of bit
// columns, and SelectionDetails subtracts it again. Mixed order gives 8 bits even in word mode.
QStringList TAnybusConfig::BitUsageColumns(const TAnybusRecord& candidate) const
{
    const int n = IsByteAddressMode() || candidate.IsMixedOrder() ? 8 : 16;
    QStringList captions = {QStringLiteral("Bits %1-0").arg(n - 1)};
    for (int bit = n - 1; bit >= 0; --bit)
        captions.append(QString::number(bit));
    return captions;
}

// The location list beside the bits is captioned as the bits' own column.
QString TAnybusConfig::LocationListCaption(const TAnybusRecord& candidate) const
{
    return BitUsageColumns(candidate).value(0);
}

// Gives the rows before, at and after the location. Offsets 0 and 1 share the first word, so in
// word mode neither has a location before it.
QList<TBitUsageRow> TAnybusConfig::LocationNeighbours(const TAnybusRecord& candidate)
{
    const int offset = candidate.Offset();
    const int location = LocationOfOffset(offset, 0);
    const bool words = !IsByteAddressMode() && !candidate.IsMixedOrder();
    QList<TBitUsageRow> rows;
    rows.append(
        {offset == 0 || (words && offset == 1) ? QStringLiteral("  N/A") : QStringLiteral("  %1").arg(location - 1),
         -1,
         {}});
    rows.append({QStringLiteral("  %1").arg(location), candidate.IsMSBitFirst() ? 1 : 0, {}});
    rows.append({offset + 1 < AreaSize() ? QStringLiteral("  %1").arg(location + 1) : QStringLiteral("  N/A"), -1, {}});
    return rows;
}

TSelectionDetails TAnybusConfig::SelectionDetails(int offset, const TRegisterDialogState& state)
{
    TSelectionDetails details;
    TAnybusRecord candidate = FEditCopy;
    try {
        candidate = ReadEntryFromForm();
    } catch (const Exception&) {
    }
    candidate.W[3] = static_cast<quint16>(std::max(offset, 0));
    details.BitOrderLegend = BitOrderLegend(candidate);
    if (offset < 0) {
        details.Description = QStringLiteral("No location has been selected ");
        details.GroupCaption = details.Description;
        details.ColumnCaptions = BitUsageColumns(candidate);
        details.LocationCaption = LocationListCaption(candidate);
        return details;
    }
    // The user may decline and keep the odd byte. After a yes the search starts one byte lower and
    // may end further on, so MoveTo takes the offset found, and the description and bit rows are
    // left unfilled.
    if (candidate.Mode() == 2 && offset % 2 != 0 && state.Showing) {
        if (MessageDlg(QStringLiteral("The Selected Location is not Word Aligned! Adjust to a Word Boundary?"),
                       TMsgDlgType::mtWarning, mbYesNo) == mrYes) {
            TAnybusRecord aligned = candidate;
            aligned.W[3] = static_cast<quint16>(offset - 1);
            if (FindFreeFieldbusLocation(aligned))
                details.MoveTo = aligned.Offset();
            return details;
        }
    }
    // A single bit without a chosen bit takes the first free bit from the
    // location on; the dialog keeps that bit as its selected one, so what it
    // paints and describes is what its OK gives.
    const int selectedBit = state.SelectedBit;
    if (candidate.Mode() == 0 && selectedBit < 0) {
        candidate.SetBitPosition(0);
        TAnybusRecord free = candidate;
        if (FindFreeFieldbusLocation(free)) {
            details.SelectedBit = free.FillPosition();
            if (free.Offset() != offset)
                details.MoveTo = free.Offset();
            candidate = free;
        }
    } else if (selectedBit >= 0) {
        candidate.SetBitPosition(std::min(selectedBit, 7));
    }

    // The description: the first end, and the last when the run is longer.
    details.Description =
        QStringLiteral("Current Selection = ") + LocationText(candidate, QStringLiteral(", Bit "), true);
    if (candidate.Count() > 1) {
        TAnybusRecord last = candidate;
        last.W[3] = static_cast<quint16>(candidate.Offset() + candidate.ByteSpan() - 1);
        if (candidate.Mode() == 0) {
            // The last bit is the highest fill position the run uses in its last byte: going
            // upward, the last match wins, so bits at positions 0 to 2 give 2.
            const quint8 bits = candidate.ByteUsageBits(last.Offset());
            int position = 0;
            for (int p = 0; p < 8; ++p)
                if ((bits & candidate.MaskOfPosition(p)) != 0)
                    position = p;
            last.SetBitPosition(position);
        }
        details.Description += QStringLiteral(" to ") + LocationText(last, QStringLiteral(", Bit "), false);
    }
    details.GroupCaption = BitUsageCaption(candidate, details.ModbusSelectionText);
    details.ColumnCaptions = BitUsageColumns(candidate);
    details.LocationCaption = LocationListCaption(candidate);
    details.NeighbourRows = LocationNeighbours(candidate);

    // Three rows of bits around the location.
    const int columns = int(details.ColumnCaptions.size()) - 1;
    // Rows of 16 columns cover a word and start on an even byte: offset 5 gives rows at 2, 4 and
    // 6, while 8 columns give rows at 4, 5 and 6.
    const int step = columns > 8 ? 2 : 1;
    int start = columns > 8 ? candidate.Offset() - candidate.Offset() % 2 : candidate.Offset();
    start -= step;
    const bool write = candidate.IsWrite();
    for (int row = 0; row < 3; ++row) {
        const int at = start + row * step;
        TBitUsageRow bits;
        if (at < 0 || at >= AreaSize()) {
            bits.Caption = QStringLiteral("N/A");
            for (int c = 0; c < columns; ++c)
                bits.ColumnImages.append(biBeyond);
            details.BitRows.append(bits);
            continue;
        }
        quint16 used = AreaUsage(write, at);
        quint16 mine = candidate.ByteUsageBits(at);
        // The byte at the lower offset goes into the high half, and with the LS byte first the
        // halves change places: bytes 0x12 and 0x34 give 0x1234, swapped 0x3412.
        if (columns > 8) {
            used = static_cast<quint16>((used << 8) | AreaUsage(write, at + 1));
            mine = static_cast<quint16>((mine << 8) | candidate.ByteUsageBits(at + 1));
            if (candidate.IsLSByteFirst()) {
                used = Swap(used);
                mine = Swap(mine);
            }
        }
        QList<int> images(columns, -1);
        const quint16 top = columns > 8 ? 0x8000 : 0x80;
        for (int i = 0; i < columns; ++i) {
            // Fill order: MS bit first from the leftmost column down.
            const int column = candidate.IsMSBitFirst() ? i : columns - 1 - i;
            // In both orders column 0 shows the highest bit and the last column bit 0; the order
            // decides which bit is visited first.
            const quint16 bit =
                candidate.IsMSBitFirst() ? static_cast<quint16>(top >> i) : static_cast<quint16>(1 << i);
            if ((mine & bit) != 0)
                images[column] = (used & bit) != 0 && write ? biConflict : biCandidate;
            else if ((used & bit) != 0)
                images[column] = write ? biWriteUse : biReadUse;
        }
        bits.ColumnImages = images;
        details.BitRows.append(bits);
    }
    return details;
}

// Turns a chosen bit column into a byte offset and a fill position, mirroring the columns
// SelectionDetails builds: in a word, columns 0 to 7 are the high half, which is the even byte
// when big-endian and the odd byte otherwise. Big-endian, offset 4 and column 10 give offset 5 and
// bit 2, or bit 5 when the LS bit comes first. In modes other than 0 nothing changes.
void TAnybusConfig::SelectBitColumn(int column, int& offset, int& selectedBit) const
{
    const TAnybusPanel& panel = EntryEditor().Anybus;
    if (panel.Mode != 0)
        return;
    int c = column;
    const bool lsByteFirst = !panel.BigEndian;
    if (lsByteFirst) {
        if (c < 8 && offset % 2 == 0 && !IsByteAddressMode())
            offset += 1;
        else if (c >= 8) {
            if (offset % 2 != 0)
                offset -= 1;
            c -= 8;
        }
    } else {
        if (c < 8 && offset % 2 != 0 && !IsByteAddressMode())
            offset -= 1;
        else if (c >= 8) {
            if (offset % 2 == 0)
                offset += 1;
            c -= 8;
        }
    }
    if (!panel.MSBitFirst)
        c = 7 - c;
    selectedBit = c;
}
