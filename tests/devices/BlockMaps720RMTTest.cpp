// The 720R-MT block-mapping image: its record in Mps720.bin, its settings
// and its entries, through a unit of a project.
#include "R720TestSupport.h"

#include "common/TestSupport.h"
#include "devices/r720/BlockMaps720RMT.h"
#include "devices/r720/Codes720RM.h"
#include "project/images/UserConfigBinFile.h"

using namespace tarvix::test;

namespace {

// Each test gets a project session from the base class and works on the block-mapping image that
// belongs to a 720R-MT unit in it. The tests go through the image's own load and save, and read or
// damage the record on disk directly.
class BlockMaps720RMT : public TR720SessionTest
{
protected:
    // Address 12 is what the record tests expect back as 0x000C in the record's second word, so a
    // new default needs those checks changed too.
    TUnit720RMT* NewUnit(int address = 12) { return AddUnit<TUnit720RMT>(QStringLiteral("720R-MT"), address); }
    QString RecordFile() const { return Path(QStringLiteral("Mps720.bin")); }
};

TEST_F(BlockMaps720RMT, ANewImageHoldsTheDefaultHeader)
{
    TUnit720RMT* unit = NewUnit();
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(unit->GetAddressWord(), 0x000C);
    TBlockMaps720RMT& image = *unit->GetBlockMaps();
    EXPECT_EQ(image.GetThermocoupleType(), 3);
    EXPECT_TRUE(image.GetTableOption(64));
    EXPECT_TRUE(image.GetTableOption(128));
    EXPECT_EQ(image.GetPostLinOffset(), 0);
    // The slope is a fixed-point number with 12 fraction bits, so 4096 is 4096 / 2^12 = 1, a slope
    // that changes nothing.
    EXPECT_EQ(image.GetPostLinSlopeRaw(), 4096);
    EXPECT_EQ(image.GetDinDebounce(1), 5);
    EXPECT_EQ(image.GetDinDebounce(2), 5);
    // In hundredths of a second and in the order of TPeriod: 500 is 5 s, 6000 is one minute, 20 is
    // 0.2 s. The list needs one value for each period up to PeriodCount, since the loop indexes it
    // by the enumerator.
    const QList<quint32> periods = {500, 6000, 6000, 20, 500, 6000, 20};
    for (int p = 0; p < TBlockMaps720RMT::PeriodCount; ++p)
        EXPECT_EQ(TimeCodeToHundredths(image.GetPeriod(TBlockMaps720RMT::TPeriod(p))), periods.at(p)) << p;
    EXPECT_EQ(image.GetChangeCount(TBlockMaps720RMT::Ain1Count), 2);
    EXPECT_EQ(image.GetChangeCount(TBlockMaps720RMT::ThermocoupleCount), 2);
    EXPECT_EQ(image.GetChangeCount(TBlockMaps720RMT::UnitTempCount), 0);
    EXPECT_EQ(image.GetChangeCount(TBlockMaps720RMT::SupplyCount), 0);

    // The test has only read the image so far, so it is marked as changed by hand before the save.
    // The file must then match the fixture byte for byte, which also covers header bytes that the
    // getters above do not reach.
    image.SetModified(true);
    image.SaveToFile();
    EXPECT_EQ(ReadFileBytes(RecordFile()), ReadFileBytes(FixturePath(QStringLiteral("images/mps720_default.bin"))));
}

TEST_F(BlockMaps720RMT, TheRecordHoldsTheHeaderAndEachEntry)
{
    TUnit720RMT* unit = NewUnit();
    TBlockMaps720RMT& image = *unit->GetBlockMaps();
    // In the chain a byte with the top bit set is a repeater and the last one, without it, is the
    // destination: 0x85 and 0x89 give #5 and #9, 0x0C gives #12. The two source bytes 0 and 1 are
    // the registers of two sources.
    image.AddCompiledEntry(2, 5, true, QByteArray("\x85\x89\x0C", 3), QByteArray("\x00\x01", 2), 100, 0, 0, 0x80);
    // The second entry has no repeaters, 0x14 being unit 20 alone, and carries time codes instead:
    // 0x4002 reads back as a paralysis of 2 s and 0x800A as a timer of 10 minutes.
    image.AddCompiledEntry(0, 0, false, QByteArray("\x14", 1), QByteArray("\x0E", 1), 7, 0x4002, 0x800A, 0x41);
    image.SaveToFile();
    const QByteArray file = ReadFileBytes(RecordFile());
    // Eight bytes of prefix, a 448-byte header and 510 bytes for each entry: 1476 bytes for two
    // entries.
    ASSERT_EQ(file.size(), 8 + 448 + 2 * 510);
    EXPECT_EQ(WordAt(file, 0), 3);
    EXPECT_EQ(WordAt(file, 2), 0x000C);
    // The length in the prefix leaves out the prefix's own eight bytes: 1476 - 8 = 1468.
    EXPECT_EQ(LongAt(file, 4), quint32(448 + 2 * 510));

    // Closing and opening the project brings the same entries back.
    auto* loaded = ReopenAndFind<TUnit720RMT>(unit->GetUnitID());
    ASSERT_NE(loaded, nullptr);
    // The image and unit from before belong to the closed project, so everything from here on goes
    // through the unit that was found again.
    TBlockMaps720RMT& again = *loaded->GetBlockMaps();
    ASSERT_EQ(again.GetCount(), 2);
    const TBlockMapEntry720RMT* first = again.Entry(0);
    EXPECT_EQ(first->GetRepeaterRefs(), (QStringList{QStringLiteral("#5"), QStringLiteral("#9")}));
    EXPECT_EQ(first->GetDestinationRef(), QStringLiteral("#12"));
    EXPECT_TRUE(first->IsBlockMapping());
    EXPECT_EQ(first->GetSourceCount(), 2);
    // Source register 1 is held with the top bit set, hence 0x81 for the byte 0x01 passed in.
    EXPECT_EQ(first->GetRegItem(1, 0), 0x81);
    EXPECT_EQ(first->GetTransmitCountCode(), 2);
    EXPECT_EQ(first->GetDestinationIO(), QStringLiteral("#100"));
    const TBlockMapEntry720RMT* second = again.Entry(1);
    EXPECT_EQ(second->GetTimerCode(), 0x800A);
    EXPECT_EQ(second->GetTimerText(), QStringLiteral("00:00:10:00"));
    EXPECT_EQ(second->GetParalysisText(), QStringLiteral("00:00:00:02"));
    EXPECT_EQ(second->GetDelayText(), QStringLiteral("0"));
    EXPECT_EQ(second->GetSetPointKind(0), 1); // register 14
    EXPECT_TRUE(second->IsSetPointTrigger(0));
}

// A record whose length is wrong is refused as a whole, unlike one with a single bad entry, which
// still loads without it.
TEST_F(BlockMaps720RMT, ADamagedRecordIsReportedAndKept)
{
    TUnit720RMT* unit = NewUnit();
    unit->GetBlockMaps()->AddCompiledEntry(0, 0, false, QByteArray("\x14", 1), QByteArray("\x01", 1), 7, 0, 0, 0);
    unit->GetBlockMaps()->SaveToFile();
    QByteArray file = ReadFileBytes(RecordFile());
    // The length and the shortened file agree with each other: 8 + 957 = 965 bytes. What is wrong
    // is that the 509 bytes behind the header are not a whole entry of 510.
    PutLong(file, 4, 448 + 509); // a length that does not add up
    file.chop(1);
    WriteFileBytes(RecordFile(), file);
    TestPrompt().Clear();
    EXPECT_FALSE(unit->GetBlockMaps()->LoadFromFile());
    // The entry added above was still in memory; a failed load must not leave it there as if it
    // had come from the file.
    EXPECT_EQ(unit->GetBlockMaps()->GetCount(), 0);
    ASSERT_EQ(TestPrompt().Texts().size(), 1);
    EXPECT_TRUE(TestPrompt().Texts().first().startsWith(QStringLiteral("Incorrect Configuration Entry in ")));
    // The damaged record is not overwritten by the empty image.
    unit->GetBlockMaps()->SaveToFile();
    EXPECT_EQ(ReadFileBytes(RecordFile()), file);
}

// An entry whose source count exceeds its 64 places is left out with a
// message; the other entries load.
TEST_F(BlockMaps720RMT, AnEntryWithImpossibleCountsIsLeftOut)
{
    TUnit720RMT* unit = NewUnit();
    TBlockMaps720RMT& image = *unit->GetBlockMaps();
    image.AddCompiledEntry(0, 0, false, QByteArray("\x14", 1), QByteArray("\x01", 1), 7, 0, 0, 0);
    image.AddCompiledEntry(0, 0, false, QByteArray("\x15", 1), QByteArray("\x02", 1), 8, 0, 0, 0);
    image.SaveToFile();
    QByteArray file = ReadFileBytes(RecordFile());
    // Entry 1's source count (bytes 101..102, the high half of word 50 and
    // the low half of word 51), in the file's high-first words.
    const int word51 = 8 + 448 + 2 * 51;
    // Word 51 starts at 8 + 448 + 102 = 558. With the high half first, its low half, byte 102 of
    // the entry, is at 559, hence the + 1.
    file[word51 + 1] = char(200);
    WriteFileBytes(RecordFile(), file);
    TestPrompt().Clear();
    // Leaving out one entry still counts as a successful load; only the message tells the user.
    EXPECT_TRUE(image.LoadFromFile());
    ASSERT_EQ(image.GetCount(), 1);
    // The destination #21 is 0x15, so the survivor is the second entry, now moved up to index 0.
    EXPECT_EQ(image.Entry(0)->GetDestinationRef(), QStringLiteral("#21"));
    EXPECT_EQ(TestPrompt().Texts().size(), 1);
    EXPECT_TRUE(TestPrompt().Texts().first().endsWith(QStringLiteral("is damaged and has been left out.")));
}

// A dialog that fills in a mapping of the input at register 8 to register
// 40 of unit 20, as often as it is asked; its check's messages are shown.
class TFakeMappingDialog : public I720RMTMappingDialog
{
public:
    // The forms one run offers, in order, until the check accepts one. If it refuses them all, the
    // run ends like a cancelled dialog.
    QList<T720RMTMappingForm> Entries;
    // Counts how often the dialog was opened, so that a refusal before the dialog can be told from
    // one inside it.
    int Runs = 0;
    bool Run(T720RMTMappingForm& form, const std::function<bool(T720RMTMappingForm&)>& validate) override
    {
        ++Runs;
        // A copy, because the check takes the form by reference and may change it; the next run
        // must offer the same form again.
        for (T720RMTMappingForm entry : Entries) {
            if (validate(entry)) {
                form = entry;
                return true;
            }
        }
        return false;
    }
};

// A form that passes the check as it stands; tests change single fields of it. The destination
// register is given twice, as text and as number, and the two must agree. The timer stays at the
// form's default, which later reads back as 10 minutes.
T720RMTMappingForm SimpleForm()
{
    T720RMTMappingForm form;
    form.Inputs = {{8, 0, false, QStringLiteral("Analogue Input")}};
    form.DestinationUnit = QStringLiteral("#20");
    form.DestinationIOText = QStringLiteral("40");
    form.DestinationAddress = 40;
    return form;
}

// The limit is tested before the dialog opens: the sixteenth call leaves Runs at 15 and shows the
// message. The same form is accepted fifteen times, so repeated mappings are not refused here.
TEST_F(BlockMaps720RMT, SixteenthEntryIsRefused)
{
    TUnit720RMT* unit = NewUnit();
    TBlockMaps720RMT& image = *unit->GetBlockMaps();
    TFakeMappingDialog dialog;
    dialog.Entries = {SimpleForm()};
    // Declared after the dialog it points to, so it is destroyed first; keep this order.
    TScopedInstall<I720RMTMappingDialog*> install(MappingDialog720RMTSeam(), &dialog);
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE(image.CheckEntryLimit(true)) << i;
    EXPECT_EQ(image.GetCount(), 15);
    EXPECT_FALSE(image.CheckEntryLimit(true));
    EXPECT_EQ(dialog.Runs, 15);
    EXPECT_EQ(image.GetCount(), 15);
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("No more than 15 mappings allowed")});
}

