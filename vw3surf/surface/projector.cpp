#include "vw3surf/surface/projector.h"

// The defaults of the optional slots. CreateSurfacePrj and the projectors are in vw3surf/project/.

AnBasePrj::~AnBasePrj() = default;

bool AnBasePrj::Normal(const MbCartPoint3D&, MbVector3D&) { return false; }

void AnBasePrj::SetPrevious(const MbCartPoint&) {}

bool AnBasePrj::IsExact() const { return true; }

void AnBasePrj::SetUClosed(bool) {}

void AnBasePrj::SetVClosed(bool) {}

void AnBasePrj::SetSearchAll(bool) {}

double AnBasePrj::GetDistance() const { return 0.0; }

bool AnBasePrj::IsOrthogonal() const { return false; }
