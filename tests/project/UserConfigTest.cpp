// Configuration images: construction, entries, records, page and editing.
#include "ImageTestSupport.h"

#include "TableTestSupport.h"
#include "common/ScriptedPrompt.h"
#include "foundation/services/Hourglass.h"
#include "foundation/settings/ConfigDBObject.h"

#include <gtest/gtest.h>

using namespace tarvix::test;

namespace {

// The image that several fixture files hold under type 5: a header of six words, with the count 2
// second and the type 5 last, then two entries of two words each.
const QList<quint16> FixtureImage = {0xA001, 0x0002, 0, 0, 0, 0x0005, 0x1234, 0x5678, 0x9ABC, 0xDEF0};

TEST(ProtocolTypes, CodesAndNamesByNumber)
{
    struct TCase
    {
        int Number;
        const char* Code;
        const char* Name;
    } cases[] = {
        {0, "COMLI", "Comli"},
        {3, "DF1", "DF1 (Allen Bradley)"},
        {5, "ETH_TCP_IT_IP", "Ethernet (ModbusTCP, EthernetIP, IT)"},
        {8, "HMS_GENERIC", "Generic"},
        {12, "PROFIBUS_MSTR", "Profibus Master"},
    };
    // Both lists are indexed by the same number, so a type added to one of them alone has to fail
    // here.
    ASSERT_EQ(ProtocolTypeCodes().size(), ProtocolTypeCount);
    ASSERT_EQ(ProtocolTypeNames().size(), ProtocolTypeCount);
    for (const TCase& c : cases) {
        EXPECT_EQ(ProtocolTypeCodes()[c.Number], QLatin1String(c.Code));
        EXPECT_EQ(ProtocolTypeName(c.Number), QLatin1String(c.Name));
    }
    // One past the last number and a negative one: the lookup checks both ends and gives a fixed
    // name instead of an index error.
    EXPECT_EQ(ProtocolTypeName(13), QStringLiteral("Unknown Protocol Type"));
    EXPECT_EQ(ProtocolTypeName(-1), QStringLiteral("Unknown Protocol Type"));
}

TEST(InterfaceObjects, NeverCountReferencesNorAnswerInterfaces)
{
    TIObject object;
    // Set to something other than null beforehand, so that the clearing by QueryInterface can be
    // seen.
    void* answer = &object;
    EXPECT_EQ(object.QueryInterface(QUuid::createUuid(), &answer), -1);
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(object.AddRef(), -1);
    // The object stands on the stack, so Release must not delete it; its lifetime is up to its
    // owner alone.
    EXPECT_EQ(object.Release(), -1);
}

class UserConfig : public TImageTest
{
protected:
    // The type comes before the unit word here, and both make up the record's key. With its eight
    // bytes of key and length the record takes 28 bytes.
    QByteArray FixtureRecord() const { return RecordBytes(5, 0x0203, FixtureImage); }
};

TEST_F(UserConfig, NewImageCreatesItsFileAndTakesItsSettingsFromTheUnit)
{
    const QString settings = Folder.Path(QStringLiteral("Tarvix.cpf"));
    // The settings know only the 240G section, so the 240C case has to fall back on the default
    // name.
    WriteFileBytes(settings, "[240G]\r\nConfigName=Modbus Gateway Config\r\n");
    SetConfigDB(std::make_unique<TConfigDB>(settings));
    struct TCase
    {
        const char* Section;
        bool Is240G;
        const char* Name;
        const char* Erase;
    } cases[] = {
        {"240G", true, "Modbus Gateway Config", "er"},
        {"240C", false, "Fieldbus Config", "e"}, // no ConfigName: the default
    };
    for (const TCase& c : cases) {
        // The first case leaves a file behind; it is removed so that the second image has to
        // create its own too.
        QFile::remove(Folder.Path());
        Unit.Section = QLatin1String(c.Section);
        Unit.Model240G = c.Is240G;
        TTestImage image(&Unit, 7);
        EXPECT_EQ(image.GetName(), QLatin1String(c.Name));
        EXPECT_EQ(image.GetEraseCommand(), QLatin1String(c.Erase));
        EXPECT_EQ(image.GetUploadCommand(), QStringLiteral("u"));
        EXPECT_EQ(image.GetReadCommand(), 'r');
        EXPECT_EQ(image.GetBaseAddress(), 0x4000);
        EXPECT_EQ(image.GetUnitWord(), 0x0203);
        EXPECT_EQ(image.GetFileName(), Folder.Path());
        EXPECT_TRUE(QFileInfo::exists(Folder.Path()));
        EXPECT_TRUE(image.IsModified()); // no record yet: written at the next save
        // Without this the image would write its record when it is freed at the end of the pass.
        image.SetModified(false);
    }
    FreeAllConfigDBs();

    // The last argument asks for a bare image: it takes the unit word, but has no entry list,
    // name, file or commands.
    TTestImage bare(&Unit, 7, true, true);
    EXPECT_EQ(bare.GetEntries(), nullptr);
    EXPECT_TRUE(bare.GetName().isEmpty());
    EXPECT_TRUE(bare.GetFileName().isEmpty());
    EXPECT_TRUE(bare.GetEraseCommand().isEmpty());
    EXPECT_EQ(bare.GetUnitWord(), 0x0203);
    // There is no list to append to, and this is reported as an exception rather than by using the
    // null pointer.
    EXPECT_THROW(bare.AppendEntry(), EUserConfigError);
}

TEST_F(UserConfig, LoadsItsRecordAndRewritesItAtTheEndWhenFreed)
{
    Folder.CopyFixture(QStringLiteral("usercfg_mixed.bin"));
    const QByteArray before = Folder.Bytes();
    {
        // The inner scope matters: loading marks the image as modified, and it is the destructor
        // that writes it back before the file is compared.
        TTestImage image(&Unit, 5);
        ASSERT_EQ(image.GetCount(), 2);
        EXPECT_EQ(image.GetImageWords(), FixtureImage);
        EXPECT_EQ(image.GetEntries()->Count(), 2);
        EXPECT_EQ(image.GetEntry(1)->GetWord(0), 0x9ABC);
        EXPECT_EQ(image.GetEntry(1)->GetIndex(), 1);
        // Each of the two entries is marked once on loading; the matching unmarking is checked
        // after the image is gone.
        EXPECT_EQ(EntryLog().Marked, 2);
        EXPECT_TRUE(image.IsModified()); // a loaded image is written back
        EXPECT_EQ(image.GetImageSize(), 12 + 2 * 4);
    }
    const qsizetype at = before.indexOf(FixtureRecord());
    // The record must be found, and not as the first in the file, so that there is something in
    // front of it that must survive.
    ASSERT_GT(at, 0);
    QByteArray expected = before;
    // The old record is cut out and the new one goes to the end, with identical content; the other
    // records keep their order.
    expected.remove(at, FixtureRecord().size());
    EXPECT_EQ(Folder.Bytes(), expected + FixtureRecord());
    EXPECT_EQ(EntryLog().Unmarked, 2);
}

TEST_F(UserConfig, ImageWithoutRecordIsWrittenAtTheNextSave)
{
    Folder.CopyFixture(QStringLiteral("abc.bin"));
    // Counts the change notices: a save that writes gives one, a save with nothing to do gives
    // none.
    TChangeCounter changes;
    TTestImage image(&Unit, 9);
    EXPECT_EQ(image.GetCount(), 0);
    const int first = image.AppendEntry();
    image.GetEntry(first)->SetWord(0, 0x0102);
    image.GetEntry(first)->SetWord(1, 0x0304);
    image.SaveToFile();
    EXPECT_FALSE(image.IsModified());
    EXPECT_EQ(changes.Count(), 1);
    // The existing records stay byte for byte as they were, and the new one follows them.
    EXPECT_EQ(Folder.Bytes(), ReadFileBytes(FixturePath(QStringLiteral("images/abc.bin"))) +
                                  RecordBytes(9, 0x0203, {0xA001, 1, 0, 0, 0, 9, 0x0102, 0x0304}));
    image.SaveToFile(); // unchanged: nothing happens
    EXPECT_EQ(changes.Count(), 1);
}

TEST_F(UserConfig, ASaveIntoAFileThatEndsInsideARecordIsRefused)
{
    // The file's last record lacks exactly the bytes that the record of an
    // image without entries takes: appended, the record would fill it, the
    // file would add up and the image would never be found again.
    Folder.CopyFixture(QStringLiteral("ab_d_payload_missing.bin"));
    const QByteArray before = Folder.Bytes();
    {
        TTestImage image(&Unit, 5);
        // A record with 12 bytes of image and 8 of key and length takes 20 bytes, exactly what the
        // damaged file lacks.
        ASSERT_EQ(image.GetImageSize(), 20 - 8);
        try {
            image.SaveToFile();
            FAIL() << "saved";
        } catch (const EBinFileDamaged& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("is damaged"))) << e.what();
            // The offset tells where in the file the damaged record is, as its key alone would not
            // help to find it.
            EXPECT_TRUE(e.Message().contains(QStringLiteral("offset 26"))) << e.what();
        }
        EXPECT_TRUE(image.IsModified()); // still to be saved
        EXPECT_EQ(Folder.Bytes(), before);
        // The image is still modified after the refused save, so its destructor would try again;
        // clearing the flag prevents that.
        image.SetModified(false);
    }
    EXPECT_EQ(Folder.Bytes(), before);
}

