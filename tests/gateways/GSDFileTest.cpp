// Reading one GSD file: the real files of the fixtures and hand-written
// texts for the edge cases.
#include "GSDTestSupport.h"

#include "project/images/UserConfigObject.h"

#include <gtest/gtest.h>

using namespace tarvix::test;

namespace {

// Reads GSD files of Profibus DP slaves with TGSDFile and checks the values, the derived parameter
// bytes and the messages shown. Fixture files are opened directly, while edge cases are built by
// adding lines to SlaveText or replacing some in it and passing the text to ReadGSD, whose
// messages name /gsd/test.gsd. Messages gather in TestPrompt, so loops that compare them clear it
// before each case. The helpers at the top build expected messages and turn a whole file into text
// lines, which are compared with pinned descriptions.
QString Missing(const char* keyword)
{
    return QStringLiteral("Unable to find GSD File entry for \"%1\" in file /gsd/test.gsd").arg(QLatin1String(keyword));
}

// The text is compared character by character, so the two spaces after "Entry" belong to the
// expected message.
QString EntryError(const char* text)
{
    return QStringLiteral("Invalid GSD File Entry  in: /gsd/test.gsd. ") + QLatin1String(text);
}

// ---- Everything a file holds, as text lines ----

QString Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString Flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString Numbers(const std::vector<qint64>& values)
{
    QStringList texts;
    for (const qint64 value : values)
        texts.append(QString::number(value));
    return texts.join(u',');
}

// Writes reference number before offset, so definition 3 placed at byte 7 becomes "3@7". The order
// of the list is kept, which lets a pin notice references that were swapped.
QString References(const std::vector<TPrmReference>& references)
{
    QStringList texts;
    for (const TPrmReference& reference : references)
        texts.append(QStringLiteral("%1@%2").arg(reference.Reference).arg(reference.Offset));
    return texts.join(u' ');
}

// Writes one identifier and then its continuations by calling itself with a longer prefix. The
// owning file is written just as set or not set, since its address would differ from run to run
// and could not be pinned.
void DescribeIdentifier(QStringList& lines, const QString& prefix, const TGSDModule& id)
{
    lines << prefix + QStringLiteral("bytes=") + Hex(id.Bytes) << prefix + QStringLiteral("name=") + id.Name
          << prefix + QStringLiteral("first=%1 second=%2 third=%3 header=%4 manufacturer=%5 total=%6")
                          .arg(id.FirstByte)
                          .arg(id.SecondByte)
                          .arg(id.ThirdByte)
                          .arg(id.HeaderCount)
                          .arg(id.ManufacturerCount)
                          .arg(id.TotalCount)
          << prefix + QStringLiteral("in=%1 word=%2 consistency=%3 out=%4 word=%5 consistency=%6")
                          .arg(id.InputLength)
                          .arg(id.InputWord)
                          .arg(id.InputConsistency)
                          .arg(id.OutputLength)
                          .arg(id.OutputWord)
                          .arg(id.OutputConsistency)
          << prefix + QStringLiteral("universal=%1 continuation=%2 file=%3")
                          .arg(Flag(id.Universal), Flag(id.Continuation), Flag(id.File != nullptr))
          << prefix + QStringLiteral("prm len=%1 bytes=%2 refs=%3")
                          .arg(id.ExtModulePrmDataLen)
                          .arg(Hex(id.PrmBytes), References(id.PrmRefs));
    // The prefix grows with the nesting: the first continuation of "module 1 " is written under
    // "module 1   +0 ", so a changed line still tells which identifier it belongs to.
    for (std::size_t i = 0; i < id.Continuations.size(); ++i)
        DescribeIdentifier(lines, prefix + QStringLiteral("  +%1 ").arg(i), *id.Continuations[i]);
}

// Every value the reader keeps, one per line, so that a change in how a
// real file reads shows as a changed line.
QString Describe(const TGSDFile& file)
{
    QStringList lines;
    // Names and release texts are joined with + and not passed to arg. A text from the file that
    // contains something like %1 would otherwise be taken as a placeholder by the next arg call.
    lines << QStringLiteral("header=%1 protocol=%2 station=%3")
                 .arg(Flag(file.HasHeader()))
                 .arg(file.ProtocolIdent)
                 .arg(file.StationType)
          << QStringLiteral("vendor=") + file.VendorName << QStringLiteral("model=") + file.ModelName
          << QStringLiteral("revision=") + file.Revision
          << QStringLiteral("ident=%1 fms=%2").arg(file.IdentNumber).arg(Flag(file.FMSSupp))
          << QStringLiteral("hardware=") + file.HardwareRelease << QStringLiteral("software=") + file.SoftwareRelease
          << QStringLiteral("bitmap=") + file.BitmapDevice;
    // Rates that are not supported are listed too, so a rate that is gained or lost changes a line
    // and does not shift the ones after it.
    for (int rate = 0; rate < GSDBaudRateCount; ++rate)
        lines << QStringLiteral("rate %1 supp=%2 maxtsdr=%3")
                     .arg(rate)
                     .arg(Flag(file.BaudSupp[static_cast<std::size_t>(rate)]))
                     .arg(file.GetMaxTsdr(static_cast<TGSDBaudRate>(rate)));
    lines << QStringLiteral("highest=") + file.HighestBaudRateText()
          << QStringLiteral("redundancy=%1 repeater=%2 24v=%3")
                 .arg(Flag(file.Redundancy))
                 .arg(file.RepeaterCtrlSig)
                 .arg(file.Pins24V)
          << QStringLiteral("implementation=") + file.ImplementationType
          << QStringLiteral("maxdiag=%1 freeze=%2 sync=%3 autobaud=%4 setaddress=%5")
                 .arg(file.MaxDiagDataLen)
                 .arg(Flag(file.FreezeModeSupp), Flag(file.SyncModeSupp), Flag(file.AutoBaudSupp),
                      Flag(file.SetSlaveAddSupp))
          << QStringLiteral("family=%1 ").arg(file.SlaveFamily) + file.SubFamilies.join(u'|')
          << QStringLiteral("failsafe=%1 minslaveintervall=%2").arg(Flag(file.FailSafe)).arg(file.MinSlaveIntervall)
          << QStringLiteral("userprm len=%1 max=%2 bytes=").arg(file.UserPrmDataLen).arg(file.MaxUserPrmDataLen) +
                 Hex(file.UserPrmData)
          << QStringLiteral("userprm refs=") + References(file.UserPrmDataRefs);
    for (int i = 0; i < file.ExtUserPrmData.Count(); ++i) {
        const TExtUserPrmData& d = file.ExtUserPrmData.Items(i);
        // The bound text table is written as its index in PrmTexts, found by subtracting pointers.
        // This holds as long as PrmText points into that same vector, and it gives a number that
        // stays equal between runs. A definition without a table gets "-".
        lines << QStringLiteral("definition %1 name=").arg(d.Reference) + d.Name
              << QStringLiteral("  type=%1 size=%2 signed=%3 bit=%4 mask=%5 bits=%6-%7")
                     .arg(d.TypeName)
                     .arg(d.Size)
                     .arg(Flag(d.Signed), Flag(d.BitType))
                     .arg(d.Mask)
                     .arg(d.FirstBit)
                     .arg(d.LastBit)
              << QStringLiteral("  default=%1 min=%2 max=%3 allowed=").arg(d.Default).arg(d.Minimum).arg(d.Maximum) +
                     Numbers(d.AllowedValues)
              << QStringLiteral("  prmtext=%1 bound=%2 used=%3")
                     .arg(d.PrmTextRef)
                     .arg(d.PrmText != nullptr ? QString::number(d.PrmText - file.PrmTexts.data())
                                               : QStringLiteral("-"))
                     .arg(Flag(d.Used));
    }
    for (const TPrmText& table : file.PrmTexts) {
        lines << QStringLiteral("prmtext %1").arg(table.Reference);
        for (const TPrmTextItem& item : table.Items)
            lines << QStringLiteral("  %1=").arg(item.Value) + item.Text;
    }
    lines << QStringLiteral("modular=%1 maxmodule=%2 maxin=%3 maxout=%4 maxdata=%5 offset=%6 slotmax=%7")
                 .arg(Flag(file.ModularStation))
                 .arg(file.MaxModule)
                 .arg(file.MaxInputLen)
                 .arg(file.MaxOutputLen)
                 .arg(file.MaxDataLen)
                 .arg(file.ModulOffset)
                 .arg(file.SlotMax);
    for (std::size_t i = 0; i < file.Modules.size(); ++i)
        DescribeIdentifier(lines, QStringLiteral("module %1 ").arg(i), *file.Modules[i]);
    // The alarm flags are written without separators in the order pull/plug, process, diagnostic,
    // manufacturer specific, status, update. The six required flags are split over two text lines:
    // the first three end the "alarms" line and the other three start the next one.
    lines << QStringLiteral("dpv1=%1 c1maxdata=%2 c1timeout=%3 mask=%4 typemode=%5 sequence=%6")
                 .arg(Flag(file.DPV1Slave))
                 .arg(file.C1MaxDataLen)
                 .arg(file.C1ResponseTimeout)
                 .arg(file.AlarmMask)
                 .arg(Flag(file.AlarmTypeModeSupp))
                 .arg(file.AlarmSequenceModeCount)
          << QStringLiteral("alarms supp=%1%2%3%4%5%6 required=%7%8%9")
                 .arg(Flag(file.PullPlugAlarmSupp), Flag(file.ProcessAlarmSupp), Flag(file.DiagnosticAlarmSupp),
                      Flag(file.ManufacturerSpecificAlarmSupp), Flag(file.StatusAlarmSupp), Flag(file.UpdateAlarmSupp),
                      Flag(file.PullPlugAlarmRequired), Flag(file.ProcessAlarmRequired),
                      Flag(file.DiagnosticAlarmRequired))
          << QStringLiteral("required=%1%2%3 checkcfg=%4 extrasap=%5 datatypes=%6")
                 .arg(Flag(file.ManufacturerSpecificAlarmRequired), Flag(file.StatusAlarmRequired),
                      Flag(file.UpdateAlarmRequired), Flag(file.CheckCfgMode), Flag(file.ExtraAlarmSAPSupp),
                      Flag(file.DPV1DataTypes));
    // The closing line break is part of the comparison, so a pinned file has to end with one as
    // well.
    return lines.join(u'\n') + u'\n';
}

// ---- The real files ----

TEST(GSDRealFiles, TheModularStationWithItsParameterTablesAndDPV1Data)
{
    const TGSDFile file(GSDFixture(ModularStationFile));
    // An empty message list shows that no keyword was reported missing and no entry refused. The
    // collected texts are printed on failure, because they name the cause.
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(file.VendorName, QStringLiteral("SIEMENS AG"));
    EXPECT_EQ(file.ModelName, QStringLiteral("Diagnostic Repeater"));
    EXPECT_EQ(file.Revision, QStringLiteral("2.0"));
    EXPECT_EQ(file.IdentNumber, 0x80A7);
    EXPECT_EQ(file.HardwareRelease, QStringLiteral("hardware release 1.0"));
    EXPECT_EQ(file.BitmapDevice, QStringLiteral("Si80A7_N"));
    EXPECT_EQ(file.ImplementationType, QStringLiteral("DPC31"));
    EXPECT_EQ(file.MaxDiagDataLen, 91);
    EXPECT_EQ(file.SlaveFamily, 0);
    EXPECT_EQ(file.SubFamilies, QStringList({"Netzkomponenten"}));
    EXPECT_TRUE(file.FailSafe);
    EXPECT_TRUE(file.AutoBaudSupp);
    EXPECT_FALSE(file.SyncModeSupp);
    EXPECT_EQ(file.HighestBaudRateText(), QStringLiteral("12 Mbit/sec"));
    EXPECT_EQ(file.GetMaxTsdr(gbr1M5), 25);
    EXPECT_EQ(file.GetMaxTsdr(gbr12M), 200);
    EXPECT_EQ(file.GetMaxTsdr(gbr45k45), 15);

    // Constants at 0..10, references at 7, 9 and 10, then the DPV1 Fail_Safe
    // bit in byte 0.
    EXPECT_EQ(file.MaxUserPrmDataLen, 60);
    // The last reference writes one byte at offset 10, so 11 bytes are in use. The maximum of 60
    // is a limit and does not pad the data.
    EXPECT_EQ(file.UserPrmDataLen, 11);
    // Byte 7 is 0x54, the default of definition 3. Byte 10 is shared by bit definitions, among
    // them number 5 with mask 0x02, so each of them may change its own bits and no others.
    EXPECT_EQ(file.UserPrmData, Bytes({0xC0, 0x00, 0x08, 0x08, 0x81, 0x00, 0x00, 0x54, 0x00, 0x00, 0x03}));
    ASSERT_EQ(file.UserPrmDataRefs.size(), 5u);
    EXPECT_EQ(file.UserPrmDataRefs[0].Offset, 7);
    EXPECT_EQ(file.UserPrmDataRefs[0].Reference, 3);
    EXPECT_EQ(file.UserPrmDataRefs[4].Offset, 10);
    EXPECT_EQ(file.UserPrmDataRefs[4].Reference, 5);

    ASSERT_EQ(file.ExtUserPrmData.Count(), 5);
    const TExtUserPrmData* frame = file.ExtUserPrmData.FindByReference(3);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Name, QStringLiteral("Diagnose frame for"));
    EXPECT_EQ(frame->TypeName, QStringLiteral("BITAREA"));
    EXPECT_EQ(frame->Mask, 0xFF);
    EXPECT_EQ(frame->Default, 0x54);
    EXPECT_EQ(frame->AllowedValues, std::vector<qint64>({0x5B, 0x54, 0x41, 0x2E, 0x1B}));
    // With a list of allowed values the range is the smallest and the largest of them, wherever
    // they stand: the list begins with 0x5B and ends with 0x1B.
    EXPECT_EQ(frame->Minimum, 0x1B);
    EXPECT_EQ(frame->Maximum, 0x5B);
    ASSERT_NE(frame->PrmText, nullptr);
    EXPECT_EQ(frame->ValueText(0x54), QStringLiteral("Segment DP2,DP3,DP1,PG"));
    EXPECT_TRUE(frame->Used);
    const TExtUserPrmData* monitoring = file.ExtUserPrmData.FindByReference(5);
    ASSERT_NE(monitoring, nullptr);
    EXPECT_EQ(monitoring->Mask, 0x02);
    EXPECT_EQ(monitoring->ValueText(1), QStringLiteral("OFF"));

