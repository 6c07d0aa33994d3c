// The executable's resources, read back from the built programs with the
// resource and version APIs, and the settings that the manifest gives the
// running test program, which links the same resources.
#include "AppResources.h"
#include "TestFiles.h"
#include "TestFolder_win.h"
#include "Utf.h"
#include "WideText_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orvalen {
namespace {

// Frees modules from both LoadLibraryExW and LoadLibraryW. unique_ptr skips the deleter for a null
// handle, so a failed load needs no special case. The views that ResourceBytes gives point into
// the module, so its UniqueModule must outlive them.
struct ModuleFreer {
    void operator()(HMODULE module) const noexcept { ::FreeLibrary(module); }
};
using UniqueModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFreer>;

// CreateIconFromResourceEx is called without LR_SHARED, so the icon belongs to the caller and has
// to be destroyed.
struct IconDestroyer {
    void operator()(HICON icon) const noexcept { ::DestroyIcon(icon); }
};
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;

// The stand-in program always, Orvalen.exe once the build makes it.
std::vector<std::u16string> ProgramsUnderTest() {
    // No separator is added here, so TestFolder() has to end in one.
    std::vector<std::u16string> programs{TestFolder() + kStandInName};
    if (!OrvalenPath().empty()) programs.push_back(OrvalenPath());
    return programs;
}

// Loading as a data file maps the program without running its code or resolving its imports. A
// failed load is recorded but still returns a null pointer, so each caller asserts on the result
// before using it.
UniqueModule LoadAsData(const std::u16string& path) {
    UniqueModule module(::LoadLibraryExW(AsWide(path), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    EXPECT_TRUE(module) << "cannot load " << ToUtf8(path) << ", error " << ::GetLastError();
    return module;
}

// GetProcAddress gives a generic function pointer; going through void(*)()
// tells the compiler that the cast to the real type is meant.
template <class Function> Function LoadFunction(HMODULE module, const char* name) {
    // The result is null when the module does not export the name, so callers must test it before
    // the call. Nothing checks that Function matches the real signature.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

// Gives a view straight into the mapped module, without a copy. A resource that is not found or
// cannot be loaded gives an empty view, which callers turn into a failed assertion.
std::string_view ResourceBytes(HMODULE module, LPCWSTR name, LPCWSTR type) {
    HRSRC found = ::FindResourceW(module, name, type);
    if (!found) return {};
    HGLOBAL loaded = ::LoadResource(module, found);
    if (!loaded) return {};
    // Resource data has no terminating null to rely on, so the length has to come from
    // SizeofResource.
    return {static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(module, found)};
}

// The manifest is searched as raw bytes, not parsed as XML. Attribute order, spacing and quotes
// must therefore match the expected strings exactly, and a harmless reformatting of the manifest
// makes this test fail.
TEST(AppResources, ManifestAsksForTheProgramsSettings) {
    for (const std::u16string& program : ProgramsUnderTest()) {
        SCOPED_TRACE(ToUtf8(program));
        UniqueModule module = LoadAsData(program);
        ASSERT_TRUE(module);
        const std::string_view manifest = ResourceBytes(
            module.get(), MAKEINTRESOURCEW(1) /* CREATEPROCESS_MANIFEST_RESOURCE_ID */, MAKEINTRESOURCEW(24));
        ASSERT_FALSE(manifest.empty()) << "no RT_MANIFEST resource with id 1";
        // Some strings stop before the end of their element, so what follows is left open. The one
        // for dpiAwareness ends in a comma: PerMonitorV2 must come first, with a fallback after
        // it.
        for (std::string_view expected : {
                 R"(<assemblyIdentity type="win32" name="Orvalen" version="1.0.0.0")",
                 R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
                 R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")",
                 R"(publicKeyToken="6595b64144ccf1df")",
                 R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>)",
                 R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2,)",
                 R"(<supportedOS Id="{e2011457-1546-43c5-a5fe-008deee3d3f0}"/>)", // Vista
                 R"(<supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>)", // 7
                 R"(<supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>)", // 8
                 R"(<supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>)", // 8.1
                 R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)", // 10
             }) {
            EXPECT_NE(manifest.find(expected), std::string_view::npos) << expected;
        }
        // Finding asInvoker above does not rule out a second, higher level elsewhere, so these
        // words must not occur anywhere in the text, not even in an XML comment.
        EXPECT_EQ(manifest.find("requireAdministrator"), std::string_view::npos);
        EXPECT_EQ(manifest.find("highestAvailable"), std::string_view::npos);
    }
}

#pragma pack(push, 2)
// One image's record in the icon group. The packing matters for the array stride: the fields take
// 14 bytes, but default alignment would pad the struct to 16 and misplace each entry after the
// first.
struct GroupIconEntry {
    BYTE width, height, colourCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInRes;
    WORD id;
};
// The 6 bytes before the entries. Type is 1 for icons and 2 for cursors.
struct GroupIconHeader {
    WORD reserved, type, count;
};
#pragma pack(pop)

// Walks the group resource and follows each entry's id to its RT_ICON image, so the directory and
// the image headers are checked against each other. Widths are stored in a byte, where the format
// writes 256 as 0, so the comparisons below work only for sizes up to 255.
TEST(AppResources, IconHasEverySizeAt32Bits) {
    const std::set<int> kSizes{16, 24, 32, 48, 220};
    for (const std::u16string& program : ProgramsUnderTest()) {
        SCOPED_TRACE(ToUtf8(program));
        UniqueModule module = LoadAsData(program);
        ASSERT_TRUE(module);
        const std::string_view group = ResourceBytes(module.get(), MAKEINTRESOURCEW(IDI_APP), RT_GROUP_ICON);
        ASSERT_GE(group.size(), sizeof(GroupIconHeader));
        const auto* header = reinterpret_cast<const GroupIconHeader*>(group.data());
        ASSERT_EQ(header->type, 1);
        // Five images give 6 + 5 * 14 = 76 bytes. The exact match also keeps the loop below from
        // reading past the resource.
        ASSERT_EQ(group.size(), sizeof(GroupIconHeader) + header->count * sizeof(GroupIconEntry));
        const auto* entries = reinterpret_cast<const GroupIconEntry*>(header + 1);

        std::set<int> sizes;
        for (WORD i = 0; i < header->count; ++i) {
            const GroupIconEntry& entry = entries[i];
            SCOPED_TRACE(testing::Message() << "image of " << int(entry.width) << " px");
            EXPECT_EQ(entry.width, entry.height);
            EXPECT_EQ(entry.bitCount, 32);
            sizes.insert(entry.width);

            // The image has to start with a bitmap header. A PNG-compressed image would fail the
            // checks below, because its signature would be read as the header's fields.
            const std::string_view image = ResourceBytes(module.get(), MAKEINTRESOURCEW(entry.id), RT_ICON);
            ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
            const auto* bitmap = reinterpret_cast<const BITMAPINFOHEADER*>(image.data());
            EXPECT_EQ(bitmap->biWidth, entry.width);
            // A 48 px image has a biHeight of 96.
            EXPECT_EQ(bitmap->biHeight, 2 * entry.width); // colour image and mask
            EXPECT_EQ(bitmap->biBitCount, 32);
            // The system makes a usable icon of it at its own size.
            UniqueIcon icon(::CreateIconFromResourceEx(reinterpret_cast<BYTE*>(const_cast<char*>(image.data())),
                                                       static_cast<DWORD>(image.size()), TRUE, 0x00030000, entry.width,
                                                       entry.width, LR_DEFAULTCOLOR));
            EXPECT_TRUE(icon);
        }
        EXPECT_EQ(sizes, kSizes);
    }
}

// Reads one string from the block named after language 0409 and code page 04E4, the pair the test
// below expects in Translation. A missing string comes back as "-", which equals no expected value
// and shows up plainly in the failure message.
std::u16string QueryString(const std::vector<BYTE>& info, const char16_t* name) {
    std::u16string path = std::u16string(u"\\StringFileInfo\\040904E4\\") + name;
    wchar_t* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(info.data(), AsWide(path), reinterpret_cast<void**>(&value), &length) || !value) return u"-";
    return FromWide(value); // up to its terminating null
}

