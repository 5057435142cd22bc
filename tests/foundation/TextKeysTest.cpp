#include "foundation/text/TextKeys.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>

namespace {

// Keys of every length where the hash changes how it reads the units (none,
// less than four bytes, eight, sixteen and around), long ones, non-ASCII
// ones, and keys that differ only in case or in one unit.
QStringList KeysOfEveryShape()
{
    QStringList keys = {QString(),
                        QStringLiteral("a"),
                        QStringLiteral("A"),
                        QStringLiteral("ab"),
                        QStringLiteral("abc"),
                        QStringLiteral("720K"),
                        QStringLiteral("720k"),
                        QStringLiteral("N8-IO"),
                        QStringLiteral("Driver"),
                        QStringLiteral("IO_Width"),
                        QStringLiteral("Numb_Addr"),
                        QStringLiteral("High_Address_"),
                        QStringLiteral("Num_OPChannels!"),
                        QStringLiteral("Allow_Block_Maps"),
                        QStringLiteral("Allow_Invert_Map0"),
                        QStringLiteral("Num_Din_Paralysis and a long tail of words after it"),
                        QString::fromUtf8("Caf\u00E9"),
                        QString::fromUtf8("caf\u00C9"),
                        QString::fromUtf8("\u212Aelvin"),
                        QString::fromUtf8("\U0001F600x")};
    // Every unit of a 17-unit key changed in turn.
    const QString base = QStringLiteral("ABCDEFGHIJKLMNOPQ");
    for (qsizetype at = 0; at < base.size(); ++at) {
        QString changed = base;
        changed[at] = QLatin1Char('z');
        keys << base.left(at + 1) << changed;
    }
    keys.removeDuplicates();
    return keys;
}

TEST(TextKeys, MapFindsWhatAQHashFinds)
{
    const QStringList keys = KeysOfEveryShape();
    TTextKeyMap<int> map;
    QHash<QString, int> reference;
    for (int i = 0; i < keys.size(); ++i) {
        map.emplace(keys[i], i);
        reference.insert(keys[i], i);
    }
    ASSERT_EQ(map.size(), std::size_t(reference.size()));
    QStringList asked = keys;
    for (const QString& key : keys)
        asked << key.toUpper() << key.toLower() << key + QLatin1Char(' ') << key.left(key.size() - 1);
    for (const QString& key : asked) {
        const auto found = map.find(key);
        const auto expected = reference.constFind(key);
        ASSERT_EQ(found != map.end(), expected != reference.constEnd()) << key.toStdString();
        if (found != map.end()) {
            EXPECT_EQ(found->second, *expected) << key.toStdString();
        }
    }
}

// A view into a longer text finds its key, and hashes as the key does
// whatever lies around it.
TEST(TextKeys, ViewsFindTheirKeysWhateverSurroundsThem)
{
    TTextKeyMap<int> map;
    const QStringList keys = KeysOfEveryShape();
    for (int i = 0; i < keys.size(); ++i)
        map.emplace(keys[i], i);
    for (int i = 0; i < keys.size(); ++i) {
        for (const QString& around : {QStringLiteral("xxxxxxxxxxxxxxxx"), QStringLiteral("0123456789abcdef")}) {
            const QString text = around + keys[i] + around;
            const QStringView view = QStringView(text).sliced(around.size(), keys[i].size());
            EXPECT_EQ(TTextKeyHash()(view), TTextKeyHash()(keys[i])) << keys[i].toStdString();
            const auto found = map.find(view);
            ASSERT_NE(found, map.end()) << keys[i].toStdString();
            EXPECT_EQ(found->second, i);
        }
    }
}

} // namespace
