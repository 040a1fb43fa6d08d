#pragma once
// The blended edges of closed-form shape (testkit/closed_form_edges.h) with the helpers of the
// blend tests.

#include "testkit/closed_form_edges.h"
#include "vw3surf/tests/blend/blend_fixture.h"
