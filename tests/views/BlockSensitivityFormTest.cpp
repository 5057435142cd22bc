// The block sensitivity dialog on a 240-G gateway's sensitivity image: the
// controls it shows for each layout, the scaling presets and switches, the
// register picker, and what Apply stores. The dialog is saved under
// build/screenshots/.
#include "GatewayDialogTestSupport.h"
#include "gateways/GatewayImageTestSupport.h"

#include "gateways/images/SensConfig.h"
#include "views/ModulePictures.h"
#include "views/ViewsServices.h"
#include "views/gateway/BlockSensitivityForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace tarvix::test {
namespace {

// The program's dialogs as far as this test needs them.
class TSensitivityHost : public IGatewayDialogs
{
public:
    // Holds a reference and owns nothing, so the form must outlive this host; the form's own modal
    // result goes back to the caller unchanged.
    explicit TSensitivityHost(TTheBlockSensitivity_Form& form) : FForm(form) {}
    int ShowSensitivityDialog(TSensitivityDialog& dialog) override { return FForm.ShowSensitivityDialog(dialog); }
    int ShowEntryEditor(TEntryEditor&) override { return mrCancel; }

private:
    TTheBlockSensitivity_Form& FForm;
};

// The register dialog answering with one location.
class TChosenLocation : public IRegisterSelectionDialog
{
public:
    // Ignores the selection and its four numbers and reports a confirmed choice through the two
    // out parameters. The -1 for the bit goes with a whole register: the test below expects the
    // plain text "1234" afterwards.
    bool Choose(IRegisterSelection&, int, int, int, int& location, int& bit) override
    {
        location = 1234;
        bit = -1;
        return true;
    }
};

class BlockSensitivityForm : public TGatewayImageTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because Add needs what it prepares. The asserts matter
        // here: a fatal failure in SetUp makes googletest skip the test body, so no test runs with
        // a null Sens.
        TGatewayImageTest::SetUp();
        TUnit* unit = Add(QStringLiteral("240-G"), 41);
        TMaps240c* maps = unit ? TMaps240c::Of(unit) : nullptr;
        ASSERT_NE(maps, nullptr);
        // The mode is changed before the config is looked up, so Sens is taken from the config in
        // force afterwards and not from one fetched too early.
        maps->ChangeGatewayConfig(ptModbusMaster);
        TGatewayConfig* config = GatewayOf(unit);
        Sens = config ? config->GetSensConfig() : nullptr;
        ASSERT_NE(Sens, nullptr);
    }

    TSensConfig* Sens = nullptr;
    TTheBlockSensitivity_Form Form;
    // Declared after Form, to which it refers; members are destroyed in reverse order, so the host
    // goes before the form.
    TSensitivityHost Host{Form};
};

TEST_F(BlockSensitivityForm, AScaledBlockTakesItsPresetsAndSwitchesFromTheControls)
{
    Sens->EnableScaling(true);
    ASSERT_TRUE(Sens->IsScaled());
    ListOf(*Sens);
    // While this is in scope, the dialog the list asks for is the fixture's own Form, so the
    // callback below can read its controls directly. WhileShown is set up first; the callback runs
    // when CheckEntryLimit opens the dialog further down.
    TScopedInstall<IGatewayDialogs*> dialogs(GatewayDialogsSeam(), &Host);
    WhileShown(Form, [this] {
        EXPECT_EQ(Form.windowTitle(), QStringLiteral("IO Register Block Sensitivity and Scaling"));
        EXPECT_FALSE(Form.FieldbusGroup()->isHidden()) << "widened to the fieldbus side";
        EXPECT_FALSE(Form.findChild<QLabel*>(QStringLiteral("Arrow_Middle"))->isHidden());
        EXPECT_TRUE(Form.DisableSens()->isChecked());
        EXPECT_FALSE(Form.Sensitivity()->isEnabled());
        EXPECT_EQ(Form.Scaling()->currentText(), QStringLiteral("Disable"));
        for (QSpinBox* spin : {Form.RadioMin(), Form.RadioMax(), Form.FieldbusMin(), Form.FieldbusMax()})
            EXPECT_FALSE(spin->isEnabled());
        EXPECT_EQ(Form.RadioMax()->value(), 65535);
        EXPECT_EQ(Form.RadioPicture()->pixmap().toImage(), ModulePicture(TModulePicture::Generic).toImage())
            << "no CommsModuleGeneric in the settings: the generic module";

        Form.Scaling()->setCurrentText(QStringLiteral("Integer"));
        EXPECT_EQ(Form.FieldbusMax()->value(), 32767);
        Form.Scaling()->setCurrentText(QStringLiteral("12bit"));
        EXPECT_EQ(Form.RadioMin()->value(), 16384);
        EXPECT_EQ(Form.RadioMax()->value(), 49152);
        EXPECT_EQ(Form.FieldbusMin()->value(), 0);
        EXPECT_EQ(Form.FieldbusMax()->value(), 4095);
        EXPECT_TRUE(Form.RadioMin()->isEnabled());
        // Choosing Custom changes no number, and the preset shown is derived from the numbers:
        // 16384 to 49152 against 0 to 4095 is still 12bit, so the box returns to it.
        Form.Scaling()->setCurrentText(QStringLiteral("Custom"));
        EXPECT_EQ(Form.Scaling()->currentText(), QStringLiteral("12bit")) << "the values still hold that preset";
        Form.Scaling()->setCurrentText(QStringLiteral("Disable"));
        EXPECT_EQ(Form.FieldbusMax()->value(), 65535);
        EXPECT_FALSE(Form.FieldbusMax()->isEnabled());
        // Chosen again because Disable has just put the full range back; the stored bytes checked
        // at the end depend on the 12bit numbers.
        Form.Scaling()->setCurrentText(QStringLiteral("12bit"));

        // The box starts ticked, so this click clears it and unlocks the sensitivity value that is
        // set next.
        Form.DisableSens()->click();
        EXPECT_TRUE(Form.Sensitivity()->isEnabled());
        Form.Sensitivity()->setValue(250);
        Form.IOReg()->setText(QStringLiteral("300"));
        Form.IOCount()->setValue(4);
        SaveScreenshot(Form, QStringLiteral("block_sensitivity_dialog.png"));
        Form.OKButton()->click();
    });
    Sens->CheckEntryLimit(true);
    ASSERT_EQ(Sens->GetCount(), 1);
    // Seven big-endian words. 012C is register 300, C004 holds the count 4 in its low bits, 00FA
    // is the sensitivity 250. Each range is stored as its minimum and its span: 4000 is 16384 and
    // 8000 is 49152 - 16384 = 32768; then 0000 and 0FFF, which is 4095 - 0.
    EXPECT_EQ(EntryBytes(*Sens, 0, 14), QByteArray::fromHex("012CC00400FA40008000"
                                                            "00000FFF"));
}

