/*
 * Shows a framed picture in the middle of the primary screen until a timer closes it. The
 * constructor sets the built-in picture, so the window is complete without a file; each show made
 * by the program then tries the file named by ImageName. ImageName must therefore be set before
 * the show, and the timer is only prepared here, not started.
 */
#include "app/SplashForm.h"

#include "app/BuiltInPictures.h"
#include "foundation/settings/ConfigDBObject.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

namespace {
constexpr int CloseIntervalMs = 3000;
constexpr int Border = 1;
} // namespace

TSplash_Form::TSplash_Form(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Splash_Form"));
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    Image_Splash = new QLabel(this);
    Image_Splash->setObjectName(QStringLiteral("Image_Splash"));
    Image_Splash->setPixmap(BuiltInSplash());

    Timer_Close = new QTimer(this);
    Timer_Close->setObjectName(QStringLiteral("Timer_Close"));
    Timer_Close->setInterval(CloseIntervalMs);
    connect(Timer_Close, &QTimer::timeout, this, [this] { Timer_CloseTimer(); });

    FitToPicture();
}

TSplash_Form::~TSplash_Form() = default;

void TSplash_Form::FitToPicture()
{
    const QSize picture = Image_Splash->pixmap().size();
    Image_Splash->setGeometry(Border, Border, picture.width(), picture.height());
    setFixedSize(picture.width() + 2 * Border, picture.height() + 2 * Border);
    // Relies on the new size set just above: the 480 by 260 picture gives a window of 482 by 262,
    // whose centre is (240, 130).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TSplash_Form::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimizing;
    // they neither reload the picture nor set ShownOnce.
    if (!event->spontaneous())
        FormShow();
}

void TSplash_Form::FormShow()
{
    ShownOnce = true;
    if (ImageName.isEmpty())
        return;
    const QString file = QDir(ProgramFolder()).filePath(ImageName + QStringLiteral(".bmp"));
    if (!QFileInfo(file).isFile())
        return;
    QPixmap picture;
    // A picture that does not load leaves the built-in one.
    if (picture.load(file)) {
        Image_Splash->setPixmap(picture);
        // The file's picture may differ in size, so the window is sized and centred again.
        FitToPicture();
    }
}

void TSplash_Form::Timer_CloseTimer()
{
    // The timer repeats by default and would fire again every 3000 ms after the window closed.
    Timer_Close->stop();
    close();
}
