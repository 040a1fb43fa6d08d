// Two-dimensional value array: sizing, rows and columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "core/containers/array2.h"

namespace {

// Fills element (r, c) with 10 r + c.
void Number(Array2<double>& a) {
  // With fewer than ten columns each value is unique and names its own position, so an element
  // that lands in the wrong place shows up in a comparison.
  for (unsigned r = 0; r < a.RowCount(); ++r)
    for (unsigned c = 0; c < a.ColumnCount(); ++c) a(r, c) = 10.0 * r + c;
}

// Reads through the const operator(). An array with rows but no columns yields that many empty
// vectors, so the row count still takes part in a comparison.
std::vector<std::vector<double>> Rows(const Array2<double>& a) {
  std::vector<std::vector<double>> rows;
  for (unsigned r = 0; r < a.RowCount(); ++r) {
    rows.emplace_back();
    for (unsigned c = 0; c < a.ColumnCount(); ++c) rows.back().push_back(a(r, c));
  }
  return rows;
}

using Grid = std::vector<std::vector<double>>;

} // namespace

TEST(Array2, SetSizeKeepsLeadingElements) {
  Array2<double> a;
  EXPECT_EQ(a.RowCount(), 0u);
  EXPECT_EQ(a.ColumnCount(), 0u);
  a.SetSize(2, 3);
  Number(a);
  a.SetSize(4, 3);
  EXPECT_EQ(a.RowCount(), 4u);
  a.SetElem(2, 0, 20);
  a.SetElem(3, 2, 32); // the new rows hold three items each
  EXPECT_EQ(a(0, 2), 2);
  EXPECT_EQ(a(1, 1), 11);
  // Element (2, 1) has not been written yet, so the array is numbered again before all of it is
  // read.
  a.SetSize(3, 2);
  Number(a);
  EXPECT_EQ(Rows(a), (Grid{{0, 1}, {10, 11}, {20, 21}}));
  // Column 1 survives the widening from two to four columns. Element (0, 2) is new and unset, so
  // nothing reads it.
  a.SetSize(1, 4);
  a(0, 3) = 3;
  EXPECT_EQ(a(0, 1), 1);
  a.SetSize(0, 0);
  EXPECT_EQ(a.RowCount(), 0u);
  EXPECT_EQ(a.ColumnCount(), 0u);
}

TEST(Array2, ZeroAndCopy) {
  Array2<double> a;
  a.SetSize(2, 3);
  Number(a);
  Array2<double> b;
  // The target starts with another shape, so the assignment has to replace both counts as well as
  // the elements.
  b.SetSize(5, 1);
  b = a;
  EXPECT_EQ(Rows(b), Rows(a));
  b = b;
  EXPECT_EQ(Rows(b), Rows(a));
  Array2<double> c(a);
  EXPECT_EQ(Rows(c), Rows(a));
  c.SetZero();
  EXPECT_EQ(Rows(c), (Grid{{0, 0, 0}, {0, 0, 0}}));
  EXPECT_EQ(a(1, 2), 12); // copies own their storage
  Array2<double> empty;
  c = empty;
  EXPECT_EQ(c.RowCount(), 0u);
  // Passes simply by returning: there are no elements to clear.
  c.SetZero();
}

TEST(Array2, RowOperations) {
  Array2<double> a;
  a.SetSize(2, 2);
  Number(a);
  a.InsertRow(1);
  a.InsertRow(99); // beyond the rows: appended
  a.InsertRow(0);
  EXPECT_EQ(Rows(a), (Grid{{0, 0}, {0, 1}, {0, 0}, {10, 11}, {0, 0}}));
  // With five rows, index 5 is one past the end and is ignored. Removing row 0 then shifts the
  // rest up, so index 1 is the zero row that stood at index 2.
  a.RemoveRow(5);
  a.RemoveRow(0);
  a.RemoveRow(1);
  EXPECT_EQ(Rows(a), (Grid{{0, 1}, {10, 11}, {0, 0}}));
  while (a.RowCount() != 0) a.RemoveRow(0);
  // Removing the last row keeps the column count, so the new row has two zeros.
  a.InsertRow(0);
  EXPECT_EQ(Rows(a), (Grid{{0, 0}}));

  Array2<double> noColumns;
  noColumns.InsertRow(0);
  noColumns.InsertRow(0);
  EXPECT_EQ(noColumns.RowCount(), 2u);
  EXPECT_EQ(noColumns.GetRow(0), nullptr);
  noColumns.AddColumn();
  noColumns(1, 0) = 4;
  EXPECT_EQ(Rows(noColumns), (Grid{{0}, {4}}));
}

TEST(Array2, ColumnOperations) {
  Array2<double> a;
  a.SetSize(2, 3);
  Number(a);
  a.InsertColumn(7);
  EXPECT_EQ(Rows(a), (Grid{{0, 1, 2, 0}, {10, 11, 12, 0}}));
  a.InsertColumn(1);
  EXPECT_EQ(Rows(a), (Grid{{0, 0, 1, 2, 0}, {10, 0, 11, 12, 0}}));
  // Index 5 is past the five columns and does nothing. Once column 0 is gone, index 3 is the
  // trailing zero column.
  a.RemoveColumn(5);
  a.RemoveColumn(0);
  a.RemoveColumn(3);
  EXPECT_EQ(Rows(a), (Grid{{0, 1, 2}, {0, 11, 12}}));
  a.AddColumn();
  EXPECT_EQ(Rows(a), (Grid{{0, 1, 2, 0}, {0, 11, 12, 0}}));
  while (a.ColumnCount() != 0) a.RemoveColumn(0);
  EXPECT_EQ(a.GetRow(0), nullptr);

  Array2<double> noRows;
  // Unlike rows, which can be added without columns, columns are not added while there are no
  // rows: the count stays at 0 here and at 3 below.
  noRows.AddColumn();
  noRows.InsertColumn(0);
  EXPECT_EQ(noRows.ColumnCount(), 0u);
  noRows.SetSize(0, 3);
  noRows.AddColumn();
  EXPECT_EQ(noRows.ColumnCount(), 3u);
}

