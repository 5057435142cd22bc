// A project of 240-C and 240-G gateways whose register images make the
// gateway images of this folder, with the main window's gateway page, its
// entry list and the two entry dialogs in memory.
#pragma once

#include "devices/Gateway240TestSupport.h"

#include "gateways/images/GatewayConfig.h"
#include "gateways/images/GatewayImagesServices.h"
#include "gateways/images/WireBytes.h"
#include "project/ImageTestSupport.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <functional>

namespace tarvix::test {

class TFakeGatewayPage : public IGatewayPage
{
public:
    TGatewayPageControls& Controls() override { return FControls; }

private:
    TGatewayPageControls FControls;
};

// The dialogs: a test fills the values the user would type; Apply accepts
// only what the image's ValidateEntryForm accepts (a refusal is counted and
// the dialog is cancelled, as the user would after reading the message).
class TScriptedGatewayDialogs : public IGatewayDialogs
{
public:
    std::function<void(TSensitivityDialog&)> FillSensitivity;
    std::function<void(TEntryEditor&)> FillEditor;
    int Shown = 0;
    int Refused = 0;

    int ShowSensitivityDialog(TSensitivityDialog& dialog) override
    {
        return Run(dialog.Config, [&] {
            if (FillSensitivity)
                FillSensitivity(dialog);
        });
    }
    int ShowEntryEditor(TEntryEditor& editor) override
    {
        editor.Showing = true;
        const int result = Run(editor.Config, [&] {
            if (FillEditor)
                FillEditor(editor);
        });
        editor.Showing = false;
        return result;
    }

private:
    int Run(TUserConfig* config, const std::function<void()>& fill)
    {
        ++Shown;
        fill();
        if (config && !config->ValidateEntryForm()) {
            ++Refused;
            return mrCancel;
        }
        return mrOk;
    }
};

class TGatewayImageTest : public TGatewayProjectTest
{
protected:
    void SetUp() override
    {
        TGatewayProjectTest::SetUp();
        FImageServices.emplace();
        RegisterGatewayImageClasses(*FImageServices);
        FImageServices->Install(GatewayDialogsSeam(), &Dialogs);
        TUserConfig::SetPage(&Page);
        EntryEditor() = TEntryEditor();
        SensitivityDialog() = TSensitivityDialog();
    }
    void TearDown() override
    {
        for (TUserConfig* image : FListed)
            image->SetListView(nullptr);
        FListed.clear();
        TGatewayProjectTest::TearDown();
        TUserConfig::SetPage(nullptr);
        FImageServices.reset();
    }

    // A gateway of the model at the address with the image of the protocol
    // type.
    TGatewayConfig* MakeGateway(int protocolType, const QString& model = QStringLiteral("240-C"), int address = 40)
    {
        TUnit* unit = Add(model, address);
        if (!unit)
            return nullptr;
        TMaps240c* maps = TMaps240c::Of(unit);
        maps->ChangeGatewayConfig(protocolType);
        return GatewayOf(unit);
    }
    static TGatewayConfig* GatewayOf(TUnit* unit)
    {
        TMaps240c* maps = unit ? TMaps240c::Of(unit) : nullptr;
        I240cOwnedImage* config = maps ? maps->GetGatewayConfig() : nullptr;
        return config ? dynamic_cast<TGatewayConfig*>(&config->GetImage()) : nullptr;
    }
    // Shows the image's entries in a list view of its own.
    TFakeListView& ListOf(TUserConfig& image)
    {
        auto& view = FViews.emplace_back(std::make_unique<TFakeListView>());
        image.SetListView(view.get());
        FListed.push_back(&image);
        image.Display();
        return *view;
    }
    // The stored bytes of the header, n bytes.
    static QByteArray HeaderBytes(const TUserConfig& image, int n)
    {
        QByteArray bytes;
        for (int i = 0; i < n; ++i)
            bytes.append(char(GetHeaderWireByte(image, i)));
        return bytes;
    }
    static QByteArray EntryBytes(const TUserConfig& image, int entry, int n)
    {
        QByteArray bytes;
        for (int i = 0; i < n; ++i)
            bytes.append(char(GetWireByte(*image.GetEntry(entry), i)));
        return bytes;
    }
    // Every word of the image: header and entries.
    static TWordArrayDynamic AllWords(const TUserConfig& image) { return image.GetImageWords(); }

    TFakeGatewayPage Page;
    TScriptedGatewayDialogs Dialogs;

private:
    std::optional<TServiceScope> FImageServices;
    std::vector<std::unique_ptr<TFakeListView>> FViews;
    std::vector<TUserConfig*> FListed;
};

// Whether srec_info reads each record without complaint; the reason when not.
inline QString SRecordsRejectedBySrecInfo(const QStringList& records, const QString& folder)
{
    const QString reader = QStandardPaths::findExecutable(QStringLiteral("srec_info"));
    if (reader.isEmpty())
        return {};
    QFile file(QDir(folder).filePath(QStringLiteral("records.srec")));
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write the records");
    file.write(records.join(QLatin1Char('\n')).toLatin1() + "\n");
    file.close();
    QProcess process;
    process.start(reader, {file.fileName()});
    if (!process.waitForFinished(10000))
        return QStringLiteral("srec_info did not finish");
    return process.exitCode() == 0 ? QString() : QString::fromLocal8Bit(process.readAllStandardError());
}

} // namespace tarvix::test
