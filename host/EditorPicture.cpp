#include "host/EditorPicture.h"

#include "host/EditorHost.h"
#include "platform/AppKit/NSEvent.h"
#include "platform/CoreFoundation/CFRunLoop.h"
#include "platform/Metal/CAMetalLayer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace host {
namespace {

// The whole text is the number, finite and not negative.
template <class Number>
bool ParseNumber(const std::string& text, Number& number)
{
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size() && std::isfinite(double(number)) && number >= 0;
}

template <class Number>
bool ParsePair(const std::string& text, char separator, Number& x, Number& y)
{
  const size_t at = text.find(separator);
  return at != std::string::npos && ParseNumber(text.substr(0, at), x) && ParseNumber(text.substr(at + 1), y);
}

constexpr const char* kScaleParameter = "GUI Scale";

// The picture's file: staged before the render, so that a path that cannot be written fails at
// once, filled beside the target and moved into its place with the run's other files only when
// the whole run succeeded. The encoder is handed a writer of its bytes, not the file's name: it
// would write the file itself and report success whatever the disk did with it.
class PictureFile
{
public:
  PictureFile(std::string path, StagedFiles& staged) : mPath(std::move(path)), mStaged(staged) {}

  std::string Create() { return mStaged.Stage(mPath); }

  std::string Fill(int width, int height, const std::vector<uint8_t>& rgba) const
  {
    bool encoded = false;
    const auto encode = [&](FILE* file) {
      encoded = stbi_write_png_to_func(WriteBytes, file, width, height, 4, rgba.data(), width * 4) != 0;
    };
    if (std::string problem = mStaged.Fill(mPath, encode); !problem.empty())
      return problem;
    return encoded ? "" : "cannot write " + mPath + ": the picture could not be encoded";
  }

private:
  // The stream keeps a refused write's error for the staged file's flush and close to report.
  static void WriteBytes(void* file, void* bytes, int size)
  {
    std::fwrite(bytes, 1, size_t(size), static_cast<FILE*>(file));
  }

  std::string mPath;
  StagedFiles& mStaged;
};

// The open editor, used as a person at the host's window uses it: the mouse in its window at
// points of the editor's layout, which the editor's scale spreads over the view.
class EditorSession
{
public:
  explicit EditorSession(AudioUnit unit) : mHosted(unit), mEditor(unit), mScaleParameter(mHosted.Find(kScaleParameter))
  {
  }

  std::string Open(const EditorOptions& options)
  {
    if (std::string problem = mEditor.Open(); !problem.empty())
      return problem;
    EditorHost::RunFrames(1);
    if (options.size)
      Resize(*options.size, NSEventModifierFlags(0));
    if (options.scale)
    {
      // The resizer rescales by the ratio of where a drag ends to where it began.
      const NSSize before = mEditor.View()->frame().size;
      const double scale = Scale();
      const double ratio = *options.scale / scale * kScaleOvershoot;
      const double inset = EditorHost::kCornerInset;
      Resize({(before.width - inset) * ratio / scale, (before.height - inset) * ratio / scale},
             NSEventModifierFlagControl);
    }
    // A click may change the editor's scale or layout, so each is checked as it comes; the first
    // meets the editor as it is now, and one outside it fails before anything is rendered.
    return options.clicks.empty() ? "" : Outside(options.clicks.front());
  }

  EditorHost& Host() { return mEditor; }

  // Returns an empty string, or why the click was not made.
  std::string Click(EditorPoint at)
  {
    if (std::string problem = Outside(at); !problem.empty())
      return problem;
    mEditor.Click(ViewPoint(at));
    EditorHost::RunFrames(EditorHost::kSettleFrames);
    return "";
  }

  // Writes the last frame the editor presented into the file, opaque, as the live window shows it:
  // its colours, whatever the frame's alpha, which is partial where the edge of a shape falls
  // between pixels over the cleared frame, and which a picture viewer would blend with its page.
  std::string Picture(PictureFile& file) const
  {
    const std::shared_ptr<MTLTexture> frame = mEditor.View()->layer()->presentedTexture();
    if (!frame)
      return "the editor presented no frame";
    const auto width = int(frame->width());
    const auto height = int(frame->height());
    std::vector<uint8_t> rgba;
    rgba.reserve(size_t(width) * size_t(height) * 4);
    for (NSUInteger y = 0; y < frame->height(); ++y)
      for (NSUInteger x = 0; x < frame->width(); ++x)
      {
        const unsigned char* bgra = frame->texel(x, y);
        rgba.insert(rgba.end(), {bgra[2], bgra[1], bgra[0], uint8_t(0xFF)});
      }
    return file.Fill(width, height, rgba);
  }

private:
  // The resizer divides where the drag ends by where it began in single precision, which can fall
  // a hair short of the ratio asked for; the view, whose size is truncated, would then lose a pixel
  // (1000 points at 0.8 giving 799). The drag ends that hair further out.
  static constexpr double kScaleOvershoot = 1.0 + 1e-6;