// VerQueryValueW returns pointers into the info buffer, so that buffer must stay alive and
// unchanged while they are used.
TEST(AppResources, VersionResourceDescribesTheProgram) {
    for (const std::u16string& program : ProgramsUnderTest()) {
        SCOPED_TRACE(ToUtf8(program));
        DWORD handle = 0;
        const DWORD size = ::GetFileVersionInfoSizeW(AsWide(program), &handle);
        ASSERT_NE(size, 0u);
        std::vector<BYTE> info(size);
        ASSERT_TRUE(::GetFileVersionInfoW(AsWide(program), handle, size, info.data()));

        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT fixedSize = 0;
        ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize));
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
        EXPECT_EQ(fixed->dwFileVersionLS, 0u);
        EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
        EXPECT_EQ(fixed->dwProductVersionLS, 0u);
        EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
        EXPECT_EQ(fixed->dwFileFlags, 0u);
        EXPECT_EQ(fixed->dwFileOS, 4u);
        EXPECT_EQ(fixed->dwFileType, 1u);

        WORD* translation = nullptr;
        UINT translationSize = 0;
        ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                                     &translationSize));
        // Four bytes are exactly one pair of WORDs, language then code page, so the two indexes
        // below stay in range.
        ASSERT_EQ(translationSize, 4u);
        EXPECT_EQ(translation[0], 0x0409);
        EXPECT_EQ(translation[1], 0x04E4);

        EXPECT_EQ(QueryString(info, u"FileVersion"), u"1.0.0.0");
        EXPECT_EQ(QueryString(info, u"ProductVersion"), u"1.0.0.0");
        EXPECT_EQ(QueryString(info, u"FileDescription"), u"Orvalen");
        EXPECT_EQ(QueryString(info, u"ProductName"), u"Orvalen");
        EXPECT_EQ(QueryString(info, u"InternalName"), u"Orvalen");
        EXPECT_EQ(QueryString(info, u"CompanyName"), u"The Orvalen project");
    }
}

