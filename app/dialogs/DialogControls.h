// Small makers of the controls the main window's dialogs share: named
// controls, the OK and Cancel buttons and the row that holds them.
#pragma once

#include <QBoxLayout>
#include <QLatin1String>
#include <QPushButton>
#include <QWidget>

#include <utility>

// A control of class W in `parent`, named as the form names it.
template <class W, class... TArgs> W* NewNamedControl(const char* name, QWidget* parent, TArgs&&... args)
{
    auto* control = new W(std::forward<TArgs>(args)..., parent);
    control->setObjectName(QLatin1String(name));
    return control;
}

// The form's default button ("OK_BitBtn").
inline QPushButton* NewOKButton(QWidget* form, const QString& caption = QStringLiteral("OK"))
{
    auto* button = NewNamedControl<QPushButton>("OK_BitBtn", form, caption);
    button->setDefault(true);
    return button;
}

// The form's Cancel button ("Cancel_BitBtn"), never the default.
inline QPushButton* NewCancelButton(QWidget* form)
{
    auto* button = NewNamedControl<QPushButton>("Cancel_BitBtn", form, QStringLiteral("Cancel"));
    button->setAutoDefault(false);
    return button;
}

// OK and Cancel at the right end of a new row at the foot of `column`.
inline void AddOKCancelRow(QBoxLayout* column, QPushButton* ok, QPushButton* cancel)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
}
