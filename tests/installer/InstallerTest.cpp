// The Windows installer as a person meets it: morvex-<version>-setup.exe installed silently into
// the suite's fresh Wine prefix, the installed morvex.exe started from the Start menu's shortcut
// and updating against the stand-in, the next version installed over the running copy, removal
// with and without the user's settings, and the installer's and uninstaller's pages in English
// and Chinese as screenshots. Everything is the prefix's real registry, files and DPAPI.
#include "LinuxSide.h"
#include "ProgramWindow.h"
#include "RegistryTestSupport.h"
#include "StandIn.h"
#include "WaitUntil.h"
#include "app/SettingsStore.h"
#include "common/windows/ComReference.h"
#include "common/windows/UniqueHandle.h"
#include "common/windows/WideText.h"
#include "service/ControlIds.h"
#include "win32/ProgramResources.h"

#include <gtest/gtest.h>

#include <shlobj.h>
#include <shobjidl.h>
#include <tlhelp32.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace morvex::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::wstring kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\morvex";
const std::wstring kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::wstring kOwnersKey = L"Software\\Local AppWizard-Generated Applications";
const std::wstring kProfileKey = kOwnersKey + L"\\morvex";
const std::wstring kSettingsKey = kProfileKey + L"\\morvex";
const std::string kMainTitle = "morvex v2.0";
// The stand-in's account that asks for an update every second.
const std::string kToken = "fast-token";
const std::string kHost = "home.example.net";

fs::path InstallFolder() {
    wchar_t* folder = nullptr;
    SHGetKnownFolderPath(FOLDERID_ProgramFiles, 0, nullptr, &folder);
    const fs::path path = fs::path(folder) / L"morvex";
    CoTaskMemFree(folder);
    return path;
}

fs::path Shortcut() {
    wchar_t* folder = nullptr;
    SHGetKnownFolderPath(FOLDERID_CommonPrograms, 0, nullptr, &folder);
    const fs::path path = fs::path(folder) / L"morvex.lnk";
    CoTaskMemFree(folder);
    return path;
}

std::string InstalledProgram() {
    return WideToUtf8((InstallFolder() / L"morvex.exe").wstring());
}

// Starts `commandLine` as Windows' Run dialog or the Apps page would, with `environment`
// (NAME=value) added to this process's own; the process's handle.
UniqueHandle Start(std::wstring commandLine, const std::vector<std::wstring>& environment = {}) {
    std::vector<wchar_t> block;
    if (!environment.empty()) {
        const wchar_t* own = GetEnvironmentStringsW();
        for (const wchar_t* entry = own; *entry != L'\0'; entry += wcslen(entry) + 1) {
            block.insert(block.end(), entry, entry + wcslen(entry) + 1);
        }
        FreeEnvironmentStringsW(const_cast<wchar_t*>(own));
        for (const std::wstring& entry : environment) {
            block.insert(block.end(), entry.begin(), entry.end());
            block.push_back(L'\0');
        }
        block.push_back(L'\0');
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT, block.empty() ? nullptr : block.data(), nullptr,
                        &startup, &started)) {
        ADD_FAILURE() << "cannot start " << WideToUtf8(commandLine) << ": " << GetLastError();
        return {};
    }
    CloseHandle(started.hThread);
    return UniqueHandle(started.hProcess);
}

// The exit code once the process has ended, waiting at most `limit`.
std::optional<DWORD> ExitCode(const UniqueHandle& process,
                              std::chrono::milliseconds limit = std::chrono::minutes(1)) {
    DWORD code = 0;
    if (!process ||
        WaitForSingleObject(process.get(), static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process.get(), &code)) {
        return std::nullopt;
    }
    return code;
}

std::wstring Quoted(const std::string& path) {
    return L"\"" + Utf8ToWide(path) + L"\"";
}

// Runs an installer silently and waits for it.
std::optional<DWORD> InstallSilently(const char* setup) {
    return ExitCode(Start(Quoted(fs::absolute(setup).string()) + L" /S"));
}

std::string Text(HKEY root, const std::wstring& key, const wchar_t* name) {
    return ReadStoredValue(root, key, name).Text();
}

