// The project window: an MDI child window class of the frame, "ApProjectWindow", with the
// behaviour of its base and an empty response table of its own.
#pragma once

#include "platform/editors/frame.h"

class ApProjectWindow : public ItChild {
public:
  explicit ApProjectWindow(TWindow* parent, const char* title = nullptr, TModule* module = nullptr);

  const char* GetClassName() override;
  bool Find(TEventInfo& info) override;

private:
  static const TResponseTableEntry table[];
};
