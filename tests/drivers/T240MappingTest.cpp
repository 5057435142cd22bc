// The 240 family's mapping memory through the libraries, Wirelane and a
// simulated unit: the words each library writes, memory limits, and
// mappings that read back as they were programmed.
#include "drivers/DriverHarness.h"

using tarvix::peers::TLegacyUnitSimulator;
using namespace tarvix::test;
using TMapping = TDriverLibrary::TMapping;

namespace {

// The simulated unit sits on this port and the libraries open it; the 360 tests use 63, so the two
// files do not share a port number.
constexpr int Port = 62;
// Source codes and mapping kinds of the interface.
constexpr int DIN = 1, DININV = 3, PINCOUNT = 4, MAINS = 8, LOWVOLTS = 10, AIN = 12, BATTVS = 13, SOLAR = 14,
              DIOINPUT = 15, PINCOUNTHI = 16;
constexpr int CommsFail = 1, Startup = 2, IO = 3;

// Holds the simulated unit for the length of one test. The libraries are locals of the test
// bodies, so they are destroyed before the unit is.
class T240Mappings : public ::testing::Test
{
protected:
    // Gives the unit its identity before the library opens the port and logs on. LogOn is called
    // for the other models too, but its result counts for the 240 01 alone. A failed ASSERT leaves
    // Attach, not the calling test, which then runs on.
    void Attach(TDriverLibrary& library, const std::string& identification)
    {
        Line.Unit.ActAs240Unit(identification);
        ASSERT_TRUE(library.Open(Port));
        ASSERT_TRUE(library.LogOn() || identification != "240 01");
    }
    std::uint8_t Byte(unsigned address) { return Line.Unit.Byte('M', address); }
    // The memory is addressed by byte, so neighbouring words lie two addresses apart.
    std::uint16_t Word(unsigned address) { return Line.Unit.Word('M', address); }

    TUnitOnPort Line{Port};
};

TEST_F(T240Mappings, WordsOfThe2401)
{
    TDriverLibrary library("T240_1");
    Attach(library, "240 01");
    ASSERT_TRUE(library.ProgramMappings({
        MakeMapping(IO, DIN, 1, 0, "20", false, {"7", "12", "-1", "-1", "-1"}),
        MakeMapping(IO, AIN, 2, 4, "9", true), // AIN 2 to AOT 1 of unit 9, inverted
        MakeMapping(CommsFail, 0, 0, 3, "5", false, {"7", "-1", "-1", "-1", "-1"}),
        MakeMapping(Startup, 0, 0, 0, "6", false, {"-1", "8", "-1", "-1", "-1"}),
    }));
    // DIN 1 takes 0087 and 008C for repeaters 7 and 12 (bit 7 set) and 0014 for destination 20.
    // The comms-fail record is the single word 0B85; its repeater 7 gets no word. The startup
    // record writes the -1 in front of repeater 8 as 00FF, and FFFF ends the list.
    const std::vector<std::uint16_t> expected = {0x0087, 0x008C, 0x0014, 0x9909, 0x0B85,
                                                 0x00FF, 0x0088, 0x0186, 0xFFFF};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Word(0xB634 + 2 * static_cast<unsigned>(i)), expected[i]) << i;

    std::vector<TMapping> read;
    ASSERT_TRUE(library.ReadAllMappings(read));
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[0], MakeMapping(IO, DIN, 1, 0, "20", false, {"7", "12", "-1", "-1", "-1"}));
    EXPECT_EQ(read[1], MakeMapping(IO, AIN, 2, 4, "9", true));
    // Compared field by field: the repeater 7 was not stored, so the record cannot equal the
    // mapping that was programmed.
    EXPECT_EQ(read[2].Kind, CommsFail);
    EXPECT_EQ(read[2].OutputField, 3);
    EXPECT_EQ(read[2].Destination, "5");
    EXPECT_EQ(read[3].Kind, Startup);
    // The low seven bits of 00FF are 127, so the unused first slot comes back as 127 and not as
    // -1.
    EXPECT_EQ(read[3].Repeaters, (std::array<std::string, 5>{"127", "8", "-1", "-1", "-1"}));
}