TEST_F(UserConfig, ASaveReplacesEveryRecordOfItsKey)
{
    // Two records with the image's key: the first is loaded, and after the
    // save the next load finds what was saved, not the second.
    Folder.CopyFixture(QStringLiteral("image_twice.bin"));
    // A record with another key in the same file, which the save must leave alone.
    const QByteArray b = RecordBytes(2, 5, {0x3333, 0x4444, 0x5555});
    const QList<quint16> saved = {0xA001, 1, 0, 0, 0, 5, 0x9ABC, 0xDEF0};
    {
        TTestImage image(&Unit, 5);
        ASSERT_EQ(image.GetImageWords(), FixtureImage);
        // Makes the saved image differ from both stored ones in its count, so that the later load
        // shows which record it found.
        image.DeleteEntry(0);
        image.SaveToFile();
    }
    // Both old records are gone, not just the one that was loaded; the saved one stands at the
    // end.
    EXPECT_EQ(Folder.Bytes(), b + RecordBytes(5, 0x0203, saved));
    TTestImage again(&Unit, 5);
    EXPECT_EQ(again.GetImageWords(), saved);
    // Two records with one key are no damage to the user: neither loading nor saving shows a
    // message.
    EXPECT_TRUE(TestPrompt().Texts().isEmpty());
}

