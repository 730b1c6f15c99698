// The window's settings on Windows: the registry key of the user,
// HKEY_CURRENT_USER\Software\Norvast\Kavelin, each whole number and Boolean
// a REG_DWORD value, the folder a REG_SZ one, as other programs read them;
// a value of another type is no setting.

#include "gui_fixture.h"

#include <QAction>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

const wchar_t* const SettingsKey = L"Software\\Norvast\\Kavelin";
const wchar_t* const KeptKey = L"Software\\Norvast\\Kavelin, kept by the tests";

// The one settings key of the user, for one test at a time: the tests that
// write it take turns, also in programs that run at the same moment.
class RegistryTurn
{
public:
    RegistryTurn() : FMutex(CreateMutexW(nullptr, FALSE, L"Local\\Kavelin settings tests"))
    {
        if (FMutex)
            WaitForSingleObject(FMutex, INFINITE);
    }
    ~RegistryTurn()
    {
        if (FMutex) {
            ReleaseMutex(FMutex);
            CloseHandle(FMutex);
        }
    }
    RegistryTurn(const RegistryTurn&) = delete;
    RegistryTurn& operator=(const RegistryTurn&) = delete;

private:
    HANDLE FMutex;
};

// The settings key of the user is put aside while a test writes its own,
// and put back after it.
class KeptSettings
{
public:
    KeptSettings()
    {
        HKEY Existing = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, SettingsKey, 0, KEY_READ, &Existing) == ERROR_SUCCESS) {
            FKept = Copy(Existing, KeptKey);
            RegCloseKey(Existing);
        }
        RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey);
    }
    ~KeptSettings()
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey);
        HKEY Kept = nullptr;
        if (FKept && RegOpenKeyExW(HKEY_CURRENT_USER, KeptKey, 0, KEY_READ, &Kept) == ERROR_SUCCESS) {
            if (Copy(Kept, SettingsKey))
                RegDeleteTreeW(HKEY_CURRENT_USER, KeptKey);
            RegCloseKey(Kept);
        }
        // Norvast's key goes too, when nothing else is in it.
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Norvast");
    }
    KeptSettings(const KeptSettings&) = delete;
    KeptSettings& operator=(const KeptSettings&) = delete;

private:
    static bool Copy(HKEY From, const wchar_t* To)
    {
        HKEY Target = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, To, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &Target, nullptr) !=
            ERROR_SUCCESS)
            return false;
        const bool Copied = RegCopyTreeW(From, nullptr, Target) == ERROR_SUCCESS;
        RegCloseKey(Target);
        return Copied;
    }

    RegistryTurn FTurn; // first: taken before the key is touched, given back after
    bool FKept = false;
};

// A value of the settings key as RegQueryValueExW gives it.
struct Stored
{
    DWORD Type = REG_NONE;
    std::vector<BYTE> Data;
};

std::optional<Stored> Read(const char* Name)
{
    const std::wstring Wide = QString::fromLatin1(Name).toStdWString();
    HKEY Key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SettingsKey, 0, KEY_READ, &Key) != ERROR_SUCCESS)
        return std::nullopt;
    Stored Value;
    DWORD Size = 0;
    LSTATUS Status = RegQueryValueExW(Key, Wide.c_str(), nullptr, &Value.Type, nullptr, &Size);
    if (Status == ERROR_SUCCESS) {
        Value.Data.resize(Size);
        Status = RegQueryValueExW(Key, Wide.c_str(), nullptr, &Value.Type, Value.Data.data(), &Size);
    }
    RegCloseKey(Key);
    return Status == ERROR_SUCCESS ? std::optional<Stored>(Value) : std::nullopt;
}

// The number of a REG_DWORD value, as a signed one.
std::optional<int> Dword(const char* Name)
{
    const std::optional<Stored> Value = Read(Name);
    if (!Value || Value->Type != REG_DWORD || Value->Data.size() != sizeof(DWORD))
        return std::nullopt;
    DWORD Number = 0;
    std::memcpy(&Number, Value->Data.data(), sizeof Number);
    return static_cast<int>(Number);
}

// The text of a REG_SZ value.
std::optional<QString> Text(const char* Name)
{
    const std::optional<Stored> Value = Read(Name);
    if (!Value || Value->Type != REG_SZ)
        return std::nullopt;
    QString Read = QString::fromWCharArray(reinterpret_cast<const wchar_t*>(Value->Data.data()),
                                           static_cast<qsizetype>(Value->Data.size() / sizeof(wchar_t)));
    while (Read.endsWith(QChar(u'\0')))
        Read.chop(1);
    return Read;
}

void Write(const char* Name, DWORD Type, const std::vector<BYTE>& Data)
{
    HKEY Key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, SettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &Key, nullptr),
              ERROR_SUCCESS);
    const std::wstring Wide = QString::fromLatin1(Name).toStdWString();
    EXPECT_EQ(RegSetValueExW(Key, Wide.c_str(), 0, Type, Data.data(), static_cast<DWORD>(Data.size())), ERROR_SUCCESS);
    RegCloseKey(Key);
}

