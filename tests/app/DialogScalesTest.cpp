// Each dialog of the screenshot walker's list, shown by the started program,
// is whole: no part of it lies outside the part of its parent that shows it,
// and where the program rescales its forms (a screen of other than 96 pixels
// per inch) it is at least as large as its layout asks, as far as the screen
// lets it. ctest runs the suite once more at 120 and at 144 pixels per inch
// (tests/app/CMakeLists.txt).
#include "ScreenshotDialogs.h"

#include "ProgramTestSupport.h"

#include "app/TarvixProgram.h"
#include "foundation/core/Rescale.h"
#include "views/FormBase.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFont>
#include <QLayout>
#include <QScreen>
#include <QSet>
#include <QStyleFactory>

namespace tarvix::test {
namespace {

// What of a shown window is cut off: the window smaller than its layout's
// size hint (where the program rescales), a visible widget reaching outside
// its parent.
QStringList CutOffParts(QWidget& window)
{
    QStringList faults;
    // At 96 pixels per inch a form keeps the size it was designed with.
    if (QLayout* layout = window.layout(); layout && MainDpiScale().DpiScaleFactor != 1.0) {
        const QSize hint = layout->totalSizeHint().boundedTo(ScreenWorkAreaOf(&window).size());
        if (window.width() < hint.width() || window.height() < hint.height())
            faults << QStringLiteral("%1x%2 below its layout's %3x%4")
                          .arg(window.width())
                          .arg(window.height())
                          .arg(hint.width())
                          .arg(hint.height());
    }
    for (QWidget* child : window.findChildren<QWidget*>()) {
        QWidget* parent = child->parentWidget();
        if (!child->isVisible() || child->isWindow() || !parent)
            continue;
        // The contents of scroll areas scroll.
        if (qobject_cast<QAbstractScrollArea*>(parent->parentWidget()) || qobject_cast<QAbstractScrollArea*>(parent))
            continue;
        if (!parent->rect().contains(child->geometry()))
            faults << QStringLiteral("%1 (%2) at %3,%4 %5x%6 outside %7 %8x%9")
                          .arg(child->objectName(), QString::fromLatin1(child->metaObject()->className()))
                          .arg(child->x())
                          .arg(child->y())
                          .arg(child->width())
                          .arg(child->height())
                          .arg(parent->objectName())
                          .arg(parent->width())
                          .arg(parent->height());
    }
    return faults;
}

// Checks every program form as it is closed or hidden, while it is still
// laid out as it was shown, for as long as it is installed.
class TShownFormCheck : public QObject
{
public:
    TShownFormCheck() { qApp->installEventFilter(this); }
    ~TShownFormCheck() override { qApp->removeEventFilter(this); }

    // The dialog of the list whose forms are checked next.
    void NextDialog(const QString& name)
    {
        FCurrent = name;
        FSeen.clear();
    }

    QStringList Faults;
    int Checked = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close || event->type() == QEvent::Hide) {
            auto* form = qobject_cast<TForm_Base*>(watched);
            if (form && form->isWindow() && form->isVisible() && !FSeen.contains(form)) {
                FSeen.insert(form);
                ++Checked;
                for (const QString& fault : CutOffParts(*form))
                    Faults << FCurrent + QStringLiteral(": ") + QString::fromLatin1(form->metaObject()->className()) +
                                  QLatin1Char(' ') + fault;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString FCurrent;
    QSet<QObject*> FSeen;
};

class DialogScales : public TProgramTest
{
protected:
    void SetUp() override
    {
        TProgramTest::SetUp();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    }
};

TEST_F(DialogScales, EachDialogOfTheListIsShownWhole)
{
    WriteFileBytes(SettingsPath(), ReadFileBytes((tarvix::test::TestBinDir() + QStringLiteral("/Tarvix.cpf"))));
    TTarvixProgram program;
    ASSERT_TRUE(program.Start());
    const int dpi = qRound(QApplication::primaryScreen()->logicalDotsPerInch());
    SCOPED_TRACE(dpi);
    EXPECT_EQ(MainDpiScale().ScreenPixelsPerInch, dpi);
    TShotContext context{program};
    TShownFormCheck check;
    for (const TDialogShot& dialog : Dialogs()) {
        check.NextDialog(dialog.ClassName);
        dialog.Grab(context);
    }
    EXPECT_GT(check.Checked, 0);
    EXPECT_TRUE(check.Faults.isEmpty()) << check.Faults.join(u'\n').toStdString();
}

} // namespace
} // namespace tarvix::test
