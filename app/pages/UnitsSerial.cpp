/*
 * Offers the adding and loading of serial units below a host, in a frame placed on the general
 * page. InstallUnitsSerialFrame registers one handler for two node kinds; it finds or creates the
 * frame and calls ShowForUnit, which sets the buttons and the message by the state of the node's
 * unit. The button handlers leave the work to the main window, which acts on the selected node.
 */
#include "app/pages/UnitsSerial.h"

#include "app/TarvixStartup.h"
#include "app/dialogs/UnitTypeForm.h"
#include "app/pages/GeneralPage.h"
#include "app/pages/NodeKinds.h"
#include "app/shell/MainWindow.h"
#include "foundation/core/Exceptions.h"
#include "foundation/services/Progress.h"
#include "foundation/services/Prompt.h"
#include "foundation/widgets/ControlRescale.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"

#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QVBoxLayout>

const QString TFrame_UnitsSerial::DisabledMessage = QStringLiteral("Serial expansion support is currently disabled.");
const QString TFrame_UnitsSerial::UnsupportedMessage =
    QStringLiteral("This configuration does not support serial expansion.\n (see Protocol Type selection)");

namespace {

const QColor Maroon(0x80, 0, 0);
const QColor Navy(0, 0, 0x80);

} // namespace

TFrame_UnitsSerial::TFrame_UnitsSerial(IMainWindow& window, QWidget* parent)
    : TFrame_Base(parent, QStringLiteral("Frame_UnitsSerial")), FWindow(window)
{
    auto* layout = new QVBoxLayout(this);
    CreateSerialUnits_GroupBox = new QGroupBox(QStringLiteral("Create Serial Units"), this);
    CreateSerialUnits_GroupBox->setObjectName(QStringLiteral("CreateSerialUnits_GroupBox"));
    auto* box = new QVBoxLayout(CreateSerialUnits_GroupBox);
    const auto button = [this, box](const QString& caption, const char* name) {
        auto* pushButton = new QPushButton(caption, CreateSerialUnits_GroupBox);
        pushButton->setObjectName(QLatin1String(name));
        pushButton->setAutoDefault(false);
        pushButton->setMinimumWidth(200);
        box->addWidget(pushButton, 0, Qt::AlignLeft);
        return pushButton;
    };
    AddSerialUnit_BitBtn = button(QStringLiteral("Add a New Serial Unit"), "AddSerialUnit_BitBtn");
    LoadSerialUnit_BitBtn = button(QStringLiteral("Load a New Serial Unit"), "LoadSerialUnit_BitBtn");
    Message_Label = new QLabel(CreateSerialUnits_GroupBox);
    Message_Label->setObjectName(QStringLiteral("Message_Label"));
    Message_Label->setWordWrap(true);
    Message_Label->hide();
    box->addWidget(Message_Label);
    layout->addWidget(CreateSerialUnits_GroupBox);
    layout->addStretch(1);
    // Runs a button's command so that no Exception leaves the slot, since Qt does not support
    // exceptions thrown through its signal handling. Cancelling ends quietly; other errors are
    // shown.
    const auto guarded = [](const auto& command) {
        try {
            command();
        } catch (const ECancelProgress&) {
        } catch (const EUserAbort&) {
        } catch (const Exception& error) {
            ShowError(error.Message());
        }
    };
    connect(AddSerialUnit_BitBtn, &QPushButton::clicked, this,
            [this, guarded] { guarded([this] { AddSerialUnit_BitBtnClick(); }); });
    connect(LoadSerialUnit_BitBtn, &QPushButton::clicked, this,
            [this, guarded] { guarded([this] { LoadSerialUnit_BitBtnClick(); }); });
    RescaleFrame(this);
    Rescaled = true;
}

TFrame_UnitsSerial::~TFrame_UnitsSerial() = default;

