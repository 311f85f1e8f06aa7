#include "host/Exports.h"

#include "host/Tell.h"

#include "platform/CoreFoundation/CFRunLoop.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

namespace host {
namespace {

// An export: the file type its save dialog offers, the option that names its file, and the
// button's tooltip, by which it is found.
struct ExportButton
{
  const char* type;
  const char* option;
  const char* tooltip;
  std::string ExportFiles::*file;
};

constexpr ExportButton kButtons[] = {
  {"csv", "--csv", "Export measurement to file (.csv)", &ExportFiles::csv},
  {"log", "--log", "Export measurement summary (.log)", &ExportFiles::log},
};

// The ending of the file lent for an export: the plug-in's save dialog adds it to a name that
// lacks it, which would then not be the file lent for it.
std::string Ending(const ExportButton& button)
{
  return std::string(".") + button.type;
}

// The regular file standing at a path, seen without following a link, told by its device and inode;
// none when a link or anything else stands there, or nothing.
std::optional<std::pair<dev_t, ino_t>> RegularFileAt(const std::string& path)
{
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return std::nullopt;
  return std::pair(info.st_dev, info.st_ino);
}

bool Offers(const platform::FileQuestion& question, const char* type)
{
  const std::vector<std::string>& types = question.allowedFileTypes;
  return std::find(types.begin(), types.end(), type) != types.end();
}

// The editor's compact layout is narrower than the top bar: the export buttons lie beyond its right
// edge, where no click reaches them. What shows them is said in brackets.
std::string CompactLayoutProblem(const HostedUnit& hosted, const ExportButton& button, const char* remedy)
{
  const std::optional<ParameterDescription> layout = hosted.Find("GUI Layout");
  if (!layout || hosted.DisplayText(layout->id, hosted.Value(layout->id)) != "Compact")
    return "";
  return std::string("the editor shows no .") + button.type + " export button in its compact layout (" + remedy + ")";
}

// The text on one line: a message box may break its lines where stderr must not.
std::string OneLine(std::string text)
{
  for (char& c : text)
    c = c == '\n' || c == '\r' ? ' ' : c;
  return text;
}

// Where the export button stands in the open editor, or why no click reaches it; the compact
// layout is named with what shows the button again.
std::string FindButton(EditorHost& editor, const ExportButton& button, const char* remedy, NSPoint& at)
{
  const std::optional<NSPoint> found = editor.FindByTooltip(button.tooltip);
  if (!found)
    return std::string("the editor shows no .") + button.type + " export button (are its tooltips switched off?)";
  if (!editor.Shows(*found))
  {
    const std::string compact = CompactLayoutProblem(HostedUnit(editor.Unit()), button, remedy);
    return compact.empty() ? std::string("the editor's .") + button.type + " export button lies outside it" : compact;
  }
  at = *found;
  return "";
}

}  // namespace

platform::AlertButton TellAlert(const platform::AlertQuestion& question)
{
  Tell(OneLine(question.title) + ": " + OneLine(question.message) + " [" + OneLine(question.defaultButton) + "]");
  return platform::AlertButton::Default;
}

ExportAnswers::ExportAnswers(ExportFiles files, StagedFiles& staged, Alerts alerts)
: mFiles(std::move(files)), mStaged(staged), mAlerts(alerts), mBefore(platform::SetPerson(this))
{
}

ExportAnswers::~ExportAnswers()
{
  platform::SetPerson(mBefore);
}

std::optional<std::string> ExportAnswers::ChoosePath(const platform::FileQuestion& question)
{
  for (const ExportButton& button : kButtons)
    if (question.save && Offers(question, button.type))
    {
      if (const std::string& file = mFiles.*button.file; !file.empty())
      {
        // A file that cannot be staged gets nothing; Export names the cause.
        std::string temporary;
        if (!mStaged.Lend(file, Ending(button), temporary).empty())
          return std::nullopt;
        ++mAnswered;
        mHandedOut.emplace_back(temporary, file);
        return temporary;
      }
      Tell(std::string("no file chosen for the .") + button.type + " export (give " + button.option + " FILE)");
      return std::nullopt;
    }
  Tell(std::string("no file chosen in the ") + (question.save ? "save" : "open") + " dialog");
  return std::nullopt;
}

platform::AlertButton ExportAnswers::PressAlertButton(const platform::AlertQuestion& question)
{
  if (mAlerts == Alerts::kKeptQuiet)
    return platform::AlertButton::Default;
  // The plug-in names the file it was handed, which the person never chose and which goes once
  // the run ends.
  platform::AlertQuestion told = question;
  for (const auto& [temporary, file] : mHandedOut)
    for (size_t at = told.message.find(temporary); at != std::string::npos;
         at = told.message.find(temporary, at + file.size()))
      told.message.replace(at, temporary.size(), file);
  return TellAlert(told);
}

std::string StageExports(const ExportFiles& files, StagedFiles& staged)
{
  for (const ExportButton& button : kButtons)
    if (const std::string& file = files.*button.file; !file.empty())
      if (std::string problem = staged.Stage(file); !problem.empty())
        return problem;
  return "";
}

std::string OpenEditorForExports(EditorHost& editor)
{
  if (std::string problem = editor.Open(); !problem.empty())
    return "--csv and --log are made with the editor's export buttons: " + problem;
  return "";
}

std::string ExportButtonsOutOfReach(AudioUnit unit, const ExportFiles& files)
{
  if (!files.Any())
    return "";
  EditorHost editor(unit);
  if (std::string problem = OpenEditorForExports(editor); !problem.empty())
    return problem;
  for (const ExportButton& button : kButtons)
    if (NSPoint at; !(files.*button.file).empty())
      if (std::string problem = FindButton(editor, button, "--set \"GUI Layout=Full\" shows it", at); !problem.empty())
        return problem;
  return "";
}

std::string Export(EditorHost& editor, const ExportFiles& files, StagedFiles& staged)
{
  // An export the plug-in could not write is told of below, by the name given rather than the
  // staged one its alert names.
  const ExportAnswers answers(files, staged, ExportAnswers::Alerts::kKeptQuiet);
  for (const ExportButton& button : kButtons)
  {
    const std::string& file = files.*button.file;
    if (file.empty())
      continue;
    const std::string replaced = "cannot write " + file + ": " + kStagedFileReplaced;
    // The plug-in writes by name: it is lent one, made just before the click, whose bytes the run
    // takes back at once, so that a file with a name stands beside the target only that long.
    std::string temporary;
    if (std::string problem = staged.Lend(file, Ending(button), temporary); !problem.empty())
      return problem;
    // The plug-in tells its host nothing of a file it could not write: what stands at the lent
    // name tells. The plug-in writes a file beside the one chosen and renames it over that one, so
    // a file it wrote stands there as another file than the one before the click. The lent file
    // keeps its name meanwhile: a name left free, in a folder others may write to, could be taken
    // by someone else's link, which the plug-in would write through. Nor is a link handed to it.
    const std::optional<std::pair<dev_t, ino_t>> before = RegularFileAt(temporary);
    if (!before)
      return replaced;
    // Switched to the compact layout after the settings were made, by a click or in the window,
    // where a setting is no remedy: it is made before them.
    NSPoint at;
    if (std::string problem = FindButton(editor, button, "the clicks left it there; the full layout shows it", at);
        !problem.empty())
      return problem;
    const int answered = answers.Answered();
    editor.Click(at);
    platform::RunMainLoop();  // what the click left for the next pass
    const std::optional<std::pair<dev_t, ino_t>> after = RegularFileAt(temporary);
    if (!after)
      return replaced;
    if (*after != *before)
    {
      if (std::string problem = staged.TakeBack(file); !problem.empty())
        return problem;
      continue;
    }
    // Given the file, the plug-in failed to write it, for a reason it keeps to itself.
    if (answers.Answered() != answered)
      return "cannot write " + file + ": the plug-in could not write it (a full disk, a size limit or no permission)";
    // The click met something else in the editor, or the file can no longer be staged.
    if (std::string problem = staged.Stage(file); !problem.empty())
      return problem;
    return "cannot write " + file + ": a click on the editor's ." + button.type +
           " export button opened no save dialog";
  }
  return "";
}

}  // namespace host