TEST_F(UserConfig, EntriesKeepTheCountWordIndicesAndWordsInStep)
{
    TTestImage image(&Unit, 5);
    for (quint16 i = 0; i < 3; ++i) {
        const int index = image.AppendEntry();
        EXPECT_EQ(index, i);
        // The count word in the header follows each append at once, not only at the next save.
        EXPECT_EQ(image.HeaderWord(1), i + 1);
        image.GetEntry(index)->SetWord(0, static_cast<quint16>(0x1100 * (i + 1)));
        image.GetEntry(index)->SetWord(1, static_cast<quint16>(i));
    }
    image.DeleteEntry(1);
    EXPECT_EQ(image.GetCount(), 2);
    EXPECT_EQ(image.HeaderWord(1), 2);
    // The former third entry has moved up, and its own index has gone from 2 to 1 with it.
    EXPECT_EQ(image.GetEntry(1)->GetIndex(), 1);
    // The six header words are skipped. What remains is the first and the third entry, so the
    // words of the deleted one left together with it.
    EXPECT_EQ(image.GetImageWords().mid(6), (QList<quint16>{0x1100, 0, 0x3300, 2}));
    EXPECT_EQ(EntryLog().Unmarked, 1);
    // The index equal to the count is already out of range, for entries as for the two words of an
    // entry.
    EXPECT_THROW(image.GetEntry(2), EListError);
    EXPECT_THROW(image.GetEntry(0)->GetWord(2), EListError);
    EXPECT_THROW(image.DeleteEntry(5), EListError);

    image.DeleteAllEntries();
    EXPECT_EQ(image.GetCount(), 0);
    EXPECT_EQ(image.HeaderWord(1), 0);
    EXPECT_EQ(image.GetEntries()->Count(), 0);
}

