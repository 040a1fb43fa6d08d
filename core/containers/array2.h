#pragma once
// Array2<T>: two-dimensional array of plain values made of rows of equal length, which lie one after
// another in one block (row r starts at item r × column count). Elements are copied byte for byte and
// accessed without a range check. A row's address stays valid until the next change of the counts.
//
// When storage cannot be obtained an operation throws std::bad_alloc and the array keeps its counts
// and elements as they were (nothing is half-changed).

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "core/containers/sarray.h"

template <class T>
class Array2 {
  static_assert(std::is_trivially_copyable<T>::value, "Array2 holds trivially copyable items only");
  static_assert(alignof(T) <= alignof(std::max_align_t), "Array2 storage comes from malloc");

  T* items_; // rowCount_ × columnCount_ items; null when that is 0
  unsigned rowCount_;
  unsigned columnCount_;

  // Items in rows × columns, refusing a count that no block can hold.
  static size_t Items(unsigned rows, unsigned columns) {
    if (columns != 0 && rows > SIZE_MAX / sizeof(T) / columns) throw std::bad_alloc();
    return size_t(rows) * columns;
  }
  // The block resized to n items, the leading items kept (a shrink never fails).
  void Resize(size_t oldCount, size_t n) {
    items_ = static_cast<T*>(vw_array_detail::ResizeBlock(items_, oldCount, n, sizeof(T)));
  }
  // A new block of rows × columns whose leading rows and columns are this array's, the rest of
  // undefined bytes (null for no items); the array itself unchanged.
  T* Rearranged(unsigned rows, unsigned columns) const {
    const size_t n = Items(rows, columns);
    if (n == 0) return nullptr;
    T* fresh = static_cast<T*>(vw_array_detail::ResizeBlock(nullptr, 0, n, sizeof(T)));
    const unsigned keptRows = rows < rowCount_ ? rows : rowCount_;
    const unsigned keptColumns = columns < columnCount_ ? columns : columnCount_;
    if (keptColumns != 0)
      for (unsigned r = 0; r < keptRows; ++r)
        std::memcpy(static_cast<void*>(fresh + size_t(r) * columns), items_ + size_t(r) * columnCount_,
                    sizeof(T) * keptColumns);
    return fresh;
  }
  void Take(T* fresh, unsigned rows, unsigned columns) {
    std::free(items_);
    items_ = fresh;
    rowCount_ = rows;
    columnCount_ = columns;
  }

public:
  // Empty: no rows, no columns, no storage.
  Array2() : items_(nullptr), rowCount_(0), columnCount_(0) {}
  // SetSize(rows, columns) on the empty array: elements of undefined bytes.
  Array2(unsigned rows, unsigned columns) : Array2() { SetSize(rows, columns); }
  // The same counts and elements as the source.
  Array2(const Array2& other) : Array2() { *this = other; }
  ~Array2() { std::free(items_); }

  unsigned RowCount() const { return rowCount_; }
  unsigned ColumnCount() const { return columnCount_; }
  T& operator()(unsigned row, unsigned column) { return items_[size_t(row) * columnCount_ + column]; }
  const T& operator()(unsigned row, unsigned column) const {
    return items_[size_t(row) * columnCount_ + column];
  }
  // The row's column-count items (null when the column count is 0); a[row][column] reads and writes
  // the element.
  T* GetRow(unsigned row) const { return items_ ? items_ + size_t(row) * columnCount_ : nullptr; }
  T* operator[](unsigned row) { return GetRow(row); }
  const T* operator[](unsigned row) const { return GetRow(row); }

