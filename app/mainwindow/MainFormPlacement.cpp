// The main window's placement on the monitors (restored and saved with the
// per-user settings) and the recent-project list's captions and hints.
#include "app/mainwindow/MainForm.h"

#include "app/mainwindow/MainFormParts.h"
#include "foundation/core/Globals.h"
#include "foundation/core/Rescale.h"
#include "foundation/settings/TarvixRegistry.h"
#include "foundation/widgets/ControlUtilities.h"
#include "gateways/fieldbus/DebugSocketSettings.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>

namespace {

// Placement thresholds at 96 pixels per inch.
constexpr int EdgeThresholdHorizontal = 200;
// Measured from the window's top edge down to the bottom of the work area, so a window whose title
// bar sits very low on a monitor does not pass.
constexpr int EdgeThresholdVertical = 400;

// The longest folder a recent item's caption shows whole.
constexpr int LongestCaptionFolder = 60;

} // namespace

// Makes the menu text from name and folder. On Windows, "A&B" with "C:/Jobs/" gives "A&&B
// (C:\Jobs)".
QString RecentProjectCaption(const QString& name, const QString& folder)
{
    QString shown = QDir::toNativeSeparators(folder);
    // The size test keeps a lone "/" from becoming an empty text.
    while (shown.size() > 1 && (shown.endsWith(u'/') || shown.endsWith(u'\\')))
        shown.chop(1);
    if (shown.size() > LongestCaptionFolder) {
        // The head is 60 / 3 = 20 characters and the tail 60 - 20 - 1 = 39; with the ellipsis that
        // makes 60 again. The end of the path gets the larger share.
        const int head = LongestCaptionFolder / 3;
        const int tail = LongestCaptionFolder - head - 1;
        shown = shown.left(head) + QChar(0x2026) + shown.right(tail);
    }
    QString caption = name + QStringLiteral(" (") + shown + u')';
    // Doubled last, because a menu takes a single ampersand as a shortcut mark, and doubling
    // before the cut could split a pair.
    return caption.replace(u'&', QStringLiteral("&&"));
}

using MainFormParts::MinimumNavigatorWidth;

// Returns the first work area in list order that passes, not the one with the largest overlap, or
// -1. Without edge tests a bare overlap is enough.
int FindMonitorForForm(const QRect& window, const QList<QRect>& workAreas, bool edgeTests, int horizontal, int vertical)
{
    // Right and bottom edges are left + width and top + height.
    const int windowLeft = window.left();
    const int windowTop = window.top();
    const int windowRight = window.left() + window.width();
    for (int index = 0; index < workAreas.size(); ++index) {
        const QRect& area = workAreas[index];
        if (!window.intersects(area))
            continue;
        if (!edgeTests)
            return index;
        const int areaRight = area.left() + area.width();
        const int areaBottom = area.top() + area.height();
        // With a work area of 1920 by 1040 at 0,0 and thresholds 200 and 400, a window at left
        // 1800 fails since 1920 - 1800 = 120. A top of 700 fails too, since 1040 - 700 = 340. A
        // top above the area fails even with both thresholds at 0.
        if (windowTop >= area.top() && areaBottom - windowTop >= vertical && windowRight - area.left() >= horizontal &&
            areaRight - windowLeft >= horizontal)
            return index;
    }
    return -1;
}

// ---- Placement --------------------------------------------------------------------------

int TTheMainForm::FindMonitorForForm(bool edgeTests, int horizontal, int vertical) const
{
    // Kept in the order of QGuiApplication::screens(), so the index found can be used on that list
    // again.
    QList<QRect> workAreas;
    for (const QScreen* screen : QGuiApplication::screens())
        workAreas.append(screen->availableGeometry());
    return ::FindMonitorForForm(frameGeometry(), workAreas, edgeTests, horizontal, vertical);
}