// The uninstaller as the Apps page starts it, from the uninstall entry, with `arguments`. It
// copies itself away and returns at once: the removal is done when the entry and the folder have
// gone.
bool UninstallSilently(const std::wstring& arguments) {
    const std::string command = Text(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString");
    const fs::path folder = Utf8ToWide(Text(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"));
    EXPECT_FALSE(command.empty()) << "no uninstall entry";
    if (command.empty() || !ExitCode(Start(Utf8ToWide(command) + L" /S " + arguments))) {
        return false;
    }
    return WaitUntil(
        [&] { return !KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey) && !fs::exists(folder); },
        std::chrono::minutes(1));
}

// The process that started process `id`, as the system noted it when it started.
std::optional<DWORD> ParentProcessId(DWORD id) {
    HANDLE taken = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (taken == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const UniqueHandle snapshot(taken);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == id) {
            return entry.th32ParentProcessID;
        }
    }
    return std::nullopt;
}

// The file a shortcut starts.
std::string ShortcutTarget(const fs::path& shortcut) {
    IShellLinkW* linkPointer = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&linkPointer)))) {
        return {};
    }
    const ComReference<IShellLinkW> link(linkPointer);
    IPersistFile* filePointer = nullptr;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&filePointer)))) {
        return {};
    }
    const ComReference<IPersistFile> file(filePointer);
    wchar_t target[MAX_PATH] = L"";
    if (FAILED(file->Load(shortcut.c_str(), STGM_READ)) ||
        FAILED(link->GetPath(target, MAX_PATH, nullptr, 0))) {
        return {};
    }
    return WideToUtf8(target);
}

// The file version of a program, as "major,minor" from its version resource.
std::string FileVersion(const fs::path& program) {
    DWORD ignored = 0;
    std::vector<BYTE> data(GetFileVersionInfoSizeW(program.c_str(), &ignored));
    VS_FIXEDFILEINFO* info = nullptr;
    UINT size = 0;
    if (data.empty() ||
        !GetFileVersionInfoW(program.c_str(), 0, static_cast<DWORD>(data.size()), data.data()) ||
        !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &size)) {
        return {};
    }
    return std::to_string(HIWORD(info->dwFileVersionMS)) + "," +
           std::to_string(LOWORD(info->dwFileVersionMS));
}

// The main window of a running morvex, whichever process shows it, and that process.
struct RunningCopy {
    ProgramWindow window;
    UniqueHandle process;
    std::string executable;
};

