// The login candidates.
#include "comms/n8/LoginList.h"

#include "foundation/settings/ConfigDBObject.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Writes each candidate as name=password in list order, the same form that SetLogins takes, so one
// comparison covers count, order and content.
QStringList Entries(const TLoginList& list)
{
    QStringList entries;
    for (int i = 0; i < list.Count(); ++i)
        entries << list.Name(i) + QLatin1Char('=') + list.Password(i);
    return entries;
}

TEST(LoginList, StartsWithTheBuiltInLogin)
{
    // A new list is not empty: it holds the built-in login and its cursor stands on it.
    const TLoginList list;
    EXPECT_EQ(Entries(list), QStringList{QStringLiteral("vosk=vosk")});
    EXPECT_EQ(list.DefaultName, QStringLiteral("vosk"));
    EXPECT_EQ(list.Cursor, 0);
    EXPECT_TRUE(list.HasCurrent());
}

TEST(LoginList, TheBuiltInLoginComesFromTheSettingsFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Tarvix.cpf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[N8]\r\nLoginName=admin\r\nLoginPassword=Secret\r\n");
    // Closing flushes the text to disk; the settings object opens the file by its path and might
    // otherwise find it empty.
    file.close();
    SetConfigDB(std::make_unique<TConfigDB>(path));
    // The list has to be created after the settings are installed, since the built-in entry is
    // filled in when it is constructed.
    const TLoginList list;
    EXPECT_EQ(DefaultN8LoginName(), QStringLiteral("admin"));
    EXPECT_EQ(Entries(list), QStringList{QStringLiteral("admin=Secret")});
    EXPECT_EQ(list.DefaultName, QStringLiteral("admin"));
    // The settings are global, so they are released before the test ends. The password then falls
    // back to the built-in one, which other tests expect.
    FreeAllConfigDBs();
    EXPECT_EQ(DefaultN8LoginPassword(), QStringLiteral("vosk"));
}

TEST(LoginList, EntriesAreTheSameOnlyWhenEqualExactly)
{
    TLoginList list;
    // Removes the built-in login, which would otherwise be the first entry.
    list.Clear();
    list.AddLogin(QStringLiteral("vosk"), QStringLiteral("pass"));
    list.AddLogin(QStringLiteral("vosk"), QStringLiteral("pass"));
    // Passwords are case-sensitive: another case is another candidate.
    list.AddLogin(QStringLiteral("vosk"), QStringLiteral("PASS"));
    // An empty password is a candidate of its own and not a duplicate of the others.
    list.AddLogin(QStringLiteral("vosk"), QString());
    const QStringList expected = {QStringLiteral("vosk=pass"), QStringLiteral("vosk=PASS"), QStringLiteral("vosk=")};
    EXPECT_EQ(Entries(list), expected);

    // The new logins replace the old ones. Each is split at its first '=', so "vosk=a=b" keeps
    // "a=b" as its password, and "bare" without any '=' gets an empty one.
    list.SetLogins({QStringLiteral("vosk=a=b"), QStringLiteral("vosk=a=b"), QStringLiteral("bare")});
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Password(0), QStringLiteral("a=b"));
    EXPECT_EQ(list.Name(1), QStringLiteral("bare"));
    EXPECT_EQ(list.Password(1), QString());
}

TEST(LoginList, TheCursorWalksTheCandidates)
{
    TLoginList list;
    list.SetLogins({QStringLiteral("vosk=one"), QStringLiteral("vosk=two")});
    EXPECT_EQ(list.CurrentPassword(), QStringLiteral("one"));
    list.Next();
    EXPECT_EQ(list.CurrentPassword(), QStringLiteral("two"));
    // The cursor may step past the last entry. There is no current login then, and the name reads
    // as empty instead of failing.
    list.Next();
    EXPECT_FALSE(list.HasCurrent());
    EXPECT_EQ(list.CurrentName(), QString());
    list.ResetCursor();
    EXPECT_TRUE(list.HasCurrent());
    list.Clear();
    EXPECT_FALSE(list.HasCurrent());
}

TEST(LoginList, ACloneCopiesEntriesCursorAndDefaultName)
{
    TLoginList list;
    list.SetLogins({QStringLiteral("vosk=one"), QStringLiteral("vosk=two")});
    list.Next();
    list.DefaultName = QStringLiteral("other");
    const std::unique_ptr<TLoginList> clone = list.Clone();
    EXPECT_EQ(Entries(*clone), Entries(list));
    EXPECT_EQ(clone->Cursor, 1);
    EXPECT_EQ(clone->DefaultName, QStringLiteral("other"));
    // Moving the clone must not move the original, so each list needs its own cursor.
    clone->Next();
    EXPECT_EQ(list.Cursor, 1) << "the clone is a copy";
}

} // namespace
