// The units page (the "Units" node): the buttons that add a new unit and
// load a new unit from a connected one. The unit commands connect to them.
#pragma once

#include "app/pages/PageHost.h"

class QPushButton;

class TUnitsPage : public TPage
{
    Q_OBJECT
public:
    explicit TUnitsPage(TPageHost& host, QWidget* parent = nullptr);

    // "Add a New Unit" and "Load a New Unit".
    QPushButton* AddUnit_BitBtn = nullptr;
    QPushButton* UnitsLoadUnit_BitBtn = nullptr;

signals:
    void addUnitClicked();
    void loadUnitClicked();
};