void TFrame_UnitsSerial::ShowForUnit(TUnit* unit, bool visible)
{
    CreateSerialUnits_GroupBox->setVisible(visible);
    // When hidden or without a unit, the buttons and the message keep their last state.
    if (!visible || !unit)
        return;
    const bool enabled = unit->CanBePolled();
    AddSerialUnit_BitBtn->setEnabled(enabled);
    LoadSerialUnit_BitBtn->setEnabled(enabled);
    Message_Label->hide();
    QString message;
    // A unit that can be polled but cannot send comms has both buttons disabled and shows
    // DisabledMessage; one that cannot be polled shows UnsupportedMessage. If it can do both, no
    // message is shown.
    if (enabled && !unit->CanSendComms()) {
        AddSerialUnit_BitBtn->setEnabled(false);
        LoadSerialUnit_BitBtn->setEnabled(false);
        message = DisabledMessage;
    } else if (!enabled) {
        message = UnsupportedMessage;
    }
    if (message.isEmpty())
        return;
    Message_Label->setText(message);
    QPalette palette = Message_Label->palette();
    // Maroon marks the more serious case, where serial units already exist below the host;
    // otherwise the text is Navy.
    palette.setColor(QPalette::WindowText, unit->CollectChildUnits() > 0 ? Maroon : Navy);
    Message_Label->setPalette(palette);
    Message_Label->show();
}

bool TFrame_UnitsSerial::IsShown() const
{
    // isVisible is also false while a parent of the box is hidden.
    return CreateSerialUnits_GroupBox->isVisible();
}

void TFrame_UnitsSerial::AddSerialUnit_BitBtnClick()
{
    TTheUnitType_Form* form = TheUnitType_Form();
    // The dialog is also used for changing protocols only, so the flag is cleared before it is
    // filled.
    form->ProtocolOnly = false;
    if (!form->FillUnitTypes(QString(), TTheUnitType_Form::SerialList) || form->ShowModal() != mrOk)
        return;
    if (form->GetUnitType().isEmpty()) {
        MessageDlg(QStringLiteral("No Unit Type Selected.  Select a Unit Type and Try Again."), TMsgDlgType::mtError,
                   mbCancel);
        return;
    }
    // Mapping references are resolved again only when a unit was really added.
    if (FWindow.AddSerialUnitUnderSelected(form->GetUnitType(), form->GetProtocolNumber()))
        if (TUnits* units = FWindow.Units())
            units->ResolveAllMappingRefs();
}

void TFrame_UnitsSerial::LoadSerialUnit_BitBtnClick()
{
    // A failed load reads the project again, which may take this frame
    // away: it is touched afterwards only while it lives.
    const QPointer<TFrame_UnitsSerial> self(this);
    // Keeps the user from starting a second load while this one runs.
    setEnabled(false);
    // Runs on success, cancel and error alike, before the error reaches the message in the
    // button's slot.
    const auto restore = qScopeGuard([self] {
        TheProgress().CloseIfShowing();
        if (self)
            self->setEnabled(true);
    });
    // Fetched before the load, because FWindow is a member and may not be read once the frame is
    // gone.
    IMainWindow& window = FWindow;
    window.LoadNewUnitIntoSelected();
    window.ShowSelectedPage();
}

void InstallUnitsSerialFrame(TGeneralPage& page, IMainWindow& window)
{
    // The window is captured by reference, so it must outlive the handlers kept by the page.
    const auto show = [&window](TGeneralPage& general, TTreeNode* node) {
        // A frame already lying directly in the scroll box is reused; a new one gets the scroll
        // box as its parent.
        auto* frame = general.ScrollBox()->findChild<TFrame_UnitsSerial*>(QString(), Qt::FindDirectChildrenOnly);
        if (!frame)
            frame = new TFrame_UnitsSerial(window, general.ScrollBox());
        general.ShowGeneralFrame(frame);
        frame->ShowForUnit(UnitOfNode(node), true);
    };
    page.SetKindHandler(NodeKinds::HostSerialUnits, show);
    page.SetKindHandler(NodeKinds::UnassociatedSerialUnits, show);
}
