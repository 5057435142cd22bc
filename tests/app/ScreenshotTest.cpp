// The started program as a picture: the main window renders on the offscreen
// platform, and with TARVIX_SCREENSHOT naming a PNG file it is saved there
// (tools/screenshot.sh), with the splash beside it ("..._splash.png").
#include "ProgramTestSupport.h"

#include "app/SplashForm.h"
#include "app/TarvixProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QSet>

namespace tarvix::test {
namespace {

using Screenshot = TProgramTest;

TEST_F(Screenshot, TheStartedMainWindowRenders)
{
    // The settings file the program ships with.
    WriteFileBytes(SettingsPath(), ReadFileBytes(QStringLiteral(TARVIX_BIN_DIR "/Tarvix.cpf")));
    TTarvixProgram program;
    ASSERT_TRUE(program.Start());
    QCoreApplication::processEvents();

    const QImage window = program.MainForm()->grab().toImage();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window.size(), program.MainForm()->size() * window.devicePixelRatio());
    // Something is drawn: menus, logo, title and buttons give many colours.
    QSet<QRgb> colours;
    for (int y = 0; y < window.height(); y += 3)
        for (int x = 0; x < window.width(); x += 3)
            colours.insert(window.pixel(x, y));
    EXPECT_GT(colours.size(), 16);

    const QString target = qEnvironmentVariable("TARVIX_SCREENSHOT");
    if (target.isEmpty())
        return;
    QDir().mkpath(QFileInfo(target).absolutePath());
    ASSERT_TRUE(window.save(target));
    const QString splash =
        QFileInfo(target).absolutePath() + u'/' + QFileInfo(target).completeBaseName() + QStringLiteral("_splash.png");
    ASSERT_TRUE(program.Splash()->grab().save(splash));
}

} // namespace
} // namespace tarvix::test
