/*
 * Changes a registry value for the length of a scope and puts the old state back from a journal
 * file that outlives the process. The constructors go through Change, which reads the old value,
 * writes it to the journal and only then sets the new one. The destructor reads that journal,
 * hands it to Restore and deletes the file. Journals still in the folder go the same way before
 * the first test, through a global test environment. A journal is one line of six words: root,
 * existed, type, then key, name and data in hex.
 */
#include "RegistryValue.h"

#include "UiDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace uitest {
namespace {

// One registry value as it was before a test changed it.
struct SavedValue {
    // Kept in the journal as a number, so it must be a predefined root such as HKEY_CURRENT_USER:
    // the handle of an opened key would mean nothing to the next process.
    HKEY root = nullptr;
    std::wstring key;
    std::wstring name;
    // Tells a missing value from one with empty data: Restore deletes the first and writes the
    // second.
    bool existed = false;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Two digits a byte in memory order: the text L"A" is the bytes 41 00 and becomes "x4100".
std::string Hex(const void* bytes, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text = "x"; // never empty, so that a stream reads it as a word
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<const unsigned char*>(bytes)[i];
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Undoes Hex, starting at 1 to skip the "x": "x4100" gives 41 and 00, and "x" alone gives no
// bytes.
std::vector<BYTE> Bytes(const std::string& hex) {
    std::vector<BYTE> bytes;
    for (std::size_t i = 1; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The length comes from the byte count, as the journal holds keys and names without a terminator.
std::wstring WideOf(const std::vector<BYTE>& bytes) {
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

// Where the journals of changed values are kept; empty outside a test run.
std::filesystem::path JournalFolder() {
    if (!std::getenv("ORVALEN_UI_WORK")) return {};
    return std::filesystem::path(WorkFolder()) / L"registry-journal";
}

void WriteJournal(const std::wstring& path, const SavedValue& value) {
    std::ostringstream line;
    line << reinterpret_cast<ULONG_PTR>(value.root) << ' ' << value.existed << ' ' << value.type << ' '
         << Hex(value.key.data(), value.key.size() * sizeof(wchar_t)) << ' '
         << Hex(value.name.data(), value.name.size() * sizeof(wchar_t)) << ' '
         << Hex(value.data.data(), value.data.size()) << '\n';
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out << line.str();
    // Closing flushes the buffer, so the check below also catches a write that fails only then.
    // The throw comes before the registry is touched.
    out.close();
    if (!out) throw std::runtime_error("cannot write the registry journal");
}

SavedValue ReadJournal(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    ULONG_PTR root = 0;
    SavedValue value;
    std::string key, name, data;
    if (!(in >> root >> value.existed >> value.type >> key >> name >> data)) {
        throw std::runtime_error("unreadable registry journal " + path.string());
    }
    value.root = reinterpret_cast<HKEY>(root);
    value.key = WideOf(Bytes(key));
    value.name = WideOf(Bytes(name));
    value.data = Bytes(data);
    return value;
}

SavedValue ReadValue(HKEY root, const std::wstring& key, const std::wstring& name) {
    SavedValue value{root, key, name};
    DWORD size = 0;
    // The first call asks only for the size. RRF_NOEXPAND keeps the %names% of a REG_EXPAND_SZ
    // value as they are, so the same text goes back later.
    LSTATUS status =
        ::RegGetValueW(root, key.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &value.type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND) return value;
    if (status != ERROR_SUCCESS)
        throw std::runtime_error("cannot read a registry value, error " + std::to_string(status));
    value.data.resize(size);
    status = ::RegGetValueW(root, key.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &value.type, value.data.data(),
                            &size);
    if (status != ERROR_SUCCESS)
        throw std::runtime_error("cannot read a registry value, error " + std::to_string(status));
    // The first call may give a larger size than the data needs; the second gives the bytes really
    // copied.
    value.data.resize(size);
    value.existed = true;
    return value;
}

LSTATUS Restore(const SavedValue& value) {
    HKEY key = nullptr;
    LSTATUS status = ::RegOpenKeyExW(value.root, value.key.c_str(), 0, KEY_SET_VALUE, &key);
    if (status != ERROR_SUCCESS) return status;
    if (value.existed) {
        status = ::RegSetValueExW(key, value.name.c_str(), 0, value.type, value.data.data(),
                                  static_cast<DWORD>(value.data.size()));
    } else {
        // A value that is already gone counts as restored, as when the driver was killed between
        // writing the journal and setting the value.
        status = ::RegDeleteValueW(key, value.name.c_str());
        if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
    }
    ::RegCloseKey(key);
    return status;
}

// Before the first test of a run.
class RestoreLeftChanges : public testing::Environment {
    void SetUp() override { RestoreJournaledRegistryValues(); }
};
// Registered while statics are initialized, thus before the tests run; googletest owns and deletes
// the object.
[[maybe_unused]] testing::Environment* const kRestoreLeftChanges =
    testing::AddGlobalTestEnvironment(new RestoreLeftChanges);

} // namespace

ScopedRegistryValue::ScopedRegistryValue(HKEY root, std::wstring key, std::wstring name, DWORD value)
    : root_(root), key_(std::move(key)), name_(std::move(name)) {
    Change(REG_DWORD, &value, sizeof value);
}

ScopedRegistryValue::ScopedRegistryValue(HKEY root, std::wstring key, std::wstring name, const std::wstring& value)
    : root_(root), key_(std::move(key)), name_(std::move(name)) {
    // The size of a REG_SZ counts the terminator: L"ab" is 3 characters, 6 bytes.
    Change(REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void ScopedRegistryValue::Change(DWORD type, const void* data, DWORD size) {
    const std::filesystem::path folder = JournalFolder();
    if (folder.empty()) throw std::runtime_error("ORVALEN_UI_WORK is not set");
    std::filesystem::create_directories(folder);
    // With the process id, the count gives each change its own journal, so several values can be
    // changed at once.
    static int count = 0;
    journal_ =
        (folder / (L"value-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++count) + L".txt"))
            .wstring();
    WriteJournal(journal_, ReadValue(root_, key_, name_));
    const LSTATUS status = ::RegSetKeyValueW(root_, key_.c_str(), name_.c_str(), type, data, size);
    if (status != ERROR_SUCCESS) {
        // Nothing was changed, and a constructor that throws gets no destructor call, so the
        // journal is removed here.
        std::filesystem::remove(std::filesystem::path(journal_));
        throw std::runtime_error("cannot set a registry value, error " + std::to_string(status));
    }
}

ScopedRegistryValue::~ScopedRegistryValue() {
    // An exception leaving a destructor would end the program, so errors become test failures. The
    // journal then stays for the next run.
    try {
        const LSTATUS status = Restore(ReadJournal(std::filesystem::path(journal_)));
        if (status != ERROR_SUCCESS) {
            ADD_FAILURE() << "cannot restore a registry value, error " << status;
            return;
        }
        std::filesystem::remove(std::filesystem::path(journal_));
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
    }
}

void RestoreJournaledRegistryValues() {
    const std::filesystem::path folder = JournalFolder();
    if (folder.empty() || !std::filesystem::exists(folder)) return;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const LSTATUS status = Restore(ReadJournal(entry.path()));
        if (status != ERROR_SUCCESS) {
            // Stops at the first failure, with this journal and those not yet visited still in
            // place.
            throw std::runtime_error("cannot restore the registry value of " + entry.path().string() + ", error " +
                                     std::to_string(status));
        }
        std::filesystem::remove(entry.path());
    }
}

} // namespace uitest
