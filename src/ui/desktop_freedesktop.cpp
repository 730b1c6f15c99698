// The freedesktop systems' part of the window: file managers there make BMP
// thumbnails with the thumbnailer entry they read first, and the options
// menu makes Kavelin's the user's own (user_thumbnailer_freedesktop.h).

#include "texts/texts.h"
#include "ui/desktop.h"
#include "ui/main_form.h"
#include "ui/user_thumbnailer_freedesktop.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QScopeGuard>

const QString& DesktopHelp() { return sHelpFreedesktop; }

void TKavelin10_MainForm::CreateDesktopItems(QMenu* Options)
{
    NThumbnails = Option(Options, 24, &TKavelin10_MainForm::NThumbnailsClick);
}

void TKavelin10_MainForm::UpdateDesktopItems()
{
    // Whether the user's entry is there: it may have been put or removed
    // from a terminal meanwhile.
    NThumbnails->setChecked(UserThumbnailerPresent());
    ShowOptionState(NThumbnails, sFileManagerThumbnails);
}

void TKavelin10_MainForm::ApplyDesktopLanguage() { NThumbnails->setText(sFileManagerThumbnails); }

void TKavelin10_MainForm::NThumbnailsClick()
{
    // The click has changed the check mark: the user's entry follows it.
    // Whatever happens, the mark then shows whether the entry is there.
    ThumbnailerChange Change;
    {
        const auto ShowWhatIsThere = qScopeGuard([this] { NThumbnails->setChecked(UserThumbnailerPresent()); });
        Change = ChooseThumbnailer(NThumbnails->isChecked(), QCoreApplication::applicationDirPath());
    }
    ShowMessageBox(ThumbnailerReport(Change), QMessageBox::Information);
}