RunningCopy FindRunningCopy() {
    RunningCopy copy;
    HWND found = FindWindowW(L"#32770", Utf8ToWide(kMainTitle).c_str());
    if (found == nullptr) {
        return copy;
    }
    DWORD id = 0;
    GetWindowThreadProcessId(found, &id);
    copy.process.reset(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    wchar_t name[MAX_PATH] = L"";
    DWORD length = MAX_PATH;
    if (copy.process && QueryFullProcessImageNameW(copy.process.get(), 0, name, &length)) {
        copy.executable = WideToUtf8(std::wstring(name, length));
    }
    copy.window = ProgramWindow(found);
    return copy;
}

// What `reg export` writes of a key, as text, kept in the artifacts for a person to read.
std::string ExportKey(const std::string& key, const std::string& name) {
    const fs::path file = ArtifactsPath() / (name + ".reg");
    fs::remove(file);
    const std::wstring command = L"C:\\windows\\system32\\reg.exe export \"" + Utf8ToWide(key) +
                                 L"\" " + Quoted(WideToUtf8(file.wstring())) + L" /y";
    if (ExitCode(Start(command)) != 0u) {
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::wstring wide(bytes.size() / 2, L'\0');
    std::memcpy(wide.data(), bytes.data(), wide.size() * 2);
    return WideToUtf8(wide);
}

// The Linux path of a Windows one, as Wine maps it.
std::string UnixPath(const fs::path& path) {
    using UnixFileName = char*(CDECL*)(const wchar_t*);
    // Through void (*)(), the type GCC lets stand for any function.
    const auto unixFileName = reinterpret_cast<UnixFileName>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* name = unixFileName != nullptr ? unixFileName(path.c_str()) : nullptr;
    if (name == nullptr) {
        return {};
    }
    const std::string text = name;
    HeapFree(GetProcessHeap(), 0, name);
    return text;
}

// Starts a Windows program of this prefix from the Linux side, with `variables` (NAME='value'
// ...) added to its Linux environment and `arguments` each as one word of its command line, and
// returns at once. Wine takes a process's language and its trace channels only from the Linux
// environment it starts in, which only a start from the Linux side sets. Its standard error goes
// to the Linux file `errors`; when `status` is named, its exit status is written there once it
// has ended.
void StartFromLinux(const fs::path& program, const std::string& variables,
                    const std::vector<std::string>& arguments = {},
                    const std::string& errors = "/dev/null", const std::string& status = {}) {
    // The prefix holds drive C: as drive_c, named through dosdevices/c:.
    std::string prefix = UnixPath(L"C:\\");
    for (const char* drive : {"/dosdevices/", "/drive_c"}) {
        if (const std::size_t at = prefix.find(drive); at != std::string::npos) {
            prefix.resize(at);
        }
    }
    std::string command =
        variables + " WINEPREFIX='" + prefix + "' wine '" + UnixPath(program) + "'";
    for (const std::string& argument : arguments) {
        command += " '" + argument + "'";
    }
    command += " </dev/null >/dev/null 2>'" + errors + "'";
    if (!status.empty()) {
        // Whole or not there: written beside it, then renamed.
        command += "; echo $? >'" + status + ".new' && mv '" + status + ".new' '" + status + "'";
    }
    std::wstring line = Utf8ToWide("/bin/sh -c \"(" + command + ") &\"");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &started))
        << GetLastError();
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
}

// Starts a Windows program of this prefix in the language of the Linux locale `locale`, as a
// Windows system set to that language. Returns at once.
void StartInLocale(const fs::path& program, const std::string& locale) {
    StartFromLinux(program, "LOCPATH='" + std::string(MORVEX_LOCALES) + "' LC_ALL=" + locale);
}

// Runs an installer silently from the Linux side into `folder` (empty: its own choice), with
// Wine's trace of the calls that set access lists and open files; its exit code, and the trace,
// kept in the artifacts as <name>.trace for a person to read.
std::optional<DWORD> InstallTraced(const char* setup, const std::wstring& folder,
                                   const std::string& name, std::string& trace) {
    const fs::path statusFile = ArtifactsPath() / (name + ".status");
    fs::remove(statusFile);
    // /D= last and unquoted: the folder's words as words of the command line, since Wine would
    // quote a word with a space, which NSIS does not take.
    std::vector<std::string> arguments = {"/S"};
    if (!folder.empty()) {
        std::string word = "/D=";
        for (const char c : WideToUtf8(folder)) {
            if (c == ' ') {
                arguments.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        arguments.push_back(word);
    }
    StartFromLinux(fs::absolute(setup), "WINEDEBUG=-all,+advapi,+security,+file", arguments,
                   ArtifactsFolder() + "/" + name + ".trace",
                   ArtifactsFolder() + "/" + name + ".status");
    if (!WaitUntil([&] { return fs::exists(statusFile); }, std::chrono::minutes(1))) {
        return std::nullopt;
    }
    std::ifstream in(statusFile);
    DWORD code = 0;
    if (!(in >> code)) {
        return std::nullopt;
    }
    std::ifstream traced(ArtifactsPath() / (name + ".trace"), std::ios::binary);
    trace.assign(std::istreambuf_iterator<char>(traced), std::istreambuf_iterator<char>());
    return code;
}

// A Windows path as Wine's trace writes it: in L"...", each backslash doubled.
std::string Traced(const std::wstring& path) {
    std::string text;
    for (const char c : WideToUtf8(path)) {
        text += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return "L\"" + text + "\"";
}

class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        EndRunningCopy();
        if (KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey)) {
            ASSERT_TRUE(UninstallSilently(L"/REMOVESETTINGS"));
        }
        DeleteKeyTree(HKEY_CURRENT_USER, kProfileKey);
        m_service->Start();
    }
    void TearDown() override {
        EndRunningCopy();
        m_service->Stop();
        CoUninitialize();
    }

    static void EndRunningCopy() {
        if (RunningCopy copy = FindRunningCopy(); copy.window) {
            copy.window.Command(ID_TRAY_EXIT);
            ExitCode(copy.process, 30s);
        }
    }

    static void StoreSettings() {
        SettingsStore settings("morvex");
        std::string error;
        ASSERT_TRUE(settings.WriteToken(kToken, error)) << error;
        ASSERT_TRUE(settings.WriteHostname(kHost, error)) << error;
    }
    static std::pair<std::string, std::string> StoredSettings() {
        SettingsStore settings("morvex");
        std::string token;
        std::string hostname;
        std::string error;
        EXPECT_TRUE(settings.ReadToken(token, error)) << error;
        EXPECT_TRUE(settings.ReadHostname(hostname, error)) << error;
        return {token, hostname};
    }

    std::size_t Updates() const {
        std::size_t updates = 0;
        for (const standin::RequestRecord& record : m_service->Requests()) {
            updates += record.path.rfind("/api/dyndns/v2/update", 0) == 0 ? 1 : 0;
        }
        return updates;
    }
    // Waits until the stand-in has had another update and `window` says it went well.
    bool WaitForAnUpdate(const ProgramWindow& window) const {
        const std::size_t before = Updates();
        return WaitUntil([&] {
            const std::string status = window.Text(IDC_STATUS);
            return Updates() > before && status.size() > 12 &&
                   status.compare(status.size() - 12, 12, "同步成功") == 0;
        });
    }

    std::unique_ptr<StandIn> m_service = MakeStandIn();
};