void WriteDword(const char* Name, DWORD Number)
{
    std::vector<BYTE> Data(sizeof Number);
    std::memcpy(Data.data(), &Number, sizeof Number);
    Write(Name, REG_DWORD, Data);
}

// A REG_MULTI_SZ value of one text: a list, which no setting is.
void WriteList(const char* Name, const wchar_t* Item)
{
    const std::wstring List = std::wstring(Item) + L'\0' + L'\0';
    const auto* Bytes = reinterpret_cast<const BYTE*>(List.data());
    Write(Name, REG_MULTI_SZ, std::vector<BYTE>(Bytes, Bytes + List.size() * sizeof(wchar_t)));
}

// The window with the settings of the platform's own store, the registry.
class RegistrySettingsTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        Form->close();
        Form.reset();
        Kept.emplace();
        TKavelin10_MainForm::SetSettingsFile(QString());
    }
    void TearDown() override
    {
        TKavelin10_MainForm::SetSettingsFile(SettingsPath);
        Form.reset();
        Kept.reset();
        WindowTest::TearDown();
    }

    std::optional<KeptSettings> Kept;
};

TEST_F(RegistrySettingsTest, AClosedWindowWritesNumbersAsDwordsAndTheFolderAsText)
{
    NewForm();
    Form->NAnti->trigger();
    Form->NDoAuto->trigger();
    Form->NRu->trigger();
    Form->NStatus->trigger();
    Form->NBackChecker->trigger();
    Form->FInitialDir = Dir.path() + "/";
    Form->resize(400, 250);
    const QRect Outer = Form->frameGeometry();
    Form->close();

    const struct
    {
        const char* Name;
        int Value;
    } Numbers[] = {
        {"ru", 1},          {"en", 0},      {"maximazed", 0},  {"stayontop", 0},
        {"doauto", 1},      {"smooth", 1},  {"optimize", 0},   {"width", Outer.width()},
        {"height", Outer.height()}, {"top", Outer.top()}, {"left", Outer.left()}, {"statusline", 0},
        {"overview", 1}, {"background", 3},
    };
    for (const auto& Number : Numbers) {
        SCOPED_TRACE(Number.Name);
        const std::optional<Stored> Value = Read(Number.Name);
        ASSERT_TRUE(Value.has_value());
        EXPECT_EQ(Value->Type, DWORD(REG_DWORD));
        EXPECT_EQ(Dword(Number.Name), Number.Value);
    }
    ASSERT_TRUE(Read("initialdir").has_value());
    EXPECT_EQ(Read("initialdir")->Type, DWORD(REG_SZ));
    EXPECT_EQ(Text("initialdir"), Dir.path()); // the final delimiter dropped

    // Read back by the next window.
    NewForm();
    EXPECT_TRUE(Form->NAnti->isChecked());
    EXPECT_TRUE(Form->NDoAuto->isChecked());
    EXPECT_TRUE(Form->NRu->isChecked());
    EXPECT_FALSE(Form->NStatus->isChecked());
    EXPECT_TRUE(Form->NBackChecker->isChecked());
    EXPECT_EQ(Form->FInitialDir, Dir.path());
}

TEST_F(RegistrySettingsTest, ValuesOfAnotherTypeAreNoSettings)
{
    WriteList("smooth", L"1");
    WriteList("ru", L"1");
    WriteList("width", L"777");
    WriteDword("initialdir", 5);
    // Beside them, values of the right type, which are read.
    WriteDword("doauto", 1);
    WriteDword("height", 480);
    NewForm();
    EXPECT_FALSE(Form->NAnti->isChecked());
    EXPECT_FALSE(Form->NRu->isChecked());
    EXPECT_TRUE(Form->NEn->isChecked());
    EXPECT_TRUE(Form->FInitialDir.isEmpty());
    EXPECT_TRUE(Form->NDoAuto->isChecked());
    EXPECT_EQ(Form->frameGeometry().height(), 480);
    EXPECT_NE(Form->frameGeometry().width(), 777);
    EXPECT_TRUE(Messages.empty());
    EXPECT_TRUE(Errors.empty());

    // The close writes each of them again with its own type.
    Form->close();
    EXPECT_EQ(Dword("smooth"), 0);
    EXPECT_EQ(Dword("ru"), 0);
    EXPECT_EQ(Dword("width"), Form->frameGeometry().width());
    EXPECT_EQ(Text("initialdir"), QString());
}

// A background number that names none, and one in a value of another type,
// give the grey, which the close writes back as the number 0.
TEST_F(RegistrySettingsTest, ABackgroundThatNamesNoneIsTheGrey)
{
    for (const bool AsList : {false, true}) {
        SCOPED_TRACE(AsList ? "a list" : "a number");
        if (AsList)
            WriteList("background", L"1");
        else
            WriteDword("background", 9);
        NewForm();
        EXPECT_TRUE(Form->NBackGrey->isChecked());
        EXPECT_EQ(Form->ChosenBackground(), Background::Grey);
        Form->close();
        ASSERT_TRUE(Read("background").has_value());
        EXPECT_EQ(Read("background")->Type, DWORD(REG_DWORD));
        EXPECT_EQ(Dword("background"), 0);
        Form.reset();
    }
}

} // namespace
