/*
 * Lays out the about dialog once and fills it anew at each show event with program values,
 * settings, pictures and driver rows. SetLinkLabel marks a label as a link through its "link"
 * property; the event filter hands mouse releases to Label_WebsiteClick, which opens the label's
 * text only when that property is set and IsOpenableLink accepts the address. FillBox can run many
 * times on the same widgets, so it has to undo what an earlier run left.
 */
#include "app/dialogs/AboutBox.h"

#include "app/BuiltInPictures.h"
#include "app/shell/ProgramValues.h"
#include "foundation/services/Prompt.h"
#include "foundation/settings/ConfigDBObject.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitListInterface.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString HelpAbout = QStringLiteral("HELP ABOUT");
// Defaults for the two credit labels in FillBox, which thus have an address to show without a
// setting; the two website labels have no such default.
const QString DefaultZipCreditLink = QStringLiteral("https://libzip.org/");
const QString DefaultOrpheusCreditLink = QStringLiteral("https://sourceforge.net/projects/tporpheus/");
const QString NoticeWord = QStringLiteral("Copyright");

QLabel* NamedLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// The driver rows of the list view.
class TDriverRows : public IDriverVersionRows
{
public:
    // Keeps a reference to the list, so it must not outlive it; FillBox holds one on the stack
    // around a single call.
    explicit TDriverRows(QTreeWidget& list) : FList(list) {}
    bool HasRow(const QString& caption) const override
    {
        // MatchFixedString compares the whole caption without regard to case: "Driver A" finds
        // "driver a" but not "Driver AB".
        return !FList.findItems(caption, Qt::MatchFixedString, 0).isEmpty();
    }
    void AddRow(const QString& caption, const QString& version, const QString& release) override
    {
        new QTreeWidgetItem(&FList, {caption, version, release});
    }

private:
    QTreeWidget& FList;
};

} // namespace

TAboutBox::TAboutBox(QWidget* owner) : TForm_Base(owner)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    auto* column = new QVBoxLayout(this);
    Panel_Main = new QWidget(this);
    Panel_Main->setObjectName(QStringLiteral("Panel_Main"));
    auto* main = new QHBoxLayout(Panel_Main);
    ProgramIcon = NamedLabel("ProgramIcon", Panel_Main);
    ProgramIcon->setFixedSize(64, 64);
    // Stretches a picture of any size to the fixed square, without keeping its proportions;
    // FillBox may load one from a file.
    ProgramIcon->setScaledContents(true);
    main->addWidget(ProgramIcon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    Label_ProductName = NamedLabel("Label_ProductName", Panel_Main);
    QFont bold = Label_ProductName->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    Label_ProductName->setFont(bold);
    Label_Uses = NamedLabel("Label_Uses", Panel_Main);
    Label_Website = NamedLabel("Label_Website", Panel_Main);
    Label_Website2 = NamedLabel("Label_Website2", Panel_Main);
    Label_Copyright = NamedLabel("Label_Copyright", Panel_Main);
    Label_Copyright->setText(NoticeWord);
    Label_Maker = NamedLabel("Label_Maker", Panel_Main);
    Label_ZipCredit = NamedLabel("Label_ZipCredit", Panel_Main);
    Label_OrpheusCredit = NamedLabel("Label_OrpheusCredit", Panel_Main);
    Panel_LinksNversion = new QWidget(Panel_Main);
    Panel_LinksNversion->setObjectName(QStringLiteral("Panel_LinksNversion"));
    auto* version = new QVBoxLayout(Panel_LinksNversion);
    version->setContentsMargins(0, 0, 0, 0);
    Version_Label = NamedLabel("Version_Label", Panel_LinksNversion);
    Build_Label = NamedLabel("Build_Label", Panel_LinksNversion);
    version->addWidget(Version_Label);
    version->addWidget(Build_Label);
    texts->addWidget(Label_ProductName);
    texts->addWidget(Panel_LinksNversion);
    texts->addWidget(Label_Website);
    texts->addWidget(Label_Website2);
    texts->addWidget(Label_Copyright);
    texts->addWidget(Label_Maker);
    texts->addWidget(Label_Uses);
    texts->addWidget(Label_ZipCredit);
    texts->addWidget(Label_OrpheusCredit);
    main->addLayout(texts, 1);
    column->addWidget(Panel_Main);

    Drivers_GroupBox = new QGroupBox(QStringLiteral("Installed Drivers"), this);
    Drivers_GroupBox->setObjectName(QStringLiteral("Drivers_GroupBox"));
    auto* drivers = new QVBoxLayout(Drivers_GroupBox);
    Drivers_ListView = new QTreeWidget(Drivers_GroupBox);
    Drivers_ListView->setObjectName(QStringLiteral("Drivers_ListView"));
    Drivers_ListView->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Version"), QStringLiteral("Build")});
    Drivers_ListView->setRootIsDecorated(false);
    Drivers_ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Drivers_ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    Drivers_ListView->setMinimumHeight(110);
    drivers->addWidget(Drivers_ListView);
    column->addWidget(Drivers_GroupBox, 1);

    auto* buttons = new QHBoxLayout;
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(OKButton, &QPushButton::clicked, this, [this] { done(mrOk); });
    // QLabel has no clicked signal, so the box watches the mouse events of these labels itself.
    // The filter stays on whether or not a label is a link at the moment; Label_WebsiteClick
    // decides at each click.
    for (QLabel* label : {Label_Website, Label_Website2, Label_ZipCredit, Label_OrpheusCredit, Label_Maker})
        label->installEventFilter(this);
    for (QLabel* label : {Label_ProductName, Label_Uses, Label_Copyright})
        label->setWordWrap(true);
    setMinimumWidth(480);
}