TEST_F(BlockSensitivityForm, ASensitivityBlockIsCheckedOnApplyAndPicksItsRegister)
{
    ASSERT_FALSE(Sens->IsScaled());
    ListOf(*Sens);
    TScopedInstall<IGatewayDialogs*> dialogs(GatewayDialogsSeam(), &Host);
    // Declared before the installer that holds its address, so it is still alive when the picker
    // is uninstalled.
    TChosenLocation location;
    TScopedInstall<IRegisterSelectionDialog*> picker(RegisterSelectionDialogSeam(), &location);
    TestPrompt().Clear();
    WhileShown(Form, [this] {
        EXPECT_EQ(Form.windowTitle(), QStringLiteral("IO Register Block Sensitivity"));
        EXPECT_TRUE(Form.FieldbusGroup()->isHidden()) << "cut to the radio side";
        EXPECT_TRUE(Form.findChild<QLabel*>(QStringLiteral("Write_Arrow"))->isHidden());
        EXPECT_TRUE(Form.DisableSens()->isHidden());
        EXPECT_TRUE(Form.Sensitivity()->isEnabled());
        Form.IOReg()->setText(QStringLiteral("abc"));
        // Apply is called directly because its result can be checked here, which a click on OK
        // would not give. A refused value must leave both the dialog and the typed text alone.
        EXPECT_FALSE(Form.Apply());
        EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Invalid I/O Register.")));
        EXPECT_TRUE(Form.isVisible()) << "the dialog stays open with the user's values";
        EXPECT_EQ(Form.IOReg()->text(), QStringLiteral("abc"));

        Form.IOReg()->setText(QStringLiteral("12"));
        Form.IORegPicker()->click();
        EXPECT_EQ(Form.IOReg()->text(), QStringLiteral("1234"));
        Form.Sensitivity()->setValue(7);
        Form.OKButton()->click();
    });
    Sens->CheckEntryLimit(true);
    ASSERT_EQ(Sens->GetCount(), 1);
    // An unscaled entry is three words: 04D2 is the picked register 1234, 0001 the untouched count
    // and 0007 the sensitivity.
    EXPECT_EQ(EntryBytes(*Sens, 0, 6), QByteArray::fromHex("04D200010007"));

    // A second run on the same form, which is rejected: the entry from the first run must stay the
    // only one.
    WhileShown(Form, [this] { Form.reject(); });
    Sens->CheckEntryLimit(true);
    EXPECT_EQ(Sens->GetCount(), 1) << "cancelled";
}

TEST_F(BlockSensitivityForm, TheProgramsDialogsShowIt)
{
    // No host is installed here, so the dialog comes from the registered services and not from the
    // fixture's Form. The test therefore finds it as the active modal widget and knows it by its
    // object name.
    TServiceScope services;
    RegisterViewsServices(services);
    ListOf(*Sens);
    QString shown;
    // The timers end with the test: a watchdog left running would reject
    // another test's dialog.
    QObject scope;
    // A zero timer fires once an event loop runs, which here is the loop of the modal dialog that
    // CheckEntryLimit opens. If no dialog appears, the name stays empty and the comparison below
    // fails.
    QTimer::singleShot(0, &scope, [&shown] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown = dialog->objectName();
            dialog->reject();
        }
    });
    // Keeps a dialog that the first timer missed from blocking the run: after five seconds it
    // records a failure and closes it.
    QTimer::singleShot(5000, &scope, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "the dialog was left open";
            dialog->reject();
        }
    });
    Sens->CheckEntryLimit(true);
    EXPECT_EQ(shown, QStringLiteral("TheBlockSensitivity_Form"));
    EXPECT_EQ(Sens->GetCount(), 0);
}

} // namespace
} // namespace tarvix::test
