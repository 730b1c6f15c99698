// The popup menu of the main window: its items, their state and captions, the
// menu shortcuts, and the commands that no other part of the window owns.

#include "folder/paths.h"
#include "texts/texts.h"
#include "ui/guard.h"
#include "ui/help_form.h"
#include "ui/image_view.h"
#include "ui/lazy_icon.h"
#include "ui/main_form.h"
#include "ui/memory.h"
#include "ui/qt_translations.h"
#include "ui/shortcut_keys.h"
#include "viewer/picture_file.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QUrl>

namespace {

// A picture's size as the window's messages give it: "1200 x 800".
QString Dimensions(qint64 Width, qint64 Height) { return QStringLiteral("%1 x %2").arg(Width).arg(Height); }

// Read when the menu first draws it: the menu is made before the window
// shows, and its pictures are not needed before it opens.
QIcon MenuImage(int Index) { return LazyIcon(QStringLiteral(":/icons/%1.svg").arg(Index, 2, 10, QLatin1Char('0'))); }

// Every item of a menu and its submenus, in display order.
QList<QAction*> AllItems(const QMenu* Menu)
{
    QList<QAction*> Items;
    for (QAction* Item : Menu->actions()) {
        Items << Item;
        if (Item->menu())
            Items << AllItems(Item->menu());
    }
    return Items;
}

// Enter on the keypad and on the main keyboard are one key.
QKeyCombination Normalized(Qt::KeyboardModifiers Modifiers, int Key)
{
    if (Key == Qt::Key_Enter)
        Key = Qt::Key_Return;
    return QKeyCombination(Modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier),
                           static_cast<Qt::Key>(Key));
}

// The image index of the items whose image follows their enabled state.
struct StateImage
{
    QAction* TKavelin10_MainForm::*Item;
    int Image;
};

} // namespace

QAction* TKavelin10_MainForm::Command(QMenu* Menu, int Image, void (TKavelin10_MainForm::*Handler)())
{
    QAction* Item = Menu->addAction(MenuImage(Image), QString());
    if (Handler)
        connect(Item, &QAction::triggered, this, [this, Handler] { Guarded(this, [&] { (this->*Handler)(); }); });
    return Item;
}

QAction* TKavelin10_MainForm::Option(QMenu* Menu, int Image, void (TKavelin10_MainForm::*Handler)())
{
    QAction* Item = Command(Menu, Image, Handler);
    Item->setCheckable(true);
    return Item;
}

void TKavelin10_MainForm::ShowOptionState(QAction* Item, const QString& Caption)
{
    Item->setText(Caption + QStringLiteral(": ") + (Item->isChecked() ? sOn : sOff));
}

