// The main window's start-up: the settings it reads, the per-user settings
// and window placement, the splash and the blank page.
#include "ProgramTestSupport.h"

#include "app/BuiltInPictures.h"
#include "app/ProgressForm.h"
#include "app/SplashForm.h"
#include "app/TarvixProgram.h"
#include "app/pages/PageHost.h"
#include "common/ScriptedPrompt.h"
#include "foundation/services/Prompt.h"
#include "foundation/settings/TarvixRegistry.h"
#include "foundation/text/VersionInfo.h"
#include "views/frames/FormBubbleHint.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>

namespace tarvix::test {
namespace {

// Builds the text expected in the third status panel. The leading and trailing blanks belong to
// it: the brand test appends "beta" straight after the last one. Version and build are read at run
// time, so a new build number needs no change here.
QString ProgramVersionLine()
{
    QString version;
    QString build;
    GetProgramVersionAndBuild(version, build);
    return QStringLiteral(" Version: ") + version + QStringLiteral(" Build: ") + build + u' ';
}

// The screen's area without taskbars and docks, which the placement tests compare window frames
// with. Asking for it at run time keeps the expectations independent of the screen the tests run
// on.
QRect WorkArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The recent-project items of the File menu, in menu order.
QList<QAction*> RecentItems(const TTheMainForm& form)
{
    // Each recent project is a submenu, and what the File menu itself holds is that submenu's
    // menuAction. Collecting these actions lets the tests compare them by pointer with
    // File_Menu->actions() and read their text and visibility.
    QList<QAction*> items;
    for (QMenu* item : form.RecentProjectMenuItems.Items)
        items.append(item->menuAction());
    return items;
}

using ProgramStart = TProgramTest;

// Runs a whole program life: start, the blank page, Exit, then Finish. The prompt records are
// checked after the exit, so a question asked at any point up to there would fail the test.
TEST_F(ProgramStart, OpensOnTheBlankPageAndClosesCleanly)
{
    WriteSettings();
    TTarvixProgram program;
    ASSERT_TRUE(program.Start());
    TTheMainForm* form = program.MainForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), BuiltInApplicationTitle());
    EXPECT_EQ(form->Title_Label->text(), BuiltInApplicationTitle());
    EXPECT_EQ(form->PageControl_Panels->currentWidget(), form->TabSheet_Main);
    EXPECT_TRUE(form->Blank_ScrollBox->isVisible());
    // isVisibleTo(form) asks whether the box would show whenever the form does, so a false result
    // means that it, or a parent below the form, is hidden itself.
    EXPECT_FALSE(form->Project_ScrollBox->isVisibleTo(form));
    EXPECT_TRUE(program.Splash()->isVisible());
    EXPECT_EQ(form->StatusPanel[0]->text(), QStringLiteral(" Comm Port 1 Selected"));
    EXPECT_EQ(form->StatusPanel[2]->text(), ProgramVersionLine());
    EXPECT_FALSE(ProgramValues().ProjectOpen);
    EXPECT_TRUE(form->Pages->EntriesSettled);
    // The long-lived forms exist and the progress form reports progress.
    ASSERT_NE(TheProgress_Form(), nullptr);
    // The cast turns the form pointer into its TProgress base before the addresses are compared,
    // which proves that TheProgress() hands out this very form.
    EXPECT_EQ(&TheProgress(), static_cast<TProgress*>(TheProgress_Form()));
    // The frames show their errors in the one balloon.
    ASSERT_NE(Form_BubbleHint(), nullptr);
    EXPECT_EQ(BubbleHint(), Form_BubbleHint());

    form->Exit_Menu->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(program.Splash()->isVisible());
    // Nothing was asked, and without a project nothing was saved.
    EXPECT_TRUE(TestPrompt().Records().empty());
    // ProjectOpen is false here, so closing writes no settings file. The closing test further down
    // sets the flag and finds the placement stored.
    EXPECT_FALSE(QFileInfo::exists(form->RegEntries->StorageFileName()));

    // Finish takes down the long-lived forms. From here on their accessors must return null
    // instead of a pointer to a form that is gone, while TheProgress() can still be called.
    program.Finish();
    EXPECT_EQ(TheProgress_Form(), nullptr);
    EXPECT_NE(&TheProgress(), nullptr);
    EXPECT_EQ(Form_BubbleHint(), nullptr);
    EXPECT_EQ(BubbleHint(), nullptr);
}

// No settings are written first, so Start has nothing to read: it returns false with exit code 1,
// after one error message that holds the full path of the absent file.
TEST_F(ProgramStart, AMissingSettingsFileEndsTheProgramWithItsMessage)
{
    TTarvixProgram program;
    EXPECT_FALSE(program.Start());
    EXPECT_EQ(program.ExitCode(), 1);
    // An ASSERT rather than an EXPECT, because the next line takes element 0, which an empty list
    // does not have.
    ASSERT_EQ(TestPrompt().Records().size(), 1u);
    const TPromptRecord& record = TestPrompt().Records()[0];
    EXPECT_EQ(record.Type, TMsgDlgType::mtError);
    EXPECT_EQ(record.Buttons, TMsgDlgButtons(mbOK));
    EXPECT_EQ(record.Text, BuiltInApplicationTitle() + QStringLiteral("\n\nINI file :'") + SettingsPath() +
                               QStringLiteral("' is missing!\n\nClosing application"));
    EXPECT_EQ(TheProgress_Form(), nullptr);
}

