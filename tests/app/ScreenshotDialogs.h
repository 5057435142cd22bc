// The dialogs the screenshot walker pictures (Screenshot.EachDialogOfTheList
// in ScreenshotTest.cpp): the list and most grab functions are in
// ScreenshotDialogs.cpp, the grab functions of the N8 units' pages and
// dialogs in ScreenshotN8Dialogs.cpp.
#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class TTarvixProgram;

namespace tarvix::test {

// What a dialog's picture is made with: the started program.
struct TShotContext
{
    TTarvixProgram& Program;
};

// A dialog's picture: construct, LoadView, show without a modal loop, grab,
// close (GrabForm does the last three).
struct TDialogShot
{
    QString ClassName;
    std::function<QImage(TShotContext&)> Grab;
};

// The dialogs pictured, in order: a picture's file is dialogs/<ClassName>.png.
const std::vector<TDialogShot>& Dialogs();

// The window's picture under a title bar as a window manager draws it: the
// caption in the bold title font, cut with "..." where the window is too
// narrow for it (the caption is then noted in CutCaptions).
QImage WithTitleBar(QWidget& form, const QImage& picture);
// The captions of the pictured windows that their title bar cut.
QStringList& CutCaptions();

// A window with a caption is pictured under its title bar.
inline QImage GrabForm(QWidget& form)
{
    form.show();
    QCoreApplication::processEvents();
    QImage image = form.grab().toImage();
    if (form.isWindow() && !form.windowTitle().isEmpty())
        image = WithTitleBar(form, image);
    form.close();
    return image;
}

// ---- The N8 units' pages and dialogs (ScreenshotN8Dialogs.cpp) ----------------

QImage GrabNavigatorOverN8Project(TShotContext&);
QImage GrabTerminalOverPeer(TShotContext&);
QImage GrabMonitorOverPeer(TShotContext&);
QImage GrabIODiagnosticsOverPeer(TShotContext&);
QImage GrabUnitConnectForm(TShotContext&);
template <class TForm> QImage GrabUnitLoadForm(int kind);
QImage GrabNetworkUnitRadioForm(TShotContext&);
QImage GrabThermocoupleEditForm(TShotContext&);
QImage GrabBroadcastUnitSelector(TShotContext&);
QImage GrabIOEdit(qint32 address, bool zeroAndSpan);
QImage GrabRBXDescriptionPage(TShotContext&);
QImage GrabRBXDescriptionEdit(TShotContext&);
QImage GrabIOSelectorForm(TShotContext&);
QImage GrabIOAssociationGrid(int shape);
QImage GrabSensitivityBlockForm(TShotContext&);
QImage GrabUpdateFailureForm(bool bit);
QImage GrabModbusMappingForm(bool serial);
QImage GrabModbusTCPPage();
QImage GrabDestinationList(bool selection);
QImage GrabInputMappingLinker();
template <class TFrame> QImage GrabSerialPage(bool rs485, int mode);
QImage GrabMappingsPage(bool unknown);
QImage GrabMappingForm(int kind);
QImage GrabNewMappingForm(int kind);

} // namespace tarvix::test
