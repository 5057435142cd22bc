// Two small dialogs for the scripted modal tests (outside any namespace, as
// the program's forms are: the script names them by class).
#pragma once

#include "foundation/services/Prompt.h"
#include "views/FormBase.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

class TNameDialog : public TForm_Base
{
    Q_OBJECT
public:
    TNameDialog()
    {
        auto* layout = new QVBoxLayout(this);
        Name_Edit = new QLineEdit(this);
        OK_Button = new QPushButton(QStringLiteral("OK"), this);
        layout->addWidget(Name_Edit);
        layout->addWidget(OK_Button);
        connect(OK_Button, &QPushButton::clicked, this, [this] { done(mrOk); });
    }
    QLineEdit* Name_Edit;
    QPushButton* OK_Button;
};

class TOtherDialog : public TForm_Base
{
    Q_OBJECT
public:
    using TForm_Base::TForm_Base;
};
