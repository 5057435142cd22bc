/*
 * Builds the main page once, as one centred column of logo, title, project buttons and labels, and
 * hands the finished panel to SetContent. No button is connected and PreviousProject_Label gets no
 * text here, so the page does nothing by itself: its user has to reach the widgets through the
 * public pointers.
 */
#include "app/pages/BlankPage.h"

#include "app/BuiltInPictures.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TBlankPage::TBlankPage(TPageHost& host, QWidget* parent)
    : TPage(host, QStringLiteral("TabSheet_Main"), QStringLiteral("Blank_ScrollBox"), parent)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("Blank_Content"));
    auto* column = new QVBoxLayout(content);
    column->setAlignment(Qt::AlignHCenter);
    // Spare height is shared with the stretch of 2 at the end: of 300 spare pixels 100 go above
    // the logo and 200 below the last button, which keeps the group above the middle.
    column->addStretch(1);

    Image_MainLogo = new QLabel(content);
    Image_MainLogo->setObjectName(QStringLiteral("Image_MainLogo"));
    Image_MainLogo->setAlignment(Qt::AlignCenter);
    Image_MainLogo->setPixmap(BuiltInLogo(QSize(300, 72)));
    column->addWidget(Image_MainLogo, 0, Qt::AlignHCenter);

    Title_Label = new QLabel(content);
    Title_Label->setObjectName(QStringLiteral("Title_Label"));
    Title_Label->setAlignment(Qt::AlignCenter);
    Title_Label->setWordWrap(true);
    QFont titleFont = Title_Label->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    Title_Label->setFont(titleFont);
    column->addSpacing(12);
    column->addWidget(Title_Label);
    column->addSpacing(24);

    // Each call also appends its button to the column, so the order of the calls is the order on
    // the page.
    const auto button = [content, column](const QString& caption, const char* name) {
        auto* pushButton = new QPushButton(caption, content);
        pushButton->setObjectName(QLatin1String(name));
        pushButton->setAutoDefault(false);
        pushButton->setMinimumWidth(220);
        column->addWidget(pushButton, 0, Qt::AlignHCenter);
        return pushButton;
    };
    OpenNewProject_BitBtn = button(QStringLiteral("Open New Project"), "OpenNewProject_BitBtn");
    OpenExistingProject_BitBtn = button(QStringLiteral("Open Existing Project"), "OpenExistingProject_BitBtn");
    OpenPreviousProject_BitBtn = button(QStringLiteral("Re-Open Previous Project"), "OpenPreviousProject_BitBtn");

    PreviousProject_Label = new QLabel(content);
    PreviousProject_Label->setObjectName(QStringLiteral("PreviousProject_Label"));
    PreviousProject_Label->setAlignment(Qt::AlignCenter);
    column->addWidget(PreviousProject_Label);

    column->addSpacing(12);
    ViewRawCfg_BitBtn = button(QStringLiteral("View Raw Config"), "ViewRawCfg_BitBtn");
    // Starts hidden, and a hidden widget takes no room in the column.
    ViewRawCfg_BitBtn->setVisible(false);
    column->addStretch(2);

    SetContent(content);
}
