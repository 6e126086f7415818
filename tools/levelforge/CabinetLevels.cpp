#include "CabinetLevels.h"

#include "CurveShaping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace levelforge
{
const std::vector<LevelAnchor>& levelAnchors()
{
    static const std::vector<LevelAnchor> anchors = {
        { 1, 0, 0, -10.146 }, { 1, 0, 32, -6.464 },  { 1, 0, 64, -5.822 },
        { 1, 1, 0, -2.611 },  { 1, 1, 32, -11.521 }, { 1, 1, 64, -13.327 },
        { 2, 0, 0, -10.858 }, { 2, 0, 32, -7.078 },  { 2, 0, 64, -5.129 },
        { 3, 3, 0, -14.083 }, { 3, 3, 32, -13.036 }, { 3, 3, 64, -14.098 },
    };
    return anchors;
}

LevelTable makeLevelTable (const CabinetRows& difference, bool oneReference)
{
    const auto& anchors = levelAnchors();
    LevelTable t;
    std::array<double, 3> sum {}, count {};
    for (const auto& a : anchors)
    {
        const size_t c = oneReference ? 0 : (size_t) a.ir - 1;
        sum[c] += a.db + difference[(size_t) a.ir - 1][(size_t) a.variant][(size_t) a.point];
        count[c] += 1;
    }
    for (size_t c = 0; c < 3; ++c)
        t.reference[c] = oneReference ? sum[0] / count[0] : sum[c] / count[c];

    // Correction curves of the anchored rows, by (ir, variant).
    std::map<std::pair<int, int>, ProfileRow> corrections;
    std::map<std::pair<int, int>, std::pair<std::vector<double>, std::vector<double>>> points;
    for (const auto& a : anchors)
    {
        const double measured = t.reference[(size_t) a.ir - 1] - difference[(size_t) a.ir - 1][(size_t) a.variant][(size_t) a.point];
        t.anchorResidualDb.push_back (a.db - measured);
        auto& [xs, ys] = points[{ a.ir, a.variant }];
        xs.push_back (a.point);
        ys.push_back (a.db - measured);
    }
    for (const auto& [key, p] : points)
        for (int i = 0; i < 65; ++i)
            corrections[key][(size_t) i] = monotoneCubic (p.first, p.second, i);

    // How far each cabinet's anchored rows sit from cabinet 1's in the variants both have: a row the
    // cabinet borrows keeps that offset, so its cabinet plays at one level.
    std::array<double, 3> offset {};
    std::array<bool, 3> free {};
    for (int ir = 2; ir <= 3; ++ir)
    {
        double sum = 0;
        int n = 0;
        for (int v = 0; v < 4; ++v)
            if (corrections.count ({ ir, v }) != 0 && corrections.count ({ 1, v }) != 0)
                for (size_t i = 0; i < 65; ++i, ++n)
                    sum += corrections.at ({ ir, v })[i] - corrections.at ({ 1, v })[i];
        offset[(size_t) ir - 1] = n > 0 ? sum / n : 0.0;
        free[(size_t) ir - 1] = n == 0;
    }

    const auto build = [&] (CabinetRows& rows)
    {
        int clipped = 0;
        for (int ir = 1; ir <= 3; ++ir)
            for (int v = 0; v < 4; ++v)
            {
                // A row without anchors takes the correction of its variant's anchored row (cabinet 1's if it
                // has one), so that every cabinet's row of a variant has one shape and a chain levelled with
                // one cabinet is level with the others; a variant without anchors takes the mean of cabinet
                // 1's anchored rows, for all three cabinets alike.
                ProfileRow c {};
                int source = 0;
                for (int other : { 1, 2, 3 })
                    if (source == 0 && corrections.count ({ other, v }) != 0)
                        source = other;
                if (corrections.count ({ ir, v }) != 0)
                    c = corrections.at ({ ir, v });
                else if (source != 0)
                {
                    c = corrections.at ({ source, v });
                    for (auto& x : c)
                        x += offset[(size_t) ir - 1] - offset[(size_t) source - 1];
                }
                else
                {
                    int count = 0;
                    for (const auto& [key, curve] : corrections)
                        if (key.first == 1)
                        {
                            for (size_t i = 0; i < c.size(); ++i)
                                c[i] += curve[i];
                            ++count;
                        }
                    for (auto& x : c)
                        x = x / std::max (1, count) + offset[(size_t) ir - 1];
                }
                auto& row = rows[(size_t) ir - 1][(size_t) v];
                for (int i = 0; i < 65; ++i)
                {
                    const double value = t.reference[(size_t) ir - 1] - difference[(size_t) ir - 1][(size_t) v][(size_t) i] + c[(size_t) i];
                    row[(size_t) i] = std::clamp (value, levelLowest, levelHighest);
                    clipped += row[(size_t) i] != value ? 1 : 0;
                }
            }
        return clipped;
    };

    // A cabinet whose anchored rows share no variant with cabinet 1's has its offset free: the one
    // nearest zero that holds the fewest points at the bounds (its anchors fix its level in their own
    // variants, the rows borrowed from and by it follow).
    for (size_t k = 1; k < 3; ++k)
    {
        if (! free[k])
            continue;
        double best = 0.0;
        int fewest = -1;
        for (int step = 0; step <= 4000; ++step)
        {
            const double candidate = (step % 2 == 0 ? 1 : -1) * 0.01 * ((step + 1) / 2);
            offset[k] = candidate;
            CabinetRows scratch {};
            const int clipped = build (scratch);
            if (fewest < 0 || clipped < fewest)
                fewest = clipped, best = candidate;
        }
        offset[k] = best;
    }
    t.clippedPoints = build (t.rows);
    t.offsetDb = offset;
    for (const auto& a : anchors)
        t.rows[(size_t) a.ir - 1][(size_t) a.variant][(size_t) a.point] = a.db;

    // An eighth of a profile never moves the level by a jump: a steeper step is spread over the points
    // beside it, away from the anchors.
    for (int ir = 1; ir <= 3; ++ir)
        for (int v = 0; v < 4; ++v)
        {
            auto& row = t.rows[(size_t) ir - 1][(size_t) v];
            std::array<bool, 65> anchored {};
            for (const auto& a : anchors)
                if (a.ir == ir && a.variant == v)
                    anchored[(size_t) a.point] = true;
            for (int pass = 0; pass < 65; ++pass)
            {
                bool moved = false;
                for (size_t i = 1; i < 65; ++i)
                {
                    const double step = row[i] - row[i - 1];
                    if (std::abs (step) <= largestStepDb)
                        continue;
                    const double limit = std::copysign (largestStepDb, step);
                    if (anchored[i])
                        row[i - 1] = row[i] - limit;
                    else
                        row[i] = row[i - 1] + limit;
                    moved = true;
                }
                if (! moved)
                    break;
            }
        }
    return t;
}

std::string levelTableSource (const LevelTable& t)
{
    std::ostringstream s;
    s << "#pragma once\n\n"
         "// Generated by tools/levelforge from the built-in cabinets' measured loudness; do not edit.\n\n"
         "// Output level in dB after each cabinet (ir 0 none, 1..3 built in) per variant (bank + 2 * boost)\n"
         "// over the profile points ((profile - 1) * 8).\n"
         "inline constexpr float irLevelTable[4][4][65] {\n";
    char buf[32];
    for (int ir = 0; ir <= 3; ++ir)
    {
        s << "    {\n";
        for (int v = 0; v < 4; ++v)
        {
            s << "        {";
            for (int i = 0; i < 65; ++i)
            {
                const double value = ir == 0 ? 0.0 : t.rows[(size_t) ir - 1][(size_t) v][(size_t) i];
                std::snprintf (buf, sizeof buf, "%.3f", value);
                s << (i % 13 == 0 ? "\n            " : " ") << buf << "f" << (i < 64 ? "," : "");
            }
            s << "\n        },\n";
        }
        s << "    },\n";
    }
    s << "};\n";
    return s.str();
}

} // namespace levelforge
