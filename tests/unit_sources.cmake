# The unit tests that need no POSIX, SDL or terminal, which the native build and the Windows
# build both run: one list each, so neither falls behind.
set(zan_here ${CMAKE_CURRENT_LIST_DIR})
set(ZAN_PLATFORM_TEST_SOURCES
  ${zan_here}/platform/beep_tone_test.cpp
  ${zan_here}/platform/clipboard_text_test.cpp
  ${zan_here}/platform/cp437_test.cpp
  ${zan_here}/platform/raster_fit_test.cpp)
set(ZAN_CONSOLE_TEST_SOURCES
  ${zan_here}/console/answer_parser_test.cpp
  ${zan_here}/console/command_shell_test.cpp
  ${zan_here}/console/display_test.cpp
  ${zan_here}/console/dos_name_test.cpp
  ${zan_here}/console/end_sequence_test.cpp
  ${zan_here}/console/line_drawing_test.cpp
  ${zan_here}/console/line_editor_test.cpp
  ${zan_here}/console/line_entry_test.cpp
  ${zan_here}/console/number_picture_test.cpp
  ${zan_here}/console/output_channels_test.cpp
  ${zan_here}/console/random_generator_test.cpp
  ${zan_here}/console/teletype_test.cpp)
# The calculator's, but for the report's output to real files through the POSIX file layer.
set(ZAN_CALCULATOR_TEST_SOURCES
  ${zan_here}/calculator/backdrop_test.cpp
  ${zan_here}/calculator/empire_figures_test.cpp
  ${zan_here}/calculator/report_test.cpp)
