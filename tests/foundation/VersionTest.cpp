/*
 * Checks version numbers of up to four parts: parsing with an error position, comparing, and
 * changing single parts. It then checks how the program's own version is obtained, split into a
 * short version and a build number, and offered as named strings for the program file. The program
 * tests go by what the build supplies, so they compare the functions with each other instead of
 * with a fixed number.
 */
#include "foundation/text/VersionInfo.h"
#include "foundation/text/VersionObj.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryFile>

namespace {

TEST(VersionObj, Parse)
{
    struct Case
    {
        const char* text;
        bool ok;
        int errorPos;
        const char* partsKept;
    };
    // The error position counts from 1, and 0 means none. Parts finished before the error are
    // kept, the failing one is not: 1.2a stops at 4 and keeps only 1. Size is judged where a part
    // ends, so 2147483648, with ten digits, fails at 11.
    const Case cases[] = {
        {"1.2.3.4", true, 0, "1.2.3.4"},
        {"2.1.0.7", true, 0, "2.1.0.7"},
        {"10", true, 0, "10"},
        {"007.010", true, 0, "7.10"},
        {"2147483647", true, 0, "2147483647"},
        {"1.2.3.4.5", false, 10, "1.2.3.4"},
        {"1..2", false, 3, "1"},
        {"1.2a", false, 4, "1"},
        {"", false, 1, ""},
        {"1.", false, 3, "1"},
        {".1", false, 1, ""},
        {"2147483648", false, 11, ""},
        {"1.99999999999.2", false, 14, "1"},
        {"1.-2", false, 3, "1"},
        {" 1.2", false, 1, ""},
    };
    for (const Case& c : cases) {
        TVersionObj version;
        EXPECT_EQ(version.Parse(QString::fromLatin1(c.text)), c.ok) << c.text;
        EXPECT_EQ(version.ErrorPos(), c.errorPos) << c.text;
        EXPECT_EQ(version.ToText(), QString::fromLatin1(c.partsKept)) << c.text;
    }
    // A new parse must clear the error left by the failed constructor.
    TVersionObj failedBefore(QStringLiteral("x"));
    EXPECT_TRUE(failedBefore.Parse(QStringLiteral("3.4")));
    EXPECT_EQ(failedBefore.ErrorPos(), 0);
}

TEST(VersionObj, Compare)
{
    struct Case
    {
        const char* a;
        const char* b;
        int result;
    };
    // Parts are compared as numbers, so 2.0 is below 10.0. When the shared parts are equal, the
    // version with more parts is higher: 1.0.0 is above 1.0.
    for (const Case& c :
         {Case{"1.0", "1.0.0", -1}, Case{"1.0.0", "1.0", 1}, Case{"2.0", "10.0", -1}, Case{"1.2.3.4", "1.2.3.4", 0},
          Case{"1.10", "1.9", 1}, Case{"", "", 0}, Case{"3", "2.9.9.9", 1}}) {
        TVersionObj a, b;
        a.Parse(QString::fromLatin1(c.a));
        b.Parse(QString::fromLatin1(c.b));
        EXPECT_EQ(TVersionObj::Compare(a, b), c.result) << c.a << " vs " << c.b;
    }
    TVersionObj empty;
    EXPECT_EQ(empty.CompareWithText(QStringLiteral("x")), -1); // not a version, even for an empty one
    // An empty text does not parse, so this is -1 although Compare finds two empty versions equal.
    EXPECT_EQ(empty.CompareWithText(QString()), -1);
    EXPECT_EQ(TVersionObj(QStringLiteral("1.2")).CompareWithText(QStringLiteral("1.1.9")), 1);
    EXPECT_EQ(TVersionObj(QStringLiteral("1.2")).CompareWithText(QStringLiteral("1.2")), 0);
}

TEST(VersionObj, CompareVersionTexts)
{
    struct Case
    {
        const char* a;
        const char* b;
        int code;
    };
    // The codes are 0 for a bad first text, 1 for a bad second, 2 for both, then 3, 4 and 5 for
    // less, equal and greater. A bad text is thus never reported as a lower version.
    for (const Case& c : {Case{"x", "1.0", 0}, Case{"1.0", "x", 1}, Case{"x", "", 2}, Case{"2.0", "10.0", 3},
                          Case{"1.2", "1.2", 4}, Case{"1.2.1", "1.2", 5}}) {
        EXPECT_EQ(CompareVersionTexts(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.code)
            << c.a << " vs " << c.b;
    }
}

TEST(VersionObj, PartAccess)
{
    TVersionObj version(QStringLiteral("1"));
    EXPECT_EQ(version.GetPart(0), 1);
    // -1 stands for a part that is not there, which a part set to 0 is not.
    EXPECT_EQ(version.GetPart(1), -1);
    EXPECT_EQ(version.GetPart(4), -1);
    EXPECT_EQ(version.GetPart(-1), -1);
    // The missing parts 1 and 2 are filled with zeros. Indexes outside 0 to 3 are ignored below.
    version.SetPart(3, 7);
    EXPECT_EQ(version.ToText(), QStringLiteral("1.0.0.7"));
    version.SetPart(4, 9);
    version.SetPart(-1, 9);
    EXPECT_EQ(version.ToText(), QStringLiteral("1.0.0.7"));
    EXPECT_EQ(version.GetPart(4), -1);

    struct Case
    {
        const char* before;
        int index;
        const char* text;
        const char* after;
    };
    // A text that is empty, negative or not a number cuts the version off at that index: 1.2.3
    // with an empty part 1 leaves 1. Missing parts before the index are filled with zeros first,
    // so 1 with an empty part 3 becomes 1.0.0.
    const Case cases[] = {
        {"1.2.3", 1, "", "1"},
        {"1.2.3", 1, "-2", "1"},
        {"1.2.3", 1, "x", "1"},
        {"1.2.3", 3, "41", "1.2.3.41"}, // a build number added to a three-part version
        {"1.2.3", 3, " 41 ", "1.2.3.41"},
        {"1", 3, "", "1.0.0"},
        {"1.2.3", 0, "", ""},
        {"1.2.3", 4, "5", "1.2.3"},
        {"1.2.3", 1, "8", "1.8.3"},
    };
    for (const Case& c : cases) {
        TVersionObj v(QString::fromLatin1(c.before));
        v.SetPartText(c.index, QString::fromLatin1(c.text));
        EXPECT_EQ(v.ToText(), QString::fromLatin1(c.after)) << c.before << " [" << c.index << "] " << c.text;
    }
}

TEST(ProgramVersion, FileVersionSplitsIntoVersionAndBuild)
{
    struct Case
    {
        const char* fileVersion;
        const char* version;
        const char* build;
    };
    for (const Case& c : {Case{"2.3.0.41", "2.3", "41"}, Case{"2.3.1.41", "2.3.1", "41"}, Case{"1.0.0.1", "1.0", "1"},
                          Case{"4.5", "4.5", ""}}) {
        QString version, build;
        SplitFileVersion(QString::fromLatin1(c.fileVersion), version, build);
        EXPECT_EQ(version, QString::fromLatin1(c.version)) << c.fileVersion;
        EXPECT_EQ(build, QString::fromLatin1(c.build)) << c.fileVersion;
    }
}

TEST(ProgramVersion, ComesFromTheBuild)
{
    const QString text = GetProgramVersionText();
    TVersionObj version;
    ASSERT_TRUE(version.Parse(text)) << text.toStdString();
    EXPECT_EQ(version.PartCount(), 4);

    QString shortVersion, build;
    GetProgramVersionAndBuild(shortVersion, build);
    QString expectedVersion, expectedBuild;
    SplitFileVersion(text, expectedVersion, expectedBuild);
    EXPECT_EQ(shortVersion, expectedVersion);
    EXPECT_EQ(build, expectedBuild);
    EXPECT_FALSE(build.isEmpty());
}

TEST(ProgramVersion, VersionStringsOnlyForTheProgramFile)
{
    // The running test executable is the program file here.
    const TVersionInfoStrings strings = ReadVersionInfoStrings(QCoreApplication::applicationFilePath());
    QStringList names;
    for (const auto& entry : strings)
        names << entry.first;
    EXPECT_EQ(names, (QStringList{"CompanyName", "FileDescription", "FileVersion", "InternalName", "OriginalFilename",
                                  "ProductName", "ProductVersion"}));
    // Names are found whatever their case, and an unknown name gives an empty text, not an error.
    EXPECT_EQ(VersionInfoValue(strings, QStringLiteral("companyname")), QStringLiteral("KavroTech"));
    EXPECT_EQ(VersionInfoValue(strings, QStringLiteral("FileVersion")), GetProgramVersionText());
    EXPECT_EQ(VersionInfoValue(strings, QStringLiteral("LegalCopyright")), QString());
    EXPECT_EQ(VersionInfoValue(strings, QStringLiteral("Nothing")), QString());

    QTemporaryFile other;
    // The file must be opened first, as only that creates it and gives it its name.
    ASSERT_TRUE(other.open());
    EXPECT_TRUE(ReadVersionInfoStrings(other.fileName()).isEmpty());
    EXPECT_TRUE(ReadVersionInfoStrings(QStringLiteral("/no/such/file")).isEmpty());
    EXPECT_TRUE(ReadVersionInfoStrings(QString()).isEmpty());
}

} // namespace