void TKavelin10_MainForm::CreateMenu()
{
    PopupMenu1 = new QMenu(this);
    auto Submenu = [](QMenu* Parent, int Image) { return Parent->addMenu(MenuImage(Image), QString()); };

    NOpen = Command(PopupMenu1, 15, &TKavelin10_MainForm::NOpenClick);
    NSave = Command(PopupMenu1, 8, &TKavelin10_MainForm::NSaveClick);
    NCopy = Command(PopupMenu1, 1, &TKavelin10_MainForm::NCopyClick);
    NClose = Command(PopupMenu1, 0, &TKavelin10_MainForm::NCloseClick);
    NRefresh = Command(PopupMenu1, 6, &TKavelin10_MainForm::NRefreshClick);
    NInfo = Command(PopupMenu1, 5, &TKavelin10_MainForm::NInfoClick);
    // Views of the picture, which have no image of their own.
    NFit = PopupMenu1->addAction(QString());
    connect(NFit, &QAction::triggered, this, [this] { Guarded(this, [this] { NFitClick(); }); });
    NActual = PopupMenu1->addAction(QString());
    connect(NActual, &QAction::triggered, this, [this] { Guarded(this, [this] { NActualClick(); }); });
    NViewMenu = PopupMenu1->addMenu(QString());
    CreateViewMenu(NViewMenu);
    PopupMenu1->addSeparator();
    NFolder = Command(PopupMenu1, 2, &TKavelin10_MainForm::NFolderClick);
    NNext = Command(PopupMenu1, 11, &TKavelin10_MainForm::NextImage);
    NPrev = Command(PopupMenu1, 12, &TKavelin10_MainForm::PrevImage);
    PopupMenu1->addSeparator();
    NFilter = Submenu(PopupMenu1, 3);
    NAuto = Command(NFilter, 14, &TKavelin10_MainForm::NAutoClick);
    NInc = Command(NFilter, 10, &TKavelin10_MainForm::NLightClick);
    NDec = Command(NFilter, 7, &TKavelin10_MainForm::NDecClick);
    NTools = Submenu(PopupMenu1, 9);
    NTop = Option(NTools, 19, &TKavelin10_MainForm::NTopClick);
    NDoAuto = Option(NTools, 20, &TKavelin10_MainForm::NDoAutoClick);
    NAnti = Option(NTools, 17, &TKavelin10_MainForm::NAntiClick);
    NOverview = Option(NTools, 25, &TKavelin10_MainForm::NOverviewClick);
    NOverview->setChecked(true);
    NRam = Option(NTools, 18, &TKavelin10_MainForm::NRamClick);
    CreateDesktopItems(NTools);
    NLang = Submenu(NTools, 21);
    NRu = Option(NLang, 23, &TKavelin10_MainForm::NRuClick);
    NEn = Option(NLang, 22, &TKavelin10_MainForm::NEnClick);
    auto* Languages = new QActionGroup(this);
    Languages->addAction(NRu);
    Languages->addAction(NEn);
    NEn->setChecked(true);
    CreateBackgroundItems(NTools);
    PopupMenu1->addSeparator();
    NHelp = Command(PopupMenu1, 16, &TKavelin10_MainForm::NHelpClick);
    NAbout = Command(PopupMenu1, 4, &TKavelin10_MainForm::NAboutClick);
    PopupMenu1->addSeparator();
    NExit = Command(PopupMenu1, 13, &TKavelin10_MainForm::NExitClick);
    NCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    CreateStatusItems();
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { Guarded(this, [this] { UpdateMenus(); }); });
}

void TKavelin10_MainForm::AssignShortcuts()
{
    const struct
    {
        QAction* Item;
        QKeySequence Key;
    } Shortcuts[] = {
        {NOpen, Qt::Key_Enter}, {NSave, Qt::Key_S},    {NClose, Qt::Key_Delete}, {NInfo, Qt::Key_F3},
        {NFolder, Qt::Key_F},   {NNext, Qt::Key_Right}, {NPrev, Qt::Key_Left},   {NAuto, Qt::Key_E},
        {NTop, Qt::Key_T},      {NDoAuto, Qt::Key_D},   {NAnti, Qt::Key_A},      {NRam, Qt::Key_R},
        {NHelp, Qt::Key_F1},    {NExit, Qt::Key_Escape},  {NFit, Qt::Key_0},         {NActual, Qt::Key_1},
        {NOverview, Qt::Key_N},
    };
    for (const auto& Shortcut : Shortcuts)
        Shortcut.Item->setShortcut(Shortcut.Key);
}

// Letters are matched by their physical key, so the shortcuts act in any
// keyboard layout.
bool TKavelin10_MainForm::TakeShortcut(QKeyEvent* Event)
{
    const int Key = ShortcutKey(Event->key(), KeyCodes, Event->nativeScanCode(), Event->nativeVirtualKey());
    const QKeyCombination Pressed = Normalized(Event->modifiers(), Key);
    for (QAction* Item : AllItems(PopupMenu1))
        for (const QKeySequence& Shortcut : Item->shortcuts()) {
            if (Shortcut.isEmpty() || Normalized(Shortcut[0].keyboardModifiers(), Shortcut[0].key()) != Pressed)
                continue;
            Item->trigger(); // does nothing while the item is disabled
            return true;
        }
    return false;
}

