/*
 * Pumps until no more work is reported, then takes the quit message.
 */
#include "platform/automation/message_loop.h"

bool RunMessageLoop(int32_t* exitCode) {
  while (PumpMessages() > 0) {
  }
  return TakeQuitMessage(exitCode);
}
