#pragma once
// Array2<T>: two-dimensional array of plain values made of rows of equal length; each row is its own
// block of column-count items. Elements are copied byte for byte and accessed without a range check.
//
// When storage cannot be obtained an operation throws std::bad_alloc; the counts then still describe
// blocks that hold at least that many items, so the array stays usable and is released correctly.

#include <cstring>
#include <new>
#include <type_traits>

#include "core/containers/sarray.h"

template <class T>
class Array2 {
  static_assert(std::is_trivially_copyable<T>::value, "Array2 holds trivially copyable items only");
  static_assert(alignof(T) <= alignof(std::max_align_t), "Array2 storage comes from malloc");

  T** rows_;
  unsigned rowCount_;
  unsigned columnCount_;

  static T* ResizeRow(T* row, unsigned oldCount, unsigned newCount) {
    return static_cast<T*>(vw_array_detail::ResizeBlock(row, oldCount, newCount, sizeof(T)));
  }
  void ResizeRowBlock(unsigned oldCount, unsigned newCount) {
    rows_ = static_cast<T**>(vw_array_detail::ResizeBlock(rows_, oldCount, newCount, sizeof(T*)));
  }

public:
  // Empty: no rows, no columns, no storage.
  Array2() : rows_(nullptr), rowCount_(0), columnCount_(0) {}
  // SetSize(rows, columns) on the empty array: elements of undefined bytes.
  Array2(unsigned rows, unsigned columns) : Array2() { SetSize(rows, columns); }
  // The same counts and elements as the source.
  Array2(const Array2& other) : Array2() { *this = other; }
  ~Array2() {
    SetSize(0, 0);
    std::free(rows_); // a block left larger by a refused shrink
  }

  unsigned RowCount() const { return rowCount_; }
  unsigned ColumnCount() const { return columnCount_; }
  T& operator()(unsigned row, unsigned column) { return rows_[row][column]; }
  const T& operator()(unsigned row, unsigned column) const { return rows_[row][column]; }
  // The row's block of column-count items (null when the column count is 0); a[row][column] reads
  // and writes the element.
  T* GetRow(unsigned row) const { return rows_[row]; }
  T* operator[](unsigned row) { return rows_[row]; }
  const T* operator[](unsigned row) const { return rows_[row]; }

  // Resizes to rows × columns, keeping the leading rows and, in each row, the leading items; new
  // rows and items hold undefined bytes. Rows cut off are released, the last one first.
  void SetSize(unsigned rows, unsigned columns) {
    if (rows < rowCount_) {
      if (columnCount_ != 0)
        for (unsigned r = rowCount_; r-- > rows;) std::free(rows_[r]);
      ResizeRowBlock(rowCount_, rows);
      rowCount_ = rows;
    }
    if (columns != columnCount_) {
      // A row that fails to grow leaves the column count as it was; rows already grown are merely
      // larger than needed.
      for (unsigned r = 0; r < rowCount_; ++r) rows_[r] = ResizeRow(rows_[r], columnCount_, columns);
      columnCount_ = columns;
    }
    if (rows > rowCount_) {
      ResizeRowBlock(rowCount_, rows);
      unsigned r = rowCount_;
      try {
        for (; r < rows; ++r) rows_[r] = ResizeRow(nullptr, 0, columns);
      } catch (...) {
        while (r-- > rowCount_) std::free(rows_[r]);
        throw;
      }
      rowCount_ = rows;
    }
  }
  // Byte copy of the value into the element.
  void SetElem(unsigned row, unsigned column, const T& value) {
    std::memcpy(static_cast<void*>(&rows_[row][column]), &value, sizeof(T));
  }
  // Every element set to zero bytes.
  void SetZero() {
    if (columnCount_ == 0) return;
    for (unsigned r = 0; r < rowCount_; ++r)
      std::memset(static_cast<void*>(rows_[r]), 0, sizeof(T) * columnCount_);
  }
  // The source's counts and elements; self-assignment changes nothing.
  Array2& operator=(const Array2& other) {
    if (&other == this) return *this;
    SetSize(other.rowCount_, other.columnCount_);
    if (rowCount_ != 0 && columnCount_ != 0)
      for (unsigned r = 0; r < rowCount_; ++r)
        std::memcpy(static_cast<void*>(rows_[r]), other.rows_[r], sizeof(T) * columnCount_);
    return *this;
  }

  // A new row of zero bytes at the index (the rows from there move up); at the end when the index is
  // not below the row count. Row count + 1.
  void InsertRow(unsigned index) {
    T* row = nullptr;
    if (columnCount_ != 0) {
      row = ResizeRow(nullptr, 0, columnCount_);
      std::memset(static_cast<void*>(row), 0, sizeof(T) * columnCount_);
    }
    try {
      ResizeRowBlock(rowCount_, rowCount_ + 1);
    } catch (...) {
      std::free(row);
      throw;
    }
    if (index > rowCount_) index = rowCount_;
    std::memmove(rows_ + index + 1, rows_ + index, sizeof(T*) * (rowCount_ - index));
    rows_[index] = row;
    ++rowCount_;
  }
  // Releases the row at the index (the rows after it move down), row count - 1; nothing for an index
  // not below the row count.
  void RemoveRow(unsigned index) {
    if (index >= rowCount_) return;
    std::free(rows_[index]);
    std::memmove(rows_ + index, rows_ + index + 1, sizeof(T*) * (rowCount_ - index - 1));
    --rowCount_;
    ResizeRowBlock(rowCount_ + 1, rowCount_);
  }
  // Every row grows by one item of zero bytes at its end, column count + 1; nothing without rows.
  void AddColumn() {
    if (rowCount_ == 0) return;
    for (unsigned r = 0; r < rowCount_; ++r) {
      rows_[r] = ResizeRow(rows_[r], columnCount_, columnCount_ + 1);
      std::memset(static_cast<void*>(rows_[r] + columnCount_), 0, sizeof(T));
    }
    ++columnCount_;
  }
  // A column of zero bytes at the index (the items from there move up in every row); at the end when
  // the index is not below the column count. Nothing without rows.
  void InsertColumn(unsigned index) {
    if (rowCount_ == 0) return;
    const unsigned old = columnCount_;
    AddColumn();
    if (index >= old) return;
    for (unsigned r = 0; r < rowCount_; ++r) {
      std::memmove(static_cast<void*>(rows_[r] + index + 1), rows_[r] + index, sizeof(T) * (old - index));
      std::memset(static_cast<void*>(rows_[r] + index), 0, sizeof(T));
    }
  }
  // Removes the column at the index from every row (the items after it move down), column count - 1;
  // nothing for an index not below the column count.
  void RemoveColumn(unsigned index) {
    if (index >= columnCount_) return;
    for (unsigned r = 0; r < rowCount_; ++r) {
      std::memmove(static_cast<void*>(rows_[r] + index), rows_[r] + index + 1,
                   sizeof(T) * (columnCount_ - index - 1));
      rows_[r] = ResizeRow(rows_[r], columnCount_, columnCount_ - 1);
    }
    --columnCount_;
  }
};
