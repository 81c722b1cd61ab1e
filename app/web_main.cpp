// The page: the calculator on the browser's canvas, its files as downloads and a print view.
#include "calculator/program.h"
#include "platform/web/web_host.h"

int main() {
  zan::platform::web::WebHost host;
  zan::platform::web::WebFileLayer files(host);
  const int status = zan::calculator::runCalculator(host, files);
  host.showEnded(status);
  return status;
}
