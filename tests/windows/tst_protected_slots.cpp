/*
 * Checks that ProtectedSlotStore gives back what was written, keeps the text unreadable in the
 * registry, and refuses unknown slots, overlong texts and damaged values. The tests write and read
 * through the store, and use putRaw and getRaw to reach the same registry values behind its back.
 * Each test clears the shared key first, so none depends on what another left there.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "platform/windows/protected_slots.h"
#include "win_test.h"

using namespace win32;

namespace {

const wchar_t* const kKeyPath = L"Software\\Domvar\\VyrTests\\ProtectedSlots";

// Only this test's own key: the other Windows tests keep theirs beside it and run at the same time.
void clearStore() {
    RegDeleteTreeW(HKEY_CURRENT_USER, kKeyPath);
}

// Plants data of any type and size, including forms that the store itself would not write.
void putRaw(const wchar_t* valueName, DWORD type, const std::vector<BYTE>& data) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    RegSetValueExW(key, valueName, 0, type, data.data(), static_cast<DWORD>(data.size()));
    RegCloseKey(key);
}

std::vector<BYTE> getRaw(const wchar_t* valueName) {
    DWORD size = 0;
    // The first call has no buffer and only asks for the size; the second fills a vector of that
    // size.
    RegGetValueW(HKEY_CURRENT_USER, kKeyPath, valueName, RRF_RT_ANY, nullptr, nullptr, &size);
    std::vector<BYTE> data(size);
    RegGetValueW(HKEY_CURRENT_USER, kKeyPath, valueName, RRF_RT_ANY, nullptr, data.data(), &size);
    return data;
}

void everySlotRoundTrips() {
    clearStore();
    const ProtectedSlotStore store(kKeyPath);
    CHECK(!store.read("cloud").has_value());  // neither key nor value yet
    // The two arrays are paired by index: the slot name a caller uses and the registry value it is
    // kept in.
    const char* slots[] = {"cloud", "cloud-stage", "backup-account", "command-pending"};
    const wchar_t* valueNames[] = {L"Cloud", L"CloudStage", L"BackupAccount", L"CommandPending"};
    for (const char* slot : slots) {
        // The slot name at the front makes each text different, so two slots sharing one value
        // would show up. The bytes in the middle are Persian letters in UTF-8, and the ASCII tail
        // is what the raw data is searched for below.
        store.write(slot, std::string(slot) + " \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 secret-text");
    }
    // A second store object has to find the texts in the registry, not in anything the first one
    // holds.
    const ProtectedSlotStore reopened(kKeyPath);
    for (int i = 0; i < 4; ++i) {
        const auto text = reopened.read(slots[i]);
        CHECK(text && *text == std::string(slots[i]) + " \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 secret-text");
        const std::vector<BYTE> raw = getRaw(valueNames[i]);
        CHECK(!raw.empty());
        CHECK(std::string(raw.begin(), raw.end()).find("secret-text") == std::string::npos);
    }
    store.write("cloud", "");
    // An optional equals a string only when it has a value, so this also proves that an empty text
    // is not taken for a slot never written.
    CHECK(store.read("cloud") == std::string());
}

void writeLimit() {
    clearStore();
    const ProtectedSlotStore store(kKeyPath);
    store.write("backup-account", std::string(32000, 'a'));
    CHECK(store.read("backup-account") == std::string(32000, 'a'));
    CHECK_FAILS(store.write("backup-account", std::string(32001, 'a')));
    // The refused write must leave the earlier text in place.
    CHECK(store.read("backup-account") == std::string(32000, 'a'));
}

void slotNamesAreExact() {
    clearStore();
    const ProtectedSlotStore store(kKeyPath);
    // Wrong case, a trailing space, a missing hyphen, a registry value name and an empty name.
    // Reading these fails too, where a known but unwritten slot gives an empty optional.
    for (const char* name : {"Cloud", "CLOUD", "cloud ", "cloudstage", "CommandPending", ""}) {
        CHECK_FAILS(store.write(name, "x"));
        CHECK_FAILS(store.read(name));
    }
    CHECK(slotValueName("cloud-stage") == std::wstring(L"CloudStage"));
    CHECK(slotValueName("Cloud-Stage") == nullptr);
}

void storedValuesThatCannotBeRead() {
    clearStore();
    const ProtectedSlotStore store(kKeyPath);
    const std::string text = "text";
    // The letter "t" and a terminator in UTF-16, a well-formed string that is refused for its
    // type.
    putRaw(L"Cloud", REG_SZ, std::vector<BYTE>{'t', 0, 0, 0});
    CHECK_FAILS(store.read("cloud"));
    // Not the same as a stored empty text, which everySlotRoundTrips reads back without failing.
    putRaw(L"Cloud", REG_BINARY, {});
    CHECK_FAILS(store.read("cloud"));
    putRaw(L"Cloud", REG_BINARY, std::vector<BYTE>(65537, 1));
    CHECK_FAILS(store.read("cloud"));
    putRaw(L"Cloud", REG_BINARY, std::vector<BYTE>(text.begin(), text.end()));  // not a protected blob
    CHECK_FAILS(store.read("cloud"));
}

}  // namespace

int main() {
    const int result = wintest::runAll({
        {"everySlotRoundTrips", everySlotRoundTrips},
        {"writeLimit", writeLimit},
        {"slotNamesAreExact", slotNamesAreExact},
        {"storedValuesThatCannotBeRead", storedValuesThatCannotBeRead},
    });
    clearStore();
    return result;
}
