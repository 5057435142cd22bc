// The main window's answers to the gateway tools: the communications log's
// filter dialog and Debug I/O, the loopback test, the about box.
#pragma once

class QWidget;
class TTheComms_Form;

// The log's filter dialog (TTheFilterComms_Form) and its Debug I/O (the
// register image form of the main window's selected unit, when it is a
// 240-G).
void InstallCommsLogDialogs(TTheComms_Form& form);
// Debug I/O of the communications log for the main window's selected unit.
void DebugIOForSelectedUnit();
// "About" of the Help menu: the about box, modally.
void ShowAboutBox(QWidget* owner);
