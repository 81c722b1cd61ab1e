// The page's files: a browser has no file system, so a report file becomes a download and the
// printer a print view. The page itself does both; this layer decides what and when.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_layer.h"

namespace zan::platform::web {

/// What the page does with the reports handed out.
class PageOutput {
 public:
  virtual ~PageOutput() = default;
  /// Offers `bytes` as a download saved as `name` (UTF-8).
  virtual void offerDownload(const std::string& name, std::string_view bytes) = 0;
  /// Shows `lines` (UTF-8) in a print view titled `title` and opens the browser's printing.
  virtual void showPrintView(const std::string& title, const std::vector<std::string>& lines) = 0;
};

/// The printed bytes as the print view shows them: one line for each line the bytes end with
/// carriage return and line feed (or a lone line feed), and the unended rest if there is one,
/// code page 437 as UTF-8.
std::vector<std::string> printViewLines(std::string_view bytes);

/// Files in the page's only directory, the root: a file there is offered as a download under its
/// name when it is finished, with exactly the bytes written (an abandoned one is offered nothing);
/// a path through any other directory is PathNotFound. The printer shows each finished print in a
/// print view of its own, titled as the spooler's job is.
class WebFileLayer : public FileLayer {
 public:
  /// The layer; `page` is borrowed for the layer's lifetime.
  explicit WebFileLayer(PageOutput& page) : page_(page) {}

  /// Always "/".
  std::optional<std::string> currentDirectory() override;
  OpenedFile openForReplacement(const std::string& path) override;
  OpenedFile openPrinter() override;

 private:
  PageOutput& page_;
};

}  // namespace zan::platform::web
