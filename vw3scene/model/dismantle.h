// The steps of an assembly's exploded view: each moves chosen components, addressed by their
// paths from the top assembly, by a fixed offset in the top assembly's coordinates.
//
// Stream of one step: the offset (MbVector3D), the path count (uint32), then that many paths (a
// count, then that many uint32 numbers). A count beyond the bytes left is damage (tapeBadCount);
// the paths read before stay. A non-finite offset is damage (tapeBadObject) and the step moves
// nothing.
#pragma once

#include <memory>
#include <vector>

#include "vw3curve/base/vector3d.h"
#include "vw3scene/model/component_instance.h"

class IfComponent;
class reader;

class DismantleStep {
public:
  DismantleStep() : offset_(0.0, 0.0, 0.0), usable_(true) {}
  // Reads the step; whether the stream is without error.
  bool Read(reader& in);

  const MbVector3D& GetOffset() const { return offset_; }
  void SetOffset(const MbVector3D& offset) { offset_ = offset; }
  unsigned PathCount() const { return static_cast<unsigned>(paths_.size()); }
  const ComponentPath& GetPath(unsigned i) const { return *paths_[i]; }
  void AddPath(const ComponentPath& path) { paths_.push_back(std::make_unique<ComponentPath>(path)); }
  // False for a step whose offset was damaged.
  bool IsUsable() const { return usable_; }

private:
  std::vector<std::unique_ptr<ComponentPath>> paths_;
  MbVector3D offset_;
  bool usable_;
};

class DismantleComponentsParameters {
public:
  // A new empty step appended, to be filled by the caller.
  DismantleStep& NewStepParameters();
  // Applies every step in order below `top`: each component found by its path moves by the step's
  // offset, expressed in the coordinates of the component's owner. Paths that find nothing are
  // skipped. Run after every placement has been reset.
  void CalcAndSetDismantle(IfComponent& top) const;

  unsigned Count() const { return static_cast<unsigned>(steps_.size()); }
  const DismantleStep& operator[](unsigned i) const { return *steps_[i]; }

private:
  std::vector<std::unique_ptr<DismantleStep>> steps_;
};
