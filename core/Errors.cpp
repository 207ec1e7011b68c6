/*
 * Builds the user-facing message of each list error; an out-of-range index is written in decimal.
 */
#include "core/Errors.h"

EListError::EListError(int index) : Exception("List index out of bounds (" + std::to_string(index) + ")") {}

EOutOfResources::EOutOfResources() : Exception("行を挿入できません") {}
