#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace win32 {

inline constexpr std::size_t kMaxWrittenBytes = 32000;
inline constexpr std::size_t kMaxStoredBytes = 65536;

// The registry value name of a slot, compared exactly; nullptr for any name outside the table.
const wchar_t* slotValueName(const std::string& slot);

// Small texts kept per user: one binary value per slot under keyPath (HKEY_CURRENT_USER), each the
// data-protection blob of the text's UTF-8 bytes for the current user. Failures throw PlatformFailure.
class ProtectedSlotStore {
public:
    static constexpr const wchar_t* kDefaultKeyPath = L"Software\\Domvar\\Vyr\\ProtectedSlots";

    explicit ProtectedSlotStore(std::wstring keyPath = kDefaultKeyPath) : m_keyPath(std::move(keyPath)) {}

    // The text last written, or nullopt when the key or the value does not exist.
    std::optional<std::string> read(const std::string& slot) const;
    void write(const std::string& slot, const std::string& text) const;

    const std::wstring& keyPath() const { return m_keyPath; }

private:
    std::wstring m_keyPath;
};

}  // namespace win32
