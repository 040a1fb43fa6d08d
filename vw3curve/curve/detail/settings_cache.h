// A value a curve derives from its data by a walk, kept until the data or the kernel's settings
// change (internal to vw3curve).
#pragma once

#include <cstdint>

namespace detail {

// Every setting of Math3D at one moment (its counters and window slot aside). A walk reads many of them (the
// angle, the end rule, the least step, the zero length, the Newton budget), so a value taken under one set is
// taken again under any other.
class Math3DSettings {
public:
  // The settings as they stand now.
  static Math3DSettings Current();
  // Every setting equal to the one standing now (a NaN never is).
  bool IsCurrent() const;
  // Every setting equal to the other's (a NaN never is).
  bool operator==(const Math3DSettings& other) const;

private:
  static constexpr int kDoubles = 32;
  static constexpr int kIntegers = 7;
  double doubles_[kDoubles] = {};
  int32_t integers_[kIntegers] = {};
};

// A non-negative value taken from a curve's data; empty until it is first asked for. It is taken
// again after Empty() and whenever the Math3D settings differ from those it was taken with. A copy
// starts empty, so a copied curve takes its own.
class SettingsCache {
public:
  SettingsCache() = default;
  SettingsCache(const SettingsCache&) {}
  SettingsCache& operator=(const SettingsCache&) {
    Empty();
    return *this;
  }

  // The kept value, or take() kept and returned when there is none for the current settings. A
  // value that is not a non-negative number is returned but not kept.
  template <class Take>
  double Get(Take&& take) const {
    if (!(value_ >= 0.0) || !settings_.IsCurrent()) {
      value_ = take();
      settings_ = Math3DSettings::Current();
    }
    return value_;
  }
  // Forgets the value; every change of the data it is taken from calls this.
  void Empty() const { value_ = -1.0; }
  // A value is kept (for whatever settings).
  bool Holds() const { return value_ >= 0.0; }

private:
  mutable double value_ = -1.0;
  mutable Math3DSettings settings_;
};

} // namespace detail