// Covers the settings file vanishing while the window is already up. The reload then has to mark
// the form as terminated and hide it, with one error message and not a series of them.
TEST_F(ProgramStart, ASettingsFileGoneAtReloadEndsTheProgram)
{
    WriteSettings();
    TTheMainForm& form = CreateForm();
    form.show();
    // The removal must come before FreeConfigDB and the reload. With the settings in memory
    // dropped as well, the reload has to go back to the file and find it gone.
    ASSERT_TRUE(QFile::remove(SettingsPath()));
    FreeConfigDB(); // as a project close does
    form.ReloadApplicationSettings();
    EXPECT_TRUE(form.Terminated());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1);
}

// FormActivate is called by hand, so the number of activations does not depend on the window
// system. The first call only sets SplashActivated, the second hides the splash and leaves
// ShownOnce set, and the third clears ShownOnce with the splash still hidden at its end.
TEST_F(ProgramStart, TheSecondActivationClosesTheSplash)
{
    WriteSettings();
    TTarvixProgram program;
    ASSERT_TRUE(program.Start());
    TTheMainForm& form = *program.MainForm();
    TSplash_Form& splash = *program.Splash();
    ASSERT_TRUE(splash.isVisible());
    EXPECT_TRUE(splash.Timer_Close->isActive());
    EXPECT_EQ(splash.ImageName, QStringLiteral("Tarvix_Splash"));

    form.FormActivate();
    EXPECT_TRUE(form.SplashActivated);
    EXPECT_TRUE(splash.isVisible());
    form.FormActivate();
    EXPECT_FALSE(splash.isVisible());
    // The next activation flashes it once more to clear its shown-once flag.
    EXPECT_TRUE(splash.ShownOnce);
    form.FormActivate();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_FALSE(splash.ShownOnce);
}

// The splash window takes its size from the picture plus a border of one pixel on each side: a
// picture of 120 x 80 gives 122 x 82, with the image placed at (1, 1).
TEST_F(ProgramStart, ASplashPictureBesideTheProgramReplacesTheBuiltInOne)
{
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    ASSERT_TRUE(picture.save(FilePath(QStringLiteral("Tarvix_Splash.bmp"))));
    WriteSettings();
    TTarvixProgram program;
    ASSERT_TRUE(program.Start());
    EXPECT_EQ(program.Splash()->size(), QSize(122, 82));
    EXPECT_EQ(program.Splash()->Image_Splash->pos(), QPoint(1, 1));

    // The timer's handler is called directly, which avoids waiting for the interval. It has to
    // stop the timer as well as hide the splash, or the timer would go on firing.
    program.Splash()->Timer_CloseTimer();
    EXPECT_FALSE(program.Splash()->isVisible());
    EXPECT_FALSE(program.Splash()->Timer_Close->isActive());
}

TEST_F(ProgramStart, AnUnreadableSplashPictureKeepsTheBuiltInOneAndTheCloseTimerEndsTheSplash)
{
    // The bytes begin with BM, as a real bitmap file does, but no valid header follows. The file
    // therefore exists and fails only when it is decoded, which is a different case from an absent
    // picture.
    WriteFileBytes(FilePath(QStringLiteral("Tarvix_Splash.bmp")), QByteArrayLiteral("BM not a picture"));
    WriteSettings();
    TTarvixProgram program;
    ASSERT_TRUE(program.Start());
    TSplash_Form& splash = *program.Splash();
    ASSERT_TRUE(splash.isVisible());
    EXPECT_EQ(splash.size(), BuiltInSplash().size() + QSize(2, 2));
    EXPECT_EQ(splash.Image_Splash->pixmap().toImage(), BuiltInSplash().toImage());
    // The interval has to be checked before the restart below, since QTimer::start(20) replaces
    // the 3000 ms with 20 ms.
    EXPECT_EQ(splash.Timer_Close->interval(), 3000);
    EXPECT_TRUE(splash.Timer_Close->isActive());

    // The close timer ends the splash while the main window stays.
    splash.Timer_Close->start(20);
    // The timer needs a running event loop to fire, hence a wait on the condition and not a plain
    // check. The limit of 5000 lies far above the 20 ms interval, so a slow machine does not fail
    // the test.
    EXPECT_TRUE(WaitUntil([&splash] { return !splash.isVisible(); }, 5000));
    EXPECT_FALSE(splash.Timer_Close->isActive());
    EXPECT_TRUE(program.MainForm()->isVisible());
}

TEST_F(ProgramStart, EscapeDoesNotCloseTheMainWindow)
{
    WriteSettings();
    TTheMainForm& form = CreateForm();
    form.show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the visibility can be checked on the next
    // line without running the event loop.
    QCoreApplication::sendEvent(&form, &escape);
    EXPECT_TRUE(form.isVisible());
}

