#pragma once
// Entities of the drawing database: the base and every family the host models.
#include "cad/entity.h"
#include "cad/entities/curves.h"
#include "cad/entities/hatch.h"
#include "cad/entities/image.h"
#include "cad/entities/insert.h"
#include "cad/entities/polylines.h"
#include "cad/entities/spline.h"
#include "cad/entities/text.h"
#include "cad/entities/viewport.h"