TEST_F(UserConfig, EntryBytesStandLowByteFirstInEachWord)
{
    TTestImage image(&Unit, 5);
    TUserConfigEntry* entry = image.GetEntry(image.AppendEntry());
    entry->SetWord(0, 0x1234);
    entry->SetWord(1, 0xABCD);
    EXPECT_EQ(entry->GetByte(0), 0x34);
    EXPECT_EQ(entry->GetByte(1), 0x12);
    // Word 0x1234 gives 34, 12 and word 0xABCD gives CD, AB: byte n belongs to word n / 2, and
    // even numbers are the low bytes.
    EXPECT_EQ(entry->GetBytes(), QByteArray::fromHex("3412cdab"));
    // Bytes 3 and 2 are the high and the low byte of word 1, so they make 0x9901 together, and
    // setting one must leave the other alone.
    entry->SetByte(3, 0x99);
    entry->SetByte(2, 0x01);
    EXPECT_EQ(entry->GetWord(1), 0x9901);
    EXPECT_THROW(entry->GetByte(4), EListError);
    // The record holds the words high byte first.
    QStringList records;
    image.BuildSRecordList(records);
    // Record 0 is the header, so record 1 is the first entry. Its text shows that the byte order
    // of GetBytes is not that of the records.
    EXPECT_TRUE(records[1].contains(QStringLiteral("12349901"))) << records[1].toStdString();
}