void TKavelin10_MainForm::UpdateMenus()
{
    const bool ImageOpen = !FFileName.isEmpty();
    const bool Filterable =
        (HasPixelFormat(QImage::Format_BGR888) || HasPixelFormat(QImage::Format_ARGB32) ||
         HasPixelFormat(QImage::Format_Indexed8)) &&
        !MonoPicture();
    for (QAction* Item : {NSave, NCopy, NCopyPixel, NRefresh, NClose, NInfo, NFit, NActual})
        Item->setEnabled(ImageOpen);
    for (QAction* Item : {NAuto, NInc, NDec})
        Item->setEnabled(Filterable);
    NRam->setEnabled(MemoryReportAvailable());
    if (!NRam->isEnabled())
        NRam->setChecked(false);
    int Current = -1;
    const bool CanStep = FileList.size() > 1 && ImageOpen;
    if (CanStep)
        Current = FindName(FileList, NamePart(FFileName));
    NNext->setEnabled(CanStep && Current < FileList.size() - 1);
    NPrev->setEnabled(CanStep && Current > 0);
    UpdateViewItems();

    static const StateImage Images[] = {
        {&TKavelin10_MainForm::NSave, 8},   {&TKavelin10_MainForm::NCopy, 1},  {&TKavelin10_MainForm::NRefresh, 6},
        {&TKavelin10_MainForm::NClose, 0},  {&TKavelin10_MainForm::NInfo, 5},  {&TKavelin10_MainForm::NAuto, 14},
        {&TKavelin10_MainForm::NInc, 10},   {&TKavelin10_MainForm::NDec, 7},   {&TKavelin10_MainForm::NRam, 18},
        {&TKavelin10_MainForm::NNext, 11},  {&TKavelin10_MainForm::NPrev, 12},
    };
    for (const StateImage& Image : Images) {
        QAction* Item = this->*Image.Item;
        Item->setIcon(Item->isEnabled() ? MenuImage(Image.Image) : QIcon());
    }

    ShowOptionState(NTop, sAlwaysOnTop);
    ShowOptionState(NDoAuto, sAutocontrast);
    ShowOptionState(NAnti, sAntialiasing);
    ShowOptionState(NRam, sOptimizeRam);
    ShowOptionState(NStatus, sStatusLine);
    ShowOptionState(NOverview, sOverview);
    UpdateDesktopItems();
}

void TKavelin10_MainForm::ApplyLanguage()
{
    NNext->setText(sNextImage);
    NPrev->setText(sPreviousImage);
    NFolder->setText(sBrowseFolder);
    NRam->setText(sOptimizeRam);
    ApplyDesktopLanguage();
    ApplyBackgroundLanguage();
    NAuto->setText(sHistogramEqualization);
    NSave->setText(sSaveAs);
    NInfo->setText(sFileInfo);
    NFit->setText(sFitWindow);
    NActual->setText(sActualPixels);
    ApplyViewLanguage();
    NOpen->setText(sOpenImage);
    NRefresh->setText(sReloadImage + QStringLiteral("\tBackspace"));
    NClose->setText(sCloseFile);
    NExit->setText(sExit);
    NHelp->setText(sHelp);
    NAnti->setText(sAntialiasing);
    NInc->setText(sIncreaseContrast + QStringLiteral("\t+"));
    NDec->setText(sDecreaseContrast + QStringLiteral("\t-"));
    NTop->setText(sAlwaysOnTop);
    NDoAuto->setText(sAutocontrast);
    NAbout->setText(sAbout);
    NFilter->setTitle(sFilters);
    NTools->setTitle(sOptions);
    NCopy->setText(sCopyToClipboard);
    NCopyPixel->setText(sCopyPixelValue);
    NStatus->setText(sStatusLine);
    NLang->setTitle(sLanguage);
    NRu->setText(sRussian);
    NEn->setText(sEnglish);
    NOverview->setText(sOverview);
    // Qt's own texts (message box buttons, the file dialogs) follow: the
    // texts are Russian exactly when NRu is checked.
    UseQtTranslations(NRu->isChecked());
    // The dialog filters are read from the table when a dialog opens; an open
    // help window follows at once.
    if (FHelp)
        FHelp->ApplyLanguage();
}

void TKavelin10_MainForm::NRuClick()
{
    SetRussianTexts();
    ApplyLanguage();
    SetCaption(); // it may name the rows a file lacks
}

void TKavelin10_MainForm::NEnClick()
{
    SetEnglishTexts();
    ApplyLanguage();
    SetCaption();
}