    EXPECT_TRUE(file.ModularStation);
    EXPECT_EQ(file.MaxModule, 1);
    EXPECT_EQ(file.ModulOffset, 1);
    EXPECT_EQ(file.MaxInputLen, 3);
    EXPECT_EQ(file.MaxOutputLen, 1);
    EXPECT_EQ(file.MaxDataLen, 4);
    // Entry 0 is the universal module that the reader puts in front of a modular station's
    // modules, so the modules of the file start at index 1.
    ASSERT_EQ(file.Modules.size(), 3u);
    EXPECT_TRUE(file.Modules[0]->Universal);
    EXPECT_EQ(file.Modules[1]->Name, QStringLiteral("DR-CfgData"));
    EXPECT_EQ(file.Modules[1]->OutputLength, 1);
    const TGSDModule& tsync = *file.Modules[2];
    EXPECT_EQ(tsync.Name, QStringLiteral("TSYNC-Diag-Module"));
    // 0xC0 announces a length byte for outputs followed by one for inputs. A length is stored less
    // one: 0x00 is one output byte, and 0x82 is 2 + 1 = 3 input bytes with the top bit asking for
    // consistency over the whole length.
    EXPECT_EQ(tsync.CfgText(), QStringLiteral("0xC0, 0x00, 0x82"));
    EXPECT_EQ(tsync.HeaderCount, 3);
    EXPECT_EQ(tsync.OutputLength, 1);
    EXPECT_EQ(tsync.InputLength, 3);
    EXPECT_EQ(tsync.InputConsistency, 1);
    EXPECT_TRUE(tsync.Continuations.empty());
    // One module of a single identifier gives one slot. The universal module does not add to it.
    EXPECT_EQ(file.SlotMax, 1);

