// Downloads and print views, held until they are finished.
#include "platform/web/web_file_layer.h"

#include <memory>

#include "platform/cp437.h"
#include "platform/held_output.h"
#include "platform/print_title.h"

namespace zan::platform::web {

namespace {

// A report file, offered as a download once it is finished.
class Download final : public HeldOutput {
 public:
  Download(PageOutput& page, std::string name) : page_(page), name_(std::move(name)) {}

 private:
  // offerDownload returns nothing, so handing the bytes over counts as success.
  FileStatus deliver(const std::string& bytes) override {
    page_.offerDownload(name_, bytes);
    return FileStatus::Ok;
  }

  // Borrowed from the layer, so the page must outlive each output still being written.
  PageOutput& page_;
  std::string name_;
};

// A print, shown in a print view once it is finished.
class PrintView final : public HeldOutput {
 public:
  explicit PrintView(PageOutput& page) : page_(page) {}

 private:
  FileStatus deliver(const std::string& bytes) override {
    // The title is worked out from the raw bytes, before printViewLines turns them into UTF-8.
    page_.showPrintView(printTitle(bytes), printViewLines(bytes));
    return FileStatus::Ok;
  }

  PageOutput& page_;
};

}  // namespace

// "a\r\nb" gives "a" and "b"; "a\r\n" gives only "a", because nothing is left after the line feed;
// "\n\n" gives two empty lines.
std::vector<std::string> printViewLines(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    // A carriage return goes only as part of a line's ending; one at the end of the unended rest
    // stays in the text.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(cp437AsUtf8(line));
  }
  return lines;
}

std::optional<std::string> WebFileLayer::currentDirectory() {
  return "/";
}

OpenedFile WebFileLayer::openForReplacement(const std::string& path) {
  // The search starts at 1 to skip the leading slash: "/A.TXT" passes, "A.TXT" and "/B/A.TXT" are
  // refused.
  if (!path.starts_with('/') || path.find('/', 1) != std::string::npos)
    return {nullptr, FileStatus::PathNotFound};
  std::string name = path.substr(1);
  // The path was "/" alone, the directory itself, which cannot be replaced by a file.
  if (name.empty()) return {nullptr, FileStatus::AccessDenied};
  return {std::make_unique<Download>(page_, std::move(name)), FileStatus::Ok};
}

OpenedFile WebFileLayer::openPrinter() {
  return {std::make_unique<PrintView>(page_), FileStatus::Ok};
}

}  // namespace zan::platform::web