// Closing passes two stages. While an entry is pending, close() returns false, the window stays
// and nothing is stored; once the entry is settled, close() succeeds and the placement is written.
TEST_F(ProgramStart, WithAProjectOpenClosingWaitsForSettledEntriesAndSavesThePlacement)
{
    WriteSettings();
    TTheMainForm& form = CreateForm();
    form.show();
    // Setting the flag is enough to make the window behave as with a project open; no project is
    // loaded for this test.
    ProgramValues().ProjectOpen = true;
    // The pending entry is asked about; OK keeps the window.
    form.Pages->EntryPending(QStringLiteral("System Address"));
    TestPrompt().Answer(mrOk);
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(QFileInfo::exists(form.RegEntries->StorageFileName()));
    EXPECT_EQ(
        TestPrompt().Texts(),
        QStringList{QStringLiteral("Entry for System Address has not been saved.  Please save or cancel to continue")});
    // Dropping the first question lets the last check of the test prove that the second close
    // asked nothing.
    TestPrompt().Clear();

    form.Pages->EntrySettled();
    form.move(30, 40);
    EXPECT_TRUE(form.close());
    // A second settings object with the same ProductKey reads back what the window stored, so the
    // position comes from storage and not from the form's own memory.
    TTarvixRegEntries stored;
    stored.ProductKey = form.RegEntries->ProductKey;
    ASSERT_TRUE(stored.ReadSettings());
    EXPECT_EQ(QPoint(stored.Left, stored.Top), QPoint(30, 40));
    EXPECT_TRUE(TestPrompt().Records().empty());
}

// ---- Application settings -----------------------------------------------------

using ApplicationSettings = TProgramTest;

// Numbers outside the range are pulled to the nearer limit, 2 to 4 and 50 to 20, while a missing
// value or one that is no number gives the default of 6. Blanks around a number do not matter, and
// the limits 4 and 20 are themselves allowed.
TEST_F(ApplicationSettings, RecentProjectCountIsKeptBetweenFourAndTwenty)
{
    const struct
    {
        std::optional<QString> Value;
        int Count;
    } cases[] = {{QStringLiteral("2"), 4},  {QStringLiteral("50"), 20},   {QStringLiteral("abc"), 6},
                 {std::nullopt, 6},         {QStringLiteral(" 10 "), 10}, {QStringLiteral("4"), 4},
                 {QStringLiteral("20"), 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value.value_or(QStringLiteral("<missing>")).toStdString());
        WriteSettings({{QStringLiteral("APPLICATION"), QStringLiteral("RECENT_PROJECTS_MAX"), c.Value}});
        // Drops the settings read for the previous case; the form created next then reads the file
        // just written.
        FreeConfigDB();
        TTheMainForm& form = CreateForm();
        EXPECT_EQ(form.RecentProjectsMax, c.Count);
        EXPECT_EQ(form.RegEntries->MaxRecentProjects, c.Count);
        // The items stand, hidden, just before the second separator.
        const QList<QAction*> menu = form.File_Menu->actions();
        // The recent items end right before this separator. With a count of 4 and the separator at
        // index n, they are the actions n-4 to n-1, which is the slice taken below.
        const qsizetype separator = menu.indexOf(form.FileMenuSep2);
        ASSERT_EQ(RecentItems(form).size(), c.Count);
        EXPECT_EQ(menu.mid(separator - c.Count, c.Count), RecentItems(form));
        for (QAction* item : RecentItems(form))
            EXPECT_FALSE(item->isVisible());
    }
}

// The length is measured after trimming: "  AB  " has six characters but only two that count, so
// the built-in title stays. Four characters, as in "ABCD", are the shortest title accepted.
TEST_F(ApplicationSettings, TitleNeedsMoreThanThreeCharacters)
{
    const struct
    {
        QString Value;
        QString Title;
    } cases[] = {{QString(), BuiltInApplicationTitle()},
                 {QStringLiteral("ABC"), BuiltInApplicationTitle()},
                 {QStringLiteral("  AB  "), BuiltInApplicationTitle()},
                 {QStringLiteral("ABCD"), QStringLiteral("ABCD")},
                 {QStringLiteral("Plant Configurator"), QStringLiteral("Plant Configurator")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value.toStdString());
        ResetProgram();
        FreeConfigDB();
        WriteSettings({{QStringLiteral("APPLICATION"), QStringLiteral("TITLE"), c.Value}});
        TTheMainForm& form = CreateForm();
        // Called directly, so the titles can be checked without putting the window on the screen.
        form.FormShow();
        EXPECT_EQ(form.windowTitle(), c.Title);
        EXPECT_EQ(form.Title_Label->text(), c.Title);
        EXPECT_EQ(MessageCaption(), c.Title);
        // The other windows show their own captions alone.
        EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    }
}