    EXPECT_TRUE(file.DPV1Slave);
    EXPECT_EQ(file.C1MaxDataLen, 240);
    EXPECT_EQ(file.C1ResponseTimeout, 10000);
    EXPECT_EQ(file.AlarmMask, 0);
}

TEST(GSDRealFiles, TheOneModuleSlaveWithPlainUserParameterData)
{
    const TGSDFile file(GSDFixture(OneModuleFile));
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(file.VendorName, QStringLiteral("EUROTHERM Automation"));
    EXPECT_EQ(file.ModelName, QStringLiteral("TC Series Thyristor Unit"));
    EXPECT_EQ(file.Revision, QStringLiteral("TC series"));
    EXPECT_EQ(file.IdentNumber, 0x0536);
    EXPECT_EQ(file.SlaveFamily, 5);
    EXPECT_EQ(file.SlaveFamilyName(), QStringLiteral("Controllers"));
    EXPECT_EQ(file.MaxDiagDataLen, 16);
    EXPECT_TRUE(file.FreezeModeSupp);
    EXPECT_TRUE(file.SyncModeSupp);
    // A rate that the file does not support reads as response time 0, which is therefore not a
    // real time.
    EXPECT_FALSE(file.BaudSupp[gbr45k45]);
    EXPECT_EQ(file.GetMaxTsdr(gbr45k45), 0);
    EXPECT_EQ(file.GetMaxTsdr(gbr500k), 100);
    // These bytes come from the plain User_Prm_Data form. The slave is not DPV1, so no status bits
    // are added and byte 0 stays as written.
    EXPECT_EQ(file.UserPrmData, Bytes({0x00, 0x00, 0x11, 0x00, 0x15, 0x00, 0x17, 0x00, 0x18, 0x00, 0x19, 0x00, 0x1A}));
    EXPECT_EQ(file.UserPrmDataLen, 13);
    EXPECT_TRUE(file.ModularStation);
    EXPECT_EQ(file.MaxInputLen, 32);
    ASSERT_EQ(file.Modules.size(), 2u);
    const TGSDModule& tc = *file.Modules[1];
    EXPECT_EQ(tc.Name, QStringLiteral("TC"));
    // In 0x55 the low four bits are 5, one less than the count, and bit 6 selects words, so there
    // are 6 words or 12 bytes. Lengths are kept in bytes, and InputWord records the unit.
    EXPECT_EQ(tc.InputLength, 12) << "0x55: 6 input words";
    EXPECT_EQ(tc.InputWord, 1);
    ASSERT_EQ(tc.Continuations.size(), 1u);
    EXPECT_EQ(tc.Continuations[0]->OutputLength, 8) << "0x63: 4 output words";
    EXPECT_TRUE(tc.Continuations[0]->Continuation);
    // The bytes of a module line are cut into identifiers on reading, and GetAllCfgBytes has to
    // put them together again in their order in the file.
    EXPECT_EQ(tc.GetAllCfgBytes(), Bytes({0x55, 0x63}));
    // Slots are counted by identifiers and not by modules, so a module made of 0x55 and 0x63 takes
    // two.
    EXPECT_EQ(file.SlotMax, 2);
    EXPECT_FALSE(file.DPV1Slave);
}

TEST(GSDRealFiles, TheSmallModularSlaveWithBothFormsOfUserParameterData)
{
    const TGSDFile file(GSDFixture(SmallModularFile));
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(file.IdentNumber, 0x4224);
    EXPECT_EQ(file.SlaveFamily, 3);
    EXPECT_EQ(file.SubFamilies, QStringList({"Digital", "24V"}));
    EXPECT_EQ(file.MinSlaveIntervall, 10);
    // The constant line wins over User_Prm_Data; the bits at byte 3 keep
    // 0x42; DPV1 adds Fail_Safe.
    EXPECT_EQ(file.UserPrmData, Bytes({0x40, 0x00, 0x00, 0x42}));
    EXPECT_EQ(file.MaxUserPrmDataLen, 16);
    ASSERT_EQ(file.ExtUserPrmData.Count(), 2);
    const TExtUserPrmData& feature = file.ExtUserPrmData.Items(0);
    EXPECT_EQ(feature.Name, QStringLiteral("dummy feature 1"));
    // Mask 0x04 is bit 2 of the byte the definition is placed in. The byte keeps its other bits
    // when this one is written.
    EXPECT_EQ(feature.Mask, 0x04);
    EXPECT_EQ(feature.ValueText(1), QStringLiteral("enabled"));
    EXPECT_EQ(file.MaxModule, 32);
    // The modules of this file are single identifiers, so the slot maximum equals the 32 modules
    // allowed.
    EXPECT_EQ(file.SlotMax, 32);
    ASSERT_EQ(file.Modules.size(), 4u);
    EXPECT_EQ(file.Modules[1]->Name, QStringLiteral("fixed module"));
    EXPECT_EQ(file.Modules[2]->InputLength, 1);
    EXPECT_EQ(file.Modules[3]->OutputLength, 1);
    // A DPV1 slave without C1 keywords.
    EXPECT_EQ(file.C1MaxDataLen, 244);
    EXPECT_EQ(file.C1ResponseTimeout, 100);
}

