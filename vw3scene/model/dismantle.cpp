/*
 * Loads the steps of an exploded view and shifts components by them: NewStepParameters appends an
 * empty step, the caller fills it, and CalcAndSetDismantle walks the steps in order, looking up
 * each path and moving what it finds.
 */
#include "vw3scene/model/dismantle.h"

#include <cmath>

#include "vw3scene/model/interfaces.h"

bool DismantleStep::Read(reader& in) {
  MbVector3D offset;
  in >> offset;
  if (!in.Good()) return false;
  if (!std::isfinite(offset.x) || !std::isfinite(offset.y) || !std::isfinite(offset.z)) {
    usable_ = false;
    in.SetError(tapeBadObject);
    return false;
  }
  offset_ = offset;
  uint32_t count = 0;
  in >> count;
  // A path takes at least the four bytes of its own count, so a count of 10 needs 40 bytes left.
  if (!in.Good() || !in.CheckCount(count, sizeof(uint32_t))) return false;
  for (uint32_t i = 0; i < count && in.Good(); ++i) {
    auto path = std::make_unique<ComponentPath>();
    if (!ReadComponentPath(in, *path)) break;
    paths_.push_back(std::move(path));
  }
  return in.Good();
}

DismantleStep& DismantleComponentsParameters::NewStepParameters() {
  steps_.push_back(std::make_unique<DismantleStep>());
  return *steps_.back();
}

void DismantleComponentsParameters::CalcAndSetDismantle(IfComponent& top) const {
  for (const auto& step : steps_) {
    if (!step->IsUsable()) continue;
    for (unsigned i = 0; i < step->PathCount(); ++i) {
      IfComponent* found = top.FindSubComponent(step->GetPath(i), 0);
      if (found == nullptr) continue;
      auto* assm = static_cast<IfAssmComponent*>(found->QueryInterface(IID_IfAssmComponent));
      if (assm != nullptr) {
        // A fresh copy for each path: the transform below rewrites it for one owner, and the next
        // path needs the step's own offset again.
        MbVector3D offset = step->GetOffset();
        IfComponent* owner = assm->GetOwnerComponent(false);
        MbMatrix3D matrix;
        if (owner != nullptr && owner != &top && owner->GetTransformMatrix(top, matrix, false))
          offset.Transform(matrix);
        assm->MovePlacement(offset);
        assm->Release();
      }
      found->Release();
    }
  }
}