// Mps720.bin damaged by someone else between the dialog's Apply and the
// save: the new entry the file did not take goes again, and the save's
// error is shown once.
TEST_F(BlockMaps720RMT, ANewEntryTheFileDidNotTakeGoesAgain)
{
    TUnit720RMT* unit = NewUnit();
    TBlockMaps720RMT& image = *unit->GetBlockMaps();
    // A sound record without entries has to be on disk first, so that the dialog has a file to
    // damage and the failure comes from that damage alone.
    image.SetModified(true);
    image.SaveToFile();
    class TDamagingDialog : public I720RMTMappingDialog
    {
    public:
        QString File;
        bool Run(T720RMTMappingForm& form, const std::function<bool(T720RMTMappingForm&)>& validate) override
        {
            T720RMTMappingForm entry = SimpleForm();
            if (!validate(entry))
                return false;
            // The damage is done after the check has accepted the form and before the caller
            // saves, so only the save can run into it. The eight bytes are as long as a record's
            // prefix, but no data follows them.
            WriteFileBytes(File, ReadFileBytes(File) + QByteArray::fromHex("0003006300000064"));
            form = entry;
            return true;
        }
    } dialog;
    dialog.File = RecordFile();
    TScopedInstall<I720RMTMappingDialog*> install(MappingDialog720RMTSeam(), &dialog);
    TestPrompt().Clear();
    EXPECT_FALSE(image.CheckEntryLimit(true));
    // The failed save takes the new entry out of memory too, and the image no longer counts as
    // modified, so image and file do not drift apart.
    EXPECT_EQ(image.GetCount(), 0);
    EXPECT_FALSE(image.IsModified());
    ASSERT_EQ(TestPrompt().Texts().size(), 1);
    EXPECT_TRUE(TestPrompt().Texts().first().contains(QStringLiteral("is damaged")))
        << TestPrompt().Texts().first().toStdString();
}

