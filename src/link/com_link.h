#pragma once

#include <functional>

namespace hxt {

// An observer that a client registers with a serial port. Every handler is optional; the port
// calls the handlers of all registered links in registration order, on the thread its
// hand-over mode gives (the user-interface thread in this program).
struct TComLink {
  std::function<void(bool on)> OnConn;
  std::function<void(const char* buffer, int count)> OnRxBuf;
  std::function<void(const char* buffer, int count)> OnTxBuf;
  std::function<void()> OnTxEmpty;
  std::function<void()> OnRxFlag;
  std::function<void(bool on)> OnCTSChange;
  std::function<void(bool on)> OnDSRChange;
  std::function<void(bool on)> OnRLSDChange;
  std::function<void()> OnRing;
  std::function<void(bool on)> OnTx;
  std::function<void(bool on)> OnRx;
  // Called by the port when it is destroyed with this link still registered, so that the
  // client can forget the port.
  std::function<void()> OnHostDestroyed;
};

// What a port offers to the clients that observe it. Registering a link twice, or removing one
// that is not registered, raises the port's own exception.
class TComLinkHost {
 public:
  virtual ~TComLinkHost() = default;
  virtual void RegisterLink(TComLink* link) = 0;
  virtual void UnRegisterLink(TComLink* link) = 0;
};

}  // namespace hxt