SaveChoice TKavelin10_MainForm::RunSaveDialog()
{
    return RunModal([this]() -> SaveChoice {
        if (SaveDialogHook)
            return SaveDialogHook();
        QCoreApplication::processEvents();
        QFileDialog Dialog(this);
        Dialog.setAcceptMode(QFileDialog::AcceptSave);
        Dialog.setNameFilter(DialogFilter(sSaveFilter));
        // No default suffix: the window gives a name the extension of the
        // filter chosen (NSaveClick), whatever dialog the desktop shows.
        if (Dialog.exec() != QDialog::Accepted || Dialog.selectedUrls().isEmpty())
            return {};
        // A filter's pattern names its kind.
        const bool Png = Dialog.selectedNameFilter().endsWith(QLatin1String("(*.png)"));
        return {PathOfUrl(Dialog.selectedUrls().first()), Png ? PictureFileKind::Png : PictureFileKind::Bmp};
    });
}

void TKavelin10_MainForm::NSaveClick()
{
    if (FBusy || Picture().isNull())
        return;
    const SaveChoice Choice = RunSaveDialog();
    if (Choice.Path.isEmpty())
        return;
    // A name that got the filter's extension names a file the dialog did not
    // ask about: where one is there, the window asks.
    const SaveTarget Target = SaveTargetOf(NativePath(Choice.Path), Choice.Filter);
    const platform::PathStatus There = platform::StatusOf(Target.Path);
    const QString Path = PathFromNative(Target.Path);
    const QString Name = ShownPath(NamePart(Path));
    if (Target.Completed && There.Kind != platform::PathKind::Missing &&
        !AskYesNo(FormatText(sReplaceExisting, Name)))
        return;
    // Saved over the file shown (under any of its names), the picture of
    // the file gives way to the view: only when the user says so. The
    // picture is then opened from what was saved.
    const bool OverShown = FStamp && There.Identity && *There.Identity == FStamp->Identity;
    if (OverShown) {
        const QString Whole = Dimensions(FGeometry.Width, FGeometry.Height);
        const QString View = Dimensions(Image1->Shown().Width(), Image1->Shown().Height());
        if (!AskYesNo(FormatText(sSaveOverShown, {Name, Whole, View})))
            return;
    }
    SavePicture(Image1->Shown(), Target.Path, Target.Kind);
    // So is the picture saved in place of a shown file that a reload found
    // gone or no longer a picture.
    const std::optional<platform::FileIdentity> Saved = platform::StatusOf(Target.Path).Identity;
    if (OverShown || (FStale != Stale::No && Saved && Saved == platform::StatusOf(NativePath(FFileName)).Identity))
        OpenImage(Path);
}

void TKavelin10_MainForm::NCopyClick()
{
    if (FBusy || Picture().isNull())
        return;
    // Other programs take pictures up to about this size (the clipboard
    // hands them over as PNG files): a larger one, a 1-bit picture held
    // whole, say, is copied as it is shown, and the window says so.
    constexpr qint64 MostPixels = 100'000'000;
    const QImage& Shown = Picture();
    if (qint64{Shown.width()} * Shown.height() <= MostPixels) {
        QGuiApplication::clipboard()->setImage(Shown.copy()); // its own pixels, not the shown picture's
        return;
    }
    const QImage AsShown = ShrinkForView(Shown, ClientPixels());
    QGuiApplication::clipboard()->setImage(AsShown);
    ShowMessageBox(FormatText(sCopiedAsShown, {Dimensions(Shown.width(), Shown.height()),
                                               Dimensions(AsShown.width(), AsShown.height())}),
                   QMessageBox::Information);
}

void TKavelin10_MainForm::NTopClick()
{
    const bool Visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, NTop->isChecked());
    if (Visible)
        show(); // changing the flag hides the window
}

void TKavelin10_MainForm::NExitClick() { close(); }

void TKavelin10_MainForm::NHelpClick()
{
    // One help window, beside the picture: opened again, it comes to the
    // front in the language of the moment.
    if (!FHelp)
        FHelp = new THelpForm(this);
    FHelp->ApplyLanguage();
    FHelp->show();
    FHelp->raise();
    FHelp->activateWindow();
}
