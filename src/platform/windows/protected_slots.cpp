/*
 * Keeps short texts in the registry, sealed by the Windows data-protection API for the current
 * user. Reading and writing both turn the slot name into a value name through one fixed table.
 * Writing then seals the text and stores the blob; reading fetches the blob and opens it. A slot
 * with nothing stored is a normal empty result, while other failures end in PlatformFailure.
 */
#include "platform/windows/protected_slots.h"

#include <windows.h>
// after windows.h, which it needs
#include <wincrypt.h>

#include <vector>

#include "platform/windows/platform_failure.h"
#include "platform/windows/registry.h"

namespace win32 {

namespace {
struct SlotName {
    const char* slot;
    const wchar_t* valueName;
};
// Stored data is found again by its value name, so renaming one makes texts written earlier read
// as absent.
constexpr SlotName kSlots[] = {
    {"cloud", L"Cloud"},
    {"cloud-stage", L"CloudStage"},
    {"backup-account", L"BackupAccount"},
    {"command-pending", L"CommandPending"},
};

const wchar_t* const kBlobDescription = L"vyr protected slot";

const wchar_t* valueNameOf(const std::string& slot) {
    const wchar_t* name = slotValueName(slot);
    if (name == nullptr) {
        throw PlatformFailure("unknown slot");
    }
    return name;
}

// A buffer the data-protection API allocated; a plaintext one is wiped before it is released.
class ProtectedBlob {
public:
    explicit ProtectedBlob(bool wipe) : m_wipe(wipe) {}
    // The API allocates with LocalAlloc, hence LocalFree. After a failed call that allocated
    // nothing the pointer is still null and there is nothing to release.
    ~ProtectedBlob() {
        if (m_blob.pbData != nullptr) {
            if (m_wipe) {
                SecureZeroMemory(m_blob.pbData, m_blob.cbData);
            }
            LocalFree(m_blob.pbData);
        }
    }
    // A copy would share the pointer, and the second destructor would free it again.
    ProtectedBlob(const ProtectedBlob&) = delete;
    ProtectedBlob& operator=(const ProtectedBlob&) = delete;

    DATA_BLOB* receive() { return &m_blob; }
    const DATA_BLOB& get() const { return m_blob; }

private:
    DATA_BLOB m_blob{0, nullptr};
    bool m_wipe;
};
}  // namespace

const wchar_t* slotValueName(const std::string& slot) {
    for (const SlotName& entry : kSlots) {
        if (slot == entry.slot) {
            return entry.valueName;
        }
    }
    return nullptr;
}

std::optional<std::string> ProtectedSlotStore::read(const std::string& slot) const {
    const wchar_t* valueName = valueNameOf(slot);
    DWORD size = 0;
    // With no data buffer the call only reports the size in bytes.
    const LSTATUS sized = RegGetValueW(HKEY_CURRENT_USER, m_keyPath.c_str(), valueName, RRF_RT_REG_BINARY,
                                       nullptr, nullptr, &size);
    if (sized == ERROR_FILE_NOT_FOUND || sized == ERROR_PATH_NOT_FOUND) {
        return std::nullopt;
    }
    // Checked before the allocation: 65536 bytes pass, 65537 are refused. A value that is not
    // REG_BINARY ends here too.
    if (sized != ERROR_SUCCESS || size == 0 || size > kMaxStoredBytes) {
        throw PlatformFailure("stored value cannot be read");
    }
    std::vector<BYTE> stored(size);
    // size goes in as the capacity and comes back as the bytes really copied. If the value grew
    // since the first call, this one fails; if it shrank, the smaller size is used below.
    if (RegGetValueW(HKEY_CURRENT_USER, m_keyPath.c_str(), valueName, RRF_RT_REG_BINARY, nullptr,
                     stored.data(), &size) != ERROR_SUCCESS) {
        throw PlatformFailure("stored value cannot be read");
    }
    DATA_BLOB in{size, stored.data()};
    ProtectedBlob plain(true);
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            plain.receive())) {
        throw PlatformFailure("stored value cannot be opened");
    }
    return std::string(reinterpret_cast<const char*>(plain.get().pbData), plain.get().cbData);
}

void ProtectedSlotStore::write(const std::string& slot, const std::string& text) const {
    // The limit counts bytes, not characters: text in two-byte letters reaches it after 16000 of
    // them.
    if (text.size() > kMaxWrittenBytes) {
        throw PlatformFailure("text too long");
    }
    const wchar_t* valueName = valueNameOf(slot);
    DATA_BLOB in{static_cast<DWORD>(text.size()), reinterpret_cast<BYTE*>(const_cast<char*>(text.data()))};
    ProtectedBlob sealed(false);
    if (!CryptProtectData(&in, kBlobDescription, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          sealed.receive())) {
        throw PlatformFailure("text cannot be protected");
    }
    RegistryKey key;
    // Creates the key when it is missing and opens it otherwise. The text is sealed by now, so a
    // failure there leaves the registry untouched.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, m_keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, key.receive(), nullptr) != ERROR_SUCCESS) {
        throw PlatformFailure("storage key cannot be opened");
    }
    if (RegSetValueExW(key.get(), valueName, 0, REG_BINARY, sealed.get().pbData, sealed.get().cbData) !=
        ERROR_SUCCESS) {
        throw PlatformFailure("stored value cannot be written");
    }
    // Asks for the change to reach the disk now instead of at the system's next lazy flush.
    RegFlushKey(key.get());
}

}  // namespace win32