namespace {
struct Megabyte {
  char bytes[1 << 20];
};
} // namespace

TEST(Array2, FailedAllocationLeavesAUsableArray) {
  Array2<Megabyte> a;
  a.SetSize(2, 1);
  std::memset(&a(1, 0), 5, sizeof(Megabyte));
  // Two rows of nearly 2^32 one-megabyte elements come to about 2^53 bytes. Both the unchanged and
  // the changed row count must fail with the old sizes and contents intact.
  EXPECT_THROW(a.SetSize(2, 0xFFFFFFFFu), std::bad_alloc);
  EXPECT_EQ(a.ColumnCount(), 1u);
  EXPECT_THROW(a.SetSize(3, 0xFFFFFFFFu), std::bad_alloc);
  EXPECT_EQ(a.RowCount(), 2u);
  EXPECT_EQ(a(1, 0).bytes[777], 5);
  a.SetSize(3, 2);
  EXPECT_EQ(a(1, 0).bytes[777], 5);
}

TEST(Array2, SizedAtConstructionAndIndexedByRow) {
  Array2<double> a(2, 3); // a control or weight net is made at its size
  EXPECT_EQ(a.RowCount(), 2u);
  EXPECT_EQ(a.ColumnCount(), 3u);
  a.SetZero();
  a[1][2] = 12; // a[row][column] is element (row, column)
  EXPECT_EQ(a(1, 2), 12);
  const Array2<double>& c = a;
  EXPECT_EQ(c[1][2], 12);
  EXPECT_EQ(Rows(a), (Grid{{0, 0, 0}, {0, 0, 12}}));
  Array2<double> empty(0, 0);
  EXPECT_EQ(empty.RowCount(), 0u);
}

TEST(Array2, RandomEditsMatchARowByRowModel) {
  // Seeded random edits of an array and of a vector of rows side by side; after each edit the
  // elements that SetSize leaves undefined are numbered in both, then every element is compared.
  uint32_t seed = 12345;
  // The seed wraps modulo 2^32. Its low eight bits are dropped because they repeat with short
  // periods, and n == 0 is caught before the modulo.
  auto next = [&seed](unsigned n) {
    seed = seed * 1664525u + 1013904223u;
    return n == 0 ? 0u : (seed >> 8) % n;
  };
  Array2<double> a;
  Grid m;
  // Kept apart from the model because a vector without rows cannot hold a column count.
  unsigned columns = 0;
  double stamp = 1000;
  for (int step = 0; step < 2000; ++step) {
    const unsigned rows = unsigned(m.size());
    switch (next(6)) {
    case 0: {
      const unsigned r = next(7), c = next(7);
      a.SetSize(r, c);
      m.resize(r);
      for (unsigned i = 0; i < r; ++i) {
        // Must be taken before the row is resized. Going from two to four columns keeps 2 and
        // numbers columns 2 and 3; a new row keeps 0.
        const size_t kept = i < rows ? std::min<size_t>(m[i].size(), c) : 0;
        m[i].resize(c);
        for (unsigned j = unsigned(kept); j < c; ++j) a(i, j) = m[i][j] = ++stamp;
      }
      columns = c;
      break;
    }
    case 1: {
      // Reaches rows + 1, so inserts past the end occur too; the model clamps them to an append.
      const unsigned at = next(rows + 2);
      a.InsertRow(at);
      m.insert(m.begin() + std::min(at, rows), std::vector<double>(columns, 0.0));
      break;
    }
    case 2: {
      const unsigned at = next(rows + 1);
      a.RemoveRow(at);
      if (at < rows) m.erase(m.begin() + at);
      break;
    }
    case 3:
      a.AddColumn();
      if (rows != 0) {
        for (auto& row : m) row.push_back(0.0);
        ++columns;
      }
      break;
    case 4: {
      const unsigned at = next(columns + 2);
      a.InsertColumn(at);
      if (rows != 0) {
        for (auto& row : m) row.insert(row.begin() + std::min(at, columns), 0.0);
        ++columns;
      }
      break;
    }
    default: {
      const unsigned at = next(columns + 1);
      a.RemoveColumn(at);
      // Not conditional on rows: after SetSize(0, 3), removing a column still lowers the count to
      // 2.
      if (at < columns) {
        for (auto& row : m) row.erase(row.begin() + at);
        --columns;
      }
      break;
    }
    }
    ASSERT_EQ(a.RowCount(), m.size()) << step;
    ASSERT_EQ(a.ColumnCount(), columns) << step;
    ASSERT_EQ(Rows(a), m) << step;
    if (a.RowCount() != 0 && columns == 0) {
      ASSERT_EQ(a.GetRow(0), nullptr);
    }
    // A value written through a row is the element.
    if (a.RowCount() != 0 && columns != 0) {
      const unsigned r = next(a.RowCount()), c = next(columns);
      a[r][c] = m[r][c] = ++stamp;
      ASSERT_EQ(a(r, c), m[r][c]);
    }
  }
}
