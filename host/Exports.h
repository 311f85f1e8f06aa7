#pragma once
// The measurement's CSV table and log, exported as a person exports them: a click on the editor's
// CSV or LOG button, and its save dialog answered with the file given.

#include "host/EditorHost.h"
#include "host/HostedUnit.h"
#include "host/StagedFiles.h"
#include "platform/AppKit/Person.h"

#include <string>
#include <utility>
#include <vector>

namespace host {

struct ExportFiles
{
  std::string csv;
  std::string log;
  bool Any() const { return !csv.empty() || !log.empty(); }
};

// Tells an alert of an editor that nobody watches on stderr, in one line: its title, its message
// and, in brackets, the button taken for the person, its default one.
platform::AlertButton TellAlert(const platform::AlertQuestion& question);

// Answers the dialogs of an editor used without a person, for as long as it is in place (the
// person before it comes back after): an export's save dialog takes a file lent for the file given
// for it (StagedFiles::Lend), whose bytes the run puts into place once it has succeeded; any other
// file dialog, or an export without a file, is cancelled with one line on stderr that says so. An
// alert is told, with the name given for each file it handed out in place of the lent one, or kept
// quiet where its caller says what went wrong itself; its default button is taken.
class ExportAnswers : public platform::Person
{
public:
  enum class Alerts { kTold, kKeptQuiet };

  ExportAnswers(ExportFiles files, StagedFiles& staged, Alerts alerts = Alerts::kTold);
  ~ExportAnswers() override;
  ExportAnswers(const ExportAnswers&) = delete;
  ExportAnswers& operator=(const ExportAnswers&) = delete;

  platform::AlertButton PressAlertButton(const platform::AlertQuestion& question) override;
  std::optional<std::string> ChoosePath(const platform::FileQuestion& question) override;
  // How many export save dialogs it has answered with a lent file, so that a click's caller can
  // tell whether the click opened one.
  int Answered() const { return mAnswered; }

private:
  ExportFiles mFiles;
  StagedFiles& mStaged;
  Alerts mAlerts;
  platform::Person* mBefore;
  int mAnswered = 0;
  std::vector<std::pair<std::string, std::string>> mHandedOut;  // the file lent, and the file given
};

// Stages the file of each export given, so that one that cannot be written fails a run before
// its render; returns an empty string, or what went wrong.
std::string StageExports(const ExportFiles& files, StagedFiles& staged);

// Opens the editor for the exports; an empty string, or why it cannot be.
std::string OpenEditorForExports(EditorHost& editor);

// Why the export buttons for the files given cannot be clicked in the editor as the plug-in's
// settings lay it out, looked for in an editor opened for the look: there is none, its tooltips,
// by which the buttons are found, are switched off, or its compact layout shows none of them. An
// empty string when they can, or when no export is asked for.
std::string ExportButtonsOutOfReach(AudioUnit unit, const ExportFiles& files);

// Clicks the export buttons of the open editor for the files given, each written to the file
// staged for it; returns an empty string, or what went wrong.
std::string Export(EditorHost& editor, const ExportFiles& files, StagedFiles& staged);

}  // namespace host
