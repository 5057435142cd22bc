// Controls made with their object name, the name tests, settings and the
// window's own look-ups find them by.
#pragma once

#include <QCheckBox>
#include <QLatin1String>
#include <QSpinBox>
#include <QString>
#include <QWidget>

#include <utility>

// A control of class W made with the parent given, after the constructor's
// own arguments.
template <class W, class... TArgs> W* Named(const char* name, QWidget* parent, TArgs&&... args)
{
    auto* control = new W(std::forward<TArgs>(args)..., parent);
    control->setObjectName(QLatin1String(name));
    return control;
}

inline QCheckBox* NamedCheck(const char* name, const QString& caption, QWidget* parent)
{
    auto* box = Named<QCheckBox>(name, parent);
    box->setText(caption);
    return box;
}

inline QSpinBox* NamedSpin(const char* name, QWidget* parent, int minimum, int maximum)
{
    auto* spin = Named<QSpinBox>(name, parent);
    spin->setRange(minimum, maximum);
    return spin;
}