TEST(GSDRealFiles, EveryValueReadStaysAsPinned)
{
    // The description of each real file as the reader gave it when the pins
    // were written (tests/fixtures/gsd/*.read.txt).
    for (const QString& name : {ModularStationFile, OneModuleFile, SmallModularFile}) {
        const TGSDFile file(GSDFixture(name));
        // The comparison covers the whole text, including line order. A wanted change in the
        // reader or in Describe therefore needs the pinned files written anew, after checking that
        // just the expected lines differ.
        const QString pinned = QString::fromUtf8(ReadFileBytes(GSDFixture(name + QStringLiteral(".read.txt"))));
        const QString described = Describe(file);
        EXPECT_EQ(described, pinned) << name.toStdString();
    }
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
}

// ---- Keywords ----

TEST(GSDKeywords, AKeywordAboveTheHeaderIsReportedMissing)
{
    // The keyword is put above the block that holds the header, and the one inside it is renamed
    // to X. The copy above the header is thus the last Vendor_Name left, and it must not be found.
    const QByteArray text = "; one\nVendor_Name=\"Above\"\n; three\n; four\n" + SlaveText().replace("Vendor_Name", "X");
    const auto file = ReadGSD(text);
    EXPECT_TRUE(file->VendorName.isEmpty());
    EXPECT_EQ(TestPrompt().Texts(), QStringList({Missing("Vendor_Name")}));
}

// The same number is given as hexadecimal and as decimal: 0x0B6A is 11 * 256 + 6 * 16 + 10 = 2922.
// Slave_Family holds the family number first, then sub families separated by '@'.
TEST(GSDKeywords, NumbersAndTextsOfTheDeviceKeywords)
{
    auto file = ReadGSD(SlaveText().replace("0x1234", "0x0B6A"));
    EXPECT_EQ(file->IdentNumber, 0x0B6A);
    file = ReadGSD(SlaveText().replace("0x1234", "2922"));
    EXPECT_EQ(file->IdentNumber, 2922);
    file = ReadGSD(SlaveText().replace("Test Slave", "Half;cut") + "Slave_Family=3@TdF@Lib\n");
    EXPECT_EQ(file->ModelName, QStringLiteral("Half")) << "a ';' inside quotes starts a comment";
    EXPECT_EQ(file->SlaveFamily, 3);
    EXPECT_EQ(file->SubFamilies, QStringList({"TdF", "Lib"}));
    EXPECT_TRUE(TestPrompt().Texts().isEmpty());
    // A number beyond 64 bits is no number.
    file = ReadGSD(SlaveText().replace("0x1234", "123456789012345678901234567890"));
    // The value that does not fit is reported with the message for a missing keyword and leaves
    // the ident number at 0, instead of being cut to its low bits.
    EXPECT_EQ(file->IdentNumber, 0);
    EXPECT_EQ(TestPrompt().Texts(), QStringList({Missing("Ident_Number")}));
}

// A value that is too large is lowered to 240, while a missing line is reported and replaced by 6.
// Reading goes on in both cases. The spaces around '=' in the first text are accepted.
TEST(GSDKeywords, MaxDiagDataLenIsAtMost240AndSixWhenMissing)
{
    auto file = ReadGSD(SlaveText().replace("Max_Diag_Data_Len=8", "Max_Diag_Data_Len = 250"));
    EXPECT_EQ(file->MaxDiagDataLen, 240);
    file = ReadGSD(SlaveText().replace("Max_Diag_Data_Len=8", ""));
    EXPECT_EQ(file->MaxDiagDataLen, 6);
    EXPECT_EQ(TestPrompt().Texts(), QStringList({Missing("Max_Diag_Data_Len")}));
}

// Without the header the reader stops before it judges the content. Protocol_Ident=1 would be
// refused in a file with a header, but here it raises no exception and no message, so a caller has
// to ask HasHeader.
TEST(GSDKeywords, AFileWithoutHeaderReadsNothingAndRaisesNothing)
{
    const auto file = ReadGSD("Vendor_Name=\"x\"\nProtocol_Ident=1\n");
    EXPECT_FALSE(file->HasHeader());
    EXPECT_TRUE(file->VendorName.isEmpty());
    EXPECT_EQ(file->IdentNumber, 0);
    EXPECT_TRUE(file->Modules.empty());
    EXPECT_TRUE(TestPrompt().Texts().isEmpty());
}

// Both Protocol_Ident and Station_Type must be 0. A missing Station_Type does not count as 0: it
// is first reported as missing, and then the file is refused like one with a wrong type.
TEST(GSDKeywords, OnlyDPSlavesAreRead)
{
    struct TCase
    {
        QByteArray Text;
        QStringList Messages;
    } cases[] = {
        {SlaveText().replace("Protocol_Ident=0", "Protocol_Ident=1"),
         {"/gsd/test.gsd\n\rNot a valid GSD File for a Profibus DP Slave"}},
        {SlaveText().replace("Station_Type=0", "Station_Type=1"),
         {"/gsd/test.gsd\n\rNot a valid GSD File for a Profibus DP Slave"}},
        {SlaveText().replace("Station_Type=0", ""),
         {Missing("Station_Type"), "/gsd/test.gsd\n\rNot a valid GSD File for a Profibus DP Slave"}},
    };
    for (const TCase& c : cases) {
        TestPrompt().Clear();
        EXPECT_THROW(ReadGSD(c.Text), EUserConfigError);
        // The lists are compared as a whole, so the order of the messages matters and an
        // additional one fails the test.
        EXPECT_EQ(TestPrompt().Texts(), c.Messages);
    }
}

// The constructor is called directly, as the path itself is under test. The message is compared up
// to "Cannot open file", leaving whatever follows it unpinned.
TEST(GSDKeywords, AFileThatCannotBeOpenedRaisesAfterItsMessage)
{
    EXPECT_THROW(TGSDFile(QStringLiteral("/no/such/folder/x.gsd")), Exception);
    ASSERT_EQ(TestPrompt().Texts().size(), 1);
    EXPECT_TRUE(TestPrompt().Texts()[0].startsWith(QStringLiteral("/no/such/folder/x.gsd\n\rCannot open file")));
}

// ---- User parameters ----