// The loader applies the manifest of the running test program, which links
// the same resources as Orvalen.exe.
TEST(AppManifestInEffect, CommonControlsVersionSix) {
    // The version 6 DLL lives in the side-by-side store under the assembly's
    // name; asking the DLL itself does not tell, since Wine's version 6
    // reports 5 from DllGetVersion.
    UniqueModule comctl(::LoadLibraryW(L"comctl32.dll"));
    // The bare DLL name matters: the loader redirects it to the assembly that the active manifest
    // names.
    ASSERT_TRUE(comctl);
    wchar_t buffer[1024] = {};
    ASSERT_NE(::GetModuleFileNameW(comctl.get(), buffer, 1024), 0u);
    std::string path = ToUtf8(FromWide(buffer));
    for (char& c : path) {
        // tolower is undefined for negative values other than EOF, and UTF-8 bytes above 127 can
        // be negative as char, hence the cast to unsigned char first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The token is the one the manifest asks for. Stopping after "_6." accepts any 6.x build of
    // the assembly.
    EXPECT_NE(path.find("microsoft.windows.common-controls_6595b64144ccf1df_6."), std::string::npos) << path;
}

TEST(AppManifestInEffect, PerMonitorDpiAwareness) {
    // Windows 10 functions; the program itself targets Vista, so load them by name.
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    using GetContext = HANDLE(WINAPI*)();
    using GetAwareness = int(WINAPI*)(HANDLE);
    // GetModuleHandleW adds no reference to user32, so that handle stays a plain HMODULE and must
    // not go into a UniqueModule.
    auto getThreadContext = LoadFunction<GetContext>(user32, "GetThreadDpiAwarenessContext");
    auto getAwareness = LoadFunction<GetAwareness>(user32, "GetAwarenessFromDpiAwarenessContext");
    if (!getThreadContext || !getAwareness) GTEST_SKIP() << "this system predates per-monitor awareness contexts";
    // Per-monitor (2); Wine 8 does not tell version 2 from version 1 here, so
    // the manifest test above checks that "PerMonitorV2" comes first.
    EXPECT_EQ(getAwareness(getThreadContext()), 2); // DPI_AWARENESS_PER_MONITOR_AWARE
}

} // namespace
} // namespace orvalen