bool TAboutBox::IsOpenableLink(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

// Both branches set the text, cursor, property, underline and colour, so a label that was a link
// at an earlier showing can become plain again, and the other way round.
void TAboutBox::SetLinkLabel(QLabel* label, const QString& value)
{
    const QString text = value.trimmed();
    QFont font = label->font();
    QPalette palette = label->palette();
    // Fewer than four characters count as no value: "www" empties the label. "abcd" is shown as a
    // link, but a click on it opens nothing, as IsOpenableLink finds no scheme.
    if (text.size() < 4) {
        label->clear();
        label->unsetCursor();
        label->setProperty("link", false);
        font.setUnderline(false);
        palette.setColor(QPalette::WindowText, label->parentWidget()
                                                   ? label->parentWidget()->palette().color(QPalette::WindowText)
                                                   : QColor(Qt::black));
    } else {
        label->setText(text);
        label->setAlignment(Qt::AlignHCenter);
        label->setCursor(Qt::PointingHandCursor);
        label->setProperty("link", true);
        font.setUnderline(true);
        palette.setColor(QPalette::WindowText, Qt::blue);
    }
    label->setFont(font);
    label->setPalette(palette);
}

// The address is the label's visible text, so what opens is what the user reads. False for a null
// label, one that is no link, a refused address, or when the desktop could not open it.
bool TAboutBox::Label_WebsiteClick(const QLabel* label)
{
    if (!label || !label->property("link").toBool())
        return false;
    const QString address = label->text().trimmed();
    // Only web and mail addresses: a settings value never starts a program
    // or opens a local file.
    if (address.isEmpty() || !IsOpenableLink(address))
        return false;
    return QDesktopServices::openUrl(QUrl(address));
}

// The event goes on to the base class whether or not a link was opened, and the base's answer
// stands.
bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease)
        if (auto* label = qobject_cast<QLabel*>(watched))
            Label_WebsiteClick(label);
    return TForm_Base::eventFilter(watched, event);
}

// Filled before the base class handles the event. Qt also sends a show event when a minimized
// window is restored, so the settings are read again then too.
void TAboutBox::showEvent(QShowEvent* event)
{
    FillBox();
    TForm_Base::showEvent(event);
}

void TAboutBox::FillBox()
{
    const TProgramValues& values = ProgramValues();
    const QString icon = ReadIniString(HelpAbout, QStringLiteral("ICON"), QString()).trimmed();
    Label_ProductName->setText(values.ApplicationTitle);
    Label_Uses->setText(values.ApplicationTitle + QStringLiteral(" uses:"));
    // The built-in picture: the program's icon when it has one (the icon
    // file beside the program), else the signal of its logo.
    const QIcon programIcon = QApplication::windowIcon();
    // Set first, so that a missing or unreadable picture file below leaves this one in place.
    // QIcon may give a smaller pixmap than asked for; the label stretches it.
    ProgramIcon->setPixmap(programIcon.isNull() ? BuiltInLogo(ProgramIcon->size())
                                                : programIcon.pixmap(ProgramIcon->size()));
    // ".bmp" is always added, so the setting names the picture without it: "pics/logo" looks for
    // "logo.bmp" in the program folder.
    if (!icon.isEmpty()) {
        // Only a file of the program folder, by its base name.
        const QString file = QDir(ProgramFolder()).filePath(QFileInfo(icon).fileName() + QStringLiteral(".bmp"));
        QPixmap picture;
        if (QFileInfo::exists(file) && picture.load(file))
            ProgramIcon->setPixmap(picture);
    }
    SetLinkLabel(Label_Website, ReadIniString(HelpAbout, QStringLiteral("LINK"), QString()));
    SetLinkLabel(Label_Website2, ReadIniString(HelpAbout, QStringLiteral("LINK2"), QString()));
    const QString notice = ReadIniString(HelpAbout, QStringLiteral("Copyright"), QString());
    Label_Copyright->setText(notice.isEmpty() ? NoticeWord : notice);
    SetLinkLabel(Label_OrpheusCredit,
                 ReadIniString(HelpAbout, QStringLiteral("LINK_TP_Orpheus"), DefaultOrpheusCreditLink));
    SetLinkLabel(Label_ZipCredit, ReadIniString(HelpAbout, QStringLiteral("LINK_Zip"), DefaultZipCreditLink));
    // Made visible first, because an earlier run may have hidden it in the last step below.
    Label_Maker->setVisible(true);
    Version_Label->setText(QStringLiteral("Version: ") + ProgramVersion);
    Build_Label->setText(QStringLiteral("Build: ") + ProgramBuild + QStringLiteral(" ") + values.VersionTextVariant);

    // Without this a second showing would list the drivers again or find the old rows through
    // HasRow.
    Drivers_ListView->clear();
    if (TUnits* units = TUnits::AsUnits(TheUnitList())) {
        TDriverRows rows(*Drivers_ListView);
        try {
            // AddRow puts a row into the tree at once, so rows added before an exception stay, and
            // the rest of the box is still filled after the message.
            units->ListDriverVersions(rows);
        } catch (const Exception& e) {
            ShowError(e.Message());
        }
    }

    bool show = true;
    // The maker is hidden only when ReadIniBool answers true and has set `show` to false; in any
    // other case it stays visible.
    if (ReadIniBool(QStringLiteral("APPLICATION"), QStringLiteral("BRANDSHOWK"), true, show) && !show) {
        if (ReadIniString(HelpAbout, QStringLiteral("COPYRIGHT"), QString()).isEmpty())
            Label_Copyright->setText(NoticeWord);
        Label_Maker->setVisible(false);
    }
}
