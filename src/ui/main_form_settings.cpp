// The main window's creation and its settings: fifteen values per user (the
// status line's, the overview's and the background beside the twelve of the
// first version), read once at creation and written once at close. A store
// that cannot be read is said when the window shows, one that cannot be
// written when it closes.

#include "folder/paths.h"
#include "texts/texts.h"
#include "ui/main_form.h"
#include "ui/settings_store.h"
#include "ui/window_place.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <memory>
#include <optional>

namespace {

// A whole number stored under Name; absent, or of another type, gives nothing.
std::optional<int> ReadInt(const QSettings& Settings, const QString& Name)
{
    const QVariant Value = Settings.value(Name);
    bool Ok = false;
    int Number = 0;
    if (Value.typeId() == QMetaType::Int || Value.typeId() == QMetaType::UInt || Value.typeId() == QMetaType::LongLong)
        Number = Value.toInt(&Ok);
    else if (Value.typeId() == QMetaType::QString)
        Number = Value.toString().trimmed().toInt(&Ok);
    return Ok ? std::optional<int>(Number) : std::nullopt;
}

// A Boolean is a whole number: true for anything but 0.
std::optional<bool> ReadBool(const QSettings& Settings, const QString& Name)
{
    const std::optional<int> Number = ReadInt(Settings, Name);
    return Number ? std::optional<bool>(*Number != 0) : std::nullopt;
}

// The open dialog gives its folder without a final delimiter, except for a
// root.
QString WithoutFinalDelimiter(QString Folder)
{
    while (Folder.size() > 1 && (Folder.endsWith(QLatin1Char('/')) || Folder.endsWith(QLatin1Char('\\'))) &&
           !Folder.endsWith(QLatin1String(":/")) && !Folder.endsWith(QLatin1String(":\\")))
        Folder.chop(1);
    return Folder;
}

} // namespace

void TKavelin10_MainForm::SetSettingsFile(const QString& Path) { UseSettingsFile(Path); }

void TKavelin10_MainForm::FormCreate()
{
    {
        OpenedSettings Read = OpenSettings(SettingsUse::Read);
        FSettingsProblem = std::move(Read.Problem);
        const std::unique_ptr<QSettings>& Settings = Read.Store;
        if (Settings && !Settings->allKeys().isEmpty()) {
            if (const auto Ru = ReadBool(*Settings, QStringLiteral("ru")))
                NRu->setChecked(*Ru);
            if (const auto En = ReadBool(*Settings, QStringLiteral("en")))
                NEn->setChecked(*En);
            if (ReadBool(*Settings, QStringLiteral("maximazed")).value_or(false)) {
                setWindowState(Qt::WindowMaximized);
            } else {
                // The outer size, in device pixels, from the smallest window
                // to the screen's available area; the frame is taken off
                // when the window first shows. The stored place is not
                // used: the window shows centred on the screen.
                const auto Width = ReadInt(*Settings, QStringLiteral("width"));
                const auto Height = ReadInt(*Settings, QStringLiteral("height"));
                if (Width || Height) {
                    const double Ratio = devicePixelRatio();
                    const QSize Now = DeviceOf(rect(), Ratio).size();
                    const QRect Screen = screen()->availableGeometry();
                    const QSize Stored = ClampedSize(QSize(Width.value_or(Now.width()), Height.value_or(Now.height())),
                                                     DeviceOf(QRect(0, 0, SmallestWindow, SmallestWindow), Ratio).size(),
                                                     DeviceOf(Screen, Ratio).size());
                    FStoredSize = LogicalOf(QRect(QPoint(), Stored), Ratio).size().boundedTo(Screen.size());
                    resize(FStoredSize);
                }
            }
            if (ReadBool(*Settings, QStringLiteral("stayontop")).value_or(false)) {
                NTop->setChecked(true);
                setWindowFlag(Qt::WindowStaysOnTopHint, true);
            }
            const struct
            {
                const char* Name;
                QAction* Item;
            } Options[] = {{"doauto", NDoAuto}, {"smooth", NAnti}, {"optimize", NRam}, {"statusline", NStatus}};
            for (const auto& Option : Options)
                if (const auto Value = ReadBool(*Settings, QLatin1String(Option.Name)))
                    Option.Item->setChecked(*Value);
            // The overview, shown unless it was hidden.
            if (const auto Overview = ReadBool(*Settings, QStringLiteral("overview")))
                NOverview->setChecked(*Overview);
            const QVariant InitialDir = Settings->value(QStringLiteral("initialdir"));
            if (InitialDir.typeId() == QMetaType::QString)
                FInitialDir = InitialDir.toString();
            // The background; a number that names none is the grey.
            if (const auto Shade = ReadInt(*Settings, QStringLiteral("background")))
                ChooseBackground(BackgroundOf(*Shade));
        }
    }
    if (NRu->isChecked())
        SetRussianTexts();
    else
        SetEnglishTexts();
    AssignShortcuts();
    FFragmentShown = false;
    ApplyLanguage();
    UpdateMenus();
}

// Centred on the screen, with the outer size it will have, inside the
// screen's available area.
void TKavelin10_MainForm::CentreOnScreen()
{
    if (const QScreen* Screen = screen())
        move(CentredIn(FStoredSize.isValid() ? FStoredSize : size(), Screen->availableGeometry()).topLeft());
}

void TKavelin10_MainForm::SaveSettings()
{
    OpenedSettings Write = OpenSettings(SettingsUse::Write);
    const std::unique_ptr<QSettings>& Settings = Write.Store;
    // A store that cannot be written does not keep the window from closing:
    // the window says so, and closes.
    auto Say = [this](const SettingsProblem& Problem) {
        ShowMessageBox(ShownPath(SettingsProblemText(Problem)), QMessageBox::Warning);
    };
    if (!Settings) {
        if (Write.Problem)
            Say(*Write.Problem);
        return;
    }
    auto Bool = [&](const char* Name, bool Value) { Settings->setValue(QLatin1String(Name), Value ? 1 : 0); };
    const QRect Outer = DeviceOf(StoredOuterGeometry(), devicePixelRatio());
    Bool("maximazed", isMaximized());
    Settings->setValue(QStringLiteral("width"), Outer.width());
    Settings->setValue(QStringLiteral("height"), Outer.height());
    Settings->setValue(QStringLiteral("top"), Outer.top());
    Settings->setValue(QStringLiteral("left"), Outer.left());
    Bool("smooth", NAnti->isChecked());
    Bool("doauto", NDoAuto->isChecked());
    Bool("optimize", NRam->isChecked());
    Settings->setValue(QStringLiteral("initialdir"), WithoutFinalDelimiter(FInitialDir));
    Bool("stayontop", windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    Bool("ru", NRu->isChecked());
    Bool("en", NEn->isChecked());
    Bool("statusline", NStatus->isChecked());
    Bool("overview", NOverview->isChecked());
    Settings->setValue(QStringLiteral("background"), StoredBackground(ChosenBackground()));
    if (const std::optional<SettingsProblem> Problem = SyncSettings(*Settings))
        Say(*Problem);
}