  // Resizes to rows × columns, keeping the leading rows and, in each row, the leading items; new
  // rows and items hold undefined bytes.
  void SetSize(unsigned rows, unsigned columns) {
    if (columns == columnCount_) {
      // Rows are added or cut at the end of the block.
      Resize(Items(rowCount_, columnCount_), Items(rows, columns));
      rowCount_ = rows;
      return;
    }
    Take(Rearranged(rows, columns), rows, columns);
  }
  // Byte copy of the value into the element.
  void SetElem(unsigned row, unsigned column, const T& value) {
    std::memcpy(static_cast<void*>(&(*this)(row, column)), &value, sizeof(T));
  }
  // Every element set to zero bytes.
  void SetZero() {
    if (items_) std::memset(static_cast<void*>(items_), 0, sizeof(T) * Items(rowCount_, columnCount_));
  }
  // The source's counts and elements; self-assignment changes nothing.
  Array2& operator=(const Array2& other) {
    if (&other == this) return *this;
    SetSize(other.rowCount_, other.columnCount_);
    if (items_)
      std::memcpy(static_cast<void*>(items_), other.items_, sizeof(T) * Items(rowCount_, columnCount_));
    return *this;
  }

  // A new row of zero bytes at the index (the rows from there move up); at the end when the index is
  // not below the row count. Row count + 1.
  void InsertRow(unsigned index) {
    if (rowCount_ == 0xFFFFFFFFu) throw std::bad_alloc();
    if (index > rowCount_) index = rowCount_;
    const size_t n = Items(rowCount_, columnCount_);
    Resize(n, Items(rowCount_ + 1, columnCount_));
    if (columnCount_ != 0) {
      T* at = items_ + size_t(index) * columnCount_;
      std::memmove(static_cast<void*>(at + columnCount_), at, sizeof(T) * (n - size_t(index) * columnCount_));
      std::memset(static_cast<void*>(at), 0, sizeof(T) * columnCount_);
    }
    ++rowCount_;
  }
  // Removes the row at the index (the rows after it move down), row count - 1; nothing for an index
  // not below the row count.
  void RemoveRow(unsigned index) {
    if (index >= rowCount_) return;
    const size_t n = Items(rowCount_, columnCount_);
    if (columnCount_ != 0) {
      T* at = items_ + size_t(index) * columnCount_;
      std::memmove(static_cast<void*>(at), at + columnCount_,
                   sizeof(T) * (n - size_t(index + 1) * columnCount_));
    }
    --rowCount_;
    Resize(n, Items(rowCount_, columnCount_));
  }
  // Every row grows by one item of zero bytes at its end, column count + 1; nothing without rows.
  void AddColumn() {
    if (rowCount_ == 0) return;
    if (columnCount_ == 0xFFFFFFFFu) throw std::bad_alloc();
    const unsigned columns = columnCount_ + 1;
    T* fresh = Rearranged(rowCount_, columns);
    for (unsigned r = 0; r < rowCount_; ++r)
      std::memset(static_cast<void*>(fresh + size_t(r) * columns + columnCount_), 0, sizeof(T));
    Take(fresh, rowCount_, columns);
  }
  // A column of zero bytes at the index (the items from there move up in every row); at the end when
  // the index is not below the column count. Nothing without rows.
  void InsertColumn(unsigned index) {
    if (rowCount_ == 0) return;
    const unsigned old = columnCount_;
    AddColumn();
    if (index >= old) return;
    for (unsigned r = 0; r < rowCount_; ++r) {
      T* row = GetRow(r);
      std::memmove(static_cast<void*>(row + index + 1), row + index, sizeof(T) * (old - index));
      std::memset(static_cast<void*>(row + index), 0, sizeof(T));
    }
  }
  // Removes the column at the index from every row (the items after it move down), column count - 1;
  // nothing for an index not below the column count.
  void RemoveColumn(unsigned index) {
    if (index >= columnCount_) return;
    const size_t n = Items(rowCount_, columnCount_);
    const unsigned columns = columnCount_ - 1;
    // Each row moves to its place in the narrower rows, which never lies after where it stood.
    for (unsigned r = 0; r < rowCount_; ++r) {
      const T* from = items_ + size_t(r) * columnCount_;
      T* to = items_ + size_t(r) * columns;
      std::memmove(static_cast<void*>(to), from, sizeof(T) * index);
      std::memmove(static_cast<void*>(to + index), from + index + 1, sizeof(T) * (columns - index));
    }
    columnCount_ = columns;
    Resize(n, Items(rowCount_, columnCount_));
  }
};
