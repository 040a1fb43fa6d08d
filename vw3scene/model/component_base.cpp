/*
 * Supplies the default answers shared by part bodies and assemblies, and hands out the feature and
 * its two sub-objects under one use count, since ref_ and component_ forward queries, AddRef and
 * Release to their owner.
 */
#include "vw3scene/model/component_base.h"

#include "vw3scene/model/document.h"

Something3D::~Something3D() = default;

ComponentBase::ComponentBase() : ref_(*this), component_(*this) {}

ComponentBase::~ComponentBase() = default;

const uint32_t* ComponentBase::GetChangeStampAddress() const {
  const D3Document* document = GetDocOwner();
  return document ? document->GetChangeStampAddress() : nullptr;
}

bool ComponentBase::IsModified(bool) const { return false; }

MbName& ComponentBase::GetName() {
  const MbVerIdArr& ids = name_.Ids();
  const MbVerIdArr* alt = name_.AltIds();
  // The count is tested before the first id, so an empty array is never indexed.
  if (ids.Count() == 0 || ids[0] == 0 || (alt && (alt->Count() == 0 || (*alt)[0] == 0))) name_.SetMainName(0);
  return name_;
}

bool ComponentBase::IsThisComponent(const IfComponent* component) const { return component == &component_; }

IfComponent* ComponentBase::GetOwnerComponent(bool) { return nullptr; }

bool ComponentBase::GetGlobalMatrix(MbMatrix3D&, bool) const { return false; }

bool ComponentBase::GetInverseGlobalMatrix(MbMatrix3D&) const { return false; }

IfSomething* ComponentBase::ComponentQuery(unsigned id) {
  IfSomething* p = nullptr;
  if (id == IID_IfRefObject)
    p = &ref_;
  else if (id == IID_IfComponent)
    p = &component_;
  else if (id == IID_IfFeature)
    p = static_cast<IfFeature*>(this);
  // One AddRef on the owner serves whichever of the three pointers goes out; an unknown number
  // adds none.
  if (p) AddRef();
  return p;
}
