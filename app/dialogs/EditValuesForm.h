// The generic two-value dialog: two edits, each with a caption and a note,
// under up to three heading/value label pairs. OK asks the caller's check,
// which may keep the dialog open (it shows its own message). The 720R-MT's
// post-linearisation editor reaches it through EditValuesDialogSeam.
//
// One instance lives for the program (TheEditValues_Form).
#pragma once

#include "views/FormView.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
struct TEditValuesRequest;

class TForm_EditValues : public TForm_View
{
    Q_OBJECT
public:
    // Called on OK; false keeps the dialog open.
    using TValidateValues = std::function<bool()>;

    explicit TForm_EditValues(QWidget* owner = nullptr);
    ~TForm_EditValues() override;

    // Fills the caption, the three label pairs, the two values' captions,
    // texts and notes, shows the dialog modally and answers the result. The
    // caller reads the edits afterwards.
    bool Execute(const QString& caption, const QString& label10, const QString& label11, const QString& label20,
                 const QString& label21, const QString& label30, const QString& label31, const QString& name1,
                 const QString& value1, const QString& note1, const QString& name2, const QString& value2,
                 const QString& note2, TValidateValues validate);

    bool Result = false;
    TValidateValues ValidateValues;

    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label20 = nullptr;
    QLabel* Label21 = nullptr;
    QLabel* Label30 = nullptr;
    QLabel* Label31 = nullptr;
    QLabel* Label_Value1 = nullptr;
    QLineEdit* Edit_Value1 = nullptr;
    QLabel* Label_Value1Note = nullptr;
    QLabel* Label_Value2 = nullptr;
    QLineEdit* Edit_Value2 = nullptr;
    QLabel* Label_Value2Note = nullptr;
    QPushButton* OK_BitBtn = nullptr;
    QPushButton* Cancel_BitBtn = nullptr;

    void OK_BitBtnClick();
    void Cancel_BitBtnClick();
};

// The dialog behind EditValuesDialogSeam: the request's caption, its label
// as the first heading, the two values with their range texts as notes.
bool RunEditValuesDialog(TForm_EditValues& form, const TEditValuesRequest& request, QString& value1, QString& value2);
