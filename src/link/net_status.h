#pragma once

namespace hxt {

// The connection as the user sees it: red "OFFLINE", yellow "Connecting", lime "ONLINE".
enum class NetStatus { Offline, Connecting, Online };

}  // namespace hxt
