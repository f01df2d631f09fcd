/*
 * Sends method calls to handleWindowsMethodCall and compares the status and value of each reply
 * with what is expected. Each call gets a context made of a slot store on a test registry key, a
 * lambda that supplies the machine id and a balloon target, which may be null. The slots go
 * through the real store into the registry, while balloons are only recorded. The table of calls
 * is run in order, because later reads depend on what earlier rows wrote.
 */
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/windows/channel_dispatcher.h"
#include "platform/windows/protected_slots.h"
#include "win_test.h"

using namespace win32;
using Status = ChannelReply::Status;
using Map = std::map<std::string, ChannelValue>;

namespace {

const wchar_t* const kKeyPath = L"Software\\Domvar\\VyrTests\\Channel";

// Takes the place of the tray: it keeps the texts as they arrive, after the dispatcher has
// converted and cut them, and its answer becomes the boolean value of the notify reply.
struct RecordingBalloons : BalloonTarget {
    bool showTrayNotification(const wchar_t* title, const wchar_t* body) override {
        shown.push_back({title, body});
        return answer;
    }
    // Held as strings rather than pointers, so the checks can look at them after the call has
    // returned.
    std::vector<std::pair<std::wstring, std::wstring>> shown;
    bool answer = true;
};

// One call and its expected reply. The name is printed when the row fails, since the text of the
// CHECK is the same for every row.
struct Row {
    const char* name;
    std::string method;
    ChannelArguments arguments;
    Status status;
    ChannelValue value;
};

void replyTable() {
    // Values left by a run that ended early would break the "read never written" row, which needs
    // an empty key.
    RegDeleteTreeW(HKEY_CURRENT_USER, kKeyPath);
    const ProtectedSlotStore store(kKeyPath);
    RecordingBalloons balloons;
    const WindowsChannelContext context{store, [] { return std::string("4C4C4544-0042"); }, &balloons};
    std::string text32000;
    // Two bytes a turn, so 16000 characters make 32000 bytes, the longest value a write accepts.
    // The limit counts bytes, not characters: one more "a" makes 32001 and the row expects an
    // error.
    for (int i = 0; i < 16000; ++i) {
        text32000 += "\xD8\xB3";
    }
    // Expected both for a slot that was never written and for every error, so only the status
    // tells the two apart.
    const ChannelValue none;
    // The order matters for "cloud": it is read while unwritten, then written, then read back. The
    // last rows fix the order of the dispatcher's own checks: a call without a map is an error
    // even when the method name is unknown, and only a call with a map gets as far as
    // NotImplemented. machineId is the exception and needs no map.
    const std::vector<Row> rows = {
        {"machineId", "machineId", std::nullopt, Status::Success, std::string("4C4C4544-0042")},
        {"machineId ignores a map", "machineId", Map{{"x", std::int64_t{1}}}, Status::Success,
         std::string("4C4C4544-0042")},
        {"read never written", "read", Map{{"slot", std::string("cloud")}}, Status::Success, none},
        {"read without map", "read", std::nullopt, Status::Error, none},
        {"read without slot", "read", Map{}, Status::Error, none},
        {"read number slot", "read", Map{{"slot", std::int64_t{1}}}, Status::Error, none},
        {"read value name as slot", "read", Map{{"slot", std::string("Cloud")}}, Status::Error, none},
        {"write", "write", Map{{"slot", std::string("cloud")}, {"value", std::string("c=1")}},
         Status::Success, true},
        {"read written", "read", Map{{"slot", std::string("cloud")}}, Status::Success, std::string("c=1")},
        {"write 32000 bytes", "write", Map{{"slot", std::string("command-pending")}, {"value", text32000}},
         Status::Success, true},
        {"write 32001 bytes", "write",
         Map{{"slot", std::string("command-pending")}, {"value", text32000 + "a"}}, Status::Error, none},
        {"write list value", "write", Map{{"slot", std::string("cloud")}, {"value", OtherValue{}}},
         Status::Error, none},
        {"write without value", "write", Map{{"slot", std::string("cloud")}}, Status::Error, none},
        {"write slot in other case", "write",
         Map{{"slot", std::string("CLOUD")}, {"value", std::string("x")}}, Status::Error, none},
        {"notify", "notify", Map{{"title", std::string("t")}, {"body", std::string("b")}}, Status::Success,
         true},
        {"notify without body", "notify", Map{{"title", std::string("t")}}, Status::Error, none},
        {"notify number title", "notify", Map{{"title", 1.5}, {"body", std::string("b")}}, Status::Error,
         none},
        {"notify empty body", "notify", Map{{"title", std::string("t")}, {"body", std::string()}},
         Status::Error, none},
        {"notify 10000 units", "notify", Map{{"title", std::string("t")}, {"body", std::string(10000, 'b')}},
         Status::Error, none},
        {"notify without map", "notify", std::nullopt, Status::Error, none},
        {"other case with map", "Read", Map{{"slot", std::string("cloud")}}, Status::NotImplemented, none},
        {"other case without map", "MachineId", std::nullopt, Status::Error, none},
        {"unknown with map", "delete", Map{}, Status::NotImplemented, none},
    };
    for (const Row& row : rows) {
        const ChannelReply reply = handleWindowsMethodCall(row.method, row.arguments, context);
        const bool ok = reply.status == row.status && reply.value == row.value;
        if (!ok) {
            std::fprintf(stderr, "row: %s\n", row.name);
        }
        CHECK(ok);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, kKeyPath);
}

void notifyBeforeTheWindowAndBalloonCuts() {
    const ProtectedSlotStore store(kKeyPath);
    const Map arguments{{"title", std::string(100, 't')}, {"body", std::string(300, 'b')}};
    const WindowsChannelContext noWindow{store, [] { return std::string("id"); }, nullptr};
    // Without a balloon target the reply is a plain false, and the arguments are not judged: the
    // title here is a number and the body is missing, yet the call succeeds. With a target,
    // replyTable expects an error for such arguments.
    const ChannelReply early = handleWindowsMethodCall("notify", Map{{"title", std::int64_t{1}}}, noWindow);
    CHECK(early.status == Status::Success && early.value == ChannelValue(false));

    RecordingBalloons balloons;
    const WindowsChannelContext context{store, [] { return std::string("id"); }, &balloons};
    CHECK(handleWindowsMethodCall("notify", arguments, context).value == ChannelValue(true));
    CHECK(balloons.shown.size() == 1);
    // 100 and 300 characters are cut to 63 and 255, which leaves room for the terminator in
    // buffers of 64 and 256 units.
    CHECK(balloons.shown[0].first == std::wstring(63, L't'));
    CHECK(balloons.shown[0].second == std::wstring(255, L'b'));
    balloons.answer = false;
    CHECK(handleWindowsMethodCall("notify", arguments, context).value == ChannelValue(false));
}

void failingMachineIdIsAnError() {
    const ProtectedSlotStore store(kKeyPath);
    const WindowsChannelContext empty{store, [] { return std::string(); }, nullptr};
    CHECK(handleWindowsMethodCall("machineId", std::nullopt, empty).status == Status::Error);
    // The return type is spelled out because a body that only throws would be deduced as void. The
    // exception must come back as an error reply and not leave the dispatcher.
    const WindowsChannelContext throwing{store, []() -> std::string { throw PlatformFailure("no"); },
                                         nullptr};
    CHECK(handleWindowsMethodCall("machineId", std::nullopt, throwing).status == Status::Error);
}

}  // namespace

int main() {
    return wintest::runAll({
        {"replyTable", replyTable},
        {"notifyBeforeTheWindowAndBalloonCuts", notifyBeforeTheWindowAndBalloonCuts},
        {"failingMachineIdIsAnError", failingMachineIdIsAnError},
    });
}
