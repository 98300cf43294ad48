#pragma once

#include <string>
#include <vector>

#include "support/process.hpp"

namespace ocultacoes::testing {

struct Rgb {
  int r, g, b;
};

/// A PNG read into memory, RGBA, rows from the top.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  Rgb at(int x, int y) const {
    const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(x)) *
                                   4];
    return {p[0], p[1], p[2]};
  }
};

/// The installed Chromium, or empty when there is none.
std::string findChromium();

/// Runs headless Chromium on the local file `page` with a fresh profile in
/// `work`, never touching the network, with `extra` arguments
/// (--screenshot=..., --print-to-pdf=...).
RunResult runChromium(const std::string& chromium, const std::string& page,
                      const std::vector<std::string>& extra, const std::string& work);

/// The file `page` drawn by Chromium in a window of `width` x `height`
/// CSS pixels at scale 1; an empty picture (and a test failure) when it
/// gives none.
Picture screenshot(const std::string& chromium, const std::string& page, int width, int height,
                   const std::string& work);

/// One word of a printed page and where it lies across the page, in points.
struct PrintedWord {
  double xMin = 0, xMax = 0;
  std::string text;
};

/// A page printed to PDF: the first page's width (points), every word with
/// its box, and the whole of `pdftotext -bbox`'s output (XHTML).
struct PrintedPage {
  double pageWidth = 0;
  std::vector<PrintedWord> words;
  std::string boxes;
};

/// The file `page` printed by Chromium to a PDF in `work` (no header or
/// footer) and read back with `pdftotext -bbox`; an empty record (and a
/// test failure) when either step gives nothing.
PrintedPage printedPage(const std::string& chromium, const std::string& page,
                        const std::string& work);

/// A PNG file read as RGBA; an empty picture when it cannot be read.
Picture readPng(const std::string& path);

}  // namespace ocultacoes::testing