// A silent install puts the program, its licence and its uninstaller under Program Files, the
// shortcut in the Start menu of every user, the uninstall entry and the machine-wide Run value;
// the program started from the shortcut's target updates against the service and leaves the Run
// value as the installer wrote it.
TEST_F(InstallerTest, SilentInstallThenTheProgramFromItsShortcut) {
    ASSERT_EQ(InstallSilently(MORVEX_SETUP), 0u);

    for (const wchar_t* file : {L"morvex.exe", L"copyright.txt", L"uninstall.exe"}) {
        EXPECT_TRUE(fs::is_regular_file(InstallFolder() / file)) << WideToUtf8(file);
    }
    EXPECT_EQ(ShortcutTarget(Shortcut()), InstalledProgram());

    const std::string folder = WideToUtf8(InstallFolder().wstring());
    const std::string uninstaller = "\"" + folder + "\\uninstall.exe\"";
    const struct {
        const wchar_t* name;
        std::string text;
    } entries[] = {
        {L"DisplayName", "morvex"},
        {L"DisplayVersion", MORVEX_VERSION},
        {L"Publisher", "The morvex developers"},
        {L"DisplayIcon", "\"" + InstalledProgram() + "\",0"},
        {L"InstallLocation", folder},
        {L"UninstallString", uninstaller},
        {L"QuietUninstallString", uninstaller + " /S"},
    };
    for (const auto& entry : entries) {
        EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kUninstallKey, entry.name), entry.text)
            << WideToUtf8(entry.name);
    }
    for (const wchar_t* name : {L"NoModify", L"NoRepair"}) {
        const StoredValue value = ReadStoredValue(HKEY_LOCAL_MACHINE, kUninstallKey, name);
        ASSERT_EQ(value.type, static_cast<DWORD>(REG_DWORD)) << WideToUtf8(name);
        EXPECT_EQ(*reinterpret_cast<const DWORD*>(value.data.data()), 1u) << WideToUtf8(name);
    }
    const StoredValue size = ReadStoredValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"EstimatedSize");
    ASSERT_EQ(size.type, static_cast<DWORD>(REG_DWORD));
    const DWORD kilobytes = *reinterpret_cast<const DWORD*>(size.data.data());
    EXPECT_GE(kilobytes, fs::file_size(InstallFolder() / L"morvex.exe") / 1024);
    EXPECT_LT(kilobytes, 64u * 1024u);
    const std::string exported = ExportKey("HKLM\\" + WideToUtf8(kUninstallKey), "uninstall-entry");
    EXPECT_NE(exported.find("\"DisplayName\"=\"morvex\""), std::string::npos) << exported;

    const std::string runValue = "\"" + InstalledProgram() + "\"";
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kRunKey, L"morvex"), runValue);
    const std::string exportedRun = ExportKey("HKLM\\" + WideToUtf8(kRunKey), "run-values");
    EXPECT_NE(
        exportedRun.find("\"morvex\"=\"\\\"C:\\\\Program Files\\\\morvex\\\\morvex.exe\\\"\""),
        std::string::npos)
        << exportedRun;

    StoreSettings();
    const UniqueHandle program = Start(Quoted(ShortcutTarget(Shortcut())));
    RunningCopy copy;
    ASSERT_TRUE(WaitUntil([&] { return (copy = FindRunningCopy()).window.Visible(); }));
    EXPECT_EQ(copy.executable, InstalledProgram());
    EXPECT_TRUE(WaitForAnUpdate(copy.window)) << copy.window.Text(IDC_STATUS);
    Screenshot("installed-program");
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kRunKey, L"morvex"), runValue)
        << "the program writes the same value as the installer";
    copy.window.Command(ID_TRAY_EXIT);
    EXPECT_EQ(ExitCode(program), 1u);
}

