// The program in pictures. The `Screenshot.*` suite renders the started main
// window, walks every tree node of each fixture project in display order and
// builds each dialog of a list, and (run by tools/screenshot.sh, which names
// the output folder in TARVIX_SCREENSHOT_DIR) saves them:
//   <dir>/main_window.png, <dir>/main_window_splash.png
//   <dir>/tree/<fixture>/<NN>_<node path>.png
//   <dir>/dialogs/<class>.png
//   <dir>/index.html
// Pictures are checked only for being drawn and fitting 1280 x 800; nobody
// compares pixels. Without TARVIX_SCREENSHOT_DIR they go to a temporary
// folder. tools/screenshot.sh makes them deterministic: Fusion style,
// QT_FONT_DPI=96, one fixed font, the window at 1280 x 800.
//
// A page or dialog is added with one line in TreeFixtures() (below) or
// Dialogs() (ScreenshotDialogs.cpp).
#include "ScreenshotDialogs.h"

#include "FixtureProjects.h"
#include "ProgramTestSupport.h"

#include "app/AppServices.h"
#include "app/SplashForm.h"
#include "app/TarvixProgram.h"
#include "common/ScriptedModal.h"
#include "common/ScriptedPrompt.h"
#include "foundation/services/Prompt.h"
#include "foundation/services/Seam.h"
#include "gateways/profibus/ProfibusMasterConfig.h"
#include "views/profibus/ProfibusNetworkForm.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <vector>

namespace tarvix::test {
namespace {

const QSize ShotSize(1280, 800);

// ---- The walker's lists ---------------------------------------------------------

// A project of tests/fixtures/projects/ (FixtureProjects.h) opened through
// the window's Open command; its tree is walked.
struct TTreeFixture
{
    QString Name;    // the folder under tree/
    QString Project; // under tests/fixtures/projects/
};

const std::vector<TTreeFixture>& TreeFixtures()
{
    static const std::vector<TTreeFixture> fixtures = {
        {QStringLiteral("legacy"), QStringLiteral("legacy")},
        {QStringLiteral("n8"), QStringLiteral("n8")},
        {QStringLiteral("gateway"), QStringLiteral("gateway")},
        {QStringLiteral("linking"), QStringLiteral("linking")},
        {QStringLiteral("profibus"), QStringLiteral("profibus")},
    };
    return fixtures;
}

// ---- Output ---------------------------------------------------------------------

// A node's captions from the root down, each with how many siblings before
// it have the same caption: the walker finds a node again by them, since
// showing a page may rebuild the nodes around it.
using TNodePath = QList<QPair<QString, int>>;

TNodePath PathOf(const QModelIndex& index)
{
    TNodePath path;
    for (QModelIndex at = index; at.isValid(); at = at.parent()) {
        const QString caption = at.data().toString();
        int same = 0;
        for (int row = 0; row < at.row(); ++row)
            if (at.siblingAtRow(row).data().toString() == caption)
                ++same;
        path.prepend({caption, same});
    }
    return path;
}

QModelIndex FindPath(const QAbstractItemModel& model, const TNodePath& path)
{
    QModelIndex at;
    for (const auto& [caption, same] : path) {
        QModelIndex next;
        for (int row = 0, seen = 0; row < model.rowCount(at) && !next.isValid(); ++row)
            if (model.index(row, 0, at).data().toString() == caption && seen++ == same)
                next = model.index(row, 0, at);
        if (!next.isValid())
            return {};
        at = next;
    }
    return at;
}

class Screenshot : public TProgramTest
{
protected:
    void SetUp() override
    {
        TProgramTest::SetUp();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        const QString dir = qEnvironmentVariable("TARVIX_SCREENSHOT_DIR");
        FOutput = dir.isEmpty() ? FilePath(QStringLiteral("screenshots")) : dir;
        ASSERT_TRUE(QDir().mkpath(FOutput));
    }

    // The shipped settings, the program started and its window at 1280 x 800.
    void StartProgram(TTarvixProgram& program)
    {
        WriteFileBytes(SettingsPath(), ReadFileBytes((tarvix::test::TestBinDir() + QStringLiteral("/Tarvix.cpf"))));
        ASSERT_TRUE(program.Start());
        program.MainForm()->resize(ShotSize);
        QCoreApplication::processEvents();
    }

