// The module link factory that communications installs for the layers
// before it.
#include "foundation/services/ModuleLink.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A link that knows only its port.
class TPortOnlyLink final : public IModuleLink
{
public:
    explicit TPortOnlyLink(int comPort) : FCommPort(comPort) {}

    int GetCommPort() const override { return FCommPort; }
    bool Open() override { return true; }
    void Close() override {}
    bool IsOpen() const override { return false; }
    void PurgeBuffers() override {}
    bool SendChar(char) override { return false; }
    void QueryModuleVersion() override {}
    bool ConnectLegacyModule(ILegacyModuleTarget*) override { return false; }
    bool WaitForModuleByte(int, char) override { return false; }
    void EraseModuleFlash(const QString&) override {}
    void UploadSRecords(const QStringList&, const QString&, char) override {}
    QString ReadSRecordsUntilEnd(const QString&) override { return {}; }
    QStringList ReadModuleRecords() override { return {}; }
    QString ReadMemorySRecord(char, int, int) override { return {}; }
    QStringList ReadMemoryBlock(char, int, int) override { return {}; }

private:
    int FCommPort;
};

// No factory for the test; the one the test found afterwards.
class ModuleLinkFactory : public ::testing::Test
{
private:
    TScopedInstall<TModuleLinkFactory> FNone{ModuleLinkSeam(), {}};
};

TEST_F(ModuleLinkFactory, NoLinkUntilAFactoryIsInstalled)
{
    EXPECT_EQ(CreateModuleLink(3), nullptr);

    std::vector<int> asked;
    const TModuleLinkFactory previous = ModuleLinkSeam().Install([&](int comPort) -> std::unique_ptr<IModuleLink> {
        asked.push_back(comPort);
        return std::make_unique<TPortOnlyLink>(comPort);
    });
    EXPECT_FALSE(previous);
    const std::unique_ptr<IModuleLink> link = CreateModuleLink(7);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetCommPort(), 7);
    EXPECT_EQ(asked, std::vector<int>{7});

    // A factory that cannot make the link answers nothing, like none.
    const TModuleLinkFactory mine = ModuleLinkSeam().Install([](int) { return std::unique_ptr<IModuleLink>(); });
    EXPECT_TRUE(mine);
    EXPECT_EQ(CreateModuleLink(7), nullptr);

    // Installing the one answered before puts it back.
    ModuleLinkSeam().Install(mine);
    EXPECT_NE(CreateModuleLink(8), nullptr);
    EXPECT_EQ(asked, (std::vector<int>{7, 8}));
    EXPECT_TRUE(ModuleLinkSeam().Install({}));
    EXPECT_EQ(CreateModuleLink(8), nullptr);
}

} // namespace