TEST(GSDUserParameters, PlainUserPrmDataMustHaveItsDeclaredLength)
{
    // The value is read from the hexadecimal prefix on, so the 5 in front of 0x10 does not become
    // a byte. One byte remains, which is what the declared length of 1 asks for.
    auto file = ReadGSD(SlaveText("User_Prm_Data_Len=1\nUser_Prm_Data=5, 0x10\n"));
    EXPECT_EQ(file->UserPrmData, Bytes({0x10})) << "the hexadecimal prefix switches the whole value";
    file = ReadGSD(SlaveText("User_Prm_Data_Len=3\nUser_Prm_Data=1,2,3\n"));
    EXPECT_EQ(file->UserPrmData, Bytes({1, 2, 3}));
    file = ReadGSD(SlaveText("User_Prm_Data=1,2,3\n"));
    EXPECT_TRUE(file->UserPrmData.isEmpty()) << "without User_Prm_Data_Len nothing is read";
    // Two bytes are as wrong as four when three are declared. Both raise the same message,
    // although its wording speaks of exceeding the length.
    for (const QByteArray& data : {QByteArray("1,2"), QByteArray("1,2,3,4")}) {
        TestPrompt().Clear();
        EXPECT_THROW(ReadGSD(SlaveText("User_Prm_Data_Len=3\nUser_Prm_Data=" + data + "\n")), EUserConfigError);
        EXPECT_EQ(TestPrompt().Texts(),
                  QStringList({EntryError("implied length of User_Prm_Data exceeds User_Prm_Data_Len.")}))
            << "one box only: the exception carries no message";
    }
}

// Constants are written first and the defaults of referenced definitions then go on top of them.
// Byte 0 starts as 0x0F; the area in bits 4 to 7 replaces the upper half with 3, which gives 0x3F.
TEST(GSDUserParameters, ConstantsAndReferencesBuildTheDataAndKeepItsDeclaredBytes)
{
    const auto file = ReadGSD(SlaveText("ExtUserPrmData=1 \"Area\"\n"
                                        "BitArea(4-7) 3 0-15\n"
                                        "EndExtUserPrmData\n"
                                        "ExtUserPrmData=2 \"Word\"\n"
                                        "Unsigned16 0x1234 0x0000-0xFFFF\n"
                                        "EndExtUserPrmData\n"
                                        "User_Prm_Data_Len=6\n"
                                        "Max_User_Prm_Data_Len=10\n"
                                        "Ext_User_Prm_Data_Const(0)=0x0F,0xAA\n"
                                        "Ext_User_Prm_Data_Ref(0)=1\n"
                                        "Ext_User_Prm_Data_Ref(7)=2\n"
                                        "Ext_User_Prm_Data_Ref(2)=9\n"
                                        "Module=\"M\" 0x10\n"
                                        "Ext_User_Prm_Data_Const(0)=0xEE\n"
                                        "EndModule\n"));
    // Bits 4-7 take 3, bits 0-3 stay; the declared six bytes stay after the
    // two constants; the word at 7 grows the data to nine bytes; the
    // reference without definition and the module's constant change nothing.
    EXPECT_EQ(file->UserPrmData, Bytes({0x3F, 0xAA, 0, 0, 0, 0, 0, 0x12, 0x34}));
    // The word at offset 7 takes bytes 7 and 8, high byte first, so the length becomes 7 + 2 = 9.
    // That is more than the declared 6 but within the maximum of 10, and the maximum is the limit
    // that counts here.
    EXPECT_EQ(file->UserPrmDataLen, 9);
    // The reference to the unknown definition 9 is left out of the list as well, so code that
    // walks the list finds a definition for both entries.
    EXPECT_EQ(file->UserPrmDataRefs.size(), 2u);
    EXPECT_TRUE(TestPrompt().Texts().isEmpty());
}

// An offset plus the size of what is written there may be at most 4 here. The two-byte cases start
// at 3 and would end at 5. The other offsets do not fit a signed 32-bit integer, and one has all
// 64 bits set, so they must be refused before being narrowed or used as an index.
TEST(GSDUserParameters, OffsetsFromTheFileAreCheckedAgainstTheMaximumBeforeWriting)
{
    struct TCase
    {
        QByteArray Lines;
        QString Message;
    } cases[] = {
        {"Ext_User_Prm_Data_Const(4000000000)=1\n", EntryError("Indicated length of User_Prm_Data exceeded.")},
        {"Ext_User_Prm_Data_Const(0xFFFFFFFFFFFFFFFF)=1\n", EntryError("Indicated length of User_Prm_Data exceeded.")},
        {"Ext_User_Prm_Data_Const(3)=1,2\n", EntryError("Indicated length of User_Prm_Data exceeded.")},
        {"ExtUserPrmData=7 \"W\"\nUnsigned16 0 0-9\nEndExtUserPrmData\nExt_User_Prm_Data_Ref(3)=7\n",
         EntryError("Indicated length of User_Prm_Data exceeded by Ext_User_Prm_Data_Ref 7.")},
    };
    for (const TCase& c : cases) {
        TestPrompt().Clear();
        EXPECT_THROW(ReadGSD(SlaveText("Max_User_Prm_Data_Len=4\n" + c.Lines)), EUserConfigError) << c.Lines.data();
        EXPECT_EQ(TestPrompt().Texts(), QStringList({c.Message})) << c.Lines.data();
    }
}

// A definition line is a type, a default, and then either a range or a list of values. Signed
// ranges are the delicate part: in "-10--5" the second minus separates and the third belongs to
// the 5, so the range is -10 to -5.
TEST(GSDUserParameters, DefinitionLines)
{
    struct TCase
    {
        const char* Line;
        const char* Type;
        int Size;
        bool Signed;
        // The bits of the byte that belong to the definition: Bit(5) gives 1 << 5 = 0x20 and
        // BitArea(0-3) gives 0x0F. The whole-byte and larger types have 0xFF.
        quint8 Mask;
        // The wide type is needed because both 0xFFFFFFFF of an Unsigned32 and negative limits
        // have to be held unchanged.
        qint64 Default, Minimum, Maximum;
        // Filled when the line gives a list, in the order of the file, and empty when it gives a
        // range. A single number is a list of one, so "5 7" allows just 7, and the default 5 is
        // kept although it lies outside.
        std::vector<qint64> Allowed;
    } cases[] = {
        {"Bit(5) 1 0-1", "BIT", 1, false, 0x20, 1, 0, 1, {}},
        {"BitArea(0-3) 1 0-15", "BITAREA", 1, false, 0x0F, 1, 0, 15, {}},
        {"UNSIGNED16 1000 0-65535", "UNSIGNED16", 2, false, 0xFF, 1000, 0, 65535, {}},
        {"Signed8 -7 -10--5", "SIGNED8", 1, true, 0xFF, -7, -10, -5, {}},
        {"Signed32 0 -100-100", "SIGNED32", 4, true, 0xFF, 0, -100, 100, {}},
        {"Unsigned8 2 8,1,4,2", "UNSIGNED8", 1, false, 0xFF, 2, 1, 8, {8, 1, 4, 2}},
        {"Unsigned8 0x10 0x00-0xFF", "UNSIGNED8", 1, false, 0xFF, 0x10, 0, 0xFF, {}},
        {"Unsigned8 5 7", "UNSIGNED8", 1, false, 0xFF, 5, 7, 7, {7}},
        // Each number of the default and the range by its own prefix.
        {"Unsigned16 0x4802 0-0xffff", "UNSIGNED16", 2, false, 0xFF, 0x4802, 0, 0xFFFF, {}},
        {"Unsigned32 100 0-0xFFFFFFFF", "UNSIGNED32", 4, false, 0xFF, 100, 0, 0xFFFFFFFF, {}},
        {"Unsigned8 10 0x00-100", "UNSIGNED8", 1, false, 0xFF, 10, 0, 100, {}},
        {"Signed16 -0x10 -0x100-0x100", "SIGNED16", 2, true, 0xFF, -16, -256, 256, {}},
        {"Unsigned8 0 0,0x10,0x20", "UNSIGNED8", 1, false, 0xFF, 0, 0, 0x20, {0, 0x10, 0x20}},
        // A plainly hexadecimal list reads as it always did.
        {"BitArea(0-7) 0x54 0x5b,0x54,0x41,0x2e,0x1b",
         "BITAREA",
         1,
         false,
         0xFF,
         0x54,
         0x1B,
         0x5B,
         {0x5B, 0x54, 0x41, 0x2E, 0x1B}},
    };
    for (const TCase& c : cases) {
        const auto file = ReadGSD(SlaveText("ExtUserPrmData=4 \"P\"\n" + QByteArray(c.Line) + "\nEndExtUserPrmData\n"));
        ASSERT_EQ(file->ExtUserPrmData.Count(), 1) << c.Line;
        const TExtUserPrmData& d = file->ExtUserPrmData.Items(0);
        EXPECT_EQ(d.Reference, 4);
        // The type name is kept in capitals however the file spells it, so Signed8 is expected as
        // SIGNED8.
        EXPECT_EQ(d.TypeName, QLatin1String(c.Type)) << c.Line;
        EXPECT_EQ(d.Size, c.Size) << c.Line;
        EXPECT_EQ(d.Signed, c.Signed) << c.Line;
        EXPECT_EQ(d.Mask, c.Mask) << c.Line;
        EXPECT_EQ(d.Default, c.Default) << c.Line;
        EXPECT_EQ(d.Minimum, c.Minimum) << c.Line;
        EXPECT_EQ(d.Maximum, c.Maximum) << c.Line;
        EXPECT_EQ(d.AllowedValues, c.Allowed) << c.Line;
    }
}

