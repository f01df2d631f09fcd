#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace win32 {

class ProtectedSlotStore;

inline constexpr const char* kChannelName = "ir.domvar.beautysalon/windows";
inline constexpr const char* kChannelErrorCode = "WINDOWS_PLATFORM_ERROR";
inline constexpr const char* kChannelErrorMessage = "The Windows operation failed.";

// A value of the standard codec as far as the methods look at it: lists, maps and byte arrays are Other.
struct OtherValue {
    bool operator==(const OtherValue&) const = default;
};
using ChannelValue = std::variant<std::monostate, bool, std::int64_t, double, std::string, OtherValue>;
// The arguments of a call: nullopt when they are not a map.
using ChannelArguments = std::optional<std::map<std::string, ChannelValue>>;

struct ChannelReply {
    enum class Status { Success, Error, NotImplemented };
    Status status = Status::Success;
    ChannelValue value;  // the result of a success
};

// Shows a balloon from the notification-area icon; texts already checked and cut to their buffers.
class BalloonTarget {
public:
    virtual ~BalloonTarget() = default;
    virtual bool showTrayNotification(const wchar_t* title, const wchar_t* body) = 0;
};

struct WindowsChannelContext {
    const ProtectedSlotStore& slotStore;
    std::function<std::string()> machineId;
    BalloonTarget* balloons = nullptr;  // null until the top-level window exists
};

// One call, one reply: the method table, the argument checks and the slot rules of the channel. Every
// failure is the error reply; an unknown method name (with a map of arguments) is not implemented.
ChannelReply handleWindowsMethodCall(const std::string& method, const ChannelArguments& arguments,
                                     const WindowsChannelContext& context);

}  // namespace win32