    // Checks the picture is drawn and fits, and saves it under the output.
    void Save(const QImage& image, const QString& relative)
    {
        SCOPED_TRACE(relative.toStdString());
        ASSERT_FALSE(image.isNull());
        const QSize size = image.size() / image.devicePixelRatio();
        EXPECT_GT(size.width(), 0);
        EXPECT_GT(size.height(), 0);
        EXPECT_LE(size.width(), ShotSize.width());
        EXPECT_LE(size.height(), ShotSize.height());
        const QString path = QDir(FOutput).filePath(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        EXPECT_TRUE(image.save(path));
    }

    // Selects the node and pictures the window. The Profibus master's network
    // node opens its editor modally instead of a page: the editor is pictured
    // and closed, and the tree goes back to the unit's node.
    void ShowNode(QWidget& window, QTreeView& tree, const TNodePath& path, const QString& name)
    {
        const QModelIndex node = FindPath(*tree.model(), path);
        ASSERT_TRUE(node.isValid()) << name.toStdString();
        if (path.last().first == TProfibusMstrConfig::NetworkNodeCaption) {
            TScriptedModal modal;
            modal.Expect<TTheProfiMstr_Form>([this, &name](TTheProfiMstr_Form& form) {
                QCoreApplication::processEvents();
                Save(form.grab().toImage(), name);
                form.reject();
            });
            tree.setCurrentIndex(node);
            // The editor opens once the selection change has ended.
            EXPECT_TRUE(WaitUntil([&] { return modal.ScriptUsedUp(); }, 5000)) << name.toStdString();
            return;
        }
        tree.setCurrentIndex(node);
        QCoreApplication::processEvents();
        Save(window.grab().toImage(), name);
    }

    QString FOutput;
};

// The node's captions as a file name.
QString NodeFileName(int number, const TNodePath& path)
{
    QStringList captions;
    for (const auto& step : path)
        captions.append(step.first);
    QString name = captions.join(u'_');
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]+")), QStringLiteral("-"));
    return QStringLiteral("%1_%2.png").arg(number, 2, 10, QLatin1Char('0')).arg(name);
}

// Every node in display order: each node, then its children.
void CollectNodes(QTreeView& tree, const QModelIndex& parent, QList<TNodePath>& nodes)
{
    const QAbstractItemModel* model = tree.model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        nodes.append(PathOf(index));
        tree.expand(index);
        CollectNodes(tree, index, nodes);
    }
}

TEST_F(Screenshot, TheStartedMainWindowRenders)
{
    TTarvixProgram program;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program));

    const QImage window = program.MainForm()->grab().toImage();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window.size(), program.MainForm()->size() * window.devicePixelRatio());
    // Something is drawn: menus, logo, title and buttons give many colours.
    QSet<QRgb> colours;
    for (int y = 0; y < window.height(); y += 3)
        for (int x = 0; x < window.width(); x += 3)
            colours.insert(window.pixel(x, y));
    EXPECT_GT(colours.size(), 16);

    Save(window, QStringLiteral("main_window.png"));
    Save(program.Splash()->grab().toImage(), QStringLiteral("main_window_splash.png"));
}

TEST_F(Screenshot, EveryTreeNodeOfEachFixture)
{
    for (const TTreeFixture& fixture : TreeFixtures()) {
        SCOPED_TRACE(fixture.Name.toStdString());
        // The program's own unit classes and pages, the questions to the
        // test's answers; the project opened in a copy (an open writes).
        TServiceScope services;
        RegisterProgramServices(services);
        services.Install(PromptSeam(), static_cast<IPrompt*>(&TestPrompt()));
        QTemporaryDir copy;
        const QString folder = copy.filePath(fixture.Project);
        ASSERT_TRUE(CopyFixtureProject(fixture.Project, folder));
        TTarvixProgram program;
        ASSERT_NO_FATAL_FAILURE(StartProgram(program));
        TTheMainForm& window = *program.MainForm();
        OpenProjectThroughWindow(window, folder);
        QCoreApplication::processEvents();
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
        auto* tree = window.findChild<QTreeView*>();
        ASSERT_NE(tree, nullptr);
        QList<TNodePath> nodes;
        CollectNodes(*tree, QModelIndex(), nodes);
        // The project node, "Units" and every unit at least.
        EXPECT_GE(nodes.size(), qsizetype(FixtureProject(fixture.Project).Units.size() + 2));
        for (int i = 0; i < nodes.size(); ++i)
            ShowNode(window, *tree, nodes[i],
                     QStringLiteral("tree/%1/%2").arg(fixture.Name, NodeFileName(i + 1, nodes[i])));
        // Nodes that showing a page added (a gateway's link mappings node
        // appears once its mappings were listed) come last.
        QList<TNodePath> after;
        CollectNodes(*tree, QModelIndex(), after);
        int number = int(nodes.size());
        for (const TNodePath& node : after) {
            if (nodes.contains(node))
                continue;
            ++number;
            ShowNode(window, *tree, node, QStringLiteral("tree/%1/%2").arg(fixture.Name, NodeFileName(number, node)));
        }
    }
}