TEST_F(T240Mappings, MemoryOf62WordsKeepsRoomForTheEndMarker)
{
    TDriverLibrary library("T240_1");
    Attach(library, "240 01");
    ASSERT_TRUE(library.Call("StartProgrammingMapping"));
    const TMapping five = MakeMapping(IO, DIN, 1, 0, "3", false, {"1", "2", "3", "4", "5"});
    int written = 0;
    // The loop ends when the library refuses. Ten records of six words bring the pointer to word
    // 60, at B6AC; an eleventh would need words 60 to 65, and the last one is 61.
    while (library.ProgramMapping(five))
        ++written;
    EXPECT_EQ(written, 10); // 6 words each: the 11th would leave no room
    EXPECT_EQ(library.ErrorCode(), 93);
    // This word goes to B6AC and leaves B6AE for the marker that StopProgrammingMapping writes. A
    // second one would take the marker's place.
    EXPECT_TRUE(library.ProgramMapping(MakeMapping(IO, DIN, 2, 0, "4"))); // one word still fits
    EXPECT_FALSE(library.ProgramMapping(MakeMapping(IO, DIN, 2, 0, "4")));
    EXPECT_EQ(library.ErrorCode(), 93);
    ASSERT_TRUE(library.Call("StopProgrammingMapping"));
    EXPECT_EQ(Word(0xB6AE), 0xFFFF);

    // A full memory without an end marker: the reading stops at its end.
    Line.Unit.SetWord('M', 0xB6AE, 0x0003);
    std::vector<TMapping> read;
    EXPECT_FALSE(library.ReadAllMappings(read));
    // Ten long records, the one at B6AC and the 0003 put over the marker make twelve. They stay in
    // the list although the call fails.
    EXPECT_EQ(read.size(), 12u);
    EXPECT_EQ(library.ErrorCode(), 98);

    // Before a start the pointer lies outside the memory.
    TDriverLibrary fresh("T240_1");
    ASSERT_TRUE(fresh.Open(Port));
    // StartProgrammingMapping has not set the pointer, and the refusal has the same code 93 as a
    // full memory.
    EXPECT_FALSE(fresh.ProgramMapping(MakeMapping(IO, DIN, 1, 0, "3")));
    EXPECT_EQ(fresh.ErrorCode(), 93);
}