// A number other than 0 turns production mode on, as 1 and 7 show. A missing value, an empty one
// and the word "yes" leave it off. The splash and the raw configuration button must move in
// opposite directions.
TEST_F(ApplicationSettings, ProductionModeHidesTheSplashAndShowsRawConfig)
{
    const struct
    {
        std::optional<QString> Value;
        bool Production;
    } cases[] = {{QStringLiteral("0"), false}, {QStringLiteral("1"), true}, {QStringLiteral("7"), true},
                 {std::nullopt, false},        {QStringLiteral(""), false}, {QStringLiteral("yes"), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value.value_or(QStringLiteral("<missing>")).toStdString());
        ResetProgram();
        FreeStartupForms();
        FreeConfigDB();
        WriteSettings({{QStringLiteral("MISC"), QStringLiteral("Production"), c.Value}});
        TTarvixProgram program;
        ASSERT_TRUE(program.Start());
        EXPECT_EQ(ProgramValues().ProductionMode, c.Production);
        EXPECT_EQ(program.Splash()->isVisible(), !c.Production);
        EXPECT_EQ(program.MainForm()->ViewRawCfg_BitBtn->isVisibleTo(program.MainForm()), c.Production);
        EXPECT_EQ(program.MainForm()->ViewRawCfg_BitBtn->isEnabled(), c.Production);
        // The start-up forms are reached through global accessors, so this program has to give
        // them up before the next case starts another one.
        program.Finish();
    }
}

// One word sets two things. ON and OFF fix the check mark and hide the menu item; INITON and
// INITOFF set the same starting state but show the item. Case and outer blanks are ignored, and an
// unknown word acts like ON.
TEST_F(ApplicationSettings, BackupPromptMenuItemFollowsItsSwitch)
{
    const struct
    {
        QString Value;
        bool Visible;
        bool Checked;
    } cases[] = {{QStringLiteral("ON"), false, true},
                 {QStringLiteral("off"), false, false},
                 {QStringLiteral("INITON"), true, true},
                 {QStringLiteral(" initoff "), true, false},
                 {QStringLiteral("maybe"), false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value.toStdString());
        FreeConfigDB();
        WriteSettings({{QStringLiteral("APPLICATION"), QStringLiteral("BackupProjectPrompt"), c.Value}});
        TTheMainForm& form = CreateForm();
        EXPECT_EQ(form.Menu_FileBackupProjectPrompt->isVisible(), c.Visible);
        EXPECT_EQ(form.Menu_FileBackupProjectPrompt->isChecked(), c.Checked);
    }
}

// NO, FALSE and OFF each switch a feature off. Captions are trimmed, so " I/O Modules " appears
// without its blanks, and a relative template folder is turned into a full path.
TEST_F(ApplicationSettings, FeatureSwitchesAndModuleCaptionShapeTheMenus)
{
    WriteSettings({{QStringLiteral("APPLICATION"), QStringLiteral("LoadUnitAddressSupport"), QStringLiteral("NO")},
                   {QStringLiteral("APPLICATION"), QStringLiteral("RepeaterSupport"), QStringLiteral("FALSE")},
                   {QStringLiteral("APPLICATION"), QStringLiteral("LoadUnitProtocolSupport"), QStringLiteral("odd")},
                   {QStringLiteral("APPLICATION"), QStringLiteral("AdvancedRBXText"), QStringLiteral(" I/O Modules ")},
                   {QStringLiteral("APPLICATION"), QStringLiteral("TEMPLATES"), QStringLiteral("Templates")}});
    TTheMainForm& form = CreateForm();
    EXPECT_FALSE(form.LoadUnitAddressSupport);
    EXPECT_FALSE(form.MenuItem_LoadUnitAddress->isVisible());
    EXPECT_FALSE(form.RepeaterSupport);
    // A word that is no boolean keeps the default.
    EXPECT_TRUE(form.LoadUnitProtocolSupport);
    EXPECT_TRUE(form.MenuItem_ReadUserType->isVisible());
    EXPECT_TRUE(form.Version1ProtocolSupport);
    EXPECT_TRUE(form.MenuItem_AdvancedSerialExpansionModuleAccess->isVisible());
    EXPECT_EQ(form.MenuItem_AdvancedSerialExpansionModuleAccess->text(), QStringLiteral("I/O Modules"));
    EXPECT_TRUE(form.Menu_NewTemplate->isVisible());
    EXPECT_EQ(ProgramValues().TemplateFolder, FilePath(QStringLiteral("Templates")));

    FreeConfigDB();
    WriteSettings({{QStringLiteral("APPLICATION"), QStringLiteral("Version1ProtocolSupport"), QStringLiteral("OFF")},
                   {QStringLiteral("APPLICATION"), QStringLiteral("AdvancedRBXText"), QStringLiteral("IO")}});
    // The second settings carry no TEMPLATES entry, so the new-template item must be hidden again.
    // The caption "IO" is not taken over and the standard caption stands in its place.
    TTheMainForm& second = CreateForm();
    EXPECT_FALSE(second.MenuItem_AdvancedSerialExpansionModuleAccess->isVisible());
    EXPECT_EQ(second.MenuItem_AdvancedSerialExpansionModuleAccess->text(), QStringLiteral("Modbus Serial I/O Module"));
    EXPECT_FALSE(second.Menu_NewTemplate->isVisible());
}

