// Pixel grids: conversion between a [row, column] grid and the flat bottom-row-first arrays
// that textures use, and quarter turns and mirroring of grids.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/rendering/Texture.h"

// A grid of R rows and C columns, indexed [row, column].
template <class T>
class Grid2D {
 public:
  Grid2D() = default;
  Grid2D(int rows, int columns, T fill = T{})
      : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), fill) {
    if (rows < 0 || columns < 0) throw std::invalid_argument("grid sizes must not be negative");
  }
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  T& operator()(int row, int column) { return cells_.at(Index(row, column)); }
  const T& operator()(int row, int column) const { return cells_.at(Index(row, column)); }
  bool operator==(const Grid2D&) const = default;

 private:
  std::size_t Index(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) throw std::out_of_range("grid index");
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column);
  }
  int rows_ = 0;
  int columns_ = 0;
  std::vector<T> cells_;
};

struct TextureManager {
  // A sprite covering the whole texture, pivot at its centre.
  static Engine::Sprite CreateSprite(const std::shared_ptr<const Engine::Texture2D>& texture2D) {
    const Engine::Rect whole{0.0f, 0.0f, static_cast<float>(texture2D->width()), static_cast<float>(texture2D->height())};
    return Engine::Sprite::Create(texture2D, whole, {0.5f, 0.5f});
  }

  // Flat array of R x C entries starting with the grid's last row.
  template <class T>
  static std::vector<T> ConvertTo1Dimension(const Grid2D<T>& colors) {
    std::vector<T> flat;
    flat.reserve(static_cast<std::size_t>(colors.rows()) * static_cast<std::size_t>(colors.columns()));
    for (int r = colors.rows() - 1; r >= 0; --r)
      for (int c = 0; c < colors.columns(); ++c) flat.push_back(colors(r, c));
    return flat;
  }

  // The inverse of ConvertTo1Dimension: `height` rows of `width` columns, filled from the last row up.
  template <class T>
  static Grid2D<T> ConvertTo2Dimension(const std::vector<T>& array, int width, int height) {
    if (width < 0 || height < 0 || array.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
      throw std::invalid_argument("the array does not hold width x height entries");
    Grid2D<T> grid(height, width);
    std::size_t i = 0;
    for (int r = height - 1; r >= 0; --r)
      for (int c = 0; c < width; ++c) grid(r, c) = array[i++];
    return grid;
  }

  // C x R grid with out[i, j] = in[j, C - 1 - i].
  template <class T>
  static Grid2D<T> RotateCounterClockWiseAsync(const Grid2D<T>& color32) {
    const int R = color32.rows();
    const int C = color32.columns();
    Grid2D<T> out(C, R);
    for (int i = 0; i < C; ++i)
      for (int j = 0; j < R; ++j) out(i, j) = color32(j, C - 1 - i);
    return out;
  }

  // C x R grid with out[i, j] = in[R - 1 - j, i].
  template <class T>
  static Grid2D<T> RotateClockWiseAsync(const Grid2D<T>& color32) {
    const int R = color32.rows();
    const int C = color32.columns();
    Grid2D<T> out(C, R);
    for (int i = 0; i < C; ++i)
      for (int j = 0; j < R; ++j) out(i, j) = color32(R - 1 - j, i);
    return out;
  }

  // R x C grid with out[i, j] = in[i, C - 1 - j].
  template <class T>
  static Grid2D<T> MirrorAxisYAsync(const Grid2D<T>& color32) {
    const int R = color32.rows();
    const int C = color32.columns();
    Grid2D<T> out(R, C);
    for (int i = 0; i < R; ++i)
      for (int j = 0; j < C; ++j) out(i, j) = color32(i, C - 1 - j);
    return out;
  }
};