// The next version installed over a running copy: the copy is asked to end and does (exit code
// 1), the new files are in place, the settings and token are kept, and the program runs again
// from the new files and goes on updating, started through the session's shell (Explorer) as the
// user, not by the elevated installer itself.
TEST_F(InstallerTest, UpgradeOverARunningCopy) {
    ASSERT_EQ(InstallSilently(MORVEX_SETUP), 0u);
    StoreSettings();
    const auto settings = StoredSettings();
    const UniqueHandle old = Start(Quoted(InstalledProgram()));
    RunningCopy before;
    ASSERT_TRUE(WaitUntil([&] { return (before = FindRunningCopy()).window.Visible(); }));
    ASSERT_TRUE(WaitForAnUpdate(before.window));
    const std::string oldVersion = FileVersion(InstalledProgram());

    const UniqueHandle setup = Start(Quoted(fs::absolute(MORVEX_NEXT_SETUP).string()) + L" /S");
    ASSERT_EQ(ExitCode(setup), 0u);
    EXPECT_EQ(ExitCode(old, 0ms), 1u) << "the running copy ended before the files were replaced";
    EXPECT_NE(FileVersion(InstalledProgram()), oldVersion);
    EXPECT_EQ(FileVersion(InstalledProgram()), std::string(MORVEX_NEXT_FILE_VERSION));
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion"), MORVEX_NEXT_VERSION);
    EXPECT_EQ(StoredSettings(), settings);

    RunningCopy after;
    ASSERT_TRUE(WaitUntil([&] { return (after = FindRunningCopy()).window.Visible(); }))
        << "the copy was not started again";
    EXPECT_EQ(after.executable, InstalledProgram());
    EXPECT_NE(GetProcessId(after.process.get()), GetProcessId(old.get()));
    // Started by the shell, not as the elevated installer's own child.
    const std::optional<DWORD> parent = ParentProcessId(GetProcessId(after.process.get()));
    ASSERT_TRUE(parent.has_value());
    EXPECT_NE(*parent, GetProcessId(setup.get())) << "the installer started the copy itself";
    EXPECT_TRUE(WaitForAnUpdate(after.window)) << after.window.Text(IDC_STATUS);
    EXPECT_EQ(StoredSettings(), settings);
}

