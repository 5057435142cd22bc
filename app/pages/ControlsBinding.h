// Binds widgets of a page to the fields of a widget-free controls state (the
// gateway page's): a change the user makes goes into the field at once, and
// Show() writes every field back into its widget. While Show() runs the
// widgets' change signals are not taken (the page is filling them).
// OnUserChange, when set, hears of every change the user makes.
//
// A field takes what its widget shows when the signal arrives, not the value
// the signal carries: a change check that undoes a keystroke from inside an
// earlier signal of the same change (an edit's textEdited) has put the text
// back before this one is delivered, and the field must hold the text shown.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QString>

#include <functional>
#include <vector>

class TControlsBinding
{
public:
    bool Filling() const { return FFilling; }

    std::function<void()> OnUserChange;

    // Writes every bound field into its widget.
    void Show()
    {
        const bool was = FFilling;
        FFilling = true;
        for (const auto& show : FShows)
            show();
        FFilling = was;
    }

    // Runs `fill` as filling (the widgets' signals are ignored).
    template <class F> void Fill(F fill)
    {
        const bool was = FFilling;
        FFilling = true;
        fill();
        FFilling = was;
    }

    void Check(QAbstractButton* box, bool& field)
    {
        QObject::connect(box, &QAbstractButton::toggled, box, [this, box, &field] {
            if (!FFilling)
                Take(field, box->isChecked());
        });
        FShows.push_back([box, &field] { box->setChecked(field); });
    }
    void Spin(QSpinBox* spin, int& field)
    {
        QObject::connect(spin, &QSpinBox::valueChanged, spin, [this, spin, &field] {
            if (!FFilling)
                Take(field, spin->value());
        });
        FShows.push_back([spin, &field] { spin->setValue(field); });
    }
    void Text(QLineEdit* edit, QString& field)
    {
        QObject::connect(edit, &QLineEdit::textChanged, edit, [this, edit, &field] {
            if (!FFilling)
                Take(field, edit->text());
        });
        FShows.push_back([edit, &field] {
            if (edit->text() != field)
                edit->setText(field);
        });
    }
    // An editable or fixed combo box by its text.
    void ComboText(QComboBox* combo, QString& field)
    {
        QObject::connect(combo, &QComboBox::currentTextChanged, combo, [this, combo, &field] {
            if (!FFilling)
                Take(field, combo->currentText());
        });
        FShows.push_back([combo, &field] {
            const int index = combo->findText(field);
            if (index >= 0)
                combo->setCurrentIndex(index);
            else if (combo->isEditable())
                combo->setEditText(field);
            else
                combo->setCurrentIndex(-1);
        });
    }
    // A combo box by its item index (-1 none).
    void ComboIndex(QComboBox* combo, int& field)
    {
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this, combo, &field] {
            if (!FFilling)
                Take(field, combo->currentIndex());
        });
        FShows.push_back([combo, &field] { combo->setCurrentIndex(field < combo->count() ? field : -1); });
    }
    // Anything else shown from the state (visibility, captions, enabling).
    void Also(std::function<void()> show) { FShows.push_back(std::move(show)); }

private:
    template <class T, class V> void Take(T& field, const V& value)
    {
        field = value;
        if (OnUserChange)
            OnUserChange();
    }

    std::vector<std::function<void()>> FShows;
    bool FFilling = false;
};