// The cases are damaged in their content or in their framing: a count that does not match the
// words, a part of a header or of a word, or a length the file cannot satisfy. All of them must
// end in an empty image, one message and an untouched file.
TEST_F(UserConfig, ARecordThatDoesNotAddUpIsReportedAndKept)
{
    struct TCase
    {
        const char* What;
        QByteArray Record;
    } cases[] = {
        {"count says 3, two entries stored", RecordBytes(5, 0x0203, {0xA001, 3, 0, 0, 0, 5, 1, 2, 3, 4})},
        {"one word too many", RecordBytes(5, 0x0203, {0xA001, 1, 0, 0, 0, 5, 1, 2, 3})},
        {"shorter than the header", RecordBytes(5, 0x0203, {0xA001})},
        {"odd length", QByteArray::fromHex("000502030000000500010002ff")},
        {"length beyond the file", QByteArray::fromHex("00050203ffffff000001")},
        {"cut inside its length", QByteArray::fromHex("000502030000")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // After another record: the damaged one is named by its offset.
        Folder.Write(RecordBytes(1, 1, {7}) + c.Record);
        const QByteArray before = Folder.Bytes();
        TestPrompt().Clear();
        {
            TTestImage image(&Unit, 5);
            EXPECT_EQ(image.GetCount(), 0);
            EXPECT_EQ(image.GetEntries()->Count(), 0);
            // Unlike an image that was loaded or has no record yet, this one is not marked as
            // modified. Otherwise its destructor would write an empty image over data that might
            // still be recovered.
            EXPECT_FALSE(image.IsModified());
        }
        EXPECT_EQ(Folder.Bytes(), before);
        // A single message per load, with the file and the place of the damage.
        EXPECT_EQ(TestPrompt().Texts(),
                  QStringList{QStringLiteral("Incorrect Configuration Entry in %1. File may be corrupt or invalid. The "
                                             "damaged record is the one at offset 10 of the file.")
                                  .arg(Folder.Path())});
    }
}

TEST_F(UserConfig, WordsThatDoNotFitLeaveTheImageAsItWas)
{
    Folder.CopyFixture(QStringLiteral("password_older.bin"));
    TTestImage image(&Unit, 5);
    // Loading sets the flag, so it is cleared here to show that a refused change does not set it
    // again.
    image.SetModified(false);
    // Both lists announce one entry, which needs two words after the header; one has three, the
    // other just one.
    for (const QList<quint16>& words :
         {QList<quint16>{0xA001, 1, 0, 0, 0, 5, 1, 2, 3}, QList<quint16>{0xA001, 1, 0, 0, 0, 5, 1}}) {
        // The words are checked before anything is replaced, so the exception leaves header and
        // entries complete.
        EXPECT_THROW(image.SetFromWords(words, 1), EUserConfigError);
        EXPECT_EQ(image.GetImageWords(), FixtureImage);
        EXPECT_FALSE(image.IsModified());
    }
    // An import has to bring at least a whole header.
    EXPECT_THROW(image.ImportWords({0xA001}), EUserConfigError);
    EXPECT_EQ(image.GetImageWords(), FixtureImage);
}

TEST_F(UserConfig, AnEntryThatCannotBeMadeIsDroppedWithItsWords)
{
    Folder.CopyFixture(QStringLiteral("password_older.bin"));
    // The refusal applies only while this switch is on. It is turned off after the load because
    // the log is shared and outlives the image.
    EntryLog().Loading = true;
    // Names the first word of the entry to refuse; in the fixture that is entry 0.
    EntryLog().Unmakeable = {0x1234};
    TTestImage image(&Unit, 5);
    EntryLog().Loading = false;
    // Its words go as well, so the second entry moves to index 0 and the count word in the header
    // becomes 1. Were the words kept, entries and words would no longer match.
    ASSERT_EQ(image.GetCount(), 1);
    EXPECT_EQ(image.HeaderWord(1), 1);
    EXPECT_EQ(image.GetEntry(0)->GetWord(0), 0x9ABC);
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Entry 0 cannot be made")});
}

TEST_F(UserConfig, ChangeTypeMovesTheRecordUnlessTheNewKeyIsTaken)
{
    Folder.CopyFixture(QStringLiteral("password_older.bin"));
    // The fixture begins with the image's record; what follows it must survive each move
    // unchanged.
    const QByteArray older = Folder.Bytes().mid(FixtureRecord().size());
    {
        TTestImage image(&Unit, 5);
        EXPECT_TRUE(image.ChangeType(6));
        EXPECT_EQ(image.GetTypeWord(), 6);
        QList<quint16> words = FixtureImage;
        // Only the type in the record's key becomes 6. The words are written as they were, so the
        // sixth header word still says 5.
        EXPECT_EQ(Folder.Bytes(), older + RecordBytes(6, 0x0203, words));
        EXPECT_EQ(image.FindTypeInFile(), 6);
        image.SetModified(false);
    }
    // A record under type 7 is put in the way of the next change.
    Folder.Write(Folder.Bytes() + RecordBytes(7, 0x0203, FixtureImage));
    {
        TTestImage image(&Unit, 6);
        image.SetModified(false);
        // False means that the new key was taken. The image's record under type 6 has been removed
        // by then, so a caller must not take the result as "nothing happened".
        EXPECT_FALSE(image.ChangeType(7));
        // The old record is gone and nothing else was written.
        EXPECT_EQ(Folder.Bytes(), older + RecordBytes(7, 0x0203, FixtureImage));
    }
}

TEST_F(UserConfig, NewUnitWordMovesTheRecord)
{
    Folder.CopyFixture(QStringLiteral("password_older.bin"));
    const QByteArray older = Folder.Bytes().mid(FixtureRecord().size());
    TTestImage image(&Unit, 5);
    // Saving first moves the record to the end and clears the flag, so that the next comparison
    // shows the effect of the setter alone.
    image.SaveToFile();
    const QByteArray saved = Folder.Bytes();
    image.SetUnitAddressWord(0x0203); // unchanged: nothing
    EXPECT_EQ(Folder.Bytes(), saved);
    image.SetUnitAddressWord(0x0007);
    // The record under the old unit word is removed and the same words are written at once under
    // the new one; no separate save is needed.
    EXPECT_EQ(Folder.Bytes(), older + RecordBytes(5, 0x0007, FixtureImage));
    EXPECT_FALSE(image.IsModified());
}

TEST_F(UserConfig, MoveToFileTakesTheRecordIntoAnotherFile)
{
    Folder.CopyFixture(QStringLiteral("password_older.bin"));
    const QByteArray older = Folder.Bytes().mid(FixtureRecord().size());
    TTestImage image(&Unit, 5);
    image.MoveToFile(Folder.Path(QStringLiteral("Other.bin")));
    EXPECT_EQ(image.GetFileName(), Folder.Path(QStringLiteral("Other.bin")));
    EXPECT_EQ(Folder.Bytes(), older) << "the other records stay";
    // The new file holds this record and nothing else, already saved.
    EXPECT_EQ(Folder.Bytes(QStringLiteral("Other.bin")), FixtureRecord());
    EXPECT_FALSE(image.IsModified());
}

TEST_F(UserConfig, ClearedEntriesRemoveTheRecordUnlessEntriesComeBack)
{
    for (const bool addAgain : {false, true}) {
        SCOPED_TRACE(addAgain ? "entry added again" : "cleared");
        Folder.CopyFixture(QStringLiteral("password_older.bin"));
        const QByteArray older = Folder.Bytes().mid(FixtureRecord().size());
        TTestImage image(&Unit, 5);
        // Clearing does not touch the file yet; it leaves a mark that the next save acts on.
        image.ClearEntries();
        EXPECT_TRUE(image.IsErased());
        if (addAgain)
            image.AppendEntry();
        // With the mark set and no entries the save removes the record instead of writing a bare
        // header. If an entry was added in between, the record is written as usual.
        image.SaveToFile();
        EXPECT_FALSE(image.IsErased());
        // The entry added again has had no words set, so it is stored as two zeros. In both cases
        // the mark is used up by the save.
        EXPECT_EQ(Folder.Bytes(), addAgain ? older + RecordBytes(5, 0x0203, {0xA001, 1, 0, 0, 0, 5, 0, 0}) : older);
    }
}

TEST_F(UserConfig, ImportAndCopyTakeHeaderAndEntries)
{
    TTestImage imported(&Unit, 5);
    imported.ImportWords(FixtureImage);
    EXPECT_EQ(imported.GetCount(), 2);
    // An import saves at once, so nothing is left for the destructor to write.
    EXPECT_FALSE(imported.IsModified());
    EXPECT_TRUE(Folder.Bytes().endsWith(FixtureRecord()));

    TFakeUnit other = Unit;
    // Another unit word gives the copy a key of its own in the shared file.
    other.AddressWord = 0x0009;
    TTestImage copy(&other, 5);
    copy.AppendEntry();
    copy.CopyFrom(imported);
    // CopyFrom adds to the entries already there: one of its own and two copied make three, and
    // the header count follows.
    EXPECT_EQ(copy.GetCount(), 3);
    EXPECT_EQ(copy.HeaderWord(1), 3);
    // Six header words and the two of the copy's own entry come first, so the copied words begin
    // at 8.
    EXPECT_EQ(copy.GetImageWords().mid(8), FixtureImage.mid(6));
}

class UserConfigPage : public UserConfig
{
protected:
    // Stands in for the window page and just records what the image asks of it.
    struct TPage : IUserConfigPage
    {
        int Blank = 0;
        QStringList Captions;
        void ShowBlankGroups() override { ++Blank; }
        void SetEntryButtonCaptions(const QString& add, const QString& edit, const QString& remove) override
        {
            Captions = {add, edit, remove};
        }
    };
    UserConfigPage() { TUserConfig::SetPage(&Page); }
    // The page is shared by all images through a static pointer, so it is withdrawn before the
    // member it points to is destroyed.
    ~UserConfigPage() override { TUserConfig::SetPage(nullptr); }

    TPage Page;
    TFakeListView View;
};

TEST_F(UserConfigPage, DisplayShowsThePageColumnsAndOneRowPerEntry)
{
    Folder.CopyFixture(QStringLiteral("password_older.bin"));
    for (const bool fieldbus : {false, true}) {
        TTestImage image(&Unit, 5);
        // The mapping kind decides the wording of the three button captions.
        image.Fieldbus = fieldbus;
        image.SetListView(&View);
        // The page outlives the pass, so its counter has to start again; the image's own counter
        // is new with each image.
        Page.Blank = 0;
        image.Display();
        EXPECT_EQ(image.ColumnsSetUp, 1);
        EXPECT_EQ(Page.Blank, 1);
        const QString kind = fieldbus ? QStringLiteral("Fieldbus") : QStringLiteral("Serial");
        EXPECT_EQ(Page.Captions,
                  (QStringList{QStringLiteral("New %1 Mapping").arg(kind), QStringLiteral("Edit %1 Mapping").arg(kind),
                               QStringLiteral("Delete %1 Mapping").arg(kind)}));
        ASSERT_EQ(View.Count(), 2);
        EXPECT_EQ(View.Row(1).Entry, image.GetEntry(1));
        // The first column is the entry's index, the second its first word in hexadecimal.
        EXPECT_EQ(View.Row(1).Texts, (QStringList{QStringLiteral("1"), QStringLiteral("9ABC")}));
        // Shown again (the page's mode changed): still one row per entry.
        image.Display();
        ASSERT_EQ(View.Count(), 2);
        EXPECT_EQ(View.Row(0).Entry, image.GetEntry(0));
        EXPECT_EQ(View.Row(1).Entry, image.GetEntry(1));
        image.SetModified(false);
    }
    // The view belongs to the fixture and outlives the images. Rows point to entries, so one left
    // behind would point to freed memory.
    EXPECT_EQ(View.Count(), 0); // rows go with their entries
}

TEST_F(UserConfigPage, AddsItsTreeNodeWithItsName)
{
    struct TTree : IUserConfigTree
    {
        QString Caption;
        int Image = 0;
        int Selected = 0;
        TUserConfig* Data = nullptr;
        TTreeNode* AddChildNode(TTreeNode*, const QString& caption, int imageIndex, int selectedIndex,
                                TUserConfig* data) override
        {
            Caption = caption;
            Image = imageIndex;
            Selected = selectedIndex;
            Data = data;
            // The image has to accept a null node, just as it accepts a null parent.
            return nullptr;
        }
    } tree;
    TTestImage image(&Unit, 5);
    image.AddTreeNode(tree, nullptr);
    EXPECT_EQ(tree.Caption, QStringLiteral("Fieldbus Config"));
    EXPECT_EQ(tree.Image, 8);
    EXPECT_EQ(tree.Selected, 10);
    // The node carries the image itself, so that a selected node leads back to it.
    EXPECT_EQ(tree.Data, &image);
}

TEST_F(UserConfigPage, EntryLimitIsCheckedOnlyWhenAdding)
{
    TTestImage image(&Unit, 5);
    for (int i = 0; i < TTestImage::Maximum; ++i) {
        // Checked with 0, 1 and 2 entries present, each time before the entry is added; the limit
        // is 3.
        EXPECT_TRUE(image.CheckEntryLimit(true));
        image.AppendEntry();
    }
    EXPECT_TRUE(TestPrompt().Records().empty());
    // Editing is allowed in a full image, since it adds no entry.
    EXPECT_TRUE(image.CheckEntryLimit(false));
    EXPECT_FALSE(image.IsAdding());
    EXPECT_FALSE(image.CheckEntryLimit(true));
    // The state follows the argument even when the answer is no, so after a refusal the image
    // still counts as adding.
    EXPECT_TRUE(image.IsAdding());
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("No more than 3 mappings allowed")});
    EXPECT_EQ(TestPrompt().Records()[0].Type, TMsgDlgType::mtError);
}

