// The spine of the program: the intro, entry and results screens, the command menu and the save
// confirmation, in their fixed order, with every text at its row and column.
#pragma once

#include <string>
#include <string_view>

#include "calculator/empire_figures.h"
#include "console/command_shell.h"
#include "console/display.h"
#include "console/keyboard.h"
#include "console/line_drawing.h"
#include "console/line_entry.h"
#include "console/output_channels.h"
#include "console/random_generator.h"

namespace zan::calculator {

/// The services the flow draws, reads and writes through; all owned by the program.
struct FlowServices {
  console::Display& display;
  console::Keyboard& keyboard;
  console::LineEntry& lineEntry;
  console::Graphics& graphics;
  console::RandomGenerator& generator;
  console::OutputChannels& channels;
  console::CommandShell& shell;
};

class ScreenFlow {
 public:
  ScreenFlow(FlowServices services, EmpireFigures& figures);

  /// Runs the screens from the intro on; ends only by a ProgramEnd (quit, error or break).
  [[noreturn]] void run();

 private:
  enum class Screen { Intro, Entry, Results, Menu, SaveConfirmation };

  Screen introScreen();
  Screen entryScreen();
  Screen resultsScreen();
  Screen commandMenu();
  Screen saveConfirmation();
  void blankPromptRows();
  void writeAt(int row, int column, std::string_view text);

  FlowServices services_;
  EmpireFigures& figures_;
  std::string savedFileName_;
};

}  // namespace zan::calculator
