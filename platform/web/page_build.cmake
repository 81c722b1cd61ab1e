# Writes the page's service worker: each file it keeps with its SHA-256, and the build's name, the
# first 16 digits of the SHA-256 of that list, so any change to any file is a new build.
#   cmake -DPAGE_DIR=... -DTEMPLATE=... -DFILES="index.html;zan.js;..." -P page_build.cmake
set(entries "")
set(listing "")
foreach(name ${FILES})
  file(SHA256 ${PAGE_DIR}/${name} sha256)
  string(APPEND entries "  '${name}': '${sha256}',\n")
  string(APPEND listing "${name} ${sha256}\n")
endforeach()
string(REGEX REPLACE ",\n$" "" ZAN_PAGE_FILES "${entries}")
string(SHA256 build "${listing}")
string(SUBSTRING ${build} 0 16 ZAN_PAGE_BUILD)
configure_file(${TEMPLATE} ${PAGE_DIR}/service_worker.js @ONLY)