TEST_F(UserConfigPage, EditingAddsOrChangesTheSelectedEntry)
{
    TTestImage image(&Unit, 5);
    image.SetListView(&View);
    // The value the simulated edit form will hand over; the entry keeps it in word 0 and its
    // complement in word 1: 0x00AA gives 0xFF55.
    EntryLog().FormValue = 0x00AA;
    image.EditEntry(true);
    ASSERT_EQ(image.GetCount(), 1);
    EXPECT_EQ(image.GetEntry(0)->GetWord(1), 0xFF55);
    EXPECT_EQ(View.Count(), 1);
    EXPECT_EQ(EntryLog().Marked, 1);

    image.SetModified(false);
    // With false, EditEntry works on the selected row, so there has to be one.
    View.Select(0);
    EntryLog().FormValue = 0x0BB0;
    image.EditEntry(false);
    EXPECT_EQ(image.GetEntry(0)->GetWord(0), 0x0BB0);
    EXPECT_EQ(View.Count(), 1); // the same row
    // The column shows the number without leading zeros: 0x0BB0 is "BB0".
    EXPECT_EQ(View.Row(0).Texts[1], QStringLiteral("BB0"));
    // An edit withdraws the marks of the old content and sets those of the new, hence one
    // unmarking and a second marking. Without the first step the old content would stay marked.
    EXPECT_EQ(EntryLog().Unmarked, 1);
    EXPECT_EQ(EntryLog().Marked, 2);
    EXPECT_TRUE(image.IsModified());

    // A refused form is shown; the entry appended for it stays.
    EntryLog().FormValue = -1;
    image.EditEntry(true);
    // The entry is appended before the form is shown and is not taken back on refusal.
    EXPECT_EQ(image.GetCount(), 2);
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Invalid entry")});
}