// The colour is written with blue first: in FF0080, FF is blue, 00 green and 80 red, which makes
// QColor(0x80, 0x00, 0xFF). A value that is no colour must leave the label as it looks without the
// setting.
TEST_F(ApplicationSettings, BrandProductAndTitleColour)
{
    WriteSettings({{QStringLiteral("APPLICATION"), QStringLiteral("BRAND"), QStringLiteral("Acme")},
                   {QStringLiteral("APPLICATION"), QStringLiteral("BRANDSTR"), QStringLiteral("Acme Configurator")},
                   {QStringLiteral("APPLICATION"), QStringLiteral("VER_TEXT_VARIANT"), QStringLiteral("beta")},
                   {QStringLiteral("APPLICATION"), QStringLiteral("Color"), QStringLiteral("FF0080")}});
    TTheMainForm& form = CreateForm();
    form.FormShow();
    EXPECT_EQ(ProgramValues().BrandText, QStringLiteral("Acme"));
    EXPECT_EQ(ProgramValues().ProductString, QStringLiteral("Acme Configurator"));
    EXPECT_EQ(form.StatusPanel[2]->text(), ProgramVersionLine() + QStringLiteral("beta"));
    // BBGGRR.
    EXPECT_EQ(form.Title_Label->palette().color(QPalette::WindowText), QColor(0x80, 0x00, 0xFF));

    FreeConfigDB();
    WriteSettings();
    // The usual colour is taken from a form created without the setting and kept as a value, so
    // the comparison below does not depend on the platform's palette.
    const QColor standard = CreateForm().Title_Label->palette().color(QPalette::WindowText);
    FreeConfigDB();
    WriteSettings({{QStringLiteral("APPLICATION"), QStringLiteral("Color"), QStringLiteral("not a colour")}});
    EXPECT_EQ(CreateForm().Title_Label->palette().color(QPalette::WindowText), standard);
}

