/*
 * Starts Chromium and pdftotext as child processes and turns the files or text they give into
 * values a test can compare. Drawing and printing share one launch path, which builds the argument
 * list and hands it to runCommand. Each names its output in the work folder after the page's stem,
 * then reads it back. Failures are recorded through gtest without stopping the test, so callers go
 * on with whatever record comes back.
 */
#include "support/browser.hpp"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

namespace ocultacoes::testing {

namespace fs = std::filesystem;

std::string findChromium() {
  for (const char* name : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (access(name, X_OK) == 0) {
      return name;
    }
  }
  return {};
}

RunResult runChromium(const std::string& chromium, const std::string& page,
                      const std::vector<std::string>& extra, const std::string& work) {
  fs::path profile = fs::path(work) / "perfil";
  // Nothing stored by an earlier run in the same `work` may carry over. Two runs at the same time
  // therefore need different `work` folders.
  fs::remove_all(profile);
  fs::create_directories(profile);
  std::vector<std::string> arguments = {"--headless",
                                        "--disable-gpu",
                                        "--no-first-run",
                                        "--disable-background-networking",
                                        "--disable-component-update",
                                        "--disable-sync",
                                        "--hide-scrollbars",
                                        "--user-data-dir=" + profile.string()};
  if (geteuid() == 0) {
    arguments.push_back("--no-sandbox");  // Chromium refuses to run as root with its sandbox
  }
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  arguments.push_back("file://" + fs::absolute(page).string());
  // The program's path goes in last but at the front, because runCommand takes argv[0] as the file
  // to start.
  arguments.insert(arguments.begin(), chromium);
  return runCommand(arguments, {}, {.directory = work});
}

Picture readPng(const std::string& path) {
  Picture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    return picture;
  }
  // libpng converts any PNG to the format set between the two read calls. It must be set before
  // the resize, since PNG_IMAGE_SIZE depends on it: 2 x 3 pixels in RGBA take 24 bytes.
  image.format = PNG_FORMAT_RGBA;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
    // A fresh picture, because `picture` already has its width and screenshot takes width 0 as the
    // sign of failure.
    return {};
  }
  return picture;
}

Picture screenshot(const std::string& chromium, const std::string& page, int width, int height,
                   const std::string& work) {
  std::string png = (fs::path(work) / (fs::path(page).stem().string() + ".png")).string();
  RunResult r =
      runChromium(chromium, page,
                  {"--force-device-scale-factor=1", "--screenshot=" + png,
                   "--window-size=" + std::to_string(width) + "," + std::to_string(height)},
                  work);
  EXPECT_EQ(r.status, 0) << r.err;
  Picture picture = readPng(png);
  if (picture.width == 0) {
    ADD_FAILURE() << "no PNG from Chromium: " << r.err;
  }
  return picture;
}

PrintedPage printedPage(const std::string& chromium, const std::string& page,
                        const std::string& work) {
  std::string pdf = (fs::path(work) / (fs::path(page).stem().string() + ".pdf")).string();
  RunResult print =
      runChromium(chromium, page, {"--no-pdf-header-footer", "--print-to-pdf=" + pdf}, work);
  if (print.status != 0) {
    ADD_FAILURE() << "no PDF from Chromium: " << print.err;
    return {};
  }
  RunResult words = runCommand({"/usr/bin/pdftotext", "-bbox", pdf, "-"});
  // The matches in `m` point into words.out, which must stay unchanged until m[1] has been
  // converted.
  std::smatch m;
  if (words.status != 0 ||
      !std::regex_search(words.out, m, std::regex(R"re(<page width="([0-9.]+)")re"))) {
    ADD_FAILURE() << "no page in the PDF: " << words.err;
    return {};
  }
  PrintedPage printed{std::stod(m[1]), {}, words.out};
  std::regex word(
      R"re(<word xMin="([-0-9.]+)" yMin="[-0-9.]+" xMax="([-0-9.]+)" yMax="[-0-9.]+">([^<]*)</word>)re");
  // The width comes from the first page only, but this walks the words of all pages. Their text
  // stays as written in the XHTML, entities undecoded.
  for (auto it = std::sregex_iterator(printed.boxes.begin(), printed.boxes.end(), word);
       it != std::sregex_iterator(); ++it) {
    printed.words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3]});
  }
  return printed;
}

}  // namespace ocultacoes::testing
