// The Windows part of the window: Explorer's "Open with" and the Start menu
// come from the installer, and the settings live in the registry; the
// options menu has no items of the desktop's own.

#include "texts/texts.h"
#include "ui/desktop.h"
#include "ui/main_form.h"

const QString& DesktopHelp() { return sHelpWindows; }

void TKavelin10_MainForm::CreateDesktopItems(QMenu*) {}

void TKavelin10_MainForm::UpdateDesktopItems() {}

void TKavelin10_MainForm::ApplyDesktopLanguage() {}