TEST_F(BlockMaps720RMT, TheDialogsEntriesAreCheckedAndStored)
{
    TUnit720RMT* unit = NewUnit();
    TBlockMaps720RMT& image = *unit->GetBlockMaps();
    TFakeMappingDialog dialog;
    TScopedInstall<I720RMTMappingDialog*> install(MappingDialog720RMTSeam(), &dialog);
    // Builds a valid form with one change, so that each refused form below has a single reason to
    // be refused.
    const auto with = [](const std::function<void(T720RMTMappingForm&)>& change) {
        T720RMTMappingForm form = SimpleForm();
        change(form);
        return form;
    };
    // All ten forms are offered in one run. The first nine are refused, each with one message, and
    // the tenth is stored, so the order here must match the order of the messages expected below.
    dialog.Entries = {
        with([](T720RMTMappingForm& f) { f.Delay = QStringLiteral("x"); }),
        with([](T720RMTMappingForm& f) { f.TimerHours = QStringLiteral("1.5"); }),
        with([](T720RMTMappingForm& f) {
            f.ParalysisEnabled = true;
            f.ParalysisSeconds = QStringLiteral("y");
        }),
        with([](T720RMTMappingForm& f) { f.Inputs.clear(); }),
        with([](T720RMTMappingForm& f) { f.DestinationIOText.clear(); }),
        with([](T720RMTMappingForm& f) { f.DestinationUnit.clear(); }),
        with([](T720RMTMappingForm& f) { f.DestinationInvalid = true; }),
        with([](T720RMTMappingForm& f) { f.RepeaterGap = true; }),
        with([](T720RMTMappingForm& f) { f.InvalidRepeater = 2; }),
        with([](T720RMTMappingForm& f) {
            f.Inputs.append({13, 2, true, QStringLiteral("Thermocouple Setpoint")});
            f.Repeaters = {QStringLiteral("#5")};
            f.Delay = QStringLiteral("2.5");
            f.TransmitCount = 8;
        }),
    };
    EXPECT_TRUE(image.CheckEntryLimit(true));
    EXPECT_EQ(
        TestPrompt().Texts(),
        (QStringList{QStringLiteral("Please enter a valid delay time"), QStringLiteral("Error in timer Hours field"),
                     QStringLiteral("Error in Paralysis Seconds field"),
                     QStringLiteral("Please add at least one input to the mapping"),
                     QStringLiteral("Please add a destination output to the mapping"),
                     QStringLiteral("Please add a destination unit to the mapping"),
                     QStringLiteral("Please select a valid destination unit for the mapping"),
                     QStringLiteral("There is a gap in the Repeater Path"),
                     QStringLiteral("Invalid repeater selection for repeater 2")}));
    ASSERT_EQ(image.GetCount(), 1);
    const TBlockMapEntry720RMT* entry = image.Entry(0);
    EXPECT_EQ(entry->GetName(), QStringLiteral("Analogue Input, Thermocouple Setpoint"));
    // The form does not ask for the older protocol through ForceType1, so the entry becomes a
    // block mapping.
    EXPECT_TRUE(entry->IsBlockMapping());
    EXPECT_EQ(entry->GetSourceCount(), 2);
    // The low bits of 0xCD hold the register, 0x0D = 13; the upper bits are flags.
    EXPECT_EQ(entry->GetRegItem(1, 0), 0xCD);
    EXPECT_EQ(entry->GetRegItem(1, 1), 0x0B);
    EXPECT_EQ(entry->GetSetPointKind(1), 2);
    // The delay is kept in tenths of a second: "2.5" becomes 25.
    EXPECT_EQ(entry->GetDelayByte(), 25);
    EXPECT_EQ(entry->GetTimerText(), QStringLiteral("00:00:10:00"));
    EXPECT_EQ(entry->GetParalysisCode(), 0);
    // The code is one less than the number of transmissions, so 8 is stored as 7, the highest code
    // there is.
    EXPECT_EQ(entry->GetTransmitCountCode(), 7);
    EXPECT_EQ(entry->GetDestinationIO(), QStringLiteral("#40"));
    EXPECT_EQ(entry->GetDestinationRegister(), 40);
    EXPECT_EQ(entry->GetRepeaterRefs(), QStringList{QStringLiteral("#5")});
    // The form of the entry shows it again.
    const T720RMTMappingForm form = image.FormOf(*entry);
    // FormOf reverses the conversions: delay 25 shows as "2.5" again and code 7 as 8
    // transmissions.
    EXPECT_EQ(form.Inputs.size(), 2);
    EXPECT_EQ(form.Delay, QStringLiteral("2.5"));
    EXPECT_EQ(form.TimerMinutes, QStringLiteral("10"));
    EXPECT_EQ(form.DestinationIOText, QStringLiteral("40"));
    EXPECT_EQ(form.TransmitCount, 8);
    // It compiles.
    EXPECT_TRUE(unit->GetConfiguration().Compile(image));
}

