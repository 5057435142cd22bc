// The module security code and the project password records.
#include "ImageTestSupport.h"

#include "TableTestSupport.h"
#include "common/ScriptedPrompt.h"
#include "project/images/UserConfigEncrypt.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <optional>

using namespace tarvix::test;

namespace {

QByteArray Scrambled(QByteArray bytes)
{
    // Scramble works in place, on the copy this function received by value. Applying it again
    // gives the clear bytes back, so the same helper builds stored values and reads them.
    TEncryptBase::Scramble(bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
}

// The whole record of a set value, as the files hold it.
QByteArray SecretRecord(quint16 key, quint16 used, const QByteArray& value)
{
    // The key is written out as type and unit words together: four zero bytes for the security
    // code, and four of 0xFF for any key other than 0, which here means the password.
    QByteArray bytes = QByteArray::fromHex(key == 0 ? "00000000" : "ffffffff");
    // The length is four bytes, written as a zero high word and a low word. It includes the word
    // for the used length: 8 value bytes give 10, 256 give 258.
    ByteArrayAppendWord(bytes, 0);
    ByteArrayAppendWord(bytes, static_cast<quint16>(value.size() + 2));
    ByteArrayAppendWord(bytes, used);
    // The scrambling covers the value alone; keys, length and used length stay readable in the
    // file.
    return bytes + Scrambled(value);
}

class SecurityCode : public TImageTest
{};

TEST_F(SecurityCode, ValueRoundTripsThroughItsRecord)
{
    struct TCase
    {
        const char* Text;
        // The used length tells real characters from filler. "abc" is stored as 8 bytes with a
        // used length of 3, so GetValue gives "abc" while GetCodeText gives all 8 characters.
        quint16 Used;
        const char* Value; // all 8 bytes
    } cases[] = {
        {"Ab3$xyz!", 8, "Ab3$xyz!"},
        {"abc", 3, "abc     "}, // the rest is the filler byte
        {"123456789", 8, "12345678"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        Folder.CopyFixture(QStringLiteral("abc.bin"));
        const QByteArray before = Folder.Bytes();
        TChangeCounter changes;
        {
            TEncryptConfig code(Folder.Folder());
            EXPECT_FALSE(code.GetEnabled());
            // SetValue writes the file by itself, with no SaveToFile, and gives one change notice.
            // The new record goes behind the image records.
            code.SetValue(QLatin1String(c.Text));
            EXPECT_EQ(changes.Count(), 1);
        }
        EXPECT_EQ(Folder.Bytes(), before + SecretRecord(0, c.Used, c.Value));
        // A second object has to get the value from the disk, so a value held only in the memory
        // of the first would not pass.
        TEncryptConfig code(Folder.Folder());
        EXPECT_TRUE(code.GetEnabled());
        EXPECT_EQ(code.GetUsedLength(), c.Used);
        EXPECT_EQ(code.GetValue(), QLatin1String(c.Text).left(8));
        EXPECT_EQ(code.GetCodeText(), QLatin1String(c.Value));
    }
}

TEST_F(SecurityCode, ModuleWordsPairTheCodeBytes)
{
    TEncryptConfig code(Folder.Folder());
    // Without a code the words are all ones, and there are five of them, as there are with a code.
    EXPECT_EQ(code.GetWords(), TWordArrayDynamic(5, 0xFFFF));
    code.SetValue(QStringLiteral("ABCDEFGH"));
    // Two characters make one word, the first in the high byte: "A" is 0x41 and "B" is 0x42, which
    // gives 0x4142. The fifth word is 0 once a code is set.
    EXPECT_EQ(code.GetWords(), (TWordArrayDynamic{0x4142, 0x4344, 0x4546, 0x4748, 0}));
    EXPECT_EQ(code.ToSRecord(), WordsToSRecord(code.GetWords(), 0xFFF0));
}

TEST_F(SecurityCode, ClearingRemovesOnlyItsRecord)
{
    Folder.CopyFixture(QStringLiteral("usercfg_mixed.bin"));
    const QByteArray before = Folder.Bytes();
    const QByteArray record = SecretRecord(0, 8, "Ab3$xyz!");
    // The expected bytes are made by cutting this record out of the original. Were it not there,
    // indexOf would give -1 and the comparison would mean nothing.
    ASSERT_TRUE(before.contains(record));
    TEncryptConfig code(Folder.Folder());
    ASSERT_TRUE(code.GetEnabled());
    EXPECT_EQ(code.GetValue(), QStringLiteral("Ab3$xyz!"));
    code.SetEnabled(false);
    code.SaveToFile();
    QByteArray expected = before;
    expected.remove(before.indexOf(record), record.size());
    EXPECT_EQ(Folder.Bytes(), expected);
    // The object that cleared the code must show it gone as well, not just one loaded afterwards.
    EXPECT_EQ(code.GetUsedLength(), 0);
    EXPECT_FALSE(TEncryptConfig(Folder.Folder()).GetEnabled());
}

TEST_F(SecurityCode, RecordsOfAnotherLengthAreIgnoredAndBrokenOnesReported)
{
    // A record of another length: passed over silently.
    Folder.Write(RecordBytes(0, 0, {3, 0x4142, 0x4300}));
    EXPECT_FALSE(TEncryptConfig(Folder.Folder()).GetEnabled());
    EXPECT_TRUE(TestPrompt().Records().empty());
    // A record cut short, in its value or in its length: the record is
    // named by its file and its offset there, no value set.
    const QByteArray record = SecretRecord(0, 8, "Ab3$xyz!");
    // The whole record has 18 bytes. The first 14 end inside the value. The second case puts a
    // 10-byte image record in front and cuts after 6 bytes, in the middle of the length field, so
    // the offset reported there is 10.
    for (const QByteArray& bytes : {record.left(14), RecordBytes(1, 5, {7}) + record.left(6)}) {
        Folder.Write(bytes);
        // The prompt collects its messages, so it is emptied for each case; otherwise the second
        // comparison would see two texts.
        TestPrompt().Clear();
        EXPECT_FALSE(TEncryptConfig(Folder.Folder()).GetEnabled());
        EXPECT_EQ(TestPrompt().Texts(),
                  QStringList{QStringLiteral("The security code record at offset %1 of \"%2\" is damaged: it runs past "
                                             "the end of the file.")
                                  .arg(bytes.size() > 14 ? 10 : 0)
                                  .arg(QDir::toNativeSeparators(Folder.Path()))});
    }
    // A used length beyond the value is held to it.
    Folder.Write(SecretRecord(0, 300, "Ab3$xyz!"));
    // The word says 300, but the value has 8 bytes. Taken as it stands, it would reach past the
    // value, so it is cut to 8.
    TEncryptConfig code(Folder.Folder());
    EXPECT_EQ(code.GetUsedLength(), 8);
    EXPECT_EQ(code.GetValue(), QStringLiteral("Ab3$xyz!"));
}

TEST_F(SecurityCode, ModuleStateIsComparedWithTheProject)
{
    // The text is compared character by character, including the line break, which is \n followed
    // by \r.
    const QString moduleOn = QStringLiteral("The connected module has encryption enabled, but the current project does "
                                            "not.\n\rReprogram the module for compatibility with the current project.");
    const QString moduleOff =
        QStringLiteral("The connected module has encryption disabled, but the current project has encryption "
                       "enabled.\n\rReprogram the module for compatibility with the current project.");
    struct TCase
    {
        bool ProjectCode;
        quint16 State;
        QString Warning;
    } cases[] = {
        {false, 0, moduleOn}, {false, 0xFFFF, {}}, {false, 1, {}}, {true, 0, {}}, {true, 0xFFFF, moduleOff},
    };
    TEncryptConfig code(Folder.Folder());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.State);
        // The comparison looks at whether a code is enabled, so no value has to be set for it.
        code.SetEnabled(c.ProjectCode);
        TestPrompt().Clear();
        code.CheckModuleEncryption(c.State);
        if (c.Warning.isEmpty()) {
            EXPECT_TRUE(TestPrompt().Records().empty());
        } else {
            ASSERT_EQ(TestPrompt().Texts(), QStringList{c.Warning});
            EXPECT_EQ(TestPrompt().Records()[0].Type, TMsgDlgType::mtWarning);
            EXPECT_EQ(TestPrompt().Records()[0].Buttons, TMsgDlgButtons(mbOK));
        }
    }
}

TEST_F(SecurityCode, DriverProgramsAndReadsTheState)
{
    // Stands in for the module: it keeps the words it is given, and Works and State decide what it
    // answers.
    struct TDriver : ISecurityCodeDriver
    {
        bool Works = true;
        quint16 State = 0;
        TWordArrayDynamic Programmed;
        bool ProgramSecurity(const TWordArrayDynamic& words) override
        {
            Programmed = words;
            return Works;
        }
        quint16 ReadSecurity() override { return State; }
    } driver;
    TEncryptConfig code(Folder.Folder());
    code.SetValue(QStringLiteral("ABCDEFGH"));
    // The driver's answer is passed on. Success is silent, while a failure also shows a message,
    // so a caller need not report it a second time.
    EXPECT_TRUE(code.ProgramToModule(driver));
    EXPECT_EQ(driver.Programmed, code.GetWords());
    EXPECT_TRUE(TestPrompt().Records().empty());
    driver.Works = false;
    EXPECT_FALSE(code.ProgramToModule(driver));
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Error programming security code.")});
    TestPrompt().Clear();
    driver.State = 0xFFFF;
    // The project has a code and the module reports 0xFFFF, so a warning appears although the
    // result is true. The result therefore does not say that module and project agree.
    EXPECT_TRUE(code.CheckModuleEncryptionByDriver(driver));
    EXPECT_EQ(TestPrompt().Records().size(), 1u);
}

TEST(SecurityCodeGenerator, GivesEightPrintableCharactersFromASecureSource)
{
    QSet<QString> codes;
    for (int i = 0; i < 200; ++i) {
        const QString code = TEncryptConfig::GenerateRandomCode();
        ASSERT_EQ(code.size(), 8);
        for (const QChar c : code) {
            // The range "!" to "~" leaves out the space, which is the filler byte of a stored
            // code, so a generated code has no character that looks like filler.
            EXPECT_GE(c.unicode(), '!');
            EXPECT_LE(c.unicode(), '~');
        }
        codes.insert(code);
    }
    // The range has 94 characters, so there are about 6 * 10^15 codes of eight. A repeat among 200
    // practically means a broken generator, not bad luck.
    EXPECT_EQ(codes.size(), 200);
}

class Password : public TImageTest
{
protected:
    // The count is static and so shared by all objects. A low one keeps the many hashes in these
    // tests quick, and the destructor has to restore the default, or later tests in the same
    // process would hash with 1000.
    Password() { TPasswordConfig::SetHashIterations(1000); }
    ~Password() override { TPasswordConfig::SetHashIterations(TPasswordConfig::DefaultHashIterations); }
};

TEST_F(Password, IsStoredAsASaltedHashAndVerified)
{
    Folder.CopyFixture(QStringLiteral("abc.bin"));
    const QByteArray before = Folder.Bytes();
    // The accented letter has different bytes in UTF-8 and Latin-1, so the search for clear text
    // below has two encodings to look for.
    const QString secret = QStringLiteral("Correct horse \u00e9");
    {
        TPasswordConfig password(Folder.Folder());
        EXPECT_FALSE(password.GetEnabled());
        // With no password set, an empty entry is not a match; Verify must not answer true just
        // because there is nothing to compare.
        EXPECT_FALSE(password.Verify(QString()));
        password.SetValue(secret);
        EXPECT_TRUE(password.GetEnabled());
    }
    const QByteArray bytes = Folder.Bytes();
    ASSERT_EQ(bytes.size(), before.size() + 8 + 258);
    EXPECT_TRUE(bytes.startsWith(before));
    const QByteArray record = bytes.mid(before.size());
    // Four key bytes of 0xFF, the length 0x102 = 258, then 0xFFFF in the place of the used length.
    // That word marks the hashed form, as no real password has that length.
    EXPECT_EQ(record.left(10), QByteArray::fromHex("ffffffff00000102ffff"));
    // The value begins after 8 bytes of key and length and the 2 bytes of the marker.
    const QByteArray value = Scrambled(record.mid(10));
    EXPECT_TRUE(value.startsWith("TXPBKDF2"));
    // Looks for the password in the unscrambled value and in the raw record, there also in
    // scrambled form, since scrambling can be undone by anyone who has this code.
    for (const QByteArray& clear : {secret.toUtf8(), secret.toLatin1(), QByteArray("Correct horse")}) {
        EXPECT_FALSE(value.contains(clear));
        EXPECT_FALSE(record.contains(clear));
        EXPECT_FALSE(record.contains(Scrambled(clear)));
    }

    TPasswordConfig password(Folder.Folder());
    ASSERT_TRUE(password.GetEnabled());
    EXPECT_FALSE(password.IsOlderForm());
    // The refused entries are near misses: a letter without its accent, other case, nothing at all
    // and an extra space at the end. The entry is neither trimmed nor folded before hashing.
    struct TCase
    {
        QString Given;
        bool Accepted;
    } cases[] = {
        {secret, true},     {QStringLiteral("Correct horse e"), false}, {secret.toUpper(), false},
        {QString(), false}, {secret + QLatin1Char(' '), false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(password.Verify(c.Given), c.Accepted) << c.Given.toStdString();
    EXPECT_EQ(Folder.Bytes(), bytes); // verifying writes nothing

    // The same password again gets another salt.
    password.SetValue(secret);
    // The hash depends on the salt, so the same password gives other bytes. Comparing stored
    // records cannot tell whether two passwords are equal.
    EXPECT_NE(Folder.Bytes(), bytes);
    EXPECT_TRUE(password.Verify(secret));
}

TEST_F(Password, KeepsTheFirst256Characters)
{
    const QString longest = QString(256, QLatin1Char('p'));
    TPasswordConfig password(Folder.Folder());
    // The value has 260 characters, of which 256 count. Verify must cut its entry in the same way,
    // or the user who typed the long one would be refused; one character fewer than 256 still
    // fails.
    password.SetValue(longest + QStringLiteral("qrst"));
    TPasswordConfig reloaded(Folder.Folder());
    EXPECT_TRUE(reloaded.Verify(longest));
    EXPECT_TRUE(reloaded.Verify(longest + QStringLiteral("anything")));
    EXPECT_FALSE(reloaded.Verify(longest.left(255)));
}

TEST_F(Password, OlderRecordIsVerifiedOnceThenRewrittenAsAHash)
{
    Folder.CopyFixture(QStringLiteral("password_older.bin"));
    const QByteArray before = Folder.Bytes();
    const QByteArray image = RecordBytes(5, 0x0203, {0xA001, 2, 0, 0, 0, 5, 0x1234, 0x5678, 0x9ABC, 0xDEF0});
    TPasswordConfig password(Folder.Folder());
    ASSERT_TRUE(password.GetEnabled());
    EXPECT_TRUE(password.IsOlderForm());
    // One character short, or another case, is refused even in the older form, where the password
    // itself is stored and not a hash.
    EXPECT_FALSE(password.Verify(QStringLiteral("Secret")));
    EXPECT_FALSE(password.Verify(QStringLiteral("secret1")));
    EXPECT_EQ(Folder.Bytes(), before); // a refused password changes nothing

    TChangeCounter changes;
    // For an older record a successful Verify also writes: it replaces the record with a hash and
    // gives a change notice. Code that calls it must expect the file to change.
    EXPECT_TRUE(password.Verify(QStringLiteral("Secret1")));
    EXPECT_FALSE(password.IsOlderForm());
    EXPECT_EQ(changes.Count(), 1);
    const QByteArray after = Folder.Bytes();
    EXPECT_TRUE(after.startsWith(image)); // the other records stay
    // Both forms have a 256-byte value, so the rewritten record is as long as the one it replaces.
    EXPECT_EQ(after.size(), before.size());
    EXPECT_FALSE(after.contains(Scrambled("Secret1")));

    TPasswordConfig reloaded(Folder.Folder());
    EXPECT_FALSE(reloaded.IsOlderForm());
    EXPECT_TRUE(reloaded.Verify(QStringLiteral("Secret1")));
    EXPECT_FALSE(reloaded.Verify(QStringLiteral("Secret")));
    // The record is hashed by now, so this successful Verify leaves the file alone.
    EXPECT_EQ(Folder.Bytes(), after);
}

// The older form keeps the password in the project's code page
// (Windows-1252): "€" and "–" match their own bytes, and a character the code
// page lacks matches nothing, not the "?" it would turn into.
TEST_F(Password, OlderRecordsCompareInTheProjectsCodePage)
{
    // Builds an older record: 256 bytes of spaces with the password laid over the front, and its
    // real length in the used word where the hashed form has 0xFFFF.
    const auto older = [](const QByteArray& password) {
        QByteArray value(256, '\x20');
        value.replace(0, password.size(), password);
        return SecretRecord(0xFFFF, static_cast<quint16>(password.size()), value);
    };
    const struct
    {
        // These are bytes of Windows-1252, where 0x80 is the euro sign and 0x96 the dash, whereas
        // the typed text is UTF-8. The literal is split before the 5 because a hex escape would
        // otherwise take that digit in as well.
        const char* Stored;
        const char* Typed;
        bool Match;
    } cases[] = {
        {"Pr\x80is\x96"
         "5",
         "Pr€is–5", true},
        {"Pr\x80is\x96"
         "5",
         "Pr?is?5", false},
        {"Pa?", "Pa€", false}, // € is in the code page, but not "?"
        {"Pa?", "PaΩ", false}, // Ω has no byte at all
        {"Pa?", "Pa?", true},
        {"S\xFC\xDF", "Süß", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        // A match rewrites the record as a hash, so the older form is written anew for each case.
        Folder.Write(older(QByteArray(c.Stored)));
        const QByteArray before = Folder.Bytes();
        TPasswordConfig password(Folder.Folder());
        ASSERT_TRUE(password.IsOlderForm());
        EXPECT_EQ(password.Verify(QString::fromUtf8(c.Typed)), c.Match);
        if (!c.Match) {
            EXPECT_EQ(Folder.Bytes(), before);
        }
    }
}

TEST_F(Password, MissingUnknownAndClearedRecords)
{
    // Image records but no password record: not set.
    Folder.CopyFixture(QStringLiteral("abc.bin"));
    EXPECT_FALSE(TPasswordConfig(Folder.Folder()).GetEnabled());

    // The hashed marker on bytes of no known form: reported, not set.
    QByteArray unknown = QByteArray(256, '\0');
    // Differs from the known mark in its first letter alone, so the record has the right key,
    // length and marker word but a form that cannot be read.
    unknown.replace(0, 8, "XXPBKDF2");
    Folder.Write(SecretRecord(0xFFFF, 0xFFFF, unknown));
    EXPECT_FALSE(TPasswordConfig(Folder.Folder()).GetEnabled());
    // The count covers both loads so far, so it also shows that a file without a password record
    // gives no message.
    ASSERT_EQ(TestPrompt().Records().size(), 1u);
    EXPECT_EQ(TestPrompt().Texts()[0],
              QStringLiteral("The project password record at offset 0 of \"%1\" is of an unknown form.")
                  .arg(QDir::toNativeSeparators(Folder.Path())));

    Folder.CopyFixture(QStringLiteral("usercfg_mixed.bin"));
    const QByteArray before = Folder.Bytes();
    TPasswordConfig password(Folder.Folder());
    ASSERT_TRUE(password.GetEnabled());
    password.SetEnabled(false);
    password.SaveToFile();
    TBinFile file(Folder.Path(), TBinFile::fmOpenRead);
    // Clearing removes the password's 8 + 258 bytes and leaves the security code in the same file
    // in place.
    EXPECT_FALSE(file.FindRecord(0xFFFF, 0xFFFF));
    EXPECT_TRUE(file.FindRecord(0, 0));
    EXPECT_EQ(file.Size(), before.size() - (8 + 258));
}

// The password and the security code loaded from one read of the file give
// what each load of its own gives, with the same messages; the code's load
// takes the bytes the password's load read, not the file as it is then.
TEST_F(Password, BothRecordsFromOneReadAsFromTheirOwn)
{
    QByteArray withPassword;
    {
        Folder.CopyFixture(QStringLiteral("usercfg_mixed.bin"));
        withPassword = Folder.Bytes();
    }
    QByteArray unknown = QByteArray(256, '\0');
    unknown.replace(0, 8, "XXPBKDF2");
    const struct
    {
        const char* What;
        std::optional<QByteArray> File; // none: no file
    } cases[] = {
        {"no file", std::nullopt},
        {"empty", QByteArray()},
        {"image records only", ReadFileBytes(FixturePath(QStringLiteral("images/abc.bin")))},
        {"code and password", withPassword},
        {"code alone", SecretRecord(0, 8, "Ab3$xyz!")},
        {"password of no known form", SecretRecord(0xFFFF, 0xFFFF, unknown)},
        {"code cut short", SecretRecord(0, 8, "Ab3$xyz!").left(14)},
    };
    struct TLoaded
    {
        bool Password = false;
        bool Code = false;
        QString CodeText;
        QStringList Messages;
        bool FileMade = false;
    };
    // Loads password and code from the given file content. With shared set, the password's
    // constructor fills read and the code's constructor takes its bytes from there; with a null
    // pointer each reads the file itself.
    const auto load = [&](const std::optional<QByteArray>& file, bool shared) {
        QFile::remove(Folder.Path());
        if (file)
            Folder.Write(*file);
        TestPrompt().Clear();
        TRecordFileBytes read;
        TLoaded loaded;
        const TPasswordConfig password(Folder.Folder(), shared ? &read : nullptr);
        loaded.Password = password.GetEnabled();
        // The bytes count as read even when there was no file, so the second load can tell "read,
        // nothing there" from "not read yet".
        EXPECT_EQ(read.has_value(), shared);
        // Puts another valid code into the file between the two loads. If the second load went to
        // the disk, the code text would be "changed!" and differ from that of the separate loads.
        if (shared)
            Folder.Write(SecretRecord(0, 8, "changed!")); // not read again
        const TEncryptConfig code(Folder.Folder(), shared ? &read : nullptr);
        loaded.Code = code.GetEnabled();
        loaded.CodeText = code.GetCodeText();
        loaded.Messages = TestPrompt().Texts();
        // Loading creates the file where there is none. In the run without sharing nothing else
        // could have made it in the "no file" case.
        loaded.FileMade = QFileInfo::exists(Folder.Path());
        return loaded;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TLoaded own = load(c.File, false);
        const TLoaded shared = load(c.File, true);
        EXPECT_EQ(shared.Password, own.Password);
        EXPECT_EQ(shared.Code, own.Code);
        EXPECT_EQ(shared.CodeText, own.CodeText);
        EXPECT_EQ(shared.Messages, own.Messages);
        EXPECT_TRUE(own.FileMade);
        EXPECT_TRUE(shared.FileMade);
    }
    // Equal answers could also mean that both ways find nothing. This makes sure that the mixed
    // file really yields a password and a code.
    EXPECT_TRUE(load(withPassword, true).Password);
    EXPECT_TRUE(load(withPassword, true).Code);
}

TEST_F(Password, NewHashesUseTheFullWorkFactor)
{
    // The fixture has lowered the count to 1000, so the default must be set again before the hash
    // is made.
    TPasswordConfig::SetHashIterations(TPasswordConfig::DefaultHashIterations);
    TPasswordConfig password(Folder.Folder());
    password.SetValue(QStringLiteral("pw"));
    // The password is the sole record in the file, so its value starts at byte 10, behind key,
    // length and marker.
    const QByteArray value = Scrambled(Folder.Bytes().mid(10));
    // The count is stored in the record, high byte first. Records made with another count
    // therefore carry the number they were hashed with.
    EXPECT_EQ(value.mid(10, 4), QByteArray::fromHex("000927c0")); // 600000
    EXPECT_EQ(value.mid(14, 2), QByteArray::fromHex("1020"));     // 16-byte salt, 32-byte key
}

} // namespace