// The machine-wide Run value starts morvex.exe from the install folder at every user's logon. A
// folder outside Program Files gets an access list of its own before anything is copied into it:
// owned by the Administrators, written only by them and the system, read and run by the users,
// nothing taken from its parent. Under Program Files the folder keeps the one it inherits. Wine
// keeps no access lists of files (it answers from the Linux mode bits), so the installer's calls
// are read from Wine's trace: the list in the system's text form, set on the folder with the
// parent's entries cut off, before the program's file is opened there.
TEST_F(InstallerTest, InstallFolderOutsideProgramFilesWrittenOnlyByAdministrators) {
    const std::string list = "L\"O:BAD:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)\"";
    // OWNER, DACL and PROTECTED_DACL_SECURITY_INFORMATION (0x80000005), as the trace prints it.
    const std::string setCall = "SetNamedSecurityInfoW ";
    const std::string setWhat = " 1 -2147483643 ";
    const struct {
        const char* name;
        std::wstring folder;
        bool ownList;
    } cases[] = {
        {"default", L"", false},
        {"under-program-files", L"C:\\Program Files\\Tools\\morvex", false},
        {"elsewhere", L"C:\\Tools\\morvex", true},
        {"program-files-x86", L"C:\\Program Files (x86)\\morvex", true},
    };
    for (const auto& install : cases) {
        SCOPED_TRACE(install.name);
        const fs::path folder = install.folder.empty() ? InstallFolder() : fs::path(install.folder);
        std::string trace;
        ASSERT_EQ(InstallTraced(MORVEX_SETUP, install.folder, std::string("folder-") + install.name,
                                trace),
                  0u);
        EXPECT_TRUE(fs::is_regular_file(folder / L"morvex.exe"));
        EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"),
                  WideToUtf8(folder.wstring()));
        EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kRunKey, L"morvex"),
                  "\"" + WideToUtf8((folder / L"morvex.exe").wstring()) + "\"");

        const std::size_t set = trace.find(setCall + Traced(folder.wstring()) + setWhat);
        const std::size_t copied = trace.find(Traced((folder / L"morvex.exe").wstring()));
        if (install.ownList) {
            EXPECT_NE(trace.find("ConvertStringSecurityDescriptorToSecurityDescriptorW " + list),
                      std::string::npos);
            ASSERT_NE(set, std::string::npos) << "the folder's access list was not set";
            ASSERT_NE(copied, std::string::npos);
            EXPECT_LT(set, copied) << "the access list was set after the program was copied";
        } else {
            EXPECT_EQ(trace.find(setCall), std::string::npos) << "an access list was set";
        }
        ASSERT_TRUE(UninstallSilently(L""));
    }
}

// An install folder whose access list cannot be set (one that cannot be made: its name is longer
// than a file system takes) stops the install with exit code 2 before anything changes: the
// installed copy's files, entry and Run value stay, and its running copy is not ended. (A folder
// whose drive or parent is missing never gets this far: NSIS takes its own choice instead.)
TEST_F(InstallerTest, AFolderWhoseAccessListCannotBeSetChangesNothing) {
    ASSERT_EQ(InstallSilently(MORVEX_SETUP), 0u);
    StoreSettings();
    const UniqueHandle program = Start(Quoted(InstalledProgram()));
    RunningCopy copy;
    ASSERT_TRUE(WaitUntil([&] { return (copy = FindRunningCopy()).window.Visible(); }));
    const std::string version = FileVersion(InstalledProgram());

    const std::wstring folder = L"C:\\" + std::wstring(300, L'm');
    std::string trace;
    EXPECT_EQ(InstallTraced(MORVEX_NEXT_SETUP, folder, "folder-not-made", trace), 2u);
    // The trace shortens a long name.
    EXPECT_NE(trace.find("SetNamedSecurityInfoW " + Traced(folder).substr(0, 40)),
              std::string::npos);
    EXPECT_FALSE(ExitCode(program, 0ms).has_value()) << "the running copy was ended";
    EXPECT_TRUE(copy.window.Visible());
    EXPECT_EQ(FileVersion(InstalledProgram()), version);
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion"), MORVEX_VERSION);
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"),
              WideToUtf8(InstallFolder().wstring()));
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kRunKey, L"morvex"), "\"" + InstalledProgram() + "\"");
    EXPECT_TRUE(WaitForAnUpdate(copy.window)) << copy.window.Text(IDC_STATUS);
}

