/*
 * Each panel fills a FileQuestion through its setters, and each run hands that question to the
 * current person. A confirmed answer becomes the filename; a cancelled run leaves the filename
 * from the last confirmed run in place.
 */
#include "platform/AppKit/NSSavePanel.h"

std::shared_ptr<NSSavePanel> NSSavePanel::savePanel()
{
  auto panel = std::shared_ptr<NSSavePanel>(new NSSavePanel);
  // The save panel alone sets save to true; the NSOpenPanel constructor sets it to false.
  panel->mQuestion.save = true;
  return panel;
}

NSModalResponse NSSavePanel::runModalForDirectory(const std::string& directory, const std::string& file)
{
  mQuestion.directory = directory;
  mQuestion.file = file;
  return Run();
}

NSModalResponse NSSavePanel::Run()
{
  std::optional<std::string> answer = platform::CurrentPerson().ChoosePath(mQuestion);
  // An empty path is treated the same as no answer.
  if (!answer || answer->empty())
    return NSModalResponseCancel;
  // With no allowed types, HasAllowedType accepts any path.
  if (!mQuestion.save && !platform::HasAllowedType(mQuestion, *answer))
    return NSModalResponseCancel;  // not offered for choosing
  // With types {"wav"} and other types disallowed, "/tmp/take" is saved as "/tmp/take.wav".
  mFilename = mQuestion.save ? platform::PathSavedTo(mQuestion, *answer) : std::move(*answer);
  return NSModalResponseOK;
}

NSOpenPanel::NSOpenPanel()
{
  mQuestion.save = false;
}

std::shared_ptr<NSOpenPanel> NSOpenPanel::openPanel()
{
  return std::shared_ptr<NSOpenPanel>(new NSOpenPanel);
}

NSModalResponse NSOpenPanel::runModalForDirectory(const std::string& directory, const std::string& file,
                                                  std::vector<std::string> types)
{
  // This replaces any types set earlier.
  setAllowedFileTypes(std::move(types));
  return NSSavePanel::runModalForDirectory(directory, file);
}