void TTheMainForm::RestoreWindowPlacement()
{
    try {
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (RegEntries && RegEntries->ReadSettings()) {
            // Both calls must come before the monitor search, which tests the window's own frame
            // geometry and not the saved numbers.
            move(RegEntries->Left, RegEntries->Top);
            resize(RegEntries->Width, RegEntries->Height);
            int monitor =
                FindMonitorForForm(true, ScalePixels(EdgeThresholdHorizontal), ScalePixels(EdgeThresholdVertical));
            if (monitor < 0) {
                // Thresholds of 0 still demand an overlap and a top edge at or below the area's
                // top.
                monitor = FindMonitorForForm(true, 0, 0);
                // A saved place on a monitor that has gone: the work area of a
                // monitor it still overlaps, else of the one it is on.
                const QScreen* target = monitor >= 0 ? screens.value(monitor) : screen();
                if (target)
                    SetFrameGeometry(this, target->availableGeometry());
            }
            if (monitor >= 0)
                Monitor = screens.value(monitor);
            // A stored splitter position of 0 counts as none.
            const int navigatorWidth =
                RegEntries->Splitter != 0 ? RegEntries->Splitter : ScalePixels(MinimumNavigatorWidth);
            const QList<int> sizes = Splitter1->sizes();
            const int total = sizes.value(0) + sizes.value(1);
            // The second pane gets what is left: 1000 in total with a navigator of 250 gives 250
            // and 750. The floor of 1 matters because a QSplitter pane set to 0 is collapsed.
            Splitter1->setSizes({navigatorWidth, std::max(1, total - navigatorWidth)});
        } else if (!screens.isEmpty()) {
            // Shrunk to the first monitor's work area, centred, top-left inside.
            FitFormToMonitor(this, screens.first());
        }
        ProgramValues().WorkingFolder = RegEntries && RegEntries->RecentProjectCount() > 0
                                            ? RegEntries->RecentProjectFolder(0)
                                            : QDir::currentPath();
        // The debug socket's port as it was kept (or the module's usual
        // one).
        if (IDebugSocketSettings* socket = DebugSocketSettingsSeam().Get(); socket && RegEntries)
            socket->SetDebugPort(static_cast<quint16>(RegEntries->DebugPort));
    } catch (...) {
    }
}

void TTheMainForm::SaveWindowPlacement()
{
    if (!RegEntries)
        return;
    // Size and position are taken in the same terms in which resize() and move() put them back, so
    // a restore followed by a save does not shift the window.
    RegEntries->Width = width();
    RegEntries->Height = height();
    RegEntries->Left = x();
    RegEntries->Top = y();
    RegEntries->Splitter = Splitter1->sizes().value(0);
    // Without the debug socket module the stored port is left as it was read, so this save does
    // not lose it.
    if (const IDebugSocketSettings* socket = DebugSocketSettingsSeam().Get())
        RegEntries->DebugPort = socket->GetDebugPort();
    RegEntries->WriteSettings();
}

void TTheMainForm::MainMenuOpened()
{
    if (!RegEntries)
        return;
    // Reading the settings would also overwrite the port held in memory, so it is carried across
    // the read.
    const qint32 port = RegEntries->ComPort;
    RegEntries->ReadSettings();
    RegEntries->ComPort = port;
}

void TTheMainForm::ShowPreviousProject()
{
    try {
        if (!RegEntries) {
            PreviousProject_Label->clear();
            OpenPreviousProject_BitBtn->setEnabled(false);
            return;
        }
        PreviousProject_Label->setText(RegEntries->RecentProjectName(0));
        // The button depends on the stored location and not on the name shown, so an entry with a
        // name but no location cannot be opened.
        OpenPreviousProject_BitBtn->setEnabled(!RegEntries->RecentProjectLocation(0).isEmpty());
    } catch (...) {
        PreviousProject_Label->clear();
        OpenPreviousProject_BitBtn->setEnabled(false);
    }
}

QString TTheMainForm::RecentItemFolder(int index) const
{
    const QList<QMenu*>& items = RecentProjectMenuItems.Items;
    // Menu slots can be null, so the entry is tested as well as the range.
    if (index < 0 || index >= items.size() || !items[index])
        return QString();
    return items[index]->menuAction()->statusTip();
}

void TTheMainForm::UpdateRecentProjectHints()
{
    for (int index = 0; index < RecentProjectMenuItems.Items.size(); ++index) {
        QMenu* item = RecentProjectMenuItems.Items[index];
        if (!item || !item->menuAction()->isVisible())
            continue;
        const QList<QAction*> children = item->actions();
        const QString folder = item->menuAction()->statusTip();
        // Built from the stored name and the status tip, not from the present title, so repeated
        // calls do not double the ampersands again.
        if (RegEntries)
            item->setTitle(RecentProjectCaption(RegEntries->RecentProjectName(index), folder));
        if (children.size() > 0) {
            children[0]->setStatusTip(folder);
            children[0]->setToolTip(folder);
        }
        // The first entry of the submenu shows the project folder and the second its parent; the
        // size tests let shorter submenus through.
        if (children.size() > 1) {
            const QString parentFolder = ParentFolderPath(folder);
            children[1]->setStatusTip(parentFolder);
            children[1]->setToolTip(parentFolder);
        }
    }
    ShowPreviousProject();
}