// Removal, silent as the uninstall entry's QuietUninstallString runs it, with a copy running:
// the copy ends, and the files, the shortcut, the uninstall entry and the Run values that start
// this copy go; a user's Run value naming another copy stays. The settings and token stay unless
// /REMOVESETTINGS asks, which takes the profile's keys with them.
TEST_F(InstallerTest, RemovalKeepsTheSettingsUnlessAsked) {
    const fs::path otherCopy = L"C:\\Tools\\morvex\\morvex.exe";
    const struct {
        const char* name;
        const wchar_t* arguments;
        bool userRunValueIsThisCopy;
        bool settingsKept;
    } cases[] = {
        {"kept", L"", true, true},
        {"removed", L"/REMOVESETTINGS", false, false},
    };
    for (const auto& removal : cases) {
        SCOPED_TRACE(removal.name);
        ASSERT_EQ(InstallSilently(MORVEX_SETUP), 0u);
        StoreSettings();
        const std::string userRunValue = removal.userRunValueIsThisCopy
                                             ? "\"" + InstalledProgram() + "\""
                                             : "\"" + WideToUtf8(otherCopy.wstring()) + "\"";
        const UniqueHandle program = Start(Quoted(InstalledProgram()));
        RunningCopy copy;
        ASSERT_TRUE(WaitUntil([&] { return (copy = FindRunningCopy()).window.Visible(); }));
        // After the program's start, which settles the user's value itself.
        SetStoredText(HKEY_CURRENT_USER, kRunKey, L"morvex", userRunValue);

        ASSERT_TRUE(UninstallSilently(removal.arguments)) << "not removed within a minute";
        EXPECT_EQ(ExitCode(program, 0ms), 1u);
        EXPECT_FALSE(fs::exists(Shortcut()));
        EXPECT_FALSE(ReadStoredValue(HKEY_LOCAL_MACHINE, kRunKey, L"morvex").found);
        EXPECT_EQ(ReadStoredValue(HKEY_CURRENT_USER, kRunKey, L"morvex").found,
                  !removal.userRunValueIsThisCopy);
        EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, kSettingsKey), removal.settingsKept);
        EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, kProfileKey), removal.settingsKept);
        if (removal.settingsKept) {
            EXPECT_EQ(StoredSettings(), std::make_pair(kToken, kHost));
        }
        DeleteStoredValue(HKEY_CURRENT_USER, kRunKey, L"morvex");
        DeleteKeyTree(HKEY_CURRENT_USER, kProfileKey);
    }
}

// A top-level window of the desktop, not the program's, whose caption holds `text`.
ProgramWindow WizardWindow(const std::string& text) {
    struct Search {
        std::wstring text;
        HWND found;
    } search{Utf8ToWide(text), nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& search = *reinterpret_cast<Search*>(data);
            wchar_t caption[256] = L"";
            GetWindowTextW(window, caption, 256);
            if (IsWindowVisible(window) && std::wstring(caption).find(search.text) == 0) {
                search.found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return ProgramWindow(search.found);
}

// What a person sees: the installer's welcome and licence pages and the uninstaller's page with
// its choice, in English and in Chinese as the system's language chooses them.
TEST_F(InstallerTest, PagesInEnglishAndChinese) {
    const struct {
        const char* name;
        std::string locale;
        std::string setupTitle;
        std::string uninstallTitle;
        std::string nextButton;
    } languages[] = {
        {"en", "C.UTF-8", "morvex Setup", "morvex Uninstall", "&Next >"},
        {"zh", "zh_CN.UTF-8", "morvex 安装", "morvex 卸载", "下一步(&N) >"},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.name);
        StartInLocale(fs::absolute(MORVEX_SETUP), language.locale);
        ProgramWindow wizard;
        ASSERT_TRUE(WaitUntil(
            [&] { return static_cast<bool>(wizard = WizardWindow(language.setupTitle)); }));
        ASSERT_TRUE(WaitUntil([&] { return wizard.Text(IDOK) == language.nextButton; }))
            << wizard.Text(IDOK);
        std::this_thread::sleep_for(500ms);
        Screenshot(std::string("setup-welcome-") + language.name);
        wizard.Click(IDOK);
        ASSERT_TRUE(WaitUntil([&] { return wizard.Text(IDOK) != language.nextButton; }));
        std::this_thread::sleep_for(500ms);
        Screenshot(std::string("setup-licence-") + language.name);
        wizard.Click(IDCANCEL);
        EXPECT_TRUE(WaitUntil([&] { return !wizard; })) << "the installer did not end on Cancel";
    }

    ASSERT_EQ(InstallSilently(MORVEX_SETUP), 0u);
    for (const auto& language : languages) {
        SCOPED_TRACE(language.name);
        StartInLocale(InstallFolder() / L"uninstall.exe", language.locale);
        ProgramWindow wizard;
        ASSERT_TRUE(WaitUntil(
            [&] { return static_cast<bool>(wizard = WizardWindow(language.uninstallTitle)); }));
        std::this_thread::sleep_for(1s);
        Screenshot(std::string("uninstall-choices-") + language.name);
        wizard.Click(IDCANCEL);
        EXPECT_TRUE(WaitUntil([&] { return !wizard; }));
    }
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey)) << "Cancel removed something";
}