TEST_F(UserConfigPage, DeletingSelectedEntriesAsksFirst)
{
    int shown = 0;
    int restored = 0;
    // Installed in place of the real cursor, so that showing and restoring can be counted.
    THourglassDisplay display;
    display.Show = [&] { ++shown; };
    display.Restore = [&] { ++restored; };
    const TScopedInstall hourglass(HourglassSeam(), display);
    for (const int answer : {mrNo, mrYes}) {
        TTestImage image(&Unit, 5);
        image.SetListView(&View);
        for (int i = 0; i < 3; ++i) {
            image.GetEntry(image.AppendEntry())->SetWord(0, static_cast<quint16>(i));
            // The rows have to be shown explicitly, because selection and deletion go by the rows
            // of the list view.
            image.GetEntry(i)->ShowInListView(true);
        }
        // The first and the last row are selected, so the entry between them changes its index
        // during the deletion. Going by the old index would hit the wrong one.
        View.Select(0);
        View.Select(2);
        TestPrompt().Clear();
        TestPrompt().Answer(answer);
        image.DeleteSelectedEntries();
        EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Delete the selected Mappings?")});
        // The hourglass shows while the rows go, and only then.
        EXPECT_EQ(shown, answer == mrYes ? 1 : 0);
        EXPECT_EQ(restored, shown);
        if (answer == mrNo) {
            EXPECT_EQ(image.GetCount(), 3);
            EXPECT_EQ(View.Count(), 3);
        } else {
            ASSERT_EQ(image.GetCount(), 1);
            // The middle entry, with word 0 equal to 1, is the one that stays, and its row still
            // points to it.
            EXPECT_EQ(image.GetEntry(0)->GetWord(0), 1);
            ASSERT_EQ(View.Count(), 1);
            EXPECT_EQ(View.Row(0).Entry, image.GetEntry(0));
        }
        image.SetModified(false);
    }
    TTestImage none(&Unit, 5);
    none.SetListView(&View);
    none.DeleteSelectedEntries(); // nothing selected: no question
    // The one record is the question of the last pass; the prompt has not been cleared since.
    EXPECT_EQ(TestPrompt().Records().size(), 1u);
}