// Definition 1 names no table and gets table 0. Definition 2 names table 2 and gets that.
// Definition 3 names table 5, which does not exist, and stays without a table instead of falling
// back to table 0.
TEST(GSDUserParameters, PrmTextTablesBindByReferenceAndTableZeroServesDefinitionsWithoutOne)
{
    const auto file = ReadGSD(SlaveText("PrmText=0\nText(0)=\"zero\"\nText(1)=\"\"\nText=\"no number\"\nEndPrmText\n"
                                        "PrmText=2\nText(0x1b)=\"hex\"\nEndPrmText\n"
                                        "ExtUserPrmData=1 \"A\"\nBit(0) 0 0-1\nEndExtUserPrmData\n"
                                        "ExtUserPrmData=2 \"B\"\nUnsigned8 27 0-255\nPrm_Text_Ref=2\n"
                                        "EndExtUserPrmData\n"
                                        "ExtUserPrmData=3 \"C\"\nUnsigned8 0 0-255\nPrm_Text_Ref=5\n"
                                        "EndExtUserPrmData\n"));
    ASSERT_EQ(file->PrmTexts.size(), 2u);
    EXPECT_EQ(file->PrmTexts[0].Items.size(), 1u) << "items without text or number are skipped";
    const TExtUserPrmDataList& list = file->ExtUserPrmData;
    // The addresses are compared, so the definition must point to the very table in the vector and
    // not to a copy. Index 1 holds the table numbered 2, since the vector follows the file and not
    // the table numbers.
    EXPECT_EQ(list.FindByReference(1)->PrmText, &file->PrmTexts[0]);
    EXPECT_EQ(list.FindByReference(2)->PrmText, &file->PrmTexts[1]);
    EXPECT_EQ(list.FindByReference(2)->ValueText(0x1B), QStringLiteral("hex"));
    // A bound table without a text for the value gives this error text. Without any table the
    // number itself is shown, as for definition 3 below.
    EXPECT_EQ(list.FindByReference(2)->ValueText(5), QStringLiteral("GSD ERROR"));
    EXPECT_EQ(list.FindByReference(3)->PrmText, nullptr);
    EXPECT_EQ(list.FindByReference(3)->ValueText(5), QStringLiteral("5"));
    EXPECT_EQ(list.FindByReference(9), nullptr);
}

// 129 and 385 are chosen because they differ by 256. Kept in a single byte, 385 would become 129,
// and the two definitions, their text tables and their references would be mixed up.
TEST(GSDUserParameters, ReferenceNumbersBeyondAByteFindTheirOwnDefinitions)
{
    const TGSDFile file(GSDFixture(QStringLiteral("high_reference_numbers.gsd")));
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    struct TCase
    {
        qint64 Reference;
        const char* Name;
        qint64 Default, Minimum, Maximum;
        qint64 PrmText; // the number of the bound table; -1 for none
        const char* DefaultText;
    } cases[] = {
        {1, "Parameter 1", 17, 0, 255, -1, "17"},
        {129, "Parameter 129", 1, 0, 1, 129, "On (129)"},
        {385, "Parameter 385", 0x4802, 0, 0xFFFF, 385, "Running (385)"},
    };
    for (const TCase& c : cases) {
        const TExtUserPrmData* definition = file.ExtUserPrmData.FindByReference(c.Reference);
        ASSERT_NE(definition, nullptr) << c.Reference;
        EXPECT_EQ(definition->Reference, c.Reference);
        EXPECT_EQ(definition->Name, QLatin1String(c.Name));
        EXPECT_EQ(definition->Default, c.Default) << c.Name;
        EXPECT_EQ(definition->Minimum, c.Minimum) << c.Name;
        EXPECT_EQ(definition->Maximum, c.Maximum) << c.Name;
        // Compares the number of the bound table, not its place in the list, so a table bound to
        // the wrong one of 129 and 385 shows directly. A definition without a table counts as -1.
        EXPECT_EQ(definition->PrmText != nullptr ? definition->PrmText->Reference : -1, c.PrmText) << c.Name;
        EXPECT_EQ(definition->ValueText(definition->Default), QLatin1String(c.DefaultText)) << c.Name;
        EXPECT_TRUE(definition->Used) << c.Name;
    }
    // The first search must find the definition that really has number 129. The second asks for
    // 641, which shares its low byte with 385 and 129 and must still find nothing.
    EXPECT_EQ(file.ExtUserPrmData.FindByReference(385 - 256)->Name, QStringLiteral("Parameter 129"));
    EXPECT_EQ(file.ExtUserPrmData.FindByReference(385 + 256), nullptr);

    // Slave level: the byte of 1, the bit of 129, the word of 385.
    EXPECT_EQ(file.UserPrmData, Bytes({0x11, 0x01, 0x48, 0x02}));
    EXPECT_EQ(References(file.UserPrmDataRefs), QStringLiteral("1@0 129@1 385@2"));
    ASSERT_EQ(file.Modules.size(), 2u);
    const TGSDModule& module = *file.Modules[1];
    // The module places the same three definitions in a different order, so its bytes must follow
    // its own references and not those of the slave.
    EXPECT_EQ(module.PrmBytes, Bytes({0x48, 0x02, 0x01, 0x11}));
    EXPECT_EQ(References(module.PrmRefs), QStringLiteral("385@0 129@2 1@3"));
}

