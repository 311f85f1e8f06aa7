#include "host/Exports.h"

#include "platform/CoreFoundation/CFRunLoop.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>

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

// Removes the files of the first `count` exports that were asked for.
void RemoveFiles(const ExportFiles& files, size_t count)
{
  for (size_t i = 0; i < count; ++i)
    if (const std::string& file = files.*kButtons[i].file; !file.empty())
      std::remove(file.c_str());
}

// Whether the file can be opened for writing; it is opened without truncating, so nothing changes.
bool Writable(const std::string& file)
{
  const int descriptor = open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0)
    return false;
  close(descriptor);
  return true;
}

bool Offers(const platform::FileQuestion& question, const char* type)
{
  const std::vector<std::string>& types = question.allowedFileTypes;
  return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace

ExportAnswers::ExportAnswers(ExportFiles files) : mFiles(std::move(files)), mBefore(platform::SetPerson(this)) {}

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
        return file;
      std::fprintf(stderr, "au-host: no file chosen for the .%s export (give %s FILE)\n", button.type, button.option);
      return std::nullopt;
    }
  std::fprintf(stderr, "au-host: no file chosen in the %s dialog\n", question.save ? "save" : "open");
  return std::nullopt;
}

std::string Export(EditorHost& editor, const ExportFiles& files)
{
  const ExportAnswers answers(files);
  for (size_t made = 0; made < std::size(kButtons); ++made)
  {
    const ExportButton& button = kButtons[made];
    const std::string& file = files.*button.file;
    if (file.empty())
      continue;
    std::string problem;
    // The plug-in says nothing when it cannot open the file; an old file it could not replace
    // would then pass for the export.
    if (std::filesystem::is_regular_file(file) && !Writable(file))
      problem = "cannot write " + file + ": it cannot be opened for writing";
    else if (const std::optional<NSPoint> at = editor.FindByTooltip(button.tooltip))
    {
      editor.Click(*at);
      platform::RunMainLoop();  // what the click left for the next pass
      // A directory or a device of that name also exists, though no export could be written to it.
      if (!std::filesystem::is_regular_file(file))
        problem = "cannot write " + file + ": the plug-in wrote no file there";
    }
    else
      problem = std::string("the editor shows no .") + button.type + " export button (are its tooltips switched off?)";
    if (!problem.empty())
    {
      // A run that fails leaves none of its files behind: the exports made before this one go.
      RemoveFiles(files, made);
      return problem;
    }
  }
  return "";
}

void RemoveExports(const ExportFiles& files)
{
  RemoveFiles(files, std::size(kButtons));
}

}  // namespace host
