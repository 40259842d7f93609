#include "recovery/Gf16Solver.h"

#include "recovery/Gf16.h"
#include "recovery/Gf16Region.h"

namespace {

// A row of the elimination: m matrix entries, then m entries that say which
// sum of the taken rows as they were it is.
typedef std::vector<uint16_t> Row;

// row ^= factor · other, over the whole row.
void AddMultiple(Row& row, const Row& other, uint16_t factor)
{
    gf16::MultiplyAdd(reinterpret_cast<uint8_t*>(row.data()), reinterpret_cast<const uint8_t*>(other.data()),
                      row.size() * sizeof(uint16_t), factor);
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

        for (size_t i = 0; i < rows.size(); ++i) {
            if (row[pivots[i]] != 0)
                AddMultiple(row, rows[i], row[pivots[i]]);
        }
        size_t pivot = 0;
        while (pivot < m && row[pivot] == 0)
            ++pivot;
        if (pivot == m)
            continue;

        const uint16_t scale = gf16::Inverse(row[pivot]);
        for (uint16_t& entry : row)
            entry = gf16::Multiply(entry, scale);
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i][pivot] != 0)
                AddMultiple(rows[i], row, rows[i][pivot]);
        }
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
