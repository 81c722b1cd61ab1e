// The screens of the calculator and the command menu's dispatch.
#include "calculator/screen_flow.h"

#include <array>
#include <utility>

#include "calculator/backdrop.h"
#include "calculator/report.h"
#include "calculator/report_output.h"
#include "console/end_sequence.h"

namespace zan::calculator {

namespace {

struct PlacedText {
  int row = 0;
  int column = 0;
  std::string_view text;
};

constexpr std::array<PlacedText, 12> kIntroTexts = {{
    {5, 11, " This program calculates how many tanks you would need to "},
    // Quirk: Labels as they stand
    {6, 7, " successfully invade and defeat an opponent in ZAN.  If you find "},
    {7, 7, " this utility useful I hope you would contribute $5 to it's author. "},
    {8, 11, " Contributions, questions and comments should be sent to: "},
    {10, 25, " The ZAN Tank Calculator project "},
    {11, 25, " Code: the project's git repository "},
    {12, 25, " Questions: its issue tracker "},
    {13, 35, " Thanks! "},
    {17, 3, " Greetings to every ZAN player who keeps this calculator at hand! "},
    {18, 5, " Report problems and ideas on the issue tracker of the repository. "},
    {20, 17, " The repository is the official home of the calculator, "},
    {21, 21, " its source code and every release. "},
}};

struct FigurePrompt {
  std::string_view text;
  int column = 0;
};

// One for each entered figure, in the order they are asked for.
constexpr std::array<FigurePrompt, kEnteredFigures.size()> kFigurePrompts = {{
    {" Enter Player's NetWorth ", 28},
    {" Opponents Number of Regions ", 25},
    {" Opponents Number of Soldiers ", 24},
    {" Opponents Number Of Jets ", 27},
    {" Opponents Number of Missile Bases ", 23},
    {" Opponents Number Of Tanks ", 27},
}};

enum class Command { Print, Save, Quit, Shell, NewCalculation };

// Compared in this order, each as an exact, case-sensitive match of the whole answer.
constexpr std::array<std::pair<std::string_view, Command>, 10> kCommands = {{
    {"P", Command::Print},
    {"W", Command::Save},
    {"p", Command::Print},
    {"w", Command::Save},
    {"q", Command::Quit},
    {"Q", Command::Quit},
    {"D", Command::Shell},
    {"d", Command::Shell},
    {"N", Command::NewCalculation},
    {"n", Command::NewCalculation},
}};

constexpr std::string_view kMenuFirst = " (P)rint a Copy to Printer       (W)rite to File       (Q)uit ";
constexpr std::string_view kMenuSecond = " (N)ew File                    (D)os Shell ";
constexpr int kWhite = 15;
constexpr int kLightBlue = 9;
constexpr int kAnswerRow = 16;
constexpr int kPromptRow = 15;

}  // namespace

ScreenFlow::ScreenFlow(FlowServices services, EmpireFigures& figures)
    : services_(services), figures_(figures) {}

void ScreenFlow::run() {
  services_.display.setMode();
  Screen screen = Screen::Intro;
  for (;;) {
    switch (screen) {
      case Screen::Intro:
        screen = introScreen();
        break;
      case Screen::Entry:
        screen = entryScreen();
        break;
      case Screen::Results:
        screen = resultsScreen();
        break;
      case Screen::Menu:
        screen = commandMenu();
        break;
      case Screen::SaveConfirmation:
        screen = saveConfirmation();
        break;
    }
  }
}

void ScreenFlow::writeAt(int row, int column, std::string_view text) {
  services_.display.placeCursor(row, column);
  services_.display.writeLine(text);
}

ScreenFlow::Screen ScreenFlow::introScreen() {
  drawBackdrop(services_.display, services_.graphics, services_.generator);
  // Quirk: The intro texts take the backdrop's last colour
  // No colour is set: the texts keep the colour of the backdrop's last line.
  for (const auto& text : kIntroTexts) writeAt(text.row, text.column, text.text);
  while (services_.keyboard.pollKey().empty()) services_.keyboard.awaitKeyEvent();
  return Screen::Entry;
}

ScreenFlow::Screen ScreenFlow::entryScreen() {
  auto& display = services_.display;
  drawBackdrop(display, services_.graphics, services_.generator);
  display.setColor(kWhite);
  writeAt(kPromptRow, 34, " Empire Name ");
  display.placeCursor(kAnswerRow, 23);
  figures_.empireName = services_.lineEntry.readTextAnswer();
  calculate(figures_, [&](size_t index, const EnteredFigure& figure) {
    blankPromptRows();
    writeAt(kPromptRow, kFigurePrompts[index].column, kFigurePrompts[index].text);
    display.placeCursor(kAnswerRow, 36);
    // A figure without a check becomes an empty check: every answer is taken.
    return services_.lineEntry.readFigureAnswer(figure.fits);
  });
  blankPromptRows();
  return Screen::Results;
}

void ScreenFlow::blankPromptRows() {
  // Quirk: The missile bases prompt reaches column 57
  // Columns 23 to 56 only, one short of the missile bases prompt's last blank.
  constexpr std::string_view kBlanks = "                                  ";  // 34 blanks
  static_assert(kBlanks.size() == 34);
  writeAt(kPromptRow, 23, kBlanks);
  writeAt(kAnswerRow, 23, kBlanks);
}

ScreenFlow::Screen ScreenFlow::resultsScreen() {
  services_.display.clearScreen();
  services_.display.setColor(kWhite);
  drawReport(services_.display, figures_);
  return Screen::Menu;
}

ScreenFlow::Screen ScreenFlow::commandMenu() {
  auto& display = services_.display;
  display.setColor(kLightBlue);
  writeAt(27, 9, kMenuFirst);
  writeAt(28, 18, kMenuSecond);
  display.setColor(kWhite);
  for (;;) {
    // Quirk: The menu is not redrawn
    // Whatever the last answer left stays on the screen.
    display.placeCursor(28, 1);
    const std::string answer = services_.lineEntry.readTextAnswer();
    for (const auto& [command, action] : kCommands) {
      if (answer != command) continue;
      switch (action) {
        case Command::Print:
          printReport(services_.channels, figures_);
          display.clearScreen();
          return Screen::Menu;
        case Command::Save:
          savedFileName_ = saveReport(services_.channels, figures_);
          return Screen::SaveConfirmation;
        case Command::Quit:
          console::endProgram();
        case Command::Shell:
          services_.shell.openCommandShell();
          return Screen::Results;
        case Command::NewCalculation:
          return Screen::Entry;
      }
    }
  }
}

ScreenFlow::Screen ScreenFlow::saveConfirmation() {
  services_.display.clearScreen();
  showSaveConfirmation(services_.display, savedFileName_);
  // Quirk: The save confirmation's key is not consumed
  services_.keyboard.waitForKeyPress();
  services_.display.clearScreen();
  return Screen::Menu;
}

}  // namespace zan::calculator
