#include "core/Errors.h"

EListError::EListError(int index) : Exception(QStringLiteral("List index out of bounds (%1)").arg(index)) {}

EOutOfResources::EOutOfResources() : Exception(QStringLiteral("行を挿入できません")) {}
