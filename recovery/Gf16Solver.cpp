#include "recovery/Gf16Solver.h"

#include "recovery/Gf16.h"
#include "recovery/Gf16Region.h"

namespace {

// A row of the elimination: m matrix entries, then m entries that say which
// sum of the taken rows as they were it is.
typedef std::vector<uint16_t> Row;

uint8_t* Bytes(Row& row)
{
    return reinterpret_cast<uint8_t*>(row.data());
}

}  // namespace

uint16_t RepairPlan::PresentFactor(size_t j, uint32_t input) const
{
    const uint16_t constant = gf16::InputConstant(input);
    uint16_t sum = 0;
    for (size_t i = 0; i < exponents.size(); ++i)
        sum ^= gf16::Multiply(Factor(j, i), gf16::Power(constant, exponents[i]));
    return sum;
}

bool SolveRepair(const std::vector<uint32_t>& missing, const std::vector<uint32_t>& available, RepairPlan& plan)
{
    plan = RepairPlan();
    const size_t m = missing.size();
    if (available.size() < m)
        return false;

    std::vector<uint16_t> constants(m);
    for (size_t j = 0; j < m; ++j)
        constants[j] = gf16::InputConstant(missing[j]);

    // Gauss-Jordan, a row at a time: each candidate is reduced by the rows
    // taken so far (each with a 1 in its pivot column and 0 in the others'
    // pivot columns); what is left either is zero in every column, and the
    // candidate depends on the rows taken, or gives a new pivot, which is
    // then cleared from the other rows.
    const gf16::RegionPath& path = gf16::FastestPath();
    const size_t rowBytes = 2 * m * sizeof(uint16_t);
    std::vector<Row> rows;
    std::vector<size_t> pivots;
    std::vector<uint32_t> taken;
    rows.reserve(m);
    for (size_t next = 0; next < available.size() && rows.size() < m; ++next) {
        const uint32_t exponent = available[next];
        Row row(2 * m, 0);
        for (size_t j = 0; j < m; ++j)
            row[j] = gf16::Power(constants[j], exponent);
        row[m + rows.size()] = 1;

        // Each taken row is 0 in the others' pivot columns: adding one
        // leaves the candidate's entries there as they were, and all the
        // factors can be read first, the rows added in one pass.
        std::vector<const uint8_t*> sources;
        std::vector<uint16_t> factors;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (row[pivots[i]] != 0) {
                sources.push_back(Bytes(rows[i]));
                factors.push_back(row[pivots[i]]);
            }
        }
        path.gather(Bytes(row), sources.data(), factors.data(), factors.size(), rowBytes);

        size_t pivot = 0;
        while (pivot < m && row[pivot] == 0)
            ++pivot;
        if (pivot == m)
            continue;

        const uint16_t scale = gf16::Inverse(row[pivot]);
        for (uint16_t& entry : row)
            entry = gf16::Multiply(entry, scale);

        std::vector<uint8_t*> outputs;
        factors.clear();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i][pivot] != 0) {
                outputs.push_back(Bytes(rows[i]));
                factors.push_back(rows[i][pivot]);
            }
        }
        path.scatter(outputs.data(), factors.data(), factors.size(), Bytes(row), rowBytes);
        rows.push_back(std::move(row));
        pivots.push_back(pivot);
        taken.push_back(exponent);
    }
    if (rows.size() < m)
        return false;

    // Row i now says: the taken rows, summed with its right-hand factors,
    // give the unit row of its pivot, that is, missing slice pivots[i].
    plan.missing = missing;
    plan.exponents = taken;
    plan.inverse.resize(m * m);
    for (size_t i = 0; i < m; ++i) {
        for (size_t s = 0; s < m; ++s)
            plan.inverse[pivots[i] * m + s] = rows[i][m + s];
    }
    return true;
}
