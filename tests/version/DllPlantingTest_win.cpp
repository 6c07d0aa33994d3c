// A version.dll planted beside Orvalen.exe must not run inside it. The test
// copies the program into a folder of its own next to a stand-in version.dll
// that leaves a marker file when it is loaded. Windows always prefers such a
// file to its own for a DLL that is not one of its known DLLs; Wine does so
// when WINEDLLOVERRIDES says version=n,b, which CTest sets for this test.
// Wine reads that variable when a Windows program starts, so setting it from
// inside the test would not reach the programs the test starts.
//
// Wine's own user32.dll imports version.dll (Windows' does not, and its
// user32 is a known DLL whose imports never come from the program's folder),
// and calls it at start, so under Wine the planted file is loaded into every
// window program whatever that program does. There the test can only show
// that the program itself never calls into it; where user32 does not import
// version.dll, it also shows that the file is never loaded.
#include "Handles_win.h"
#include "MainControlIds.h"
#include "TestFiles.h"
#include "TestFolder_win.h"
#include "Utf.h"
#include "WideText_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

namespace orvalen {
namespace {

struct StartedProgram {
    UniqueHandle process;
    DWORD processId = 0;
};

StartedProgram Start(const std::u16string& program, const std::u16string& folder) {
    std::wstring commandLine = L"\"" + std::wstring(AsWide(program)) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(AsWide(program), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, AsWide(folder),
                          &startup, &info)) {
        ADD_FAILURE() << "cannot start " << ToUtf8(program) << ", error " << ::GetLastError();
        return {};
    }
    UniqueHandle thread(info.hThread);
    return {UniqueHandle(info.hProcess), info.dwProcessId};
}

// The limit only keeps a broken program from hanging the run.
constexpr DWORD kLimitMs = 60000;

bool WaitForExit(const StartedProgram& program) {
    return program.process && ::WaitForSingleObject(program.process.get(), kLimitMs) == WAIT_OBJECT_0;
}

HWND FindMainWindow(DWORD processId) {
    struct Search {
        DWORD processId;
        HWND found;
    } search{processId, nullptr};
    ::EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(param);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(hwnd, &owner);
            wchar_t className[64] = {};
            ::GetClassNameW(hwnd, className, 64);
            if (owner != s.processId || ::lstrcmpW(className, kMainWindowClass) != 0 || !::IsWindowVisible(hwnd))
                return TRUE;
            s.found = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForMainWindow(const StartedProgram& program) {
    for (DWORD waited = 0; waited < kLimitMs; waited += 50) {
        if (HWND found = FindMainWindow(program.processId)) return found;
        if (::WaitForSingleObject(program.process.get(), 50) == WAIT_OBJECT_0) return nullptr;
    }
    return nullptr;
}

std::u16string Caption(HWND hwnd) {
    wchar_t text[256] = {};
    DWORD_PTR length = 0;
    ::SendMessageTimeoutW(hwnd, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, kLimitMs, &length);
    return FromWide({text, static_cast<std::size_t>(length)});
}

// Whether the system's own user32.dll imports version.dll, read from its
// import directory in memory.
bool User32ImportsVersionDll() {
    const auto* base = reinterpret_cast<const BYTE*>(::GetModuleHandleW(L"user32.dll"));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return false;
    for (const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name != 0; ++entry) {
        if (::lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), "version.dll") == 0) return true;
    }
    return false;
}

bool Exists(const std::u16string& path) { return ::GetFileAttributesW(AsWide(path)) != INVALID_FILE_ATTRIBUTES; }

class DllPlanting : public testing::Test {
protected:
    void SetUp() override {
        if (OrvalenPath().empty()) GTEST_SKIP() << "Orvalen.exe is not part of this build";
        folder_ = TestFolder() + u"planting\\";
        ::CreateDirectoryW(AsWide(folder_), nullptr);
        for (const char16_t* name :
             {u"Orvalen.exe", u"version.dll", u"version.dll.loaded", u"version.dll.called", kImportsVersionName})
            ::DeleteFileW(AsWide(folder_ + name));
        Copy(OrvalenPath(), u"Orvalen.exe");
        Copy(TestFolder() + kPlantedDllRelativePath, u"version.dll");
        Copy(TestFolder() + kImportsVersionName, kImportsVersionName);
    }

    void Copy(const std::u16string& from, const char16_t* name) {
        ASSERT_TRUE(::CopyFileW(AsWide(from), AsWide(folder_ + name), FALSE))
            << ToUtf8(from) << ", error " << ::GetLastError();
    }

    std::u16string LoadedMarker() const { return folder_ + u"version.dll.loaded"; }
    std::u16string CalledMarker() const { return folder_ + u"version.dll.called"; }

    std::u16string folder_;
};

TEST_F(DllPlanting, AVersionDllBesideTheProgramIsNotLoaded) {
    // A program that imports version.dll by name picks up the planted one:
    // without this the absence of the marker below would prove nothing.
    {
        StartedProgram control = Start(folder_ + kImportsVersionName, folder_);
        ASSERT_TRUE(WaitForExit(control));
        if (!Exists(LoadedMarker())) {
            GTEST_SKIP() << "this host does not load a version.dll found beside a program; under Wine, run the "
                            "test with WINEDLLOVERRIDES=version=n,b";
        }
        ASSERT_TRUE(Exists(CalledMarker())) << "the control program did not call the planted version.dll";
        ASSERT_TRUE(::DeleteFileW(AsWide(LoadedMarker())));
        ASSERT_TRUE(::DeleteFileW(AsWide(CalledMarker())));
    }

    StartedProgram orvalen = Start(folder_ + u"Orvalen.exe", folder_);
    ASSERT_TRUE(orvalen.process);
    HWND window = WaitForMainWindow(orvalen);
    ASSERT_NE(window, nullptr) << "Orvalen.exe showed no window";
    // The version still comes from the program's own version resource.
    EXPECT_EQ(ToUtf8(Caption(window)), "Orvalen v1.0.0");
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitForExit(orvalen));
    EXPECT_FALSE(Exists(CalledMarker())) << "Orvalen.exe called into the version.dll beside it";
    if (User32ImportsVersionDll()) {
        std::cout << "note: this system's user32.dll imports version.dll itself, so whether the planted file was "
                     "loaded tells nothing about Orvalen.exe\n";
    } else {
        EXPECT_FALSE(Exists(LoadedMarker())) << "Orvalen.exe loaded the version.dll beside it";
    }
}

} // namespace
} // namespace orvalen