// ---- Modules ----

TEST(GSDModules, IdentifierFormats)
{
    struct TCase
    {
        QByteArray Bytes;
        // Lengths are in bytes. Consistency and the word flag are -1 when the identifier has no
        // data in that direction, which tells a missing input or output from one whose flag is 0.
        int Total, Header, Manufacturer, Input, Output, InputConsistency, OutputWord;
    } cases[] = {
        {Bytes({0x13}), 1, 1, 0, 4, 0, 0, -1},
        {Bytes({0x23}), 1, 1, 0, 0, 4, -1, 0},
        {Bytes({0xF1}), 1, 1, 0, 4, 4, 1, 1},
        {Bytes({0x00}), 1, 1, 0, 0, 0, -1, -1},
        {Bytes({0x42, 0x07, 0x01}), 2, 2, 0, 8, 0, 0, -1},
        {Bytes({0xC0, 0x00, 0x82}), 3, 3, 0, 3, 1, 1, 0},
        {Bytes({0x81, 0x41, 0xAA}), 3, 2, 1, 0, 4, -1, 1},
        {Bytes({0x4F, 0x00}), 2, 2, 0, 1, 0, 0, -1},
        {Bytes({0x40}), 1, 1, 0, 0, 0, -1, -1},
    };
    for (const TCase& c : cases) {
        // Parse takes one identifier from the front and leaves the rest. 0x42 announces one input
        // length byte and two manufacturer bytes, but just one byte is left after the length, so
        // none is taken and the total is 2 of 3. In 0x81, 0x41, 0xAA the single announced byte is
        // there, so the total is 2 + 1 = 3. A lone 0x40 lacks its length byte and gives no data.
        const auto id = TGSDModule::Parse(c.Bytes, 0);
        const QString label = id->CfgText();
        EXPECT_EQ(id->TotalCount, c.Total) << label.toStdString();
        EXPECT_EQ(id->Bytes, c.Bytes.left(c.Total)) << label.toStdString();
        EXPECT_EQ(id->HeaderCount, c.Header) << label.toStdString();
        EXPECT_EQ(id->ManufacturerCount, c.Manufacturer) << label.toStdString();
        EXPECT_EQ(id->InputLength, c.Input) << label.toStdString();
        EXPECT_EQ(id->OutputLength, c.Output) << label.toStdString();
        EXPECT_EQ(id->InputConsistency, c.InputConsistency) << label.toStdString();
        EXPECT_EQ(id->OutputWord, c.OutputWord) << label.toStdString();
    }
}

// Bytes left over after the first identifier become continuations, which get the module's name
// too. No byte may get lost in the cut.
TEST(GSDModules, TheBytesOfAModuleLineAreCutIntoTheModuleAndItsContinuations)
{
    auto module = TGSDModule::FromConfigBytes(Bytes({0x13, 0x23}), nullptr, QStringLiteral("M"));
    EXPECT_EQ(module->InputLength, 4);
    ASSERT_EQ(module->Continuations.size(), 1u);
    EXPECT_EQ(module->Continuations[0]->OutputLength, 4);
    EXPECT_EQ(module->Continuations[0]->Name, QStringLiteral("M"));
    // GetAllCfgBytes works from the first identifier of a module. A continuation answers with
    // nothing, so adding up the results of all identifiers does not count bytes twice.
    EXPECT_TRUE(module->Continuations[0]->GetAllCfgBytes().isEmpty());
    EXPECT_EQ(module->CfgText(), QStringLiteral("0x13"));

    module = TGSDModule::FromConfigBytes(Bytes({0x42, 0x07, 0x01}), nullptr, QStringLiteral("S"));
    EXPECT_EQ(module->Bytes, Bytes({0x42, 0x07}));
    EXPECT_EQ(module->InputLength, 8) << "the announced manufacturer bytes do not fit";
    ASSERT_EQ(module->Continuations.size(), 1u);
    // The byte that could not be taken as manufacturer data becomes an identifier of its own. It
    // describes neither input nor output, and so it adds nothing to the lengths.
    EXPECT_EQ(module->Continuations[0]->Bytes, Bytes({0x01}));
    EXPECT_EQ(module->Continuations[0]->InputLength + module->Continuations[0]->OutputLength, 0);
    EXPECT_EQ(module->GetAllCfgBytes(), Bytes({0x42, 0x07, 0x01}));
}

// Module B has a name but no configuration bytes. Reading stops there without an error, so C is
// missing although its own line is complete.
TEST(GSDModules, AModuleLineWithoutBytesEndsTheModules)
{
    const auto file = ReadGSD(SlaveText("Modular_Station=1\nMax_Module=4\nMax_Input_Len=8\nMax_Output_Len=8\n"
                                        "Max_Data_Len=16\n"
                                        "Module=\"A\" 0x10\nEndModule\n"
                                        "Module=\"B\"\nEndModule\n"
                                        "Module=\"C\" 0x20\nEndModule\n"));
    ASSERT_EQ(file->Modules.size(), 2u);
    EXPECT_EQ(file->Modules[0]->Name, QStringLiteral("Universal Module"));
    EXPECT_EQ(file->Modules[1]->Name, QStringLiteral("A"));
}