TEST_F(UserConfigPage, PickedLocationSetsTheDirectionWhileAdding)
{
    // Bits 0x01 and 0x04 give direction 0 and win over 0x02, as in 0x05 | 0x02. Without them 0x02
    // or 0x08 gives 1. Neither 0x10 nor the value -1 sets a direction, although -1 has all bits
    // set, so it must be sorted out before the bits are tested.
    struct TCase
    {
        bool Adding;
        int Usage;
        int Direction;
    } cases[] = {
        {true, 0x01, 0}, {true, 0x04, 0},  {true, 0x05 | 0x02, 0}, {true, 0x02, 1},
        {true, 0x08, 1}, {true, 0x10, -1}, {true, -1, -1},         {false, 0x01, -1},
    };
    TFakeMap map;
    map.Unit = &Unit;
    map.Chosen = QStringLiteral("120");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Usage);
        TTestImage image(&map, 5);
        // Called for its side effect: it puts the image into the adding or editing state that
        // PickImageLocation looks at.
        image.CheckEntryLimit(c.Adding);
        map.SelectedUsage = c.Usage;
        QString text = QStringLiteral("7");
        EXPECT_TRUE(image.PickImageLocation(text));
        // The location chosen in the map replaces the text that was passed in.
        EXPECT_EQ(text, QStringLiteral("120"));
        // A new image starts with direction -1, so that value means it was left alone, as in the
        // last case, where an entry is being edited.
        EXPECT_EQ(image.Direction, c.Direction);
        EXPECT_EQ(map.LastRunLength, 1);
        EXPECT_EQ(map.LastUsageMode, 16);
        image.SetModified(false);
    }
    // The selection is now cancelled. The usage 0x01 would give direction 0 while adding, so the
    // -1 below shows that a cancelled choice is not evaluated.
    map.Accept = false;
    TTestImage image(&map, 5);
    image.CheckEntryLimit(true);
    map.SelectedUsage = 0x01;
    QString text = QStringLiteral("7");
    EXPECT_FALSE(image.PickImageLocation(text));
    EXPECT_EQ(image.Direction, -1);
    image.SetModified(false);
}

} // namespace