TEST_F(BlockMaps720RMT, EntriesKeepTheirFieldsInTheirBytes)
{
    TUnit720RMT* unit = NewUnit();
    TBlockMaps720RMT& image = *unit->GetBlockMaps();
    TBlockMapEntry720RMT* entry =
        image.AddCompiledEntry(0, 0, false, QByteArray("\x85\x89\x0C", 3), QByteArray("\x01", 1), 3, 0, 0, 0);
    EXPECT_EQ(entry->GetRepeaterRefs(), (QStringList{QStringLiteral("#5"), QStringLiteral("#9")}));
    EXPECT_EQ(entry->GetDestinationRef(), QStringLiteral("#12"));

    // Thirty characters for a reference that holds 26: the last four are cut off and must not
    // spill into the next repeater's place.
    entry->SetRepeaterRef(0, QStringLiteral("abcdefghijklmnopqrstuvwxyz0123"));
    EXPECT_EQ(entry->GetRepeaterRef(0), QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(entry->GetRepeaterRef(1), QStringLiteral("#9")); // its neighbour untouched
    EXPECT_EQ(entry->GetResolvedRepeaterRef(0), QString());    // names no unit
    entry->SetName(QString(120, QLatin1Char('n')));
    EXPECT_EQ(entry->GetName().size(), 100);
    // The count sits at bytes 101..102 of the entry, so a name that was not cut at 100 characters
    // would run into it.
    EXPECT_EQ(entry->GetSourceCount(), 1);

    // Values out of range are limited, not refused: code 9 becomes 7.
    entry->SetTransmitCountCode(9);
    EXPECT_EQ(entry->GetTransmitCountCode(), 7);
    entry->SetChainIndex(20);
    // The byte holds the transmit code in its upper half and the chain index in its lower: 7 * 16
    // + 15 = 0x7F. Index 20 was limited to 15; masking would have given 4.
    EXPECT_EQ(entry->GetChainByte(), 0x7F);
    entry->SetTimerFlag(16, true);
    entry->SetTimerFlag(64, false);
    entry->SetTimerFlag(32, false);
    entry->SetTimerFlag(128, true);
    // 16, 32 and 64 are not independent bits. After 16 is set and 64 and 32 are cleared, 64 is
    // what stands and 16 is gone; 128 adds to it, giving 0x40 + 0x80 = 0xC0.
    EXPECT_EQ(entry->GetTimerFlagBits() & 0xF0, 0xC0);
    // The flags fill the upper half of the byte, and the number passed in goes into the lower
    // half.
    EXPECT_EQ(entry->TimerByteWith(3), 0xC3);
    // 8 lies in the lower half, so it is no flag. Unlike the values above, a wrong flag or item
    // index throws instead of being limited.
    EXPECT_THROW(entry->SetTimerFlag(8, true), Exception);
    EXPECT_THROW(entry->GetMapFlag(2), Exception);
    EXPECT_THROW(entry->GetRegItem(0, 3), Exception);
    entry->SetSourceCount(3);
    entry->SetRegItem(2, 0, 0x8E);
    // Shrinking has to wipe the places given up, or 0x8E would return as a source nobody chose
    // once the count grows.
    entry->SetSourceCount(1);
    entry->SetSourceCount(3);
    EXPECT_EQ(entry->GetRegItem(2, 0), 0); // cleared when the count shrank and grew
    // An entry has five repeater places, so 9 is limited to 5.
    entry->SetRepeaterCount(9);
    EXPECT_EQ(entry->GetRepeaterCount(), 5);
}

TEST_F(BlockMaps720RMT, SingleMappingFromAnInput)
{
    TUnit720RMT* unit = NewUnit();
    TBlockMaps720RMT& image = *unit->GetBlockMaps();
    TBlockMapEntry720RMT* entry = image.AddSingleMapping(QStringLiteral("SETPOINT16"), {}, QStringLiteral("#20"),
                                                         QString(), QStringLiteral("#3"));
    // SETPOINT16 stands for register 13: 0x80 + 0x0D = 0x8D.
    EXPECT_EQ(entry->GetRegItem(0, 0), 0x8D);
    EXPECT_EQ(entry->GetSetPointKind(0), 2);
    EXPECT_TRUE(entry->IsSetPointTrigger(0));
    EXPECT_TRUE(entry->GetFlagBit(0, 0));
    EXPECT_TRUE(entry->GetFlagBit(0, 1));
    EXPECT_EQ(entry->GetTimerText(), QStringLiteral("00:00:10:00")); // 600 s
    EXPECT_EQ(entry->GetTransmitCountCode(), 2);
    EXPECT_EQ(entry->GetDestinationRegister(), 3);
    EXPECT_EQ(entry->GetTimerFlagBits() & 0x70, 0x40);
    EXPECT_EQ(entry->GetSourceInputCaption(0), QStringLiteral("Thermocouple Setpoint"));
    EXPECT_TRUE(image.HasRotarySetPointMapping());
    // An unknown input name throws; it does not fall back to some register.
    EXPECT_THROW(
        image.AddSingleMapping(QStringLiteral("Nothing"), {}, QStringLiteral("#20"), QString(), QStringLiteral("#3")),
        Exception);
}

// The unit answers whether it maps to a destination I/O over a route from
// its image's single-register entries.
TEST_F(BlockMaps720RMT, TheUnitFindsItsMappingsOnARoute)
{
    TUnit720RMT* unit = NewUnit();
    unit->GetBlockMaps()->AddSingleMapping(QStringLiteral("AIN9"), {}, QStringLiteral("#20"), QString(),
                                           QStringLiteral("#3"));
    // A route lists its repeater places with "-1" for those not used, while a path lists just the
    // repeaters, so a direct mapping has an empty path.
    const QStringList none(4, QStringLiteral("-1"));
    EXPECT_TRUE(unit->HasMappingOnRoute(QStringLiteral("#20"), QStringLiteral("#3"), false, none));
    EXPECT_TRUE(unit->HasMappingOnPath(QStringLiteral("#20"), QStringLiteral("#3"), false, {}));
    // The unit numbers its I/O from 0: "#4" counted from 1 is its "#3".
    EXPECT_TRUE(unit->HasMappingOnRoute(QStringLiteral("#20"), QStringLiteral("#4"), true, none));
    EXPECT_FALSE(unit->HasMappingOnRoute(QStringLiteral("#20"), QStringLiteral("#4"), false, none));
    EXPECT_FALSE(unit->HasMappingOnRoute(QStringLiteral("#21"), QStringLiteral("#3"), false, none));
    // The entry goes straight to unit 20, so a path over a repeater must not find it, though
    // destination and I/O agree.
    EXPECT_FALSE(unit->HasMappingOnPath(QStringLiteral("#20"), QStringLiteral("#3"), false, {QStringLiteral("#5")}));
}

TEST_F(BlockMaps720RMT, SettingsAndPostLinearisation)
{
    TUnit720RMT* unit = NewUnit();
    TBlockMaps720RMT& image = *unit->GetBlockMaps();
    image.SetTableOption(128, false);
    // Option 128 is stored inverted: switching it off sets bit 0x80.
    EXPECT_EQ(image.GetSettingsByte() & 0x80, 0x80);
    EXPECT_FALSE(image.GetTableOption(128));
    image.SetThermocoupleType(5);
    // 0x80 for option 128 being off, 0x40 for option 64 being on, and type 5 in the low bits.
    EXPECT_EQ(image.GetSettingsByte(), 0xC5);

    image.SetPostLinOffset(-40000);
    // The offset is stored negated in a signed 16-bit word. -40000 would become 40000 and is
    // limited to 32767 (0x7FFF), which reads back as -32767.
    EXPECT_EQ(quint16(image.GetPostLinOffsetRaw()), 0x7FFF);
    EXPECT_EQ(image.GetPostLinOffset(), -32767);
    image.SetPostLinOffset(40000);
    // On the other side 40000 becomes -40000, limited to -32768 (0x8000), so the largest offset is
    // 32768, one more than in the other direction.
    EXPECT_EQ(quint16(image.GetPostLinOffsetRaw()), 0x8000);
    EXPECT_EQ(image.GetPostLinOffset(), 32768);

    image.SetThermocoupleType(3); // K
    image.ResetPostLinearisation();
    EXPECT_DOUBLE_EQ(image.GetPostLinLowTemperature(), -200);
    EXPECT_DOUBLE_EQ(image.GetPostLinHighTemperature(), 1372);
    // Over the type's own full range the correction is neutral: slope 1 and offset 0.
    EXPECT_DOUBLE_EQ(image.PostLinSlopeForRange(1372, -200), 1);
    EXPECT_DOUBLE_EQ(image.PostLinOffsetForRange(1372, -200), 0);
    image.SetTableOption(64, false); // scaling off resets the post-linearisation
    EXPECT_EQ(image.GetPostLinSlopeRaw(), 4096);
    image.SetThermocoupleType(0);
    image.ResetPostLinearisation();
    // The reset depends on the thermocouple type: for type 0 the raw offset is 0x4000 and not 0.
    EXPECT_EQ(image.GetPostLinOffsetRaw(), 0x4000);
    image.SetRotaryTableFlag(2, true);
    EXPECT_TRUE(image.GetRotaryTableFlag(2));
    EXPECT_FALSE(image.GetRotaryTableFlag(1));
    image.SetPostLinFormat(0x13);
    // The format keeps only its low bits: 0x13 loses 0x10 and leaves 3.
    EXPECT_EQ(image.GetPostLinFormat(), 3);
}

TEST(FixedPoint4_12, Conversions)
{
    // Four bits before the point and twelve behind it: 1.5 * 4096 = 6144 = 0x1800.
    EXPECT_EQ(FloatToFixed4_12(1.5), 0x1800);
    // 1.99999 * 4096 is about 8191.96 and is rounded up to 8192 = 0x2000; cutting it off would
    // give 0x1FFF.
    EXPECT_EQ(FloatToFixed4_12(1.99999), 0x2000);
    EXPECT_EQ(FloatToFixed4_12(0), 0);
    EXPECT_EQ(FloatToFixed4_12(MaxFixed4_12), 0xFFFF);
    try {
        // 16 * 4096 = 65536 is the first value that no longer fits 16 bits.
        FloatToFixed4_12(16);
        // Reached only if nothing was thrown. The exception is caught by hand because its text is
        // checked as well, letter by letter and with its spelling.
        ADD_FAILURE();
    } catch (const EFloatToDec4_12& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Floating point number is to large for fixed point decimal number (2^4.2^12)"));
    }
    try {
        // The format has no sign, so a value below 0 is refused and not rounded to 0.
        FloatToFixed4_12(-0.1);
        ADD_FAILURE();
    } catch (const EFloatToDec4_12& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Floating point number is to small for fixed point decimal number (2^4.2^12)"));
    }
}

} // namespace
