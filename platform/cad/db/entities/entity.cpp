// The base of every entity: the groups it starts with, and no transform or extents by default.
#include "cad/entity.h"

#include "spec_registry.h"

namespace cad {

std::vector<FieldDef> entityFields() {
    return {subclass("AcDbEntity"),
            field<&Entity::paperSpace>(67, kSkipDefault),
            field<&Entity::layout>(410, kSkipDefault, 1015),
            field<&Entity::layer>(8),
            field<&Entity::linetype>(6, kSkipDefault),
            field<&Entity::color>(62, kSkipDefault),
            field<&Entity::lineweight>(370, kSkipDefault, 1015),
            field<&Entity::linetypeScale>(48, kSkipDefault, 1012),
            field<&Entity::invisible>(60, kSkipDefault)};
}

bool Entity::transformBy(const Matrix3d&) { return false; }
std::optional<Extents3d> Entity::extents() const { return std::nullopt; }

}  // namespace cad
