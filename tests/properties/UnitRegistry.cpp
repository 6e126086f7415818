/*
 * Holds the unit list, created on first call so static registrars can use it in any order.
 */
#include "UnitRegistry.h"

namespace korvex::test
{
std::vector<UnitEntry>& registeredUnits()
{
    static std::vector<UnitEntry> units;
    return units;
}
} // namespace korvex::test