// The extra file replaces the settings file as the source of these switches and is not merged with
// it. When it exists but lacks a key, the switch takes its default of on, even though the settings
// file says OFF.
TEST_F(ApplicationSettings, RescaleSwitchesComeFromTheExtraFileWhenItExists)
{
    const struct
    {
        const char* Name;
        QString Main;                 // FormBuxFix of the settings file
        std::optional<QString> Extra; // the extra file's FormBuxFix; nullopt: no extra file
        bool FormBuxFix;
    } cases[] = {{"settings file off", QStringLiteral("OFF"), std::nullopt, false},
                 {"extra file wins", QStringLiteral("ON"), QStringLiteral("OFF"), false},
                 {"extra file without the key", QStringLiteral("OFF"), QString(), true},
                 {"no boolean word", QStringLiteral("sometimes"), std::nullopt, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The scale switches and the settings file names outlast a single form, so each case sets
        // them back before it writes its files.
        ResetDpiScale();
        FreeAllConfigDBs();
        InitSettingsFileNames(ProgramPath());
        // An extra file left by the case before would win over the settings file. The last case,
        // which expects none, would then read the one written for the third.
        QFile::remove(FilePath(QStringLiteral("Tarvix_ETC.ini")));
        WriteSettings({{QStringLiteral("WIN"), QStringLiteral("FormBuxFix"), c.Main},
                       {QStringLiteral("WIN"), QStringLiteral("FrameScale"), QStringLiteral("OFF")}});
        if (c.Extra)
            WriteFile(QStringLiteral("Tarvix_ETC.ini"),
                      QStringLiteral("[WIN]\n") +
                          (c.Extra->isEmpty() ? QString() : QStringLiteral("FormBuxFix=") + *c.Extra + u'\n'));
        CreateForm();
        EXPECT_EQ(FormBuxFixEnabled(), c.FormBuxFix);
        // FrameScale is off in the settings file only.
        EXPECT_EQ(FrameScaleEnabled(), c.Extra.has_value());
    }
}

// An empty override gives the fixed prefix followed by the product string, or by the standard name
// if that is empty too. "-v" appends version and build, so version 1.2 with build 3 would end in "
// 1.2.3". An override that is itself a path is used unchanged.
TEST_F(ApplicationSettings, RegistryKeyFollowsTheOverride)
{
    QString version;
    QString build;
    GetProgramVersionAndBuild(version, build);
    const struct
    {
        QString Override;
        QString ProductString;
        QString Key;
    } cases[] = {
        {QString(), QString(), QStringLiteral("KavroTech\\Tarvix Configuration Utility")},
        {QString(), QStringLiteral("Acme Tool"), QStringLiteral("KavroTech\\Acme Tool")},
        {QStringLiteral("-v"), QString(),
         QStringLiteral("KavroTech\\Tarvix Configuration Utility ") + version + u'.' + build},
        {QStringLiteral("Acme\\Tool"), QString(), QStringLiteral("Acme\\Tool")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Override.toStdString());
        ResetProgram();
        FreeConfigDB();
        WriteSettings({{QStringLiteral("APPLICATION"), QStringLiteral("REGISTRY_KEY"), c.Override},
                       {QStringLiteral("APPLICATION"), QStringLiteral("BRANDSTR"), c.ProductString}});
        EXPECT_EQ(CreateForm().RegEntries->ProductKey, c.Key);
    }
}

// ---- Development settings ------------------------------------------------------------

using DevelopmentSettings = TProgramTest;

// The baseline for the tests below: without Tarvix_Dev.ini the items are hidden and no question is
// asked.
TEST_F(DevelopmentSettings, WithoutTheFileTheDevelopmentItemsStayHidden)
{
    WriteSettings();
    TTheMainForm& form = CreateForm();
    EXPECT_FALSE(form.Menu_TestTemplate->isVisible());
    EXPECT_FALSE(form.Menu_FileDevDebug->isVisible());
    EXPECT_FALSE(form.Menu_FilePrint->isVisible());
    EXPECT_TRUE(TestPrompt().Records().empty());
}

TEST_F(DevelopmentSettings, AnnouncedReplacementSettingsAndDebugItems)
{
    WriteSettings();
    // The replacement is the fixture's settings with another title, so the title found later tells
    // which of the two files was read.
    WriteFile(QStringLiteral("other.cpf"),
              ChangeSettings(FixtureSettings(),
                             {{QStringLiteral("APPLICATION"), QStringLiteral("TITLE"), QStringLiteral("Other File")}}));
    WriteFile(QStringLiteral("Tarvix_Dev.ini"), QStringLiteral("[DEVELOPMENT]\nConfigINIFile=other.cpf\n"
                                                               "DebugMenu=ON\nTEST_TEMPLATES= TestTemplates \n"));
    // The answer has to be queued before the form is created, because the question comes up during
    // its creation.
    TestPrompt().Answer(mrOk);
    TTheMainForm& form = CreateForm();
    ASSERT_FALSE(form.Terminated());
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Development using config ini file 'other.cpf'")});
    EXPECT_EQ(ConfigDB()->GetFileName(), FilePath(QStringLiteral("other.cpf")));
    EXPECT_EQ(ProgramValues().ApplicationTitle, QStringLiteral("Other File"));
    // The outer blanks are removed, but the folder stays relative, unlike the TEMPLATES folder,
    // which is expected as a full path.
    EXPECT_EQ(ProgramValues().TestTemplateFolder, QStringLiteral("TestTemplates"));
    EXPECT_TRUE(form.Menu_TestTemplate->isVisible());
    EXPECT_TRUE(form.Menu_FileDevDebug->isVisible());
    EXPECT_TRUE(form.Menu_FilePrint->isVisible());
}

// Any replacement must be confirmed, the extra file's too, which has a message of its own. Cancel
// makes Start return false.
TEST_F(DevelopmentSettings, AReplacementNotConfirmedEndsTheProgram)
{
    WriteSettings();
    WriteFile(QStringLiteral("Tarvix_Dev.ini"), QStringLiteral("[DEVELOPMENT]\nConfigINIFileETC=extra.ini\n"));
    TestPrompt().Answer(mrCancel);
    TTarvixProgram program;
    EXPECT_FALSE(program.Start());
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Development using config etc ini file 'extra.ini'")});
}

// ---- Logos ----------------------------------------------------------------------------------

using Logos = TProgramTest;

// The cases share one form and their order matters. A file that is missing or unreadable returns
// false and leaves the picture shown before, so the last two cases still find the 40 x 24 logo of
// the cases ahead of them.
TEST_F(Logos, ALogoComesFromAFileOrStaysBuiltIn)
{
    QImage picture(40, 24, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(FilePath(QStringLiteral("logo.bmp"))));
    WriteFile(QStringLiteral("broken.bmp"), QStringLiteral("not a picture"));
    WriteSettings();
    TTheMainForm& form = CreateForm();
    const QSize builtIn = form.Image_MainLogo->pixmap().size();

    const struct
    {
        QString Value;
        bool Loaded;
        QSize Size;
    } cases[] = {
        {QString(), true, builtIn},
        {QStringLiteral("logo.bmp"), true, QSize(40, 24)},
        {FilePath(QStringLiteral("logo.bmp")), true, QSize(40, 24)},
        {QStringLiteral("missing.bmp"), false, QSize(40, 24)},
        {QStringLiteral("broken.bmp"), false, QSize(40, 24)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value.toStdString());
        FreeConfigDB();
        WriteSettings({{QStringLiteral("APPLICATION"), QStringLiteral("MainLogo"), c.Value}});
        // No new form is created inside this loop, so the settings just written have to be opened
        // explicitly before LoadLogo can look up its key.
        CreateConfigDBs();
        EXPECT_EQ(form.LoadLogo(QStringLiteral("MainLogo"), form.Image_MainLogo), c.Loaded);
        EXPECT_EQ(form.Image_MainLogo->pixmap().size(), c.Size);
    }
}

// The panel's height follows the logo with 10 pixels above and below it: 10 + 30 + 10 = 50. If the
// named file does not exist, the whole panel is hidden.
TEST_F(Logos, TheTopProjectPanelFitsItsLogoOrHides)
{
    QImage picture(60, 30, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(FilePath(QStringLiteral("top.bmp"))));
    WriteSettings({{QStringLiteral("APPLICATION"), QStringLiteral("ProjectInfoLogoTop"), QStringLiteral("top.bmp")}});
    TTheMainForm& form = CreateForm();
    EXPECT_FALSE(form.Panel_ProjectInfoTop->isHidden());
    EXPECT_EQ(form.Panel_ProjectInfoTop->height(), 50);
    EXPECT_EQ(form.Image_ProjectInfoLogoTop->y(), 10);
    EXPECT_EQ(form.Panel_ProjectInfoTop->frameShape(), QFrame::NoFrame);

    FreeConfigDB();
    WriteSettings({{QStringLiteral("APPLICATION"), QStringLiteral("ProjectInfoLogoTop"), QStringLiteral("none.bmp")}});
    EXPECT_TRUE(CreateForm().Panel_ProjectInfoTop->isHidden());
}

// ---- Per-user settings and placement ---------------------------------------------------

using WindowPlacement = TProgramTest;

TEST_F(WindowPlacement, WithoutStoredSettingsTheWindowIsFittedToTheFirstMonitor)
{
    WriteSettings();
    TTheMainForm& form = CreateForm();
    // Made larger than the work area in both directions on purpose, so that showing the window has
    // to shrink it.
    form.resize(WorkArea().width() + 300, WorkArea().height() + 200);
    form.show();
    EXPECT_EQ(form.frameGeometry(), WorkArea());
    EXPECT_EQ(ProgramValues().WorkingFolder, QDir::currentPath());
    EXPECT_FALSE(form.OpenPreviousProject_BitBtn->isEnabled());
    EXPECT_TRUE(form.PreviousProject_Label->text().isEmpty());

    TTheMainForm& small = CreateForm();
    small.resize(500, 400);
    small.show();
    EXPECT_EQ(small.size(), QSize(500, 400));
    // Halving an odd difference between window and work area rounds, so the centres may lie one
    // pixel apart.
    EXPECT_LE((small.frameGeometry().center() - WorkArea().center()).manhattanLength(), 1);
}

TEST_F(WindowPlacement, SettingsAndRecentProjectsAreWrittenAndReadBack)
{
    WriteSettings();
    {
        TTheMainForm& form = CreateForm();
        // North is added first and South second, so the reversed order found after reading back
        // proves that the latest project leads the list.
        form.RegEntries->AddRecentProject(QStringLiteral("/plants/North/Project.ini"), QStringLiteral("North"),
                                          QStringLiteral("/backups"));
        form.RegEntries->AddRecentProject(QStringLiteral("/plants/South/Project.ini"), QStringLiteral("South"),
                                          QString());
        form.RegEntries->ComPort = 4;
        form.show();
        form.move(40, 30);
        form.resize(640, 480);
        form.Splitter1->setSizes({180, 460});
        form.SaveWindowPlacement();
    }
    // Destroying the form and resetting the program's values leaves the stored settings as the
    // source of what the second form shows.
    Form.reset();
    ResetProgram();

    TTheMainForm& form = CreateForm();
    form.show();
    EXPECT_EQ(form.pos(), QPoint(40, 30));
    EXPECT_EQ(form.size(), QSize(640, 480));
    EXPECT_EQ(form.Splitter1->sizes().value(0), 180);
    EXPECT_EQ(form.Monitor, QGuiApplication::primaryScreen());
    EXPECT_EQ(form.RegEntries->ComPort, 4);
    EXPECT_EQ(form.StatusPanel[0]->text(), QStringLiteral(" Comm Port 4 Selected"));
    // The most recent project comes first, in the menu and on the blank page.
    const QList<QAction*> items = RecentItems(form);
    ASSERT_GE(items.size(), 3);
    EXPECT_TRUE(items[0]->isVisible());
    EXPECT_EQ(items[0]->text(), QStringLiteral("South (/plants/South)"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("North (/plants/North)"));
    EXPECT_FALSE(items[2]->isVisible());
    // The submenu's first entry stands for the project's own folder and the second for the folder
    // above it. For /plants/South/Project.ini these are /plants/South/ and /plants/, and the
    // latter also becomes the working folder.
    EXPECT_EQ(form.RecentProjectMenuItems.Items[0]->actions()[0]->statusTip(), QStringLiteral("/plants/South/"));
    EXPECT_EQ(form.RecentProjectMenuItems.Items[0]->actions()[1]->statusTip(), QStringLiteral("/plants/"));
    EXPECT_EQ(form.PreviousProject_Label->text(), QStringLiteral("South"));
    EXPECT_TRUE(form.OpenPreviousProject_BitBtn->isEnabled());
    EXPECT_EQ(ProgramValues().WorkingFolder, QStringLiteral("/plants/"));
}

// A stored place is used if enough of the window would show; otherwise the frame fills a work
// area. In the second case the window starts 120 pixels left of the last column, so 121 columns of
// it would be visible. A stored splitter of 0 comes back as a navigator 10 wide, so it cannot
// vanish.
TEST_F(WindowPlacement, APlaceNoMonitorHoldsWellGivesTheWindowAWorkArea)
{
    const struct
    {
        const char* Name;
        QRect Saved;
        qint32 Splitter;
        QRect Expected; // the frame's place; the size is the client's while the window fits
        int NavigatorWidth;
    } cases[] = {
        {"fits", QRect(20, 20, 500, 400), 150, QRect(20, 20, 500, 400), 150},
        {"too close to the right edge", QRect(WorkArea().right() - 120, 20, 500, 400), 150, WorkArea(), 150},
        {"monitor removed", QRect(WorkArea().right() + 2000, 20, 500, 400), 0, WorkArea(), 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteSettings();
        TTarvixRegEntries stored;
        // This must equal the key the form derives from settings without an override or product
        // string; under another key the form would not find the placement stored here.
        stored.ProductKey = QStringLiteral("KavroTech\\Tarvix Configuration Utility");
        stored.Left = c.Saved.left();
        stored.Top = c.Saved.top();
        stored.Width = c.Saved.width();
        stored.Height = c.Saved.height();
        stored.Splitter = c.Splitter;
        ASSERT_TRUE(stored.WriteSettings());
        ResetProgram();
        TTheMainForm& form = CreateForm();
        form.show();
        // A window fitted to the work area is compared by its frame. One that keeps its place is
        // compared by pos(), which includes the frame, and size(), which does not.
        if (c.Expected == WorkArea())
            EXPECT_EQ(form.frameGeometry(), WorkArea());
        else
            EXPECT_EQ(QRect(form.pos(), form.size()), c.Expected);
        EXPECT_EQ(form.Splitter1->sizes().value(0), c.NavigatorWidth);
    }
}

TEST_F(WindowPlacement, OpeningTheMainMenuReReadsTheSettingsButKeepsThePortInUse)
{
    WriteSettings();
    TTheMainForm& form = CreateForm();
    form.show();
    // Port 5 is set in memory and not saved, while the storage receives port 2 below. The re-read
    // must therefore take over the recent projects and still leave 5 in use.
    form.RegEntries->ComPort = 5;

    TTarvixRegEntries other;
    other.ProductKey = form.RegEntries->ProductKey;
    other.ComPort = 2;
    other.AddRecentProject(QStringLiteral("/plants/East/Project.ini"), QStringLiteral("East"), QString());
    ASSERT_TRUE(other.WriteSettings());

    // popup() returns at once, unlike exec(), but still announces the menu, which is what sets off
    // the re-read. The menu is hidden again straight away.
    form.View_Menu->popup(QPoint(0, 0));
    form.View_Menu->hide();
    EXPECT_EQ(form.RegEntries->ComPort, 5);
    EXPECT_TRUE(RecentItems(form)[0]->isVisible());
    EXPECT_EQ(RecentItems(form)[0]->text(), QStringLiteral("East (/plants/East)"));
    EXPECT_EQ(form.PreviousProject_Label->text(), QStringLiteral("East"));
}

// Feeds made-up monitors to FindMonitorForForm, so no real screens are needed. The first reaches
// from 0 to 1920 across and to 1040 down; the second goes on from 1920 to 3200 and ends at 984.
TEST(MonitorChoice, TheFirstWorkAreaTheWindowMayStayOn)
{
    const QList<QRect> monitors{QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 984)};
    const struct
    {
        const char* Name;
        QRect Window;
        // With the edge tests on, the window's top may not lie above the work area and both
        // thresholds apply. With them off an overlap is enough, so a top at -300 is accepted.
        bool Edges;
        // The least width that must show, the limit included: at x = -600 a window 800 wide shows
        // exactly 200 and passes, while at -650 it shows 150 and fails.
        int Horizontal;
        // The least distance from the window's top to the bottom of the work area: 1040 - 640 =
        // 400 passes, 1040 - 700 = 340 does not.
        int Vertical;
        // The index in the monitor list, or -1 for none. If several qualify the first one wins: a
        // window from 1500 to 2300 shows 420 on the first and 380 on the second, and gets 0.
        int Monitor;
    } cases[] = {
        {"inside the first", QRect(100, 100, 800, 600), true, 200, 400, 0},
        {"inside the second", QRect(2000, 50, 800, 600), true, 200, 400, 1},
        {"across both: the first qualifies", QRect(1500, 100, 800, 600), true, 200, 400, 0},
        {"top above the work area", QRect(100, -5, 800, 600), true, 200, 400, -1},
        {"top too near the bottom", QRect(100, 700, 800, 600), true, 200, 400, -1},
        {"exactly 400 above the bottom", QRect(100, 640, 800, 600), true, 200, 400, 0},
        {"only 150 showing at the right", QRect(3050, 100, 800, 600), true, 200, 400, -1},
        {"only 150 showing at the left", QRect(-650, 100, 800, 600), true, 200, 400, -1},
        {"exactly 200 showing at the left", QRect(-600, 100, 800, 600), true, 200, 400, 0},
        {"thresholds 0 take an overlap", QRect(3050, 100, 800, 600), true, 0, 0, 1},
        {"no edge tests take any overlap", QRect(100, -300, 800, 600), false, 200, 400, 0},
        {"beyond every monitor", QRect(5000, 100, 800, 600), false, 0, 0, -1},
        {"touching an edge is no overlap", QRect(3200, 100, 800, 600), false, 0, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FindMonitorForForm(c.Window, monitors, c.Edges, c.Horizontal, c.Vertical), c.Monitor);
    }
    // An empty monitor list has to give -1 too, so callers must be ready for that value before
    // they use the result as an index.
    EXPECT_EQ(FindMonitorForForm(QRect(0, 0, 10, 10), {}, false, 0, 0), -1);
}

} // namespace
} // namespace tarvix::test
