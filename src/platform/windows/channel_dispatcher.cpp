/*
 * A call's method name picks a branch of dispatch, which takes its texts from the argument map and
 * uses the machine identifier, slot store or balloons of the context. handleWindowsMethodCall
 * turns the outcome into a status: a value is Success, an empty optional NotImplemented, and an
 * exception Error with no detail.
 */
#include "platform/windows/channel_dispatcher.h"

#include "platform/windows/platform_failure.h"
#include "platform/windows/protected_slots.h"
#include "platform/windows/wide_text.h"

namespace win32 {

namespace {
constexpr std::size_t kTitleUnits = 64;
constexpr std::size_t kBodyUnits = 256;

using ArgumentMap = std::map<std::string, ChannelValue>;

// The reference points into the map and is valid only as long as the map's entry is.
const std::string& textArgument(const ArgumentMap& arguments, const std::string& key) {
    const auto found = arguments.find(key);
    if (found == arguments.end() || !std::holds_alternative<std::string>(found->second)) {
        throw PlatformFailure("missing text argument");
    }
    return std::get<std::string>(found->second);
}

std::optional<ChannelValue> dispatch(const std::string& method, const ChannelArguments& arguments,
                                     const WindowsChannelContext& context) {
    if (method == "machineId") {
        std::string id = context.machineId();
        if (id.empty()) {
            throw PlatformFailure("no machine identifier");
        }
        return id;
    }
    // Only machineId works without a map. An unknown method without one ends as Error, not
    // NotImplemented.
    if (!arguments) {
        throw PlatformFailure("arguments are not a map");
    }
    if (method == "read") {
        if (std::optional<std::string> text = context.slotStore.read(textArgument(*arguments, "slot"))) {
            return std::move(*text);
        }
        // An empty slot is still a success, so an empty value is returned; std::nullopt would be
        // reported as an unknown method.
        return ChannelValue{};
    }
    if (method == "notify") {
        // Checked before the texts, so without balloons even a missing title gives false rather
        // than an error.
        if (context.balloons == nullptr) {
            return false;
        }
        wchar_t title[kTitleUnits];
        wchar_t body[kBodyUnits];
        copyUtf8ToWideBuffer(textArgument(*arguments, "title"), title, kTitleUnits);
        copyUtf8ToWideBuffer(textArgument(*arguments, "body"), body, kBodyUnits);
        return context.balloons->showTrayNotification(title, body);
    }
    if (method == "write") {
        // No result of write() is looked at: the true below means that it did not throw.
        context.slotStore.write(textArgument(*arguments, "slot"), textArgument(*arguments, "value"));
        return true;
    }
    return std::nullopt;
}
}  // namespace

ChannelReply handleWindowsMethodCall(const std::string& method, const ChannelArguments& arguments,
                                     const WindowsChannelContext& context) {
    try {
        // This tests the optional, not the value inside, so a false from "notify" is still a
        // Success.
        if (std::optional<ChannelValue> value = dispatch(method, arguments, context)) {
            return {ChannelReply::Status::Success, std::move(*value)};
        }
        return {ChannelReply::Status::NotImplemented, {}};
    } catch (...) {
        return {ChannelReply::Status::Error, {}};
    }
}

}  // namespace win32
