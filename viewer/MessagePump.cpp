#include "viewer/MessagePump.h"

#include <QCoreApplication>

#include "platform/TickCount.h"

namespace viewer {

TMessagePump::TMessagePump() : lastPass_(platform::GetTickCount64()) {}

void TMessagePump::operator()() {
  // Asked millions of times in a large filter run: the tick count costs next to
  // nothing, where reading the precise clock took a good part of the run.
  if (platform::GetTickCount64() - lastPass_ < kIntervalMs) return;
  QCoreApplication::processEvents();
  lastPass_ = platform::GetTickCount64();
}

}  // namespace viewer