TEST_F(T240Mappings, SixRepeaterWordsReadAsFiveAndAMapping)
{
    TDriverLibrary library("T240_1");
    Attach(library, "240 01");
    for (unsigned i = 0; i < 6; ++i)
        Line.Unit.SetWord('M', 0xB634 + 2 * i, static_cast<std::uint16_t>(0x0081 + i));
    Line.Unit.SetWord('M', 0xB640, 0xFFFF);
    std::vector<TMapping> read;
    ASSERT_TRUE(library.ReadAllMappings(read));
    ASSERT_EQ(read.size(), 1u);
    // A mapping holds five repeaters, so the word after 0085 has to be the record's last: 0086 is
    // read as an I/O mapping to unit 6 in spite of its bit 7.
    EXPECT_EQ(read[0].Repeaters, (std::array<std::string, 5>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(read[0].Kind, IO);
    EXPECT_EQ(read[0].Destination, "6");
}

TEST_F(T240Mappings, SourcesAUnitDoesNotKnowAreRefused)
{
    TDriverLibrary library("T240_1");
    Attach(library, "240 01");
    ASSERT_TRUE(library.Call("StartProgrammingMapping"));
    // The two refused mappings take no room: the accepted one after them still lands at B634.
    EXPECT_FALSE(library.ProgramMapping(MakeMapping(IO, PINCOUNTHI, 1, 0, "3")));
    EXPECT_EQ(library.ErrorCode(), 94);
    EXPECT_FALSE(library.ProgramMapping(MakeMapping(IO, DIN, 1, 0, "three")));
    EXPECT_EQ(library.ErrorCode(), 91);
    EXPECT_TRUE(library.ProgramMapping(MakeMapping(IO, SOLAR, 1, 0, "3"))); // no input: stored as type 15
    // Source type 15 is in the top four bits, destination 3 in the low byte.
    EXPECT_EQ(Word(0xB634), 0xF003);
    // B636 is where the next record's repeater word goes. Its refusal makes the call fail, yet the
    // mapping word still reaches B638.
    Line.Unit.RefuseRegister('M', 0xB636);
    EXPECT_FALSE(library.ProgramMapping(MakeMapping(IO, DIN, 1, 0, "3", false, {"9", "-1", "-1", "-1", "-1"})));
    EXPECT_EQ(library.ErrorCode(), 91);
    EXPECT_EQ(Word(0xB638), 0x0003) << "the record goes on after a failed repeater";
}

TEST_F(T240Mappings, EachLibraryReadsBackWhatItProgrammed)
{
    struct TCase
    {
        const char* Library;
        const char* Identification;
        std::vector<TMapping> Mappings;
    };
    // Repeaters fill the slots from the first without a gap. On the 240 01 a -1 in front of a used
    // slot would come back as 127 and the comparison would fail.
    const std::vector<TCase> cases = {
        {"T240_1",
         "240 01",
         {MakeMapping(IO, DIN, 4, 3, "100", true, {"1", "2", "3", "4", "5"}), MakeMapping(IO, MAINS, 1, 6, "2"),
          MakeMapping(IO, AIN, 1, 5, "127"), MakeMapping(IO, BATTVS, 1, 0, "1", false, {"9", "-1", "-1", "-1", "-1"})}},
        {"T240_2",
         "240 02",
         {MakeMapping(IO, DININV, 4, 1, "100", false, {"1", "2", "-1", "-1", "-1"}), MakeMapping(IO, SOLAR, 1, 0, "2"),
          MakeMapping(IO, AIN, 6, 1, "3"), MakeMapping(IO, PINCOUNT, 4, 0, "4")}},
        {"T240_3",
         "240 03",
         {MakeMapping(IO, BATTVS, 1, 7, "100", true),
          MakeMapping(IO, SOLAR, 1, 0, "2", false, {"5", "-1", "-1", "-1", "-1"}), MakeMapping(IO, MAINS, 1, 3, "3"),
          MakeMapping(IO, LOWVOLTS, 1, 2, "4")}},
        {"T240_4",
         "240 04",
         {MakeMapping(IO, DIOINPUT, 12, 7, "100", true, {"1", "2", "3", "4", "5"}), MakeMapping(IO, SOLAR, 1, 0, "2"),
          MakeMapping(IO, PINCOUNT, 4, 3, "3"),
          MakeMapping(IO, DIN, 1, 0, "4", false, {"120", "-1", "-1", "-1", "-1"})}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Library);
        TDriverLibrary library(c.Library);
        Attach(library, c.Identification);
        ASSERT_TRUE(library.ProgramMappings(c.Mappings));
        std::vector<TMapping> read;
        ASSERT_TRUE(library.ReadAllMappings(read));
        EXPECT_EQ(read, c.Mappings);
        // Releases the port before the next pass opens it with another library.
        library.Close();
    }
}

TEST_F(T240Mappings, The2404ByteMemoryWithLengthAndDirections)
{
    TDriverLibrary library("T240_4");
    Attach(library, "240 04");
    // An empty list.
    ASSERT_TRUE(library.ProgramMappings({}));
    // B604 holds the low byte of the address after the list; the records start at B605, so an
    // empty list gives 05.
    EXPECT_EQ(Byte(0xB604), 0x05);
    EXPECT_EQ(Word(0xB70D), 0xFFFF);
    std::vector<TMapping> read;
    ASSERT_TRUE(library.ReadAllMappings(read));
    EXPECT_TRUE(read.empty());

    // A comms-fail record takes three bytes, an I/O record with two
    // repeaters five; DIO 3 as an input clears bit 2.
    ASSERT_TRUE(library.ProgramMappings({
        MakeMapping(CommsFail, 0, 0, 2, "9"),
        MakeMapping(IO, DIOINPUT, 3, 1, "7", true, {"4", "5", "-1", "-1", "-1"}),
        MakeMapping(Startup, 0, 0, 0, "8"),
    }));
    // 80 02 09 is the comms-fail record, 52 01 84 85 07 the DIO input with repeaters 4 and 5
    // marked by bit 7, and 20 00 08 the startup record.
    const std::vector<std::uint8_t> bytes = {0x80, 0x02, 0x09, 0x52, 0x01, 0x84, 0x85, 0x07, 0x20, 0x00, 0x08};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        EXPECT_EQ(Byte(0xB605 + static_cast<unsigned>(i)), bytes[i]) << i;
    // Eleven bytes from B605 end at B60F, so B604 becomes 10 hex.
    EXPECT_EQ(Byte(0xB604), 0x05 + bytes.size());
    EXPECT_EQ(Word(0xB70D), 0xFFFB);
    ASSERT_TRUE(library.ReadAllMappings(read));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[1], MakeMapping(IO, DIOINPUT, 3, 1, "7", true, {"4", "5", "-1", "-1", "-1"}));
    EXPECT_EQ(read[2].Kind, Startup);
    EXPECT_EQ(read[2].Destination, "8");

    // After ClearMappings the list is empty at once.
    ASSERT_TRUE(library.Call("ClearMappings"));
    ASSERT_TRUE(library.ReadAllMappings(read));
    EXPECT_TRUE(read.empty());
}

TEST_F(T240Mappings, A2404ListThatFillsItsMemoryIsKept)
{
    TDriverLibrary library("T240_4");
    Attach(library, "240 04");
    ASSERT_TRUE(library.Call("StartProgrammingMapping"));
    // 249 bytes from B605 to B6FD: 49 records of five bytes, then one of four.
    const TMapping five = MakeMapping(IO, DIN, 1, 0, "3", false, {"1", "2", "-1", "-1", "-1"});
    for (int i = 0; i < 49; ++i)
        ASSERT_TRUE(library.ProgramMapping(five)) << i;
    // The 49 records take 245 bytes, and the four left are too few for five. One repeater less
    // fits exactly: the length in B604 ends the list, so no room is kept for a marker.
    EXPECT_FALSE(library.ProgramMapping(five));
    EXPECT_EQ(library.ErrorCode(), 93);
    ASSERT_TRUE(library.ProgramMapping(MakeMapping(IO, DIN, 2, 0, "4", false, {"1", "-1", "-1", "-1", "-1"})));
    ASSERT_TRUE(library.Call("StopProgrammingMapping"));
    EXPECT_EQ(Byte(0xB604), 0xFE) << "the list ends at the last byte of memory";
    std::vector<TMapping> read;
    ASSERT_TRUE(library.ReadAllMappings(read));
    EXPECT_EQ(read.size(), 50u);
}

// Runs without a port or a unit. The first decoder turns kind and number into field and offset,
// and the second has to turn that pair back.
TEST(T240Decoders, OutputNumbersBothWays)
{
    struct TCase
    {
        const char* Library;
        int Kind;
        int Number;
        int Field;
        int Offset;
    } cases[] = {
        {"T240_1", 1, 4, 3, 1}, {"T240_1", 3, 1, 4, 1}, {"T240_1", 2, 1, 6, 1},
        {"T240_2", 1, 2, 1, 1}, {"T240_3", 1, 8, 7, 1}, {"T240_3", 3, 2, 1, 2},
        {"T240_4", 1, 4, 3, 1}, {"T240_4", 4, 2, 5, 1}, {"T240_4", 4, 12, 7, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Library) + " kind " + std::to_string(c.Kind) + " #" + std::to_string(c.Number));
        TDriverLibrary library(c.Library);
        // No case expects -9, so a variable that the library leaves alone shows up in the
        // comparison.
        std::int32_t field = -9, number = c.Number, kind = c.Kind, offset = -9;
        ASSERT_TRUE(library.Fn<TDriverOutputDecoder>("ReturnOutputNumber")(&field, &number, &kind, &offset));
        EXPECT_EQ(field, c.Field);
        EXPECT_EQ(offset, c.Offset);
        number = kind = -9;
        ASSERT_TRUE(library.Fn<TDriverOutputDecoder>("ReturnOutputAddressandType")(&field, &number, &kind, &offset));
        EXPECT_EQ(number, c.Number);
        EXPECT_EQ(kind, c.Kind);
        EXPECT_EQ(library.ErrorCode(), -1);
    }
    // Outputs a model does not have.
    TDriverLibrary library("T240_2");
    std::int32_t field = -9, number = 1, kind = 2, offset = -9;
    library.Fn<TDriverOutputDecoder>("ReturnOutputNumber")(&field, &number, &kind, &offset);
    // For an output the model lacks, field becomes -1 and offset keeps the value it had, so a
    // caller has to test field first.
    EXPECT_EQ(field, -1);
    EXPECT_EQ(offset, -9);
}

} // namespace
