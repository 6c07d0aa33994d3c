#pragma once
// A registry value of the test prefix that a test changes for its own run.
// The old value is written to a journal file before the change: a driver
// that is killed before it could put the value back leaves the journal, and
// the next driver puts the value back before its first test, so that no
// later run meets the change.
#include <windows.h>

#include <string>
#include <vector>

namespace uitest {

class ScopedRegistryValue {
public:
    // Sets `name` under `root`\`key` (the key must exist) to a DWORD or a text.
    ScopedRegistryValue(HKEY root, std::wstring key, std::wstring name, DWORD value);
    ScopedRegistryValue(HKEY root, std::wstring key, std::wstring name, const std::wstring& value);
    ScopedRegistryValue(const ScopedRegistryValue&) = delete;
    ScopedRegistryValue& operator=(const ScopedRegistryValue&) = delete;
    // Puts the old value back, or removes the value where there was none.
    ~ScopedRegistryValue();

private:
    void Change(DWORD type, const void* data, DWORD size);

    HKEY root_;
    std::wstring key_;
    std::wstring name_;
    std::wstring journal_;
};

// Puts back every value that a killed driver left changed.
void RestoreJournaledRegistryValues();

} // namespace uitest