  static std::string Number(double value)
  {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
  }

  // View points per layout point: the scale the editor keeps in a parameter, which its menu and
  // the corner resizer change while it is open; 1 for an editor without one.
  double Scale() const { return mScaleParameter ? mHosted.Value(mScaleParameter->id) : 1.0; }

  NSPoint ViewPoint(EditorPoint at) const
  {
    const double scale = Scale();
    return NSMakePoint(at.x * scale, at.y * scale);
  }

  // A length of the view in the editor's layout points, as far as a click reaches: whole where it
  // holds whole points (the parameter holds the scale in single precision, a hair off the editor's
  // own), else to the tenth below, where the view's size, truncated to whole pixels, cuts the last
  // point short.
  static double LayoutPoints(double pixels, double scale)
  {
    const double points = pixels / scale, whole = std::round(points);
    return std::abs(points - whole) < 1e-3 ? whole : std::floor(points * 10.0) / 10.0;
  }

  // Why a click is no person's click: it does not land on the editor's view as the view is now.
  std::string Outside(EditorPoint click) const
  {
    const NSSize view = mEditor.View()->frame().size;
    if (const NSPoint at = ViewPoint(click); at.x < view.width && at.y < view.height)
      return "";
    const double scale = Scale();
    return "--click " + Number(click.x) + "," + Number(click.y) + " lies outside the editor of " +
           Number(LayoutPoints(view.width, scale)) + "x" + Number(LayoutPoints(view.height, scale));
  }

  // A drag of the corner resizer to the layout point given; the control key makes it rescale.
  void Resize(EditorPoint to, NSEventModifierFlags flags)
  {
    mEditor.DragCorner(ViewPoint(to), flags);
    EditorHost::RunFrames(EditorHost::kSettleFrames);
  }

  HostedUnit mHosted;
  EditorHost mEditor;
  std::optional<ParameterDescription> mScaleParameter;
};

}  // namespace

bool ParseClick(const std::string& text, EditorPoint& point)
{
  return ParsePair(text, ',', point.x, point.y);
}

bool ParseSize(const std::string& text, EditorPoint& size)
{
  int width = 0, height = 0;
  if (!ParsePair(text, 'x', width, height) || width < 1 || height < 1 || width > 10000 || height > 10000)
    return false;
  size = {double(width), double(height)};
  return true;
}

bool ParseScale(const std::string& text, double& scale)
{
  return ParseNumber(text, scale) && scale > 0.0 && scale <= 10.0;
}

std::string EditorPicture(AudioUnit unit, const MeasureOptions& measure, const EditorOptions& editor)
{
  // A "GUI Scale" set by a host stays in the parameter, for --state-out, while the editor keeps the
  // scale it has: clicks and drags placed by the parameter would miss.
  if (!editor.clicks.empty() || editor.size || editor.scale)
    for (const std::string& assignment : measure.sets)
      if (HostedUnit::AssignedName(assignment) == kScaleParameter)
        return std::string("--set \"") + kScaleParameter +
               "\" does not reach the editor, by whose scale --click, --size and --scale go: give --scale";
  StagedFiles files;
  PictureFile file(editor.png, files);
  EditorSession session(unit);
  // Nobody is at this editor: its file dialogs, a click on an export button among them, are
  // answered with the files given, or cancelled with a word.
  const ExportAnswers answers(measure.exports, files);
  MeasureStages stages;
  stages.stage = [&] { return file.Create(); };
  stages.beforeFirstBlock = [&] { return session.Open(editor); };
  stages.editor = &session.Host();
  stages.files = &files;
  stages.keepsHistory = true;
  stages.editorMayChange = !editor.clicks.empty();
  stages.afterLastBlock = [&] {
    EditorHost::RunFrames(EditorHost::kSettleFrames);
    for (const EditorPoint& click : editor.clicks)
      if (std::string problem = session.Click(click); !problem.empty())
        return problem;
    return session.Picture(file);
  };
  return Measure(unit, measure, stages);
}

}  // namespace host
