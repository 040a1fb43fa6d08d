// The data bank's streaming mode, set by the host around reading and writing attribute values.
#pragma once

class DataBank {
public:
  // While set, attribute values are streamed without their local types. Clear at load.
  static bool normalReadWriteMode;
};