TEST(GSDModules, EveryConfigurationByteOfAModuleLineIsRead)
{
    const TGSDFile file(GSDFixture(QStringLiteral("oversized_module.gsd")));
    EXPECT_TRUE(TestPrompt().Texts().isEmpty()) << TestPrompt().Texts().join(u'\n').toStdString();
    ASSERT_EQ(file.Modules.size(), 4u);
    EXPECT_EQ(file.Modules[1]->Name, QStringLiteral("Before"));
    EXPECT_EQ(file.Modules[1]->GetAllCfgBytes(), Bytes({0x10}));
    EXPECT_EQ(file.Modules[3]->Name, QStringLiteral("After"));
    EXPECT_EQ(file.Modules[3]->GetAllCfgBytes(), Bytes({0x20}));

    // The line holds 20 identifiers of 15 bytes, 300 in all. In each of them 0x4D announces an
    // input length byte and 13 manufacturer bytes, and the length 0x00 stands for one input byte.
    const TGSDModule& oversized = *file.Modules[2];
    EXPECT_EQ(oversized.Name, QStringLiteral("Oversized"));
    EXPECT_EQ(oversized.GetAllCfgBytes().size(), 300);
    ASSERT_EQ(oversized.IdentifierCount(), 20);
    EXPECT_EQ(oversized.AllInputLength(), 20);
    for (int i = 0; i < 20; ++i) {
        // The module object is itself the first identifier, and its continuations hold the rest,
        // so identifier i is found at index i - 1. The manufacturer bytes are filled with i, which
        // would reveal identifiers that were swapped or cut at the wrong place.
        const TGSDModule& id = i == 0 ? oversized : *oversized.Continuations[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(id.Bytes, Bytes({0x4D, 0x00}) + QByteArray(13, static_cast<char>(i))) << i;
        EXPECT_EQ(id.InputLength, 1) << i;
    }
    EXPECT_EQ(file.SlotMax, 80) << "Max_Module 4 x 20 identifiers";

    // A compact station's slot maximum stays within a slave record.
    QByteArray bytes = "0x10";
    for (int i = 1; i < 300; ++i)
        bytes += ",0x10";
    const auto compact = ReadGSD(SlaveText("Module=\"Many\" " + bytes + "\nEndModule\n"));
    ASSERT_EQ(compact->Modules.size(), 1u);
    EXPECT_EQ(compact->Modules[0]->IdentifierCount(), 300);
    EXPECT_EQ(compact->SlotMax, 244);
}

TEST(GSDModules, ModuleBodiesAndContinuedModuleLines)
{
    // A backslash at the end of a line joins the next one to it, so the first module has the three
    // bytes 0x13, 0x23 and 0x10, each an identifier of its own.
    const auto file = ReadGSD(SlaveText("ExtUserPrmData=1 \"W\"\nUnsigned16 0x0102 0-0xFFFF\nEndExtUserPrmData\n"
                                        "Module=\"Long\" 0x13,\\\n 0x23,\\\n 0x10\n"
                                        "Ext_User_Prm_Data_Const(0)=0xAA,0xBB\n"
                                        "Ext_Module_Prm_Data_Len=3\n"
                                        "Ext_User_Prm_Data_Const(1)=0x11,0x22,0x33\n"
                                        "Ext_User_Prm_Data_Ref(2)=1\n"
                                        "EndModule\n"
                                        "Module=\"Second\" 0x20\nEndModule\n"));
    ASSERT_EQ(file->Modules.size(), 1u) << "a compact station keeps its first module";
    const TGSDModule& module = *file->Modules[0];
    EXPECT_EQ(module.IdentifierCount(), 3);
    EXPECT_EQ(module.ExtModulePrmDataLen, 3);
    // Constants before the length line are dropped, those beyond it too; the
    // reference writes the byte of the word that fits.
    EXPECT_EQ(module.PrmBytes, Bytes({0x00, 0x11, 0x01}));
    EXPECT_EQ(file->MaxModule, 1);
    // One module with three identifiers gives three slots, although the file has no Max_Module
    // line.
    EXPECT_EQ(file->SlotMax, 3);
}

// The slot maximum is Max_Module times the identifiers of the longest module, at most 244. So 100
// * 3 = 300 is lowered to 244, and 3 * 2 gives 6 although the other module has one identifier.
// Without modules in the file one identifier is assumed, and without Max_Module the result is 0
// with a message.
TEST(GSDModules, SlotMaximumOfModularStations)
{
    struct TCase
    {
        QByteArray Lines;
        int SlotMax;
        QStringList Messages;
    } cases[] = {
        {"Max_Module=100\nModule=\"Three\" 0x10,0x20,0x30\nEndModule\n", 244, {}},
        {"Max_Module=3\nModule=\"Two\" 0x10,0x20\nEndModule\nModule=\"One\" 0x10\nEndModule\n", 6, {}},
        {"Max_Module=3\n", 3, {}},
        {"", 0, {Missing("Max_Module")}},
    };
    for (const TCase& c : cases) {
        TestPrompt().Clear();
        const auto file =
            ReadGSD(SlaveText("Modular_Station=1\nMax_Input_Len=8\nMax_Output_Len=8\nMax_Data_Len=16\n" + c.Lines));
        EXPECT_EQ(file->SlotMax, c.SlotMax) << c.Lines.data();
        EXPECT_EQ(TestPrompt().Texts(), c.Messages) << c.Lines.data();
    }
}

// A module that has a name is searched by that name alone, and the bytes decide just for one
// without a name. Pointers are compared, so the result must be the file's own module object and
// not an equal copy.
TEST(GSDModules, FindModuleByNameOrElseByBytes)
{
    const auto file = std::make_unique<TGSDFile>(GSDFixture(SmallModularFile));
    const auto named = TGSDModule::FromConfigBytes(Bytes({0x7F}), nullptr, QStringLiteral("dummy output module"));
    EXPECT_EQ(file->FindModule(*named), file->Modules[3].get()) << "the name wins over the bytes";
    const auto unnamed = TGSDModule::Parse(Bytes({0x10}), 0);
    EXPECT_EQ(file->FindModule(*unnamed), file->Modules[2].get());
    // The bytes would match the input module, but the name differs in case. The expected null
    // shows that the name is compared exactly and that a failed name search does not go on to the
    // bytes.
    const auto wrongCase = TGSDModule::FromConfigBytes(Bytes({0x10}), nullptr, QStringLiteral("Dummy Input Module"));
    EXPECT_EQ(file->FindModule(*wrongCase), nullptr);
}

// ---- DPV1 ----

TEST(GSDDPV1, RequiredAlarmsNeedAnAlarmMode)
{
    auto file = ReadGSD(SlaveText("DPV1_Slave=1\nFail_Safe=1\nProcess_Alarm_required=1\nUpdate_Alarm_required=1\n"
                                  "Alarm_Sequence_Mode_Count=4\n"));
    // Each of the two required alarms sets one bit, and 0x40 + 0x04 gives 0x44.
    EXPECT_EQ(file->AlarmMask, 0x44);
    // SlaveText has no parameter data here, so the three DPV1 status bytes make up all of it. Byte
    // 0 carries the Fail_Safe bit 0x40, and byte 1 repeats the alarm mask.
    EXPECT_EQ(file->UserPrmData, Bytes({0x40, 0x44, 0x01}));
    EXPECT_EQ(file->UserPrmDataLen, 3);

    // The status alarm is required, but neither a type mode nor a sequence count is given, so the
    // slave could not be told how to send alarms and the file is refused. The case above passes
    // because it states a count of 4.
    EXPECT_THROW(ReadGSD(SlaveText("DPV1_Slave=1\nStatus_Alarm_required=1\n")), EUserConfigError);
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList({"/gsd/test.gsd\n\rGS* File inconsistent in Keywords:\n\rAlarm_Type_Mode_supp = 0 and "
                           "Alarm_Sequence_Mode_Count = 0 with supported alarms."}));
}

// The text follows the highest rate marked as supported: with 9.6 and 500 set it names 500. A file
// that supports no rate gives the text ERROR and still reads without an exception.
TEST(GSDBaudRates, HighestSupportedRateText)
{
    EXPECT_EQ(ReadGSD(SlaveText())->HighestBaudRateText(), QStringLiteral("ERROR"));
    EXPECT_EQ(ReadGSD(SlaveText("9.6_supp=1\n500_supp=1\n"))->HighestBaudRateText(), QStringLiteral("500 Kbit/sec"));
    EXPECT_EQ(ReadGSD(SlaveText("45.45_supp=1\n"))->HighestBaudRateText(), QStringLiteral("45.45 Kbit/sec"));
}

} // namespace
