/*
 * Loads what the model tests compare: a model's JSON from the legacy asset folder and the figures
 * in the README's table. readModelFile() throws when a file is missing or is not valid JSON,
 * whereas recordedFigures() skips rows it cannot use and returns an empty map when the README
 * cannot be opened.
 */
#include "ForgeTestSupport.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace forgetest
{
const GivenMakeup givenMakeup[16] = {
    { 0, 0, 24.438 }, { 0, 8, 18.331 }, { 0, 32, 6.873 }, { 0, 64, -2.018 },
    { 1, 0, 1.445 },  { 1, 8, 1.539 },  { 1, 32, 2.657 }, { 1, 64, 0.302 },
    { 2, 0, 8.857 },  { 2, 8, 2.276 },  { 2, 32, -0.337 }, { 2, 64, -0.477 },
    { 3, 0, 1.535 },  { 3, 8, 0.438 },  { 3, 32, -0.798 }, { 3, 64, 0.310 },
};

std::string legacyDir() { return std::string (KORVEX_SOURCE_DIR) + "/resources/assets/main/legacy"; }

nlohmann::json readModelFile (const std::string& name)
{
    std::ifstream f (legacyDir() + "/" + name + ".nam");
    if (! f)
        throw std::runtime_error ("missing " + name + ".nam");
    return nlohmann::json::parse (f);
}

std::map<std::string, RecordedFigures> recordedFigures()
{
    std::ifstream f (std::string (KORVEX_SOURCE_DIR) + "/tools/ampforge/README.md");
    std::map<std::string, RecordedFigures> out;
    std::string line;
    while (std::getline (f, line))
    {
        if (line.rfind ("| ", 0) != 0)
            continue;
        std::vector<std::string> cells;
        // Dropping the leading bar puts the model name in cell 0: "| amp01.nam | 0.01 | 0.02 |
        // -18.5 |" gives four cells, as nothing follows the last bar.
        std::stringstream s (line.substr (1));
        std::string cell;
        while (std::getline (s, cell, '|'))
        {
            const auto b = cell.find_first_not_of (' '), e = cell.find_last_not_of (' ');
            cells.push_back (b == std::string::npos ? "" : cell.substr (b, e - b + 1));
        }
        if (cells.size() < 4 || cells[0].find (".nam") == std::string::npos)
            continue;
        // std::stod throws on a cell that does not start with a number, and the row is then left
        // out.
        try
        {
            RecordedFigures r { std::stod (cells[1]), std::stod (cells[2]), std::stod (cells[3]) };
            out[cells[0].substr (0, cells[0].size() - 4)] = r;
        }
        catch (const std::exception&)
        {
        }
    }
    return out;
}
} // namespace forgetest