TEST_F(Screenshot, EachDialogOfTheList)
{
    TTarvixProgram program;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program));
    TShotContext context{program};
    CutCaptions().clear();
    for (const TDialogShot& dialog : Dialogs())
        Save(dialog.Grab(context), QStringLiteral("dialogs/%1.png").arg(dialog.ClassName));
    // Every dialog is wide enough for its caption.
    EXPECT_TRUE(CutCaptions().isEmpty()) << CutCaptions().join(u'\n').toStdString();
}

// The section of the index a picture goes under: the main window's first,
// then the windows other suites picture at the top of the folder (the RBX
// pages, the Profibus editors, the register and gateway dialogs), then each
// folder of the walk.
QString IndexSection(const QString& picture)
{
    const QString folder = QFileInfo(picture).path();
    if (folder != u'.')
        return folder;
    return picture.startsWith(QStringLiteral("main_window")) ? QStringLiteral("main window")
                                                             : QStringLiteral("windows");
}

int SectionOrder(const QString& section)
{
    if (section == QStringLiteral("main window"))
        return 0;
    return section == QStringLiteral("windows") ? 1 : 2;
}

// Last: the index of every picture in the output folder, each checked to fit
// as the walker's own are.
TEST_F(Screenshot, WritesTheIndex)
{
    QStringList pictures;
    QDirIterator it(FOutput, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        pictures.append(QDir(FOutput).relativeFilePath(it.next()));
    std::sort(pictures.begin(), pictures.end(), [](const QString& left, const QString& right) {
        const QString leftSection = IndexSection(left);
        const QString rightSection = IndexSection(right);
        if (SectionOrder(leftSection) != SectionOrder(rightSection))
            return SectionOrder(leftSection) < SectionOrder(rightSection);
        return leftSection != rightSection ? leftSection < rightSection : left < right;
    });
    QString html =
        QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Tarvix screenshots</title>"
                       "<style>body{font-family:sans-serif} figure{display:inline-block;margin:8px;"
                       "vertical-align:top} img{max-width:640px;border:1px solid #ccc}</style>"
                       "</head><body>\n<h1>Tarvix screenshots</h1>\n");
    QString section;
    for (const QString& picture : pictures) {
        SCOPED_TRACE(picture.toStdString());
        const QSize size = QImageReader(QDir(FOutput).filePath(picture)).size();
        EXPECT_TRUE(size.isValid());
        EXPECT_LE(size.width(), ShotSize.width());
        EXPECT_LE(size.height(), ShotSize.height());
        if (IndexSection(picture) != section) {
            section = IndexSection(picture);
            html += QStringLiteral("<h2>%1</h2>\n").arg(section.toHtmlEscaped());
        }
        html += QStringLiteral("<figure><a href=\"%1\"><img src=\"%1\"></a><figcaption>%2</figcaption></figure>\n")
                    .arg(picture.toHtmlEscaped(), QFileInfo(picture).completeBaseName().toHtmlEscaped());
    }
    html += QStringLiteral("</body></html>\n");
    WriteFileBytes(QDir(FOutput).filePath(QStringLiteral("index.html")), html.toUtf8());
    EXPECT_TRUE(QFileInfo::exists(QDir(FOutput).filePath(QStringLiteral("index.html"))));
}

} // namespace
} // namespace tarvix::test