// Whether a window of `window`'s, at any depth, shows a text that holds `text`.
bool ShowsText(const ProgramWindow& window, const std::string& text) {
    struct Search {
        std::wstring text;
        bool found;
    } search{Utf8ToWide(text), false};
    EnumChildWindows(
        window.Handle(),
        [](HWND child, LPARAM data) -> BOOL {
            auto& search = *reinterpret_cast<Search*>(data);
            wchar_t shown[1024] = L"";
            GetWindowTextW(child, shown, 1024);
            search.found = IsWindowVisible(child) &&
                           std::wstring(shown).find(search.text) != std::wstring::npos;
            return search.found ? FALSE : TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// An install through the installer's pages, as a person clicks through them in each language:
// welcome, licence, folder, the install (which goes on to the next page by itself), and the
// finish page saying that morvex is installed (a copy of the program that was not running is not
// started).
TEST_F(InstallerTest, InstallThroughItsPages) {
    const struct {
        const char* name;
        std::string locale;
        std::string setupTitle;
        std::vector<std::string> buttons;
        std::string finished;
    } languages[] = {
        {"en",
         "C.UTF-8",
         "morvex Setup",
         {"&Next >", "I &Agree", "&Install", "&Finish"},
         "morvex has been installed on your computer."},
        {"zh",
         "zh_CN.UTF-8",
         "morvex 安装",
         {"下一步(&N) >", "我接受(&I)", "安装(&I)", "完成(&F)"},
         "morvex 已经成功安装到本机。"},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.name);
        StartInLocale(fs::absolute(MORVEX_SETUP), language.locale);
        ProgramWindow wizard;
        ASSERT_TRUE(WaitUntil(
            [&] { return static_cast<bool>(wizard = WizardWindow(language.setupTitle)); }));
        // Each page's button, clicked once the page shows it.
        for (const std::string& button : language.buttons) {
            ASSERT_TRUE(WaitUntil([&] {
                return wizard.Text(IDOK) == button && wizard.Enabled(IDOK);
            })) << wizard.Text(IDOK)
                << " instead of " << button;
            if (&button == &language.buttons.back()) {
                EXPECT_TRUE(WaitUntil([&] { return ShowsText(wizard, language.finished); }));
                std::this_thread::sleep_for(500ms);
                Screenshot(std::string("setup-finish-") + language.name);
            }
            wizard.Click(IDOK);
            if (&button != &language.buttons.back()) {
                ASSERT_TRUE(WaitUntil([&] { return wizard.Text(IDOK) != button; }));
            }
        }
        EXPECT_TRUE(WaitUntil([&] { return !wizard; })) << "the installer did not end on Finish";
        EXPECT_TRUE(fs::is_regular_file(InstallFolder() / L"morvex.exe"));
        EXPECT_FALSE(FindRunningCopy().window) << "a copy that was not running was started";
        ASSERT_TRUE(UninstallSilently(L""));
    }
}

} // namespace
} // namespace morvex::testing
